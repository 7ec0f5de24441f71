#pragma once
// The main window's message table: every message number and code other parts and worker threads send
// it. Codes whose work belongs to parts not built yet have an entry that does nothing until that part
// sets its handler (TMessageHub::on / onNode). Every handler runs inside one guard: an exception ends
// that message's work and is written to the program log.
#include "platform/WindowMessages.h"

#include <functional>

class TTreeNode;
class TfmBrisel;

class TMessageHub
{
public:
    explicit TMessageHub(TfmBrisel *window);

    using Handler = std::function<Platform::MessageResult(const Platform::Message &)>;
    using NodeHandler = std::function<Platform::MessageResult(TTreeNode *node, const Platform::Message &)>;
    void on(unsigned id, quintptr code, Handler handler);
    // For codes that carry a folder-tree node: the handler runs only while the node is in the tree.
    void onNode(unsigned id, quintptr code, NodeHandler handler);

    // The node a message carries when it still lies in the folder tree, else null.
    static TTreeNode *liveNode(const Platform::Message &message);

private:
    void installTable();
    TfmBrisel *m_window;
};
