#include "shell/actions/SearchResults.h"

#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/tree/FolderTreePane.h"

#include <QTimer>

bool IsSearchResultFolder(const TTreeNode *node)
{
    const TOrdnerData *data = OrdnerDataOf(node);
    return data && data->NotSaved && data->sFileName.startsWith(QStringLiteral("_Advanced_Search_7_"));
}

TTreeNode *SearchHitSource(TTreeNode *listed, const THeadersData *item)
{
    if (!IsSearchResultFolder(listed) || !item || !item->IndexEntry || !FolderTree)
        return listed;
    const QByteArray source = item->IndexEntry->text(TMIdx::Spare);
    if (source.isEmpty())
        return nullptr;
    TTreeNode *node = FindNodeByFileName(FolderTree, Platform::fromAnsi(source), false);
    return node && !IsSearchResultFolder(node) ? node : nullptr;
}

void InstallSearchResults(TfmBrisel *window)
{
    TFolderTree *tree = FolderTree ? FolderTree : window->folderTree();
    if (!tree)
        return;
    QObject::connect(tree, &TFolderTree::selectionChanged, window, [window](TTreeNode *node) {
        if (!IsSearchResultFolder(node))
            return;
        QTimer::singleShot(0, window, [window, node] {
            TFolderTreePane *pane = window->treePane();
            if (!pane || !FolderTree || FolderTree->selected() != node || (MailList && MailList->folder() == node))
                return;
            pane->OrdnerChange(node);
            pane->selectNode(node); // the view shows it selected
        });
    });
}
