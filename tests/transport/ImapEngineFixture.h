#pragma once
// An IMAP account against the test Dovecot with a folder tree, a settings file, a mail folder of its
// own and a test window in place of the main window (it records every message and answers the
// disconnect request as the main window does).
#include "support/TestTime.h"
#include "TestAccounts.h"
#include "ServerTestUtil.h"
#include "store/MailRootFixture.h"

#include "core/FolderNodes.h"
#include "core/unitGlobal.h"
#include "platform/WindowMessages.h"
#include "transport/OnlineState.h"
#include "transport/imap/IMAPSync.h"
#include "transport/imap/IMAPThreads.h"

#include <QMutex>
#include <QObject>

#include <poll.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>
#include <chrono>
#include <thread>

struct RecordedMessage
{
    unsigned id;
    quintptr code;
    Platform::Message msg;
};

// Every block sent and received, in order.
class RecordingLog : public TProtocolLog
{
public:
    QStringList lines() const
    {
        QMutexLocker l(&m);
        return FLines;
    }

protected:
    bool OpenLog() override { return true; }
    void CloseLog() override {}
    void LogReceivedData(const QString &, const QString &data) override { add(QStringLiteral("S: ") + data); }
    void LogSentData(const QString &, const QString &data) override { add(QStringLiteral("C: ") + data); }
    void LogStatus(const QString &) override {}

private:
    void add(const QString &s)
    {
        QMutexLocker l(&m);
        FLines << s;
    }
    mutable QMutex m;
    QStringList FLines;
};

class ImapEngineTest : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        if (!srv)
            return;
        user = TestServers::reserveUser();
        ASSERT_FALSE(user.isEmpty());
        FolderTree = &tree;
        SetSystemOnlineOverride(true);
        const TKonto k = testImapKonto(srv, user, QStringLiteral("Test Konto"));
        Konten.push_back(k);
        IMAPXMLConfig = new TXMLConfig(IMAPOptionsFileName());
        account = AddAccountFolderNode(&tree, nullptr, k.AccountName, k.AccountName);
        window = Platform::registerWindow(&windowObject, [this](const Platform::Message &m) -> Platform::MessageResult {
            {
                QMutexLocker l(&mutex);
                received.append({m.id, m.code(), m});
            }
            if (m.id == Platform::WM_IMAPCOMMAND && m.code() == kImapDisconnectRequest)
                IMAPHandleDisconnectRequest(connection());
            return 1;
        });
        SetIMAPMainWindow(window);
    }

    void TearDown() override
    {
        if (srv) {
            if (connection())
                waitScaled([this] { return connection()->BusyCount <= 0; }, 30000);
            IMAPFreeConnection(account);
            SetIMAPMainWindow(0);
            Platform::unregisterWindow(window);
            delete IMAPXMLConfig;
            IMAPXMLConfig = nullptr;
            Konten.clear();
            FolderTree = nullptr;
            SetSystemOnlineOverride(std::nullopt);
        }
        ServerTest::TearDown();
    }

    TIMAPConnection *connection() const { return OrdnerDataOf(account) ? OrdnerDataOf(account)->Connection : nullptr; }

    // Starts a header synchronisation of the mailbox and waits until it has reported and the connection is idle.
    // The ceiling holds a first synchronisation (login, the server's first look at new mail) on a busy machine.
    bool sync(TTreeNode *n, int ms = 60000)
    {
        const int before = countOf(Platform::WM_IMAPCOMMAND, kImapNewMail) + countOf(Platform::WM_IMAPCOMMAND, kImapNoNewMail);
        return IMAPStartSyncFolder(connection(), n, false)
            && waitScaled([&] {
                   return countOf(Platform::WM_IMAPCOMMAND, kImapNewMail) + countOf(Platform::WM_IMAPCOMMAND, kImapNoNewMail) > before
                       && connection()->BusyCount == 0;
               }, ms);
    }

    // Waits (messages flowing) until count messages with that code have come; false on time-out.
    bool waitFor(unsigned id, quintptr code, int count = 1, int ms = 60000)
    {
        return waitScaled([&] { return countOf(id, code) >= count; }, ms);
    }
    int countOf(unsigned id, quintptr code)
    {
        QMutexLocker l(&mutex);
        int n = 0;
        for (const RecordedMessage &r : received)
            n += r.id == id && r.code == code;
        return n;
    }
    QList<RecordedMessage> messagesOf(unsigned id, quintptr code)
    {
        QMutexLocker l(&mutex);
        QList<RecordedMessage> out;
        for (const RecordedMessage &r : received)
            if (r.id == id && r.code == code)
                out << r;
        return out;
    }
    bool waitIdle(int ms = 60000)
    {
        return waitScaled([this] { return connection()->BusyCount <= 0; }, ms);
    }

    // A second, independent client on the same mailbox (the other program of the checks).
    std::unique_ptr<TIdIMAP5> otherClient()
    {
        auto c = std::make_unique<TIdIMAP5>();
        c->SetupConnection(srv->address, user, srv->password, 143, true);
        EXPECT_TRUE(c->Connect()) << c->ErrorText().toStdString();
        return c;
    }

    QStringList serverMailboxes()
    {
        auto c = otherClient();
        QList<TImapListEntry> boxes;
        EXPECT_TRUE(c->ListMailBoxes(boxes));
        QStringList names;
        for (const TImapListEntry &b : boxes)
            names << b.Name;
        c->Disconnect();
        return names;
    }

    ScopedMailRoot mailRoot;
    TFolderTree tree;
    TTreeNode *account = nullptr;
    QString user;
    QObject windowObject;
    Platform::WindowHandle window = 0;
    QMutex mutex;
    QList<RecordedMessage> received;
};

// Forwards connections to a server; the first one is cut once the server has sent the marker (and
// a few bytes more), or with stall set goes silent there; later ones are forwarded whole.
class CuttingProxy
{
public:
    CuttingProxy(const QString &host, quint16 port, QByteArray marker, bool stall = false)
        : m_marker(std::move(marker)), m_stall(stall)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_listen, 4);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
        port_ = ntohs(a.sin_port);
        m_thread = std::thread([this, host, port] { run(host, port); });
    }
    ~CuttingProxy()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_thread.join();
    }
    quint16 port() const { return port_; }
    std::atomic<bool> cut{false};
    // Client bytes rewritten on their way to the server (a command the server shall refuse).
    QByteArray rewriteFrom, rewriteTo;
    // A slow line: the server's bytes reach the client at this many bytes a second (0: at once).
    std::atomic<qint64> bytesPerSecond{0};
    // The server's bytes passed on to clients so far.
    std::atomic<qint64> passedOn{0};

private:
    void run(const QString &host, quint16 port)
    {
        bool first = true;
        while (!m_stop) {
            const int c = ::accept(m_listen, nullptr, nullptr);
            if (c < 0)
                return;
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(port);
            ::inet_pton(AF_INET, host.toLatin1().constData(), &a.sin_addr);
            if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
                ::close(c);
                ::close(s);
                continue;
            }
            pump(c, s, first);
            first = false;
            ::close(c);
            ::close(s);
        }
    }
    void pump(int c, int s, bool cutThis)
    {
        QByteArray seen;
        bool silent = false;
        char buf[65536];
        for (;;) {
            pollfd p[2] = {{c, POLLIN, 0}, {s, POLLIN, 0}};
            if (::poll(p, 2, 200) < 0 || m_stop)
                return;
            if (p[0].revents) {
                const ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0)
                    return;
                QByteArray out(buf, n);
                if (!rewriteFrom.isEmpty())
                    out.replace(rewriteFrom, rewriteTo);
                if (::write(s, out.constData(), size_t(out.size())) != out.size())
                    return;
            }
            if (p[1].revents) {
                const qint64 rate = bytesPerSecond;
                // Slowed down in steps of a twentieth of a second.
                const size_t step = rate > 0 ? size_t(qBound<qint64>(1, rate / 20, qint64(sizeof buf))) : sizeof buf;
                const ssize_t n = ::read(s, buf, step);
                if (n <= 0)
                    return;
                if (rate > 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(n * 1000000 / rate));
                if (silent)
                    continue;
                QByteArray chunk(buf, n);
                if (cutThis) {
                    const qsizetype before = seen.size();
                    seen += chunk;
                    const qsizetype at = seen.indexOf(m_marker);
                    if (at >= 0) {
                        const qsizetype end = at + m_marker.size() + 5 - before;
                        if (end > 0) {
                            const QByteArray part = chunk.left(end);
                            (void)!::write(c, part.constData(), size_t(part.size()));
                        }
                        cut = true;
                        if (!m_stall)
                            return;
                        silent = true;
                        continue;
                    }
                }
                if (::write(c, chunk.constData(), size_t(chunk.size())) != chunk.size())
                    return;
                passedOn += chunk.size();
            }
        }
    }
    QByteArray m_marker;
    bool m_stall = false;
    int m_listen = -1;
    quint16 port_ = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
