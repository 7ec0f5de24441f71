/*
 * Turns proxy text into a checked host and port, and hands the stored proxy to a network manager.
 * The environment variant only finds the text; ProposeProxy then strips it down step by step until
 * host:port is left.
 */
#include "shell/settings/ProxySettings.h"

#include "core/UnitMainIni.h"

#include <QNetworkAccessManager>
#include <QUrl>

bool ValidProxyPort(const QString &port)
{
    if (port.isEmpty())
        return true;
    bool ok = false;
    const int n = port.toInt(&ok);
    return ok && n >= 1 && n <= 65535;
}

bool ProposeProxy(const QString &list, QString *host, int *port)
{
    QString text = list.trimmed();
    // "https=" cannot match here, because its "s" stands before the "=": "https=a:1;http=b:8080"
    // gives "b:8080".
    const int http = text.indexOf(QStringLiteral("http="), 0, Qt::CaseInsensitive);
    if (http >= 0) {
        text = text.mid(http + 5);
        const int semicolon = text.indexOf(QLatin1Char(';'));
        text = semicolon >= 0 ? text.left(semicolon) : text.section(QLatin1Char(' '), 0, 0);
    } else {
        text = text.section(QLatin1Char(';'), 0, 0).section(QLatin1Char(' '), 0, 0);
    }
    // A URL form: the scheme and any user name or password are left out.
    const int scheme = text.indexOf(QStringLiteral("://"));
    if (scheme >= 0)
        text = text.mid(scheme + 3);
    // The last "@" counts, so a password that itself contains one is still cut off whole.
    const int at = text.lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        text = text.mid(at + 1);
    text = text.section(QLatin1Char('/'), 0, 0);
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    const QString h = text.left(colon);
    bool ok = false;
    const int p = text.mid(colon + 1).toInt(&ok);
    // The outputs are written only past this test, so the caller's values stay untouched when the
    // result is false.
    if (!ok || p <= 0 || p > 65535 || h.isEmpty())
        return false;
    *host = h;
    *port = p;
    return true;
}

bool ProposeProxyFromEnvironment(QString *host, int *port)
{
    for (const char *name : {"http_proxy", "HTTP_PROXY"}) {
        const QString value = qEnvironmentVariable(name);
        // The first variable that is not empty decides, even when its text yields no proposal.
        if (!value.isEmpty())
            return ProposeProxy(value, host, port);
    }
    return false;
}

void ApplyProxySettings(QNetworkAccessManager *manager)
{
    if (manager)
        manager->setProxy(ConfiguredProxy());
}
