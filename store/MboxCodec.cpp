/*
 * Turns mail messages into mbox text and back. The writer puts a separator line before each
 * message, ends lines with CR LF, quotes body lines that could pass for a separator and adds the
 * trailer lines of its format; the reader reverses this while walking the device line by line.
 * Both rely on the same test for a "From " line, so anyCase and trailerLines must agree on both
 * sides for a message to come back as it went in.
 */
#include "store/MboxCodec.h"

#include "core/unitGlobal.h"
#include "platform/CodePage.h"

#include <QIODevice>
#include <QTimeZone>

namespace Mbox {

namespace {

constexpr qint64 kChunk = 1 << 20; // longer lines are read in parts

bool startsWithFrom(QByteArrayView line, bool anyCase)
{
    if (line.size() < 5)
        return false;
    const QByteArrayView head = line.first(5);
    return anyCase ? head.compare("from ", Qt::CaseInsensitive) == 0 : head == "From ";
}

} // namespace

bool isSeparator(QByteArrayView line, bool anyCase)
{
    return startsWithFrom(line, anyCase);
}

// Leading '>' are skipped, so a line that is already quoted counts too. The writer turns ">From x"
// into ">>From x" and the reader takes exactly one '>' off again, which keeps quoting reversible.
bool needsQuoting(QByteArrayView line, bool anyCase)
{
    qsizetype i = 0;
    while (i < line.size() && line[i] == '>')
        ++i;
    return startsWithFrom(line.sliced(i), anyCase);
}

// A line break inside a field would split the separator line, so it becomes a space, as does a
// tab.
QString separatorField(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    }
    return out;
}

QByteArray rfc822Date(const QDateTime &time)
{
    static const char *const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDateTime local = time.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    // Minutes east of UTC. The sign is written separately, so -210 gives 210 / 60 * 100 + 210 % 60
    // = 330, padded to "-0330".
    const int offset = local.offsetFromUtc() / 60;
    const int absOffset = offset < 0 ? -offset : offset;
    return QByteArray(days[d.dayOfWeek() - 1]) + ", " + QByteArray::number(d.day()) + ' ' + months[d.month() - 1]
           + ' ' + QByteArray::number(d.year()) + ' ' + t.toString(QStringLiteral("hh:mm:ss")).toLatin1() + ' '
           + (offset < 0 ? '-' : '+')
           + QByteArray::number(absOffset / 60 * 100 + absOffset % 60).rightJustified(4, '0');
}

// The result keeps the line end of the last header line but not the empty line; without an empty
// line the whole text counts as header.
QByteArray headerBlock(const QByteArray &text)
{
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QByteArrayView line(text.constData() + start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            return text.left(start);
        start = end + 1;
    }
    return text;
}

QString messageIdOf(const QByteArray &text)
{
    const QByteArray header = headerBlock(text);
    for (const QByteArray &line : header.split('\n')) {
        if (line.size() >= 11 && line.first(11).compare("Message-ID:", Qt::CaseInsensitive) == 0) {
            const QString id = Platform::fromAnsi(line.mid(11)).trimmed();
            if (!id.isEmpty())
                return id;
            // An empty field falls through to the hash, which covers the header alone, so messages
            // with equal headers get the same id.
            break;
        }
    }
    return GetHashId(Platform::fromAnsi(header));
}

// A short write is remembered: later calls write nothing and return false.
bool Writer::put(const QByteArray &bytes)
{
    if (!m_failed && m_device.write(bytes) != bytes.size())
        m_failed = true;
    return !m_failed;
}

bool Writer::write(const QByteArray &separator, const QByteArray &text)
{
    QByteArray out;
    // Room for the CRs and '>' that may be added; a guess, not a limit.
    out.reserve(separator.size() + text.size() + text.size() / 40 + 16);
    out += separator;
    out += "\r\n";
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        const bool last = end < 0;
        if (last)
            end = text.size();
        QByteArrayView line(text.constData() + start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        if (needsQuoting(line, m_format.anyCase))
            out += '>';
        out += line;
        out += "\r\n";
        start = end + 1;
    }
    for (int i = 0; i < m_format.trailerLines; ++i)
        out += "\r\n";
    return put(out);
}

// Hands out one line without its end. hadEnd is false for a piece of a line longer than kChunk and
// for a last line without an end; the caller joins such pieces.
bool Reader::readLine(QByteArray &line, bool &hadEnd)
{
    if (m_restPos >= m_rest.size()) {
        m_rest = m_device.readLine(kChunk);
        m_restPos = 0;
        if (m_rest.isEmpty())
            return false;
        // A file whose first line runs on without any LF but holds CRs was written with CR line ends.
        if (!m_started && m_lines == 0)
            m_crOnly = !m_rest.contains('\n') && m_rest.contains('\r');
    }
    if (!m_crOnly) {
        line = m_rest.mid(m_restPos);
        m_restPos = m_rest.size();
        hadEnd = line.endsWith('\n');
        if (hadEnd) {
            line.chop(1);
            if (line.endsWith('\r'))
                line.chop(1);
        }
        ++m_lines;
        return true;
    }
    // CR line ends: a line ends at a CR (or CR LF); what follows is kept for the next line.
    const qsizetype from = m_restPos;
    qsizetype end = -1, next = m_rest.size();
    for (qsizetype i = from; i < m_rest.size(); ++i) {
        const char c = m_rest.at(i);
        if (c == '\n') {
            end = i;
            next = i + 1;
            break;
        }
        if (c == '\r') {
            end = i;
            next = i + 1;
            if (i + 1 < m_rest.size()) {
                if (m_rest.at(i + 1) == '\n')
                    next = i + 2;
            } else {
                // The CR is the last byte of the chunk, so its LF may still be in the device. Left
                // there, it would be read as an extra empty line.
                char after = 0;
                if (m_device.peek(&after, 1) == 1 && after == '\n')
                    m_device.read(1);
            }
            break;
        }
    }
    hadEnd = end >= 0;
    line = m_rest.mid(from, (hadEnd ? end : m_rest.size()) - from);
    m_restPos = next;
    ++m_lines;
    return true;
}

bool Reader::next(Message &message)
{
    message = Message();
    bool have = false;
    if (m_havePending) {
        message.separator = m_pending;
        m_havePending = false;
        have = true;
    }
    QByteArray text;
    // On later calls the pending separator came just before, so a "From " line directly after it
    // is text.
    bool prevEmpty = !m_started; // the start of the file counts as after an empty line
    bool atLineStart = true;
    QByteArray line;
    bool hadEnd = false;
    while (readLine(line, hadEnd)) {
        m_started = true;
        const bool lineStart = atLineStart;
        atLineStart = hadEnd;
        if (lineStart && prevEmpty && isSeparator(line, m_format.anyCase)) {
            if (!have && text.trimmed().isEmpty()) { // the first separator; blank lines before it go
                text.clear();
                message.separator = line;
                have = true;
                prevEmpty = false;
                continue;
            }
            // This separator belongs to the next message and is kept for the next call. Text
            // before the first separator thus becomes a message with an empty separator.
            m_pending = line;
            m_havePending = true;
            break;
        }
        if (lineStart && line.startsWith('>') && needsQuoting(QByteArrayView(line).sliced(1), m_format.anyCase))
            line.remove(0, 1);
        text += line;
        if (hadEnd)
            text += "\r\n";
        // An empty last piece of a long line is not an empty line, hence lineStart.
        prevEmpty = lineStart && hadEnd && line.isEmpty();
    }
    if (!have && text.trimmed().isEmpty())
        return false;
    // The writer's empty lines after the message.
    for (int i = 0; i < m_format.trailerLines; ++i) {
        // Takes off at most trailerLines empty lines, so further ones stay with the message. With
        // two, "a\r\n\r\n\r\n" shrinks to "a\r\n", keeping the line's own end.
        if (text == "\r\n")
            text.clear();
        else if (text.endsWith("\r\n\r\n"))
            text.chop(2);
        else
            break;
    }
    message.text = text;
    return true;
}

} // namespace Mbox
