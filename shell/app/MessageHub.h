#pragma once
// The main window's message table: every message number and code other parts and worker threads send
// it. Codes whose work belongs to parts not built yet have an entry that does nothing until that part
// sets its handler (TMessageHub::on / onNode). Every handler runs inside one guard: an exception ends
// that message's work and is written to the program log.
//
// One handler per code: a second on() for a code that has a real handler already would silently drop
// the first one, so it is reported (a warning in the log and the replacement hook) and counted.
#include "platform/WindowMessages.h"

#include <QList>

#include <functional>
#include <map>
#include <utility>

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
    // A deliberate override of a code's handler (tests listening in): never reported.
    void replace(unsigned id, quintptr code, Handler handler);
    void replaceNode(unsigned id, quintptr code, NodeHandler handler);

    // Codes whose real handler a later on() replaced, in the order it happened.
    const QList<std::pair<unsigned, quintptr>> &replacedCodes() const { return m_replaced; }
    // Called on every such replacement, in every hub (tests make it a failure); empty: only the warning.
    using ReplacementHook = std::function<void(unsigned id, quintptr code)>;
    static void setReplacementHook(ReplacementHook hook);
    // Told of every exception a handler let out (after the log line): class name and message.
    using ExceptionHook = std::function<void(const QString &className, const QString &message)>;
    static void setExceptionHook(ExceptionHook hook);

    // The node a message carries when it still lies in the folder tree, else null.
    static TTreeNode *liveNode(const Platform::Message &message);

private:
    enum class Kind { Placeholder, Real };
    void installTable();
    void placeholder(unsigned id, quintptr code);
    void placeholderNode(unsigned id, quintptr code);
    void install(unsigned id, quintptr code, Handler handler, Kind kind, bool report);
    static Handler nodeGuard(NodeHandler handler);
    TfmBrisel *m_window;
    std::map<std::pair<unsigned, quintptr>, Kind> m_kinds;
    QList<std::pair<unsigned, quintptr>> m_replaced;
};
