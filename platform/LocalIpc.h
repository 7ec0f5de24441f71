#pragma once
// Copy-data messages between processes of the same user: a second start hands its command line to the
// running instance, the download helper reports to the main window. The running instance listens on a
// local socket named after the window class in a runtime folder only this user can enter; a peer of
// another user id is refused. Each message is delivered, as WM_COPYDATA, to the registered window of
// that class, and the handler's result goes back to the sender.
//
// Frames on the socket (integers big-endian):
//   request: "TLVQ", data length (u32), code (u64), sub-code (u64), data
//   answer:  "TLVA", 0 (u32), result (i64)
#include "platform/WindowMessages.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <functional>
#include <optional>
#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

namespace Platform {

// Larger copy-data blocks are refused (a command line or a list of file paths is far below it).
inline constexpr qsizetype MaxCopyDataSize = 4 * 1024 * 1024;
inline constexpr int IpcFrameHeaderSize = 24;
inline constexpr int IpcAnswerSize = 16;
// Bytes of unfinished frames held for all connections together; a peer that would pass it is cut off.
inline constexpr qint64 MaxIpcBuffered = 4 * (IpcFrameHeaderSize + MaxCopyDataSize);

// $XDG_RUNTIME_DIR/tolvar, or "tolvar-run" in the user's cache folder when there is no usable runtime
// folder; made 0700 and checked to be this user's own directory. Never a random folder, so every process
// of the user meets at the same lock and socket. Empty when none can be had.
QString ipcFolder();
// The socket path of a window class's server; empty for a class name that is not a plain word.
QString ipcServerPath(const QString &windowClass);

// The user id of the peer of a connected local socket.
std::optional<uid_t> peerUserId(qintptr socketDescriptor);
// Only the user's own processes may talk to the instance.
bool isPeerAllowed(std::optional<uid_t> peerUid, uid_t ownUid);

QByteArray encodeCopyDataRequest(quintptr code, quintptr subCode, const QByteArray &data);

// Collects the bytes of a connection and cuts them into requests.
class IpcRequestReader
{
public:
    enum class State { NeedMore, Ready, Invalid };
    // Appends bytes; Invalid (a bad header or a block above MaxCopyDataSize) stays so.
    State feed(const QByteArray &bytes);
    // The next complete request, if any; then feed() state may be Ready again.
    std::optional<CopyData> take(quintptr *subCode);
    State state() const { return m_state; }
    qsizetype buffered() const { return m_buffer.size(); }

private:
    State evaluate();
    QByteArray m_buffer;
    State m_state = State::NeedMore;
};

class LocalIpcServer : public QObject
{
    Q_OBJECT
public:
    explicit LocalIpcServer(QObject *parent = nullptr);
    ~LocalIpcServer() override;

    // Listens for windowClass. A socket left behind by a crashed instance is replaced; false when a live
    // instance already listens there or the runtime folder cannot be made.
    bool listen(const QString &windowClass);
    void close();
    bool isListening() const;
    QString serverPath() const { return m_path; }
    QString windowClass() const { return m_windowClass; }
    // Time a peer has for each whole frame (and, between frames, for starting the next); a peer that
    // takes longer is cut off, however often it sends a byte. Default 30 s.
    void setFrameTimeout(int ms) { m_frameTimeoutMs = ms; }
    // Bytes of unfinished frames held now, over all connections.
    qint64 buffered() const { return *m_buffered; }
    // Only codes the filter accepts are delivered; others are answered 0. Unset: every code.
    void setCodeFilter(std::function<bool(quintptr code)> accepts) { m_accepts = std::move(accepts); }

private:
    void acceptConnections();
    void serve(QLocalSocket *socket);

    QLocalServer *m_server = nullptr;
    std::shared_ptr<qint64> m_buffered = std::make_shared<qint64>(0);
    int m_frameTimeoutMs = 30000;
    QString m_path;
    QString m_windowClass;
    std::function<bool(quintptr)> m_accepts;
};

// The sending side: delivers a copy-data message to the running instance of windowClass and returns the
// handler's result; nothing when no instance answers within timeoutMs. Blocking; usable in any thread.
std::optional<MessageResult> sendCopyDataToInstance(const QString &windowClass, quintptr code,
                                                    quintptr subCode, const QByteArray &data,
                                                    int timeoutMs = 5000);
std::optional<MessageResult> sendCopyDataToServer(const QString &serverPath, quintptr code,
                                                  quintptr subCode, const QByteArray &data,
                                                  int timeoutMs = 5000);
// True when an instance of windowClass listens (it accepts a connection).
bool isInstanceRunning(const QString &windowClass, int timeoutMs = 1000);

} // namespace Platform
