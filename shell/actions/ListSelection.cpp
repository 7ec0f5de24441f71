/*
 * Watches the list's selection across changes of its model and tells whether a folder has a
 * selected message.
 */
#include "shell/actions/ListSelection.h"

#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/unitGlobal.h"
#include "shell/list/MailListPane.h"
#include "store/MailList.h"

#include <QItemSelectionModel>
#include <QTreeView>

void FollowListSelection(TMailListPane *list, QObject *receiver, QPointer<QItemSelectionModel> &followed,
                         const std::function<void()> &changed)
{
    QItemSelectionModel *selection = list ? list->view()->selectionModel() : nullptr;
    if (!selection || selection == followed)
        return;
    // The null arguments cut every connection from the old model to the receiver, so it no longer
    // reports.
    if (followed)
        QObject::disconnect(followed, nullptr, receiver, nullptr);
    followed = selection;
    QObject::connect(selection, &QItemSelectionModel::selectionChanged, receiver, [changed] { changed(); });
}

bool MessageSelectedInMailFolder(TMailListPane *list, TTreeNode *node)
{
    const bool mailFolder = OrdnerDataOf(node) && node != NodeArchivedFolders && node != NodeBackupFolders;
    // The list may still show another folder, whose selection must not count for this node.
    return mailFolder && list && MailList && MailList->folder() == node && !list->selectedRows().isEmpty();
}
