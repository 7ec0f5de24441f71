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
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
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
    ssl.addCaCertificates(QSslCertificate::fromPath(NetStream::extraCaFile()));
    request.setSslConfiguration(ssl);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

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
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

class OnlineAuthStandIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        info = TestServers::servers(&error);
        if (!info) {
            if (TestServers::expected())
                FAIL() << error.toStdString();
            GTEST_SKIP() << error.toStdString();
        }
        ASSERT_TRUE(dir.isValid());
        proc.start(QStringLiteral("/usr/bin/python3"),
                   {QDir::cleanPath(QStringLiteral(TOLVAR_TEST_DATA "/../../servers/oauthserver.py")), info->address,
                    info->root + QStringLiteral("/ca/server.pem"), info->root + QStringLiteral("/ca/server.key")});
        ASSERT_TRUE(proc.waitForStarted(scaledMs(5000)) && proc.waitForReadyRead(scaledMs(10000)));
        base = QStringLiteral("https://%1:%2").arg(info->address).arg(proc.readLine().trimmed().toUInt());
        NetStream::setExtraCaFile(info->caFile);
        const QString ini = dir.filePath(QStringLiteral("Online.ini"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[GTokens]\r\nClientId=tolvar-test\r\nAuthorizeUrl=%1/authorize\r\nTokenUrl=%1/token\r\nScopes=contacts.readonly\r\n")
                    .arg(base).toUtf8());
        f.close();
        setOnlineSettingsFile(ini);
        setTokenFolder(dir.filePath(QStringLiteral("tokens")));
        setTokenLogging(true);
    }
    void TearDown() override
    {
        setTokenLogging(false);
        setOnlineSettingsFile({});
        setTokenFolder({});
        NetStream::setExtraCaFile({});
        if (proc.state() != QProcess::NotRunning) {
            proc.closeWriteChannel();
            if (!proc.waitForFinished(scaledMs(5000)))
                proc.kill();
        }
    }

    // Runs one sign-in; the "browser" follows the service's consent and may tamper with what it sends.
    // Returns the German failure text, or empty on success (tokens in *tokens).
    QString signIn(std::function<void(QUrlQuery &authorize, QUrlQuery &redirect)> tamper = {}, OnlineTokens *tokens = nullptr)
    {
        OAuthSignIn auth(onlineService(QStringLiteral("GTokens")));
        QNetworkAccessManager browser;
        auth.setBrowserOpener([&](const QUrl &url) {
            opened = url;
            QTimer::singleShot(0, &browser, [&, url] {
                QUrl authorize = url;
                QUrlQuery q(authorize), none;
                if (tamper)
                    tamper(q, none);
                authorize.setQuery(q);
                QNetworkReply *consent = waitFor(browser.get(trustedRequest(authorize)));
                QUrl back(QString::fromUtf8(consent->rawHeader("Location")));
                consent->deleteLater();
                QUrlQuery r(back);
                if (tamper)
                    tamper(none, r);
                back.setQuery(r);
                waitFor(browser.get(QNetworkRequest(back)))->deleteLater();
            });
        });
        QString failure;
        bool done = false;
        QEventLoop loop;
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
        port = auth.port();
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        return done ? failure : QStringLiteral("timed out");
    }

    QJsonObject stats()
    {
        QNetworkAccessManager net;
        QNetworkReply *reply = waitFor(net.get(trustedRequest(QUrl(base + QStringLiteral("/stats")))));
        reply->deleteLater();
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    const TestServers::Info *info = nullptr;
    QString error;
    QTemporaryDir dir;
    QProcess proc;
    QString base;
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
    EXPECT_GE(v.size(), 43);
    EXPECT_LE(v.size(), 128);
    EXPECT_NE(v, pkceVerifier());
}

TEST(OnlineAuthMask, TokenValuesAreMasked)
{
    const struct { const char *in; const char *secret; } cases[] = {
        {"{\"access_token\":\"AT-abc.def_1\",\"expires_in\":3600}", "AT-abc.def_1"},
        {"grant_type=refresh_token&refresh_token=RT-xyz~9&client_id=a", "RT-xyz~9"},
        {"code=Q7x-1&code_verifier=ver_2&redirect_uri=x", "Q7x-1"},
        {"code=Q7x-1&code_verifier=ver_2&redirect_uri=x", "ver_2"},
        {"Authorization: Bearer ya29.tok/en==", "ya29.tok"},
    };
    for (const auto &c : cases) {
        const QString masked = maskSecrets(QString::fromLatin1(c.in));
        EXPECT_FALSE(masked.contains(QLatin1String(c.secret))) << masked.toStdString();
        EXPECT_TRUE(masked.contains(QLatin1String("***"))) << masked.toStdString();
    }
}

TEST(OnlineAuthSettings, EmptyInstallationSettingsLeaveTheServiceOff)
{
    QTemporaryDir dir;
    setOnlineSettingsFile(dir.filePath(QStringLiteral("missing.ini")));
    const OnlineService s = onlineService(QStringLiteral("GTokens"));
    EXPECT_FALSE(s.configured());
    OAuthSignIn auth(s);
    bool opened = false;
    auth.setBrowserOpener([&](const QUrl &) { opened = true; });
    EXPECT_FALSE(auth.start());
    EXPECT_FALSE(opened);
    setOnlineSettingsFile({});
}

TEST_F(OnlineAuthStandIn, SignInStoresTokensOwnerOnlyAndRefreshKeepsTheRefreshToken)
{
    OnlineTokens tokens;
    ASSERT_EQ(signIn({}, &tokens), QString());
    // The redirect listener was on loopback, on a high port, with state, S256 challenge and the scope.
    const QUrlQuery q(opened);
    EXPECT_EQ(q.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded), QStringLiteral("http://127.0.0.1:%1/").arg(port));
    EXPECT_GE(port, 1024);
    EXPECT_EQ(q.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
    EXPECT_FALSE(q.queryItemValue(QStringLiteral("state")).isEmpty());
    EXPECT_EQ(q.queryItemValue(QStringLiteral("scope")), QStringLiteral("contacts.readonly"));
    ASSERT_TRUE(tokens.accessToken.startsWith(QLatin1String("AT-")));
    ASSERT_FALSE(tokens.refreshToken.isEmpty());

    const OnlineTokens stored = loadTokens(QStringLiteral("GTokens"));
    EXPECT_EQ(stored.accessToken, tokens.accessToken);
    EXPECT_EQ(stored.refreshToken, tokens.refreshToken);
    EXPECT_EQ(modeOf(tokenFileName()), 0600u);
    EXPECT_EQ(modeOf(QFileInfo(tokenFileName()).absolutePath()), 0700u);

    // A refresh brings a new access token; the service sends no new refresh token, so the old one stays.
    OAuthSignIn auth(onlineService(QStringLiteral("GTokens")));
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
    EXPECT_TRUE(text.contains("GTokens"));
    for (const QString &secret : {tokens.accessToken, tokens.refreshToken, refreshed.accessToken})
        EXPECT_FALSE(text.contains(secret.toUtf8())) << text.constData();
    for (const QFileInfo &f : QDir(QFileInfo(tokenFileName()).absolutePath()).entryInfoList(QDir::Files))
        EXPECT_EQ(modeOf(f.filePath()) & 0077, 0u) << f.fileName().toStdString();

    clearTokens(QStringLiteral("GTokens"));
    EXPECT_TRUE(loadTokens(QStringLiteral("GTokens")).isEmpty());
}

TEST_F(OnlineAuthStandIn, WrongStateOrWrongVerifierIsRefused)
{
    // A redirect with another state never reaches the token endpoint.
    const QString wrongState = signIn([](QUrlQuery &, QUrlQuery &redirect) {
        if (redirect.hasQueryItem(QStringLiteral("state"))) {
            redirect.removeQueryItem(QStringLiteral("state"));
            redirect.addQueryItem(QStringLiteral("state"), QStringLiteral("forged"));
        }
    });
    EXPECT_FALSE(wrongState.isEmpty());
    EXPECT_EQ(stats().value(QStringLiteral("granted")).toInt() + stats().value(QStringLiteral("refused")).toInt(), 0);

    // The code was asked for with another challenge: our verifier does not fit and the service refuses.
    const QString wrongVerifier = signIn([](QUrlQuery &authorize, QUrlQuery &) {
        if (authorize.hasQueryItem(QStringLiteral("code_challenge"))) {
            authorize.removeQueryItem(QStringLiteral("code_challenge"));
            authorize.addQueryItem(QStringLiteral("code_challenge"), pkceChallenge(pkceVerifier()));
        }
    });
    EXPECT_EQ(wrongVerifier, QStringLiteral("Zugriff verweigert"));
    EXPECT_EQ(stats().value(QStringLiteral("refused")).toInt(), 1);
    EXPECT_EQ(stats().value(QStringLiteral("granted")).toInt(), 0);
    EXPECT_TRUE(loadTokens(QStringLiteral("GTokens")).isEmpty());
}

TEST_F(OnlineAuthStandIn, AccessUsesTheStoredTokenRefreshesWhenExpiredAndSignsInWhenRefused)
{
    OnlineTokens tokens;
    ASSERT_EQ(signIn({}, &tokens), QString());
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
    const auto noBrowser = [&](const QUrl &) { ++browserOpened; };

    // Still valid: the stored token, no request.
    const int before = stats().value(QStringLiteral("granted")).toInt();
    OnlineAccess stored(onlineService(QStringLiteral("GTokens")));
    stored.setBrowserOpener(noBrowser);
    QString token;
    ASSERT_TRUE(connectOnce(stored, &token));
    EXPECT_EQ(token, tokens.accessToken);
    EXPECT_EQ(stats().value(QStringLiteral("granted")).toInt(), before);

    // Ending within the minute: refreshed, the new token stored.
    OnlineTokens expiring = tokens;
    expiring.expires = QDateTime::currentDateTimeUtc().addSecs(30);
    ASSERT_TRUE(saveTokens(QStringLiteral("GTokens"), expiring));
    OnlineAccess refresh(onlineService(QStringLiteral("GTokens")));
    refresh.setBrowserOpener(noBrowser);
    ASSERT_TRUE(connectOnce(refresh, &token));
    EXPECT_NE(token, tokens.accessToken);
    EXPECT_EQ(loadTokens(QStringLiteral("GTokens")).accessToken, token);
    EXPECT_EQ(browserOpened, 0);

    // A refresh token the service refuses: the interactive sign-in starts in the browser.
    ASSERT_TRUE(saveTokens(QStringLiteral("GTokens"), {QString(), QStringLiteral("RT-unbekannt"), {}}));
    OnlineAccess refused(onlineService(QStringLiteral("GTokens")));
    refused.setBrowserOpener(noBrowser);
    refused.connectService();
    QElapsedTimer t;
    t.start();
    while (browserOpened == 0 && t.elapsed() < scaledMs(10000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(browserOpened, 1);
    EXPECT_TRUE(refused.signInStarted());
}
