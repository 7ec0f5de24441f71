/*
 * Leads through three wizard pages, profile, mailboxes and start, to split Thunderbird mailboxes
 * into spool files. The lists form a chain: ReadProfiles fills the profiles, selecting one makes
 * showProfile list its accounts, and selecting an account makes showAccount list its mailbox
 * files. Each list widget has a member list in the same order, and rows are used directly as
 * indexes into it, so the two must be changed together. Finish drops the unticked mailboxes and
 * splits the others with one shared writer.
 */
#include "store/TfmXEDialogImportMessagesThunderbird.h"
#include "store/TypedProfileFolder.h"

#include "core/MsgDlgTypes.h"
#include "core/ServiceHook.h"
#include "core/SystemTools.h"
#include "core/Translation.h"
#include "core/uToolsCompStyle.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfmXEDialogImportMessagesThunderbird::TfmXEDialogImportMessagesThunderbird(QWidget *owner)
    : WizardFrame(owner, QStringLiteral("Import Thunderbird"), QStringLiteral("Fertigstellen"))
{
    setObjectName(QStringLiteral("TfmXEDialogImportMessagesThunderbird"));
    QVBoxLayout *profile = addPage(QStringLiteral("Profil"), QString());
    auto *row = new QHBoxLayout;
    eProfileFolder = new QLineEdit(this);
    eProfileFolder->setObjectName(QStringLiteral("eProfileFolder"));
    btnProfileFolder = new QPushButton(QStringLiteral("Verzeichnis wählen"), this);
    btnProfileFolder->setObjectName(QStringLiteral("btnProfileFolder"));
    row->addWidget(eProfileFolder, 1);
    row->addWidget(btnProfileFolder);
    profile->addLayout(row);
    profile->addWidget(new QLabel(QStringLiteral("Profile:"), this));
    lbProfiles = new QListWidget(this);
    lbProfiles->setObjectName(QStringLiteral("lbProfiles"));
    profile->addWidget(lbProfiles);
    profile->addWidget(new QLabel(QStringLiteral("Konten:"), this));
    lbKonten = new QListWidget(this);
    lbKonten->setObjectName(QStringLiteral("lbKonten"));
    profile->addWidget(lbKonten);

    QVBoxLayout *folders = addPage(QStringLiteral("Ordner"), QString());
    lbFiles = new QListWidget(this);
    lbFiles->setObjectName(QStringLiteral("lbFiles"));
    folders->addWidget(lbFiles, 1);

    QVBoxLayout *finish = addPage(QStringLiteral("Fertigstellen"),
                                  QStringLiteral("Drücken Sie auf den Button Fertigstellen und starten Sie den Import"));
    finish->addWidget(new QLabel(QStringLiteral("Fortschritt"), this));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // The bar does not measure progress against a total; Finish lets it run round as a sign of
    // activity.
    ProgressBar1->setRange(0, 4);
    ProgressBar1->hide();
    finish->addWidget(ProgressBar1);
    finish->addStretch();

    // On this system the profiles lie in the home folder (also for the flatpak and snap packages): the
    // first place that holds a profile, else the first that exists, so an empty "~/.thunderbird" left by
    // an old install does not hide the profile of a packaged one.
    const QStringList roots = MailImport::ThunderbirdProfileRoots();
    QString start = roots.isEmpty() ? QDir::homePath() + QStringLiteral("/.thunderbird/") : roots.constFirst();
    for (const QString &root : roots)
        if (!MailImport::ListProfiles(root, QStringLiteral("Mail")).isEmpty()) {
            start = root;
            break;
        }
    eProfileFolder->setText(start);

    connect(btnProfileFolder, &QPushButton::clicked, this, [this] {
        QString path = eProfileFolder->text();
        if (SelectFolderDialog(path, false)) {
            eProfileFolder->setText(path);
            ReadProfiles();
        }
    });
    // A folder typed into the field is read as one picked with the button.
    connect(eProfileFolder, &QLineEdit::editingFinished, this, &TfmXEDialogImportMessagesThunderbird::readTypedFolder);
    connect(lbProfiles, &QListWidget::currentRowChanged, this, &TfmXEDialogImportMessagesThunderbird::showProfile);
    connect(lbKonten, &QListWidget::currentRowChanged, this, &TfmXEDialogImportMessagesThunderbird::showAccount);
    connect(btnFinish, &QPushButton::clicked, this, [this] {
        Finish();
        accept();
    });
    TranslateForm(this);
    StyleForm(this);
    showPage(0);
}

bool TfmXEDialogImportMessagesThunderbird::ReadProfiles()
{
    m_profiles.clear();
    bool result = false;
    // Noted before the folder is tested, so a missing folder counts as read too. cleanPath makes
    // /a/b/ and /a/b the same entry.
    m_readFolder = QDir::cleanPath(eProfileFolder->text().trimmed());
    if (QFileInfo(eProfileFolder->text().trimmed()).isDir()) {
        m_profiles = MailImport::ListProfiles(eProfileFolder->text().trimmed(), QStringLiteral("Mail"));
        // A folder without a profile still opens the wizard: its field takes the folder the person knows.
        result = true;
    } else if (Services().messageBox(QStringLiteral("Kann den Profilordner nicht finden.\nMöchten Sie selbst danach suchen?"),
                                     MsgKind::Error, mbYes | mbNo)
               == mrYes) {
        QString path = QDir::homePath();
        if (SelectFolderDialog(path, false)) {
            eProfileFolder->setText(path);
            m_readFolder = QDir::cleanPath(path);
        }
        // Also reached when the folder selection was cancelled; an empty path falls back to the
        // home folder.
        m_profiles = MailImport::ListProfiles(path.isEmpty() ? QDir::homePath() : path, QStringLiteral("Mail"));
        result = true;
    }
    lbProfiles->clear();
    lbKonten->clear();
    for (const MailImport::NamedPath &p : m_profiles)
        lbProfiles->addItem(p.name);
    if (!m_profiles.isEmpty()) {
        // Runs showProfile at once through the signal, and that in turn showAccount, so m_profiles
        // and the items must be complete by now.
        lbProfiles->setCurrentRow(0);
        return true;
    }
    eProfileFolder->setFocus(Qt::OtherFocusReason);
    return result;
}

void TfmXEDialogImportMessagesThunderbird::readTypedFolder()
{
    // The template is a friend of this class because ReadProfiles' record of the folder,
    // m_readFolder, is private.
    ReadTypedProfileFolder(*this);
}

void TfmXEDialogImportMessagesThunderbird::showProfile(int row)
{
    lbKonten->clear();
    m_folders.clear();
    // Qt reports row -1 when nothing is selected. The lists are emptied before this test, so no
    // account of the former profile remains.
    if (row < 0 || row >= m_profiles.size())
        return;
    // Plain files are dropped from m_folders itself and not just from the view, which keeps the
    // rows of lbKonten equal to the indexes of m_folders.
    for (const MailImport::NamedPath &entry : MailImport::ListSubEntries(m_profiles[row].path))
        if (QFileInfo(entry.path).isDir())
            m_folders << entry;
    for (const MailImport::NamedPath &f : m_folders)
        lbKonten->addItem(f.name);
    if (!m_folders.isEmpty())
        lbKonten->setCurrentRow(0);
}

void TfmXEDialogImportMessagesThunderbird::showAccount(int row)
{
    lbFiles->clear();
    m_files.clear();
    if (row < 0 || row >= m_folders.size())
        return;
    m_files = MailImport::ListMozillaMailboxes(m_folders[row].path);
    for (const MailImport::NamedPath &f : m_files) {
        auto *item = new QListWidgetItem(f.name, lbFiles);
        // Mailboxes start ticked; the ticks are not read until Finish, so unticking has no effect
        // on m_files before that.
        item->setCheckState(Qt::Checked);
    }
    btnFinish->setEnabled(lbFiles->count() > 0);
}

void TfmXEDialogImportMessagesThunderbird::pageShown(int index)
{
    if (index > 0)
        readTypedFolder(); // "Weiter" may come before the field has lost the focus
    // Must follow readTypedFolder, which may have replaced the accounts. The mailbox list is
    // rebuilt on each visit to this page, so the ticks start anew.
    if (index == 1)
        showAccount(lbKonten->currentRow());
    btnBack->setEnabled(false);
    btnFinish->setEnabled(lbFiles->count() > 0);
}

int TfmXEDialogImportMessagesThunderbird::Finish()
{
    // Goes from the last row to the first, because removeAt shifts the entries behind it. With
    // rows 0 and 1 of three unticked, a forward loop would remove 0 and then, at index 1, the
    // former row 2. Afterwards m_files no longer matches the rows, so Finish suits one run per
    // listing; the button's handler closes the dialog right after it.
    for (int i = lbFiles->count() - 1; i >= 0; --i)
        if (lbFiles->item(i)->checkState() != Qt::Checked)
            m_files.removeAt(i);
    ProgressBar1->show();
    MailImport::SpoolWriter writer;
    int messages = 0;
    for (int i = 0; i < m_files.size(); ++i) {
        const MailImport::SplitResult result = MailImport::SplitMailboxToSpool(
            m_files[i].path, MailImport::ThunderbirdFolderName(m_files[i].path), i, writer, [this](int) {
                // The value runs 0, 1, 2, 3, 4 and back to 0. The splitting happens on the GUI
                // thread, so without processEvents the bar would not be repainted until the end.
                ProgressBar1->setValue(ProgressBar1->value() >= 4 ? 0 : ProgressBar1->value() + 1);
                QApplication::processEvents();
            });
        messages += result.messages;
        // A failed mailbox is reported and the loop goes on with the next; the messages counted
        // for it are included in the total.
        if (result.failed)
            Services().messageBox(QStringLiteral("Die Datei %1 kann nicht gelesen werden:\n%2").arg(m_files[i].path, result.error),
                                  MsgKind::Error, mbOK);
        // Shows a full bar after each mailbox; the first step of the next one starts again at 0.
        ProgressBar1->setValue(4);
    }
    return messages;
}
