/*
 * Feeds raw mail messages through the renderer and the attachment list and checks the HTML, the
 * names and the files that come out. On the display side TMessageFiles parses the bytes,
 * TSynaViewer::Execute builds the text and HTML documents, and pictures the HTML refers to are
 * written out and their references pointed at the files. On the attachment side FillAttachmentList
 * fills the entries and a line list of pictures that BuildImageTable turns into a table, while
 * storedFile() writes a part when asked. Both sides write below the private temp folder and count
 * their writes. States.ThumbNails is shared by the attachment tests, so those that depend on it
 * set it first.
 */
#include "support/TestTime.h"
#include "message/render/MessageAttachments.h"
#include "message/render/SynaViewer.h"

#include "MessageFixtures.h"
#include "core/UnitStates.h"
#include "platform/Folders.h"
#include "platform/MessageNumbers.h"
#include "platform/WindowMessages.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QProcess>
#include <QUrl>

using namespace fixtures;

namespace {

// Holds copies of the results, because the viewer and the files they come from end with render().
struct Rendered {
    QString text, html;
    bool textShown = false, htmlShown = false;
    int written = 0;
    // Pairs of the reference as it stands in the document and the file URL that replaces it.
    QList<QPair<QString, QString>> map;
};

// Takes one message through a fresh TMessageFiles and viewer, so written counts only this run,
// while files on disk from earlier runs can still be found. The values in the return statement
// must keep the order of the fields in Rendered.
Rendered render(const QByteArray &raw)
{
    TMessageFiles files(raw);
    TSynaViewer viewer(files);
    viewer.Execute(&raw);
    return {viewer.textDocument(), viewer.htmlDocument(), viewer.TextShown, viewer.HtmlShown, files.written(),
            viewer.ContentIdMap};
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so comparing it with non-empty bytes fails the
    // test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString fileOfUrl(const QString &url)
{
    return QUrl(url).toLocalFile();
}

// A PNG of the given size, written by Qt's own encoder.
QByteArray pngOfSize(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels; filling them makes the picture the same on each run.
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer has to be open before save(), which writes through it into bytes.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(Renderer, WhichPartsShowAndHow)
{
    // One plain body: text only, escaped, lines broken, a last lone "." dropped.
    Rendered r = render(head("text/plain; charset=us-ascii") + "\r\nZeile <1> & mehr\r\nhttp://example.org/x\r\n.\r\n");
    EXPECT_TRUE(r.textShown);
    EXPECT_FALSE(r.htmlShown);
    EXPECT_TRUE(r.text.contains(QStringLiteral("Zeile &lt;1&gt; &amp; mehr<BR>\r\n"))) << r.text.toStdString();
    EXPECT_TRUE(r.text.contains(QStringLiteral("<a href=\"http://example.org/x\">")));
    // Had the lone "." been kept, it would stand as a last line of its own right before the end of
    // the body.
    EXPECT_FALSE(r.text.contains(QStringLiteral(".<BR>\r\n</BODY>")));

    // Two plain parts, an attachment-disposition text, then HTML, then a plain part after it.
    const QByteArray mixed = multipart(
        "mixed", {part("Content-Type: text/plain\r\n", "erster Teil\r\n"),
                  part("Content-Type: text/plain\r\n", "zweiter Teil\r\n"),
                  part("Content-Type: text/plain\r\nContent-Disposition: attachment; filename=\"a.txt\"\r\n", "ANHANG\r\n"),
                  part("Content-Type: text/plain\r\n", "\r\n"),
                  part("Content-Type: text/html\r\n", "<html><body><p>erstes html</p></body></html>\r\n"),
                  part("Content-Type: text/plain\r\n", "nach dem html\r\n"),
                  part("Content-Type: text/html\r\n", "<html><body>zweites html</body></html>\r\n")});
    // Of the seven parts, the two plain ones at the front make up the text and the first HTML part
    // makes up the HTML. The part marked as attachment is left out of the text, and so is the
    // plain part that follows the HTML.
    r = render(mixed);
    EXPECT_TRUE(r.textShown && r.htmlShown);
    // Two plain parts are joined by a short rule, so the reader sees where one ends and the next
    // begins.
    EXPECT_TRUE(r.text.contains(QStringLiteral("erster Teil<BR>\r\n<br><br><hr noshade width=\"400\" size=\"2\" align=\"left\">zweiter Teil")))
        << r.text.toStdString();
    EXPECT_FALSE(r.text.contains(QStringLiteral("ANHANG")));
    EXPECT_FALSE(r.text.contains(QStringLiteral("nach dem html")));
    EXPECT_TRUE(r.html.contains(QStringLiteral("erstes html")));
    EXPECT_FALSE(r.html.contains(QStringLiteral("zweites html")));

    // HTML only, and no raw lines at all.
    r = render(head("text/html; charset=utf-8") + "\r\n<p>nur html</p>\r\n");
    EXPECT_FALSE(r.textShown);
    EXPECT_TRUE(r.htmlShown);
    // The braces matter: with QByteArray() in their place the line would declare a function
    // instead of an object.
    TMessageFiles none(QByteArray{});
    TSynaViewer viewer(none);
    // A null message is allowed and leaves both documents unshown.
    viewer.Execute(nullptr);
    EXPECT_FALSE(viewer.TextShown || viewer.HtmlShown);
}

TEST(Renderer, TextIsDecodedByItsOwnCharset)
{
    Rendered r = render(head("text/plain; charset=koi8-r") + "Content-Transfer-Encoding: 8bit\r\n\r\n" + cyrillicKoi8r() + "\r\n");
    EXPECT_TRUE(r.text.contains(cyrillicText())) << r.text.toStdString();

    // HTML: the MIME charset, the declaration, and the two repairs of a wrong declaration.
    struct Case {
        const char *name;
        QByteArray contentType;
        QByteArray body;
        QString expected;
    };
    // The MIME charset or the declaration decides as long as the bytes fit it. In the third case
    // FC DF is not valid UTF-8, so the bytes are read as Latin-1 and give ü and ß; in the fourth
    // C3 BC C3 9F is valid UTF-8 and wins over the declared iso-8859-1. The literals are split
    // before "e" because a hex escape would otherwise take it in as another digit.
    const QList<Case> cases = {
        {"iso-8859-5 by MIME", "text/html; charset=iso-8859-5",
         "<html><body>" + cyrillicIso88595() + "</body></html>", cyrillicText()},
        {"iso-8859-5 by declaration", "text/html",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-5\"></head><body>"
             + cyrillicIso88595() + "</body></html>",
         cyrillicText()},
        {"utf-8 declared, Latin-1 bytes", "text/html",
         "<html><head><meta charset=\"utf-8\"></head><body>Gr\xfc\xdf" "e</body></html>", QStringLiteral("Gr\u00fc\u00dfe")},
        {"iso-8859-1 declared, UTF-8 bytes", "text/html",
         "<html><head><meta http-equiv=Content-Type content=\"text/html; charset=iso-8859-1\"></head><body>Gr\xc3\xbc\xc3\x9f" "e"
         "</body></html>",
         QStringLiteral("Gr\u00fc\u00dfe")},
        {"emoji in utf-8", "text/html; charset=utf-8", "<html><body>\xf0\x9f\x98\x80</body></html>", QStringLiteral("\U0001F600")},
    };
    for (const Case &c : cases) {
        // The bytes go in as 8bit, without a transfer encoding, so only the choice of charset can
        // change them.
        r = render(head(c.contentType.constData()) + "Content-Transfer-Encoding: 8bit\r\n\r\n" + c.body + "\r\n");
        EXPECT_TRUE(r.html.contains(c.expected)) << c.name << ": " << r.html.toStdString();
        // The document now is Unicode and says so.
        EXPECT_FALSE(r.html.contains(QStringLiteral("iso-8859"), Qt::CaseInsensitive)) << c.name;
    }
}

TEST(Renderer, InlinePicturesAreWrittenOnceAndOnlyWhenReferenced)
{
    const QByteArray png = tinyPng();
    const QByteArray raw = multipart(
        "related",
        {part("Content-Type: text/html; charset=us-ascii\r\n",
              "<html><body><img src=\"cid:bild1@x\"><img src='cid:bild1@x'><img src=\"cid:bild1@xy\"></body></html>\r\n"),
         base64Part("Content-Type: image/png; name=\"a.png\"\r\nContent-ID: <bild1@x>\r\nContent-Disposition: inline\r\n", png),
         base64Part("Content-Type: image/png; name=\"b.png\"\r\nContent-ID: <bild1@x>\r\n", "other"),
         base64Part("Content-Type: image/png; name=\"c.png\"\r\nContent-ID: <nicht@benutzt>\r\n", "unused")});
    Rendered r = render(raw);
    // Three picture parts give one entry: the first with the id bild1@x is taken, the second with
    // the same id is passed over, and the id of the third appears nowhere in the HTML.
    ASSERT_EQ(r.map.size(), 1);
    const QString file = fileOfUrl(r.map.first().second);
    EXPECT_TRUE(Platform::isInsideFolder(file, Platform::privateTempFolder()));
    // Tells the two parts with the same id apart: the bytes are those of the first, not "other".
    EXPECT_EQ(readFile(file), png);
    EXPECT_EQ(r.written, 1);
    // Both references to the picture, and only whole references, point at the file.
    EXPECT_EQ(r.html.count(r.map.first().second), 2) << r.html.toStdString();
    // bild1@xy only begins like the known id, so replacing plain substrings would have damaged it.
    EXPECT_TRUE(r.html.contains(QStringLiteral("cid:bild1@xy")));

    // A picture whose id the document does not name is found by its file name, where that is a whole value.
    const QByteArray byName = multipart(
        "related", {part("Content-Type: text/html\r\n", "<p>logo.png bleibt</p><img src=\"logo.png\">\r\n"),
                    base64Part("Content-Type: image/png; name=\"logo.png\"\r\nContent-ID: <anders@x>\r\n", png)});
    const Rendered named = render(byName);
    ASSERT_EQ(named.map.size(), 1);
    // The id anders@x is not in the document, so the file name is the key. It is replaced as the
    // whole value of src, while the same name in the paragraph stays as text.
    EXPECT_TRUE(named.html.contains(QStringLiteral("<img src=\"%1\">").arg(named.map.first().second))) << named.html.toStdString();
    EXPECT_TRUE(named.html.contains(QStringLiteral("<p>logo.png bleibt</p>")));

    // Shown again: the file is found, not written again.
    EXPECT_EQ(render(raw).written, 0);

    // Another message with a picture of the same name keeps its own bytes.
    QByteArray other = raw;
    // The swap is made in the base64 text, so names and Content-IDs stay as they were and only the
    // picture's bytes differ. The name or the id alone can therefore not decide which file on disk
    // is reused.
    other.replace(png.toBase64(), QByteArray("another picture").toBase64());
    const Rendered r2 = render(other);
    ASSERT_EQ(r2.map.size(), 1);
    EXPECT_NE(fileOfUrl(r2.map.first().second), file);
    EXPECT_EQ(readFile(fileOfUrl(r2.map.first().second)), QByteArray("another picture"));
    // Rendering the second message must not have overwritten the file that the first message's
    // HTML still points at.
    EXPECT_EQ(readFile(file), png);
}

TEST(Renderer, ReferencesAreReplacedInOnePassAsOneAfterTheOther)
{
    using Map = QList<QPair<QString, QString>>;
    struct Case {
        const char *html;
        Map map;
        const char *expected;
    };
    // The expected results show that keys take effect from the last to the first. With "mein
    // bild.png" before "bild.png", the shorter one goes first, stands whole between a blank and a
    // quote, and leaves "mein Y"; in the other order the long name goes first and gives "X". In
    // the first case "cid:ab" is a longer word and the last "cid:a" is followed by "<", so only
    // the one between blanks changes.
    const Case cases[] = {
        // Whole references only: in quotes, after "=", inside url(), between blanks (not before "<").
        {"<img src=\"cid:a\"><img src='cid:a'><p style=\"background:url(cid:a)\">cid:ab cid:a cid:a</p>",
         {{"cid:a", "F"}},
         "<img src=\"F\"><img src='F'><p style=\"background:url(F)\">cid:ab F cid:a</p>"},
        // Several keys, the order of the text kept.
        {"<img src=\"cid:b\"><img src=\"cid:a\"><img src=cid:b>", {{"cid:a", "A"}, {"cid:b", "B"}},
         "<img src=\"B\"><img src=\"A\"><img src=B>"},
        // A file name inside a longer one with a blank: the later key replaces first, the earlier finds nothing.
        {"<img src=\"mein bild.png\">", {{"mein bild.png", "X"}, {"bild.png", "Y"}}, "<img src=\"mein Y\">"},
        {"<img src=\"mein bild.png\">", {{"bild.png", "Y"}, {"mein bild.png", "X"}}, "<img src=\"X\">"},
        // Nothing to replace, an empty key, a reference at the very start and end.
        {"<p>kein Bild</p>", {{"cid:a", "A"}, {"", "leer"}}, "<p>kein Bild</p>"},
        {"cid:a", {{"cid:a", "A"}}, "A"},
    };
    for (const Case &c : cases) {
        const QString html = QString::fromUtf8(c.html);
        EXPECT_EQ(ReplaceReferences(html, c.map).toStdString(), std::string(c.expected)) << c.html;
    }

    // A Content-ID named in the document in another case decides for the "cid:" key, which must then
    // stand in the document as the id was given: here it does not, and the file name is not tried.
    const QByteArray png = tinyPng();
    // BILD1@X in the text matches the id bild1@x when case is ignored, which settles on the key
    // "cid:bild1@x". That key is not in the document, so the map stays empty although src="a.png"
    // would fit the file name.
    const QByteArray upper = multipart(
        "related", {part("Content-Type: text/html; charset=utf-8\r\n", "<p>\xc3\x9c BILD1@X</p><img src=\"a.png\">\r\n"),
                    base64Part("Content-Type: image/png; name=\"a.png\"\r\nContent-ID: <bild1@x>\r\n", png)});
    EXPECT_TRUE(render(upper).map.isEmpty());
    // The counterpart: id and reference agree in case as well, so the key is found and replaced.
    const QByteArray same = multipart(
        "related", {part("Content-Type: text/html; charset=utf-8\r\n", "<p>\xc3\x9c</p><img src=\"cid:Bild1@X\">\r\n"),
                    base64Part("Content-Type: image/png; name=\"a.png\"\r\nContent-ID: <Bild1@X>\r\n", png)});
    const Rendered r = render(same);
    ASSERT_EQ(r.map.size(), 1);
    EXPECT_TRUE(r.html.contains(QStringLiteral("<img src=\"%1\">").arg(r.map.first().second))) << r.html.toStdString();
}

TEST(Attachments, ListedNamesAndFilesStayInsideTheTempFolder)
{
    States.ThumbNails = true;
    // Nine parts, of which seven are listed: the first text is the body, and the PNG marked inline
    // with a Content-ID is no attachment. Among the others are names with path parts, a name used
    // twice, a missing name and an encoded one.
    const QByteArray raw = multipart(
        "mixed",
        {part("Content-Type: text/plain\r\n", "Hallo\r\n"),
         base64Part("Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"..%2F..%2Fx\"\r\n", "eins"),
         base64Part("Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"/etc/x\"\r\n", "zwei"),
         base64Part("Content-Type: application/pdf; name=\"a.pdf\"\r\n", "pdf eins"),
         base64Part("Content-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"a.pdf\"\r\n", "pdf zwei"),
         base64Part("Content-Type: image/png\r\nContent-ID: <inline@x>\r\nContent-Disposition: inline\r\n", tinyPng()),
         part("Content-Type: text/plain; name=\"notiz.txt\"\r\nContent-Disposition: inline; filename=\"notiz.txt\"\r\n", "notiz\r\n"),
         part("Content-Type: text/plain\r\nContent-Disposition: attachment\r\n", "ohne namen\r\n"),
         base64Part("Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"=?utf-8?Q?Gr=C3=BC=C3=9Fe%20.txt?=\"\r\n", "drei")});
    TMessageAttachments att(raw);
    QString images;
    ASSERT_TRUE(FillAttachmentList(nullptr, att, images));
    // Thumbnails are on, yet no picture line appears, because the only image is the unlisted
    // inline one.
    EXPECT_TRUE(images.isEmpty());
    EXPECT_EQ(att.files().written(), 0); // nothing is written before it is needed

    QStringList names;
    for (const TAttachmentEntry &e : att.entries())
        names << e.DisplayName;
    // Stops the test here if the count is off, since the checks below reach entries by fixed
    // index.
    ASSERT_EQ(names.size(), 7) << names.join(u'|').toStdString();
    EXPECT_EQ(names.at(0), QStringLiteral("x"));
    // Both "..%2F..%2Fx" and "/etc/x" shrink to their last path component, so equal display names
    // are normal and must not be used as a key.
    EXPECT_EQ(names.at(1), QStringLiteral("x"));
    EXPECT_EQ(names.at(2), QStringLiteral("a.pdf"));
    EXPECT_EQ(names.at(3), QStringLiteral("a.pdf"));
    EXPECT_EQ(names.at(4), QStringLiteral("notiz.txt"));
    // This part has no name in the mail, so one is made up; only its ending, which fits
    // text/plain, is fixed.
    EXPECT_TRUE(names.at(5).endsWith(QStringLiteral(".txt")));
    // Two decodings follow one another: the encoded word gives "Grüße%20.txt", then %20 becomes a
    // blank.
    EXPECT_EQ(names.at(6), QStringLiteral("Gr\u00fc\u00dfe .txt"));

    // In the order of the entries, so that index i stands for the same part in names, contents and
    // storedFile().
    const QList<QByteArray> contents = {"eins", "zwei", "pdf eins", "pdf zwei", "notiz\r\n", "ohne namen\r\n", "drei"};
    const QString temp = Platform::privateTempFolder();
    for (int i = 0; i < contents.size(); ++i) {
        // The part is written when its file is first asked for and keeps its display name, so
        // parts with equal names need folders of their own.
        const QString file = att.storedFile(i);
        ASSERT_FALSE(file.isEmpty()) << i;
        EXPECT_TRUE(Platform::isInsideFolder(file, temp)) << file.toStdString();
        EXPECT_EQ(QFileInfo(file).fileName(), names.at(i));
        EXPECT_EQ(readFile(file), contents.at(i)) << i;
    }
    EXPECT_NE(att.storedFile(2), att.storedFile(3));
    // storedFile() was called twice for entries 2 and 3, yet the count is seven: a second call
    // returns the file already written.
    EXPECT_EQ(att.files().written(), contents.size());
    // The sandbox's temp root holds nothing but the private folder's tree.
    EXPECT_FALSE(QFileInfo::exists(QDir::tempPath() + QStringLiteral("/x")));
}

TEST(Attachments, DisplayNamesFromTheMail)
{
    // Percent codes are decoded before the path is cut, so %2F and %5C count as separators. %C3%A4
    // is read as UTF-8, while a lone %E4 is not valid UTF-8 and is read as Latin-1; both give ä.
    // Control characters and leading dots go, a name of which nothing is left becomes "NoName",
    // and a % without two hex digits after it stays.
    const QList<QPair<QString, QString>> cases = {
        {QStringLiteral("..%2F..%2Fx"), QStringLiteral("x")},
        {QStringLiteral("..%5C..%5Cboot.ini"), QStringLiteral("boot.ini")},
        {QStringLiteral("/etc/x"), QStringLiteral("x")},
        {QStringLiteral("%C3%A4rger.txt"), QStringLiteral("\u00e4rger.txt")},
        {QStringLiteral("%E4rger.txt"), QStringLiteral("\u00e4rger.txt")},
        {QStringLiteral("a%00b%0Ac.txt"), QStringLiteral("abc.txt")},
        {QStringLiteral(".."), QStringLiteral("NoName")},
        {QStringLiteral("...versteckt"), QStringLiteral("versteckt")},
        {QStringLiteral("100%.txt"), QStringLiteral("100%.txt")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AttachmentDisplayName(c.first), c.second) << c.first.toStdString();
}

TEST(Attachments, PictureAttachmentsMakeAnEscapedTable)
{
    States.ThumbNails = true;
    const QByteArray raw = multipart(
        "mixed", {part("Content-Type: text/plain\r\n", "Bilder\r\n"),
                  base64Part("Content-Type: image/png\r\nContent-Disposition: attachment; filename=\"a.png\"\r\n", pngOfSize(1200, 800)),
                  base64Part("Content-Type: image/png\r\nContent-Disposition: attachment; filename=\"b.png\"\r\n", pngOfSize(800, 600)),
                  base64Part("Content-Type: image/png\r\nContent-Disposition: attachment; filename=\"c.png\"\r\n", pngOfSize(640, 480))});
    TMessageAttachments att(raw);
    QString images;
    ASSERT_TRUE(FillAttachmentList(nullptr, att, images));
    // Unlike other attachments, pictures are written while the list is filled, because the table
    // needs their files.
    EXPECT_EQ(att.files().written(), 3);
    const QString table = BuildImageTable(images, 650);
    EXPECT_TRUE(table.startsWith(QStringLiteral("<table cellspacing=\"10\" cellpadding=\"10\" width=\"100%\" border=\"0\"><br><hr")));
    // Three pictures in two columns make two rows, the second only half filled.
    EXPECT_EQ(table.count(QStringLiteral("<tr>")), 2);
    EXPECT_TRUE(table.endsWith(QStringLiteral("</td></tr></table>"))) << table.toStdString();
    // The numbers fit 650 less 50, shared by two columns: 300. The pictures are 1200, 800 and 640
    // wide, so none is narrower than its cell.
    EXPECT_EQ(table.count(QStringLiteral("width=\"300\"")), 3);
    EXPECT_TRUE(table.contains(QStringLiteral("alt=\"b.png\"")));

    // Values are escaped: a name or path can never close the attribute.
    const QString hostile = BuildImageTable(QStringLiteral("/tmp/a b/\"><b>.png=\"><b>.png\r\n"), 600);
    EXPECT_FALSE(hostile.contains(QStringLiteral("<b>"))) << hostile.toStdString();
    // The name is escaped as HTML text, while the path in src is percent-encoded as a URL: the
    // blank becomes %20 and the quote %22.
    EXPECT_TRUE(hostile.contains(QStringLiteral("alt=\"&quot;&gt;&lt;b&gt;.png\""))) << hostile.toStdString();
    EXPECT_TRUE(hostile.contains(QStringLiteral("src=\"file:///tmp/a%20b/%22%3E%3Cb%3E.png\""))) << hostile.toStdString();

    // One picture: one column as wide as the panel less 100 (the caller passes the panel less 50).
    const QString one = BuildImageTable(images.section(QStringLiteral("\r\n"), 0, 0) + QStringLiteral("\r\n"), 600 - 50);
    EXPECT_TRUE(one.contains(QStringLiteral("width=\"500\""))) << one.toStdString();
    EXPECT_TRUE(one.endsWith(QStringLiteral("</td></tr></table>")));

    // A picture smaller than its cell keeps its own width instead of being blown up.
    const QByteArray small = multipart(
        "mixed", {part("Content-Type: text/plain\r\n", "Klein\r\n"),
                  base64Part("Content-Type: image/png\r\nContent-Disposition: attachment; filename=\"icon.png\"\r\n", pngOfSize(48, 32))});
    TMessageAttachments smallAtt(small);
    ASSERT_TRUE(FillAttachmentList(nullptr, smallAtt, images));
    const QString kept = BuildImageTable(images, 600 - 50);
    // The cell would be 500 wide as in the case before; the picture's own 48 is the smaller number
    // and wins.
    EXPECT_TRUE(kept.contains(QStringLiteral("width=\"48\""))) << kept.toStdString();

    States.ThumbNails = false;
    TMessageAttachments again(raw);
    // images still holds the line of icon.png from the call before, so finding it empty afterwards
    // shows that the list is reset and not just left alone.
    FillAttachmentList(nullptr, again, images);
    EXPECT_TRUE(images.isEmpty());
    // States is global and outlives the test, so the setting is put back for the tests that
    // follow.
    States.ThumbNails = true;
}

TEST(Attachments, MessagesAndCalendarsOpenInTheProgram)
{
    QList<QPair<int, QVariant>> received;
    // Registers a receiver under the name TfmBrisel, so that the commands sent by
    // OpenAttachmentInProgram arrive in this test. The handler refers to received, which therefore
    // has to outlive the registration.
    const Platform::WindowHandle main = Platform::registerWindow(
        nullptr,
        [&](const Platform::Message &m) -> Platform::MessageResult {
            // Messages carry either bytes or text; the QVariant keeps whichever was sent, so both
            // kinds fit into one list.
            if (m.id == Platform::WM_MAINCOMMAND)
                received.append({int(m.wParam), m.bytes().isEmpty() ? QVariant(m.text()) : QVariant(m.bytes())});
            return 0;
        },
        QStringLiteral("TfmBrisel"));
    const QString folder = Platform::privateTempFolder() + u'/';
    QFile eml(folder + QStringLiteral("weiter.eml"));
    ASSERT_TRUE(eml.open(QIODevice::WriteOnly));
    eml.write("Subject: weitergeleitet\r\n\r\nText\r\n");
    // Closing writes out what QFile still buffers; without it the reader could find the file
    // empty.
    eml.close();
    EXPECT_TRUE(OpenAttachmentInProgram(eml.fileName()));
    // This file is never created, so its path alone must be enough, and the ending counts in upper
    // case too.
    EXPECT_TRUE(OpenAttachmentInProgram(folder + QStringLiteral("termin.VCS")));
    EXPECT_FALSE(OpenAttachmentInProgram(folder + QStringLiteral("brief.pdf")));
    Platform::unregisterWindow(main);
    // The refused PDF has sent nothing, and no event loop was run here, so both commands had
    // arrived by the time the calls returned.
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received.at(0).first, 703);
    // For an .eml the content of the file is sent, for a calendar file only its path, as the last
    // check shows.
    EXPECT_EQ(received.at(0).second.toByteArray(), QByteArray("Subject: weitergeleitet\r\n\r\nText\r\n"));
    EXPECT_EQ(received.at(1).first, 411);
    EXPECT_EQ(received.at(1).second.toString(), folder + QStringLiteral("termin.VCS"));
}

namespace {

// The text bodies Python's email module finds in a message: what a reader of the mail must see.
QStringList pythonTextBodies(const QByteArray &raw)
{
    // Asks for the plain body only and returns its lines without empty ones, so a caller can look
    // for a whole line. Python joins them with "\n" itself, which keeps the line ends of the mail
    // out of the comparison.
    QProcess py;
    py.start("/usr/bin/python3", {"-c", "import sys, email, email.policy\n"
                                        "m = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)\n"
                                        "b = m.get_body(preferencelist=('plain',))\n"
                                        "sys.stdout.buffer.write('\\n'.join(b.get_content().splitlines()).encode() if b else b'')"});
    py.write(raw);
    // The script reads its input to the end, so it would wait for more until the channel is
    // closed.
    py.closeWriteChannel();
    // Taken both when Python cannot be started and when it is too slow; the empty list then fails
    // the caller's check instead of passing unnoticed.
    if (!py.waitForFinished(scaledMs(30000)))
        return {};
    return QString::fromUtf8(py.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(Renderer, BodiesThatPythonFindsAreShown)
{
    struct Case {
        const char *name;
        QByteArray raw;
    };
    // In the first four a file name on the text part must not turn the body into an attachment. In
    // the last the header runs straight into the text: "Inhalt der Notiz" has no colon, so it is
    // no header field and starts the body.
    const QList<Case> cases = {
        {"inline text with a file name",
         head("text/plain; charset=utf-8; name=\"notiz.txt\"")
             + "Content-Disposition: inline; filename=\"notiz.txt\"\r\n\r\nInhalt der Notiz\r\n"},
        {"named inline text in a mixed message",
         multipart("mixed", {part("Content-Type: text/plain; charset=utf-8; name=\"brief.txt\"\r\n"
                                  "Content-Disposition: inline; filename=\"brief.txt\"\r\n",
                                  "Inhalt der Notiz\r\n"),
                             base64Part("Content-Type: image/png\r\nContent-Disposition: attachment; filename=\"a.png\"\r\n",
                                        tinyPng())})},
        {"named text by its type's name, base64, in a mixed message",
         multipart("mixed", {base64Part("Content-Type: text/plain; charset=utf-8; name=\"notiz.txt\"\r\n", "Inhalt der Notiz\r\n"),
                             base64Part("Content-Type: application/pdf; name=\"a.pdf\"\r\n", "%PDF-1.4\n")})},
        {"named inline text inside an alternative",
         multipart("alternative", {part("Content-Type: text/plain; charset=utf-8\r\nContent-Disposition: inline; filename=\"body.txt\"\r\n",
                                        "Inhalt der Notiz\r\n"),
                                   part("Content-Type: text/html; charset=utf-8\r\nContent-Disposition: inline; filename=\"body.html\"\r\n",
                                        "<p>Inhalt der Notiz</p>\r\n")})},
        {"no blank line after the header",
         QByteArray("From: Anna <anna@example.org>\r\nTo: bob@example.org\r\nSubject: Test\r\n"
                    "Content-Type: text/plain; charset=us-ascii\r\nInhalt der Notiz\r\n")},
    };
    for (const Case &c : cases) {
        const QStringList expected = pythonTextBodies(c.raw);
        // Checks the case itself first: only when Python sees the line as body text is it fair to
        // expect it from the viewer.
        ASSERT_TRUE(expected.contains(QStringLiteral("Inhalt der Notiz"))) << c.name;
        const Rendered r = render(c.raw);
        EXPECT_TRUE(r.textShown) << c.name;
        EXPECT_TRUE(r.text.contains(QStringLiteral("Inhalt der Notiz"))) << c.name << ": " << r.text.toStdString();
    }
}

TEST(Attachments, PictureTheHtmlShowsIsListedButNotShownAgain)
{
    // As some web mailers send it: the body's picture an "attachment" with a Content-ID the HTML names.
    States.ThumbNails = true;
    // The HTML says ii_Logo.1@web and the part says ii_logo.1@web, so the match has to ignore
    // case. foto.png has an id as well, but the HTML does not name it.
    const QByteArray raw = multipart(
        "related",
        {part("Content-Type: text/html; charset=utf-8\r\n", "<html><body><p>Gru\xc3\x9f</p><img src=\"cid:ii_Logo.1@web\"></body></html>\r\n"),
         base64Part("Content-Type: image/png; name=\"logo.png\"\r\nContent-Disposition: attachment; filename=\"logo.png\"\r\n"
                    "Content-ID: <ii_logo.1@web>\r\n",
                    pngOfSize(300, 100)),
         base64Part("Content-Type: image/png; name=\"foto.png\"\r\nContent-Disposition: attachment; filename=\"foto.png\"\r\n"
                    "Content-ID: <foto@web>\r\n",
                    pngOfSize(300, 200))});
    TMessageAttachments att(raw);
    QString images;
    ASSERT_TRUE(FillAttachmentList(nullptr, att, images));
    // Both are listed, so the picture in the body can still be saved; the flag alone tells them
    // apart.
    ASSERT_EQ(att.entries().size(), 2u);
    EXPECT_EQ(att.entries()[0].DisplayName, QStringLiteral("logo.png"));
    EXPECT_TRUE(att.entries()[0].ShownInBody);
    EXPECT_FALSE(att.entries()[1].ShownInBody);
    // Only the picture the body does not show comes into the table below the text.
    EXPECT_FALSE(images.contains(QStringLiteral("logo.png"))) << images.toStdString();
    // The "=" ties the match to the name half of a line, since the path before it ends in foto.png
    // too.
    EXPECT_TRUE(images.contains(QStringLiteral("=foto.png"))) << images.toStdString();
}
