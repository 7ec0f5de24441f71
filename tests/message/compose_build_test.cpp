// The MIME builder against an outside reader: every message built here is read back by Python's email
// package (policy.default), and what must never leave the disk is looked for in the decoded parts.
#include "ComposeFixtures.h"

#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "message/compose/TWriteToMsg.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace compose_fixtures;

namespace {

class ComposeBuild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        picture = writeFile(work.filePath(QStringLiteral("bild.png")), tinyPng());
        attachment = writeFile(work.filePath(QStringLiteral("Bericht.pdf")), "%PDF-1.4 Inhalt\n");
        savedStates = States;
        States.ActivateLineLength = true;
        States.LineLength = 78;
        States.QuotReplace = true;
    }
    void TearDown() override { States = savedStates; }

    TMailDocument doc(TMailDocument::Format format, const QString &html, const QString &plain) const
    {
        TMailDocument d;
        d.format = format;
        d.html = html;
        d.plainText = plain;
        d.from = QStringLiteral("Anna <anna@tolvar.test>");
        d.to = QStringLiteral("Bob <bob@example.org>");
        d.subject = QStringLiteral("Test");
        return d;
    }

    QJsonObject built(const TMailDocument &d, TBuildTarget target = TBuildTarget::Outbox, TBuildResult *out = nullptr)
    {
        const TBuildResult r = TWriteToMsg().BuildMessage(d, target);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        if (out)
            *out = r;
        QString err;
        const QJsonObject o = readWithPython(r.wire(), &err);
        EXPECT_FALSE(o.isEmpty()) << err.toStdString();
        return o;
    }

    ScopedMailRoot mailRoot;
    QTemporaryDir work;
    QString picture, attachment;
    decltype(States) savedStates;
};

QString html(const QString &body)
{
    return QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>%1</body></html>").arg(body);
}

} // namespace

// The part trees of the three formats, with and without pictures and attachments.
TEST_F(ComposeBuild, PartTreesOfEveryFormat)
{
    using F = TMailDocument::Format;
    const QString img = QStringLiteral("<p>Hallo <img src=\"%1\"></p>").arg(QUrl::fromLocalFile(picture).toString());
    struct Row
    {
        F format;
        bool image, attach;
        const char *tree;
    } rows[] = {
        {F::Both, true, true, "multipart/mixed[multipart/related[multipart/alternative[text/plain,text/html],image/png],application/pdf]"},
        {F::Both, true, false, "multipart/related[multipart/alternative[text/plain,text/html],image/png]"},
        {F::Both, false, true, "multipart/mixed[multipart/alternative[text/plain,text/html],application/pdf]"},
        {F::Both, false, false, "multipart/alternative[text/plain,text/html]"},
        {F::Html, true, true, "multipart/mixed[multipart/related[text/html,image/png],application/pdf]"},
        {F::Html, true, false, "multipart/related[text/html,image/png]"},
        {F::Html, false, true, "multipart/mixed[text/html,application/pdf]"},
        {F::Html, false, false, "text/html"},
        {F::Plain, false, true, "multipart/mixed[text/plain,application/pdf]"},
        {F::Plain, false, false, "text/plain"},
        // A picture in a plain-text document: stored as text and HTML.
        {F::Plain, true, false, "multipart/related[multipart/alternative[text/plain,text/html],image/png]"},
    };
    for (const Row &row : rows) {
        TMailDocument d = doc(row.format, html(row.image ? img : QStringLiteral("<p>Hallo</p>")), QStringLiteral("Hallo"));
        if (row.image)
            d.placedPictures = {picture};
        if (row.attach)
            d.attachments = {TMailAttachment{attachment, {}, false, {}}};
        const QJsonObject o = built(d);
        EXPECT_EQ(o["tree"].toString().toStdString(), row.tree);
        EXPECT_TRUE(o["cidok"].toBool());
        EXPECT_TRUE(o["defects"].toArray().isEmpty()) << row.tree;
        EXPECT_FALSE(o["msgid"].toString().isEmpty());
        EXPECT_FALSE(o["date"].toString().isEmpty());
    }
}

// Each charset of the editor's list: the part says it, the bytes are in it, get_content gives the text
// back; a character the charset lacks is a numeric reference in HTML and "?" plus a warning in plain.
TEST_F(ComposeBuild, TextPartsAreWrittenInTheDocumentCharset)
{
    struct Row
    {
        const char *charset;
        QString text;
    } rows[] = {
        {"WINDOWS-874", QStringLiteral("สวัสดีครับ")},
        {"ISO-8859-2", QStringLiteral("Zażółć gęślą jaźń")},
        {"KOI8-R", QStringLiteral("Привет, мир")},
        {"WINDOWS-1251", QStringLiteral("Привет, мир")},
        {"WINDOWS-1252", QStringLiteral("Grüße, 5 €")},
        {"ISO-8859-15", QStringLiteral("Grüße, 5 €")},
        {"UTF-8", QStringLiteral("Grüße 😀 สวัสดี")},
        {"UTF-7", QStringLiteral("Grüße aus Köln")},
        {"US-ASCII", QStringLiteral("Hallo Welt")},
    };
    for (const Row &row : rows) {
        TMailDocument d = doc(TMailDocument::Format::Both, html(QStringLiteral("<p>") + row.text + QStringLiteral("</p>")), row.text);
        d.charset = QString::fromLatin1(row.charset);
        TBuildResult r;
        const QJsonObject o = built(d, TBuildTarget::Outbox, &r);
        const QJsonArray texts = o["texts"].toArray();
        ASSERT_EQ(texts.size(), 2) << row.charset;
        for (const auto &v : texts) {
            const QJsonObject t = v.toObject();
            EXPECT_EQ(t["charset"].toString().toLower(), QString::fromLatin1(row.charset).toLower());
            EXPECT_TRUE(t["text"].toString().contains(row.text)) << row.charset << " " << t["text"].toString().toStdString();
        }
        // The HTML's own declaration names the part's charset.
        EXPECT_TRUE(texts[1]["text"].toString().contains(QStringLiteral("charset=\"%1\"").arg(QString::fromLatin1(row.charset)))
                    || texts[1]["text"].toString().contains(QStringLiteral("charset=%1").arg(QString::fromLatin1(row.charset))))
            << row.charset;
        EXPECT_TRUE(r.warnings.isEmpty()) << row.charset;
        EXPECT_LE(o["maxline"].toInt(), 998);
        EXPECT_FALSE(o["barelf"].toBool());
    }

    TMailDocument d = doc(TMailDocument::Format::Both, html(QStringLiteral("<p>Ω und €</p>")), QStringLiteral("Ω und €"));
    d.charset = QStringLiteral("ISO-8859-1");
    TBuildResult r;
    const QJsonObject o = built(d, TBuildTarget::Outbox, &r);
    const QJsonArray texts = o["texts"].toArray();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0]["text"].toString().trimmed(), QStringLiteral("? und ?"));
    EXPECT_TRUE(texts[1]["text"].toString().contains(QStringLiteral("&#937; und &#8364;")));
    ASSERT_EQ(r.warnings.size(), 1);
    EXPECT_TRUE(r.warnings[0].contains(QStringLiteral("Ω")));

    // A draft loses nothing: it is written in UTF-8 instead.
    TBuildResult draft;
    const QJsonObject od = built(d, TBuildTarget::Drafts, &draft);
    EXPECT_TRUE(draft.warnings.isEmpty());
    ASSERT_EQ(od["texts"].toArray().size(), 2);
    EXPECT_EQ(od["texts"][0]["charset"].toString().toLower(), QStringLiteral("utf-8"));
    EXPECT_EQ(od["texts"][0]["text"].toString().trimmed(), QStringLiteral("Ω und €"));
}

// Non-ASCII header values and file names come back whole (RFC 2047, RFC 2231); header values cannot
// add lines; Bcc stays out of the wire and in the stored first line.
TEST_F(ComposeBuild, HeadersEncodedAndNeverSplitIntoNewFields)
{
    const QString longName = QStringLiteral("Übersicht der Jahresabschlüsse für die Gesellschafterversammlung "
                                            "in Düsseldorf und München – endgültige Fassung.pdf");
    TMailDocument d = doc(TMailDocument::Format::Html, html(QStringLiteral("<p>x</p>")), QStringLiteral("x"));
    d.from = QStringLiteral("Jörg Bäcker <joerg@tolvar.test>");
    d.subject = QStringLiteral("Grüße aus Köln\r\nBcc: spion@example.org\nX-Evil: 1");
    d.to = QStringLiteral("Zoë Müller <zoe@example.org>\r\nX-Evil: 2, carl@example.org");
    d.cc = QStringLiteral("dora@example.org");
    d.bcc = QStringLiteral("Geheim Ä <geheim@example.org>, zweit@example.org");
    d.priority = 1;
    d.attachments = {TMailAttachment{attachment, longName, false, {}}};
    TBuildResult r;
    const QJsonObject o = built(d, TBuildTarget::Outbox, &r);
    EXPECT_EQ(o["subject"].toString(), QStringLiteral("Grüße aus Köln  Bcc: spion@example.org X-Evil: 1"));
    EXPECT_EQ(o["from"].toString(), QStringLiteral("Jörg Bäcker <joerg@tolvar.test>"));
    EXPECT_TRUE(o["to"].toString().contains(QStringLiteral("Zoë Müller <zoe@example.org>")));
    EXPECT_TRUE(o["bcc"].isNull());
    for (const auto &h : o["headers"].toArray())
        EXPECT_NE(h.toString().toLower(), QStringLiteral("x-evil"));
    ASSERT_EQ(o["atts"].toArray().size(), 1);
    EXPECT_EQ(o["atts"][0]["name"].toString(), longName);
    EXPECT_LE(o["maxline"].toInt(), 998);

    EXPECT_EQ(r.bcc, (QStringList{QStringLiteral("geheim@example.org"), QStringLiteral("zweit@example.org")}));
    EXPECT_EQ(r.cc, QStringList{QStringLiteral("dora@example.org")});
    EXPECT_TRUE(r.message.startsWith("Bcc: "));
    const QJsonObject stored = readWithPython(r.message);
    EXPECT_EQ(stored["bcc"].toString(), QStringLiteral("Geheim Ä <geheim@example.org>, zweit@example.org"));
    EXPECT_FALSE(r.wire().contains("geheim@example.org"));

    // Priority lines.
    EXPECT_TRUE(r.message.contains("\r\nX-Priority: 2\r\n"));
    EXPECT_TRUE(r.message.contains("\r\nImportance: high\r\n"));
}

// Nothing on the disk leaves unasked: six ways an HTML text can name a local file, none of them
// placed by the editor. The built message holds none of the secret's bytes and no file: address.
TEST_F(ComposeBuild, LocalFilesNamedByTheHtmlAreNeverCarriedOut)
{
    const QByteArray secret = "-----BEGIN OPENSSH PRIVATE KEY----- geheim 4711";
    const QString key = writeFile(work.filePath(QStringLiteral("home/.ssh/id_rsa")), secret);
    const QString keyUrl = QUrl::fromLocalFile(key).toString();
    const QString cases[] = {
        // a quoted mail
        QStringLiteral("<blockquote><img src=\"%1\"></blockquote>").arg(keyUrl),
        // a template value or mailto body that became HTML, with upper-case scheme and entities
        QStringLiteral("<img src=\"FILE://%1\">").arg(key.toHtmlEscaped()),
        // pasted HTML with a plain path
        QStringLiteral("<img alt=x src=%1>").arg(key),
        // a relative source against a file base
        QStringLiteral("<base href=\"%1/\"><img src=\"id_rsa\">").arg(QUrl::fromLocalFile(work.filePath("home/.ssh")).toString()),
        // a background picture
        QStringLiteral("<table background=\"%1\"><tr><td>x</td></tr></table>").arg(keyUrl),
        // CSS
        QStringLiteral("<div style=\"background-image:url('%1')\">x</div><style>p{background:url(%1)}</style>").arg(keyUrl),
    };
    for (const QString &body : cases) {
        TMailDocument d = doc(TMailDocument::Format::Html,
                              html(body + QStringLiteral("<img src=\"%1\"><img src=\"https://example.org/bild.png\">").arg(QUrl::fromLocalFile(picture).toString())),
                              QStringLiteral("x"));
        d.placedPictures = {picture};
        d.background = keyUrl;
        TBuildResult r;
        const QJsonObject o = built(d, TBuildTarget::Send, &r);
        EXPECT_FALSE(r.message.contains("geheim 4711")) << body.toStdString();
        EXPECT_FALSE(o["payloads"].toString().contains(QStringLiteral("geheim 4711"))) << body.toStdString();
        EXPECT_FALSE(r.message.contains("file:")) << body.toStdString();
        EXPECT_FALSE(r.message.contains("FILE:")) << body.toStdString();
        // The placed picture still goes along; a picture on the web stays a reference.
        EXPECT_EQ(r.inlineParts, 1) << body.toStdString();
        EXPECT_TRUE(o["texts"][0]["text"].toString().contains(QStringLiteral("src=\"https://example.org/bild.png\"")));
        EXPECT_TRUE(o["cidok"].toBool());
    }
    // A link named through ".." or a symbolic link to the secret is not a placed picture either.
    const QString link = work.filePath(QStringLiteral("bild-link.png"));
    ASSERT_TRUE(QFile::link(key, link));
    TMailDocument d;
    d.placedPictures = {picture};
    EXPECT_FALSE(MayEmbedLocalFile(d, link));
    EXPECT_FALSE(MayEmbedLocalFile(d, work.filePath(QStringLiteral("home/.ssh/../.ssh/id_rsa"))));
    EXPECT_TRUE(MayEmbedLocalFile(d, work.filePath(QStringLiteral("home/../bild.png"))));
}

// The same picture twice is two parts; a picture the editor placed that is gone is left out with a
// log line, the message is still built.
TEST_F(ComposeBuild, PicturesTwiceAndMissing)
{
    const QString url = QUrl::fromLocalFile(picture).toString();
    const QString gone = work.filePath(QStringLiteral("weg.png"));
    TMailDocument d = doc(TMailDocument::Format::Html,
                          html(QStringLiteral("<img src=\"%1\"><img src=\"%1\"><img src=\"%2\">").arg(url, QUrl::fromLocalFile(gone).toString())),
                          QStringLiteral("x"));
    d.placedPictures = {picture, gone};
    TBuildResult r;
    const QJsonObject o = built(d, TBuildTarget::Outbox, &r);
    EXPECT_EQ(o["tree"].toString(), QStringLiteral("multipart/related[text/html,image/png,image/png]"));
    EXPECT_EQ(o["cidrefs"].toInt(), 2);
    EXPECT_TRUE(o["cidok"].toBool());
}

// A background only makes the message related, like a picture.
TEST_F(ComposeBuild, BackgroundAloneMakesARelatedMessage)
{
    TMailDocument d = doc(TMailDocument::Format::Plain,
                          html(QString()).replace(QStringLiteral("<body>"), QStringLiteral("<body background=\"%1\">").arg(QUrl::fromLocalFile(picture).toString())),
                          QStringLiteral("x"));
    d.background = QUrl::fromLocalFile(picture).toString();
    d.placedPictures = {picture};
    const QJsonObject o = built(d);
    EXPECT_EQ(o["tree"].toString(), QStringLiteral("multipart/related[multipart/alternative[text/plain,text/html],image/png]"));
    EXPECT_TRUE(o["cidok"].toBool());
}

// Long lines: a 2500-character line with blanks comes out in lines within the limit; one without any
// break character goes quoted-printable. Every line of the wire stays within 998 octets.
TEST_F(ComposeBuild, LongLinesStayWithinTheWireLimit)
{
    QString words;
    while (words.size() < 2500)
        words += QStringLiteral("Wort ");
    const QString solid(2500, u'x');
    for (const QString &line : {words, solid}) {
        TMailDocument d = doc(TMailDocument::Format::Both, html(QStringLiteral("<p>") + line + QStringLiteral("</p>")), line);
        States.ActivateLineLength = false;
        const QJsonObject o = built(d);
        EXPECT_LE(o["maxline"].toInt(), 998);
        const QJsonArray texts = o["texts"].toArray();
        ASSERT_EQ(texts.size(), 2);
        QString plain = texts[0]["text"].toString();
        EXPECT_EQ(plain.remove(u'\r').remove(u'\n').remove(u' '), QString(line).remove(u' '));
        EXPECT_TRUE(texts[1]["text"].toString().remove(QStringLiteral("\r\n")).contains(QString(line).trimmed()));
    }
}

// ZIP packing: one part that zipfile opens, holding every attachment by name.
TEST_F(ComposeBuild, PackedAttachmentsOpenInZipfile)
{
    TMailDocument d = doc(TMailDocument::Format::Html, html(QStringLiteral("<p>x</p>")), QStringLiteral("x"));
    const QString second = writeFile(work.filePath(QStringLiteral("Tabelle Ü.csv")), "a;b\n");
    d.attachments = {TMailAttachment{attachment, {}, false, {}}, TMailAttachment{second, {}, false, {}}};
    d.packAttachments = true;
    TBuildResult r;
    const QJsonObject o = built(d, TBuildTarget::Outbox, &r);
    ASSERT_EQ(o["atts"].toArray().size(), 1);
    EXPECT_TRUE(o["atts"][0]["name"].toString().startsWith(QStringLiteral("Tolvar-Attach")));
    ASSERT_EQ(o["zips"].toArray().size(), 1);
    EXPECT_EQ(o["zips"][0].toArray().toVariantList(), (QVariantList{QStringLiteral("Bericht.pdf"), QStringLiteral("Tabelle Ü.csv")}));
    ASSERT_EQ(r.tempFiles.size(), 1);
    EXPECT_TRUE(r.hasAttachments);
    for (const QString &f : r.tempFiles)
        QFile::remove(f);
}

// Failures are reported, not stored: a missing attachment, an unreadable snapshot, a text that the
// body encryption's 8-bit form cannot hold.
TEST_F(ComposeBuild, FailuresAreReported)
{
    TMailDocument missing = doc(TMailDocument::Format::Html, html(QStringLiteral("<p>x</p>")), QStringLiteral("x"));
    missing.attachments = {TMailAttachment{work.filePath(QStringLiteral("fehlt.pdf")), {}, false, {}}};
    TMailDocument invalid = doc(TMailDocument::Format::Html, html(QStringLiteral("<p>x</p>")), QStringLiteral("x"));
    invalid.valid = false;
    TMailDocument cipher = doc(TMailDocument::Format::Html, html(QStringLiteral("<p>Привет</p>")), QStringLiteral("Привет"));
    cipher.encryptBody = true;
    cipher.bodyPassword = QStringLiteral("pw");
    for (const TMailDocument &d : {missing, invalid, cipher}) {
        const TBuildResult r = TWriteToMsg().BuildMessage(d, TBuildTarget::Outbox);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_TRUE(r.message.isEmpty());
    }
}

// Body encryption follows the format in effect: an HTML document goes out as the framed cipher text
// alone, with no HTML part carrying the clear text.
TEST_F(ComposeBuild, BodyEncryptionLeavesNoClearText)
{
    TMailDocument d = doc(TMailDocument::Format::Both, html(QStringLiteral("<p>Streng vertraulich</p>")), QStringLiteral("Streng vertraulich"));
    d.encryptBody = true;
    d.bodyPassword = QStringLiteral("Kennwort");
    TBuildResult r;
    const QJsonObject o = built(d, TBuildTarget::Outbox, &r);
    EXPECT_EQ(o["tree"].toString(), QStringLiteral("text/plain"));
    EXPECT_FALSE(r.message.contains("vertraulich"));
    const QString text = o["texts"][0]["text"].toString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("---- ANFANG BRISEL MESSAGE ----")));
    EXPECT_TRUE(text.trimmed().endsWith(QStringLiteral("---- ENDE BRISEL MESSAGE ----")));
}

// A draft keeps its pictures as local files inside the mail folder (not the temp folder), has no
// inline parts and no Message-ID.
TEST_F(ComposeBuild, DraftKeepsPicturesInTheMailFolder)
{
    const QString url = QUrl::fromLocalFile(picture).toString();
    TMailDocument d = doc(TMailDocument::Format::Html, html(QStringLiteral("<img src=\"%1\">").arg(url)), QStringLiteral("x"));
    d.placedPictures = {picture};
    TBuildResult r;
    const QJsonObject o = built(d, TBuildTarget::Drafts, &r);
    EXPECT_EQ(o["tree"].toString(), QStringLiteral("text/html"));
    EXPECT_TRUE(o["msgid"].toString().isEmpty());
    const QString folder = QFileInfo(DraftPicturesFolder()).canonicalFilePath();
    ASSERT_FALSE(folder.isEmpty());
    const QString text = o["texts"][0]["text"].toString();
    EXPECT_TRUE(text.contains(QUrl::fromLocalFile(folder).toString() + u'/')) << text.toStdString();
    EXPECT_FALSE(text.contains(url));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
    // Stored again (autosave): the same copy, no second file.
    built(d, TBuildTarget::Drafts);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
    // Built again from the draft: the picture in the draft folder is embedded for sending.
    TMailDocument again = doc(TMailDocument::Format::Html, r.html, QStringLiteral("x"));
    TBuildResult sent;
    const QJsonObject o2 = built(again, TBuildTarget::Send, &sent);
    EXPECT_EQ(sent.inlineParts, 1);
    EXPECT_TRUE(o2["cidok"].toBool());
}

TEST(ComposeBuildTables, ContentTypesAndLongLines)
{
    EXPECT_EQ(GetContentTypeByExt(QStringLiteral(".JPG")), QStringLiteral("image/jpeg"));
    EXPECT_EQ(GetContentTypeByExt(QStringLiteral(".pdf")), QStringLiteral("application/pdf"));
    EXPECT_EQ(GetContentTypeByExt(QStringLiteral(".xyz")), QStringLiteral("application/octet-stream"));
    EXPECT_EQ(GetContentTypeByExt(QString()), QStringLiteral("application/octet-stream"));
    const QString solid(2500, u'x');
    EXPECT_EQ(WrapLongLines(solid), solid);
    QString words;
    while (words.size() < 2500)
        words += QStringLiteral("ab.cd ");
    const QStringList wrapped = WrapLongLines(words).split(QStringLiteral("\r\n"));
    EXPECT_GT(wrapped.size(), 2);
    for (const QString &l : wrapped)
        EXPECT_LE(l.size(), 1000);
    EXPECT_EQ(wrapped.join(QString()), words);
}

// Text the user typed arrives as typed: a subject that looks like RFC 2047 encoded words is itself
// encoded, so that a reader decodes it back to exactly the typed text; so are display names.
TEST_F(ComposeBuild, TypedEncodedWordsArriveAsTyped)
{
    const QString subjects[] = {
        QStringLiteral("=?utf-8?q?kein_Wort?= und Ä"),
        QStringLiteral("=?utf-8?q?kein_Wort?="),
        QStringLiteral("Preis=?EUR?= 5"),
        QStringLiteral("=?iso-8859-1?b?QQ==?= ") + QStringLiteral("lang und länger 😀 ").repeated(8).trimmed(),
        QStringLiteral("Grüße aus Köln"),
        QStringLiteral("Nur Text"),
    };
    for (const QString &subject : subjects) {
        for (const TBuildTarget target : {TBuildTarget::Send, TBuildTarget::Drafts}) {
            TMailDocument d = doc(TMailDocument::Format::Plain, QString(), QStringLiteral("x"));
            d.subject = subject;
            d.to = QStringLiteral("\"=?utf-8?q?Bob_Wort?=\" <bob@example.org>");
            d.cc = QStringLiteral("=?utf-8?q?Carl?= <carl@example.org>, Dora <dora@example.org>");
            TBuildResult r;
            const QJsonObject o = built(d, target, &r);
            EXPECT_EQ(r.to, QStringList{QStringLiteral("bob@example.org")});
            EXPECT_EQ(r.cc, (QStringList{QStringLiteral("carl@example.org"), QStringLiteral("dora@example.org")}));
            EXPECT_TRUE(o["cc"].toString().contains(QStringLiteral("=?utf-8?q?Carl?= <carl@example.org>"))) << o["cc"].toString().toStdString();
            EXPECT_TRUE(o["cc"].toString().contains(QStringLiteral("Dora <dora@example.org>")));
            EXPECT_EQ(o["subject"].toString().toStdString(), subject.toStdString());
            EXPECT_TRUE(o["to"].toString().contains(QStringLiteral("=?utf-8?q?Bob_Wort?= <bob@example.org>"))
                        || o["to"].toString().contains(QStringLiteral("\"=?utf-8?q?Bob_Wort?=\" <bob@example.org>")))
                << o["to"].toString().toStdString();
            EXPECT_LE(o["maxline"].toInt(), 78) << subject.toStdString();
            EXPECT_TRUE(o["defects"].toArray().isEmpty()) << subject.toStdString();
        }
    }
}

// A private-use character typed in a name (U+E000 is the first) is sent as typed, also beside "=?".
TEST_F(ComposeBuild, PrivateUseCharactersInNamesArriveAsTyped)
{
    const QString names[] = {
        QStringLiteral("Ana") + QChar(0xE000) + QStringLiteral("Bert"),
        QStringLiteral("Ana") + QChar(0xE000) + QStringLiteral("=?Bert") + QChar(0xE001),
    };
    for (const QString &name : names) {
        TMailDocument d = doc(TMailDocument::Format::Plain, QString(), QStringLiteral("x"));
        d.subject = QStringLiteral("Test");
        d.to = QStringLiteral("\"%1\" <ana@example.org>").arg(name);
        TBuildResult r;
        const QJsonObject o = built(d, TBuildTarget::Send, &r);
        EXPECT_EQ(r.to, QStringList{QStringLiteral("ana@example.org")});
        EXPECT_TRUE(o["to"].toString().contains(name)) << o["to"].toString().toStdString();
        EXPECT_TRUE(o["defects"].toArray().isEmpty());
    }
}
