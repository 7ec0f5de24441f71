/*
 * Walks folder tree nodes and, on top of that walk, shuts down account connections and releases
 * node data. The release and disconnect functions use post-order, so a node is handled after its
 * descendants and after its following siblings. Connection work goes through the one installed
 * ImapConnectionControl; without it those walks change nothing.
 */
#include "store/TreeWalks.h"

#include "core/FolderTree.h"
#include "core/unitGlobal.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"

#include <QList>
#include <atomic>

namespace {
std::atomic<ImapConnectionControl *> s_control{nullptr};

bool hasAccountConnection(const TTreeNode *node)
{
    const TOrdnerData *data = OrdnerDataOf(node);
    return data && data->bImap && node->level() == 0 && data->Connection;
}
} // namespace

ImapConnectionControl::~ImapConnectionControl() = default;

void SetImapConnectionControl(ImapConnectionControl *control)
{
    s_control = control;
}

// For A with child a1, followed by sibling B, pre-order calls A, a1, B and post-order calls a1, B,
// A. A null node ends the walk at once.
void WalkTreeNodes(TTreeNode *node, const TreeWalkCallback &callback, void *userValue, bool preOrder)
{
    // The siblings are followed in a loop, the children by recursion: the order is that of walking the
    // first child and the next sibling recursively, without a stack frame per sibling.
    QList<TTreeNode *> pending;
    // The next sibling is read after the pre-order callback, so such a callback must leave the
    // node and its links alive.
    for (; node; node = node->getNextSibling()) {
        if (preOrder)
            callback(node, userValue);
        WalkTreeNodes(node->getFirstChild(), callback, userValue, preOrder);
        if (!preOrder)
            pending.append(node);
    }
    // Post-order: a node after its following siblings and their subtrees.
    for (qsizetype i = pending.size() - 1; i >= 0; --i)
        callback(pending[i], userValue);
}

void FreeImapConnections(TTreeNode *node)
{
    WalkTreeNodes(
        node,
        [](TTreeNode *n, void *) {
            ImapConnectionControl *control = s_control;
            if (!control || !hasAccountConnection(n))
                return;
            // The worker is stopped first, so that it is told to end before its connection is cut
            // and freed. Clearing the reference afterwards makes a later walk pass over this node.
            control->stopWorker(n);
            control->disconnect(n, true);
            control->freeConnection(n);
            n->data()->Connection = nullptr;
        },
        nullptr, false);
}

void DisconnectImapAccounts(TTreeNode *node)
{
    WalkTreeNodes(
        node,
        [](TTreeNode *n, void *) {
            ImapConnectionControl *control = s_control;
            if (!control || !hasAccountConnection(n))
                return;
            control->stopWorker(n);
            control->disconnect(n, false);
        },
        nullptr, false);
}

namespace {
void freeOneNode(TTreeNode *n, const std::function<void(TTreeNode *)> &freeIndex)
{
    if (!n->data())
        return;
    // The index and the generation are found through the node data, so both go before the data is
    // dropped. A second call finds no data and does nothing.
    if (freeIndex)
        freeIndex(n);
    else
        FreeFolderIndex(n->data());
    ForgetFolderGeneration(n->data());
    n->setData(nullptr);
}
} // namespace

void FreeNodeData(TTreeNode *node, const std::function<void(TTreeNode *)> &freeIndex)
{
    WalkTreeNodes(node, [&](TTreeNode *n, void *) { freeOneNode(n, freeIndex); }, nullptr, false);
}

void FreeSubtreeData(TTreeNode *node)
{
    if (!node)
        return;
    // Starting at the node itself would run on into its following siblings, so the walk starts at
    // the first child and the node is released separately.
    WalkTreeNodes(node->getFirstChild(), [](TTreeNode *n, void *) { freeOneNode(n, {}); }, nullptr, false);
    freeOneNode(node, {});
}
