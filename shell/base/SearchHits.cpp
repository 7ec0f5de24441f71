/*
 * Tells the advanced search's result folders from ordinary ones and leads a row listed there back
 * to the folder it was copied from.
 */
#include "shell/base/SearchHits.h"

#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "store/MailIndex.h"
#include "store/MailList.h"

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
    // Null when the source folder is no longer in the tree or is itself a result folder; callers
    // must expect it.
    return node && !IsSearchResultFolder(node) ? node : nullptr;
}
