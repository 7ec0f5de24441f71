// A service that answers with a redirect to another host or port never gets the credential sent on: the
// cloud upload, the online contacts and calendar (bearer token) and the token endpoint's refresh (refresh
// token in the body) each end with the service's error, and the other port sees no connection at all.
#include "ShellTestEnv.h"

#include "calendar/online/OnlineCalendar.h"
#include "contacts/online/OnlineContacts.h"
#include "platform/OnlineAuth.h"
#include "servers/TestServers.h"
#include "shell/online/CloudStorage.h"
#include "support/StandInService.h"
#include "support/TestTime.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

using namespace Platform;

namespace {

// Counts the connections another port of the same machine receives, and the bytes sent to it.
struct OtherPort
{
    // Port 0 lets the system choose a free port, which serverPort() then tells. The handlers hold
    // this, so the object has to stay where it was built.
    OtherPort(const QString &address)
    {
        // The result is not passed on from here; each test asks isListening() before it relies on
        // the port.
        server.listen(QHostAddress(address), 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // emptied until it returns null.
            while (QTcpSocket *s = server.nextPendingConnection()) {
                ++connections;
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { received += s->readAll(); });
            }
        });
    }
    QTcpServer server;
    // Counts a connection even if no byte follows. This matters for https: the port speaks no TLS,
    // so a client would get no further than its handshake, and a search of the received bytes for
    // a token would find nothing.
    int connections = 0;
    QByteArray received;
};

struct RedirectCase
{
    const char *name;
    // With 307 a client that follows repeats the method and the body, so a secret in the body
    // would travel along as well as one in a header.
    int status;
    // Gives an empty text when the operation reports success and "<no answer>" when no signal came
    // in time.
    std::function<QString(const QUrl &api, const QString &token, const QString &folder)> run; // the German error
};

// Waits for a signal whose first argument is the German error text.
template <typename Signal, typename Object>
QString errorOf(Object *object, Signal signal, std::function<void()> start)
{
    // The spy has to exist before the start so that it misses nothing. Its wait() counts only
    // signals that arrive while it waits, so the operation must report through the event loop and
    // not from within start().
    QSignalSpy spy(object, signal);
    start();
    if (!spy.wait(scaledMs(20000)))
        return QStringLiteral("<no answer>");
    return spy.at(0).at(0).toString();
}

} // namespace

TEST(CredentialRedirects, NoCredentialFollowsARedirectToAnotherPort)
{
    TOLVAR_REQUIRE_SERVERS(info);
    ShellTestEnv env;
    const std::vector<RedirectCase> cases = {
        {"cloud upload", 307,
         [](const QUrl &api, const QString &token, const QString &folder) {
             // The upload needs something to send, so the folder gets one small file, closed
             // before the start so that its content is on the disk.
             QDir().mkpath(folder);
             QFile f(folder + QStringLiteral("/beleg.txt"));
             f.open(QIODevice::WriteOnly);
             f.write("Beleg");
             f.close();
             TCloudUpload upload(api, token, QStringLiteral("Ablage"));
             return errorOf(&upload, &TCloudUpload::finished, [&] { upload.start(folder); });
         }},
        {"contacts list", 302,
         [](const QUrl &api, const QString &token, const QString &) {
             TOnlineContactsList list(api, token);
             return errorOf(&list, &TOnlineContactsList::finished, [&] { list.start(); });
         }},
        {"calendar list", 307,
         [](const QUrl &api, const QString &token, const QString &) {
             TOnlineCalendarSync sync(QStringLiteral("GTokens"), api, token, QStringLiteral("privat"));
             // errorOf() does not fit here: calendarsListed carries its error as the second
             // argument, not the first.
             QSignalSpy spy(&sync, &TOnlineCalendarSync::calendarsListed);
             sync.listCalendars();
             if (!spy.wait(scaledMs(20000)))
                 return QStringLiteral("<no answer>");
             return spy.at(0).at(1).toString();
         }},
        {"token refresh", 307,
         [](const QUrl &, const QString &, const QString &) {
             // None of the arguments is used, because the sign-in is found by its service name,
             // the same one the loop below reads the refresh token from. Only failed is waited
             // for, so a refresh that succeeded would end as "<no answer>".
             OAuthSignIn auth(onlineService(QStringLiteral("GTokens")));
             return errorOf(&auth, &OAuthSignIn::failed, [&] { auth.refresh(); });
         }},
    };
    for (const RedirectCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own directory and its own service, so a redirect set for one case
        // cannot reach the sign-in of the next.
        QTemporaryDir dir;
        StandInService standIn;
        const QString base = standIn.start(info->address, info->root, info->caFile, dir.path());
        ASSERT_FALSE(base.isEmpty());
        // The sign-in has to come before the redirect is set, since it talks to the same service.
        // It also stores the refresh token that is loaded just below.
        const QString token = standInSignIn();
        ASSERT_FALSE(token.isEmpty());
        const QString refresh = loadTokens(QStringLiteral("GTokens")).refreshToken;
        ASSERT_FALSE(refresh.isEmpty());

        OtherPort other(info->address);
        ASSERT_TRUE(other.server.isListening());
        const QString target = QStringLiteral("https://%1:%2/").arg(info->address).arg(other.server.serverPort());
        QNetworkAccessManager net;
        QUrl control(base + QStringLiteral("/control"));
        control.setQuery(QStringLiteral("redirect=%1&status=%2")
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(target)))
                             .arg(c.status));
        QNetworkReply *set = standInGet(net, control);
        ASSERT_EQ(set->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        set->deleteLater();

        const QString error = c.run(QUrl(base), token, dir.filePath(QStringLiteral("cloud")));
        // "<no answer>" is not empty, so a timeout would pass the next check and has to be ruled
        // out first.
        EXPECT_NE(error, QStringLiteral("<no answer>"));
        EXPECT_FALSE(error.isEmpty()) << "a redirect is not a success";
        // The other port's counters change only in handlers run by the event loop, so waiting
        // events are delivered before they are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(other.connections, 0) << other.received.constData();
        EXPECT_FALSE(other.received.contains(token.toUtf8()));
        EXPECT_FALSE(other.received.contains(refresh.toUtf8()));
    }
}

// The same over plain http, where Qt's own rule would follow a redirect to another port: a service at an
// http address (as the report met it) answers every request with 307 to another port of the machine.
TEST(CredentialRedirects, NoTokenFollowsAnHttpRedirect)
{
    TOLVAR_REQUIRE_SERVERS(info);
    ShellTestEnv env;
    OtherPort other(info->address);
    ASSERT_TRUE(other.server.isListening());
    const QString target = QStringLiteral("http://%1:%2/").arg(info->address).arg(other.server.serverPort());
    QProcess redirector;
    // With "-c" as argv[0], the address is argv[1] and the redirect target argv[2]. The script
    // binds a free port and prints its number; without the flush the line would stay in Python's
    // buffer, because its output is a pipe. GET, POST and PUT share one handler, and the zero
    // length tells the client that no body follows.
    redirector.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import http.server, sys\n"
                                     "class H(http.server.BaseHTTPRequestHandler):\n"
                                     "    def log_message(self, *a): pass\n"
                                     "    def answer(self):\n"
                                     "        self.send_response(307)\n"
                                     "        self.send_header('Location', sys.argv[2])\n"
                                     "        self.send_header('Content-Length', '0')\n"
                                     "        self.end_headers()\n"
                                     "    do_GET = do_POST = do_PUT = answer\n"
                                     "s = http.server.HTTPServer((sys.argv[1], 0), H)\n"
                                     "print(s.server_address[1], flush=True)\n"
                                     "s.serve_forever()\n"),
                      info->address, target});
    // The port is printed only once the server socket is listening, so a client may connect as
    // soon as the line is there.
    ASSERT_TRUE(redirector.waitForStarted(scaledMs(5000)) && redirector.waitForReadyRead(scaledMs(10000)));
    const QUrl api(QStringLiteral("http://%1:%2").arg(info->address).arg(redirector.readLine().trimmed().toUInt()));
    QTemporaryDir dir;
    // No sign-in is needed, as the script never looks at the token; it only has to be a text that
    // can be recognised in the received bytes.
    const QString token = QStringLiteral("AT-geheim-4711");
    {
        // The block ends the life of the file object, which closes it and writes its content out
        // before the upload reads the folder.
        QDir().mkpath(dir.filePath(QStringLiteral("cloud")));
        QFile f(dir.filePath(QStringLiteral("cloud/beleg.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Beleg");
    }
    TCloudUpload upload(api, token, QStringLiteral("Ablage"));
    EXPECT_FALSE(errorOf(&upload, &TCloudUpload::finished, [&] { upload.start(dir.filePath(QStringLiteral("cloud"))); })
                     .isEmpty());
    TOnlineContactsList list(api, token);
    EXPECT_FALSE(errorOf(&list, &TOnlineContactsList::finished, [&] { list.start(); }).isEmpty());
    QCoreApplication::processEvents();
    // Upload and contacts list ran against the same port, so this one count covers both.
    EXPECT_EQ(other.connections, 0) << other.received.constData();
    // Plain http carries headers readably, so a token sent on would show up here as it is.
    EXPECT_FALSE(other.received.contains(token.toUtf8()));
    // The script serves until it is stopped, and the wait lets it end before the QProcess object
    // goes.
    redirector.kill();
    redirector.waitForFinished(scaledMs(5000));
}
