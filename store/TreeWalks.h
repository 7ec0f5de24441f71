#pragma once
// Walks over folder tree nodes: a node, its children and its following siblings, with the callback
// before (pre-order) or after (post-order) all of them. The walks that end the run free the node data
// and the account connections; the connection work goes through ImapConnectionControl, which the
// IMAP connection installs.
#include <functional>

class TTreeNode;

using TreeWalkCallback = std::function<void(TTreeNode *node, void *userValue)>;
void WalkTreeNodes(TTreeNode *node, const TreeWalkCallback &callback, void *userValue, bool preOrder);

// What the walks need of an account node's IMAP connection (the node's TOrdnerData::Connection).
class ImapConnectionControl
{
public:
    virtual ~ImapConnectionControl();
    // Tells the worker thread running on the node to terminate, unless it was told already.
    virtual void stopWorker(TTreeNode *node) = 0;
    // When connected: cuts the connection when operation threads use it (and waits 1000 ms when
    // asked), else logs out and disconnects.
    virtual void disconnect(TTreeNode *node, bool wait) = 0;
    // Frees the connection object.
    virtual void freeConnection(TTreeNode *node) = 0;
};
// Not owned; null: the walks leave connections alone.
void SetImapConnectionControl(ImapConnectionControl *control);

// Post-order from node: every account node at tree level 0 with a connection is stopped,
// disconnected (waiting) and freed, and its connection reference cleared.
void FreeImapConnections(TTreeNode *node);
// The same without the wait and without freeing (a suspend).
void DisconnectImapAccounts(TTreeNode *node);
// Post-order from node: the loaded index of every node is freed (by freeIndex when given), then the
// node data.
void FreeNodeData(TTreeNode *node, const std::function<void(TTreeNode *)> &freeIndex = {});
// The same for the node and its descendants only: the walk ends at its last descendant, so that the
// nodes after it keep their data (a view node removed before its neighbour).
void FreeSubtreeData(TTreeNode *node);
