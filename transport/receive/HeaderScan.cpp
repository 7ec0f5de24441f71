#include "transport/receive/HeaderScan.h"

#include "platform/CodePage.h"
#include "store/IdMessage.h"

#include <QList>

namespace {

// Far below the parser's own cap: a header this long is rare and goes to the parser.
constexpr qsizetype kMaxPlainHeader = 64 * 1024;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// What QByteArray::trimmed() removes.
bool isTrimmed(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

bool ScanPlainHeader(const QByteArray &raw, TIdMessage &msg)
{
    const char *p = raw.constData();
    const qsizetype n = raw.size();
    QList<TIdMessage::Header> headers;
    QByteArray value;
    qsizetype at = 0;
    while (at < n) {
        if (at > kMaxPlainHeader)
            return false;
        if (p[at] == '\r') {
            if (at + 1 < n && p[at + 1] == '\n')
                break; // the empty line ends the header
            return false;
        }
        // One field: the name up to ':', then the value with its folded lines.
        qsizetype i = at;
        while (i < n && uchar(p[i]) > 0x20 && uchar(p[i]) < 0x7f && p[i] != ':')
            ++i;
        if (i == at || i >= n || p[i] != ':')
            return false;
        const qsizetype nameEnd = i;
        value.clear();
        ++i;
        for (;;) {
            const qsizetype lineStart = i;
            while (i < n && p[i] != '\r' && p[i] != '\n' && p[i] != '\0')
                ++i;
            value.append(p + lineStart, i - lineStart);
            if (i >= n)
                break; // a header without an empty line ends with the data
            if (p[i] != '\r' || i + 1 >= n || p[i + 1] != '\n')
                return false;
            i += 2;
            if (i >= n || !isBlank(p[i]))
                break;
            // A folded line of blanks alone could be read as the end of the header.
            qsizetype j = i;
            while (j < n && isBlank(p[j]))
                ++j;
            if (j >= n || p[j] == '\r' || p[j] == '\n')
                return false;
        }
        qsizetype from = 0, to = value.size();
        while (from < to && isTrimmed(value[from]))
            ++from;
        while (to > from && isTrimmed(value[to - 1]))
            --to;
        // The MIME fields belong to the message's body part, as the parser has it.
        if (nameEnd - at < 8 || qstrnicmp(p + at, "content-", 8) != 0)
            headers.append({QString::fromLatin1(p + at, nameEnd - at), Platform::fromAnsi(value.constData() + from, to - from)});
        at = i;
    }
    if (headers.isEmpty())
        return false;
    const QString uid = msg.UID;
    msg.Clear();
    msg.Headers = std::move(headers);
    msg.IsEncoded = true;
    if (!uid.isEmpty())
        msg.UID = uid;
    return true;
}
