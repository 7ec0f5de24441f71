/*
 * Builds reproducible mail messages from a number, packs them as store records into a folder file
 * and points the store's folder globals at the benchmark data. Each message seeds its own
 * generator and passes it through the header and body helpers, so a message can be made alone, but
 * an added or dropped draw changes what is drawn after it. BigFolder sets the globals before it
 * builds the path, and writes the file only when it is absent. The memory figures come from
 * Linux's /proc.
 */
#include "bench/BenchFolder.h"

#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "store/OrdnerFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QBuffer>
#include <QFileInfo>
#include <cstring>
#include <random>

namespace Bench {

namespace {

const char *const kNames[] = {"Anna Schmidt", "Bernd Müller", "Clara Weber", "Dieter Fischer", "Eva Wagner",
                              "Frank Becker", "Gisela Hoffmann", "Hans Schäfer", "Ines Koch", "Jörg Richter"};
const char *const kWords[] = {"Angebot", "Rechnung", "Termin", "Besprechung", "Projekt", "Bericht", "Urlaub",
                              "Lieferung", "Anfrage", "Vertrag", "Update", "Einladung", "Protokoll", "Frage"};
const char *const kText[] = {
    "Sehr geehrte Damen und Herren,", "vielen Dank für Ihre Nachricht vom letzten Dienstag.",
    "Anbei sende ich Ihnen die gewünschten Unterlagen zur Durchsicht.",
    "Bitte geben Sie mir bis Ende der Woche Bescheid, ob der Termin passt.",
    "Die Lieferung verzögert sich leider um einige Tage.", "Mit freundlichen Grüßen",
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt.",
    "Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex ea commodo."};

// The literals are UTF-8 while the bodies declare ISO-8859-1, so an umlaut must shrink from two
// bytes to one.
QByteArray latin1(const char *text)
{
    return QString::fromUtf8(text).toLatin1();
}

// Every line, the last one too, ends in CRLF, so a boundary can follow directly. 256 bytes become
// 344 characters: four lines of 76 and one of 40.
QByteArray base64Lines(std::mt19937 &rng, int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char &c : raw)
        c = char(rng() & 0xFF);
    const QByteArray b64 = raw.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < b64.size(); i += 76)
        out += b64.mid(i, 76) + "\r\n";
    return out;
}

// Adds whole lines until the size is reached, so the result overshoots by less than one line.
QByteArray paragraph(std::mt19937 &rng, int approxBytes)
{
    QByteArray out;
    while (out.size() < approxBytes)
        out += latin1(kText[rng() % 8]) + "\r\n";
    return out;
}

// Stops after the Content-Type line without the blank line that ends a header, so the caller can
// still add fields and must write that blank line itself.
QByteArray headerBlock(std::mt19937 &rng, int number, const QByteArray &contentType)
{
    const int from = int(rng() % 10), to = int(rng() % 10);
    // Messages lie ten minutes apart: number 6 is dated 09:00 on the first day, and 100,000
    // messages reach into late November 2025.
    const QDateTime date = QDateTime(QDate(2024, 1, 1), QTime(8, 0)).addSecs(qint64(number) * 600);
    QByteArray subject = QByteArray(kWords[rng() % 14]) + " " + QByteArray::number(number);
    // Every seventh subject, number 0 included, is an RFC 2047 encoded word, "Grüße zum ..." in
    // UTF-8. The plain subject has already used a draw by then, so these messages take two.
    if (number % 7 == 0)
        subject = "=?UTF-8?Q?Gr=C3=BC=C3=9Fe_zum_" + QByteArray(kWords[rng() % 14]) + "?= " + QByteArray::number(number);
    QByteArray h;
    for (int i = 0; i < 3; ++i) {
        h += "Received: from mx" + QByteArray::number(i) + ".example.net (mx" + QByteArray::number(i)
           + ".example.net [192.0.2." + QByteArray::number(10 + i) + "])\r\n\tby mail.example.org (Postfix) with ESMTPS id "
           + QByteArray::number(rng(), 16).toUpper() + "\r\n\tfor <empfaenger@example.org>; "
           + date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    }
    // Each line break inside the signature needs a tab after it, or the next base64 line would
    // read as a new header field. The trim removes the break left at the end.
    h += "DKIM-Signature: v=1; a=rsa-sha256; c=relaxed/relaxed; d=example.net; s=sel1;\r\n\th=from:to:subject:date:message-id;\r\n\tbh="
       + base64Lines(rng, 32).trimmed() + ";\r\n\tb=" + base64Lines(rng, 256).replace("\r\n", "\r\n\t").trimmed() + "\r\n";
    h += "Return-Path: <absender" + QByteArray::number(from) + "@example.net>\r\n";
    h += "From: " + latin1(kNames[from]) + " <absender" + QByteArray::number(from) + "@example.net>\r\n";
    h += "To: " + latin1(kNames[to]) + " <empfaenger@example.org>\r\n";
    if (number % 4 == 0)
        h += "Cc: team@example.org, " + latin1(kNames[(to + 3) % 10]) + " <kollege@example.org>\r\n";
    h += "Subject: " + subject + "\r\n";
    h += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    // Numbers 49, 99, 149 and so on carry no Message-ID.
    if (number % 50 != 49)
        h += "Message-ID: <" + QByteArray::number(number) + "." + QByteArray::number(rng(), 16) + "@example.net>\r\n";
    h += "MIME-Version: 1.0\r\nX-Mailer: Synthetic 1.0\r\n";
    h += "Content-Type: " + contentType + "\r\n";
    return h;
}

} // namespace

QByteArray SyntheticMessage(int number)
{
    // The unsigned product wraps instead of overflowing, and the odd factor gives different
    // numbers different seeds. Number 0 gets seed 17.
    std::mt19937 rng(quint32(number) * 2654435761u + 17u);
    const int kind = number % 10;
    const QByteArray boundary = "----=_Part_" + QByteArray::number(number);
    QByteArray m;
    if (kind <= 4) { // plain text
        m = headerBlock(rng, number, "text/plain; charset=ISO-8859-1")
          + "Content-Transfer-Encoding: 8bit\r\n\r\n" + paragraph(rng, 2500 + int(rng() % 3000));
    } else if (kind <= 6) { // text and HTML
        const QByteArray text = paragraph(rng, 1500 + int(rng() % 1500));
        QByteArray html = "<html><body><p>" + text;
        // The text ends in CRLF, so the last replacement opens a paragraph that the closing tags
        // below end again, empty.
        html.replace("\r\n", "</p>\r\n<p>");
        html += "</p></body></html>\r\n";
        m = headerBlock(rng, number, "multipart/alternative; boundary=\"" + boundary + "\"") + "\r\n"
          + "--" + boundary + "\r\nContent-Type: text/plain; charset=ISO-8859-1\r\n\r\n" + text
          + "--" + boundary + "\r\nContent-Type: text/html; charset=ISO-8859-1\r\n\r\n" + html
          + "--" + boundary + "--\r\n";
    } else if (kind <= 8) { // HTML with an inline image
        m = headerBlock(rng, number, "multipart/related; boundary=\"" + boundary + "\"") + "\r\n"
          + "--" + boundary + "\r\nContent-Type: text/html; charset=ISO-8859-1\r\n\r\n<html><body><p>"
          + paragraph(rng, 1200) + "</p><img src=\"cid:bild" + QByteArray::number(number) + "\"></body></html>\r\n"
          + "--" + boundary + "\r\nContent-Type: image/png; name=\"bild.png\"\r\nContent-Transfer-Encoding: base64\r\n"
          + "Content-ID: <bild" + QByteArray::number(number) + ">\r\nContent-Disposition: inline; filename=\"bild.png\"\r\n\r\n"
          + base64Lines(rng, 2500 + int(rng() % 1500)) + "--" + boundary + "--\r\n";
    } else { // text with an attachment
        m = headerBlock(rng, number, "multipart/mixed; boundary=\"" + boundary + "\"") + "\r\n"
          + "--" + boundary + "\r\nContent-Type: text/plain; charset=ISO-8859-1\r\n\r\n" + paragraph(rng, 800)
          + "--" + boundary + "\r\nContent-Type: application/pdf; name=\"Rechnung.pdf\"\r\n"
          + "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"Rechnung.pdf\"\r\n\r\n"
          + base64Lines(rng, 7000 + int(rng() % 4000)) + "--" + boundary + "--\r\n";
    }
    return m;
}

QString SetUpMailFolder()
{
    QString base = qEnvironmentVariable("TOLVAR_BENCH_DATA");
    if (base.isEmpty())
        base = QStringLiteral(TOLVAR_BENCH_DEFAULT_DATA);
    QDir().mkpath(base + QStringLiteral("/Mails"));
    UserBaseFolder = base + QStringLiteral("/");
    UserFolderName = QStringLiteral("Mails");
    return GetMailRootFolder();
}

qint64 WriteSyntheticFolder(const QString &path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    QByteArray chunk;
    for (int i = 0; i < count; ++i) {
        QBuffer buffer; // records are built in memory and written in large blocks
        buffer.open(QIODevice::ReadWrite);
        // The test for 3 comes first: 33 gets status 0 although 11 divides it, 22 is read with
        // attachments, and 1 is just read.
        const int status = i % 3 == 0 ? 0 : (i % 11 == 0 ? msRead | msAttachments : msRead);
        AppendMailRecord(QString(), SyntheticMessage(i), QStringLiteral("Konto %1").arg(i % 3), &buffer, status);
        chunk += buffer.data();
        // The test for the last index writes out the remainder. Without it, records gathered since
        // the last full block of 8 MiB would be lost.
        if (chunk.size() > (8 << 20) || i == count - 1) {
            file.write(chunk);
            chunk.clear();
        }
    }
    return file.size();
}

TOrdnerData *BigFolder()
{
    // Made once and kept until the process ends. Later calls return it without setting the folder
    // globals again.
    static TOrdnerData *data = nullptr;
    if (data)
        return data;
    const QString root = SetUpMailFolder();
    data = NewOrdnerData();
    data->sFileName = QStringLiteral("Bench100k");
    const QString path = root + QStringLiteral("Bench100k.ms1");
    // An existing file is reused whatever it holds, so after a change to the generator or the
    // message count it must be deleted by hand.
    if (!QFileInfo::exists(path)) {
        QFile::remove(root + QStringLiteral("Bench100k.idx"));
        WriteSyntheticFolder(path, kBigFolderMessages);
    }
    return data;
}

// Takes the first number after the key, which is in kB: "VmRSS: 204800 kB" gives 200. A missing
// file or key gives 0.
static double statusValueMB(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qsizetype(strlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

double ResidentMB()
{
    return statusValueMB("VmRSS:");
}

// This is a high-water mark: it does not fall when memory is freed, so it includes peaks of
// benchmarks that ran earlier.
double PeakResidentMB()
{
    return statusValueMB("VmHWM:");
}

} // namespace Bench
