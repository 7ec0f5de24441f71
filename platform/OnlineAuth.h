#pragma once
// Sign-in to online services (OAuth 2.0 authorization code with PKCE) and the per-user token store.
// The services' addresses and client IDs are installation settings ("Online.ini" in the common data
// folder, one section per token section); none is built in, so an empty section leaves the service off.
#include <QDateTime>
#include <functional>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkAccessManager;
class QTcpServer;

namespace Platform {

struct OnlineService
{
    QString section; // token section, e.g. "GTokens"
    QString clientId;
    QString clientSecret; // optional; public clients with PKCE need none
    QUrl authorizeUrl;
    QUrl tokenUrl;
    QUrl apiUrl;
    QStringList scopes;
    bool configured() const { return !clientId.isEmpty() && authorizeUrl.isValid() && tokenUrl.isValid(); }
};

// The installation's settings of one service; the file may be named by setOnlineSettingsFile (tests).
OnlineService onlineService(const QString &section);
void setOnlineSettingsFile(const QString &path); // empty: "Online.ini" in the common data folder

struct OnlineTokens
{
    QString accessToken;
    QString refreshToken;
    QDateTime expires; // invalid: unknown
    bool isEmpty() const { return accessToken.isEmpty() && refreshToken.isEmpty(); }
};

// The token store: one file per user in a folder only the user can enter (0700), the file itself 0600 and
// replaced atomically. The folder may be set by tests; by default it is the user's config folder.
void setTokenFolder(const QString &folder);
QString tokenFileName();
OnlineTokens loadTokens(const QString &section);
bool saveTokens(const QString &section, const OnlineTokens &tokens);
void clearTokens(const QString &section);
// The token log (only when logging is on): every token, code and secret is masked before it is written,
// by its name (any value after it) and, for the values the caller knows, in any encoding.
QString tokenLogName();
void setTokenLogging(bool on);
void tokenLog(const QString &line, const QStringList &secrets = {});
QString maskSecrets(QString text, const QStringList &secrets = {});

// The PKCE pair: a random verifier and its S256 challenge.
QString pkceVerifier();
QString pkceChallenge(const QString &verifier);

// One interactive sign-in: listens on 127.0.0.1 on a free high port, opens the system browser at the
// service's authorize address with state and PKCE, takes the redirect, checks state, trades the code for
// tokens and saves them. The browser opener may be replaced (tests follow the address themselves).
class OAuthSignIn : public QObject
{
    Q_OBJECT
public:
    explicit OAuthSignIn(OnlineService service, QObject *parent = nullptr);
    ~OAuthSignIn() override;
    using BrowserOpener = std::function<void(const QUrl &)>;
    void setBrowserOpener(BrowserOpener opener) { m_opener = std::move(opener); }
    bool start(); // false when not configured or no port could be had
    quint16 port() const;
    // Uses the stored refresh token; tokensReceived or failed follow.
    bool refresh();

signals:
    void tokensReceived(const Platform::OnlineTokens &tokens);
    void failed(const QString &message); // German

private:
    void readRedirect();
    void requestTokens(const QList<QPair<QString, QString>> &form);

    OnlineService m_service;
    BrowserOpener m_opener;
    QTcpServer *m_server = nullptr;
    QNetworkAccessManager *m_net = nullptr;
    QString m_state;
    QString m_verifier;
    QString m_redirect;
};

// Gets a usable access token for a service: the stored one while it is valid, else a refresh with the
// stored refresh token, else an interactive sign-in. ready or failed follows every connectService().
class OnlineAccess : public QObject
{
    Q_OBJECT
public:
    explicit OnlineAccess(OnlineService service, QObject *parent = nullptr);
    void setBrowserOpener(OAuthSignIn::BrowserOpener opener) { m_opener = std::move(opener); }
    void connectService();
    // After a refused token: forget it and ask again (refresh, then sign-in).
    void renew();
    bool signInStarted() const { return m_signInStarted; }
    const OnlineService &service() const { return m_service; }

signals:
    void ready(const QString &accessToken);
    void failed(const QString &message); // German

private:
    void startSignIn();

    OnlineService m_service;
    OAuthSignIn::BrowserOpener m_opener;
    OAuthSignIn *m_auth = nullptr;
    bool m_signInStarted = false;
};

// The message shown when a service is not set up for this installation.
QString onlineNotConfiguredText();

} // namespace Platform
Q_DECLARE_METATYPE(Platform::OnlineTokens)
