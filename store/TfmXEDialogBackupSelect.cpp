/*
 * Builds the selection dialog for a ZIP backup and runs the backup from what its controls hold.
 * The constructor proposes a path and a selection, chooseFile may replace the path, and RunBackup
 * reads both back from the widgets, so the same code serves a dialog that is shown and one that
 * never is. ZipBackup does the collecting and the writing. The outcome is kept in m_result, and
 * the progress window belongs to the dialog's parent, so both can be used after the dialog has
 * closed.
 */
#include "store/TfmXEDialogBackupSelect.h"

#include "core/SystemTools.h"
#include "core/Translation.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "store/Tfm8DialogZip.h"
#include "store/ZipBackup.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfmXEDialogBackupSelect::TfmXEDialogBackupSelect(const QString &user, const QString &mailRoot, QWidget *owner)
    : QDialog(owner), m_user(user), m_mailRoot(mailRoot)
{
    setObjectName(QStringLiteral("TfmXEDialogBackupSelect"));
    setWindowTitle(QStringLiteral("Archivierung"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Backup aller Nachrichten von POP3-Konten, Freitexte, Adressbücher, "
                                                "Konten des Benutzers. Die Daten werden als gepackte Datei "
                                                "(ZIP-Format) gesichert."),
                                 this));
    layout->addWidget(new QLabel(QStringLiteral("Wählen Sie Verzeichnis und Dateinamen für das Archiv aus"), this));
    auto *row = new QHBoxLayout;
    eFileName = new QLineEdit(this);
    eFileName->setObjectName(QStringLiteral("eFileName"));
    eFileName->setReadOnly(true);
    sbBackUpDir = new QPushButton(QStringLiteral("..."), this);
    sbBackUpDir->setObjectName(QStringLiteral("sbBackUpDir"));
    row->addWidget(eFileName, 1);
    row->addWidget(sbBackUpDir);
    layout->addLayout(row);

    rgMail = new QGroupBox(QStringLiteral("Nachrichten von POP3-Konten..."), this);
    rgMail->setObjectName(QStringLiteral("rgMail"));
    auto *mailLayout = new QVBoxLayout(rgMail);
    for (int i = 0; i < 3; ++i) {
        rgMailItems[i] = new QRadioButton(ZipBackup::MailItemText(i), rgMail);
        rgMailItems[i]->setObjectName(QStringLiteral("rgMail%1").arg(i));
        mailLayout->addWidget(rgMailItems[i]);
    }
    // Radio buttons with the same parent exclude each other, so with one checked here RunBackup
    // always finds exactly one index from 0 to 2.
    rgMailItems[1]->setChecked(true);
    layout->addWidget(rgMail);
    // cb is a reference to the member pointer, so the lambda creates the box and stores it in one
    // step. Each box starts ticked; a run without the dialog therefore takes all six parts.
    const auto box = [&](QCheckBox *&cb, const char *name, const char *caption) {
        cb = new QCheckBox(QString::fromUtf8(caption), this);
        cb->setObjectName(QLatin1String(name));
        cb->setChecked(true);
        layout->addWidget(cb);
    };
    box(cbAccounts, "cbAccounts", "Konteneinstellungen");
    box(cbFilter, "cbFilter", "Filterregeln, Junk-und Whiteliste");
    box(cbBooks, "cbBooks", "Globales und lokales Adressbuch, Textbausteine");
    box(cbCalendar, "cbCalendar", "Kalender und Aufgaben");
    box(cbTemplates, "cbTemplates", "Vorlagen");
    box(cbSignature, "cbSignature", "Signaturen");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    aSave = new QPushButton(QStringLiteral("&Sichern"), this);
    aSave->setObjectName(QStringLiteral("aSave"));
    aSave->setDefault(true);
    aCancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    aCancel->setObjectName(QStringLiteral("aCancel"));
    buttons->addWidget(aSave);
    buttons->addWidget(aCancel);
    layout->addLayout(buttons);

    m_backupFolder = ZipBackup::BackupFolder(mailRoot);
    m_baseName = ZipBackup::BaseName(user, QDate::currentDate());
    // The two parts are joined without a separator, so the folder has to bring its own trailing
    // one.
    eFileName->setText(m_backupFolder + m_baseName);

    connect(sbBackUpDir, &QPushButton::clicked, this, &TfmXEDialogBackupSelect::chooseFile);
    // A false result keeps the dialog open with path and ticks untouched. A failed backup returns
    // true and closes it as well; its error is shown in the progress window.
    connect(aSave, &QPushButton::clicked, this, [this] {
        if (RunBackup())
            accept();
    });
    connect(aCancel, &QPushButton::clicked, this, &QDialog::reject);
    TranslateForm(this);
    StyleForm(this);
}

// Cancelling leaves the field as it was. m_backupFolder and m_baseName are not changed by a
// choice, so the next call starts from the proposal again.
void TfmXEDialogBackupSelect::chooseFile()
{
    aSave->setEnabled(false);
    // The proposed folder may not exist yet, and the file dialog is to open in it.
    QDir().mkpath(m_backupFolder);
    TMySaveDialog dialog(this);
    dialog.setDirectory(m_backupFolder);
    dialog.selectFile(m_baseName);
    if (dialog.exec() == QDialog::Accepted && !dialog.fileName().isEmpty()) {
        const QFileInfo chosen(dialog.fileName());
        QString name = MakeValidFileName(chosen.fileName());
        // The field holds the name without its extension, in whatever case that was typed:
        // "Mail.ZIP" becomes "Mail".
        if (name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
            name.chop(4);
        QDir().mkpath(chosen.absolutePath());
        eFileName->setText(chosen.absolutePath() + u'/' + name);
    }
    aSave->setEnabled(true);
}

bool TfmXEDialogBackupSelect::RunBackup()
{
    ZipBackup::Selection selection;
    for (int i = 0; i < 3; ++i)
        if (rgMailItems[i]->isChecked())
            selection.mail = i;
    selection.accounts = cbAccounts->isChecked();
    selection.filter = cbFilter->isChecked();
    selection.books = cbBooks->isChecked();
    selection.calendar = cbCalendar->isChecked();
    selection.templates = cbTemplates->isChecked();
    selection.signatures = cbSignature->isChecked();

    aSave->setEnabled(false);
    // This set serves only the totals of the progress window. ZipBackup::RunBackup gets the
    // selection, not the set, so the totals fit only while both pick the same files.
    const ZipBackup::FileSet set = ZipBackup::CollectBackupFiles(selection, m_mailRoot, FolderTree);
    qint64 bytes = 0;
    for (const QString &file : set.files)
        bytes += QFileInfo(file).size();
    // "Backup ausführen" comes with the work: the question about an existing backup comes first, never
    // beneath a window that stays on top and waits for nothing.
    m_progress = nullptr;
    // Makes the progress window on first use and returns the same one afterwards. The callbacks
    // hold copies of this lambda but share m_progress through this. As a QPointer it turns null
    // when the window is deleted, and the next call then makes a new one.
    const auto window = [this, files = int(set.files.size()), bytes] {
        if (!m_progress) {
            m_progress = new Tfm8DialogZip(parentWidget());
            m_progress->setTotals(files, bytes);
            m_progress->show();
        }
        return m_progress.data();
    };
    m_result = ZipBackup::RunBackup(
        eFileName->text(), selection, m_user, m_mailRoot, FolderTree, [window](double f) { return window()->progress(f); },
        [window](const QString &file, qint64 done, qint64 size) { window()->fileProgress(file, done, size); });
    const ZipBackup::BackupResult &result = m_result;
    aSave->setEnabled(true);
    // Tested before window() is called below, which would otherwise open a progress window for a
    // backup the user declined.
    if (result.declined)
        return false;
    // A run that fails before its first report has no window yet, so window() makes one here to
    // carry the message.
    Tfm8DialogZip *progress = window();
    progress->addMessage(result.ok ? QStringLiteral("%1 gesichert.").arg(result.zipPath)
                                   : QStringLiteral("Fehler: %1").arg(result.error));
    progress->finish(result.ok);
    return true;
}

// Null until a run has needed the window, and again once the window is deleted.
Tfm8DialogZip *TfmXEDialogBackupSelect::progressDialog() const
{
    return m_progress.data();
}

// Without interactive the dialog is built but not shown, and its defaults are the selection: mail
// item 1, all six boxes, the proposed path. If the user cancels without a run, the result is the
// untouched initial one; after a declined overwrite followed by a cancel it is the declined one.
ZipBackup::BackupResult CreateBackup(const QString &user, const QString &mailRoot, bool interactive, QWidget *owner)
{
    TfmXEDialogBackupSelect dialog(user, mailRoot, owner ? owner : QApplication::activeWindow());
    if (interactive)
        dialog.exec();
    else
        dialog.RunBackup();
    return dialog.lastResult();
}
