#pragma once
// Subjects and senders as real mail carries them, and how Python's email package (policy.default) reads
// the same bytes: the oracle of every path that shows, searches, names a file after or stores them.
// Where Python shows U+FFFD for undeclared 8-bit bytes, the oracle reads those bytes as Windows-1252,
// the program's fixed 8-bit code page.
#include "support/TestTime.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QVector>

namespace header_shapes {

struct Shape
{
    const char *what;
    QByteArray subject; // the field's bytes after "Subject: ", folded lines included
    QByteArray from;
};

inline const QVector<Shape> &shapes()
{
    static const QVector<Shape> all = {
        {"Q, UTF-8", "=?utf-8?q?Pr=C3=BCfnachricht_1_Gr=C3=BC=C3=9Fe?=", "=?utf-8?q?J=C3=BCrgen_B=C3=A4r?= <jb@example.de>"},
        {"B, UTF-8", "=?UTF-8?B?UHLDvGZuYWNocmljaHQgMiBHcsO8w59l?=", "=?UTF-8?B?TcO8bGxlciwgSGFucw==?= <hm@example.de>"},
        {"Q, ISO-8859-1", "=?ISO-8859-1?Q?Gr=FC=DFe_aus_K=F6ln?=", "\"=?iso-8859-1?q?M=FCller=2C_Hans?=\" <hm@example.de>"},
        {"B, ISO-8859-15", "=?iso-8859-15?B?UHJlaXMgMTAgpCBm/HIgQvxjaGVy?=", "=?iso-8859-15?q?Andr=E9_Fa=DFbender?= <af@example.de>"},
        {"words split across folded lines, a character split between them",
         "=?utf-8?q?Gr=C3?=\r\n =?utf-8?q?=BC=C3=9Fe_aus_?=\r\n\t=?utf-8?q?M=C3=BCnchen?=", "Anna Berg <ab@example.de>"},
        {"8-bit UTF-8", "Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln, 3 \xe2\x82\xac", "\"M\xc3\xbcller, Hans\" <hm@example.de>"},
        {"undeclared 8-bit Latin-1", "Gr\xfc\xdf" "e aus D\xfcsseldorf", "J\xfcrgen <j@example.de>"},
        {"broken encoded word", "=?utf-8?q?Gr=C3=BC=C3=9Fe ohne Ende", "=?utf-8?q?kaputt <k@example.de>"},
    };
    return all;
}

inline QByteArray message(const Shape &s, int id)
{
    return "From: " + s.from + "\r\nTo: ich@example.org\r\nSubject: " + s.subject + "\r\nMessage-ID: <shape"
        + QByteArray::number(id) + "@example.org>\r\nDate: Tue, 15 Dec 2026 09:0" + QByteArray::number(id % 10)
        + ":00 +0100\r\n\r\nText " + QByteArray::number(id) + "\r\n";
}

struct Read
{
    QString subject;
    QString fromName;
    QString fromAddress;
};

// Python's reading of each shape's message, in the order of shapes().
inline QVector<Read> pythonReads()
{
    static const char *code = R"(
import email, email.policy, json, re, sys
def eight_bit(raw):
    try:
        return raw.decode('utf-8')
    except UnicodeDecodeError:
        return raw.decode('cp1252')
def unreadable(value):
    return any(c == '\ufffd' or '\udc80' <= c <= '\udcff' for c in value)
out = []
for raw in json.load(sys.stdin):
    b = raw.encode('latin-1')
    m = email.message_from_bytes(b, policy=email.policy.default)
    head = b.split(b'\r\n\r\n')[0]
    field = lambda name: re.search(rb'^' + name + rb': (.*?)\r\n(?![ \t])', head + b'\r\n', re.S | re.M).group(1)
    subject = str(m['Subject'])
    if unreadable(subject) and b'=?' not in field(b'Subject'):
        subject = eight_bit(field(b'Subject'))
    a = m['From'].addresses[0] if m['From'].addresses else None
    name = a.display_name if a else str(m['From'])
    if unreadable(name):
        name = eight_bit(field(b'From').split(b'<')[0].strip().strip(b'"'))
    out.append([subject, name, a.addr_spec if a else ''])
print(json.dumps(out))
)";
    QJsonArray input;
    int id = 0;
    for (const Shape &s : shapes())
        input.append(QString::fromLatin1(message(s, id++)));
    const QByteArray answer = runPythonOracle(QString::fromLatin1(code), {}, QJsonDocument(input).toJson());
    QVector<Read> out;
    for (const QJsonValue &v : QJsonDocument::fromJson(answer).array()) {
        const QJsonArray r = v.toArray();
        out.push_back({r[0].toString(), r[1].toString(), r[2].toString()});
    }
    if (out.size() != shapes().size())
        ADD_FAILURE() << "Python read " << out.size() << " of " << shapes().size() << " messages: " << answer.constData();
    return out;
}

} // namespace header_shapes
