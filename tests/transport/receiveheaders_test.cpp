// The header lines the receive run adds: the spam mark goes into the Subject field of the header block
// only (folded lines included, RFC 2047 where not ASCII), the run's lines stand at the header's end.
#include "support/TestTime.h"
#include "transport/receive/ReceiveRun.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Python's email package reads the Subject field of a message back as text.
QString subjectAsPythonReadsIt(const QByteArray &message)
{
    // An outside parser reads the field, so an encoding mistake cannot be hidden by a decoder that
    // makes the same mistake.
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import sys,email,email.policy\n"
                                                   "m=email.message_from_bytes(sys.stdin.buffer.read(),policy=email.policy.default)\n"
                                                   "sys.stdout.buffer.write(str(m['Subject']).encode('utf-8'))")});
    py.write(message);
    // The script reads to the end of its input; with the channel left open it would wait until
    // finishProcess gives up.
    py.closeWriteChannel();
    finishProcess(py, {}, 10000);
    return QString::fromUtf8(py.readAllStandardOutput());
}

TEST(ReceiveHeaders, SpamMarkEditsTheSubjectFieldOnly)
{
    // The mark and one blank go in front of the old text on the field's first line, and a folded
    // second line stays as it is. The field name is matched in any case but only in full, so
    // Subject-Extra is passed over. Without the field, a new one is added as the last header line.
    const struct {
        const char *what;
        QByteArray message;
        QString mark;
        QByteArray expected;
    } cases[] = {
        {"plain", "From: a@b.de\r\nSubject: Hallo\r\n\r\nSubject: im Text\r\n", "[SPAM]",
         "From: a@b.de\r\nSubject: [SPAM] Hallo\r\n\r\nSubject: im Text\r\n"},
        {"folded, lower case name", "subject: eins\r\n zwei\r\nTo: c@d.de\r\n\r\nText\r\n", "[SPAM]",
         "subject: [SPAM] eins\r\n zwei\r\nTo: c@d.de\r\n\r\nText\r\n"},
        {"only in the body", "From: a@b.de\r\n\r\nSubject: im Text\r\n", "[SPAM]",
         "From: a@b.de\r\nSubject: [SPAM]\r\n\r\nSubject: im Text\r\n"},
        {"no blank after the colon", "Subject:Hallo\r\n\r\n", "[SPAM]", "Subject: [SPAM] Hallo\r\n\r\n"},
        {"a header field that only starts alike", "Subject-Extra: x\r\nSubject: Hallo\r\n\r\n", "[SPAM]",
         "Subject-Extra: x\r\nSubject: [SPAM] Hallo\r\n\r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MarkSubjectField(c.message, c.mark), c.expected) << c.what;
}

TEST(ReceiveHeaders, NonAsciiMarkIsEncoded)
{
    const QByteArray message = "From: a@b.de\r\nSubject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=\r\n\r\nText\r\n";
    const QByteArray marked = MarkSubjectField(message, QStringLiteral("[Spämm]"));
    const QByteArray header = marked.left(marked.indexOf("\r\n\r\n"));
    // The cast matters where char is signed: a byte such as 0xC3 would then be negative, count as
    // less than 0x80 and pass unnoticed.
    for (const char c : header)
        EXPECT_TRUE(uchar(c) < 0x80) << "the header stays ASCII";
    // Decoders drop white space between two neighbouring encoded words, so this also checks that
    // the blank between the mark and the old subject survives decoding.
    EXPECT_EQ(subjectAsPythonReadsIt(marked), QStringLiteral("[Spämm] Grüße"));
    // Here the old subject is plain ASCII, so an encoded mark is followed by ordinary text.
    EXPECT_EQ(subjectAsPythonReadsIt(MarkSubjectField("Subject: Hallo\r\n\r\nText\r\n", QStringLiteral("[Spämm]"))),
              QStringLiteral("[Spämm] Hallo"));
}

TEST(ReceiveHeaders, LinesGoToTheEndOfTheHeaderBlock)
{
    // The body has a blank line too; the new line must go before the first blank line and not the
    // last.
    EXPECT_EQ(InsertHeaderLines("A: 1\r\n\r\nB: 2\r\n\r\n", "X: y\r\n"), QByteArray("A: 1\r\nX: y\r\n\r\nB: 2\r\n\r\n"));
    // Without a blank line the whole text counts as header: the line is appended and no blank line
    // is made up.
    EXPECT_EQ(InsertHeaderLines("A: 1\r\n", "X: y\r\n"), QByteArray("A: 1\r\nX: y\r\n")) << "no body";
    EXPECT_EQ(InsertHeaderLines("\r\nText\r\n", "X: y\r\n"), QByteArray("X: y\r\n\r\nText\r\n")) << "no header";
}

} // namespace
