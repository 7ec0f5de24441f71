/*
 * Waits for a search result folder to be selected in the tree and lists it from the event loop,
 * after the handlers of that selection have finished.
 */
#include "shell/actions/SearchResults.h"

#include "core/FolderTree.h"
#include "core/unitGlobal.h"
#include "store/MailList.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/tree/FolderTreePane.h"

#include <QTimer>

void InstallSearchResults(TfmBrisel *window)
{
    TFolderTree *tree = FolderTree ? FolderTree : window->folderTree();
    if (!tree)
        return;
    QObject::connect(tree, &TFolderTree::selectionChanged, window, [window](TTreeNode *node) {
        if (!IsSearchResultFolder(node))
            return;
        QTimer::singleShot(0, window, [window, node] {
            // The selection may have moved on or the node may be deleted by now, so the pointer is
            // just compared until it proves to be the selected one; a folder already listed is
            // left alone.
            TFolderTreePane *pane = window->treePane();
            if (!pane || !FolderTree || FolderTree->selected() != node || (MailList && MailList->folder() == node))
                return;
            pane->OrdnerChange(node);
            pane->selectNode(node); // the view shows it selected
        });
    });
}
