#include "platform/NetRequests.h"

#include "platform/NetStream.h"

#include <QSslCertificate>
#include <QSslConfiguration>

namespace Platform {

void TrustExtraCa(QNetworkRequest &request)
{
    const QString ca = NetStream::extraCaFile();
    if (ca.isEmpty())
        return;
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(QSslCertificate::fromPath(ca));
    request.setSslConfiguration(ssl);
}

QNetworkRequest CredentialRequest(const QUrl &url, const QByteArray &authorization, int timeoutMs)
{
    QNetworkRequest request(url);
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    // Qt keeps the request's headers (and re-sends a 307's body) when it follows a redirect itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    TrustExtraCa(request);
    return request;
}

} // namespace Platform
