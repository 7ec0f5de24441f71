/*
 * Turns plain text into HTML and splits, joins and decodes mail addresses, header values and raw
 * message text. Received header text first gets its real character set back (code page, UTF-8 or
 * encoded words), then is split into name and address, and is escaped only when it is put into
 * HTML. Page building reads the user's font and spacing settings from the shared text environment,
 * and one of its helpers also writes a setting back. The functions that hand text to GMime call
 * EnsureGMimeReady first and release the library objects they create; a loaded message passes to
 * the caller.
 */
#include "core/TextHtml.h"

#include "core/FileTools.h"
#include "core/TextHtmlEnvironment.h"
#include "platform/CodePage.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include "core/GMimeInclude.h"

namespace {

// Takes over a string that GLib allocated: the text is copied and the buffer freed, so the caller
// must not use the pointer again. Null gives an empty string, and g_free accepts null.
QString fromGChar(char *text)
{
    const QString result = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return result;
}

// Text between tags: enough to keep markup out.
QString escapeText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        default: out += ch;
        }
    }
    return out;
}

// For values inside double quotes. The ampersands must be done first, by escapeText: with the
// order reversed, the & of each new &quot; would itself be escaped.
QString escapeAttribute(const QString &text)
{
    QString out = escapeText(text);
    out.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return out;
}

// Leaves & alone, unlike escapeText, so entities already in the text survive instead of being
// escaped twice.
QString escapeAngles(QString text)
{
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return text;
}

QString removeFirst(QString text, QChar ch)
{
    const qsizetype at = text.indexOf(ch);
    if (at >= 0)
        text.remove(at, 1);
    return text;
}

const QString kCrLf = QStringLiteral("\r\n");

// Lines as a string list holds them: a final line break does not start another line.
QStringList splitTextLines(const QString &text)
{
    // An empty text has no lines at all, while a single line break gives one empty line: the split
    // yields two empty strings and the last is dropped.
    if (text.isEmpty())
        return {};
    QString normal = text;
    // CR LF has to be reduced before the lone CR; otherwise each CR LF would become two line
    // breaks and add an empty line.
    normal.replace(kCrLf, QStringLiteral("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normal.split(QLatin1Char('\n'));
    if (normal.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    return lines;
}

// The raw text as the message loader reads it: 8-bit lines ending in CR LF.
QByteArray rawLines(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        // The text leaves Unicode here: from this point on the message is bytes in the code page.
        bytes += Platform::toAnsi(line);
        bytes += "\r\n";
    }
    return bytes;
}

bool isBreakChar(QChar ch)
{
    return ch == QLatin1Char('\t') || ch == QLatin1Char(' ') || ch == QLatin1Char('-');
}

// Word wrap of one line: breaks after the last break character that keeps the line within width
// (the break character stays on the line, further break characters after it are dropped); a word
// longer than width stays whole.
QString wrapLine(const QString &line, int width)
{
    // A width of zero or less means no wrapping.
    if (width <= 0 || line.size() <= width)
        return line;
    // A link is one word: a break at one of its hyphens would leave the recipient half an address.
    static const QRegularExpression link(QStringLiteral("\\b(?:(?:https?|ftp|mailto):|www\\.)\\S+"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Start and end of each link in the line, the end being one past its last character.
    QList<std::pair<qsizetype, qsizetype>> links;
    for (auto it = link.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        links.append({m.capturedStart(), m.capturedEnd()});
    }
    const auto canBreak = [&](qsizetype i) {
        if (!isBreakChar(line.at(i)))
            return false;
        for (const auto &[from, to] : links)
            if (i >= from && i < to)
                return false;
        return true;
    };
    QString out;
    qsizetype start = 0;
    // With width 10, "hello brave world" is cut after the blank at 5 and then after the blank at
    // 11, which gives "hello ", "brave " and "world". The blank stays at the end of its line.
    while (line.size() - start > width) {
        qsizetype breakAt = -1;
        // Searches backwards from the last character that fits, so the line is as full as
        // possible. The character at start is not tried, which rules out a line made of one break
        // character alone.
        for (qsizetype i = start + width - 1; i > start; --i) {
            if (canBreak(i)) {
                breakAt = i;
                break;
            }
        }
        if (breakAt < 0) { // no break inside: break at the first break character after the word
            for (qsizetype i = start + width; i < line.size(); ++i) {
                if (canBreak(i)) {
                    breakAt = i;
                    break;
                }
            }
            // The rest is one long word or link with no break after it, so it is added whole
            // behind the loop.
            if (breakAt < 0)
                break;
        }
        qsizetype next = breakAt + 1;
        while (next < line.size() && isBreakChar(line.at(next)))
            ++next;
        out += line.mid(start, breakAt + 1 - start);
        start = next;
        // Only break characters followed the cut. Returning here avoids adding a line break with
        // an empty line after it.
        if (start >= line.size())
            return out;
        out += kCrLf;
    }
    return out + line.mid(start);
}

} // namespace

// ---- HTML text ----

QString EntityOf(QChar ch)
{
    // The ampersand is not handled here and comes back unchanged, so a caller that needs it
    // escaped must do that itself, as TextToHTMLLinks does.
    switch (ch.unicode()) {
    case '"': return QStringLiteral("&quot;");
    case '<': return QStringLiteral("&lt;");
    case '>': return QStringLiteral("&gt;");
    case 0xE0: return QStringLiteral("&agrave;");
    case 0xE7: return QStringLiteral("&ccedil;");
    case 0xE9: return QStringLiteral("&eacute;");
    case 0xE8: return QStringLiteral("&egrave;");
    case 0xEA: return QStringLiteral("&ecirc;");
    case 0xF9: return QStringLiteral("&ugrave;");
    case 0xEB: return QStringLiteral("&euml;");
    case '^': return QStringLiteral("&#136;");
    case '~': return QStringLiteral("&#152;");
    default: break;
    }
    const int code = ch.unicode();
    const bool numeric = code == 163 || code == 167 || code == 176 || code == 178 || code == 179
        || code == 181 || code == 183 || code == 188 || code == 189 || code == 191
        || (code >= 192 && code <= 207) || (code >= 209 && code <= 214) || (code >= 217 && code <= 221)
        || (code >= 223 && code <= 239) || (code >= 241 && code <= 247) || (code >= 249 && code <= 253)
        || code == 255;
    // The remaining listed Latin-1 characters get their decimal code, so 167 becomes "&#167;". The
    // named cases above have returned already, although some of their codes lie in these ranges
    // too.
    if (numeric)
        return QStringLiteral("&#%1;").arg(code);
    return QString(ch);
}

// Stricter than EntityOf: the ampersand is escaped, and everything outside printable ASCII is
// written as a number, line breaks included. A line feed becomes "&#10;", so the result is a
// single line.
QString HTMLEncode(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const int code = ch.unicode();
        switch (code) {
        case '"': out += QLatin1String("&quot;"); break;
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        default:
            if (code < 32 || code > 126)
                out += QStringLiteral("&#%1;").arg(code);
            else
                out += ch;
        }
    }
    return out;
}

QString ColorToHTML(const QColor &colour)
{
    // Each part is padded to two hex digits, so red 255, green 128, blue 5 gives "#FF8005";
    // without the padding the 5 would shorten the value. Transparency is not written.
    return QStringLiteral("#%1%2%3")
        .arg(colour.red(), 2, 16, QLatin1Char('0'))
        .arg(colour.green(), 2, 16, QLatin1Char('0'))
        .arg(colour.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

bool IsURL(const QString &text)
{
    // Only the part before the query counts, so an address carried as a query value does not make
    // the text a URL. Without a question mark, left(-1) returns the whole text.
    const QString head = text.left(text.indexOf(QLatin1Char('?'))).toLower();
    const qsizetype scheme = head.indexOf(QLatin1String("://"));
    if (scheme >= 0 && head.indexOf(QLatin1Char('/')) == scheme + 1)
        return true;
    return head.contains(QLatin1String("mailto:"));
}

QString UrlBaseDomain(const QString &url)
{
    QString text = url.trimmed();
    static const char *const prefixes[] = {"https://www.", "http://www.", "ftp://www.", "https://", "http://", "ftp://"};
    for (const char *prefix : prefixes) {
        const QLatin1String p(prefix);
        if (text.startsWith(p, Qt::CaseInsensitive)) {
            text.remove(0, p.size());
            break;
        }
    }
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        text.truncate(slash);
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return text;
    return parts.at(parts.size() - 2) + QLatin1Char('.') + parts.last();
}

// Changes the lines in place and expects plain text. A second run over the result would escape the
// anchors made by the first.
void TextToHTMLLinks(QStringList &lines)
{
    static const QLatin1String keywords[] = {QLatin1String("http:"), QLatin1String("https:"), QLatin1String("mailto:"),
                                             QLatin1String("ftp:")};
    for (QString &line : lines) {
        if (line.isEmpty())
            continue;
        QString out;
        out.reserve(line.size() * 2);
        qsizetype pos = 0;
        while (pos < line.size()) {
            bool linked = false;
            for (const QLatin1String &keyword : keywords) {
                // The view is cut off at the line's end, so a keyword that no longer fits simply
                // does not match.
                if (QStringView(line).mid(pos, keyword.size()).compare(keyword, Qt::CaseInsensitive) != 0)
                    continue;
                // A link reaches to the next blank or the end of the line, so punctuation directly
                // behind it becomes part of the target.
                qsizetype end = line.indexOf(QLatin1Char(' '), pos);
                if (end < 0)
                    end = line.size();
                const QString word = line.mid(pos, end - pos);
                if (IsURL(word)) {
                    // The anchor is built for this word alone, target and text escaped.
                    out += QLatin1String("<a href=\"") + escapeAttribute(word) + QLatin1String("\">")
                        + escapeAttribute(word) + QLatin1String("</a> ");
                    pos = end;
                    linked = true;
                }
                // Only one keyword can match at a position. If the word fails IsURL, as "http:"
                // alone does, the search stops and its first character is copied as ordinary text
                // below.
                break;
            }
            if (linked)
                continue;
            const QChar ch = line.at(pos);
            out += ch == QLatin1Char('&') ? QStringLiteral("&amp;") : EntityOf(ch);
            ++pos;
        }
        line = out;
    }
}

EditorFontData EditorFont()
{
    const TextHtmlEnvironment &env = textHtmlEnvironment();
    static const int sizes[] = {8, 10, 12, 18, 24, 48};
    EditorFontData font;
    font.name = FontFamilyName(env.fontNameNew()); // older files may hold a listed name
    const int index = env.fontSizeNew();
    // The setting is an index into the six sizes, not a size: 3 means 18 points. An index outside
    // the table gives 12.
    font.pointSize = index >= 0 && index < 6 ? sizes[index] : 12;
    const int colour = env.fontColorNew();
    // With -1 no colour is chosen and the field keeps its default. Otherwise the low byte is red:
    // 0x00FF8000 gives red 0, green 128, blue 255.
    if (colour != -1) // a Windows colour value: 0x00BBGGRR
        font.colour = QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    return font;
}

QString FontFamilyName(const QString &listed)
{
    // Matches one bracketed group at the very end with the blanks around it, so "Courier [Maker]"
    // becomes "Courier". Brackets further inside the name stay.
    static const QRegularExpression foundry(QStringLiteral("\\s*\\[[^\\[\\]]*\\]\\s*$"));
    QString family = listed;
    family.remove(foundry);
    return family.trimmed();
}

QString ParagraphSpacing()
{
    TextHtmlEnvironment &env = textHtmlEnvironment();
    static const char *const spacings[] = {"0.0em", "0.5em", "1.0em"};
    int index = env.emMarginTop();
    // An index outside the table is also corrected in the settings, so building a page with
    // BuildHTMLPageCharset can change a stored value.
    if (index < 0 || index > 2) {
        index = 0;
        env.setEMMarginTop(0);
    }
    return QLatin1String(spacings[index]);
}

// The body goes in as it is, so it must be HTML already, with any plain text escaped by the
// caller. The second argument is not used.
QString BuildHTMLPage(const QString &body, const QString &)
{
    const TextHtmlEnvironment &env = textHtmlEnvironment();
    return QStringLiteral("<HTML><HEAD>\r\n<style type=\"text/css\">\r\n  <!--\r\nbody { font-family: ")
        + env.textFontName() + QStringLiteral("; font-size: ") + QString::number(env.textFontPixelHeight())
        + QStringLiteral("pt; }\r\n") + QStringLiteral("p { margin-top: 0.0; margin-bottom: 0.0001em;  }\r\n")
        + QStringLiteral("  -->\r\n</style>\r\n</HEAD>\r\n<BODY>\r\n") + body
        + QStringLiteral("\r\n</BODY>\r\n</HTML>");
}

QString BuildHTMLPageCharset(const QString &body, const QString &)
{
    // Takes its font from EditorFont and its paragraph distance from ParagraphSpacing, while
    // BuildHTMLPage uses the text font and a fixed top margin of zero.
    const EditorFontData font = EditorFont();
    return QStringLiteral("<HTML><HEAD>\r\n<meta http-equiv=\"content-type\" content=\"text/html; charset=\">\r\n"
                          "<style type=\"text/css\">\r\n  <!--\r\nbody { font-family: ")
        + font.name + QStringLiteral("; font-size: ") + QString::number(font.pointSize) + QStringLiteral("pt; }\r\n")
        + QStringLiteral("p { margin-top: ") + ParagraphSpacing()
        + QStringLiteral("; margin-bottom: 0.0001em;  }\r\n") + QStringLiteral("  -->\r\n</style>\r\n</HEAD>\r\n<BODY>\r\n")
        + body + QStringLiteral("\r\n</BODY>\r\n</HTML>");
}

// Here the charset argument is used. It goes into the page head unescaped, like the body, and has
// to match the encoding in which the caller stores the page.
QString BuildHTMLPageFixed(const QString &body, const QString &charset)
{
    const TextHtmlEnvironment &env = textHtmlEnvironment();
    return QStringLiteral("<HTML><HEAD>\r\n<meta http-equiv=\"content-type\" content=\"text/html; charset=") + charset
        + QStringLiteral("\">\r\n") + QStringLiteral("<META name=GENERATOR content=\"") + env.productWebAddress()
        + QStringLiteral("\">\r\n") + QStringLiteral("<style type=\"text/css\">\r\n  <!--\r\n")
        + QStringLiteral("body { font-family: Courier New; font-size: ")
        + QString::number(env.textFontPixelHeight() - 1) + QStringLiteral("pt;  line-height: 1.1em;}\r\n")
        + QStringLiteral("  -->\r\n</style>\r\n</HEAD>\r\n<BODY>-<br>\r\n") + body
        + QStringLiteral("\r\n</BODY>\r\n</HTML>");
}

QString BuildHTMLReplyHeader(const QStringList &labels, const QStringList &values, bool rule)
{
    QString out = QStringLiteral("<BR><BR>");
    if (rule)
        out += QStringLiteral("<hr style=\"color: #42C1FF\">\r\n");
    out += QStringLiteral("<span style=\"font-size:10.0pt;font-family:Tahoma,sans-serif\">\r\n");
    for (int i = 0; i < 5; ++i) {
        // QStringList::value gives an empty string beyond the end, so lists with fewer than five
        // entries are allowed.
        const QString value = values.value(i);
        // Only the fifth row is optional. The first four are written even when their value is
        // empty.
        if (i == 4 && value.isEmpty())
            break;
        // Every value may come from the received message: angle brackets are written as entities.
        out += QStringLiteral("    <b>") + labels.value(i) + QStringLiteral(" : </b>") + escapeAngles(value)
            + QStringLiteral("<BR>\r\n");
    }
    out += QStringLiteral("</span>\r\n<p></p>\r\n");
    return out;
}

// ---- addresses ----

QString MailAddress::text() const
{
    // The name is put in quotes without escaping quotes inside it. FormatMailbox is the variant
    // that escapes.
    if (name.isEmpty())
        return address;
    return QLatin1Char('"') + name + QStringLiteral("\" <") + address + QLatin1Char('>');
}

namespace {

// Flattens the list: the members of a group are added in place by recursion and the group's own
// name is dropped. The addresses stay owned by the GMime list, so only the outermost list is
// released, by the caller.
void collectMailboxes(InternetAddressList *list, MailAddressList &out)
{
    const int count = internet_address_list_length(list);
    for (int i = 0; i < count; ++i) {
        InternetAddress *ia = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_GROUP(ia)) {
            collectMailboxes(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(ia)), out);
        } else if (INTERNET_ADDRESS_IS_MAILBOX(ia)) {
            MailAddress item;
            item.name = DecodedHeaderText(internet_address_get_name(ia));
            item.address = QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(ia)));
            out.append(item);
        }
    }
}

} // namespace

namespace {
QString utf8Again(const QString &text);
} // namespace

MailAddressList ParseAddressList(const QString &text)
{
    EnsureGMimeReady();
    MailAddressList out;
    // A header read in the code page may hold a name whose bytes are really UTF-8.
    InternetAddressList *list = internet_address_list_parse(nullptr, utf8Again(text).toUtf8().constData());
    // A text that cannot be parsed gives null and so an empty result, not an error.
    if (list) {
        collectMailboxes(list, out);
        g_object_unref(list);
    }
    return out;
}

QString FormatMailbox(const MailAddress &item)
{
    const QString name = item.name.trimmed();
    if (name.isEmpty())
        return item.address;
    // These characters have a meaning of their own in an address header. A name holding one must
    // be quoted, or the comma in "Sales, North" would split it into two addresses.
    static const QString specials = QStringLiteral("()<>[]:;@\\,.\"");
    // Header parsers may fold a run of blanks outside quotes into one, so a double blank needs
    // quotes as well.
    bool quote = name.contains(QLatin1String("  "));
    for (const QChar ch : name)
        quote = quote || specials.contains(ch) || ch.unicode() < 0x20;
    if (!quote)
        return name + QStringLiteral(" <") + item.address + QLatin1Char('>');
    QString escaped;
    escaped.reserve(name.size() + 2);
    for (const QChar ch : name) {
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        // Control characters become blanks, because a line break kept in the name would end the
        // header line.
        escaped += ch.unicode() < 0x20 ? QChar(QLatin1Char(' ')) : ch;
    }
    return QLatin1Char('"') + escaped + QStringLiteral("\" <") + item.address + QLatin1Char('>');
}

QString FormatAddressList(const MailAddressList &list)
{
    QStringList parts;
    parts.reserve(list.size());
    for (const MailAddress &item : list)
        if (!item.address.isEmpty())
            parts.append(FormatMailbox(item));
    return parts.join(QStringLiteral(", "));
}

bool SameMailAddress(const QString &a, const QString &b)
{
    // The part before the @ is compared without regard to case too.
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

QString StripAngleBrackets(const QString &text)
{
    const qsizetype open = text.indexOf(QLatin1Char('<'));
    const qsizetype close = text.indexOf(QLatin1Char('>'));
    // Without both brackets the text is taken to be a bare address and returned unchanged. In
    // "Info <a@b>" the brackets are at 5 and 9, so 3 characters from position 6 are taken.
    if (open < 0 || close < 0)
        return text;
    return text.mid(open + 1, close - open - 1);
}

// The name keeps its quotes and the blank before the bracket. Callers rely on this:
// DisplayNameDecoded uses its length to find the rest of the text, and JoinNameAddress adds no
// blank.
QString AddressNamePart(const QString &text)
{
    const qsizetype open = text.indexOf(QLatin1Char('<'));
    if (open < 0 || !text.contains(QLatin1Char('>')))
        return QString();
    return text.left(open);
}

QString JoinNameAddress(const QString &name, const QString &address)
{
    if (name.isEmpty())
        return address;
    return name + QLatin1Char('<') + address + QLatin1Char('>');
}

QString AddressLocalPart(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    // Without an @ the whole text counts as the local part, whereas AddressUserName returns an
    // empty string then.
    return at < 0 ? text : text.left(at);
}

QString AddressUserName(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    return at < 0 ? QString() : removeFirst(text.left(at), QLatin1Char('>'));
}

QString AddressDomain(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    // Of "<a@b>" the part after the @ is "b>", so the closing bracket has to be removed.
    return at < 0 ? QString() : removeFirst(text.mid(at + 1), QLatin1Char('>'));
}

QString AddressAtDomain(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    return at < 0 ? QString() : removeFirst(text.mid(at), QLatin1Char('>'));
}

QString FormatAddressItem(const MailAddress &item)
{
    QString name = item.name;
    // A comma or @ outside quotes would be read as part of the address syntax.
    if (name.contains(QLatin1Char(',')) || name.contains(QLatin1Char('@')))
        name = QLatin1Char('"') + name + QLatin1Char('"');
    return JoinNameAddress(name, item.address);
}

QString FormatAddressText(const QString &text)
{
    return FormatAddressItem(MailAddress{AddressNamePart(text), StripAngleBrackets(text)});
}

QString JoinAddressList(const QStringList &lines)
{
    QStringList parts;
    for (const QString &line : lines) {
        QString name = AddressNamePart(line);
        // The comma separates the entries of the result, so it may not remain in a name: "Sales,
        // North <a@b>" is joined as "Sales North <a@b>".
        name.remove(QLatin1Char(','));
        parts.append(JoinNameAddress(name, StripAngleBrackets(line)));
    }
    return parts.join(QLatin1Char(','));
}

QString NormalizeAddressList(const QStringList &lines)
{
    EnsureGMimeReady();
    InternetAddressList *all = internet_address_list_new();
    for (const QString &line : lines) {
        InternetAddressList *one = internet_address_list_parse(nullptr, line.toUtf8().constData());
        if (one) {
            // Appending makes the collecting list hold its own references to the addresses, so the
            // parsed list can be released at once. Lines that do not parse are skipped.
            internet_address_list_append(all, one);
            g_object_unref(one);
        }
    }
    // FALSE asks for readable text instead of encoded words. The returned buffer belongs to the
    // caller, and fromGChar frees it.
    const QString result = fromGChar(internet_address_list_to_string(all, nullptr, FALSE));
    g_object_unref(all);
    return result;
}

namespace {

// A display name written as a quoted string shows without its quotes and escapes.
QString unquoted(const QString &name)
{
    const QString t = name.trimmed();
    // An unquoted name is returned untrimmed, exactly as given; DisplayNameDecoded compares the
    // result with its input to see whether there were quotes.
    if (t.size() < 2 || !t.startsWith(QLatin1Char('"')) || !t.endsWith(QLatin1Char('"')))
        return name;
    QString out;
    for (qsizetype i = 1; i < t.size() - 1; ++i) {
        // A backslash is dropped and the character after it taken literally. One directly before
        // the closing quote has nothing to escape and is kept.
        if (t[i] == QLatin1Char('\\') && i + 1 < t.size() - 1)
            ++i;
        out += t[i];
    }
    return out;
}

bool isUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens only when the result is converted to QString, so this variable is
    // needed although its text is not: without it hasError would have nothing to report.
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

bool hasHighBytes(const QByteArray &bytes)
{
    for (const char c : bytes)
        if (quint8(c) >= 0x80)
            return true;
    return false;
}

// Text read from a mail in the code page whose bytes were really UTF-8 ("GrÃ¼ÃŸe") is read again.
QString utf8Again(const QString &text)
{
    bool high = false;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            high = true;
            if (Platform::unicodeToAnsi(c.unicode()) < 0)
                return text; // real text, not code page bytes
        }
    }
    // Pure ASCII is the same in both readings and needs no second look.
    if (!high)
        return text;
    // The bytes are restored and accepted only if they form valid UTF-8. In a Western code page
    // "Ã¼" gives C3 BC, which is "ü"; a genuine lone "ü" gives FC, which is not valid UTF-8, and
    // stays.
    const QByteArray bytes = Platform::toAnsi(text);
    return isUtf8(bytes) ? QString::fromUtf8(bytes) : text;
}

} // namespace

QString DisplayNameDecoded(const QString &text, bool nameOnly)
{
    QString value = text;
    const QString name = AddressNamePart(text);
    // A text without a name part is decoded whole, even when only the name was asked for.
    if (!name.isEmpty()) {
        if (nameOnly)
            value = unquoted(name);
        else if (unquoted(name) != name)
            value = unquoted(name) + QLatin1Char(' ') + text.mid(name.size());
    }
    return DecodeHeaderValue(value);
}

namespace {

// Latin-1 decoding turns the bytes 0x80-0x9F into C1 controls, which no mail means: they are the dashes,
// quotes and euro sign of Windows-1252, where mail labelled Latin-1 mostly comes from.
QString windowsForControls(QString text)
{
    for (QChar &c : text)
        if (c.unicode() >= 0x80 && c.unicode() <= 0x9F)
            c = QChar(Platform::ansiToUnicode(uchar(c.unicode())));
    return text;
}

} // namespace

QString DecodedHeaderText(const char *utf8)
{
    return windowsForControls(QString::fromUtf8(utf8 ? utf8 : ""));
}

QString DecodeHeaderValue(const QString &text)
{
    QString value = utf8Again(text);
    if (!value.contains(QLatin1String("=?")))
        return value;
    // An ASCII label on 8-bit bytes would lose them; read as Latin-1 they are kept, then taken as above.
    static const QRegularExpression asciiLabel(QStringLiteral("=\\?(?:us-ascii|ascii)(\\*[^?]*)?\\?"),
                                               QRegularExpression::CaseInsensitiveOption);
    // The group carries an optional language mark over, so "=?us-ascii*en?" becomes
    // "=?iso-8859-1*en?".
    value.replace(asciiLabel, QStringLiteral("=?iso-8859-1\\1?"));
    EnsureGMimeReady();
    return windowsForControls(fromGChar(g_mime_utils_header_decode_text(nullptr, value.toUtf8().constData())));
}

QString HeaderBytesToText(const QByteArray &raw)
{
    // Valid UTF-8 is tried first, because text in a single-byte code page rarely forms it by
    // chance while the code page would accept UTF-8 bytes as wrong letters. Pure ASCII goes
    // through the code page.
    const QString text = hasHighBytes(raw) && isUtf8(raw) ? QString::fromUtf8(raw) : Platform::fromAnsi(raw);
    return text.contains(QLatin1String("=?")) ? DecodeHeaderValue(text) : text;
}

// One character outside the code page switches the whole text to UTF-8, so the two encodings are
// never mixed in one value. HeaderBytesToText tells them apart by the bytes.
QByteArray HeaderTextToBytes(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80 && Platform::unicodeToAnsi(c.unicode()) < 0)
            return text.toUtf8();
    return Platform::toAnsi(text);
}

QString AddressToMailtoLink(const MailAddress &item)
{
    const QString linkText = escapeAttribute(item.name.isEmpty() ? item.address : item.text());
    return QStringLiteral("<A href= \"MAILTO:") + escapeAttribute(item.address) + QStringLiteral(" \">") + linkText
        + QStringLiteral("</A>");
}

QString AddressToMailtoLinkPlain(const QString &text)
{
    const QString address = StripAngleBrackets(text);
    QString linkText = AddressLocalPart(text);
    // Text that begins with @ has no local part; the address is shown then, so that the link has
    // something to click.
    if (linkText.isEmpty())
        linkText = address;
    return QStringLiteral("<A href= \"MAILTO:") + escapeAttribute(address) + QStringLiteral(" \">")
        + escapeAttribute(linkText) + QStringLiteral("</A>");
}

QString AddressListToLinks(const MailAddressList &list)
{
    QString out;
    for (const MailAddress &item : list)
        out += AddressToMailtoLink(item) + QLatin1Char(' ');
    return out;
}

QChar AddressSortChar(const MailAddress &item)
{
    QChar first = QLatin1Char('0');
    if (!item.name.isEmpty())
        first = item.name.at(0);
    else if (!item.address.isEmpty())
        first = item.address.at(0);
    // Only the low byte is kept, so the result is always within 0 to 255: "é" (E9) gives C9. An
    // entry with neither name nor address sorts under "0".
    return QChar(first.toUpper().unicode() & 0xFF);
}

bool IsInvalidMailAddress(const QString &text)
{
    if (text.trimmed().isEmpty())
        return true;
    // Lower case lets the four tests for ä, ö, ü and ß catch the capital umlauts too.
    const QString lower = text.toLower();
    for (const QChar ch : lower) {
        if (ch == QLatin1Char(' ') || ch == QChar(0xE4) || ch == QChar(0xF6) || ch == QChar(0xFC)
            || ch == QChar(0xDF) || ch == QLatin1Char('[') || ch == QLatin1Char(']') || ch == QLatin1Char('(')
            || ch == QLatin1Char(')') || ch == QLatin1Char(':'))
            return true;
    }
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    // Covers a missing @ (-1), an empty local part (0) and an empty domain.
    if (at <= 0 || at == text.size() - 1)
        return true;
    if (text.indexOf(QLatin1Char('@'), at + 1) >= 0)
        return true;
    const QString domain = text.mid(at + 1);
    if (domain.size() < 2)
        return true;
    if (!domain.contains(QLatin1Char('.')) || domain.startsWith(QLatin1Char('.')) || domain.endsWith(QLatin1Char('.')))
        return true;
    return false;
}

void ParseMailtoURL(const QString &url, QString &address, QString &subject, QString &body)
{
    const QString lower = url.toLower();
    const qsizetype mailto = lower.indexOf(QLatin1String("mailto:"));
    // Without "mailto:" the three outputs keep the values they had; otherwise all three are set,
    // absent fields to empty.
    if (mailto < 0)
        return;
    const qsizetype start = mailto + 7;
    const qsizetype subjectAt = lower.indexOf(QLatin1String("?subject="), start);
    qsizetype bodyAt = lower.indexOf(QLatin1String("&body="), start);
    // Both "&body=" and "?body=" have six characters, so one length serves both.
    qsizetype bodyLength = 6;
    if (bodyAt < 0) {
        bodyAt = lower.indexOf(QLatin1String("?body="), start);
    }
    // The address ends where the query starts, whichever field comes first.
    qsizetype addressEnd = lower.indexOf(QLatin1Char('?'), start);
    if (addressEnd < 0)
        addressEnd = url.size();
    // Decoding comes after the cutting, so an encoded & or ? inside a value does not end it. A
    // plus sign stays a plus.
    const auto decode = [](const QString &part) { return QUrl::fromPercentEncoding(part.toUtf8()); };
    address = decode(url.mid(start, addressEnd - start));
    subject.clear();
    body.clear();
    if (subjectAt >= 0) {
        const qsizetype from = subjectAt + 9;
        // In "mailto:a@b?subject=Hi%20all&body=Yo" the subject starts at 19 and the body mark is
        // at 27, so 8 characters are decoded to "Hi all". The body starts at 33.
        const qsizetype to = bodyAt > subjectAt ? bodyAt : url.size();
        subject = decode(url.mid(from, to - from));
    }
    if (bodyAt >= 0)
        body = decode(url.mid(bodyAt + bodyLength));
}

QString GuidText(bool strip)
{
    QString guid = NewGuidText();
    if (strip) {
        guid.remove(QLatin1Char('{'));
        guid.remove(QLatin1Char('}'));
    }
    return guid;
}

// ---- reply text ----

QString ConvertQuoteMarkers(const QString &text, bool toTab)
{
    const QChar from = toTab ? QLatin1Char('>') : QLatin1Char('\t');
    const QChar to = toTab ? QLatin1Char('\t') : QLatin1Char('>');
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        // Only the unbroken run at the start of a line is changed: in ">> a > b" the first two
        // become tabs and the third stays.
        for (qsizetype i = 0; i < line.size() && line.at(i) == from; ++i)
            line[i] = to;
    }
    return lines.join(QLatin1Char('\n'));
}

QString WrapMessageText(const QString &text, int width)
{
    QString out;
    for (const QString &line : splitTextLines(text)) {
        // Quoted lines are not wrapped, since the continuation would lack the quote mark and look
        // like new text.
        bool keep = line.startsWith(QLatin1Char('>')) || line.startsWith(QLatin1Char('\t'));
        for (const char *scheme : {"http://", "https://"}) {
            const qsizetype link = line.indexOf(QLatin1String(scheme), 0, Qt::CaseInsensitive);
            // A link that runs to the end of the line keeps the whole line unwrapped. With text
            // after the link the line is wrapped, and wrapLine keeps the link together.
            if (link >= 0 && line.indexOf(QLatin1Char(' '), link) < 0)
                keep = true;
        }
        out += (keep ? line : wrapLine(line, width)) + kCrLf;
    }
    return out;
}

// ---- raw message text ----

bool LoadMessageFromText(const QString &text, GMimeMessage *&message)
{
    // The text is handed over whole: our parser does not stop at a lone "." line, so the dot
    // doubling and the terminator a line-capturing loader needs are not added here.
    EnsureGMimeReady();
    // The old pointer is overwritten without being released, so the caller must first unref a
    // message it still holds. The new message is the caller's to unref.
    message = nullptr;
    const QByteArray bytes = CapHeaderBlock(rawLines(splitTextLines(text)));
    GMimeStream *stream = g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size()));
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    message = g_mime_parser_construct_message(parser, nullptr);
    // The parser and stream references made here are given up; objects that still need the stream
    // hold their own.
    g_object_unref(parser);
    g_object_unref(stream);
    return message != nullptr;
}

void PrepareMessageLines(const QString &text, QStringList &lines)
{
    // Appends to what the list already holds, and the steps below then treat old and new lines
    // alike.
    lines.append(splitTextLines(text));
    for (QString &line : lines) {
        // A line with a single dot marks the end of the message in mail transfer, so one in the
        // text is doubled. Other lines that begin with a dot are not changed.
        if (line == QLatin1String("."))
            line = QStringLiteral("..");
    }
    QByteArray bytes = rawLines(lines);
    if (!bytes.endsWith("\r\n.\r\n"))
        bytes += "\r\n.\r\n";
    lines = splitTextLines(Platform::fromAnsi(bytes));
}

QByteArray QuotedPrintableBytes(const QByteArray &bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char ch : bytes) {
        // Without the unsigned type, bytes from 0x80 up could be negative and the shift below
        // would index before the table.
        const auto b = static_cast<unsigned char>(ch);
        // Line breaks and tabs are encoded as well and no soft breaks are added, so the output is
        // one line of any length. Byte 0xE9 becomes "=E9", and a blank stays a blank.
        if (b == '=' || b < 32 || b > 126) {
            out += '=';
            out += hex[b >> 4];
            out += hex[b & 15];
        } else {
            out += char(b);
        }
    }
    return out;
}
