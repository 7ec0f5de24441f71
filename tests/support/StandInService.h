#pragma once
// The online stand-in of tests/servers (oauthserver.py): a GET that trusts the run's CA and a real sign-in
// whose "browser" follows the stand-in's automatic consent.
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Waits up to 10 s; redirects are not followed (the sign-in reads them). The caller frees the reply.
QNetworkReply *standInGet(QNetworkAccessManager &net, const QUrl &url, const QString &token = {});

// Signs in to the "GTokens" service; the tokens land in the user's token store. The access token, or empty.
QString standInSignIn();
