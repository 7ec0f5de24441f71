/*
 * Signs a user in through the browser and keeps the resulting tokens in one JSON file, with an
 * object per section. OnlineAccess chooses the way by what is stored: a live access token is
 * handed out directly, a refresh token goes through OAuthSignIn::refresh, and otherwise
 * OAuthSignIn::start opens the browser and readRedirect waits for the answer on a local port. Both
 * OAuthSignIn ways meet in requestTokens, which saves the tokens before it signals them. The store
 * and the log share one lock, but the path settings and the logging switch are set without it, so
 * set them before other threads come in.
 */
#include "platform/OnlineAuth.h"

#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/NetRequests.h"
#include "platform/SaveFile.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <sys/stat.h>

#include <algorithm>

namespace Platform {

namespace {

QString g_settingsFile;
QString g_tokenFolder;
bool g_logging = false;
// Held by loadTokens, saveTokens and tokenLog for their whole file access. It is not recursive:
// none of the three may be called while it is held, which is why readTokenFile takes no lock
// itself.
QMutex g_tokenLock;

constexpr qint64 kMaxTokenFile = 256 * 1024;
// A longer JSON answer is cut here, no longer parses and so ends in failed().
constexpr qint64 kMaxTokenReply = 64 * 1024;
constexpr int kMaxRedirectRequest = 16 * 1024;

// The buffer is filled as 32-bit words, so the count must be a multiple of 4. A multiple of 3 as
// well uses each base64 character fully: 24 bytes give 32 characters, 48 give 64.
QString randomUrlSafe(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    // The system generator is the operating system's cryptographic source; state and verifier must
    // not be predictable, so a seeded generator would not do.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(raw.data()),
                                         reinterpret_cast<quint32 *>(raw.data() + bytes));
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The token folder made 0700 (also when it existed with wider rights).
QString tokenFolder()
{
    // Runs on each path lookup, so the folder is made again if it was deleted and its rights are
    // reset before the file is touched.
    QString folder = g_tokenFolder;
    if (folder.isEmpty())
        folder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(QStringLiteral("Tolvar/Online"));
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

// Call with g_tokenLock held. A file that is missing, too large or not a JSON object gives an
// empty object, which loadTokens turns into empty tokens.
QJsonObject readTokenFile()
{
    QFile file(tokenFileName());
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxTokenFile)
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A parameter of the redirect's query as the service encoded it (a form encoding: "+" is a blank).
QString redirectParameter(const QUrl &target, const QString &name)
{
    const QByteArray query = target.query(QUrl::FullyEncoded).toLatin1();
    // Split before decoding, so an encoded "&" (%26) inside a value does not end it.
    for (const QByteArray &pair : query.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        QByteArray key = pair.left(eq < 0 ? pair.size() : eq), value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // The plus signs go before the percent decoding, so an encoded plus survives: "a%2Bb+c"
        // becomes "a%2Bb c" and then "a+b c".
        key.replace('+', ' ');
        value.replace('+', ' ');
        if (QString::fromUtf8(QByteArray::fromPercentEncoding(key)) == name)
            return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
    }
    // The first match wins; a name that is absent gives a null string, which the callers cannot
    // tell from an empty value and treat alike.
    return QString();
}

} // namespace

void setOnlineSettingsFile(const QString &path)
{
    g_settingsFile = path;
}

OnlineService onlineService(const QString &section)
{
    OnlineService s;
    s.section = section;
    // Without the file the result holds just the section name, so configured() is false and
    // callers need no separate check for a missing file.
    const QString path = g_settingsFile.isEmpty() ? QDir(commonDataFolder()).filePath(QStringLiteral("Online.ini")) : g_settingsFile;
    if (!QFileInfo::exists(path))
        return s;
    IniFile ini(path);
    s.clientId = ini.readString(section, QStringLiteral("ClientId")).trimmed();
    s.clientSecret = ini.readString(section, QStringLiteral("ClientSecret")).trimmed();
    // A refused address comes back as an empty, invalid QUrl. For AuthorizeUrl or TokenUrl that
    // makes configured() false; ApiUrl is not part of that test, so its user has to check it.
    const auto url = [&](const char *key) {
        const QUrl u(ini.readString(section, QString::fromLatin1(key)).trimmed());
        // Tokens travel only over https; plain http is for a service on this machine.
        if (u.scheme() == QLatin1String("https") || (u.scheme() == QLatin1String("http") && (u.host() == QLatin1String("127.0.0.1") || u.host() == QLatin1String("localhost"))))
            return u;
        return QUrl();
    };
    s.authorizeUrl = url("AuthorizeUrl");
    s.tokenUrl = url("TokenUrl");
    s.apiUrl = url("ApiUrl");
    s.scopes = ini.readString(section, QStringLiteral("Scopes")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return s;
}

void setTokenFolder(const QString &folder)
{
    g_tokenFolder = folder;
}

QString tokenFileName()
{
    return QDir(tokenFolder()).filePath(QStringLiteral("Tokens.json"));
}

QString tokenLogName()
{
    return QDir(tokenFolder()).filePath(QStringLiteral("Tokens.log"));
}

OnlineTokens loadTokens(const QString &section)
{
    QMutexLocker lock(&g_tokenLock);
    // An unknown section runs through as an empty object: both tokens are empty and expires is
    // invalid, the same as a section never saved.
    const QJsonObject o = readTokenFile().value(section).toObject();
    OnlineTokens t;
    t.accessToken = o.value(QStringLiteral("access_token")).toString();
    t.refreshToken = o.value(QStringLiteral("refresh_token")).toString();
    t.expires = QDateTime::fromString(o.value(QStringLiteral("expires")).toString(), Qt::ISODate);
    return t;
}

bool saveTokens(const QString &section, const OnlineTokens &tokens)
{
    // The lock spans reading and writing, since the whole file is rewritten: two threads saving
    // different sections would otherwise overwrite each other's change. It does not reach other
    // processes.
    QMutexLocker lock(&g_tokenLock);
    QJsonObject all = readTokenFile();
    // Saving empty tokens removes the section; clearTokens relies on this.
    if (tokens.isEmpty()) {
        all.remove(section);
    } else {
        QJsonObject o;
        o.insert(QStringLiteral("access_token"), tokens.accessToken);
        o.insert(QStringLiteral("refresh_token"), tokens.refreshToken);
        // An unknown expiry is left out and reads back as invalid. A known one is written in UTC
        // with its "Z", so a change of time zone does not shift it.
        if (tokens.expires.isValid())
            o.insert(QStringLiteral("expires"), tokens.expires.toUTC().toString(Qt::ISODate));
        all.insert(section, o);
    }
    return saveFileAtomically(tokenFileName(), QJsonDocument(all).toJson(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void clearTokens(const QString &section)
{
    saveTokens(section, {});
}

void setTokenLogging(bool on)
{
    g_logging = on;
}

namespace {

// The forms a secret takes on its way: as it is, percent-encoded (either case of hex digits, a blank as
// "+" in a form body, encoded twice), and as a JSON string escapes it.
QStringList secretForms(const QString &secret)
{
    // For the secret "a b/c" the list holds among others "a%20b%2Fc", "a+b%2Fc", the doubly
    // encoded "a%2520b%252Fc" and the JSON spelling "a b\/c".
    QStringList forms{secret};
    const QString pct = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    forms << pct << pct.toLower() << QString(pct).replace(QLatin1String("%20"), QLatin1String("+"))
          << QString::fromLatin1(QUrl::toPercentEncoding(pct));
    // QJsonDocument takes an array or object at the top, so the string is wrapped in an array to
    // get it escaped, and the two characters at either end are cut off again.
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray{secret}).toJson(QJsonDocument::Compact));
    json = json.mid(2, json.size() - 4); // ["..."]
    forms << json << QString(json).replace(QLatin1String("/"), QLatin1String("\\/"));
    forms.removeDuplicates();
    // Longest first, so a form that holds another is replaced whole.
    std::sort(forms.begin(), forms.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return forms;
}

} // namespace

QString maskSecrets(QString text, const QStringList &secrets)
{
    // The values the caller knows, in every form they may have been written in.
    for (const QString &secret : secrets) {
        if (secret.size() < 6)
            continue; // too short to find without masking ordinary words; the names below still mask it
        for (const QString &form : secretForms(secret))
            text.replace(form, QStringLiteral("***"));
    }
    // The value after a secret's name, whatever its characters: a quoted value to its closing quote (a
    // backslash escapes), any other to the next blank or "&". The name and its separator may be
    // percent-encoded (a query inside an address).
    static const QRegularExpression named(
        QStringLiteral(R"re((?:(?<![A-Za-z0-9])|(?<=%[0-9A-Fa-f]{2}))((?:access|refresh|id)(?:_|%5F)token|code(?:(?:_|%5F)verifier)?|client(?:_|%5F)secret|state|password))re"
                       R"re(((?:\\?["']|%2[27])?\s*(?:[:=]|%3[AD])\s*))re"
                       R"re((\\?"(?:[^"\\]|\\.)*(?:\\?"|$)|'[^']*(?:'|$)|%2[27](?:(?!%2[27]).)*(?:%2[27]|$)|[^\s&]+))re"),
        QRegularExpression::CaseInsensitiveOption);
    // Name and separator stay, the value goes with its quotes: {"access_token":"abc"} becomes
    // {"access_token":***}. An encoded "&" does not end an unquoted value, so
    // "code%3Dab%26state%3Dcd" becomes "code%3D***". A name without a separator, as in
    // "grant_type=refresh_token&", is left alone.
    text.replace(named, QStringLiteral("\\1\\2***"));
    // Authorization headers: everything after the scheme is the credential.
    static const QRegularExpression scheme(QStringLiteral(R"re(\b(Bearer|Basic)\s+\S+)re"), QRegularExpression::CaseInsensitiveOption);
    text.replace(scheme, QStringLiteral("\\1 ***"));
    return text;
}

// Callers pass the raw text; the masking happens here, just before the write. A log that cannot be
// opened is skipped silently, so logging never stops a sign-in.
void tokenLog(const QString &line, const QStringList &secrets)
{
    if (!g_logging)
        return;
    QMutexLocker lock(&g_tokenLock);
    const QString name = tokenLogName();
    QFile file(name);
    if (!file.open(QIODevice::Append | QIODevice::WriteOnly))
        return;
    // Set before the first write, so a file just created under a wide umask holds no text yet when
    // its rights are narrowed.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write((QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') + maskSecrets(line, secrets) + QLatin1Char('\n')).toUtf8());
}

QString pkceVerifier()
{
    return randomUrlSafe(48); // 64 characters, inside the allowed 43..128
}

QString pkceChallenge(const QString &verifier)
{
    // The hash is taken over the verifier's characters, not the random bytes behind them, because
    // the service repeats it on the code_verifier text that requestTokens sends. The 32-byte
    // digest gives 43 characters.
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

OAuthSignIn::OAuthSignIn(OnlineService service, QObject *parent)
    : QObject(parent), m_service(std::move(service)), m_opener([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    // As a child it is deleted with this object, and its unfinished replies with it.
    m_net = new QNetworkAccessManager(this);
}

OAuthSignIn::~OAuthSignIn() = default;

// 0 before start(), and again once the redirect was taken, because a closed server reports no
// port.
quint16 OAuthSignIn::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

bool OAuthSignIn::start()
{
    if (!m_service.configured())
        return false;
    // A repeated start() gives up the earlier attempt: its port closes, and the new state below
    // makes its redirect worthless.
    delete m_server;
    m_server = new QTcpServer(this);
    // Port 0: the system gives a free port from its high range; only this machine can reach it.
    if (!m_server->listen(QHostAddress::LocalHost, 0)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QTcpServer::newConnection, this, &OAuthSignIn::readRedirect);
    // State, verifier and redirect address are kept as members because they are needed again after
    // the browser returns: state is compared, and the other two go into the token request, where
    // the address must equal the one sent here.
    m_state = randomUrlSafe(24);
    m_verifier = pkceVerifier();
    m_redirect = QStringLiteral("http://127.0.0.1:%1/").arg(m_server->serverPort());
    QUrl url = m_service.authorizeUrl;
    // Starts from the address's own query, so parameters already set in AuthorizeUrl are kept.
    QUrlQuery q(url);
    q.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    q.addQueryItem(QStringLiteral("client_id"), m_service.clientId);
    q.addQueryItem(QStringLiteral("redirect_uri"), m_redirect);
    if (!m_service.scopes.isEmpty())
        q.addQueryItem(QStringLiteral("scope"), m_service.scopes.join(QLatin1Char(' ')));
    q.addQueryItem(QStringLiteral("state"), m_state);
    q.addQueryItem(QStringLiteral("code_challenge"), pkceChallenge(m_verifier));
    q.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    url.setQuery(q);
    tokenLog(QStringLiteral("%1: Anmeldung gestartet, Rückleitung an %2").arg(m_service.section, m_redirect));
    // Comes last: the port is listening and the state is set by now, so even a very quick redirect
    // finds both.
    m_opener(url);
    return true;
}

void OAuthSignIn::readRedirect()
{
    // One newConnection signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *socket = m_server ? m_server->nextPendingConnection() : nullptr) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // The request line may arrive in parts. Until its line end is there nothing is read,
            // and the next readyRead tries again; more than the bound in the buffer drops the
            // connection.
            if (socket->bytesAvailable() > kMaxRedirectRequest || !socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxRedirectRequest)
                    socket->abort();
                return;
            }
            // "GET /?code=x&state=y HTTP/1.1" splits into three parts, and the second is the
            // target. A line with fewer than two gives an empty address and is turned away below.
            const QList<QByteArray> request = socket->readLine(kMaxRedirectRequest).trimmed().split(' ');
            const QUrl target(request.size() >= 2 ? QString::fromLatin1(request.at(1)) : QString());
            const QString code = redirectParameter(target, QStringLiteral("code"));
            // The test for an empty m_state matters: after a redirect was taken it is cleared, and
            // a request without a state parameter would then compare equal.
            const bool stateOk = !m_state.isEmpty() && redirectParameter(target, QStringLiteral("state")) == m_state;
            const bool ok = stateOk && !code.isEmpty();
            const QByteArray page = ok ? QByteArrayLiteral("<html><body>Anmeldung abgeschlossen. Sie k&ouml;nnen dieses Fenster schlie&szlig;en.</body></html>")
                                       : QByteArrayLiteral("<html><body>Anmeldung abgelehnt.</body></html>");
            socket->write("HTTP/1.1 " + QByteArray(ok ? "200 OK" : "400 Bad Request")
                          + "\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(page.size()) + "\r\n\r\n" + page);
            // Closes after the pending bytes are written, so the page still reaches the browser.
            socket->disconnectFromHost();
            if (request.size() < 2 || target.path() != QLatin1String("/"))
                return; // e.g. the browser's icon request
            // Anyone on this machine can reach the port: a request without our state is turned away and
            // otherwise ignored, so it cannot end the sign-in that the browser is still doing.
            if (!stateOk) {
                tokenLog(QStringLiteral("%1: Rückleitung mit falschem state abgewiesen").arg(m_service.section));
                return;
            }
            // The state matched, so this is the service's reply to our own request; without a code
            // it means the sign-in was refused.
            if (code.isEmpty()) {
                emit failed(QStringLiteral("Zugriff verweigert"));
                return;
            }
            // One redirect per sign-in: a second one finds no state any more.
            m_state.clear();
            // Closed but not deleted: the socket whose signal is running is a child of the server
            // and would be destroyed in the middle of this handler. Accepted connections stay open
            // and finish their page.
            m_server->close();
            requestTokens({{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                           {QStringLiteral("code"), code},
                           {QStringLiteral("redirect_uri"), m_redirect},
                           {QStringLiteral("code_verifier"), m_verifier}});
        });
    }
}

// False means that nothing was sent and no signal will follow, so the caller must go on by itself.
bool OAuthSignIn::refresh()
{
    const OnlineTokens stored = loadTokens(m_service.section);
    if (!m_service.configured() || stored.refreshToken.isEmpty())
        return false;
    requestTokens({{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                   {QStringLiteral("refresh_token"), stored.refreshToken}});
    return true;
}

void OAuthSignIn::requestTokens(const QList<QPair<QString, QString>> &form)
{
    QList<QPair<QString, QString>> fields = form;
    fields.append({QStringLiteral("client_id"), m_service.clientId});
    if (!m_service.clientSecret.isEmpty())
        fields.append({QStringLiteral("client_secret"), m_service.clientSecret});
    QByteArray bytes;
    // Values are percent-encoded so that "&", "=" or "+" in a token cannot break the form; the
    // keys are plain literals and need none. A refresh starts like
    // "grant_type=refresh_token&refresh_token=a%2Fb".
    for (const auto &[key, value] : fields)
        bytes += (bytes.isEmpty() ? "" : "&") + key.toLatin1() + '=' + QUrl::toPercentEncoding(value);
    // The body carries the code, the refresh token or the client secret: no redirect takes it elsewhere.
    QNetworkRequest request = CredentialRequest(m_service.tokenUrl, {}, 30000);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // Built by exclusion: a field added later counts as secret unless it is named here.
    QStringList secrets;
    for (const auto &[key, value] : fields)
        if (key != QLatin1String("grant_type") && key != QLatin1String("redirect_uri") && key != QLatin1String("client_id"))
            secrets << value;
    // All three values go in with one arg() call, so a percent sequence such as %2F in the address
    // or body is not taken for a place marker.
    tokenLog(QStringLiteral("%1: POST %2 %3").arg(m_service.section, m_service.tokenUrl.toString(), QString::fromLatin1(bytes)), secrets);
    QNetworkReply *reply = m_net->post(request, bytes);
    // With this object as context the handler does not run after its destruction. The secrets are
    // copied in because the answer may repeat them.
    connect(reply, &QNetworkReply::finished, this, [this, reply, secrets] {
        reply->deleteLater();
        // Without any HTTP answer, as on a timeout or refused connection, the attribute is missing
        // and the status becomes 0.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray answer = reply->read(kMaxTokenReply);
        const QJsonObject o = QJsonDocument::fromJson(answer).object();
        QStringList known = secrets;
        for (const QString &key : o.keys())
            if (o.value(key).isString())
                known << o.value(key).toString();
        // The tokens from before this answer are masked too; saveTokens runs further down, so the
        // store still holds the old ones.
        known << loadTokens(m_service.section).refreshToken << loadTokens(m_service.section).accessToken;
        known.removeAll(QString());
        // Every string of the answer counts as secret except the few plain ones worth seeing.
        for (const char *plain : {"token_type", "error", "error_description", "scope"})
            known.removeAll(o.value(QLatin1String(plain)).toString());
        tokenLog(QStringLiteral("%1: Antwort %2 %3").arg(m_service.section).arg(status).arg(QString::fromUtf8(answer)), known);
        OnlineTokens tokens;
        tokens.accessToken = o.value(QStringLiteral("access_token")).toString();
        if (status != 200 || tokens.accessToken.isEmpty()) {
            // Failure leaves the store untouched. 400 and 401 are reported as a refusal; the rest,
            // including status 0 and a 200 without an access token, get the general message with
            // the number.
            emit failed(status == 400 || status == 401 ? QStringLiteral("Zugriff verweigert")
                                                       : QStringLiteral("Der Dienst antwortet nicht wie erwartet (HTTP %1).").arg(status));
            return;
        }
        tokens.refreshToken = o.value(QStringLiteral("refresh_token")).toString();
        // saveTokens replaces the whole section, so an empty value here would lose the stored
        // refresh token.
        if (tokens.refreshToken.isEmpty())
            tokens.refreshToken = loadTokens(m_service.section).refreshToken; // a refresh may not send a new one
        // A missing or non-numeric value gives 0 and leaves expires invalid, which connectService
        // takes as still usable. 3600 means one hour from now by this machine's clock.
        const int seconds = o.value(QStringLiteral("expires_in")).toInt();
        if (seconds > 0)
            tokens.expires = QDateTime::currentDateTimeUtc().addSecs(seconds);
        // Saved before the signal, so a receiver that reads the store can already find the new
        // tokens.
        saveTokens(m_service.section, tokens);
        emit tokensReceived(tokens);
    });
}

QString onlineNotConfiguredText()
{
    return QStringLiteral("Kann mit der Anwendungs-IDs keine Verbindung vornehmen");
}

OnlineAccess::OnlineAccess(OnlineService service, QObject *parent) : QObject(parent), m_service(std::move(service))
{
}

void OnlineAccess::connectService()
{
    if (!m_service.configured()) {
        // Queued, so that the signal comes after connectService() has returned, as it does on the
        // ways through the network, and callers may connect their slots afterwards.
        QMetaObject::invokeMethod(this, [this] { emit failed(onlineNotConfiguredText()); }, Qt::QueuedConnection);
        return;
    }
    // A token of unknown expiry counts as valid until the service refuses it, and then renew() is
    // the way on. With a known one, 50 seconds left leads to a refresh and 90 seconds left hands
    // the token out.
    const OnlineTokens stored = loadTokens(m_service.section);
    // A token that ends within the next minute is refreshed first.
    if (!stored.accessToken.isEmpty() && (!stored.expires.isValid() || stored.expires > QDateTime::currentDateTimeUtc().addSecs(60))) {
        const QString token = stored.accessToken;
        QMetaObject::invokeMethod(this, [this, token] { emit ready(token); }, Qt::QueuedConnection);
        return;
    }
    if (stored.refreshToken.isEmpty()) {
        startSignIn();
        return;
    }
    // Deleted later and not at once, since a receiver of this object's own signals may have called
    // here through renew().
    if (m_auth)
        m_auth->deleteLater();
    m_auth = new OAuthSignIn(m_service, this);
    connect(m_auth, &OAuthSignIn::tokensReceived, this, [this](const OnlineTokens &t) { emit ready(t.accessToken); });
    // A failed refresh is not reported, whatever its cause: the interactive sign-in takes over and
    // its result is what the caller hears.
    connect(m_auth, &OAuthSignIn::failed, this, [this] { startSignIn(); });
    // refresh() reads the store again and returns false if the refresh token has gone since the
    // check above; no signal would come then.
    if (!m_auth->refresh())
        startSignIn();
}

void OnlineAccess::renew()
{
    OnlineTokens stored = loadTokens(m_service.section);
    // The refresh token stays, so connectService() tries it first. If there is none, the tokens
    // are now empty, the save removes the section and the sign-in starts.
    stored.accessToken.clear();
    saveTokens(m_service.section, stored);
    connectService();
}

void OnlineAccess::startSignIn()
{
    // The old sign-in object may be the sender of the signal that led here.
    if (m_auth)
        m_auth->deleteLater();
    m_auth = new OAuthSignIn(m_service, this);
    // An unset opener must not be passed on, as it would replace the default that opens the system
    // browser.
    if (m_opener)
        m_auth->setBrowserOpener(m_opener);
    connect(m_auth, &OAuthSignIn::tokensReceived, this, [this](const OnlineTokens &t) { emit ready(t.accessToken); });
    // Nothing is left to try after this, so a failure here goes to the caller, unlike that of a
    // refresh.
    connect(m_auth, &OAuthSignIn::failed, this, &OnlineAccess::failed);
    // Set before the attempt and not reset in this class, so it also stays true when start()
    // fails.
    m_signInStarted = true;
    if (!m_auth->start())
        QMetaObject::invokeMethod(this, [this] { emit failed(QStringLiteral("Die Anmeldung konnte nicht gestartet werden.")); },
                                  Qt::QueuedConnection);
}

} // namespace Platform
