// The program's network ceilings grow with the machine's time-out factor as the tests' waits do; a
// server that takes the connection and does not answer in time is reported as slow, not as missing;
// a STARTTLS connection to a port of implicit TLS does not wait for a greeting that never comes.
#include "ServerTestUtil.h"
#include "support/TestTime.h"

#include "transport/IdIMAP5.h"
#include "transport/IdPOP4.h"
#include "transport/IdSMTP1.h"
#include "transport/accounts/DetectionJob.h"
#include "transport/accounts/ServerDetection.h"

#include <QDir>
#include <QProcess>
#include <QtMath>

#include <atomic>
#include <thread>

namespace {

class FactorForScope
{
public:
    explicit FactorForScope(double factor) : m_old(qgetenv("TOLVAR_TEST_TIMEOUT_FACTOR")), m_had(qEnvironmentVariableIsSet("TOLVAR_TEST_TIMEOUT_FACTOR"))
    {
        qputenv("TOLVAR_TEST_TIMEOUT_FACTOR", QByteArray::number(factor));
    }
    ~FactorForScope()
    {
        if (m_had)
            qputenv("TOLVAR_TEST_TIMEOUT_FACTOR", m_old);
        else
            qunsetenv("TOLVAR_TEST_TIMEOUT_FACTOR");
    }

private:
    QByteArray m_old;
    bool m_had;
};

// A Python helper that prints its port first; started and read until that line.
quint16 startHelper(QProcess &proc, const QStringList &args)
{
    proc.start(QStringLiteral("/usr/bin/python3"), args);
    if (!proc.waitForStarted(scaledMs(10000)))
        return 0;
    if (!waitScaled([&] { return proc.canReadLine() || proc.waitForReadyRead(10); }, 20000, QStringLiteral("the helper's port")))
        return 0;
    return quint16(proc.readLine().trimmed().toUInt());
}

// Holds each connection a while before passing bytes both ways to the real server.
const char *const kSlowRelay = R"(
import socket, sys, threading, time, signal
signal.alarm(120)
addr, host, port, delay = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
l = socket.socket(); l.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1); l.bind((addr, 0)); l.listen(8)
print(l.getsockname()[1], flush=True)
def pipe(a, b):
    try:
        while True:
            d = a.recv(65536)
            if not d: break
            b.sendall(d)
    except OSError: pass
    for s in (a, b):
        try: s.shutdown(socket.SHUT_RDWR)
        except OSError: pass
def serve(c):
    time.sleep(delay)
    s = socket.create_connection((host, port))
    threading.Thread(target=pipe, args=(c, s), daemon=True).start()
    pipe(s, c)
while True:
    c, _ = l.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
)";

} // namespace

class ProbeCeilingSrv : public ServerTest
{
};

// A server that needs 1.5 s to answer is found with a bare ceiling of one second when the machine's
// factor stretches it.
TEST_F(ProbeCeilingSrv, TheFactorStretchesTheDetectionsCeiling)
{
    SERVERS_OR_SKIP();
    QProcess relay;
    const quint16 port = startHelper(relay, {QStringLiteral("-c"), QString::fromLatin1(kSlowRelay), srv->address, srv->address,
                                             QString::number(srv->imaps), QStringLiteral("1.5")});
    ASSERT_NE(port, 0);
    FactorForScope factor(6 * testTimeoutFactor());
    TServerDetection detection;
    detection.SetTimeout(1000);
    const TProbeResult r = detection.ProbeMode(TServerKind::Imap, srv->address, port, kTlsModeImplicit);
    EXPECT_TRUE(r.found) << r.error.toStdString();
    relay.kill();
    relay.waitForFinished();
}

// A host that takes the connection and never answers: the wizard's lines say how long it was given,
// and nothing says it was not found.
TEST_F(ProbeCeilingSrv, ASilentServerIsReportedAsSlowWithItsCeiling)
{
    SERVERS_OR_SKIP();
    QProcess silent;
    const quint16 port = startHelper(silent, {QDir::cleanPath(QStringLiteral(TOLVAR_TEST_DATA "/../../servers/hostile.py")),
                                              QStringLiteral("silent")});
    ASSERT_NE(port, 0);
    const double f = 3 * testTimeoutFactor();
    FactorForScope factor(f);
    TServerDetection detection;
    detection.SetTimeout(500);
    TDetectionRequest request;
    request.kinds = {TServerKind::Imap};
    request.hosts[int(TServerKind::Imap)] = QStringLiteral("127.0.0.1");
    request.ports[int(TServerKind::Imap)] = port;
    request.verifyLogin = false;
    QStringList lines;
    const TDetectionOutcome out = TDetectionJob::Run(detection, request, [&](int, const QString &line) { lines << line; });
    EXPECT_FALSE(out.results[int(TServerKind::Imap)].found);
    const QString expected = QStringLiteral("IMAP-Server 127.0.0.1, Port %1 antwortet nicht innerhalb von %2 s.")
                                 .arg(port)
                                 .arg(qMax(1, qCeil(0.5 * f)));
    EXPECT_EQ(out.results[int(TServerKind::Imap)].error.toStdString(), expected.toStdString());
    EXPECT_TRUE(lines.contains(QStringLiteral("Kontoeinstellungen IMAP: ") + expected)) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("nicht gefunden")).isEmpty()) << lines.join(u'\n').toStdString();
    silent.kill();
    silent.waitForFinished();
}

// An account that holds STARTTLS on 993, 995 or 465 meets the server's handshake at once, however long
// the wait for a greeting is set: the connection does not hang on it.
TEST_F(ProbeCeilingSrv, StartTlsOnAPortOfImplicitTlsDoesNotWaitForAGreeting)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    const struct
    {
        const char *name;
        quint16 port;
    } cases[] = {{"IMAP", srv->imaps}, {"POP3", srv->pop3s}, {"SMTP", srv->smtps}};
    ASSERT_EQ(srv->imaps, 993);
    ASSERT_EQ(srv->pop3s, 995);
    ASSERT_EQ(srv->smtps, 465);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> cancel{false}, done{false};
        bool ok = false;
        TIdUseTLS used = utNoTLSSupport;
        QString error;
        std::thread run([&] {
            auto prepare = [&](TMailClient &client) {
                client.SilentGreetingWait = 3600 * 1000; // a wait that would outlast the test
                client.SetCancelCheck([&cancel] { return cancel.load(); });
            };
            if (c.port == srv->imaps) {
                TIdIMAP5 imap;
                imap.SetupConnection(srv->address, user, srv->password, c.port, true, kTlsModeStartTls);
                prepare(imap);
                ok = imap.Connect(true);
                used = imap.UseTLS, error = imap.ErrorText();
                imap.Disconnect();
            } else if (c.port == srv->pop3s) {
                TIdPOP4 pop;
                pop.SetupConnection(srv->address, user, srv->password, c.port, false, nullptr);
                pop.UseTLS = utUseRequireTLS;
                prepare(pop);
                ok = pop.Connect(true) && pop.CheckMessages() >= 0;
                used = pop.UseTLS, error = pop.ErrorText();
                pop.Disconnect();
            } else {
                TIdSMTP1 smtp;
                smtp.SetupConnection(QStringLiteral("Tolvar"), srv->address, user, srv->password, c.port, true, nullptr,
                                     kTlsModeStartTls);
                prepare(smtp);
                ok = smtp.Connect() && smtp.Authenticate();
                used = smtp.UseTLS, error = smtp.ErrorText();
                smtp.Disconnect();
            }
            done = true;
        });
        const bool finished = waitScaled([&] { return done.load(); }, 30000, QStringLiteral("the connection and login"));
        cancel = true;
        run.join();
        if (!finished)
            continue;
        EXPECT_TRUE(ok) << error.toStdString();
        EXPECT_EQ(used, utUseImplicitTLS);
    }
}
