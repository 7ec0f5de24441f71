#pragma once
// What the receive-run tests read back: the records of a folder file by their layout alone, and a
// record's text without the line the run adds.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QtEndian>

#include <gtest/gtest.h>

namespace ReceiveTest {

// The texts of a folder file's records, read by the record layout alone.
inline QList<QByteArray> folderTexts(const QString &path)
{
    QFile f(path);
    QList<QByteArray> texts;
    if (!f.open(QIODevice::ReadOnly))
        return texts;
    const QByteArray all = f.readAll();
    qsizetype pos = 0;
    while (pos + 60 <= all.size() && all.mid(pos + 5, 15) == "\r\nBrisel----<\r\n") {
        const qint32 n = qFromLittleEndian<qint32>(all.constData() + pos + 1);
        if (n < 0 || pos + 60 + n > all.size())
            break;
        texts << all.mid(pos + 45, n);
        pos += 60 + n;
    }
    EXPECT_EQ(pos, all.size()) << "no damaged record in " << path.toStdString();
    return texts;
}

// The record text without the line the run adds, which must stand last in the header block (in a
// mailbox's copy followed by the line that names its UID).
inline QByteArray withoutReceivedLine(const QByteArray &text)
{
    static const QRegularExpression line(QStringLiteral("X-TOLVAR-RECEIVED: [A-Z][a-z]{2}, \\d{1,2} [A-Z][a-z]{2} "
                                                        "\\d{4} \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}\r\n"
                                                        "(X-TOLVAR-UID: \\d+\r\n)?\r\n"));
    const QString latin = QString::fromLatin1(text);
    const QRegularExpressionMatch m = line.match(latin);
    if (!m.hasMatch())
        return "no X-TOLVAR-RECEIVED line at the end of the header";
    QByteArray out = text;
    out.remove(m.capturedStart(), m.capturedLength() - 2);
    return out;
}

} // namespace ReceiveTest
