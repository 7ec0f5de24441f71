/*
 * Imports Windows Mail folders, whose messages are single .eml or .nws files, directly into
 * FolderTree below a common top folder. Selecting a profile makes showProfile fill m_folders,
 * lbKonten and lbFiles in the same order, and Finish relies on that by using one index for folder
 * and tick. For a ticked folder it gets a tree node from targetFor and passes it to the importer
 * with the file list. The import runs on the GUI thread; events are processed in between, which is
 * how reject() can set m_cancel meanwhile.
 */
#include "store/TfmXEDialogImportMessagesWindowsMail.h"
#include "store/TypedProfileFolder.h"

#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/MsgDlgTypes.h"
#include "core/ServiceHook.h"
#include "core/SystemTools.h"
#include "core/Translation.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "store/FolderTreeFile.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// targetFor both searches for and creates the top folder by this name, so a later import reuses
// the same one.
const QString kTopFolder = QStringLiteral("Import Windows Mail");
}

TfmXEDialogImportMessagesWindowsMail::TfmXEDialogImportMessagesWindowsMail(QWidget *owner)
    : WizardFrame(owner, QStringLiteral("Import Windows Mail (Vista)"), QStringLiteral("Fertigstellen"))
{
    setObjectName(QStringLiteral("TfmXEDialogImportMessagesWindowsMail"));
    QVBoxLayout *profile = addPage(QStringLiteral("Profil"), QString());
    profile->addWidget(new QLabel(QStringLiteral("Ordner Windows Mail Profile:"), this));
    eProfileFolder = new QLineEdit(this);
    eProfileFolder->setObjectName(QStringLiteral("eProfileFolder"));
    profile->addWidget(eProfileFolder);
    profile->addWidget(new QLabel(QStringLiteral("Profile:"), this));
    lbProfiles = new QListWidget(this);
    lbProfiles->setObjectName(QStringLiteral("lbProfiles"));
    profile->addWidget(lbProfiles);
    profile->addWidget(new QLabel(QStringLiteral("Ordner:"), this));
    lbKonten = new QListWidget(this);
    lbKonten->setObjectName(QStringLiteral("lbKonten"));
    profile->addWidget(lbKonten);

    QVBoxLayout *folders = addPage(QStringLiteral("Ordner"), QStringLiteral("zu importierende Ordner auswählen"));
    lbFiles = new QListWidget(this);
    lbFiles->setObjectName(QStringLiteral("lbFiles"));
    folders->addWidget(lbFiles, 1);

    QVBoxLayout *finish = addPage(QStringLiteral("Fertigstellen"),
                                  QStringLiteral("Drücken Sie auf den Button Fertigstellen und starten Sie den Import"));
    AdvPBOne = new QProgressBar(this);
    AdvPBOne->setObjectName(QStringLiteral("AdvPBOne"));
    AdvPBAll = new QProgressBar(this);
    AdvPBAll->setObjectName(QStringLiteral("AdvPBAll"));
    finish->addWidget(AdvPBOne);
    finish->addWidget(AdvPBAll);
    finish->addStretch();

    eProfileFolder->setText(QDir::homePath() + QStringLiteral("/AppData/Local/Microsoft/Windows Mail/"));
    // The profile folder may be typed (a Windows partition or a compatibility-layer prefix).
    connect(eProfileFolder, &QLineEdit::editingFinished, this, &TfmXEDialogImportMessagesWindowsMail::readTypedFolder);
    connect(lbProfiles, &QListWidget::currentRowChanged, this, &TfmXEDialogImportMessagesWindowsMail::showProfile);
    connect(btnFinish, &QPushButton::clicked, this, [this] {
        Finish();
        accept();
    });
    TranslateForm(this);
    StyleForm(this);
    showPage(0);
}

bool TfmXEDialogImportMessagesWindowsMail::ReadProfiles()
{
    // Matters just when no profile turns up: it stays false for an existing folder without
    // profiles and becomes true once the user has agreed to search.
    bool result = false;
    m_readFolder = QDir::cleanPath(eProfileFolder->text().trimmed());
    if (QFileInfo(eProfileFolder->text().trimmed()).isDir()) {
        m_profiles = MailImport::ListProfiles(eProfileFolder->text().trimmed(), QString());
    } else if (Services().messageBox(QStringLiteral("Kann den Profilordner nicht finden.\nMöchten Sie selbst danach suchen?"),
                                     MsgKind::Error, mbYes | mbNo)
               == mrYes) {
        QString path = QDir::homePath();
        if (SelectFolderDialog(path, false)) {
            eProfileFolder->setText(path);
            m_readFolder = QDir::cleanPath(path);
        }
        m_profiles = MailImport::ListProfiles(path.isEmpty() ? QDir::homePath() : path, QString());
        result = true;
    }
    lbProfiles->clear();
    for (const MailImport::NamedPath &p : m_profiles)
        lbProfiles->addItem(p.name);
    if (m_profiles.isEmpty())
        return result;
    // Prefers the profile named "Local Folders", else takes the first: for A, Local Folders, B the
    // row is 1. setCurrentRow then runs showProfile through the signal.
    int row = 0;
    for (int i = 0; i < m_profiles.size(); ++i)
        if (m_profiles[i].name == QLatin1String("Local Folders"))
            row = i;
    lbProfiles->setCurrentRow(row);
    return true;
}

void TfmXEDialogImportMessagesWindowsMail::readTypedFolder()
{
    ReadTypedProfileFolder(*this);
}

void TfmXEDialogImportMessagesWindowsMail::showProfile(int row)
{
    lbKonten->clear();
    lbFiles->clear();
    m_folders.clear();
    // The lists are emptied before this test, so without a selection Finish finds m_folders empty
    // and returns.
    if (row < 0 || row >= m_profiles.size())
        return;
    m_folders = MailImport::ListSubEntries(m_profiles[row].path);
    for (const MailImport::NamedPath &f : m_folders) {
        lbKonten->addItem(f.name);
        auto *item = new QListWidgetItem(f.name, lbFiles);
        // Folders without mail files are still listed, just unticked. Leaving them out would shift
        // the rows of lbFiles against m_folders.
        const bool hasMail = !MailImport::ListFilesByPattern(f.path, QStringLiteral("*.eml")).isEmpty()
                             || !MailImport::ListFilesByPattern(f.path, QStringLiteral("*.nws")).isEmpty();
        item->setCheckState(hasMail ? Qt::Checked : Qt::Unchecked);
    }
    // Called without a page change, because btnFinish depends on lbFiles, which has just been
    // refilled.
    pageShown(currentPage());
}

void TfmXEDialogImportMessagesWindowsMail::pageShown(int index)
{
    // The frame has no page tabs: "Zurück" and "Weiter" change the pages.
    if (index > 0)
        readTypedFolder(); // "Weiter" may come before the field has lost the focus
    btnFinish->setEnabled(index == pageCount() - 1 && lbFiles->count() > 0);
}

TTreeNode *TfmXEDialogImportMessagesWindowsMail::targetFor(const QString &name)
{
    TTreeNode *top = FindNodeByFolderName(FolderTree, kTopFolder);
    if (top && top->count() > 0) {
        // A folder of this name is reused, so a repeated import does not add a second one. The
        // data is tested first because a node may have none.
        for (TTreeNode *n = top->getNext(); n; n = n->getNext())
            if (OrdnerDataOf(n) && OrdnerDataOf(n)->sOrgText == name)
                return n;
    }
    if (!top)
        top = CreateFolderNode(FolderTree, kTopFolder, false);
    if (!top || !FolderTree)
        return nullptr;
    // AddFolderNode gets no parent argument; the selection made here is what ties the new folder
    // to the top folder.
    FolderTree->setSelected(top);
    TTreeNode *node = AddFolderNode(FolderTree, name);
    // In the tree file before the first message goes in: a kill leaves no message in a folder no
    // folder shows.
    if (node)
        SaveTreeToXml(FolderTree);
    return node;
}

void TfmXEDialogImportMessagesWindowsMail::Finish()
{
    if (m_folders.isEmpty())
        return;
    AdvPBAll->setRange(0, int(m_folders.size()) - 1);
    AdvPBAll->setValue(0);
    // Left over from a stopped run, a true value would end the loop before its first folder.
    m_cancel = false;
    m_running = true;
    setBusy(true);
    // Comes after setBusy(true), since the cancel button has to stay usable during the import.
    btnCancel->setEnabled(true);
    for (int i = 0; i < m_folders.size() && !m_cancel; ++i) {
        if (lbFiles->item(i)->checkState() == Qt::Checked) {
            TTreeNode *target = targetFor(m_folders[i].name);
            QStringList files = MailImport::ListFilesByPattern(m_folders[i].path, QStringLiteral("*.eml"));
            // The .nws pattern is a fallback for folders that hold no .eml file.
            if (files.isEmpty())
                files = MailImport::ListFilesByPattern(m_folders[i].path, QStringLiteral("*.nws"));
            // An empty folder would give a maximum of -1, so it is held at 0.
            AdvPBOne->setRange(0, std::max(0, int(files.size()) - 1));
            AdvPBOne->setValue(0);
            // The flag goes in by address, so a cancel can take effect in the middle of a folder
            // and not just between two.
            MailImport::ImportWindowsMailFolder(target, files, &m_cancel, [this](int done, int) {
                if (AdvPBOne->value() < AdvPBOne->maximum())
                    AdvPBOne->setValue(done);
                // Clicks on the cancel button are delivered here; without this call m_cancel could
                // not change while the import occupies the thread.
                QApplication::processEvents();
            });
            // Unticked as soon as the importer returns, also when it was stopped partway.
            lbFiles->item(i)->setCheckState(Qt::Unchecked);
        }
        // For 3 folders the range is 0 to 2: the bar goes to 1, then 2, and the third pass leaves
        // it there.
        if (AdvPBAll->value() < AdvPBAll->maximum())
            AdvPBAll->setValue(i + 1);
        QApplication::processEvents();
    }
    setBusy(false);
    m_running = false;
}

void TfmXEDialogImportMessagesWindowsMail::reject()
{
    // Closing now would pull the dialog away from Finish, which is still running further up the
    // call stack. The loop ends by itself, and the button's handler then calls accept(), so a
    // stopped import also closes as accepted.
    if (m_running) { // "Abbrechen" stops the import between messages
        m_cancel = true;
        btnCancel->setEnabled(false);
        return;
    }
    WizardFrame::reject();
}
