/*
 * Collects raw message files in a list, takes a destination folder and imports the files into it.
 * The open dialog fills the list, setTarget keeps the folder node and its displayed name together,
 * and apply hands both to MailImport::ImportMessageFiles before it closes the dialog as accepted.
 * Files the import hands back stay in the list and are left out of the imported count. The import
 * button depends on the list and the folder field, so the methods that change either end in
 * updateButtons.
 */
#include "store/TfmXEDialogImportMessagesMails.h"

#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/IniFile.h"
#include "store/MailImport.h"
#include "store/TfmXEDialogFolderSelect.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfmXEDialogImportMessagesMails::TfmXEDialogImportMessagesMails(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TfmXEDialogImportMessagesMails"));
    setWindowTitle(QStringLiteral("Mailimport"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("Nachrichten die als Rohtext vorliegen, werden in den gewählten Ordner "
                                            "importiert. Zu importierende Nachrichtendateien: "),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    LBFiles = new QListWidget(this);
    LBFiles->setObjectName(QStringLiteral("LBFiles"));
    layout->addWidget(LBFiles, 1);
    layout->addWidget(new QLabel(QStringLiteral("importieren in Ordner:"), this));
    auto *row = new QHBoxLayout;
    eOrdner = new QLineEdit(this);
    eOrdner->setObjectName(QStringLiteral("eOrdner"));
    eOrdner->setReadOnly(true);
    btnFolder = new QPushButton(QStringLiteral("..."), this);
    btnFolder->setObjectName(QStringLiteral("btnFolder"));
    row->addWidget(eOrdner, 1);
    row->addWidget(btnFolder);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    cOpen = new QPushButton(QStringLiteral("Durchsuchen..."), this);
    cOpen->setObjectName(QStringLiteral("cOpen"));
    cOpen->setDefault(true);
    cApply = new QPushButton(QStringLiteral("Übernehmen"), this);
    cApply->setObjectName(QStringLiteral("cApply"));
    cCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cCancel->setObjectName(QStringLiteral("cCancel"));
    buttons->addWidget(cOpen);
    buttons->addStretch();
    buttons->addWidget(cApply);
    buttons->addWidget(cCancel);
    layout->addLayout(buttons);

    connect(cOpen, &QPushButton::clicked, this, &TfmXEDialogImportMessagesMails::ChooseMailFiles);
    connect(cApply, &QPushButton::clicked, this, &TfmXEDialogImportMessagesMails::apply);
    connect(cCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnFolder, &QPushButton::clicked, this, [this] {
        TTreeNode *chosen = SelectFolder(QStringLiteral("Wählen Sie den Ordner aus:"));
        // The picked node is not used directly: its sFileName finds the matching node in
        // FolderTree, and that one becomes the target.
        TTreeNode *node = chosen && OrdnerDataOf(chosen)
                              ? FindNodeByFileName(FolderTree, OrdnerDataOf(chosen)->sFileName, true)
                              : nullptr;
        // Without a match the target becomes the inbox, even if another folder was set before.
        setTarget(node ? node : NodeInbox);
    });
    TranslateForm(this);
    StyleForm(this);
    // Has to come after the widgets are built, because setTarget runs updateButtons, which reads
    // LBFiles, eOrdner and cApply.
    setTarget(NodeInbox);
}

void TfmXEDialogImportMessagesMails::setTarget(TTreeNode *node)
{
    m_target = node;
    // A node without folder data leaves the field empty, and an empty field keeps cApply disabled.
    eOrdner->setText(node && OrdnerDataOf(node) ? OrdnerDataOf(node)->sOrgText : QString());
    updateButtons();
}

void TfmXEDialogImportMessagesMails::updateButtons()
{
    cApply->setEnabled(LBFiles->count() > 0 && !eOrdner->text().isEmpty());
}

bool TfmXEDialogImportMessagesMails::ChooseMailFiles()
{
    TMyOpenDialog dialog(this);
    dialog.setDirectory(States.PathInsertText);
    dialog.setNameFilters({QStringLiteral("Text, Mail und News (*.txt *.eml *.nws)"), QStringLiteral("Textdateien (*.txt)"),
                           QStringLiteral("Outlook-Express Datei (*.eml) (*.eml)"),
                           QStringLiteral("Outlook-Express News (*.nws) (*.nws)")});
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList files = dialog.fileNames();
    if (files.isEmpty())
        return false;
    // New picks are added to earlier ones, so files from several directories can be gathered for
    // one import.
    for (const QString &file : files)
        LBFiles->addItem(file);
    // absolutePath has no trailing slash, so one is added: /tmp/a.eml gives /tmp/.
    const QString folder = QFileInfo(files.constFirst()).absolutePath() + u'/';
    if (folder.compare(States.PathInsertText, Qt::CaseInsensitive) != 0) {
        // States holds the folder for the next pick even when OptionsIni is null and nothing can
        // be written.
        States.PathInsertText = folder;
        if (OptionsIni)
            OptionsIni->writeString(CurrentUser, QStringLiteral("Path Insert Text"), folder);
    }
    updateButtons();
    return true;
}

void TfmXEDialogImportMessagesMails::apply()
{
    QStringList files;
    for (int i = 0; i < LBFiles->count(); ++i)
        files << LBFiles->item(i)->text();
    // The returned list holds the files that were not imported: 5 files with 2 returned add 3 to
    // m_imported.
    const QStringList left = MailImport::ImportMessageFiles(files, m_target);
    m_imported += int(files.size() - left.size());
    LBFiles->clear();
    LBFiles->addItems(left);
    updateButtons();
    accept();
}
