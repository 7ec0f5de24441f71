#include "platform/LocalIpc.h"

#include "platform/Folders.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

constexpr char RequestMagic[] = "TLVQ";
constexpr char AnswerMagic[] = "TLVA";

// Our own directory, closed to everyone else; made when missing.
bool ensurePrivateDir(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    if (mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    if ((st.st_mode & 077) != 0 && chmod(p.constData(), 0700) != 0)
        return false;
    return true;
}

// A folder (not a link) owned by this user, whatever its mode.
bool isOwnDir(const QString &path)
{
    struct stat st {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

bool isOwnPrivateDir(const QString &path)
{
    struct stat st {};
    const QByteArray p = QFile::encodeName(path);
    return lstat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()
           && (st.st_mode & 077) == 0;
}

QByteArray encodeAnswer(MessageResult result)
{
    QByteArray out(IpcAnswerSize, '\0');
    memcpy(out.data(), AnswerMagic, 4);
    qToBigEndian<qint64>(result, out.data() + 8);
    return out;
}

int remaining(const QDeadlineTimer &deadline)
{
    if (deadline.isForever())
        return -1;
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

} // namespace

QString ipcFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isOwnPrivateDir(runtime)) {
        const QString folder = QDir::cleanPath(runtime) + QStringLiteral("/tolvar");
        if (ensurePrivateDir(folder))
            return folder;
    }
    // Without a runtime folder: one fixed place below the user's own cache folder, which every process of
    // the user finds and no one else can take (the temp folder's fallback may be random per process,
    // and then lock and socket would never meet). No such place: empty, and no second instance starts.
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    cache = QDir::cleanPath(cache);
    if (!QDir().mkpath(cache) || !isOwnDir(cache))
        return QString();
    const QString folder = cache + QStringLiteral("/tolvar-run");
    return ensurePrivateDir(folder) ? folder : QString();
}

QString ipcServerPath(const QString &windowClass)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]{0,63}$"));
    if (!plain.match(windowClass).hasMatch())
        return QString();
    const QString folder = ipcFolder();
    if (folder.isEmpty())
        return QString();
    return folder + u'/' + windowClass;
}

std::optional<uid_t> peerUserId(qintptr socketDescriptor)
{
    if (socketDescriptor < 0)
        return std::nullopt;
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return std::nullopt;
    return cred.uid;
}

bool isPeerAllowed(std::optional<uid_t> peerUid, uid_t ownUid)
{
    return peerUid.has_value() && *peerUid == ownUid;
}

QByteArray encodeCopyDataRequest(quintptr code, quintptr subCode, const QByteArray &data)
{
    QByteArray out(IpcFrameHeaderSize, '\0');
    memcpy(out.data(), RequestMagic, 4);
    qToBigEndian<quint32>(quint32(data.size()), out.data() + 4);
    qToBigEndian<quint64>(code, out.data() + 8);
    qToBigEndian<quint64>(subCode, out.data() + 16);
    out += data;
    return out;
}

IpcRequestReader::State IpcRequestReader::feed(const QByteArray &bytes)
{
    if (m_state == State::Invalid)
        return m_state;
    m_buffer += bytes;
    return evaluate();
}

IpcRequestReader::State IpcRequestReader::evaluate()
{
    if (m_state == State::Invalid)
        return m_state;
    const qsizetype head = qMin<qsizetype>(4, m_buffer.size());
    if (memcmp(m_buffer.constData(), RequestMagic, size_t(head)) != 0) {
        m_buffer.clear();
        return m_state = State::Invalid;
    }
    if (m_buffer.size() < IpcFrameHeaderSize)
        return m_state = State::NeedMore;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + 4);
    if (length > quint32(MaxCopyDataSize)) {
        m_buffer.clear();
        return m_state = State::Invalid;
    }
    return m_state = (m_buffer.size() >= IpcFrameHeaderSize + qsizetype(length)) ? State::Ready : State::NeedMore;
}

std::optional<CopyData> IpcRequestReader::take(quintptr *subCode)
{
    if (evaluate() != State::Ready)
        return std::nullopt;
    const qsizetype length = qFromBigEndian<quint32>(m_buffer.constData() + 4);
    CopyData request;
    request.code = quintptr(qFromBigEndian<quint64>(m_buffer.constData() + 8));
    if (subCode)
        *subCode = quintptr(qFromBigEndian<quint64>(m_buffer.constData() + 16));
    request.data = m_buffer.mid(IpcFrameHeaderSize, length);
    m_buffer.remove(0, IpcFrameHeaderSize + length);
    evaluate();
    return request;
}

LocalIpcServer::LocalIpcServer(QObject *parent)
    : QObject(parent)
{
}

LocalIpcServer::~LocalIpcServer()
{
    close();
}

bool LocalIpcServer::listen(const QString &windowClass)
{
    close();
    const QString path = ipcServerPath(windowClass);
    if (path.isEmpty())
        return false;
    // No socket options: Qt would then bind elsewhere and rename over the path, silently taking the
    // place of a running instance. The folder is 0700, which is what keeps others out.
    auto *server = new QLocalServer(this);
    if (!server->listen(path)) {
        if (server->serverError() != QAbstractSocket::AddressInUseError || isInstanceRunning(windowClass)) {
            delete server;
            return false;
        }
        // Left behind by an instance that crashed.
        QLocalServer::removeServer(path);
        if (!server->listen(path)) {
            delete server;
            return false;
        }
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    m_server = server;
    m_path = path;
    m_windowClass = windowClass;
    connect(m_server, &QLocalServer::newConnection, this, &LocalIpcServer::acceptConnections);
    return true;
}

void LocalIpcServer::close()
{
    if (!m_server)
        return;
    m_server->close(); // removes the socket file
    delete m_server;
    m_server = nullptr;
    m_path.clear();
    m_windowClass.clear();
}

bool LocalIpcServer::isListening() const
{
    return m_server && m_server->isListening();
}

void LocalIpcServer::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!isPeerAllowed(peerUserId(socket->socketDescriptor()), geteuid())) {
            qWarning("local connection of another user refused");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        serve(socket);
    }
}

void LocalIpcServer::serve(QLocalSocket *socket)
{
    // What a connection holds of unfinished frames counts against the bound for all connections.
    struct Connection
    {
        IpcRequestReader reader;
        bool busy = false;
        bool gone = false; // the peer left while a handler ran
        std::shared_ptr<qint64> total;
        qint64 counted = 0;
        void recount()
        {
            *total += reader.buffered() - counted;
            counted = reader.buffered();
        }
        ~Connection() { *total -= counted; }
    };
    auto connection = std::make_shared<Connection>();
    connection->total = m_buffered;
    // Qt's own buffer stays bounded too: it reads on only as we take.
    socket->setReadBufferSize(IpcFrameHeaderSize + MaxCopyDataSize);
    // One deadline per frame: started when a frame is complete (and at connect), never by a single byte.
    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    deadline->setInterval(m_frameTimeoutMs);
    // A handler may run a dialog's event loop: the socket whose read signal called it must outlive it,
    // so neither the deadline nor the peer's leaving deletes it meanwhile.
    connect(deadline, &QTimer::timeout, socket, [socket, connection] {
        if (connection->busy)
            return;
        qWarning("local connection too slow: cut off");
        socket->abort();
    });
    connect(socket, &QLocalSocket::disconnected, socket, [socket, connection] {
        if (connection->busy)
            connection->gone = true;
        else
            socket->deleteLater();
    });

    const QString windowClass = m_windowClass;
    const auto accepts = m_accepts;
    // Takes what the socket has into the reader; false (connection cut) past the bound.
    auto pull = [socket, connection] {
        const qint64 room = MaxIpcBuffered - *connection->total;
        const QByteArray bytes = socket->read(qMax<qint64>(0, room) + 1);
        if (bytes.size() > room) {
            qWarning("local connections hold too much unfinished data: cut off");
            socket->abort();
            return false;
        }
        connection->reader.feed(bytes);
        connection->recount();
        return true;
    };
    auto process = [socket, connection, deadline, windowClass, pull, accepts] {
        if (connection->busy) // a handler's nested event loop: the outer call reads on
            return;
        if (!pull())
            return;
        while (true) {
            if (connection->reader.state() == IpcRequestReader::State::Invalid) {
                qWarning("local connection sent a malformed or oversized message");
                connection->recount();
                socket->abort();
                return;
            }
            quintptr subCode = 0;
            std::optional<CopyData> request = connection->reader.take(&subCode);
            if (!request)
                break;
            connection->recount();
            deadline->start();
            connection->busy = true;
            const QPointer<QLocalSocket> alive(socket);
            const MessageResult result = accepts && !accepts(request->code)
                                             ? 0
                                             : sendCopyData(findWindow(windowClass), request->code, subCode, request->data);
            if (!alive)
                return;
            connection->busy = false;
            deadline->start();
            if (connection->gone || socket->state() != QLocalSocket::ConnectedState) {
                socket->deleteLater();
                return;
            }
            socket->write(encodeAnswer(result));
            if (!pull())
                return;
        }
    };
    // Queued: a handler then never runs inside the socket's (or the server's) own signal, which must not
    // see its sender deleted under it.
    connect(socket, &QLocalSocket::readyRead, socket, process, Qt::QueuedConnection);
    deadline->start();
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(socket, process, Qt::QueuedConnection);
}

std::optional<MessageResult> sendCopyDataToServer(const QString &serverPath, quintptr code, quintptr subCode,
                                                  const QByteArray &data, int timeoutMs)
{
    if (serverPath.isEmpty() || data.size() > MaxCopyDataSize)
        return std::nullopt;
    const QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                  : QDeadlineTimer(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(serverPath);
    if (!socket.waitForConnected(remaining(deadline)))
        return std::nullopt;
    if (!isPeerAllowed(peerUserId(socket.socketDescriptor()), geteuid())) {
        socket.abort();
        return std::nullopt;
    }
    socket.write(encodeCopyDataRequest(code, subCode, data));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(remaining(deadline)))
            return std::nullopt;
    }
    QByteArray answer;
    while (answer.size() < IpcAnswerSize) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(remaining(deadline)))
            return std::nullopt;
        answer += socket.read(IpcAnswerSize - answer.size());
    }
    socket.disconnectFromServer();
    if (memcmp(answer.constData(), AnswerMagic, 4) != 0)
        return std::nullopt;
    return MessageResult(qFromBigEndian<qint64>(answer.constData() + 8));
}

std::optional<MessageResult> sendCopyDataToInstance(const QString &windowClass, quintptr code, quintptr subCode,
                                                    const QByteArray &data, int timeoutMs)
{
    return sendCopyDataToServer(ipcServerPath(windowClass), code, subCode, data, timeoutMs);
}

bool isInstanceRunning(const QString &windowClass, int timeoutMs)
{
    const QString path = ipcServerPath(windowClass);
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    const bool up = socket.waitForConnected(timeoutMs);
    socket.abort();
    return up;
}

} // namespace Platform
