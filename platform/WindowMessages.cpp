/*
 * Passes messages to handlers by window handle, across threads if need be. registerWindow() puts a
 * Relay living in the window's thread into the RelayTable; a posted message goes into the relay's
 * queue with one wake event, and Relay::event() takes it out there and runs the handler.
 * sendMessage() calls the handler directly on the same thread, otherwise it blocks on a Reply that
 * the receiving thread fills. The table's mutex is taken before a relay's, not the other way
 * round, and handlers run with neither held, so they may send, register and unregister themselves.
 */
#include "platform/WindowMessages.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

// The message data travel in our own queues under std::mutex; Qt only wakes the receiving thread with an
// empty event. That keeps every hand-over between threads visible to ThreadSanitizer, which cannot see
// into Qt's own locks.

namespace Platform {

namespace {

// Registered once per process on first use, so that the relay can tell its own events from Qt's.
QEvent::Type wakeEventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

QEvent::Type closeEventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// Where a blocked sender waits for its result. It is shared between sender and queue entry,
// because the sender may wake and let go of it while finish() has yet to call notify_all().
struct Reply
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    MessageResult result = 0;

    void finish(MessageResult value)
    {
        {
            std::lock_guard lock(mutex);
            // The first result stands; a later call changes nothing.
            if (finished)
                return;
            finished = true;
            result = value;
        }
        done.notify_all();
    }
    MessageResult wait()
    {
        std::unique_lock lock(mutex);
        // The predicate covers a result that came before the wait began, and wake-ups without
        // cause.
        done.wait(lock, [this] { return finished; });
        return result;
    }
};

struct Pending
{
    Message message;
    std::shared_ptr<Reply> reply; // null for a posted message
};

// Exceptions end here with a result of 0. Otherwise they would run into Qt's event loop, and
// Relay::event() would not reach finish(), leaving the sender waiting for good. An empty handler
// falls to defaultMessageHandler().
MessageResult callHandler(const MessageHandler &handler, const Message &message)
{
    if (!handler)
        return defaultMessageHandler(message);
    try {
        return handler(message);
    } catch (const std::exception &e) {
        qWarning("message %u, code %llu: handler failed: %s", message.id,
                 static_cast<unsigned long long>(message.code()), e.what());
    } catch (...) {
        qWarning("message %u, code %llu: handler failed", message.id,
                 static_cast<unsigned long long>(message.code()));
    }
    return 0;
}

// Stands for one registered window in its thread: holds the handler and the queue of its messages.
class Relay : public QObject
{
public:
    Relay(WindowHandle handle, MessageHandler handler, const QString &windowClass, QThread *thread)
        : m_handle(handle)
        , m_handler(std::make_shared<const MessageHandler>(std::move(handler)))
        , m_windowClass(windowClass)
        , m_thread(thread)
    {
    }
    ~Relay() override { close(); }

    WindowHandle handle() const { return m_handle; }
    const QString &windowClass() const { return m_windowClass; }
    QThread *targetThread() const { return m_thread; }
    int dispatchDepth() const { return m_depth; }

    // The wake event is made before the queue lock is taken: the receiving thread takes that lock
    // before it looks at the event, which orders the two for ThreadSanitizer as well.
    bool enqueue(Pending pending, QEvent *wake)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_closed) {
                // postEvent() takes ownership of an event, but a refused one does not get that
                // far.
                delete wake;
                return false;
            }
            m_queue.push_back(std::move(pending));
        }
        QCoreApplication::postEvent(this, wake);
        return true;
    }

    // From another thread: the relay is deleted on its own thread.
    void closeFromOtherThread()
    {
        // Made before close() takes the queue lock, for the same ordering as in enqueue(). Closing
        // right here frees waiting senders at once, even if the relay's thread is busy; only the
        // deletion waits for that thread.
        QEvent *request = new QEvent(closeEventType());
        close();
        QCoreApplication::postEvent(this, request);
    }

    // Drops what is still queued; senders waiting for those messages get 0.
    void close()
    {
        std::deque<Pending> dropped;
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
            // Swapped out so that the replies are finished without the queue lock held. A second
            // call, such as the destructor's, finds the queue empty.
            dropped.swap(m_queue);
        }
        for (Pending &p : dropped) {
            if (p.reply)
                p.reply->finish(0);
        }
    }

    // On the relay's thread only.
    MessageResult call(const Message &message)
    {
        const std::shared_ptr<const MessageHandler> handler = m_handler; // survives an unregister in the call
        // A count and not a flag, since a handler can be entered again when it sends to its own
        // window or runs a nested event loop. It is touched on the relay's thread alone and needs
        // no lock.
        ++m_depth;
        const MessageResult result = callHandler(*handler, message);
        --m_depth;
        return result;
    }

protected:
    bool event(QEvent *e) override
    {
        Pending pending;
        bool have = false;
        {
            std::lock_guard lock(m_mutex); // see enqueue()
            // One message for each wake event, in the order queued, so that other events of the
            // thread get their turn in between.
            if (e->type() == wakeEventType() && !m_queue.empty()) {
                pending = std::move(m_queue.front());
                m_queue.pop_front();
                have = true;
            }
        }
        if (e->type() == closeEventType()) {
            deleteLater();
            return true;
        }
        if (e->type() != wakeEventType())
            return QObject::event(e);
        // The queue can be empty here because close() drops messages whose wake events are already
        // under way.
        if (!have)
            return true;
        const MessageResult result = call(pending.message);
        if (pending.reply)
            pending.reply->finish(result);
        return true;
    }

private:
    const WindowHandle m_handle;
    const std::shared_ptr<const MessageHandler> m_handler;
    const QString m_windowClass;
    QThread *const m_thread;
    int m_depth = 0;
    std::mutex m_mutex;
    std::deque<Pending> m_queue;
    bool m_closed = false;
};

struct RelayTable
{
    std::mutex mutex;
    std::map<WindowHandle, Relay *> windows;
    // Counts up and is not set back, so an old handle finds nothing instead of a newer window. 0
    // stays free to mean no window.
    WindowHandle next = 0x100;
};

RelayTable &registry()
{
    // Never destroyed: worker threads may still look a window up while the program ends.
    static RelayTable *instance = new RelayTable;
    return *instance;
}

WindowHandle addRelay(MessageHandler handler, const QString &windowClass, QThread *thread, Relay **created)
{
    RelayTable &reg = registry();
    std::lock_guard lock(reg.mutex);
    const WindowHandle handle = reg.next++;
    auto *relay = new Relay(handle, std::move(handler), windowClass, thread);
    // Events are delivered in the thread an object belongs to, and a new object belongs to its
    // creator's. The move has to come from that creating thread, before the table shows the relay
    // to others.
    if (relay->thread() != thread)
        relay->moveToThread(thread);
    reg.windows.emplace(handle, relay);
    if (created)
        *created = relay;
    return handle;
}

// Queues the message for the window's thread and wakes that thread. Runs under the registry lock, so the
// relay cannot be deleted between the look-up and the post.
bool enqueueLocked(Relay *relay, Message &&message, std::shared_ptr<Reply> reply)
{
    return relay->enqueue({std::move(message), std::move(reply)}, new QEvent(wakeEventType()));
}

} // namespace

// For WM_COPYDATA the code lies in the payload and wParam carries the sub-code. Sent with code 7
// and sub-code 2, a message has code() 7 and wParam 2. Without a CopyData payload wParam is used.
quintptr Message::code() const
{
    if (id == WM_COPYDATA) {
        if (const CopyData *cd = copyData())
            return cd->code;
    }
    return wParam;
}

// The pointer form of any_cast gives null for another type instead of throwing; nothing is
// converted, so a payload that is not a QString reads as empty.
QString Message::text() const
{
    if (const QString *s = std::any_cast<QString>(&lParam))
        return *s;
    return QString();
}

QByteArray Message::bytes() const
{
    if (const QByteArray *b = std::any_cast<QByteArray>(&lParam))
        return *b;
    if (const CopyData *cd = copyData())
        return cd->data;
    return QByteArray();
}

// The stored type must be exactly qintptr; a number held as another type reads as 0.
qintptr Message::value() const
{
    if (const qintptr *v = std::any_cast<qintptr>(&lParam))
        return *v;
    return 0;
}

MessageResult defaultMessageHandler(const Message &)
{
    return 0;
}

// A second handler for the same id replaces the first, and likewise below for the same id and
// code.
void MessageDispatcher::on(unsigned id, MessageHandler handler)
{
    m_byId[id] = std::move(handler);
}

void MessageDispatcher::on(unsigned id, quintptr code, MessageHandler handler)
{
    m_byCode[{id, code}] = std::move(handler);
}

void MessageDispatcher::setDefaultHandler(MessageHandler handler)
{
    m_default = std::move(handler);
}

// The closest match wins: id with code, then id alone, then the default handler. An empty handler
// entered for a match does not pass the message on to m_default; callHandler() answers it with
// defaultMessageHandler().
MessageResult MessageDispatcher::dispatch(const Message &message) const
{
    if (auto it = m_byCode.find({message.id, message.code()}); it != m_byCode.end())
        return callHandler(it->second, message);
    if (auto it = m_byId.find(message.id); it != m_byId.end())
        return callHandler(it->second, message);
    return callHandler(m_default, message);
}

WindowHandle registerWindow(QObject *window, MessageHandler handler, const QString &windowClass)
{
    // Without a window the handler runs in the calling thread, which then needs an event loop to
    // receive posted messages.
    QThread *thread = window ? window->thread() : QThread::currentThread();
    Relay *relay = nullptr;
    const WindowHandle handle = addRelay(std::move(handler), windowClass, thread, &relay);
    if (window) {
        // The relay is the context: after an explicit unregister the connection goes with it.
        QObject::connect(window, &QObject::destroyed, relay, [handle] { unregisterWindow(handle); },
                         Qt::DirectConnection);
    }
    return handle;
}

void unregisterWindow(WindowHandle handle)
{
    Relay *relay = nullptr;
    {
        RelayTable &reg = registry();
        std::lock_guard lock(reg.mutex);
        auto it = reg.windows.find(handle);
        if (it == reg.windows.end())
            return;
        relay = it->second;
        // Whoever erases the entry owns the relay: a second call for the same handle returns
        // above, and no new message can find it. The lock is released before the relay is closed
        // or deleted.
        reg.windows.erase(it);
    }
    if (QThread::currentThread() != relay->targetThread()) {
        relay->closeFromOtherThread();
        return;
    }
    relay->close();
    // A handler that ends its own window must not delete the relay under its feet.
    if (relay->dispatchDepth() == 0)
        delete relay;
    else
        relay->deleteLater();
}

bool isWindow(WindowHandle handle)
{
    RelayTable &reg = registry();
    std::lock_guard lock(reg.mutex);
    return reg.windows.count(handle) != 0;
}

QString windowClassOf(WindowHandle handle)
{
    RelayTable &reg = registry();
    std::lock_guard lock(reg.mutex);
    const auto it = reg.windows.find(handle);
    return it == reg.windows.end() ? QString() : it->second->windowClass();
}

WindowHandle findWindow(const QString &windowClass)
{
    // Windows registered without a class have an empty one, which must not match. Among several of
    // one class the lowest handle is found, that is the one registered first.
    if (windowClass.isEmpty())
        return 0;
    RelayTable &reg = registry();
    std::lock_guard lock(reg.mutex);
    for (const auto &[handle, relay] : reg.windows) {
        if (relay->windowClass() == windowClass)
            return handle;
    }
    return 0;
}

// True means the message was queued, not that it was handled; it is dropped if the window is
// unregistered first.
bool postMessage(WindowHandle handle, unsigned id, quintptr wParam, MessageData lParam)
{
    Message message{id, wParam, lParam.take(), handle};
    RelayTable &reg = registry();
    std::lock_guard lock(reg.mutex);
    auto it = reg.windows.find(handle);
    if (it == reg.windows.end())
        return false;
    return enqueueLocked(it->second, std::move(message), nullptr);
}

// From another thread this blocks without a time limit, and the waiting thread handles no messages
// meanwhile. So the target thread must be running its event loop, and the caller must hold no lock
// the handler needs.
MessageResult sendMessage(WindowHandle handle, unsigned id, quintptr wParam, MessageData lParam)
{
    Message message{id, wParam, lParam.take(), handle};
    Relay *direct = nullptr;
    std::shared_ptr<Reply> reply;
    {
        RelayTable &reg = registry();
        std::lock_guard lock(reg.mutex);
        auto it = reg.windows.find(handle);
        if (it == reg.windows.end())
            return defaultMessageHandler(message);
        // Queueing here would make the thread wait for itself. The direct call therefore overtakes
        // messages already posted to the window.
        if (it->second->targetThread() == QThread::currentThread()) {
            direct = it->second; // cannot be deleted by another thread while we run on its thread
        } else {
            reply = std::make_shared<Reply>();
            if (!enqueueLocked(it->second, std::move(message), reply))
                return 0;
        }
    }
    // Called after the table lock is released, because the handler may use these functions itself.
    // The message was moved from only in the other branch, so it is still whole.
    if (direct)
        return direct->call(message);
    return reply->wait();
}

MessageResult sendCopyData(WindowHandle handle, quintptr code, quintptr subCode, const QByteArray &data)
{
    return sendMessage(handle, WM_COPYDATA, subCode, CopyData{code, data});
}

// Without an application, or on its thread already, fn runs here and its exceptions reach the
// caller. From other threads it goes through callHandler(), where an exception ends as the result
// 0.
MessageResult callOnMainThread(const std::function<MessageResult()> &fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!fn)
        return 0;
    if (!app || QThread::currentThread() == app->thread())
        return fn();
    static std::once_flag once;
    static WindowHandle mainHandle = 0;
    // The first caller from another thread creates the relay, and the rest wait until mainHandle
    // is set.
    std::call_once(once, [app] {
        mainHandle = addRelay(
            [](const Message &m) -> MessageResult {
                const auto *call = m.payload<std::function<MessageResult()>>();
                return call && *call ? (*call)() : 0;
            },
            QString(), app->thread(), nullptr);
    });
    return sendMessage(mainHandle, 0, 0, fn);
}

// done runs on the calling thread, about every 5 ms, and should be quick. A negative timeout waits
// without end; with 0 and an application there is still one round of events before the answer.
bool waitWithMessages(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    const QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                  : QDeadlineTimer(timeoutMs);
    if (!QCoreApplication::instance()) {
        while (!done() && !deadline.hasExpired())
            QThread::msleep(5);
        return done();
    }
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    poll.start();
    execNested(loop);
    // Asked once more, so that a condition met just at the deadline counts.
    return done();
}

// Handlers of this thread can run inside the nested loop, so callers must expect their state to
// change before it returns. The empty timer gives the loop an event to handle as soon as it
// starts.
int execNested(QEventLoop &loop, QEventLoop::ProcessEventsFlags flags)
{
    QTimer::singleShot(0, &loop, [] {});
    return loop.exec(flags);
}

} // namespace Platform
