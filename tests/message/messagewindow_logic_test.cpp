// What the message window and the sender actions decide without widgets: subject prefixes, the real
// address behind a display name, the recipients menu and header texts built from hostile names.
#include "message/window/MessageWindowLogic.h"

#include <gtest/gtest.h>

namespace {

// The rows show that the prefixes match in any letter case, with or without a blank after the
// colon, and also when several are chained. A subject made only of a prefix, such as "RE: ", gives
// an empty search text.
TEST(MessageWindowLogicSubject, PrefixesRemovedWhereverTheyOccur)
{
    const struct {
        const char *subject;
        const char *search;
    } cases[] = {
        {"aw: RE: Angebot", "Angebot"},
        {"Re:Re: AW:Wg: Fw: Angebot", "Angebot"},
        // "fwd:" is not one of the prefixes and stays.
        {"Fwd: Angebot", "Fwd: Angebot"},
        // A prefix inside the text is removed as well: "Ware: " loses its "re: ".
        {"Dokumente: Ware: Liefertermin", "Dokumente: WaLiefertermin"},
        {"RE: ", ""},
        {"Angebot", "Angebot"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SubjectSearchText(QString::fromUtf8(c.subject)), QString::fromUtf8(c.search)) << c.subject;
    // Letter case is ignored and every occurrence goes, but the blanks between the words stay:
    // "RE:x re:y Re:z" becomes "x y z".
    EXPECT_EQ(RemoveSubjectPrefix(QStringLiteral("re:"), QStringLiteral("RE:x re:y Re:z")), QStringLiteral("x y z"));
    // An empty prefix must leave the text alone. An empty search string matches at every position,
    // so code that removes until nothing is found would not come to an end.
    EXPECT_EQ(RemoveSubjectPrefix(QString(), QStringLiteral("Re: a")), QStringLiteral("Re: a"));
}

TEST(MessageWindowLogicAddresses, RealAddressBehindHostileNames)
{
    const struct {
        const char *text;
        const char *addresses;
        const char *domains;
    } cases[] = {
        {"\"a@bank.com\" <x@evil.net>", "x@evil.net", "@evil.net"},
        {"\"Bank <service@bank.com>\" <y@EVIL.org>", "y@EVIL.org", "@evil.org"},
        {"=?utf-8?q?z=40bank=2Ecom?= <z@phish.example>", "z@phish.example", "@phish.example"},
        {"a@b.de, \"c@d.de\" <e@f.de>", "a@b.de e@f.de", "@b.de @f.de"},
        {"Nur ein Name", "", ""},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        // Joining with a blank checks content and order in one comparison. An empty list joins to
        // an empty text, which is what the rows without an address expect.
        EXPECT_EQ(ActionAddresses(QString::fromUtf8(c.text)).join(QLatin1Char(' ')), QString::fromUtf8(c.addresses)) << c.text;
        EXPECT_EQ(JunkDomains(QString::fromUtf8(c.text)).join(QLatin1Char(' ')), QString::fromUtf8(c.domains)) << c.text;
    }
}

TEST(MessageWindowLogicHeader, MailTextsNeverBecomeMarkupOrLinkTargets)
{
    const MailAddressList to = ParseAddressList(
        QStringLiteral("\"<a href='file:///etc/passwd'>Klick</a>\" <x@evil.net>, \"Tom & Jerry\" <tj@example.org>"));
    // The links below address the list by position, so the test stops here if the parser split the
    // names differently.
    ASSERT_EQ(to.size(), 2);
    const QString line = HeaderRecipientsLine(to, QStringLiteral("     Datum: 1.1."), QStringLiteral("#Anchor9-1"));
    // Three links: the recipients marker and one per address, each with our own target.
    EXPECT_EQ(line.count(QStringLiteral("<a ")), 3);
    // The links built here use double quotes, so a tag with a single quote could only come from
    // the display name.
    EXPECT_FALSE(line.contains(QStringLiteral("<a href='")));
    EXPECT_TRUE(line.contains(QStringLiteral("&lt;a href=")));
    // Positions count from zero, so "#to1" is the second recipient. The name is escaped inside the
    // link text.
    EXPECT_TRUE(line.contains(QStringLiteral("<a href=\"#to1\">Tom &amp; Jerry</a>")));
    // Blanks become &nbsp; because HTML would otherwise collapse the five leading ones into one.
    EXPECT_TRUE(line.endsWith(QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;Datum:&nbsp;1.1.")));
    // A link carries only the list name and the position; the address is looked up in the lists
    // passed in, not taken from the link text.
    EXPECT_EQ(AddressOfHeaderLink(QStringLiteral("#to1"), {}, to, {}).address, QStringLiteral("tj@example.org"));
    // With two recipients the last valid position is 1. A position past the end gives an empty
    // address, and so does a link of another form.
    EXPECT_TRUE(AddressOfHeaderLink(QStringLiteral("#to2"), {}, to, {}).address.isEmpty());
    EXPECT_TRUE(AddressOfHeaderLink(QStringLiteral("mailto:x@y"), {}, to, {}).address.isEmpty());
    // No recipients: the date alone.
    EXPECT_EQ(HeaderRecipientsLine({}, QStringLiteral("Datum"), QStringLiteral("#A")), QStringLiteral("Datum"));
    EXPECT_EQ(HeaderDateLabel(false, false), QStringLiteral("     Datum: "));
    EXPECT_EQ(HeaderDateLabel(true, false), QStringLiteral("     Gesendet: "));
    EXPECT_EQ(HeaderDateLabel(true, true), QStringLiteral("     Datum: "));
}

TEST(MessageWindowLogicHeader, ReceiversMenuListsTwentySixAndDropsAmpersands)
{
    MailAddressList to;
    // Thirty recipients, r0 to r29, of which only the first has a name. The others appear in the
    // menu as the bare address, and r25 is the last one listed.
    for (int i = 0; i < 30; ++i)
        to << MailAddress{i == 0 ? QStringLiteral("Tom & Jerry") : QString(), QStringLiteral("r%1@example.org").arg(i)};
    const QStringList captions = ReceiversMenuCaptions(to);
    ASSERT_EQ(captions.size(), 26);
    EXPECT_EQ(captions.first(), QStringLiteral("Tom & Jerry <r0@example.org>"));
    EXPECT_EQ(captions.last(), QStringLiteral("r25@example.org"));
    // Only the ampersand is dropped; the blanks on both sides of it stay, which leaves two in a
    // row.
    EXPECT_EQ(ReceiverMailto(captions.first()), QStringLiteral("mailto:Tom  Jerry <r0@example.org>"));
}

TEST(MessageWindowLogicText, DecryptedTextShownAsText)
{
    // section() with index 1 returns what follows the first "<body>", so the head of the page is
    // not compared. The CR LF pair becomes a single <BR>.
    EXPECT_EQ(PlainTextPage(QStringLiteral("<script>x</script>\r\nZeile")).section(QStringLiteral("<body>"), 1),
              QStringLiteral("&lt;script&gt;x&lt;/script&gt;<BR>Zeile</body></html>"));
}

} // namespace
