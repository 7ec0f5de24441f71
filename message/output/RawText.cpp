/*
 * Turns message bytes into showable text, tests a mail header against DNS blacklists and fetches a
 * text over HTTP. The header lines cut from a text and the zones of the ini file are the two
 * inputs of the blacklist check, which blocks and returns one filled result. The download is
 * asynchronous: start sends the request, its outcomes all run through end, and end emits the
 * closing signal. Limits have to be set before start, because the time-out is read there.
 */
#include "message/output/RawText.h"

#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/NetRequests.h"
#include "transport/SpamCheck.h"
#include "transport/SpamThread.h"
#include "transport/rules/SpamSettingsFile.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

QString RawBytesToText(const QByteArray &bytes)
{
    // The decision covers the whole text: one invalid sequence, such as a lone byte E4 between
    // ASCII letters, makes everything be decoded again with the code page. Assigning to a QString
    // runs the decoding, so hasError has to be asked after it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = Platform::fromAnsi(bytes);
    text.replace(QChar(0), QChar(0x2400));
    return text;
}

QStringList BlacklistZonesFromIni(const QString &iniPath)
{
    QStringList zones;
    for (const TSpamService &service : LoadSpamServices(iniPath))
        if (!service.Zone.isEmpty())
            zones << service.Zone;
    return zones;
}

// Only "\r\n" and "\n" end a line. "A: 1\r\nB: 2\r\n\r\nText" gives two lines; a text starting
// with an empty line gives none. A line of blanks is not empty and does not end the header, and
// folded continuation lines stay separate entries.
QStringList HeaderLinesOfText(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines;
    for (const QString &line : t.split(u'\n')) {
        if (line.isEmpty())
            break;
        lines << line;
    }
    return lines;
}

TBlacklistResult CheckHeaderBlacklist(const QStringList &headerLines, const QStringList &zones,
                                      int timeoutSeconds)
{
    TBlacklistResult r;
    if (zones.isEmpty()) {
        r.message = QStringLiteral("Nichts geprüft: Es ist keine Blacklist eingetragen, gegen die geprüft werden kann.");
        return r;
    }
    // Only IPv4 addresses of the "Received:" lines are looked up.
    QStringList addresses;
    // This list only serves the early exit and the user's message; the lookup below gets the
    // header lines themselves. An address named by several lines appears once.
    for (const QString &text : ReceivedBracketTexts(headerLines))
        if (IsIPv4Text(text) && !addresses.contains(text))
            addresses << text;
    if (addresses.isEmpty()) {
        r.message = QStringLiteral("Nichts geprüft: Die \"Received:\"-Zeilen des Nachrichtenkopfs nennen keine IPv4-Adresse.");
        return r;
    }
    TSpamCheck check;
    check.TimeOut = timeoutSeconds;
    QStringList answered, silent;
    for (const QString &zone : zones) {
        r.zone = zone;
        const int result = check.CheckHeaders(headerLines, zone);
        // The first listing ends the loop, so later zones are not asked and r.zone stays at the
        // one that listed the address.
        if (result > 0) {
            r.result = result;
            r.ip = check.ListedIP;
            r.message = QStringLiteral("SPAM Result=%1 - IP:%2 - %3").arg(result).arg(r.ip, zone);
            r.logLine = QStringLiteral("SPAM Result=%1 IP:%2 %3").arg(result).arg(r.ip, zone);
            return r;
        }
        (check.TimedOut ? silent : answered) << zone;
    }
    const QString checked = (addresses.size() == 1 ? QStringLiteral("Geprüfte Adresse: ") : QStringLiteral("Geprüfte Adressen: "))
        + addresses.join(QStringLiteral(", "));
    // With no answer at all, nothing may be reported as unlisted. If zone A times out and zone B
    // answers without a listing, the text below names B as checked and A as "Ohne Antwort", and
    // result stays 0.
    if (answered.isEmpty()) {
        r.message = QStringLiteral("Nichts geprüft: Keine Blacklist hat rechtzeitig geantwortet.\n") + checked
            + QStringLiteral("\nOhne Antwort: ") + silent.join(QStringLiteral(", "));
        return r;
    }
    r.message = QStringLiteral("Keine der Adressen ist gelistet.\n") + checked
        + (answered.size() == 1 ? QStringLiteral("\nGeprüfte Blacklist: ") : QStringLiteral("\nGeprüfte Blacklists: "))
        + answered.join(QStringLiteral(", "));
    if (!silent.isEmpty())
        r.message += QStringLiteral("\nOhne Antwort: ") + silent.join(QStringLiteral(", "));
    return r;
}

TTextDownload::TTextDownload(QObject *parent)
    : QObject(parent), m_net(new QNetworkAccessManager(this)), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { end(false, QStringLiteral("Zeitüberschreitung beim Herunterladen.")); });
}

void TTextDownload::setLimits(int timeoutMs, qint64 maxBytes)
{
    m_timeoutMs = timeoutMs;
    m_maxBytes = maxBytes;
}

void TTextDownload::start(const QUrl &url, const QString &user, const QString &password)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        m_done = false;
        end(false, QStringLiteral("Die Adresse ist keine HTTP-Adresse."));
        return;
    }
    QNetworkRequest request(url);
    // This limit restarts whenever data moves; m_timer, started at the end, bounds the whole
    // download, even one that trickles in slowly.
    request.setTransferTimeout(m_timeoutMs);
    Platform::TrustExtraCa(request);
    // The request is replaced as a whole here, so the time-out is passed again. User "a" with
    // password "b" is sent as "Basic YTpi", the Base64 form of "a:b".
    if (!user.isEmpty() || !password.isEmpty())
        request = Platform::CredentialRequest(url, "Basic " + (user + u':' + password).toUtf8().toBase64(), m_timeoutMs);
    m_reply = m_net->get(request);
    // The cap is tested with each chunk, so an oversized body is stopped while it is still
    // arriving.
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        m_body += m_reply->readAll();
        if (m_body.size() > m_maxBytes)
            end(false, QStringLiteral("Der Text ist zu groß."));
    });
    connect(m_reply, &QNetworkReply::finished, this, [this] {
        if (!m_reply)
            return;
        // Bytes not yet read are fetched first, so the size and emptiness tests see the complete
        // body.
        m_body += m_reply->readAll();
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (m_body.size() > m_maxBytes)
            end(false, QStringLiteral("Der Text ist zu groß."));
        // A redirect that was not followed (a request with credentials follows none) is no text either.
        else if (m_reply->error() != QNetworkReply::NoError || status >= 300 || m_body.isEmpty())
            end(false, QStringLiteral("Der Text konnte nicht geladen werden."));
        else
            end(true, {});
    });
    m_timer->start(m_timeoutMs);
}

void TTextDownload::abort()
{
    end(false, QStringLiteral("Abgebrochen."));
}

// The single way out for success, error, time-out and abort. The first call wins; m_done turns
// later ones into no-ops.
void TTextDownload::end(bool ok, const QString &reason)
{
    if (m_done)
        return;
    m_done = true;
    m_timer->stop();
    if (m_reply) {
        // The order matters: abort makes the reply emit finished, so it is disconnected first. The
        // deletion is deferred because this can run inside one of the reply's own signals.
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (ok)
        emit finished(m_body);
    else
        emit failed(reason);
}
