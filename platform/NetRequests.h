#pragma once
// HTTP requests of the program's online services: one trust (the system store plus the extra CA file of the
// mail connections) and credentials that stay with the host they were issued for.
#include <QByteArray>
#include <QNetworkRequest>
#include <QUrl>

namespace Platform {

// Adds the installation's extra CA file (TOLVAR_EXTRA_CA or the setting) to the request's trust.
void TrustExtraCa(QNetworkRequest &request);

// A request that carries a credential: an "Authorization" value (empty for none) or a secret in its body.
// No redirect is followed, so the credential never reaches another scheme, host or port; the reply ends
// with the 3xx status, which the caller reports as the service's error.
QNetworkRequest CredentialRequest(const QUrl &url, const QByteArray &authorization, int timeoutMs);

} // namespace Platform
