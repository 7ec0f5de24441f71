/*
 * Makes the drafts node on the first call and keeps it in NodeDrafts, so later calls return the
 * same node.
 */
#include "core/DraftsFolder.h"

#include "core/FolderTree.h"
#include "core/unitGlobal.h"

TTreeNode *EnsureDraftsNode()
{
    if (NodeDrafts || !NodeLocalFolders)
        return NodeDrafts;
    // Children of the root: "Posteingang" … "gelöschte Mails", then "Entwurf".
    const TNodesRec &drafts = SpecialFolderTable[5];
    const QString name = drafts.Caption.toString();
    // Index 4 is the fifth place; a root with fewer than four children gets the node at its end.
    TTreeNode *node = NodeLocalFolders->count() >= 4 ? NodeLocalFolders->insertChild(4, name) : NodeLocalFolders->addChild(name);
    TOrdnerData *data = NewOrdnerData();
    data->sFileName = name;
    data->sOrgText = name;
    node->setData(data);
    node->setImageIndex(drafts.ImageIndex);
    node->setSelectedIndex(drafts.SelectedIndex);
    NodeDrafts = node;
    return node;
}
