#pragma once
// Hand-written messages for the message view tests: the bytes a mail program sends.
#include <QByteArray>
#include <QString>

namespace fixtures {

inline QByteArray head(const char *contentType)
{
    return QByteArray("From: Anna <anna@example.org>\r\nTo: bob@example.org\r\nSubject: Test\r\n"
                      "Date: Mon, 14 Dec 2026 10:00:00 +0100\r\nMIME-Version: 1.0\r\nContent-Type: ")
        + contentType + "\r\n";
}

// A multipart message of the given parts (each a header block, a blank line and a body).
inline QByteArray multipart(const char *subtype, const QList<QByteArray> &parts)
{
    QByteArray out = head(QByteArray("multipart/").append(subtype).append("; boundary=\"XX\"").constData()) + "\r\n";
    for (const QByteArray &p : parts)
        out += "--XX\r\n" + p + "\r\n";
    out += "--XX--\r\n";
    return out;
}

inline QByteArray part(const QByteArray &headers, const QByteArray &body)
{
    return headers + "\r\n" + body;
}

inline QByteArray base64Part(const QByteArray &headers, const QByteArray &data)
{
    return headers + "Content-Transfer-Encoding: base64\r\n\r\n" + data.toBase64() + "\r\n";
}

// "Привет, мир" in ISO-8859-5 and in KOI8-R (from the code tables).
inline QByteArray cyrillicIso88595()
{
    return QByteArray("\xbf\xe0\xd8\xd2\xd5\xe2, \xdc\xd8\xe0");
}
inline QByteArray cyrillicKoi8r()
{
    return QByteArray("\xf0\xd2\xc9\xd7\xc5\xd4, \xcd\xc9\xd2");
}
inline QString cyrillicText()
{
    return QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440");
}

// A 1x1 PNG (red pixel), as written by a paint program.
inline QByteArray tinyPng()
{
    return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC");
}

} // namespace fixtures
