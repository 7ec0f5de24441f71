#include "StandInService.h"
#include "TestTime.h"

#include "platform/NetStream.h"
#include "platform/OnlineAuth.h"
#include "support/TestTime.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

using namespace Platform;

QNetworkReply *standInGet(QNetworkAccessManager &net, const QUrl &url, const QString &token)
{
    QNetworkRequest request(url);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(QSslCertificate::fromPath(NetStream::extraCaFile()));
    request.setSslConfiguration(ssl);
    // A redirect has to come back as the finished reply with its Location header, which
    // standInSignIn() reads to take the next step itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply *reply = net.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    const int ceiling = scaledMs(60000);
    QTimer::singleShot(ceiling, &loop, &QEventLoop::quit);
    loop.exec();
    // A time-out fails the test but still hands back the unfinished reply, so the caller has a
    // reply to free either way.
    if (!reply->isFinished())
        ADD_FAILURE() << qPrintable(timeoutText(ceiling, QStringLiteral("the stand-in service's answer to ") + url.toString()));
    return reply;
}

bool standInPutSiteFile(const QString &base, const QString &name, const QByteArray &bytes)
{
    QNetworkAccessManager net;
    QNetworkRequest request(QUrl(base + QStringLiteral("/site/") + name));
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(QSslCertificate::fromPath(NetStream::extraCaFile()));
    request.setSslConfiguration(ssl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
    QNetworkReply *reply = net.put(request, bytes);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(scaledMs(10000), &loop, &QEventLoop::quit);
    loop.exec();
    // A time-out counts as a refusal here: the result is false and the test itself is not failed.
    const bool ok = reply->isFinished() && reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    return ok;
}

QString standInSignIn()
{
    OAuthSignIn auth(onlineService(QStringLiteral("GTokens")));
    QNetworkAccessManager browser;
    auth.setBrowserOpener([&](const QUrl &url) {
        // The GETs run nested event loops, so they wait until the opener has returned to the
        // sign-in. The url is captured by copy because the opener's reference may be gone by then.
        QTimer::singleShot(0, &browser, [&, url] {
            QNetworkReply *consent = standInGet(browser, url);
            const QUrl back(QString::fromUtf8(consent->rawHeader("Location")));
            consent->deleteLater();
            standInGet(browser, back)->deleteLater();
        });
    });
    // Watching begins before start(), so that tokens arriving early are not missed.
    QSignalSpy received(&auth, &OAuthSignIn::tokensReceived);
    if (!auth.start())
        return {};
    const int ceiling = scaledMs(60000);
    if (!received.wait(ceiling)) {
        ADD_FAILURE() << qPrintable(timeoutText(ceiling, QStringLiteral("the stand-in service's tokens")));
        return {};
    }
    return received.at(0).at(0).value<OnlineTokens>().accessToken;
}

QString StandInService::start(const QString &address, const QString &serverRoot, const QString &caFile,
                              const QString &folder)
{
    process.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral(TOLVAR_TESTS_DIR "/servers/oauthserver.py"), address,
                   serverRoot + QStringLiteral("/ca/server.pem"), serverRoot + QStringLiteral("/ca/server.key")});
    // A busy machine takes its time to start Python: the ceiling only catches a server that never answers.
    QByteArray out;
    // Waiting for the newline keeps a port that arrives in pieces from being read half, such as
    // "43" of "43127".
    if (!readProcessUntil(process, out, [](const QByteArray &o) { return o.contains('\n'); },
                          QStringLiteral("the stand-in service's port"), 60000))
        return {};
    // Text that is not a number gives 0 as well, and so counts as not started.
    const uint port = out.left(out.indexOf('\n')).trimmed().toUInt();
    if (port == 0)
        return {};
    const QString base = QStringLiteral("https://%1:%2").arg(address).arg(port);
    NetStream::setExtraCaFile(caFile);
    const QString ini = QDir(folder).filePath(QStringLiteral("Online.ini"));
    QFile f(ini);
    if (!f.open(QIODevice::WriteOnly)
        || f.write(QStringLiteral("[GTokens]\r\nClientId=tolvar-test\r\nAuthorizeUrl=%1/authorize\r\n"
                                  "TokenUrl=%1/token\r\nApiUrl=%1\r\n")
                       .arg(base)
                       .toUtf8())
               < 0)
        return {};
    // Closing flushes the buffered text, so the file is complete before the settings point to it.
    f.close();
    setOnlineSettingsFile(ini);
    setTokenFolder(QDir(folder).filePath(QStringLiteral("tokens")));
    return base;
}

StandInService::~StandInService()
{
    // These are set to empty, not to the values from before start(), even when start() failed
    // early.
    setOnlineSettingsFile({});
    setTokenFolder({});
    NetStream::setExtraCaFile({});
    if (process.state() == QProcess::NotRunning)
        return;
    process.closeWriteChannel();
    if (!process.waitForFinished(5000))
        process.kill();
}
