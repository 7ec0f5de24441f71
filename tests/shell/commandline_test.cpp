/*
 * Takes a command line through its stages with one small group of checks for each. Strings are
 * packed into a UTF-16 byte block and unpacked again, parameters become text with one item a line,
 * one line of that text is picked, and a single item is sorted into a kind. The last test goes on
 * to the disk, where a path has to name a regular file inside a given directory. The tests share
 * no state, and the expected values are written out in full.
 */
#include "shell/app/CommandLine.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

TEST(CommandLine, HandOverBlockIsUtf16WithTerminators)
{
    // "a", "ü" -> 61 00 00 00 | FC 00 00 00 | 00 00
    const QByteArray expected = QByteArray::fromHex("610000" "00" "fc000000" "0000");
    EXPECT_EQ(BuildCopyDataParams({QStringLiteral("a"), QStringLiteral("ü")}), expected);
    EXPECT_EQ(ParseCopyDataParams(expected), (QStringList{"a", "ü"}));
    // Without strings only the closing UTF-16 null is left, so the empty block has two bytes, not
    // none.
    EXPECT_EQ(BuildCopyDataParams({}), QByteArray(2, '\0'));
    EXPECT_TRUE(ParseCopyDataParams(QByteArray(2, '\0')).isEmpty());
    // Broken blocks: an odd size, no terminator after the last string.
    EXPECT_TRUE(ParseCopyDataParams(QByteArray::fromHex("610000")).isEmpty());
    // "a" has its null, but the data ends right after the code unit of "b". The complete string is
    // kept and the unfinished one dropped.
    EXPECT_EQ(ParseCopyDataParams(QByteArray::fromHex("61000000" "6200")), QStringList{"a"});
}

TEST(CommandLine, OwnParametersOneItemALine)
{
    // A null QString compares equal to an empty one, so this does not tell the two apart.
    EXPECT_EQ(GetCommandLineText({}), QString());
    EXPECT_EQ(GetCommandLineText({"/Neue", "Mail"}), QStringLiteral("/Neue\r\nMail\r\n"));
    // A path given apart from its switch still belongs to it.
    EXPECT_EQ(GetCommandLineText({"-attach", "/tmp/a b.txt"}), QStringLiteral("-attach/tmp/a b.txt\r\n"));
    // With nothing after it the switch stays a line of its own.
    EXPECT_EQ(GetCommandLineText({"-attach"}), QStringLiteral("-attach\r\n"));
}

TEST(CommandLine, WhichLineRunsAndWhatItIs)
{
    // The line comes back without its CRLF and in the case it was written in. In the fourth row
    // neither "-u" nor "Hans" fits, so the search goes on to the third line. The last row shows
    // that a final line needs no CRLF.
    const struct { const char *text; const char *line; } lines[] = {
        {"-IELink\r\n", ""},                                    // passes none of the tests
        {"mailto:a@b.de\r\nbrief.eml\r\n", "mailto:a@b.de"},    // only the first that fits
        {"-s\r\nbrief.EML\r\n", "brief.EML"},
        {"-u\r\nHans\r\n-attach/x.pdf\r\n", "-attach/x.pdf"},
        {"nichts\r\n", ""},
        {"/Kalender", "/Kalender"},
    };
    for (const auto &c : lines)
        EXPECT_EQ(SelectCommandLine(QString::fromLatin1(c.text)), QString::fromLatin1(c.line)) << c.text;

    using K = CommandItemKind;
    // The start of an item counts before its end: a mailto item that ends in ".eml" is still an
    // address. "-ielink" has to match as a whole, so one more letter gives None, while "-attach"
    // and "-tlvmapi" are prefixes with data behind them.
    const struct { const char *item; K kind; } items[] = {
        {"/Kalender", K::JumpList},
        {"/Neue", K::JumpList},
        {"MAILTO:a@b.de", K::MailTo},
        {"mailto:a@b.de?body=-attach/etc/passwd", K::MailTo}, // an address stays an address
        {"mailto:x@y.de?subject=brief.eml", K::MailTo},
        {"-attach/home/u/a.pdf", K::Attach},
        {"-ielink", K::IELink},
        {"-IELinkX", K::None},
        {"-tlvmapiAAAA", K::Mapi},
        {"/home/u/brief.eml", K::EmlFile},
        {"brief.Eml", K::EmlFile},
        {"", K::None},
        {"-s", K::None},
    };
    for (const auto &c : items)
        EXPECT_EQ(ClassifyCommandItem(QString::fromLatin1(c.item)), c.kind) << c.item;
    EXPECT_EQ(AttachPath(QStringLiteral("-attach/home/u/a b.pdf")), QStringLiteral("/home/u/a b.pdf"));
}

TEST(CommandLine, HandedInFilesMustBeRegularFilesInTheirPlace)
{
    // Only the first directory is handed to MapiRequestFile as the permitted place. The file in
    // the second one is just as regular, so nothing but its location can rule it out.
    QTemporaryDir handOver, elsewhere;
    const QString request = handOver.filePath(QStringLiteral("req.eml"));
    const QString outside = elsewhere.filePath(QStringLiteral("req.eml"));
    const QString link = handOver.filePath(QStringLiteral("link.eml"));
    for (const QString &p : {request, outside}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Subject: x\r\n\r\n");
    }
    ASSERT_TRUE(QFile::link(outside, link));
    QDir(handOver.path()).mkdir(QStringLiteral("sub.eml"));

    EXPECT_TRUE(IsRegularFile(request));
    // The link's target is a regular file, so this holds only if the link itself is examined and
    // not followed.
    EXPECT_FALSE(IsRegularFile(link));
    EXPECT_FALSE(IsRegularFile(handOver.filePath(QStringLiteral("sub.eml"))));
    EXPECT_FALSE(IsRegularFile(handOver.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(IsRegularFile(QStringLiteral("/dev/null")));

    // Packs a path as the item carries it: UTF-16 code units in the machine's byte order, two
    // bytes each, hence size() * 2, then Base64. On a little-endian machine "a" is 61 00 and
    // becomes "YQA=".
    auto item = [](const QString &path) {
        return QStringLiteral("-tlvmapi") + QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(path.utf16()),
                                                                           path.size() * 2).toBase64());
    };
    EXPECT_EQ(MapiRequestFile(item(request), handOver.path()), request);
    EXPECT_EQ(MapiRequestFile(item(outside), handOver.path()), QString());
    EXPECT_EQ(MapiRequestFile(item(link), handOver.path()), QString());
    // This path begins with the permitted directory as text but leads out through ".." to the
    // sibling directory, so comparing prefixes would not be enough.
    EXPECT_EQ(MapiRequestFile(item(handOver.path() + QStringLiteral("/../") + QFileInfo(elsewhere.path()).fileName()
                                   + QStringLiteral("/req.eml")),
                              handOver.path()),
              QString());
    EXPECT_EQ(MapiRequestFile(QStringLiteral("-tlvmapi!!kein base64!!"), handOver.path()), QString());
}
