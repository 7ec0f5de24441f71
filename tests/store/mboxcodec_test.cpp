// The "From "-separated file codec: exact bytes written, and every body comes back whole.
#include "store/MboxCodec.h"

#include <QBuffer>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// One writer takes all messages in turn, so the result also shows what stands between two of them.
QByteArray writeAll(Mbox::Format format, const QList<std::pair<QByteArray, QByteArray>> &messages)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Mbox::Writer writer(buffer, format);
    for (const auto &[separator, text] : messages)
        EXPECT_TRUE(writer.write(separator, text));
    return buffer.data();
}

QList<Mbox::Message> readAll(const QByteArray &bytes, Mbox::Format format)
{
    QBuffer buffer;
    // QBuffer ignores setData once it is open, so the bytes go in first.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    Mbox::Reader reader(buffer, format);
    QList<Mbox::Message> messages;
    Mbox::Message m;
    // The same message object is filled again by each call and the list keeps a copy; next returns
    // false when no message is left.
    while (reader.next(m))
        messages.append(m);
    return messages;
}

} // namespace

TEST(MboxCodec, WritesQuotedLinesAndTheTrailer)
{
    // The first text mixes line ends, and each comes out as CR LF. A line that is already quoted
    // gets one more ">", so that reading can take off exactly one. "Fromage" has no space after
    // "From" and stays as it is. Three empty lines follow each message; "end" first gets the line
    // end it lacks.
    const QByteArray own = writeAll(Mbox::OwnFormat, {{"From a x\t<1>", "H: 1\r\n\r\nFrom x\nfrom y\r\n>From z\r\nFromage\r\n"},
                                                      {"From b y\t<2>", "H: 2\r\n\r\nend"}});
    EXPECT_EQ(own, QByteArray("From a x\t<1>\r\nH: 1\r\n\r\n>From x\r\n>from y\r\n>>From z\r\nFromage\r\n\r\n\r\n\r\n"
                              "From b y\t<2>\r\nH: 2\r\n\r\nend\r\n\r\n\r\n\r\n"));
    // Plain mbox quotes only "From " as other programs read it, and leaves one empty line.
    const QByteArray standard = writeAll(Mbox::StandardFormat, {{"From - x", "H: 1\r\n\r\nFrom x\r\nfrom y\r\n"}});
    EXPECT_EQ(standard, QByteArray("From - x\r\nH: 1\r\n\r\n>From x\r\nfrom y\r\n\r\n"));
}

TEST(MboxCodec, EveryBodyComesBackByteForByte)
{
    const QByteArray head = "Message-ID: <m@x>\r\nSubject: s\r\n\r\n";
    // The bodies sit at the edges of the quoting and the trailer: lines already quoted, "From"
    // without a space or a line end, empty lines at the end that must not be taken for the
    // trailer, and no body at all.
    const QByteArray bodies[] = {
        "From x\r\n",           "from y\r\n",      ">From z\r\n", ">>From\r\n",   "Hallo\r\n\r\nFrom",
        "Hallo\r\n\r\nFrom the team\r\nFROM you\r\n", "x\r\n\r\n\r\n", "", ">>>from deep\r\n\r\n",
    };
    for (Mbox::Format format : {Mbox::OwnFormat, Mbox::StandardFormat}) {
        QList<std::pair<QByteArray, QByteArray>> messages;
        for (const QByteArray &body : bodies)
            messages.append({"From sender Sun, 13 Dec 2026 18:20:01 +0100", head + body});
        const QList<Mbox::Message> back = readAll(writeAll(format, messages), format);
        ASSERT_EQ(back.size(), messages.size()) << format.anyCase;
        for (int i = 0; i < back.size(); ++i) {
            SCOPED_TRACE(bodies[i].toStdString());
            // Only a text without a final line end changes on the way: "Hallo\r\n\r\nFrom" gains
            // CR LF, while the empty body does not, because the head already ends with one.
            QByteArray expected = messages[i].second;
            if (!expected.endsWith('\n'))
                expected += "\r\n"; // the last line gets its line end
            EXPECT_EQ(back[i].separator, messages[i].first);
            EXPECT_EQ(back[i].text, expected);
        }
    }
}

TEST(MboxCodec, ReadsOldFilesAndSplitsOnlyAfterAnEmptyLine)
{
    // LF line ends, upper-case separators, no quoting, text before the first separator.
    const QByteArray old = "\n\nFROM a\tid1\t1\n"
                           "Subject: one\n\nbody\nFrom inside not after an empty line\n\n\n\n"
                           "from b\tid2\t0\n"
                           "Subject: two\n\nlast";
    // "From inside" follows a text line directly and so stays in the body. The three empty lines
    // before "from b" are dropped as the trailer. "last" comes back without a line end, since
    // adding one is the writer's work and not the reader's.
    const QList<Mbox::Message> back = readAll(old, Mbox::OwnFormat);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].separator, QByteArray("FROM a\tid1\t1"));
    EXPECT_EQ(back[0].text, QByteArray("Subject: one\r\n\r\nbody\r\nFrom inside not after an empty line\r\n"));
    EXPECT_EQ(back[1].separator, QByteArray("from b\tid2\t0"));
    EXPECT_EQ(back[1].text, QByteArray("Subject: two\r\n\r\nlast"));

    // A plain mbox reader leaves lower-case "from " lines alone.
    const QList<Mbox::Message> plain = readAll("From a\n\nx\n\nfrom b\n\n", Mbox::StandardFormat);
    ASSERT_EQ(plain.size(), 1);
    // The empty line right after the separator belongs to the text; of the empty lines, only the
    // one at the end is removed.
    EXPECT_EQ(plain[0].text, QByteArray("\r\nx\r\n\r\nfrom b\r\n"));
}

// A file written with CR line ends (old Mac programs): the messages Python's mailbox finds after turning
// CRs into line ends are found here, byte for byte with CR LF; a CR inside an LF file stays in its line.
TEST(MboxCodec, ReadsFilesWithCrLineEnds)
{
    // The first message ends with an empty line, which is dropped; the second ends right after its
    // last line, so nothing is taken from it.
    const QByteArray cr = "From a@x Mon Dec 14 10:00:00 2026\rSubject: eins\r\rerste\r\r"
                          "From b@x Mon Dec 14 11:00:00 2026\rSubject: zwei\r\rzweite\r";
    const QList<Mbox::Message> back = readAll(cr, Mbox::StandardFormat);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].separator, QByteArray("From a@x Mon Dec 14 10:00:00 2026"));
    EXPECT_EQ(back[0].text, QByteArray("Subject: eins\r\n\r\nerste\r\n"));
    EXPECT_EQ(back[1].text, QByteArray("Subject: zwei\r\n\r\nzweite\r\n"));

    // Here LF ends the lines, so the CR between "ab" and "cd" is ordinary text and must not split
    // the line.
    const QList<Mbox::Message> lf = readAll("From a\nSubject: x\n\nab\rcd\n", Mbox::StandardFormat);
    ASSERT_EQ(lf.size(), 1);
    EXPECT_EQ(lf[0].text, QByteArray("Subject: x\r\n\r\nab\rcd\r\n"));
}

TEST(MboxCodec, SeparatorFieldsAndDates)
{
    // A tab parts the fields of a separator line and a line end closes it, so neither may occur
    // inside a field. Each such character becomes one space, hence two for CR LF.
    EXPECT_EQ(Mbox::separatorField(QStringLiteral("Anna\tBerg\r\nX")), QStringLiteral("Anna Berg  X"));

    const QByteArray saved = qgetenv("TZ");
    // In a POSIX zone string the sign counts westwards: "CET-1" lies one hour east of UTC and
    // gives +0100, "XYZ+3:30" gives -0330. No summer time rule is named, so the date does not
    // shift the offset.
    qputenv("TZ", "CET-1");
    ::tzset();
    // Built only after tzset, since a local time takes its offset from the zone of the process.
    const QDateTime t(QDate(2026, 12, 13), QTime(18, 20, 1), Qt::LocalTime);
    EXPECT_EQ(Mbox::rfc822Date(t), QByteArray("Sun, 13 Dec 2026 18:20:01 +0100"));
    qputenv("TZ", "XYZ+3:30");
    ::tzset();
    EXPECT_EQ(Mbox::rfc822Date(QDateTime(QDate(2026, 7, 5), QTime(9, 5, 0), Qt::LocalTime)),
              QByteArray("Sun, 5 Jul 2026 09:05:00 -0330"));
    // qgetenv gives an empty array for an unset variable, so TZ is then removed rather than set to
    // nothing; later tests see the former zone.
    if (saved.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    ::tzset();

    // The header name is matched in any case and the blanks around the value are cut off.
    EXPECT_EQ(Mbox::messageIdOf("message-id:   <a@b> \r\nSubject: x\r\n\r\nMessage-ID: <no>\r\n"),
              QStringLiteral("<a@b>"));
    // The search ends at the empty line, so the ID in the body does not count. A substitute is
    // returned instead: "$" and 40 more characters.
    const QString hash = Mbox::messageIdOf("Subject: x\r\n\r\nMessage-ID: <no>\r\n");
    EXPECT_TRUE(hash.startsWith(u'$'));
    EXPECT_EQ(hash.size(), 41);
}
