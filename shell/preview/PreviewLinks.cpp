/*
 * Judges the links clicked in the preview and builds the small pages shown in place of a message.
 * A notice page carries a marker address made from its kind and a token of this run; a click is
 * recognised by building the same address again and comparing. Web links pass DecideWebLink, which
 * tests scheme and host, then the sender's domain, and reads the white list file only if neither
 * has settled the matter. Mail links are rebuilt from selected fields, so whatever is not copied
 * never reaches the editor.
 */
#include "shell/preview/PreviewLinks.h"
#include "core/TextHtml.h"
#include "shell/preview/ResourcePages.h"
#include "platform/PrivateFiles.h"

#include <QFile>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace {

const QString &runToken()
{
    // Drawn on first use and kept until the program ends, because the page and the later
    // comparison need the same value. Base 36 leaves only digits and lower-case letters, so the
    // token needs no escaping in a path.
    static const QString token = QString::number(QRandomGenerator::system()->generate64(), 36);
    return token;
}

const char *markerName(PreviewNotice kind)
{
    switch (kind) {
    case PreviewNotice::Encrypted:
        return "isencrypted";
    case PreviewNotice::MissingOnServer:
        return "removefromlist";
    // The other kinds have no link to click; NoticeMarkerUrl returns an empty text for them.
    default:
        return nullptr;
    }
}

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

QString NoticeMarkerUrl(PreviewNotice kind)
{
    const char *name = markerName(kind);
    // The top-level domain "invalid" is reserved and never resolves, so the address leads nowhere
    // even if something follows it.
    return name ? QStringLiteral("https://tolvar.invalid/%1/%2").arg(QLatin1String(name), runToken()) : QString();
}

PreviewNotice NoticeOfMarkerUrl(const QUrl &url)
{
    const QString text = url.toString(QUrl::FullyEncoded);
    // Only the kinds with a marker are tried: the empty text of the others would equal an empty
    // URL.
    for (PreviewNotice kind : {PreviewNotice::Encrypted, PreviewNotice::MissingOnServer})
        if (text == NoticeMarkerUrl(kind))
            return kind;
    return PreviewNotice::None;
}

QString NoticePage(PreviewNotice kind, bool english, const QString &detail)
{
    QString head, text, link;
    switch (kind) {
    case PreviewNotice::Encrypted:
        head = english ? QStringLiteral("This message is encrypted.") : QStringLiteral("Diese Nachricht ist verschlüsselt.");
        text = english ? QStringLiteral("Do you want to open it?") : QStringLiteral("Wollen Sie die Nachricht öffnen?");
        link = english ? QStringLiteral("Open message") : QStringLiteral("Nachricht öffnen");
        break;
    case PreviewNotice::MissingOnServer:
        head = english ? QStringLiteral("This message is not on the server.")
                       : QStringLiteral("Diese Nachricht ist nicht auf dem Server vorhanden.");
        text = english ? QStringLiteral("Remove this message from the list?")
                       : QStringLiteral("Soll diese Nachricht aus der Liste entfernt werden?");
        link = english ? QStringLiteral("Remove entry from message list")
                       : QStringLiteral("Eintrag aus Nachrichtenliste entfernen");
        break;
    case PreviewNotice::FetchFailed:
        head = english ? QStringLiteral("The message could not be loaded.")
                       : QStringLiteral("Die Nachricht konnte nicht geladen werden.");
        text = detail;
        break;
    case PreviewNotice::Offline:
        // The offline page is one of the program's resource pages, shared with the IMAP side.
        return BuildHTMLPageCharset(ResourceText(english ? QStringLiteral("rcMsgOffInfo_en") : QStringLiteral("rcMsgOffInfo")));
    case PreviewNotice::None:
        return QString();
    }
    QString page = QStringLiteral("<html><head><meta charset=\"utf-8\"></head>"
                                  "<body style=\"font-family:sans-serif;margin:24px\"><h3>%1</h3><p>%2</p>")
                       .arg(escaped(head), escaped(text));
    if (!link.isEmpty())
        page += QStringLiteral("<p><a href=\"%1\">%2</a></p>").arg(NoticeMarkerUrl(kind), escaped(link));
    return page + QStringLiteral("</body></html>");
}

QString LinkSenderDomain(const QString &senderAddress)
{
    const qsizetype at = senderAddress.lastIndexOf(u'@');
    if (at < 0)
        return QString();
    // Trimmed on both sides of the bracket test: "Example.Org > " loses its outer blank, then the
    // bracket, then the blank before it, and ends as "example.org".
    QString domain = senderAddress.mid(at + 1).trimmed();
    if (domain.endsWith(u'>'))
        domain.chop(1);
    return domain.trimmed().toLower();
}

QString NormalizeLinkUrl(const QUrl &url)
{
    QUrl u = url.adjusted(QUrl::NormalizePathSegments);
    u.setScheme(u.scheme().toLower());
    u.setHost(u.host().toLower());
    // Port -1 means none given: https with 443 and https without a port become one text, while
    // https with 80 keeps its port.
    if ((u.scheme() == QLatin1String("http") && u.port() == 80) || (u.scheme() == QLatin1String("https") && u.port() == 443))
        u.setPort(-1);
    if (u.path() == QLatin1String("/"))
        u.setPath(QString());
    return u.toString(QUrl::FullyEncoded);
}

bool LinkHostMatchesDomain(const QUrl &url, const QString &domain)
{
    const QString d = domain.trimmed().toLower();
    if (d.isEmpty())
        return false;
    const QString host = url.host().toLower();
    // The added dot holds the match to whole labels: for "b.de" the host "x.b.de" matches, "xb.de"
    // does not.
    return host == d || host.endsWith(QLatin1Char('.') + d);
}

bool TLinkWhiteList::contains(const QString &normalizedUrl) const
{
    QFile file(m_file);
    if (normalizedUrl.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    // Reading stops after 4 MiB, so an entry beyond that point is not found.
    constexpr qint64 kMaxList = 4 * 1024 * 1024;
    const QString text = QString::fromUtf8(file.read(kMaxList));
    // add() ends its lines with CR LF; the split leaves the CR, which trimmed() takes off before
    // the comparison.
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.trimmed().compare(normalizedUrl, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool TLinkWhiteList::add(const QString &normalizedUrl)
{
    if (normalizedUrl.isEmpty() || normalizedUrl.contains(u'\n') || normalizedUrl.contains(u'\r'))
        return false;
    QFile file(m_file);
    if (!Platform::openPrivateFile(file, QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return file.write(normalizedUrl.toUtf8() + "\r\n") > 0;
}

LinkDecision DecideWebLink(const QUrl &url, const QString &senderAddress, const TLinkWhiteList &whiteList)
{
    const QString scheme = url.scheme().toLower();
    // Refusal comes first, so neither the sender's domain nor a white-list entry can let another
    // scheme through.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return LinkDecision::Refuse;
    if (LinkHostMatchesDomain(url, LinkSenderDomain(senderAddress)))
        return LinkDecision::Open;
    if (whiteList.contains(NormalizeLinkUrl(url)))
        return LinkDecision::Open;
    return LinkDecision::Ask;
}

QString LinkQuestionDetail(const QString &senderAddress, const QUrl &url)
{
    return QStringLiteral("Die Domain des Absenders lautet \"%1\". Die aufgerufene Domain ist \"%2 \"")
        .arg(LinkSenderDomain(senderAddress), NormalizeLinkUrl(url));
}

QString SafeMailtoText(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) != 0)
        return QString();
    QUrl out;
    out.setScheme(QStringLiteral("mailto"));
    // setPath expects decoded text; the encoded form would get its percent signs encoded a second
    // time.
    out.setPath(url.path(QUrl::FullyDecoded));
    const QUrlQuery in(url);
    QUrlQuery kept;
    for (const auto &[key, value] : in.queryItems(QUrl::FullyDecoded)) {
        const QString k = key.toLower();
        if (k == QLatin1String("subject") || k == QLatin1String("body") || k == QLatin1String("cc") || k == QLatin1String("bcc"))
            kept.addQueryItem(k, value);
    }
    if (!kept.isEmpty())
        out.setQuery(kept);
    return out.toString(QUrl::FullyEncoded);
}

QString MailtoForAddress(const QString &address)
{
    QString a = address.trimmed();
    // Keeps what stands in the last pair of brackets. "Name <mailto:x?subject=y>" shrinks here to
    // "mailto:x?subject=y" and in the next step to "x".
    if (const qsizetype lt = a.lastIndexOf(u'<'); lt >= 0)
        a = a.mid(lt + 1).section(u'>', 0, 0);
    if (a.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        a = a.mid(7).section(u'?', 0, 0);
    // One address, nothing after it that a receiver could read as a switch.
    a = a.trimmed().section(u' ', 0, 0).section(u'\t', 0, 0);
    if (a.isEmpty() || !a.contains(u'@') || a.startsWith(u'-'))
        return QString();
    QUrl out;
    out.setScheme(QStringLiteral("mailto"));
    out.setPath(a);
    return out.toString(QUrl::FullyEncoded);
}

QString EscapedTextPage(const QString &text)
{
    // Escaped before the line breaks become tags; the other way round the tags would be escaped as
    // well.
    QString body = text.toHtmlEscaped();
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(QLatin1Char('\n'), QStringLiteral("<BR>\n"));
    return QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body style=\"font-family:monospace\">") + body
        + QStringLiteral("</body></html>");
}

int BoundedZoom(int percent)
{
    return qBound(kMinZoom, percent, kMaxZoom);
}

int NextButtonZoom(int percent)
{
    // 100 steps to 125, then 150, and 175 falls back to 100. From 50 the sum of 75 is too small
    // and also gives 100, while 80 goes to 105.
    const int next = percent + 25;
    return next < 100 || next > 150 ? 100 : next;
}
