#include "StandInService.h"

#include "platform/NetStream.h"
#include "platform/OnlineAuth.h"

#include <QEventLoop>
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
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply *reply = net.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return reply;
}

QString standInSignIn()
{
    OAuthSignIn auth(onlineService(QStringLiteral("GTokens")));
    QNetworkAccessManager browser;
    auth.setBrowserOpener([&](const QUrl &url) {
        QTimer::singleShot(0, &browser, [&, url] {
            QNetworkReply *consent = standInGet(browser, url);
            const QUrl back(QString::fromUtf8(consent->rawHeader("Location")));
            consent->deleteLater();
            standInGet(browser, back)->deleteLater();
        });
    });
    QSignalSpy received(&auth, &OAuthSignIn::tokensReceived);
    if (!auth.start() || !received.wait(20000))
        return {};
    return received.at(0).at(0).value<OnlineTokens>().accessToken;
}
