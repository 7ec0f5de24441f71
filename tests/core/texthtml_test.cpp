/*
 * Checks the conversions between plain text, mail addresses and HTML by comparing exact output
 * strings, so a changed space or line ending counts as a failure. Tests that need fonts, spacing
 * or a product address first plug lambdas into the shared text environment, which the fixture
 * resets after each test. The address and header tests feed text through the GMime-backed parser
 * and then reuse the parsed list for formatting, sorting and link building. Raw header bytes pass
 * through the code page conversion first, because that is the form in which the parser has to
 * recognise them.
 */
#include "core/TextHtml.h"
#include "core/TextHtmlEnvironment.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

namespace {

// TextToHTMLLinks rewrites a list of lines in place, so one line is wrapped in a list and read
// back. The call must leave at least one entry, because first() may not be used on an empty list.
QString linked(const QString &line)
{
    QStringList lines{line};
    TextToHTMLLinks(lines);
    return lines.first();
}

// The environment outlives a single test, and PageFrames stores lambdas in it that hold a
// reference to a local variable. Without the reset in TearDown, a later test could call them after
// that variable is gone.
class TextHtml : public testing::Test {
protected:
    void TearDown() override { resetTextHtmlEnvironment(); }
};

} // namespace

TEST_F(TextHtml, HtmlEncodeAndEntities)
{
    // Markup characters get named entities, while line breaks and the umlaut get decimal ones:
    // U+00E4 is 228, hence &#228;.
    EXPECT_EQ(HTMLEncode(QStringLiteral("a<b>\"&\r\n\u00e4")), QStringLiteral("a&lt;b&gt;&quot;&amp;&#13;&#10;&#228;"));
    // EntityOf mixes named and numeric forms: 0xE9 gives a name, 0xE4 its decimal code.
    EXPECT_EQ(EntityOf(QChar(0xE9)), QStringLiteral("&eacute;"));
    EXPECT_EQ(EntityOf(QChar(0xE4)), QStringLiteral("&#228;"));
    EXPECT_EQ(EntityOf(QLatin1Char('~')), QStringLiteral("&#152;"));
    EXPECT_EQ(EntityOf(QChar(0xCF)), QStringLiteral("&#207;")); // 192..207 are in the table
    EXPECT_EQ(EntityOf(QChar(0xD0)), QString(QChar(0xD0)));     // 208 and 215 are not
    EXPECT_EQ(EntityOf(QChar(0xD7)), QString(QChar(0xD7)));
    // The ampersand passes through EntityOf unchanged, unlike in HTMLEncode, so code that builds
    // HTML from EntityOf alone has to escape it separately.
    EXPECT_EQ(EntityOf(QLatin1Char('&')), QStringLiteral("&"));
    // Each channel takes two upper-case hex digits, padded with zero: 1 becomes 01 and 255 becomes
    // FF.
    EXPECT_EQ(ColorToHTML(QColor(1, 0xAB, 255)), QStringLiteral("#01ABFF"));
}

TEST_F(TextHtml, UrlChecks)
{
    struct Case {
        const char *text;
        bool url;
    } cases[] = {
        {"http://example.org/a", true},   {"HTTPS://x.org", true},   {"ftp://h", true},
        {"a/b://c", false},               {"www.example.org", false}, {"MAILTO:x@y.de", true},
        {"x?mailto:a", false},            {"http:foo", false},       {"news:a?u=http://b", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsURL(QString::fromLatin1(c.text)), c.url) << c.text;

    struct Domain {
        const char *url;
        const char *base;
    } domains[] = {
        {"https://www.mail.example.org/path/x.html", "example.org"},
        {"https://www.mail.example.org", "example.org"},
        {"  http://example.org/  ", "example.org"},
        {"ftp://files.example.co.uk/a", "co.uk"},
        {"localhost", "localhost"},
    };
    for (const Domain &d : domains)
        EXPECT_EQ(UrlBaseDomain(QString::fromLatin1(d.url)), QString::fromLatin1(d.base)) << d.url;
}

TEST_F(TextHtml, TextToHtmlLinks)
{
    // The ampersand is escaped both in the href and in the visible text. A space is appended after
    // the closing tag, which is why the next case has two spaces before "now": the added one and
    // the original separator.
    EXPECT_EQ(linked(QStringLiteral("HTTPS://a.de/?q=1&r=2")),
              QStringLiteral("<a href=\"HTTPS://a.de/?q=1&amp;r=2\">HTTPS://a.de/?q=1&amp;r=2</a> "));
    EXPECT_EQ(linked(QStringLiteral("see http://example.org/x now")),
              QStringLiteral("see <a href=\"http://example.org/x\">http://example.org/x</a>  now"));
    // Markup in plain text stays text.
    EXPECT_EQ(linked(QStringLiteral("<img src=\"http://t.example/x.gif\">")),
              QStringLiteral("&lt;img src=&quot;<a href=\"http://t.example/x.gif&quot;&gt;\">"
                             "http://t.example/x.gif&quot;&gt;</a> "));
    // With no link in the line, the text is just escaped, and no space is added at the end.
    EXPECT_EQ(linked(QStringLiteral("<A href=x>y</A> & \u00e9")), QStringLiteral("&lt;A href=x&gt;y&lt;/A&gt; &amp; &eacute;"));
    // A quote in a link cannot leave the attribute.
    const QString quoted = linked(QStringLiteral("http://x.example/\"onmouseover=\"alert(1)"));
    // The input has no blank, so all of it becomes one link, and its quotes must come out as
    // &quot;. A raw quote before onmouseover would end the href and begin a new attribute.
    EXPECT_FALSE(quoted.contains(QLatin1String("\"onmouseover"))) << quoted.toStdString();
    // The same link twice gives two links, none nested.
    EXPECT_EQ(linked(QStringLiteral("http://a.de http://a.de")),
              QStringLiteral("<a href=\"http://a.de\">http://a.de</a>  <a href=\"http://a.de\">http://a.de</a> "));
    // A failing word does not stop later links of the same kind.
    EXPECT_EQ(linked(QStringLiteral("http:x mailto:a@b.de")),
              QStringLiteral("http:x <a href=\"mailto:a@b.de\">mailto:a@b.de</a> "));
    // An empty line must stay in the list as an empty entry, otherwise the line structure of the
    // message would shift.
    QStringList lines{QString(), QStringLiteral("a")};
    TextToHTMLLinks(lines);
    EXPECT_EQ(lines, (QStringList{QString(), QStringLiteral("a")}));
}

TEST_F(TextHtml, PageFrames)
{
    // This is a reference to the shared environment, so the lambdas assigned below are what the
    // page builders see when they ask for fonts, spacing and the product address.
    TextHtmlEnvironment &env = textHtmlEnvironment();
    // BuildHTMLPage takes this font pair, giving Arial at 13pt. BuildHTMLPageCharset takes the
    // fontNameNew and fontSizeNew pair below instead.
    env.textFontName = [] { return QStringLiteral("Arial"); };
    env.textFontPixelHeight = [] { return 13; };
    env.fontNameNew = [] { return QStringLiteral("Verdana"); };
    // This is a size code, not a point size: 3 appears as 18pt in the page with a charset, and 9
    // further down gives 12 points from EditorFont.
    env.fontSizeNew = [] { return 3; };
    // Getter and setter both capture this variable by reference, so the test can see what the
    // builders write back. It starts at 7, which is out of range.
    int margin = 7;
    env.emMarginTop = [&margin] { return margin; };
    env.setEMMarginTop = [&margin](int v) { margin = v; };
    env.productWebAddress = [] { return QStringLiteral("https://p.example"); };

    EXPECT_EQ(BuildHTMLPage(QStringLiteral("B")),
              QStringLiteral("<HTML><HEAD>\r\n<style type=\"text/css\">\r\n  <!--\r\nbody { font-family: Arial; "
                             "font-size: 13pt; }\r\np { margin-top: 0.0; margin-bottom: 0.0001em;  }\r\n  -->\r\n"
                             "</style>\r\n</HEAD>\r\n<BODY>\r\nB\r\n</BODY>\r\n</HTML>"));
    EXPECT_EQ(BuildHTMLPageCharset(QStringLiteral("B"), QStringLiteral("utf-8")),
              QStringLiteral("<HTML><HEAD>\r\n<meta http-equiv=\"content-type\" content=\"text/html; charset=\">\r\n"
                             "<style type=\"text/css\">\r\n  <!--\r\nbody { font-family: Verdana; font-size: 18pt; }\r\n"
                             "p { margin-top: 0.0em; margin-bottom: 0.0001em;  }\r\n  -->\r\n</style>\r\n</HEAD>\r\n"
                             "<BODY>\r\nB\r\n</BODY>\r\n</HTML>"));
    EXPECT_EQ(margin, 0); // an out-of-range spacing is reset
    margin = 1;
    // The stored spacing is a step, not a length: step 1 stands for 0.5em, step 0 for 0.0em.
    EXPECT_EQ(ParagraphSpacing(), QStringLiteral("0.5em"));
    // The fixed page ignores both font pairs and the paragraph spacing: it has Courier New at 12pt
    // and no rule for p, although the spacing is 1 by now.
    EXPECT_EQ(BuildHTMLPageFixed(QStringLiteral("B"), QStringLiteral("iso-8859-1")),
              QStringLiteral("<HTML><HEAD>\r\n<meta http-equiv=\"content-type\" content=\"text/html; charset=iso-8859-1\">"
                             "\r\n<META name=GENERATOR content=\"https://p.example\">\r\n<style type=\"text/css\">\r\n"
                             "  <!--\r\nbody { font-family: Courier New; font-size: 12pt;  line-height: 1.1em;}\r\n"
                             "  -->\r\n</style>\r\n</HEAD>\r\n<BODY>-<br>\r\nB\r\n</BODY>\r\n</HTML>"));

    env.fontSizeNew = [] { return 9; };
    // The lowest byte of the number is red, as in a Windows COLORREF, so 0x0000FF must become
    // QColor(255, 0, 0) and not blue.
    env.fontColorNew = [] { return 0x0000FF; };
    const EditorFontData font = EditorFont();
    EXPECT_EQ(font.pointSize, 12);
    // This has to stop the test when there is no colour, because dereferencing an empty optional
    // in the next check is undefined behaviour.
    ASSERT_TRUE(font.colour.has_value());
    EXPECT_EQ(*font.colour, QColor(255, 0, 0));
}

TEST_F(TextHtml, ReplyHeader)
{
    // Labels and values are paired by position, so both lists must keep the same order. The first
    // value holds markup to show that values are escaped, and the empty fifth value makes the CC
    // row disappear.
    const QStringList labels{"Betreff", "Gesendet", "An", "Von", "CC"};
    EXPECT_EQ(BuildHTMLReplyHeader(labels, {"<b>Hi</b>", "1.1.", "a <a@b.de>", "c <c@d.de>", ""}, true),
              QStringLiteral("<BR><BR><hr style=\"color: #42C1FF\">\r\n"
                             "<span style=\"font-size:10.0pt;font-family:Tahoma,sans-serif\">\r\n"
                             "    <b>Betreff : </b>&lt;b&gt;Hi&lt;/b&gt;<BR>\r\n"
                             "    <b>Gesendet : </b>1.1.<BR>\r\n"
                             "    <b>An : </b>a &lt;a@b.de&gt;<BR>\r\n"
                             "    <b>Von : </b>c &lt;c@d.de&gt;<BR>\r\n"
                             "</span>\r\n<p></p>\r\n"));
    // The last argument switches the rule line: with false the span follows the two line breaks
    // directly.
    EXPECT_TRUE(BuildHTMLReplyHeader(labels, {"s", "d", "t", "f", "x@y.de"}, false)
                    .startsWith(QStringLiteral("<BR><BR><span")));
    EXPECT_TRUE(BuildHTMLReplyHeader(labels, {"s", "d", "t", "f", "x@y.de"}, false)
                    .contains(QStringLiteral("    <b>CC : </b>x@y.de<BR>\r\n")));
}

TEST_F(TextHtml, AddressParts)
{
    const QString full = QStringLiteral("Max Muster <max@example.org>");
    EXPECT_EQ(StripAngleBrackets(full), QStringLiteral("max@example.org"));
    EXPECT_EQ(StripAngleBrackets(QStringLiteral("max@example.org")), QStringLiteral("max@example.org"));
    // The name part is everything before the bracket, including the blank. Without a closing
    // bracket, as in "a <b", the result is empty.
    EXPECT_EQ(AddressNamePart(full), QStringLiteral("Max Muster "));
    EXPECT_EQ(AddressNamePart(QStringLiteral("a <b")), QString());
    EXPECT_EQ(JoinNameAddress(QStringLiteral("N"), QStringLiteral("a@b")), QStringLiteral("N<a@b>"));
    EXPECT_EQ(JoinNameAddress(QString(), QStringLiteral("a@b")), QStringLiteral("a@b"));
    // The local part is a plain cut at the @ sign, so name and opening bracket stay in it. Callers
    // wanting the bare user must strip the brackets first.
    EXPECT_EQ(AddressLocalPart(full), QStringLiteral("Max Muster <max"));
    EXPECT_EQ(AddressLocalPart(QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_EQ(AddressUserName(QStringLiteral("<max@example.org>")), QStringLiteral("<max"));
    EXPECT_EQ(AddressDomain(full), QStringLiteral("example.org"));
    EXPECT_EQ(AddressAtDomain(full), QStringLiteral("@example.org"));
    // Without an @ sign the domain is empty, while AddressLocalPart returns the whole text.
    EXPECT_EQ(AddressDomain(QStringLiteral("abc")), QString());
    // A comma in a name would read as a separator between addresses. FormatAddressText protects it
    // with quotes, while JoinAddressList below drops it: "Muster, Max" becomes "Muster Max".
    EXPECT_EQ(FormatAddressText(QStringLiteral("Muster, Max<m@x.de>")), QStringLiteral("\"Muster, Max\"<m@x.de>"));
    EXPECT_EQ(JoinAddressList({QStringLiteral("Muster, Max <m@x.de>"), QStringLiteral("b@y.de")}),
              QStringLiteral("Muster Max <m@x.de>,b@y.de"));
}

TEST_F(TextHtml, AddressListsThroughMimeLibrary)
{
    // There are three commas but three addresses, not four, because the comma inside the quotes
    // belongs to the name. The second name is an encoded word and must arrive decoded.
    const MailAddressList list = ParseAddressList(QStringLiteral("\"M\u00fcller, Jo\" <jo@x.de>, =?UTF-8?Q?J=C3=BCrgen?= <j@y.de>, z@z.de"));
    // The checks below index up to list[2], so a wrong count has to end the test here.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].name, QStringLiteral("M\u00fcller, Jo"));
    EXPECT_EQ(list[1].name, QStringLiteral("J\u00fcrgen"));
    EXPECT_EQ(list[2].address, QStringLiteral("z@z.de"));
    EXPECT_EQ(FormatAddressItem(list[0]), QStringLiteral("\"M\u00fcller, Jo\"<jo@x.de>"));
    // Raw header bytes as the folder index hands them over (read in the code page), UTF-8 or not.
    const struct {
        // A literal such as "\x9f" "e" is split in two because a hex escape swallows following hex
        // digits, and e is one.
        QByteArray raw;
        QString name;
    } rawNames[] = {
        {"J\xc3\xbcrgen M\xc3\xbcller <j@y.de>", QStringLiteral("J\u00fcrgen M\u00fcller")},
        {"\"Gr\xc3\xbc\xc3\x9f" "e, Anna\" <a@y.de>", QStringLiteral("Gr\u00fc\u00dfe, Anna")},
        {"\xf0\x9f\x99\x82 Ren\xc3\xa9 <r@y.de>", QStringLiteral("\U0001F642 Ren\u00e9")},
        {"J\xfcrgen <j@y.de>", QStringLiteral("J\u00fcrgen")}, // code page bytes stay as they are
    };
    for (const auto &c : rawNames) {
        // Reading UTF-8 bytes in a code page breaks characters apart: in Windows-1252 the bytes C3
        // BC of ü arrive as two characters. ParseAddressList has to notice this and join them
        // again. A lone FC is no valid UTF-8, so that name is kept as read.
        const MailAddressList one = ParseAddressList(Platform::fromAnsi(c.raw));
        ASSERT_EQ(one.size(), 1) << c.raw.constData();
        EXPECT_EQ(one[0].name, c.name) << c.raw.constData();
    }
    // The sort letter comes from the name, or from the address when the name is empty, and is
    // upper-cased, so ä gives Ä (0xC4). With neither, it is the digit 0.
    EXPECT_EQ(AddressSortChar(list[1]), QLatin1Char('J'));
    EXPECT_EQ(AddressSortChar(MailAddress{QString(), QStringLiteral("\u00e4@x.de")}), QChar(0xC4));
    EXPECT_EQ(AddressSortChar(MailAddress{}), QLatin1Char('0'));

    // One entry may hold several addresses: two entries go in here and three addresses come out,
    // joined by comma and blank, whereas JoinAddressList uses a comma alone.
    EXPECT_EQ(NormalizeAddressList({QStringLiteral("Jo <jo@x.de>"), QStringLiteral("a@b.de, c@d.de")}),
              QStringLiteral("Jo <jo@x.de>, a@b.de, c@d.de"));
    EXPECT_EQ(DecodeHeaderValue(QStringLiteral("=?ISO-8859-1?Q?Gr=FC=DFe?= aus Bonn")), QStringLiteral("Gr\u00fc\u00dfe aus Bonn"));
    // With true the address is dropped, but the blank before it stays for an unquoted name. Text
    // without a bracketed address comes back whole.
    EXPECT_EQ(DisplayNameDecoded(QStringLiteral("=?UTF-8?B?SsO8cmdlbg==?= <j@y.de>"), true), QStringLiteral("J\u00fcrgen "));
    EXPECT_EQ(DisplayNameDecoded(QStringLiteral("j@y.de"), true), QStringLiteral("j@y.de"));

    EXPECT_EQ(AddressToMailtoLink(list[2]), QStringLiteral("<A href= \"MAILTO:z@z.de \">z@z.de</A>"));
    EXPECT_EQ(AddressToMailtoLink(MailAddress{QStringLiteral("Jo"), QStringLiteral("jo@x.de")}),
              QStringLiteral("<A href= \"MAILTO:jo@x.de \">&quot;Jo&quot; &lt;jo@x.de&gt;</A>"));
    // An address from a header cannot leave the attribute.
    EXPECT_FALSE(AddressToMailtoLink(MailAddress{QString(), QStringLiteral("a\"onclick=\"x@y.de")}).contains(QLatin1String("\"onclick")));
    // The visible text here is cut at the @ sign, while the link target is the bare address. If
    // nothing stands before the @, the whole address is shown so that the link has a text.
    EXPECT_EQ(AddressToMailtoLinkPlain(QStringLiteral("Jo <jo@x.de>")), QStringLiteral("<A href= \"MAILTO:jo@x.de \">Jo &lt;jo</A>"));
    EXPECT_EQ(AddressToMailtoLinkPlain(QStringLiteral("@x.de")), QStringLiteral("<A href= \"MAILTO:@x.de \">@x.de</A>"));
    EXPECT_EQ(AddressListToLinks(list.mid(2)), QStringLiteral("<A href= \"MAILTO:z@z.de \">z@z.de</A> "));
}

TEST_F(TextHtml, InvalidMailAddress)
{
    struct Case {
        const char *text;
        bool bad;
    } cases[] = {
        {"max@example.org", false}, {"a@b.c", false},     {"", true},           {"   ", true},
        {"max@e", true},            {"max@.example", true}, {"max@example", true}, {"@example.org", true},
        {"max@", true},             {"ma x@example.org", true}, {"a@b@c.de", true}, {"a(b)@c.de", true},
        {"a@example.org.", true},   {"a:b@c.de", true},   {"[a]@c.de", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsInvalidMailAddress(QString::fromLatin1(c.text)), c.bad) << c.text;
    // Umlauts are refused in both cases. They stand outside the table because its texts go through
    // fromLatin1, which would split a UTF-8 umlaut into two other characters.
    EXPECT_TRUE(IsInvalidMailAddress(QStringLiteral("j\u00fcrgen@example.org")));
    EXPECT_TRUE(IsInvalidMailAddress(QStringLiteral("J\u00dcRGEN@example.org")));
}

TEST_F(TextHtml, MailtoUrls)
{
    // Fields are separated before percent escapes are decoded: in "a%26body%3Db" the %26 becomes
    // part of the subject, giving "a&body=b" and an empty body. Decoding first would produce a
    // false body field. Field names ignore case, and cc is skipped.
    struct Case {
        const char *url, *address, *subject, *body;
    } cases[] = {
        {"mailto:a@b.de?subject=Hallo&body=Text", "a@b.de", "Hallo", "Text"},
        {"MAILTO:a@b.de?Subject=Gr%C3%BC%C3%9Fe%20dich&BODY=Zeile%0D%0Azwei", "a@b.de", "Gr\u00fc\u00dfe dich", "Zeile\r\nzwei"},
        {"mailto:a@b.de?body=nur", "a@b.de", "", "nur"},
        {"mailto:a@b.de", "a@b.de", "", ""},
        {"mailto:a%40b.de?cc=c@d.de", "a@b.de", "", ""},
        {"mailto:a@b.de?subject=a%26body%3Db", "a@b.de", "a&body=b", ""},
    };
    for (const Case &c : cases) {
        QString address, subject, body;
        ParseMailtoURL(QString::fromUtf8(c.url), address, subject, body);
        EXPECT_EQ(address, QString::fromUtf8(c.address)) << c.url;
        EXPECT_EQ(subject, QString::fromUtf8(c.subject)) << c.url;
        EXPECT_EQ(body, QString::fromUtf8(c.body)) << c.url;
    }
    // Without the mailto scheme the output arguments stay untouched, so callers must initialise
    // them.
    QString address = QStringLiteral("keep"), subject, body;
    ParseMailtoURL(QStringLiteral("http://x.de"), address, subject, body);
    EXPECT_EQ(address, QStringLiteral("keep"));

    const QString guid = GuidText(false);
    // 38 is 32 hex digits, four hyphens and two braces; with true the braces are left out, giving
    // 36.
    EXPECT_TRUE(guid.startsWith(QLatin1Char('{')) && guid.endsWith(QLatin1Char('}')) && guid.size() == 38);
    EXPECT_EQ(GuidText(true).size(), 36);
}

TEST_F(TextHtml, QuoteMarkersAndWrapping)
{
    // Just the markers at the start of a line are converted, one tab for each, so the > in "b > c"
    // stays. The line endings are kept as they come, CRLF here and a bare LF in the next check.
    EXPECT_EQ(ConvertQuoteMarkers(QStringLiteral(">> a\r\nb > c\r\n>d"), true), QStringLiteral("\t\t a\r\nb > c\r\n\td"));
    EXPECT_EQ(ConvertQuoteMarkers(QStringLiteral("\t\t a\n\tb"), false), QStringLiteral(">> a\n>b"));
    EXPECT_EQ(ConvertQuoteMarkers(QStringLiteral("\t a"), true), QStringLiteral("\t a"));

    // The blank at a break stays on the upper line and counts towards the width: "eins zwei " is
    // exactly 10. The result ends in one CRLF, not doubled if the text already had it. Lines
    // starting with > or a tab are not wrapped, and a word longer than the width is not split. In
    // these cases a line ending in its link stays whole, while text after the link allows breaks
    // around it.
    struct Case {
        const char *text;
        int width;
        const char *wrapped;
    } cases[] = {
        {"eins zwei drei vier", 10, "eins zwei \r\ndrei vier\r\n"},
        {"kurz", 10, "kurz\r\n"},
        {"a\r\nb\r\n", 10, "a\r\nb\r\n"},
        {"Donau-Dampf-Schiff", 8, "Donau-\r\nDampf-\r\nSchiff\r\n"},
        {"> zitiert zitiert zitiert zitiert", 10, "> zitiert zitiert zitiert zitiert\r\n"},
        {"\tzitiert zitiert zitiert zitiert", 10, "\tzitiert zitiert zitiert zitiert\r\n"},
        {"siehe unter HTTP://example.org/ein/langer/pfad", 10, "siehe unter HTTP://example.org/ein/langer/pfad\r\n"},
        {"http://x.de und noch mehr Text", 12, "http://x.de \r\nund noch \r\nmehr Text\r\n"},
        {"Link https://example.org/ein-langer-pfad", 10, "Link https://example.org/ein-langer-pfad\r\n"},
        {"Langeswortohneumbruch x", 5, "Langeswortohneumbruch \r\nx\r\n"},
        // A link in running text is not broken at its hyphens: it stays clickable for the recipient.
        {"Bitte lesen Sie https://www.example.org/aktuelle-nachrichten/ein-langer-artikel heute", 40,
         "Bitte lesen Sie \r\nhttps://www.example.org/aktuelle-nachrichten/ein-langer-artikel \r\nheute\r\n"},
        {"Mehr unter www.example.org/ein-langer-pfad-mit-bindestrichen und so weiter", 30,
         "Mehr unter \r\nwww.example.org/ein-langer-pfad-mit-bindestrichen \r\nund so weiter\r\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WrapMessageText(QString::fromLatin1(c.text), c.width), QString::fromLatin1(c.wrapped)) << c.text;
}

TEST_F(TextHtml, RawMessageLines)
{
    QStringList lines{QStringLiteral("Subject: x")};
    // The lines are appended after what the list already holds. A line that is just "." is
    // doubled, because a single dot ends the message and is added as the last entry.
    PrepareMessageLines(QStringLiteral("\r\nText\r\n.\r\n"), lines);
    EXPECT_EQ(lines, (QStringList{"Subject: x", "", "Text", "..", "", "."}));
    lines.clear();
    PrepareMessageLines(QStringLiteral(".x\r\n..\r\n"), lines);
    EXPECT_EQ(lines, (QStringList{".x", "..", "", "."}));

    GMimeMessage *message = nullptr;
    ASSERT_TRUE(LoadMessageFromText(QStringLiteral("From: a@b.de\r\nSubject: Gr\u00fc\u00dfe\r\n\r\nZeile\r\n.\r\nEnde\r\n"), message));
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(g_mime_message_get_subject(message), "Gr\u00fc\u00dfe");
    GMimeObject *part = g_mime_message_get_mime_part(message);
    // The cast to a part below relies on this check. The part itself is borrowed from the message,
    // so it is not released separately.
    ASSERT_TRUE(GMIME_IS_PART(part));
    GMimeStream *out = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(GMIME_PART(part)), out);
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
    // The array belongs to the stream and has no terminating zero, so it is copied with its
    // explicit length before the stream is released. The lone dot must come back single: the
    // doubling for sending may not reach the parsed content.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(bytes->data), int(bytes->len)), QByteArray("Zeile\r\n.\r\nEnde\r\n"));
    g_object_unref(out);
    g_object_unref(message);
}

TEST_F(TextHtml, HeaderValuesKeepEveryCharacter)
{
    struct Case { QByteArray raw; const char *shown; };
    // The label decides how a byte is read: 0x96 under ISO-8859-1 is taken as the Windows-1252
    // dash, while 0xA4 under ISO-8859-15 is the euro sign of that charset, not the currency sign
    // Windows-1252 has there.
    const Case cases[] = {
        {"Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln", "Grüße aus Köln"},           // raw UTF-8
        {"M\xfcnchen", "München"},                                              // code page bytes
        {"=?UTF-8?B?8J+Zgg==?= und =?KOI8-R?Q?=F0=D2=C9=D7=C5=D4?=", "🙂 und Привет"},
        {"plain ascii", "plain ascii"},
        // Latin-1 and ASCII labels on Windows-1252 bytes, read as their bodies are; other labels keep theirs.
        {"=?ISO-8859-1?Q?Gedankenstrich_=96_Pr=FCfung?=", "Gedankenstrich \u2013 Prüfung"},
        {"=?us-ascii?Q?Preis_=80_10?=", "Preis \u20ac 10"},
        {"=?iso-8859-15?Q?Preis_=A4?=", "Preis \u20ac"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(HeaderBytesToText(c.raw), QString::fromUtf8(c.shown)) << c.raw.constData();
        // A value read from a mail as code page text (the parsed message's form) shows the same.
        EXPECT_EQ(DecodeHeaderValue(Platform::fromAnsi(c.raw)), QString::fromUtf8(c.shown)) << c.raw.constData();
        // Going from code page text back to bytes must lose nothing, otherwise a header stored and
        // read again would differ from the mail.
        EXPECT_EQ(HeaderTextToBytes(Platform::fromAnsi(c.raw)), c.raw) << "byte for byte";
    }
    // These characters do not exist in a Western code page, so they are written as UTF-8, three
    // bytes each.
    EXPECT_EQ(HeaderTextToBytes(QString::fromUtf8("東京")), QByteArray("\xe6\x9d\xb1\xe4\xba\xac"));
}

TEST_F(TextHtml, DisplayNameWithoutItsQuotes)
{
    // For a quoted name the blank before the address goes along with the quotes, unlike the
    // unquoted "Jürgen " above.
    EXPECT_EQ(DisplayNameDecoded(QStringLiteral("\"Allison Dunlap\" <ad@example.com>"), true),
              QStringLiteral("Allison Dunlap"));
    // The outer quotes are removed, but escaped quotes inside are part of the name and lose just
    // their backslash.
    EXPECT_EQ(DisplayNameDecoded(QStringLiteral("\"Dunlap, Allison \\\"Al\\\"\" <ad@example.com>"), true),
              QStringLiteral("Dunlap, Allison \"Al\""));
    EXPECT_EQ(DisplayNameDecoded(QStringLiteral("\"Allison Dunlap\" <ad@example.com>"), false),
              QStringLiteral("Allison Dunlap <ad@example.com>"));
    // The quotes have to come off without hiding the encoded word inside them, which still must be
    // decoded.
    EXPECT_EQ(DisplayNameDecoded(QStringLiteral("\"=?UTF-8?Q?J=C3=BCrgen?=\" <j@x.de>"), true), QStringLiteral("Jürgen"));
}
