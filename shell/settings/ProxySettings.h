#pragma once
// The HTTP proxy of the program (section "Proxy" of the main settings file): checks of the dialog's
// values, the proposal from the desktop's proxy setting, and the proxy given to each network manager
// of the program (never set for the whole application).
#include <QNetworkProxy>
#include <QString>

class QNetworkAccessManager;

// A port the dialog may store: empty (no proxy) or 1 to 65535.
bool ValidProxyPort(const QString &port);

// Host and port proposed from a proxy list: "http=host:port;https=..." takes the http entry, a single
// "host:port" (with or without "http://") is taken as it is. User names and passwords in the text are
// never taken over. False when nothing can be proposed.
bool ProposeProxy(const QString &list, QString *host, int *port);
// The same from the desktop's setting (the http_proxy / HTTP_PROXY variables).
bool ProposeProxyFromEnvironment(QString *host, int *port);

// Gives the manager the stored proxy (ConfiguredProxy of the main settings).
void ApplyProxySettings(QNetworkAccessManager *manager);
