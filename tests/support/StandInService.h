#pragma once
// The online stand-in of tests/servers (oauthserver.py): a GET that trusts the run's CA and a real sign-in
// whose "browser" follows the stand-in's automatic consent.
#include <QProcess>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Waits up to 10 s; redirects are not followed (the sign-in reads them). The caller frees the reply.
QNetworkReply *standInGet(QNetworkAccessManager &net, const QUrl &url, const QString &token = {});

// Puts a file on the stand-in's plain web site (served as base + "/site/" + name); false when refused.
bool standInPutSiteFile(const QString &base, const QString &name, const QByteArray &bytes);

// Signs in to the "GTokens" service; the tokens land in the user's token store. The access token, or empty.
QString standInSignIn();

// The stand-in running for one test: started with the run's server certificate at address, its "GTokens"
// service written to Online.ini in folder, the settings, token store and CA pointed there. The destructor
// stops it and points them back.
class StandInService
{
public:
    ~StandInService();
    // The service's base URL, or empty when it did not start.
    QString start(const QString &address, const QString &serverRoot, const QString &caFile, const QString &folder);
    QProcess process;
};
