#pragma once
// A message as the server sent it: the bytes are kept as they came, never rebuilt from a parsed form.
#include <QByteArray>
#include <QList>
#include <QString>

struct TRawMessage
{
    QByteArray Raw;    // the whole message (for a TOP: the header and the lines sent)
    QByteArray Header; // up to and including the empty line that ends it
    QByteArray Body;
    QString UID;

    void SetRaw(const QByteArray &raw)
    {
        Raw = raw;
        qsizetype end = raw.indexOf("\r\n\r\n");
        qsizetype len = 4;
        const qsizetype lf = raw.indexOf("\n\n");
        if (lf >= 0 && (end < 0 || lf < end)) {
            end = lf;
            len = 2;
        }
        if (raw.startsWith("\r\n") || raw.startsWith("\n")) {
            end = 0;
            len = raw.startsWith("\r\n") ? 2 : 1;
        }
        Header = end < 0 ? raw : raw.left(end + len);
        Body = end < 0 ? QByteArray() : raw.mid(end + len);
    }
};

// The lines of a raw message, without their line ends.
inline QList<QByteArray> rawLines(const QByteArray &raw)
{
    QList<QByteArray> lines = raw.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    return lines;
}
