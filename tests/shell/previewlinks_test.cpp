// What the preview does with a link: sender domain, white list, mail links, marker links, escaped pages.
#include "shell/preview/PreviewLinks.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

// Feeds literal senders, links and texts to the preview's free functions and compares the exact
// results. A web link passes through DecideWebLink with its sender and a white list and ends as
// Open, Ask or Refuse, while mail links are rebuilt as reduced mailto text and marker links are
// turned back into the notice they were made from. The white list is the one piece with a file
// behind it, so the tests that need it create their own temporary folder. No test relies on what
// another one left behind.
TEST(PreviewLinks, WebLinksOpenOnlyForTheSendersDomainOrTheWhiteList)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("WhiteList Domain.txt"));
    {
        // The inner block destroys the QFile, which flushes and closes it, so both lines are on
        // disk before the list is built from that path.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("https://partner.net/angebot\r\nhttps://shop.example.com\r\n");
    }
    const TLinkWhiteList list(file);
    struct Case {
        const char *sender;
        const char *link;
        LinkDecision expected;
    };
    const Case cases[] = {
        {"Anna <anna@example.com>", "https://example.com/a", LinkDecision::Open},
        {"anna@Example.COM", "https://www.EXAMPLE.com/a", LinkDecision::Open},
        {"anna@example.com", "http://mail.news.example.com:8080/x", LinkDecision::Open},
        {"anna@example.com", "https://example.com.evil.net/", LinkDecision::Ask},
        {"anna@example.com", "https://evilexample.com/", LinkDecision::Ask},
        {"anna@example.com", "https://evil.net/?r=example.com", LinkDecision::Ask},
        {"anna@example.com", "https://example.com@evil.net/", LinkDecision::Ask},
        {"", "https://example.com/", LinkDecision::Ask},
        {"keine-adresse", "https://example.com/", LinkDecision::Ask},
        // The white list matches whole lines, after the link is normalised.
        {"x@other.org", "https://partner.net/angebot", LinkDecision::Open},
        {"x@other.org", "HTTPS://PARTNER.NET:443/angebot", LinkDecision::Open},
        {"x@other.org", "https://partner.net/angebot/mehr", LinkDecision::Ask},
        {"x@other.org", "https://partner.net/", LinkDecision::Ask},
        {"x@other.org", "https://shop.example.com/", LinkDecision::Open},
        // Other schemes never open.
        {"anna@example.com", "file:///etc/passwd", LinkDecision::Refuse},
        {"anna@example.com", "javascript:alert(1)", LinkDecision::Refuse},
        {"anna@example.com", "data:text/html,x", LinkDecision::Refuse},
        {"anna@example.com", "smb://example.com/share", LinkDecision::Refuse},
        {"anna@example.com", "ftp://example.com/", LinkDecision::Refuse},
        {"anna@example.com", "mailto:anna@example.com", LinkDecision::Refuse},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecideWebLink(QUrl(QString::fromUtf8(c.link)), QString::fromUtf8(c.sender), list), c.expected)
            << c.sender << " " << c.link;
}

TEST(PreviewLinks, WhiteListAppendsLinesAndAMissingFileIsEmpty)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("WhiteList Domain.txt"));
    TLinkWhiteList list(file);
    // Nothing has created the file yet, so the lookup must answer false rather than fail.
    EXPECT_FALSE(list.contains(QStringLiteral("https://a.net/x")));
    EXPECT_TRUE(list.add(QStringLiteral("https://a.net/x")));
    // A line break inside a link would turn one entry into two, so add refuses the whole text and
    // writes not even its first half.
    EXPECT_FALSE(list.add(QStringLiteral("https://b.net/\r\nhttps://evil.net")));
    EXPECT_TRUE(list.add(QStringLiteral("https://c.net")));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("https://a.net/x\r\nhttps://c.net\r\n"));
    // The same list object finds what it has just added, and case is ignored in the path as well
    // as in the host.
    EXPECT_TRUE(list.contains(QStringLiteral("HTTPS://A.NET/X")));
    EXPECT_FALSE(list.contains(QStringLiteral("https://a.net")));
}

TEST(PreviewLinks, QuestionNamesBothDomains)
{
    // QUrl lower-cases the host, so Evil.net appears as evil.net. The space before the last inner
    // quote is part of the compared text.
    EXPECT_EQ(LinkQuestionDetail(QStringLiteral("Anna <anna@example.com>"), QUrl(QStringLiteral("https://Evil.net/x"))),
              QStringLiteral("Die Domain des Absenders lautet \"example.com\". Die aufgerufene Domain ist \"https://evil.net/x \""));
}

TEST(PreviewLinks, MailLinksCarryAddressesAndTextOnly)
{
    // Subject and body survive in their order with %20 still encoded; attach is dropped.
    EXPECT_EQ(SafeMailtoText(QUrl(QStringLiteral("mailto:bob@example.org?subject=Hallo%20Welt&attach=/etc/passwd&body=x"))),
              QStringLiteral("mailto:bob@example.org?subject=Hallo%20Welt&body=x"));
    // When no parameter is left, the question mark goes too.
    EXPECT_EQ(SafeMailtoText(QUrl(QStringLiteral("MAILTO:bob@example.org?Attachment=a.exe"))), QStringLiteral("mailto:bob@example.org"));
    EXPECT_TRUE(SafeMailtoText(QUrl(QStringLiteral("https://example.org"))).isEmpty());

    EXPECT_EQ(MailtoForAddress(QStringLiteral("Anna <anna@example.org>")), QStringLiteral("mailto:anna@example.org"));
    EXPECT_EQ(MailtoForAddress(QStringLiteral("mailto:anna@example.org?attach=x")), QStringLiteral("mailto:anna@example.org"));
    // Text without an address yields an empty string, not a bare "mailto:".
    EXPECT_TRUE(MailtoForAddress(QStringLiteral("-attach /etc/passwd")).isEmpty());
    // Whatever follows the address after a space is cut off, so it cannot reach a mail program as
    // an extra argument.
    EXPECT_EQ(MailtoForAddress(QStringLiteral("mailto:anna@example.org -attach /etc/passwd")), QStringLiteral("mailto:anna@example.org"));
}

TEST(PreviewLinks, MarkerLinksAreTheProgramsOwn)
{
    const QString remove = NoticeMarkerUrl(PreviewNotice::MissingOnServer);
    const QString encrypted = NoticeMarkerUrl(PreviewNotice::Encrypted);
    EXPECT_NE(remove, encrypted);
    // The URLs made above must still be recognised here, so the token has to stay the same between
    // calls.
    EXPECT_EQ(NoticeOfMarkerUrl(QUrl(remove)), PreviewNotice::MissingOnServer);
    EXPECT_EQ(NoticeOfMarkerUrl(QUrl(encrypted)), PreviewNotice::Encrypted);
    // Without this run's token a look-alike is no marker.
    EXPECT_EQ(NoticeOfMarkerUrl(QUrl(remove.section(u'/', 0, -2) + QStringLiteral("/0"))), PreviewNotice::None);
    EXPECT_EQ(NoticeOfMarkerUrl(QUrl(QStringLiteral("https://example.org/removefromlist"))), PreviewNotice::None);
    // The page must embed exactly the URL that NoticeOfMarkerUrl accepts, or a click on it would
    // not be recognised.
    EXPECT_TRUE(NoticePage(PreviewNotice::MissingOnServer).contains(remove));
    EXPECT_TRUE(NoticePage(PreviewNotice::Offline).contains(QStringLiteral("Diese Nachricht steht lokal nicht zur Verfügung.")));
    EXPECT_FALSE(NoticePage(PreviewNotice::Offline).contains(QStringLiteral("<a ")));
}

TEST(PreviewLinks, EscapedTextPageShowsMarkupAsText)
{
    // Each CRLF becomes <BR> plus a line feed; double quotes are escaped, single quotes stay.
    const QString page = EscapedTextPage(QStringLiteral("<script>x()</script>\r\n\"a\" & 'b'\r\nzwei"));
    EXPECT_FALSE(page.contains(QStringLiteral("<script>")));
    EXPECT_TRUE(page.contains(QStringLiteral("&lt;script&gt;x()&lt;/script&gt;<BR>")));
    EXPECT_TRUE(page.contains(QStringLiteral("&quot;a&quot; &amp; 'b'<BR>\nzwei")));
}

TEST(PreviewLinks, ZoomSteps)
{
    // The button cycles 100, 125, 150 and back to 100; values outside these steps, such as 75 or
    // 200, also go to 100.
    EXPECT_EQ(NextButtonZoom(100), 125);
    EXPECT_EQ(NextButtonZoom(125), 150);
    EXPECT_EQ(NextButtonZoom(150), 100);
    EXPECT_EQ(NextButtonZoom(75), 100);
    EXPECT_EQ(NextButtonZoom(200), 100);
    // Zoom is clamped to 25 through 500, so zero and negative values give 25.
    EXPECT_EQ(BoundedZoom(-40), 25);
    EXPECT_EQ(BoundedZoom(0), 25);
    EXPECT_EQ(BoundedZoom(90), 90);
    EXPECT_EQ(BoundedZoom(900), 500);
}
