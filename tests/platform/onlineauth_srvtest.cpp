// Sign-in to an online service against the stand-in of tests/servers/oauthserver.py: state and PKCE
// checked, tokens stored owner-only and never written to the log.
#include "support/TestTime.h"
#include <gtest/gtest.h>

#include "platform/NetStream.h"
#include "platform/OnlineAuth.h"
#include "servers/TestServers.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include <sys/stat.h>

using namespace Platform;

namespace {

QNetworkRequest trustedRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // The test CA is added to the system's CAs for this request only. It is read from NetStream's
    // setting, so the fixture must have set that first.
    ssl.addCaCertificates(QSslCertificate::fromPath(NetStream::extraCaFile()));
    request.setSslConfiguration(ssl);
    // The service answers the consent with a redirect. It must not be followed automatically,
    // because signIn() reads its Location header and may change it first.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

// Turns an asynchronous request into a blocking one by running a local event loop until the reply
// finishes or ten seconds pass. The same reply comes back in both cases, so callers judge it by
// its content, and they have to release it with deleteLater().
QNetworkReply *waitFor(QNetworkReply *reply)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return reply;
}

mode_t modeOf(const QString &path)
{
    // Zeroed first, so a path that cannot be read gives mode 0, which matches neither 0600 nor
    // 0700.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    // Drops the file type bits: 0100600 becomes 0600.
    return st.st_mode & 0777;
}

// Gives each test its own service process, settings file and token folder, and points the static
// settings of the platform code at them. The counts from stats() therefore come from the process
// of the running test.
class OnlineAuthStandIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        info = TestServers::servers(&error);
        if (!info) {
            // Missing servers are a failure only where the run is meant to have them; elsewhere
            // the test is skipped.
            if (TestServers::expected())
                FAIL() << error.toStdString();
            GTEST_SKIP() << error.toStdString();
        }
        ASSERT_TRUE(dir.isValid());
        proc.start(QStringLiteral("/usr/bin/python3"),
                   {QDir::cleanPath(QStringLiteral(TOLVAR_TEST_DATA "/../../servers/oauthserver.py")), info->address,
                    info->root + QStringLiteral("/ca/server.pem"), info->root + QStringLiteral("/ca/server.key")});
        // A busy machine takes its time to start Python: the ceiling only catches a server that never answers.
        QByteArray out;
        // The service prints its port as its first line. Waiting for the line end matters: a port
        // 45123 could arrive in pieces and be read as 45.
        ASSERT_TRUE(readProcessUntil(proc, out, [](const QByteArray &o) { return o.contains('\n'); },
                                     QStringLiteral("the stand-in service's port"), 60000));
        base = QStringLiteral("https://%1:%2").arg(info->address).arg(out.left(out.indexOf('\n')).trimmed().toUInt());
        NetStream::setExtraCaFile(info->caFile);
        const QString ini = dir.filePath(QStringLiteral("Online.ini"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Both addresses use the marker %1, so the single arg() fills in the same base twice.
        f.write(QStringLiteral("[GTokens]\r\nClientId=tolvar-test\r\nAuthorizeUrl=%1/authorize\r\nTokenUrl=%1/token\r\nScopes=contacts.readonly\r\n")
                    .arg(base).toUtf8());
        // Closing writes out the buffered text; before that the settings reader could find an
        // empty file.
        f.close();
        setOnlineSettingsFile(ini);
        setTokenFolder(dir.filePath(QStringLiteral("tokens")));
        // Logging is switched on so that the tests can prove what stays out of the log.
        setTokenLogging(true);
    }
    // Google Test also calls this when SetUp failed or skipped, so it must cope with a process
    // that never started; hence the state check.
    void TearDown() override
    {
        setTokenLogging(false);
        setOnlineSettingsFile({});
        setTokenFolder({});
        NetStream::setExtraCaFile({});
        if (proc.state() != QProcess::NotRunning) {
            // Closes the service's standard input and gives it time to end by itself; it is killed
            // only if it is still running after that.
            proc.closeWriteChannel();
            if (!proc.waitForFinished(scaledMs(5000)))
                proc.kill();
        }
    }

    // Runs one sign-in; the "browser" follows the service's consent and may tamper with what it sends.
    // Returns the German failure text, or empty on success (tokens in *tokens).
    QString signIn(std::function<void(QUrlQuery &authorize, QUrlQuery &redirect)> tamper = {}, OnlineTokens *tokens = nullptr)
    {
        // The sign-in under test and the simulated browser share this thread. start() hands the
        // authorize address to the opener, the opener's request gets a redirect with the code, and
        // delivering that to the sign-in's own port leads to one of the two signals below.
        OAuthSignIn auth(onlineService(QStringLiteral("GTokens")));
        QNetworkAccessManager browser;
        auth.setBrowserOpener([&](const QUrl &url) {
            // Kept as it was handed out, before any tampering, so tests can check the parameters.
            opened = url;
            // Deferred so that the opener returns before the nested event loops of waitFor()
            // start. The address is copied because the reference is gone by then; the other
            // captured objects live until signIn() returns.
            QTimer::singleShot(0, &browser, [&, url] {
                QUrl authorize = url;
                // tamper runs twice in one sign-in, first with the authorize query and an empty
                // redirect, then the other way round. A callback has to check for the item it
                // wants before acting.
                QUrlQuery q(authorize), none;
                if (tamper)
                    tamper(q, none);
                authorize.setQuery(q);
                QNetworkReply *consent = waitFor(browser.get(trustedRequest(authorize)));
                // The service's redirect carries the code and state back to the sign-in's
                // listener.
                QUrl back(QString::fromUtf8(consent->rawHeader("Location")));
                consent->deleteLater();
                QUrlQuery r(back);
                if (tamper)
                    tamper(none, r);
                back.setQuery(r);
                // A plain request suffices here, as the listener is addressed by http and needs no
                // CA.
                waitFor(browser.get(QNetworkRequest(back)))->deleteLater();
            });
        });
        QString failure;
        bool done = false;
        QEventLoop loop;
        // Success and failure both set done, so an empty failure text can be told from no signal
        // at all.
        QObject::connect(&auth, &OAuthSignIn::tokensReceived, &loop, [&](const OnlineTokens &t) {
            if (tokens)
                *tokens = t;
            done = true;
            loop.quit();
        });
        QObject::connect(&auth, &OAuthSignIn::failed, &loop, [&](const QString &text) {
            failure = text;
            done = true;
            loop.quit();
        });
        if (!auth.start())
            return QStringLiteral("not started");
        // Stored before the event loop runs, so the tampering callbacks can already send requests
        // to this port.
        port = auth.port();
        // Ends the wait if neither signal comes; done is then still false and the result is "timed
        // out".
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        return done ? failure : QStringLiteral("timed out");
    }

    // Asks the service for its own counts, such as granted and refused token requests. An answer
    // that is not JSON gives an empty object, in which each count reads as 0.
    QJsonObject stats()
    {
        QNetworkAccessManager net;
        QNetworkReply *reply = waitFor(net.get(trustedRequest(QUrl(base + QStringLiteral("/stats")))));
        // Releasing before reading works because deleteLater() takes effect only when control
        // returns to an event loop.
        reply->deleteLater();
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    const TestServers::Info *info = nullptr;
    QString error;
    QTemporaryDir dir;
    QProcess proc;
    QString base;
    // The address and port of the latest signIn(), for checks after it returns and for callbacks
    // during it.
    QUrl opened;
    quint16 port = 0;
};

} // namespace

TEST(OnlineAuthPkce, ChallengeIsTheS256OfTheVerifier)
{
    // The example pair of the PKCE standard.
    EXPECT_EQ(pkceChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    const QString v = pkceVerifier();
    // The PKCE standard allows a verifier of 43 to 128 characters.
    EXPECT_GE(v.size(), 43);
    EXPECT_LE(v.size(), 128);
    // A verifier must be new for each sign-in, so two calls may not agree.
    EXPECT_NE(v, pkceVerifier());
}

namespace {

// Token shapes: the characters that broke masking (percent-encoded ones, "/", "+", "!", "=") and more
// that the standards allow in codes and tokens.
const char *const kShapes[] = {"/", "+", "!", "==", "%", "%2F", "/+=", "a b", "\"", "\\", "&", ";,", "'()*", "~.-_", "#?", "<>"};

// The hex runs of a shaped secret; none of them may be in a log, in whatever encoding the rest was.
QStringList hexRuns(const QString &text)
{
    // Exactly twelve lower-case digits per match, without overlap: a run of 24 gives two entries.
    // The capital F of "%2F" does not count, so an escape before the second half does not shift
    // the match.
    static const QRegularExpression re(QStringLiteral("[0-9a-f]{12}"));
    QStringList out;
    for (auto it = re.globalMatch(text); it.hasNext();)
        out << it.next().captured(0);
    return out;
}

// Writes a string as JSON would, quotes and escapes included. QJsonDocument takes only an array or
// object at the top, so the value is wrapped in an array and the two brackets are cut off again.
QString jsonString(const QString &value)
{
    const QString array = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    return array.mid(1, array.size() - 2);
}

} // namespace

TEST(OnlineAuthMask, NoTokenOfAnyShapeInAnyEncodingSurvives)
{
    for (const char *shape : kShapes) {
        // The special characters sit between two hex runs. Masking that stops at them would leave
        // the second run, "cdef01234567", in the text.
        const QString token = QStringLiteral("0123456789ab") + QString::fromLatin1(shape) + QStringLiteral("cdef01234567");
        const QString pct = QString::fromLatin1(QUrl::toPercentEncoding(token));
        // Encoding twice also encodes the percent sign: "/" becomes "%2F" and then "%252F", as in
        // an address carried inside another address.
        const QString twice = QString::fromLatin1(QUrl::toPercentEncoding(pct));
        // The first line passes both values in one arg() call, since a second call could take the
        // "%2F" inside the first value for a marker. In the last line arg() fills only the lowest
        // marker, %1, so "%3A" and "%2F" there stay as written.
        const QStringList lines = {
            QStringLiteral("GET /?code=%1&state=%2 HTTP/1.1").arg(pct, pct),
            QStringLiteral("GET /?state=x&code=%1 HTTP/1.1").arg(pct.toLower()),
            QStringLiteral("grant_type=refresh_token&refresh_token=%1&client_id=a").arg(pct),
            QStringLiteral("code=%1&code_verifier=%1&client_secret=%1").arg(QString(pct).replace(QLatin1String("%20"), QLatin1String("+"))),
            QStringLiteral("{\"access_token\":%1,\"expires_in\":3600}").arg(jsonString(token)),
            QStringLiteral("{ \"refresh_token\" : %1, \"id_token\": %1 }").arg(jsonString(token)),
            QStringLiteral("{\"access_token\":%1}").arg(jsonString(token).replace(QLatin1String("/"), QLatin1String("\\/"))),
            QStringLiteral("redirect=https%3A%2F%2Fx%2F%3Fcode%3D%1%26state%3D1").arg(twice),
        };
        for (const QString &line : lines) {
            const QString masked = maskSecrets(line);
            // Each half is looked for separately, so a token that is only partly masked fails too.
            for (const QString &run : hexRuns(token))
                EXPECT_FALSE(masked.contains(run)) << shape << ": " << masked.toStdString();
            // The stars prove that the value was replaced and the secret did not vanish for
            // another reason.
            EXPECT_TRUE(masked.contains(QLatin1String("***"))) << masked.toStdString();
        }
        // A header's credential (tokens of this kind hold no blank), and a value the caller knows, also
        // where no name stands before it.
        if (!QString::fromLatin1(shape).contains(u' ')) {
            // The header name and scheme come in different letter case, and both must be
            // recognised.
            for (const QString &header : {QStringLiteral("Authorization: Bearer %1"), QStringLiteral("authorization: basic %1")}) {
                const QString masked = maskSecrets(header.arg(token));
                for (const QString &run : hexRuns(token))
                    EXPECT_FALSE(masked.contains(run)) << masked.toStdString();
            }
        }
        for (const QString &form : {token, pct, pct.toLower(), twice, jsonString(token)}) {
            // Only the raw token is handed over as a known secret; the masking must find its
            // encoded forms by itself.
            const QString masked = maskSecrets(QStringLiteral("Fehler bei %1 (Ende)").arg(form), {token});
            for (const QString &run : hexRuns(token))
                EXPECT_FALSE(masked.contains(run)) << masked.toStdString();
            // The text after the secret must survive, so masking may not simply swallow the rest
            // of the line.
            EXPECT_TRUE(masked.endsWith(QLatin1String("(Ende)"))) << masked.toStdString();
        }
    }
    // Text that holds no secret stays as it is.
    const QString plain = QStringLiteral("GTokens: Antwort 400 {\"error\":\"invalid_grant\",\"token_type\":\"Bearer\"}");
    // The sample holds "token_type" and "Bearer" on purpose: words close to those that announce a
    // secret must not trigger the masking.
    EXPECT_EQ(maskSecrets(plain), plain);
}

TEST(OnlineAuthSettings, EmptyInstallationSettingsLeaveTheServiceOff)
{
    QTemporaryDir dir;
    // The file is never created, which stands for an installation without settings.
    setOnlineSettingsFile(dir.filePath(QStringLiteral("missing.ini")));
    const OnlineService s = onlineService(QStringLiteral("GTokens"));
    EXPECT_FALSE(s.configured());
    OAuthSignIn auth(s);
    bool opened = false;
    auth.setBrowserOpener([&](const QUrl &) { opened = true; });
    EXPECT_FALSE(auth.start());
    // start() must refuse before the browser is opened, not after.
    EXPECT_FALSE(opened);
    // This test has no fixture to clean up, and the static path would otherwise stay set for later
    // tests.
    setOnlineSettingsFile({});
}

TEST_F(OnlineAuthStandIn, SignInStoresTokensOwnerOnlyAndRefreshKeepsTheRefreshToken)
{
    OnlineTokens tokens;
    ASSERT_EQ(signIn({}, &tokens), QString());
    // The redirect listener was on loopback, on a high port, with state, S256 challenge and the scope.
    const QUrlQuery q(opened);
    // The value is percent-encoded inside the query and must be decoded fully to compare. The port
    // has to be the one the listener really got.
    EXPECT_EQ(q.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded), QStringLiteral("http://127.0.0.1:%1/").arg(port));
    EXPECT_GE(port, 1024);
    EXPECT_EQ(q.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
    EXPECT_FALSE(q.queryItemValue(QStringLiteral("state")).isEmpty());
    EXPECT_EQ(q.queryItemValue(QStringLiteral("scope")), QStringLiteral("contacts.readonly"));
    ASSERT_TRUE(tokens.accessToken.startsWith(QLatin1String("AT-")));
    ASSERT_FALSE(tokens.refreshToken.isEmpty());

    // Read back through loadTokens(), so this checks what was stored and not just what the signal
    // delivered.
    const OnlineTokens stored = loadTokens(QStringLiteral("GTokens"));
    EXPECT_EQ(stored.accessToken, tokens.accessToken);
    EXPECT_EQ(stored.refreshToken, tokens.refreshToken);
    EXPECT_EQ(modeOf(tokenFileName()), 0600u);
    EXPECT_EQ(modeOf(QFileInfo(tokenFileName()).absolutePath()), 0700u);

    // A refresh brings a new access token; the service sends no new refresh token, so the old one stays.
    OAuthSignIn auth(onlineService(QStringLiteral("GTokens")));
    // The spy is attached before the refresh starts, so the signal cannot be missed.
    QSignalSpy received(&auth, &OAuthSignIn::tokensReceived);
    ASSERT_TRUE(auth.refresh());
    ASSERT_TRUE(received.wait(10000));
    const OnlineTokens refreshed = loadTokens(QStringLiteral("GTokens"));
    EXPECT_NE(refreshed.accessToken, tokens.accessToken);
    EXPECT_EQ(refreshed.refreshToken, tokens.refreshToken);

    // Nothing secret in the log, which is owner-only too; no file in the folder is readable by others.
    QFile log(tokenLogName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // Shows that the log was written at all; without it the checks for absent secrets would pass
    // on an empty file.
    EXPECT_TRUE(text.contains("GTokens"));
    for (const QString &secret : {tokens.accessToken, tokens.refreshToken, refreshed.accessToken})
        EXPECT_FALSE(text.contains(secret.toUtf8())) << text.constData();
    // The mask keeps the bits for group and others: 0600 gives 0, while 0640 would give 040 and
    // fail.
    for (const QFileInfo &f : QDir(QFileInfo(tokenFileName()).absolutePath()).entryInfoList(QDir::Files))
        EXPECT_EQ(modeOf(f.filePath()) & 0077, 0u) << f.fileName().toStdString();

    clearTokens(QStringLiteral("GTokens"));
    EXPECT_TRUE(loadTokens(QStringLiteral("GTokens")).isEmpty());
}

// Anyone on this machine can send a request to the sign-in's port: one without the right state is
// turned away, never reaches the token endpoint and changes nothing the user sees; the real redirect
// afterwards completes the sign-in.
TEST_F(OnlineAuthStandIn, ForgedRedirectsAreIgnoredAndTheRealOneCompletes)
{
    QStringList forgedAnswers;
    OnlineTokens tokens;
    const QString result = signIn(
        [&](QUrlQuery &, QUrlQuery &redirect) {
            // In the first of the two calls the redirect query is still empty; the forged requests
            // go out in the second, when the listener waits for the real one.
            if (!redirect.hasQueryItem(QStringLiteral("state")))
                return;
            QNetworkAccessManager forger;
            const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);
            // Covers a missing, a wrong and an empty state for a code, and a missing and a wrong
            // one for an error. The error cases matter because a believed "access_denied" would
            // end the user's sign-in.
            for (const QString &query : {QStringLiteral("code=gestohlen"), QStringLiteral("code=gestohlen&state=forged"),
                                         QStringLiteral("state=&code=gestohlen"), QStringLiteral("error=access_denied"),
                                         QStringLiteral("error=access_denied&state=forged")}) {
                // Each answer is awaited in turn, so all five forged requests are over before
                // signIn() sends the real redirect.
                QNetworkReply *reply = waitFor(forger.get(QNetworkRequest(QUrl(base + QLatin1Char('?') + query))));
                forgedAnswers << QString::number(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
                reply->deleteLater();
            }
        },
        &tokens);
    EXPECT_EQ(result, QString()) << "a forged request ended the sign-in";
    EXPECT_EQ(forgedAnswers, QStringList(5, QStringLiteral("400")));
    EXPECT_TRUE(tokens.accessToken.startsWith(QLatin1String("AT-")));
    EXPECT_EQ(loadTokens(QStringLiteral("GTokens")).accessToken, tokens.accessToken);
    // One grant and no refusal: had a forged code been passed on to the service, one of the counts
    // would differ.
    EXPECT_EQ(stats().value(QStringLiteral("granted")).toInt(), 1);
    EXPECT_EQ(stats().value(QStringLiteral("refused")).toInt(), 0);
    QFile log(tokenLogName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("abgewiesen"));
}

TEST_F(OnlineAuthStandIn, AVerifierThatDoesNotFitIsRefused)
{
    // The code was asked for with another challenge: our verifier does not fit and the service refuses.
    const QString wrongVerifier = signIn([](QUrlQuery &authorize, QUrlQuery &) {
        // The call for the redirect comes with an empty authorize query and must not gain a
        // challenge.
        if (authorize.hasQueryItem(QStringLiteral("code_challenge"))) {
            // Removed first, because adding would leave two items of the same name.
            authorize.removeQueryItem(QStringLiteral("code_challenge"));
            // The replacement is well formed but belongs to a verifier that is thrown away, so
            // only the comparison at the service can fail.
            authorize.addQueryItem(QStringLiteral("code_challenge"), pkceChallenge(pkceVerifier()));
        }
    });
    EXPECT_EQ(wrongVerifier, QStringLiteral("Zugriff verweigert"));
    EXPECT_EQ(stats().value(QStringLiteral("refused")).toInt(), 1);
    EXPECT_EQ(stats().value(QStringLiteral("granted")).toInt(), 0);
    // A refused sign-in must leave nothing in the token store.
    EXPECT_TRUE(loadTokens(QStringLiteral("GTokens")).isEmpty());
}

// Codes and tokens of every shape, through a real sign-in and refresh: the log holds none of them, nor
// the verifier.
TEST_F(OnlineAuthStandIn, NoCodeOrTokenOfAnyShapeInTheLog)
{
    QNetworkAccessManager net;
    for (const char *shape : kShapes) {
        // The shape is percent-encoded because characters such as "&" or "#" would otherwise cut
        // the query short. The request goes out before the sign-in, so that the code and tokens of
        // this round take the shape.
        const QUrl control(base + QStringLiteral("/control?shape=") + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(shape))));
        waitFor(net.get(trustedRequest(control)))->deleteLater();
        QString code;
        OnlineTokens tokens;
        ASSERT_EQ(signIn([&](QUrlQuery &, QUrlQuery &redirect) {
                      // Picks up the code on its way back to the listener, the one secret that
                      // neither the signal nor the store gives to the test.
                      if (redirect.hasQueryItem(QStringLiteral("code")))
                          code = redirect.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
                  },
                         &tokens),
                  QString())
            << shape;
        OAuthSignIn auth(onlineService(QStringLiteral("GTokens")));
        QSignalSpy received(&auth, &OAuthSignIn::tokensReceived);
        ASSERT_TRUE(auth.refresh());
        ASSERT_TRUE(received.wait(10000)) << "no answer to the refresh, shape " << shape;
        const OnlineTokens refreshed = loadTokens(QStringLiteral("GTokens"));
        QStringList runs = hexRuns(code) + hexRuns(tokens.accessToken) + hexRuns(tokens.refreshToken) + hexRuns(refreshed.accessToken);
        // Four secrets with two hex runs each make 8. Without this count, values of another form
        // would leave the loop below with nothing to look for.
        ASSERT_EQ(runs.size(), 8) << shape;
        QFile log(tokenLogName());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        for (const QString &run : runs)
            EXPECT_FALSE(text.contains(run)) << shape << ":\n" << text.toStdString();
        // No verifier (43 or more characters of the URL-safe alphabet) either.
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[A-Za-z0-9_-]{40,}")))) << text.toStdString();
        // The next shape starts again without stored tokens.
        clearTokens(QStringLiteral("GTokens"));
    }
}

TEST_F(OnlineAuthStandIn, AccessUsesTheStoredTokenRefreshesWhenExpiredAndSignsInWhenRefused)
{
    OnlineTokens tokens;
    ASSERT_EQ(signIn({}, &tokens), QString());
    // Connects once and handles events until either signal arrives or the time is up. Both spies
    // exist before connectService() is called, so even a signal sent directly from that call is
    // counted. The token is written only on success.
    const auto connectOnce = [](OnlineAccess &access, QString *token) {
        QSignalSpy ready(&access, &OnlineAccess::ready);
        QSignalSpy failed(&access, &OnlineAccess::failed);
        access.connectService();
        QElapsedTimer t;
        t.start();
        while (ready.isEmpty() && failed.isEmpty() && t.elapsed() < scaledMs(10000))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!ready.isEmpty())
            *token = ready.at(0).at(0).toString();
        return !ready.isEmpty();
    };
    int browserOpened = 0;
    // Counts the attempts to open a browser and does not follow them, so an interactive sign-in
    // begins but is never completed.
    const auto noBrowser = [&](const QUrl &) { ++browserOpened; };

    // Still valid: the stored token, no request.
    const int before = stats().value(QStringLiteral("granted")).toInt();
    OnlineAccess stored(onlineService(QStringLiteral("GTokens")));
    stored.setBrowserOpener(noBrowser);
    QString token;
    ASSERT_TRUE(connectOnce(stored, &token));
    EXPECT_EQ(token, tokens.accessToken);
    // Compared with the count taken before, since the first sign-in has already been granted; no
    // change means that no token was requested.
    EXPECT_EQ(stats().value(QStringLiteral("granted")).toInt(), before);

    // Ending within the minute: refreshed, the new token stored.
    OnlineTokens expiring = tokens;
    // Thirty seconds are left, so the token is still valid by the clock and yet must be renewed.
    // The refresh token is kept from the sign-in, as the renewal needs it.
    expiring.expires = QDateTime::currentDateTimeUtc().addSecs(30);
    ASSERT_TRUE(saveTokens(QStringLiteral("GTokens"), expiring));
    OnlineAccess refresh(onlineService(QStringLiteral("GTokens")));
    refresh.setBrowserOpener(noBrowser);
    ASSERT_TRUE(connectOnce(refresh, &token));
    EXPECT_NE(token, tokens.accessToken);
    // The token handed out and the one stored must be the same, or the next connection would start
    // from the old one.
    EXPECT_EQ(loadTokens(QStringLiteral("GTokens")).accessToken, token);
    EXPECT_EQ(browserOpened, 0);

    // A refresh token the service refuses: the interactive sign-in starts in the browser.
    ASSERT_TRUE(saveTokens(QStringLiteral("GTokens"), {QString(), QStringLiteral("RT-unbekannt"), {}}));
    // The stored set now has no access token and a refresh token unknown to the service, so
    // neither the first nor the second path above can succeed.
    OnlineAccess refused(onlineService(QStringLiteral("GTokens")));
    refused.setBrowserOpener(noBrowser);
    // Called directly and not through connectOnce, because the sign-in stays open in the browser
    // and the opener's count is what to wait for.
    refused.connectService();
    QElapsedTimer t;
    t.start();
    while (browserOpened == 0 && t.elapsed() < scaledMs(10000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Exactly one: the refused refresh must lead to a single sign-in and not to repeated browser
    // windows.
    EXPECT_EQ(browserOpened, 1);
    EXPECT_TRUE(refused.signInStarted());
}
