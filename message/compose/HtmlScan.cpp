/*
 * Scans HTML text for tags and lets a callback replace attribute values, without building a tree.
 * RewriteAttributes does the scanning: it hands over attributes with decoded values, collects the
 * wanted changes and applies them once the scan is over. Counting pictures and setting the charset
 * are callbacks on top of it, one refusing each change, the other supplying new values. Values
 * arrive decoded but replacements go in raw, so a callback passes its text through Escape first.
 * Nothing is kept between calls except compiled patterns.
 */
#include "message/compose/HtmlScan.h"

#include <QList>
#include <QRegularExpression>

namespace HtmlScan {

namespace {

// Ends tag names as well as attribute names; since "/" is excluded, "<br/>" gives the name "br".
bool isNameChar(QChar c)
{
    return !c.isSpace() && c != u'>' && c != u'/' && c != u'=' && c != u'"' && c != u'\'' && c != u'<';
}

// A pending replacement of the half-open span [start, end), counted in the text as it was before
// any edit.
struct Edit
{
    qsizetype start, end;
    QString text;
};

} // namespace

// Escapes both kinds of quote, so the result fits a value quoted either way. Text that is already
// escaped is escaped again: "&amp;" becomes "&amp;amp;".
QString Escape(const QString &text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

// Decodes in a single pass and does not look at its own output again: "&amp;lt;" becomes "&lt;",
// not "<".
QString DecodeEntities(const QString &text)
{
    if (!text.contains(u'&'))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out += text[i];
            continue;
        }
        const qsizetype semi = text.indexOf(u';', i);
        // Without a semicolon within ten characters the "&" is plain text, as in an address like
        // "?a=1&b=2".
        if (semi < 0 || semi - i > 10) {
            out += text[i];
            continue;
        }
        const QString name = text.mid(i + 1, semi - i - 1);
        QString rep;
        if (name == QLatin1String("amp"))
            rep = QStringLiteral("&");
        else if (name == QLatin1String("lt"))
            rep = QStringLiteral("<");
        else if (name == QLatin1String("gt"))
            rep = QStringLiteral(">");
        else if (name == QLatin1String("quot"))
            rep = QStringLiteral("\"");
        else if (name == QLatin1String("apos"))
            rep = QStringLiteral("'");
        else if (name.startsWith(u'#')) {
            bool ok = false;
            // "&#39;" is read as decimal 39 and "&#x27;" as hexadecimal 27, both giving the
            // apostrophe.
            const uint code = name.size() > 1 && (name[1] == u'x' || name[1] == u'X') ? name.mid(2).toUInt(&ok, 16)
                                                                                        : name.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF) {
                const char32_t c = code;
                rep = QString::fromUcs4(&c, 1);
            }
        }
        // Still null means an unknown name or a bad number: the "&" is kept and the characters
        // after it are copied by the next rounds.
        if (rep.isNull()) {
            out += text[i];
            continue;
        }
        out += rep;
        i = semi;
    }
    return out;
}

// The callback must leave html alone while the scan runs, because the length and the offsets refer
// to the unchanged text.
void RewriteAttributes(QString &html, const std::function<bool(const Attribute &, QString &)> &fn)
{
    QList<Edit> edits;
    const qsizetype n = html.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype lt = html.indexOf(u'<', i);
        if (lt < 0 || lt + 1 >= n)
            break;
        if (html.mid(lt, 4) == QLatin1String("<!--")) {
            // Tags inside a comment are not reported; a comment that is never closed ends the
            // scan.
            const qsizetype end = html.indexOf(QLatin1String("-->"), lt + 4);
            i = end < 0 ? n : end + 3;
            continue;
        }
        qsizetype p = lt + 1;
        // Closing tags, a doctype and a bare "<" as in "a < b" have no letter here and are passed
        // over.
        if (!html[p].isLetter()) {
            i = p;
            continue;
        }
        const qsizetype nameStart = p;
        while (p < n && isNameChar(html[p]))
            ++p;
        const QString tag = html.mid(nameStart, p - nameStart).toLower();
        // Attributes up to the closing ">".
        while (p < n) {
            while (p < n && (html[p].isSpace() || html[p] == u'/'))
                ++p;
            if (p >= n || html[p] == u'>')
                break;
            if (html[p] == u'<') // a broken tag: start again there
                break;
            const qsizetype an = p;
            while (p < n && isNameChar(html[p]))
                ++p;
            // Stepping over the character keeps the loop moving; otherwise it would stand still
            // here.
            if (p == an) { // a stray quote or "="
                ++p;
                continue;
            }
            Attribute a;
            a.tag = tag;
            a.name = html.mid(an, p - an).toLower();
            // Looks ahead with q, so that p stays at the end of the name when no "=" follows.
            qsizetype q = p;
            while (q < n && html[q].isSpace())
                ++q;
            if (q < n && html[q] == u'=') {
                ++q;
                while (q < n && html[q].isSpace())
                    ++q;
                if (q < n && (html[q] == u'"' || html[q] == u'\'')) {
                    const QChar quote = html[q];
                    const qsizetype close = html.indexOf(quote, q + 1);
                    a.valueStart = q + 1;
                    // With the closing quote missing, the value runs to the end of the text.
                    a.valueEnd = close < 0 ? n : close;
                    p = close < 0 ? n : close + 1;
                } else {
                    a.valueStart = q;
                    // A "/" does not end an unquoted value, so src=a/b.png is read whole.
                    while (q < n && !html[q].isSpace() && html[q] != u'>')
                        ++q;
                    a.valueEnd = q;
                    p = q;
                }
                a.value = DecodeEntities(html.mid(a.valueStart, a.valueEnd - a.valueStart));
            }
            QString replacement;
            if (fn(a, replacement)) {
                // An attribute without a value is written anew as name="replacement", with the
                // name in lower case.
                if (a.valueStart < 0)
                    edits.append({an, p, a.name + QLatin1String("=\"") + replacement + u'"'});
                else {
                    // Quote unquoted values so that the replacement cannot run into the next attribute.
                    const bool quoted = a.valueStart > 0 && (html[a.valueStart - 1] == u'"' || html[a.valueStart - 1] == u'\'');
                    const QString text = quoted ? replacement : u'"' + replacement + u'"';
                    edits.append({a.valueStart, a.valueEnd, text});
                }
            }
        }
        i = p;
    }
    // Goes from the last edit to the first: a replacement of another length shifts only the text
    // behind it, so the offsets still to come stay right.
    for (qsizetype k = edits.size() - 1; k >= 0; --k)
        html.replace(edits[k].start, edits[k].end - edits[k].start, edits[k].text);
}

int CountImages(const QString &html)
{
    int count = 0;
    // The const_cast relies on the callback returning false each time: no edit is collected and
    // html is not written to.
    RewriteAttributes(const_cast<QString &>(html), [&](const Attribute &a, QString &) {
        if (a.tag == QLatin1String("img") && a.name == QLatin1String("src"))
            ++count;
        return false;
    });
    return count;
}

// Updates the declarations it finds, however many there are, and inserts a new one only when there
// was none.
void SetMetaCharset(QString &html, const QString &charset)
{
    bool found = false;
    // Which meta tags are Content-Type declarations: remember by their content value span.
    QString pendingEquiv;
    RewriteAttributes(html, [&](const Attribute &a, QString &rep) {
        if (a.tag != QLatin1String("meta"))
            return false;
        if (a.name == QLatin1String("charset")) {
            found = true;
            rep = Escape(charset);
            return true;
        }
        if (a.name == QLatin1String("content") && a.value.contains(QLatin1String("charset"), Qt::CaseInsensitive)) {
            found = true;
            QString v = a.value;
            // The match stops at a semicolon, quote or space, so the rest of the value survives:
            // "text/html; charset=iso-8859-1" becomes "text/html; charset=utf-8" for utf-8.
            static const QRegularExpression re(QStringLiteral("charset\\s*=\\s*[\"']?[^;\"'\\s]*"),
                                               QRegularExpression::CaseInsensitiveOption);
            v.replace(re, QStringLiteral("charset=") + charset);
            // The value was decoded for the callback and has to be escaped again before it goes
            // back.
            rep = Escape(v);
            return true;
        }
        return false;
    });
    if (found)
        return;
    const QString meta = QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=%1\">").arg(Escape(charset));
    // A space or ">" must follow the name, so "<header>" is not taken for the head.
    static const QRegularExpression head(QStringLiteral("<head(\\s[^>]*)?>"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(html);
    if (m.hasMatch()) {
        html.insert(m.capturedEnd(), meta);
        return;
    }
    static const QRegularExpression htmlTag(QStringLiteral("<html(\\s[^>]*)?>"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch h = htmlTag.match(html);
    // Without a head, one is made right after the html tag, or at the very start when that is
    // missing too.
    const qsizetype at = h.hasMatch() ? h.capturedEnd() : 0;
    html.insert(at, QStringLiteral("<head>") + meta + QStringLiteral("</head>"));
}

} // namespace HtmlScan
