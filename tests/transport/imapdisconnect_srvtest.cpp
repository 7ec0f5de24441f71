// A disconnect request stops an IMAP operation in every phase of its connect (TCP connect, TLS
// handshake, greeting) within a moment, with its ordinary error report; against Dovecot, a sync cut
// right after its start never runs on, and the operation started after the request runs normally.
#include "support/TestTime.h"
#include "ImapEngineFixture.h"

#include "store/MailIndex.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/imap/IMAPSync.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

using Platform::WM_IMAPCOMMAND;

namespace {

// The hostile server's "silent" case: accepts and never says a word. Its port, or 0.
quint16 startSilent(QProcess &proc)
{
    proc.start(QStringLiteral("/usr/bin/python3"),
               {QDir::cleanPath(QStringLiteral(TOLVAR_TEST_DATA "/../../servers/hostile.py")), QStringLiteral("silent")});
    if (!proc.waitForStarted(scaledMs(5000)))
        return 0;
    QElapsedTimer timer;
    timer.start();
    while (!proc.canReadLine() && timer.elapsed() < scaledMs(10000))
        proc.waitForReadyRead(scaledMs(100));
    return quint16(proc.readLine().trimmed().toUInt());
}

// Whether the server reports the client's connection within a few seconds (messages flowing, as the
// operation reports its progress to the window on the way).
bool saidAccepted(QProcess &proc)
{
    QByteArray out;
    return waitScaled([&] {
        out += proc.readAllStandardOutput();
        return out.contains("accepted");
    }, 5000);
}

// A listener whose accept queue is full: a further connect hangs unanswered in the TCP handshake.
class FullBacklog
{
public:
    FullBacklog()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_listen, 0);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
        for (int &fd : m_fill) {
            fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            (void)::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        }
        ::usleep(100 * 1000);
    }
    ~FullBacklog()
    {
        for (const int fd : m_fill)
            ::close(fd);
        ::close(m_listen);
    }
    quint16 port = 0;

private:
    int m_listen = -1;
    int m_fill[3] = {-1, -1, -1};
};

} // namespace

class ImapDisconnectTest : public ImapEngineTest
{
protected:
    TTreeNode *inboxNode()
    {
        TTreeNode *n = AddAccountFolderNode(&tree, account, QStringLiteral("Posteingang"), QStringLiteral("Test Konto.Posteingang"));
        OrdnerDataOf(n)->Mailbox = QStringLiteral("INBOX");
        IMAPWriteMailboxSettings(n);
        IMAPEnsureConnection(n);
        return n;
    }
    int syncReports() { return countOf(WM_IMAPCOMMAND, kImapNewMail) + countOf(WM_IMAPCOMMAND, kImapNoNewMail); }
};

TEST_F(ImapDisconnectTest, DisconnectStopsAnOperationStillConnecting)
{
    SERVERS_OR_SKIP();
    IMAPEnsureConnection(account);
    TIdIMAP5 *client = connection()->Client.get();
    client->ReadTimeout = 60000;
    struct Case
    {
        const char *phase;
        bool tcpHangs;
        TIdUseTLS tls;
    };
    const Case cases[] = {
        {"TCP connect", true, utNoTLSSupport},
        {"TLS handshake", false, utUseImplicitTLS},
        {"greeting", false, utNoTLSSupport},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.phase);
        QProcess silent;
        std::unique_ptr<FullBacklog> backlog;
        quint16 port = 0;
        if (c.tcpHangs) {
            backlog = std::make_unique<FullBacklog>();
            port = backlog->port;
        } else {
            port = startSilent(silent);
            ASSERT_NE(port, 0);
        }
        client->Host = QStringLiteral("127.0.0.1");
        client->Port = port;
        client->UseTLS = c.tls;
        const int reportsBefore = countOf(WM_IMAPCOMMAND, kImapDisconnectRequest);

        ASSERT_TRUE(IMAPStartListAndStatus(connection(), account, true, false));
        // The operation reaches its phase: the server accepted it, or the connect is under way.
        if (c.tcpHangs)
            waitScaled([] { return false; }, 300);
        else
            ASSERT_TRUE(saidAccepted(silent));
        waitScaled([] { return false; }, 100);
        ASSERT_GT(connection()->BusyCount.load(), 0) << "the operation is still connecting";

        QElapsedTimer timer;
        timer.start();
        IMAPHandleDisconnectRequest(connection());
        ASSERT_TRUE(waitIdle(10000));
        EXPECT_LT(timer.elapsed(), 2000);
        // Its ordinary error report: its own disconnect request and the error as its last reply.
        EXPECT_GT(countOf(WM_IMAPCOMMAND, kImapDisconnectRequest), reportsBefore);
        EXPECT_TRUE(client->LastReply().startsWith("Fehler: Test Konto")) << client->LastReply().constData();
        EXPECT_EQ(countOf(WM_IMAPCOMMAND, kImapListDone), 0);
        EXPECT_FALSE(connection()->Connected.load());
        EXPECT_FALSE(client->Connected());
        client->SetLastReply(QByteArray());
        silent.kill();
        finishProcess(silent, {}, 5000);
    }
}

TEST_F(ImapDisconnectTest, SyncCutRightAfterItsStartStopsAndTheNextOneRuns)
{
    SERVERS_OR_SKIP();
    const QByteArray m = "Subject: eins\r\nMessage-ID: <d1@tolvar.test>\r\n\r\nHallo\r\n";
    ASSERT_TRUE(TestServers::putMessage(user, m));
    TTreeNode *inbox = inboxNode();
    auto log = std::make_unique<RecordingLog>();
    connection()->Client->SetIntercept(log.get());

    ASSERT_TRUE(IMAPStartSyncFolder(connection(), inbox, false));
    IMAPHandleDisconnectRequest(connection());
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(syncReports(), 0) << "the cut sync ran on";
    EXPECT_FALSE(log->lines().join(QString()).contains(QStringLiteral("SELECT"))) << log->lines().join(u'|').toStdString();

    // A sync started after the request runs normally.
    ASSERT_TRUE(IMAPStartSyncFolder(connection(), inbox, false));
    ASSERT_TRUE(waitScaled([&] { return syncReports() >= 1 && connection()->BusyCount == 0; }, 60000));
    EXPECT_EQ(countOf(WM_IMAPCOMMAND, kImapNewMail), 1);
    EXPECT_EQ(MailIndexOf(OrdnerDataOf(inbox))->count(), 1);

    // On a closed connection a sync and, waiting for its turn behind it, a mailbox creation: both
    // stop, nothing is created; then a sync runs.
    IMAPHandleDisconnectRequest(connection());
    ASSERT_FALSE(connection()->Client->Connected());
    ASSERT_TRUE(IMAPStartSyncFolder(connection(), inbox, false));
    ASSERT_TRUE(IMAPStartCreateMailbox(connection(), account, QStringLiteral("Neu"), false));
    IMAPHandleDisconnectRequest(connection());
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(syncReports(), 1);
    EXPECT_EQ(countOf(WM_IMAPCOMMAND, kImapMailboxListChanged), 0);
    EXPECT_FALSE(serverMailboxes().contains(QStringLiteral("Neu")));
    ASSERT_TRUE(TestServers::putMessage(user, "Subject: zwei\r\nMessage-ID: <d2@tolvar.test>\r\n\r\nx\r\n"));
    ASSERT_TRUE(IMAPStartSyncFolder(connection(), inbox, false));
    ASSERT_TRUE(waitScaled([&] { return syncReports() >= 2 && connection()->BusyCount == 0; }, 60000));
    EXPECT_EQ(MailIndexOf(OrdnerDataOf(inbox))->count(), 2);
    connection()->Client->SetIntercept(nullptr);
}
