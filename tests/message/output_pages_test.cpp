/*
 * Checks the HTML built for printing as plain strings, without a printer or a web view. The mail
 * header is filled from a set of fields, a page wraps a body, and a further step puts the header
 * into an existing document. The contacts table has its own template. Common to them is that
 * values from mails and contacts are escaped and must not be mistaken for placeholders of the
 * template.
 */
#include "message/output/PrintPage.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

int countOf(const QString &text, const QString &what)
{
    return text.count(what);
}

} // namespace

TEST(OutputPages, HeaderPlaceholdersAreReplacedOnceAndEscaped)
{
    TPrintHeaderFields f;
    // The subject itself contains placeholder names. Filling the values one after another into the
    // same text would replace them too, so they must come out unchanged.
    f.subject = QStringLiteral("Re: #To und ##CC <b>&amp;</b>");
    f.from = QStringLiteral("Anna");
    f.to = QStringLiteral("Bob <bob@example.org>");
    f.date = QDateTime(QDate(2026, 12, 14), QTime(10, 0));
    const QString h = FillPrintHeader(f);
    // The "&amp;" in the subject is literal text, so its ampersand is escaped again and gives
    // "&amp;amp;".
    EXPECT_TRUE(h.contains(QStringLiteral("Re: #To und ##CC &lt;b&gt;&amp;amp;&lt;/b&gt;"))) << h.toStdString();
    EXPECT_TRUE(h.contains(QStringLiteral("Bob &lt;bob@example.org&gt;")));
    EXPECT_TRUE(h.contains(QStringLiteral("Betreff: ")));
    EXPECT_TRUE(h.contains(QStringLiteral("     Datum: ")));
    // No copies: the template without the copy row, the subject in bold.
    EXPECT_FALSE(h.contains(QStringLiteral("Kopie:")));
    // Five rows without copies; the copy row makes it six in the next test.
    EXPECT_EQ(countOf(h, QStringLiteral("<tr>")), 5);
    // No attachments: the row stays, with empty cells.
    EXPECT_FALSE(h.contains(QStringLiteral("Anhang:")));
    EXPECT_FALSE(h.contains(QStringLiteral("#Attach")));
}

TEST(OutputPages, CopiesAndAttachmentsGetTheirRows)
{
    TPrintHeaderFields f;
    f.subject = QStringLiteral("S");
    f.cc = QStringLiteral("carl@example.org");
    f.attachments = {QStringLiteral("a.pdf"), QStringLiteral("b<1>.txt")};
    const QString h = FillPrintHeader(f);
    EXPECT_EQ(countOf(h, QStringLiteral("<tr>")), 6);
    EXPECT_TRUE(h.contains(QStringLiteral("Kopie:")));
    // Each name is escaped on its own, set between angle brackets and followed by a line break,
    // the last one included.
    EXPECT_TRUE(h.contains(QStringLiteral("&lt; a.pdf &gt;<br>&lt; b&lt;1&gt;.txt &gt;<br>"))) << h.toStdString();
    // Sender, recipient and date are not set here; their placeholders must disappear all the same.
    EXPECT_FALSE(h.contains(QRegularExpression(QStringLiteral("#(Subject|Date|From|To|CC|Attach)"))));
}

TEST(OutputPages, PrintPageAndPlainText)
{
    const QString page = BuildPrintPage(QString(), QStringLiteral("Arial"), QStringLiteral("1.1"), QString());
    // No argument names this size, so it comes from the page builder itself.
    EXPECT_TRUE(page.contains(QStringLiteral("font-size: 10pt;")));
    EXPECT_TRUE(page.endsWith(QStringLiteral("<BODY></BODY></HTML>")));
    // CR LF and a lone LF both end up as <BR> followed by CR LF.
    EXPECT_EQ(PlainTextToPrintHtml(QStringLiteral("a<b & \"c\"\r\nzwei\ndrei")),
              QStringLiteral("a&lt;b &amp; &quot;c&quot;<BR>\r\nzwei<BR>\r\ndrei"));
    // The header goes right behind the opening body tag, whatever its case and attributes. Without
    // such a tag it is put in front of the text.
    EXPECT_EQ(JoinPrintHeader(QStringLiteral("<H>"), QStringLiteral("<html><BODY class=x>t</body></html>")),
              QStringLiteral("<html><BODY class=x><H>t</body></html>"));
    EXPECT_EQ(JoinPrintHeader(QStringLiteral("<H>"), QStringLiteral("t")), QStringLiteral("<H>t"));
}

TEST(OutputPages, ContactsTableCutsAndEscapes)
{
    const QString name40 = QString(40, u'N');
    const QString table = BuildContactsTableHtml(
        {QStringLiteral("Name"), QStringLiteral("Adresse"), QStringLiteral("Telefon privat"), QStringLiteral("Telefon geschäftlich")},
        {{name40, QStringLiteral("#Phone & Co"), QStringLiteral("1"), QStringLiteral("2")}});
    // The name of 40 letters is cut to exactly 25: a cell with 25 is found, a run of 26 is not.
    EXPECT_TRUE(table.contains(QStringLiteral(">") + QString(25, u'N') + QStringLiteral("<")));
    EXPECT_FALSE(table.contains(QString(26, u'N')));
    // A value holding a later placeholder stays as written.
    EXPECT_TRUE(table.contains(QStringLiteral("#Phone &amp; Co</td>"))) << table.toStdString();
    EXPECT_TRUE(table.contains(QStringLiteral(">2</td>")));
}
