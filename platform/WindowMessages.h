#pragma once
// Window handles and messages. A window (or any object) that others address by message registers a
// handler under an integer handle. postMessage queues a call on the window's thread; sendMessage runs the
// handler at once on that thread and, from any other thread, blocks until that thread has run it and
// returns the handler's result. Whatever a message carries is copied into it, so nothing the sender
// owns can dangle by the time the handler runs.
//
// A thread that waits for a worker must keep messages flowing (waitWithMessages), or a worker's
// sendMessage to a window of the waiting thread deadlocks.
#include "platform/MessageNumbers.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QEventLoop>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <any>
#include <functional>
#include <map>
#include <string_view>
#include <type_traits>
#include <utility>

class QObject;

namespace Platform {

using WindowHandle = quintptr; // 0 is no window
using MessageResult = qintptr;

// The data block of a copy-data message; the sub-code travels in the message's WParam.
struct CopyData
{
    quintptr code = 0;
    QByteArray data;
};

// What a message carries in LParam, always held by value: texts become QString or QByteArray copies,
// integers a qintptr, records anything copyable (a std::shared_ptr hands a record over).
class MessageData
{
public:
    MessageData() = default;

    template <class T>
        requires(!std::is_same_v<std::remove_cvref_t<T>, MessageData>)
    MessageData(T &&value) // NOLINT: implicit on purpose, so callers pass the value itself
    {
        using V = std::remove_cvref_t<T>;
        using D = std::decay_t<T>;
        if constexpr (std::is_same_v<D, const char *> || std::is_same_v<D, char *>) {
            static_assert(!sizeof(T), "pass 8-bit text as QByteArray and text as QString");
        } else if constexpr (std::is_same_v<V, QStringView> || std::is_same_v<V, std::u16string_view>) {
            m_value = QStringView(value).toString();
        } else if constexpr (std::is_same_v<V, QLatin1StringView>) {
            m_value = QString(value);
        } else if constexpr (std::is_same_v<D, const char16_t *> || std::is_same_v<D, char16_t *>
                             || std::is_same_v<D, const QChar *> || std::is_same_v<D, QChar *>) {
            m_value = QStringView(value).toString();
        } else if constexpr (std::is_same_v<V, QByteArrayView> || std::is_same_v<V, std::string_view>) {
            m_value = QByteArray(value.data(), qsizetype(value.size()));
        } else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>) {
            m_value = qintptr(value);
        } else {
            m_value = D(std::forward<T>(value));
        }
    }

    const std::any &value() const { return m_value; }
    std::any take() { return std::move(m_value); }

private:
    std::any m_value;
};

struct Message
{
    unsigned id = 0;
    quintptr wParam = 0;
    std::any lParam;
    WindowHandle receiver = 0;

    // The action code: the copy-data code for WM_COPYDATA, else WParam.
    quintptr code() const;
    // The text carried (QString), else empty.
    QString text() const;
    // The bytes carried (QByteArray, or a copy-data block's data), else empty.
    QByteArray bytes() const;
    // The integer carried, else 0.
    qintptr value() const;
    const CopyData *copyData() const { return std::any_cast<CopyData>(&lParam); }
    template <class T> const T *payload() const { return std::any_cast<T>(&lParam); }
    // An object pointer carried (a tree node, a list item): the receiver does not own it.
    template <class T> T *pointer() const
    {
        if (auto p = std::any_cast<T *>(&lParam))
            return *p;
        return nullptr;
    }
};

using MessageHandler = std::function<MessageResult(const Message &)>;

// What a message nobody handles gets: nothing happens, the result is 0.
MessageResult defaultMessageHandler(const Message &message);

// Routes messages by number and code. Codes without a handler go to the default handler (0 unless
// set); an exception thrown by a handler is swallowed and gives 0, as the message loop must go on.
class MessageDispatcher
{
public:
    void on(unsigned id, MessageHandler handler); // every code of that message
    void on(unsigned id, quintptr code, MessageHandler handler);
    void setDefaultHandler(MessageHandler handler);
    MessageResult dispatch(const Message &message) const;
    MessageResult operator()(const Message &message) const { return dispatch(message); }

private:
    std::map<unsigned, MessageHandler> m_byId;
    std::map<std::pair<unsigned, quintptr>, MessageHandler> m_byCode;
    MessageHandler m_default;
};

// Registers a handler for window, run on the thread window lives in (the current thread when window is
// null). The registration ends when window is destroyed, or by unregisterWindow. A window that handles
// messages in a subclass should unregister in its own destructor, before its members go.
// Call on the window's thread. windowClass names the kind of window for findWindow.
WindowHandle registerWindow(QObject *window, MessageHandler handler, const QString &windowClass = QString());
// Messages still queued for the window are dropped; senders waiting for them get 0.
void unregisterWindow(WindowHandle handle);
bool isWindow(WindowHandle handle);
// The class a window was registered with; empty for no such window.
QString windowClassOf(WindowHandle handle);
// The first registered window of that class, or 0.
WindowHandle findWindow(const QString &windowClass);

// Queues the message for the window's thread; false when there is no such window.
bool postMessage(WindowHandle handle, unsigned id, quintptr wParam = 0, MessageData lParam = {});
// Runs the handler and returns its result; 0 for an unknown window or one destroyed before its thread
// got to the message. Blocks the calling thread meanwhile, unless it is the window's own thread.
MessageResult sendMessage(WindowHandle handle, unsigned id, quintptr wParam = 0, MessageData lParam = {});
// WM_COPYDATA with code, sub-code (WParam) and a copy of data.
MessageResult sendCopyData(WindowHandle handle, quintptr code, quintptr subCode, const QByteArray &data);

// Runs fn on the application's main thread and returns its result; blocks until then when called on
// another thread (the main thread must keep messages flowing).
MessageResult callOnMainThread(const std::function<MessageResult()> &fn);

// Processes events and messages until done() holds or timeoutMs has passed (negative: no limit).
// Sleeps between events rather than spinning. Returns done() as it reads after the loop: a caller that
// goes on to act finds the state it acts on.
bool waitWithMessages(const std::function<bool()> &done, int timeoutMs = -1);

// Runs a nested event loop. Run from a queued call, a loop of the glib dispatcher does not deliver the
// events posted before that call until something new is posted; the browser engine's wake-up can be
// among them, and a page waited for would never come. One event posted first lets the loop deliver them.
int execNested(QEventLoop &loop, QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

} // namespace Platform
