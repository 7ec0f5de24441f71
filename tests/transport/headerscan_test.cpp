// The receive run's plain header scan gives the same header lines as the MIME parser's header load,
// and leaves every header block not in the plain form to the parser.
#include "transport/receive/HeaderScan.h"

#include "store/IdMessage.h"
#include "store/MessageParts.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Fields are written in their stored order, so a changed order, a lost duplicate or a field too
// many shows in one string comparison. The brackets make blanks left around a name or value
// visible.
QString dump(const TIdMessage &m)
{
    QString out;
    for (const auto &h : m.Headers)
        out += u'[' + h.first + QStringLiteral("]=[") + h.second + QStringLiteral("]\n");
    return out;
}

// The header as the parser loads it from a TOP answer.
QString parsed(const QByteArray &top)
{
    TIdMessage m;
    LoadMessageFromStrings(m, top, 0);
    return dump(m);
}

} // namespace

TEST(HeaderScan, PlainHeadersReadAsTheParserReadsThem)
{
    const struct {
        const char *what;
        // A literal is split where the letter after a \x escape would be read as a further hex
        // digit, as in "\xdf" "e".
        QByteArray top;
        QString expected; // by hand
    } cases[] = {
        {"simple, body lines after the header",
         "From: Anna <anna@tolvar.test>\r\nSubject: Hallo\r\nMessage-ID: <1@x>\r\n\r\nZeile\r\n",
         "[From]=[Anna <anna@tolvar.test>]\n[Subject]=[Hallo]\n[Message-ID]=[<1@x>]\n"},
        {"folded with blank and tab, kept blanks inside",
         "Subject: eins\r\n zwei\r\n\tdrei  vier \r\nTo: a@b.de,\r\n  c@d.de\r\n\r\n",
         "[Subject]=[eins zwei\tdrei  vier]\n[To]=[a@b.de,  c@d.de]\n"},
        {"no blank after the colon, empty value, odd case of names",
         "subject:Hallo\r\nX-Leer:\r\nMESSAGE-id:   <2@x>   \r\n\r\n",
         "[subject]=[Hallo]\n[X-Leer]=[]\n[MESSAGE-id]=[<2@x>]\n"},
        {"punctuation in a name, tabs around a value, a long name",
         "X(y)!: a\r\nSubject:\t\tb\t\r\nX-" + QByteArray(300, 'n') + ": c\r\n\r\n",
         "[X(y)!]=[a]\n[Subject]=[b]\n[X-" + QString(300, u'n') + "]=[c]\n"},
        {"8-bit value read in the code page, encoded words left as they are",
         "Subject: Gr\xfc\xdf" "e =?UTF-8?Q?f=C3=BCr?= dich\r\nFrom: \xe4@b.de\r\n\r\n",
         QString::fromUtf8("[Subject]=[Grüße =?UTF-8?Q?f=C3=BCr?= dich]\n[From]=[ä@b.de]\n")},
        {"repeated fields keep their order, no empty line at the end",
         "Received: eins\r\nReceived: zwei\r\nDate: Mon, 14 Dec 2026 10:00:00 +0100\r\n",
         "[Received]=[eins]\n[Received]=[zwei]\n[Date]=[Mon, 14 Dec 2026 10:00:00 +0100]\n"},
        {"MIME fields belong to the body part, alike names stay",
         "Content-Type: multipart/mixed;\r\n boundary=\"xyz\"\r\nMIME-Version: 1.0\r\n"
         "content-transfer-encoding: 8bit\r\nCONTENT-X-Eigen: a\r\nContentType: b\r\nContent: c\r\n"
         "X-Content-Type: d\r\n\r\n--xyz\r\n",
         "[MIME-Version]=[1.0]\n[ContentType]=[b]\n[Content]=[c]\n[X-Content-Type]=[d]\n"},
    };
    for (const auto &c : cases) {
        TIdMessage m;
        // A refusal ends the test, as the comparisons below need a message the scan has filled.
        ASSERT_TRUE(ScanPlainHeader(c.top, m)) << c.what;
        EXPECT_EQ(dump(m).toStdString(), c.expected.toStdString()) << c.what;
        // Checking against the parser as well as the hand-written text also catches a mistake that
        // both readers share.
        EXPECT_EQ(dump(m).toStdString(), parsed(c.top).toStdString()) << c.what;
        EXPECT_TRUE(m.Body.isEmpty()) << c.what;
    }
}

TEST(HeaderScan, OtherFormsAreLeftToTheParser)
{
    // The NUL row gives its length of 16, since a QByteArray made from the pointer alone would end
    // before the NUL, after 10 bytes. The long row has 9 + 71,680 + 4 = 71,693 bytes, above the
    // 65,536 of 64 KiB.
    const struct {
        const char *what;
        QByteArray top;
    } cases[] = {
        {"bare LF line ends", "Subject: a\nFrom: b\n\n"},
        {"a bare LF inside", "Subject: a\r\nFrom: b\nX: c\r\n\r\n"},
        {"a bare CR", "Subject: a\rb\r\n\r\n"},
        {"blank before the colon", "Subject : a\r\n\r\n"},
        {"a line without a colon", "Subject: a\r\nkein Feld\r\n\r\n"},
        {"an mbox From line", "From anna@tolvar.test Mon Dec 14 10:00:00 2026\r\nSubject: a\r\n\r\n"},
        {"a folded first line", " Subject: a\r\n\r\n"},
        {"a folded line of blanks alone", "Subject: a\r\n   \r\nFrom: b\r\n\r\n"},
        {"a NUL in a value", QByteArray("Subject: a\0b\r\n\r\n", 16)},
        {"8-bit in a name", "Betr\xe4" "ff: a\r\n\r\n"},
        {"no header at all", "\r\nText\r\n"},
        {"empty", ""},
        {"longer than 64 KiB", "Subject: " + QByteArray(70 * 1024, 'a') + "\r\n\r\n"},
    };
    for (const auto &c : cases) {
        TIdMessage m;
        // A field set beforehand shows that a refusal does not clear or overwrite what the message
        // already holds.
        m.setHeader(QStringLiteral("X-Vorher"), QStringLiteral("bleibt"));
        EXPECT_FALSE(ScanPlainHeader(c.top, m)) << c.what;
        EXPECT_EQ(m.header(QStringLiteral("X-Vorher")), QStringLiteral("bleibt")) << c.what;
    }
}

// Every message of a directory (TOLVAR_HEADERSCAN_DIR, e.g. a gen_corpus.py Maildir's cur/) as CR LF
// text: where the scan reads a header, it reads it as the parser does.
TEST(HeaderScan, CorpusAgreesWithTheParser)
{
    const QString dir = qEnvironmentVariable("TOLVAR_HEADERSCAN_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "TOLVAR_HEADERSCAN_DIR not set";
    int scanned = 0, left = 0;
    for (const QString &name : QDir(dir).entryList(QDir::Files)) {
        QFile f(dir + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray raw = f.readAll();
        // Only a file without any CR LF is converted; replacing in one that has them would turn CR
        // LF into CR CR LF.
        if (!raw.contains("\r\n"))
            raw.replace("\n", "\r\n");
        const qsizetype end = raw.indexOf("\r\n\r\n");
        // The 4 keeps the empty line that ends the header. A file without one is passed whole.
        const QByteArray top = end < 0 ? raw : raw.left(end + 4);
        TIdMessage m;
        if (!ScanPlainHeader(top, m)) {
            ++left;
            continue;
        }
        ++scanned;
        ASSERT_EQ(dump(m).toStdString(), parsed(top).toStdString()) << name.toStdString();
    }
    // Without this, an empty directory or a scan that refuses every file would pass with nothing
    // compared.
    EXPECT_GT(scanned, 0);
    std::printf("scanned %d, left to the parser %d\n", scanned, left);
}
