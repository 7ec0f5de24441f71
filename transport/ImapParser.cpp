/*
 * Turns one complete IMAP answer into its parts in a single pass from left to right.
 * parseImapResponse splits off the tag and the status word, and hands the data of other untagged
 * answers to Tokenizer. There list() calls itself for parentheses and passes the remaining tokens
 * to quoted, literal or atom; they share the position i, and each leaves it just past what it
 * took. The first failure unwinds all levels with its reason in error. Separate helpers estimate
 * the memory of a parsed answer and convert literal markers, quoted strings and mailbox names.
 */
#include "ImapParser.h"

namespace {

struct Tokenizer
{
    // A reference, so the bytes must outlive the tokenizer. The tokens count below runs across all
    // nesting levels.
    const QByteArray &d;
    qsizetype i = 0;
    QString error;
    qsizetype tokens = 0;

    bool fail(const QString &why)
    {
        error = QStringLiteral("%1 (Stelle %2)").arg(why).arg(i);
        return false;
    }
    void skipSpaces()
    {
        while (i < d.size() && d.at(i) == ' ')
            ++i;
    }
    // Starts on the opening quote. A backslash takes the next byte as it is, so "a\"b" gives a"b;
    // a backslash at the very end counts as an unclosed string.
    bool quoted(TImapToken &t)
    {
        t.kind = TImapToken::Quoted;
        ++i;
        while (i < d.size()) {
            const char c = d.at(i++);
            if (c == '"')
                return true;
            if (c == '\\') {
                if (i >= d.size())
                    break;
                t.text += d.at(i++);
            } else if (c == '\r' || c == '\n') {
                return fail(QStringLiteral("Zeilenende in einer Zeichenkette"));
            } else {
                t.text += c;
            }
        }
        return fail(QStringLiteral("Zeichenkette nicht beendet"));
    }
    // For {3} CRLF abc with i = 0, close is 2, the bytes start at 5 and i ends at 8. The content
    // is copied by length, so quotes, brackets and line ends in it have no meaning.
    bool literal(TImapToken &t)
    {
        const qsizetype close = d.indexOf('}', i);
        if (close < 0)
            return fail(QStringLiteral("Literal ohne }"));
        QByteArray num = d.mid(i + 1, close - i - 1);
        if (num.endsWith('+'))
            num.chop(1);
        bool ok = false;
        const qlonglong n = num.toLongLong(&ok);
        if (!ok || n < 0 || d.mid(close + 1, 2) != "\r\n")
            return fail(QStringLiteral("Ungültiges Literal"));
        const qsizetype start = close + 3;
        if (start + n > d.size())
            return fail(QStringLiteral("Literal kürzer als angegeben"));
        t.kind = TImapToken::Literal;
        t.text = d.mid(start, n);
        i = start + n;
        return true;
    }
    bool atom(TImapToken &t)
    {
        const qsizetype start = i;
        int depth = 0; // inside [...] of a section such as BODY[HEADER.FIELDS (FROM)]
        // Within square brackets spaces and parentheses do not end the atom, so BODY[HEADER.FIELDS
        // (FROM)] stays one token. A line end stops it even there.
        while (i < d.size()) {
            const char c = d.at(i);
            if (c == '[')
                ++depth;
            else if (c == ']' && depth > 0)
                --depth;
            else if (depth == 0 && (c == ' ' || c == '(' || c == ')' || c == '"' || c == '{'))
                break;
            else if (c == '\r' || c == '\n')
                break;
            ++i;
        }
        // "<partial>" after a section belongs to the atom: BODY[]<0>
        if (i == start)
            return fail(QStringLiteral("Unerwartetes Zeichen"));
        t.kind = TImapToken::Atom;
        t.text = d.mid(start, i - start);
        // Only the bare word becomes Nil; a quoted "NIL" goes through quoted() and stays text.
        if (t.text.compare("NIL", Qt::CaseInsensitive) == 0) {
            t.kind = TImapToken::Nil;
            t.text.clear();
        }
        return true;
    }
    // The top level has no parentheses of its own: there the end of the data is the normal end and
    // ')' an error, while in a nested list it is the other way round.
    bool list(QList<TImapToken> &out, bool top, int depth = 0)
    {
        // Bounds the recursion and so the stack: 256 open parentheses pass, the 257th fails.
        if (depth > ImapMaxNesting)
            return fail(QStringLiteral("Listen zu tief verschachtelt"));
        for (;;) {
            skipSpaces();
            if (i >= d.size())
                return top ? true : fail(QStringLiteral("Liste nicht geschlossen"));
            const char c = d.at(i);
            if (c == ')') {
                if (top)
                    return fail(QStringLiteral("Unerwartete )"));
                ++i;
                return true;
            }
            // Each token costs far more in memory than on the wire: the count is bounded, not only the bytes.
            if (++tokens > ImapMaxTokens)
                return fail(QStringLiteral("Zu viele Datenelemente in einer Antwort"));
            TImapToken t;
            bool ok = false;
            if (c == '(') {
                ++i;
                t.kind = TImapToken::List;
                ok = list(t.items, false, depth + 1);
            } else if (c == '"') {
                ok = quoted(t);
            } else if (c == '{') {
                ok = literal(t);
            } else {
                ok = atom(t);
            }
            if (!ok)
                return false;
            out.append(t);
        }
    }
};

} // namespace

// On failure out may still hold the tokens read before the error, so the result must be checked
// first.
bool parseImapTokens(const QByteArray &data, QList<TImapToken> &out, QString *error)
{
    out.clear();
    Tokenizer t{data, 0, QString(), 0};
    const bool ok = t.list(out, true);
    if (!ok && error)
        *error = t.error;
    return ok;
}

bool parseImapResponse(const QByteArray &wire, TImapResponse &out, QString *error)
{
    out = TImapResponse();
    const qsizetype sp = wire.indexOf(' ');
    const QByteArray tag = sp < 0 ? wire : wire.left(sp);
    const QByteArray rest = sp < 0 ? QByteArray() : wire.mid(sp + 1);
    if (tag == "+") {
        out.kind = TImapResponse::Continuation;
        out.text = rest;
        return true;
    }
    // Reached when the answer is empty or begins with a space.
    if (tag.isEmpty()) {
        if (error)
            *error = QStringLiteral("Antwort ohne Kennung");
        return false;
    }
    out.kind = tag == "*" ? TImapResponse::Untagged : TImapResponse::Tagged;
    if (out.kind == TImapResponse::Tagged)
        out.tag = tag;
    const qsizetype sp2 = rest.indexOf(' ');
    const QByteArray word = (sp2 < 0 ? rest : rest.left(sp2)).toUpper();
    if (word == "OK" || word == "NO" || word == "BAD" || word == "BYE" || word == "PREAUTH") {
        out.status = word;
        QByteArray text = sp2 < 0 ? QByteArray() : rest.mid(sp2 + 1);
        if (text.startsWith('[')) {
            // "[UIDVALIDITY 3] ok" gives the code "UIDVALIDITY 3" and the text "ok". Without a
            // closing bracket the text stays whole and code empty.
            const qsizetype close = text.indexOf(']');
            if (close > 0) {
                out.code = text.mid(1, close - 1);
                text = text.mid(close + 1).trimmed();
            }
        }
        out.text = text;
        return true;
    }
    // A tagged answer closes a command and must carry a status word; data is accepted in untagged
    // answers alone.
    if (out.kind == TImapResponse::Tagged) {
        if (error)
            *error = QStringLiteral("Unbekannte Statusantwort");
        return false;
    }
    // The first word belongs to the data, so all of rest is parsed: "* 1 FETCH (...)" gives 1,
    // FETCH and a list.
    return parseImapTokens(rest, out.tokens, error);
}

namespace {

// A block of n bytes from malloc: its size field and the rounding to 16 bytes, 32 at least.
qint64 heapBlock(qint64 n)
{
    // Adds 8 for the size field and rounds up to a multiple of 16: 100 bytes count as 112, 10
    // bytes as 32.
    return n <= 0 ? 0 : qMax<qint64>(32, (n + 8 + 15) & ~qint64(15));
}

// Qt's arrays keep a header before their data (padded to the data's alignment).
constexpr qint64 kArrayHeader = 32;

qint64 bytesBytes(const QByteArray &b)
{
    // Counts capacity, not size, because unused room is held too; the extra byte is the closing
    // zero. A capacity of 20 gives 53 bytes and a block of 64.
    return b.capacity() > 0 ? heapBlock(kArrayHeader + b.capacity() + 1) : 0;
}

qint64 tokensBytes(const QList<TImapToken> &tokens)
{
    // The token structs are counted here with their list's block, so the loop adds just what each
    // token points to.
    qint64 n = tokens.capacity() > 0 ? heapBlock(kArrayHeader + tokens.capacity() * qint64(sizeof(TImapToken))) : 0;
    for (const TImapToken &t : tokens)
        n += bytesBytes(t.text) + tokensBytes(t.items);
    return n;
}

} // namespace

qint64 imapResponseBytes(const TImapResponse &r)
{
    return bytesBytes(r.tag) + bytesBytes(r.status) + bytesBytes(r.code) + bytesBytes(r.text) + tokensBytes(r.tokens);
}

// Tells a reader how many bytes follow the line: "x {12}" gives 12. A marker {0} gives 0, which is
// a literal too and differs from -1.
qsizetype imapLiteralLength(const QByteArray &line)
{
    if (!line.endsWith('}'))
        return -1;
    const qsizetype open = line.lastIndexOf('{');
    if (open < 0)
        return -1;
    QByteArray num = line.mid(open + 1, line.size() - open - 2);
    if (num.endsWith('+'))
        num.chop(1);
    bool ok = false;
    const qlonglong n = num.toLongLong(&ok);
    return ok && n >= 0 ? qsizetype(n) : -1;
}

QByteArray imapQuoted(const QByteArray &value)
{
    // An empty value gives a pair of quotes, so an empty result clearly means that the value
    // cannot be quoted.
    QByteArray out = "\"";
    for (const char c : value) {
        if (c == '\r' || c == '\n' || c == '\0' || uchar(c) > 127)
            return QByteArray();
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// Text between '&' and '-' is base64 of big-endian UTF-16, with ',' for '/': "&APw-" holds the
// bytes 00 FC and gives "ü", while "&-" is a plain '&'. A section without its '-' is kept as it
// stands.
QString decodeMailboxName(const QByteArray &name)
{
    QString out;
    qsizetype i = 0;
    while (i < name.size()) {
        const char c = name.at(i);
        if (c != '&') {
            out += QLatin1Char(c);
            ++i;
            continue;
        }
        const qsizetype end = name.indexOf('-', i + 1);
        if (end < 0) {
            out += QString::fromLatin1(name.mid(i));
            break;
        }
        if (end == i + 1) {
            out += QLatin1Char('&');
        } else {
            QByteArray b64 = name.mid(i + 1, end - i - 1);
            b64.replace(',', '/');
            const QByteArray utf16 = QByteArray::fromBase64(b64);
            // Takes two bytes at a time, so an odd last byte is dropped. Surrogate pairs pass
            // through as two units.
            for (qsizetype k = 0; k + 1 < utf16.size(); k += 2)
                out += QChar(char16_t((uchar(utf16.at(k)) << 8) | uchar(utf16.at(k + 1))));
        }
        i = end + 1;
    }
    return out;
}

QByteArray encodeMailboxName(const QString &name)
{
    QByteArray out;
    qsizetype i = 0;
    while (i < name.size()) {
        const QChar c = name.at(i);
        if (c.unicode() >= 0x20 && c.unicode() <= 0x7e) {
            out += c == QLatin1Char('&') ? QByteArray("&-") : QByteArray(1, char(c.unicode()));
            ++i;
            continue;
        }
        QByteArray utf16;
        // Takes the whole run of such characters, so neighbours share one section: "Entwürfe"
        // becomes "Entw&APw-rfe".
        while (i < name.size() && (name.at(i).unicode() < 0x20 || name.at(i).unicode() > 0x7e)) {
            utf16 += char(name.at(i).unicode() >> 8);
            utf16 += char(name.at(i).unicode() & 0xff);
            ++i;
        }
        QByteArray b64 = utf16.toBase64(QByteArray::OmitTrailingEquals);
        b64.replace('/', ',');
        out += '&' + b64 + '-';
    }
    return out;
}
