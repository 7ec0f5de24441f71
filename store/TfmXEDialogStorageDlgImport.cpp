/*
 * Lists the storage files of the default storage directory and restores the selected one into a
 * folder of the tree. The list's current row and the target folder are the two inputs; a change to
 * either one runs updateApply, which decides whether the apply button can be pressed. The target
 * is kept both as a node and as its file name, and Restore prefers the name, since a node pointer
 * can outlive its node. Restore then joins the row's file name with the storage directory and
 * passes it on with the target's folder data.
 */
#include "store/TfmXEDialogStorageDlgImport.h"
#include "core/uToolsCompStyle.h"

#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/ServiceHook.h"
#include "core/Translation.h"
#include "core/unitGlobal.h"
#include "store/StorageFiles.h"
#include "store/TfmXEDialogFolderSelect.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfmXEDialogStorageDlgImport::TfmXEDialogStorageDlgImport(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TfmXEDialogStorageDlgImport"));
    setWindowTitle(QStringLiteral("Ablage wiederherstellen"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("Wählen Sie den Ablageordner aus und legen Sie den Ordner fest in den die "
                                           "Nachrichten wiederhergestellt werden sollen."),
                            this);
    text->setWordWrap(true);
    layout->addWidget(text);
    lvStorage = new QTreeWidget(this);
    lvStorage->setObjectName(QStringLiteral("lvStorage"));
    lvStorage->setRootIsDecorated(false);
    lvStorage->setHeaderLabels({QStringLiteral("Ordnername"), QStringLiteral("Datei")});
    layout->addWidget(lvStorage);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("in Ordner:"), this));
    eFolder = new QLineEdit(this);
    eFolder->setObjectName(QStringLiteral("eFolder"));
    eFolder->setReadOnly(true);
    row->addWidget(eFolder, 1);
    auto *browse = new QPushButton(QStringLiteral("Durchsuchen..."), this);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    row->addWidget(browse);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnApply = new QPushButton(QStringLiteral("Übernehmen"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnApply);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lvStorage, &QTreeWidget::currentItemChanged, this, &TfmXEDialogStorageDlgImport::updateApply);
    connect(btnApply, &QPushButton::clicked, this, [this] {
        Restore();
        accept();
    });
    connect(browse, &QPushButton::clicked, this, [this] {
        TfmXEDialogFolderSelect picker(this, false);
        picker.lInfo->setText(QStringLiteral("Wählen Sie den Ordner aus:"));
        if (picker.exec() != QDialog::Accepted || !picker.chosenNode() || !picker.chosenNode()->data())
            return;
        // The picked node is exchanged for the one in FolderTree with the same file name, because
        // the picker is destroyed when this handler ends. The target must be a node of the main
        // tree.
        TTreeNode *node = FindNodeByFileName(FolderTree, picker.chosenNode()->data()->sFileName, false);
        // Encrypted folders are turned away here, before setTarget, which makes no such check
        // itself. The earlier target then stays in place.
        if (node && node->data() && node->data()->bEnCrypted) {
            Services().messageBox(QStringLiteral("Verschlüsselte Ordner können für diese Operation nicht genutzt werden."),
                                  MsgKind::Warning, mbOK);
            return;
        }
        setTarget(node);
    });
    TranslateForm(this);
    StyleForm(this);
    // The list is filled first, so that its first row can be selected, and the target is set last.
    // The signals are already connected by then, so the apply button follows each step.
    ListStorageFiles();
    if (lvStorage->topLevelItemCount() > 0)
        lvStorage->setCurrentItem(lvStorage->topLevelItem(0));
    setTarget(NodeAblage);
}

void TfmXEDialogStorageDlgImport::ListStorageFiles()
{
    lvStorage->clear();
    // Column 0 is the caption for the user, column 1 the file name. Restore reads column 1 by its
    // number, so the two must keep their places. The new items belong to the list, and clear()
    // deletes them.
    for (const StorageFiles::StorageEntry &entry : StorageFiles::ListStorageFiles(StorageFiles::DefaultStorageDir()))
        new QTreeWidgetItem(lvStorage, {entry.caption, entry.fileName});
    updateApply();
}

void TfmXEDialogStorageDlgImport::setTarget(TTreeNode *node)
{
    m_target = node;
    // The file name is what Restore searches for later. It is empty for a null node or one without
    // data, and Restore then falls back on m_target itself.
    m_targetFile = node && node->data() ? node->data()->sFileName : QString();
    eFolder->setText(FolderDisplayName(node));
    updateApply();
}

void TfmXEDialogStorageDlgImport::updateApply()
{
    // The folder test goes by the shown text and not by m_target, so setTarget must write the
    // field before it calls this.
    btnApply->setEnabled(lvStorage->currentItem() && !eFolder->text().isEmpty());
}

int TfmXEDialogStorageDlgImport::Restore()
{
    QTreeWidgetItem *item = lvStorage->currentItem();
    // The target is looked up again: it may have gone while the dialog was open.
    TTreeNode *node = m_targetFile.isEmpty() || !FolderTree ? m_target : FindNodeByFileName(FolderTree, m_targetFile, false);
    // Without a selected row, or with a target that is no longer found, nothing is restored and
    // the count is 0.
    if (!item || !node || !node->data())
        return 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const StorageFiles::RestoreResult result = StorageFiles::RestoreStorageFile(
        QDir(StorageFiles::DefaultStorageDir()).filePath(item->text(1)), node->data());
    QApplication::restoreOverrideCursor();
    return result.count;
}
