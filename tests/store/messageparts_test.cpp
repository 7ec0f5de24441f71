/*
 * Runs the message-part code on small mail fixtures and on byte strings built in place, and
 * compares the results exactly. Raw bytes go through the extraction into a TIdMessage, whose parts
 * are flattened to one string per part, so that a whole message compares as a list. Attachment
 * parts own files in the private temp folder, so several tests watch those files appear and vanish
 * along with their part. The later tests turn from results to limits: deep nesting, truncated and
 * random input, parallel use, and header blocks of several megabytes.
 */
#include "core/unitGlobal.h"
#include "platform/Folders.h"
#include "store/MessageParts.h"
#include "store/MimeDecoder.h"
#include "core/GMimeInclude.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A file that can't be opened is recorded as a failure but doesn't stop the test: the caller goes
// on with an empty array, so its own checks will usually fail as well.
QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(TOLVAR_TEST_DATA "/") + QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name;
    return f.readAll();
}

// One line per part: "T <content type>" or "A <file name> <content type> <disposition>".
QStringList describe(const TIdMessage &msg)
{
    QStringList out;
    for (const auto &p : msg.MessageParts) {
        if (p->isText()) {
            out << QStringLiteral("T %1").arg(p->ContentType);
        } else {
            // The cast relies on each part that isn't text being a TIdAttachment; a third kind of
            // part would need its own branch here.
            const auto &a = static_cast<const TIdAttachment &>(*p);
            // The three values go in with one arg() call, so a percent sign in a file name isn't
            // taken for a placeholder. An empty disposition would leave a space at the end, which
            // trimmed() removes: "A Calendar.vcs TEXT/CALENDAR".
            out << QStringLiteral("A %1 %2 %3").arg(a.FileName, a.ContentType, a.ContentDisposition).trimmed();
        }
    }
    return out;
}

// Counts attachments only, from 0: in a message with a text and then a pdf, index 0 is the pdf.
// The pointer belongs to msg and dangles once its parts are replaced or msg is destroyed; an index
// past the last attachment gives null.
const TIdAttachment *attachment(const TIdMessage &msg, int index)
{
    int i = 0;
    for (const auto &p : msg.MessageParts) {
        if (p->isAttachment() && i++ == index)
            return static_cast<const TIdAttachment *>(p.get());
    }
    return nullptr;
}

} // namespace

// The two expectations are independent: inline_image.eml has an attachment part in its list and
// still counts as having no attachments.
struct PartCase
{
    const char *file;
    bool hasAttachments;
    QStringList parts;
};

// Both answers come from the same bytes, one by scanning them directly and one by full extraction.
// The comparison is case-sensitive, so it also pins that attachment types come out in upper case
// and text types in lower case. deep3.eml still yields its pdf, while deep4.eml ends with three
// texts and the answer false.
TEST(MessageParts, AttachmentDecisionAndDispositionRules)
{
    const PartCase cases[] = {
        {"mixed_pdf.eml", true, {"T text/plain", "A Rechnung.pdf APPLICATION/PDF attachment"}},
        {"attachment_noname.eml", true, {"T text/plain", "A NoName.PDF APPLICATION/PDF attachment"}},
        {"inline_image.eml", false, {"T text/html", "A logo@x.PNG IMAGE/PNG inline"}},
        {"forwarded.eml", false, {"T text/plain", "A MessageRFC822.txt MESSAGE/RFC822", "A MessageRFC822(1).txt MESSAGE/RFC822"}},
        {"delivery_report.eml", false, {"T text/plain", "T message/delivery-status"}},
        {"calendar.eml", false, {"T text/plain", "A Calendar.vcs TEXT/CALENDAR"}},
        {"deep3.eml", true, {"T text/plain", "T text/plain", "T text/plain", "A tief.pdf APPLICATION/PDF attachment"}},
        {"deep4.eml", false, {"T text/plain", "T text/plain", "T text/plain"}},
        {"single_plain.eml", false, {"T text/plain"}},
        {"cid_hostile_name.eml", true, {"T text/html", "A x IMAGE/PNG inline", "A bashrc APPLICATION/OCTET-STREAM attachment"}},
    };
    for (const PartCase &c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray raw = fixture(c.file);
        EXPECT_EQ(MessageHasAttachments(raw), c.hasAttachments);
        TIdMessage msg;
        ASSERT_TRUE(ExtractMimeParts(msg, raw, false));
        EXPECT_EQ(describe(msg), c.parts);
    }
}

TEST(MessageParts, AttachmentDataLiesInPrivateTempFilesThatGoWithThePart)
{
    const QString temp = Platform::privateTempFolder();
    // Lives outside the block so that the path can still be checked after the message, and with it
    // the part, has been destroyed.
    QString stored;
    {
        TIdMessage msg;
        ASSERT_TRUE(ExtractMimeParts(msg, fixture("mixed_pdf.eml"), false));
        const TIdAttachment *pdf = attachment(msg, 0);
        ASSERT_NE(pdf, nullptr);
        // The path is copied because the second extraction into msg below destroys the part that
        // pdf points to.
        stored = pdf->StoredPathName;
        EXPECT_TRUE(Platform::isInsideFolder(stored, temp));
        EXPECT_TRUE(QFileInfo(stored).fileName().startsWith(QStringLiteral("Tlv")));
        QFile f(stored);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("%PDF-1.4 tiny"));
        EXPECT_EQ(pdf->ContentTransfer, QStringLiteral("base64"));

        // The forwarded message is kept whole, headers and all.
        TIdMessage fwd;
        ASSERT_TRUE(ExtractMimeParts(fwd, fixture("forwarded.eml"), false));
        QFile inner(attachment(fwd, 1)->StoredPathName);
        ASSERT_TRUE(inner.open(QIODevice::ReadOnly));
        const QByteArray innerText = inner.readAll();
        EXPECT_TRUE(innerText.startsWith("From: d@example.org")) << innerText.constData();
        EXPECT_TRUE(innerText.contains("Zweite Nachricht."));

        // Only the attachment parts are replaced when asked.
        ASSERT_TRUE(ExtractMimeParts(msg, fixture("attachment_noname.eml"), true));
        // Replacing the attachment part has to remove its file at once, not only when the message
        // itself goes.
        EXPECT_FALSE(QFile::exists(stored));
        // The first text part survives and the new message's parts are added behind it, hence two
        // texts. With false as the last argument the old text would be gone too.
        EXPECT_EQ(describe(msg), (QStringList{"T text/plain", "T text/plain", "A NoName.PDF APPLICATION/PDF attachment"}));
        stored = attachment(msg, 0)->StoredPathName;
    }
    EXPECT_FALSE(QFile::exists(stored));
}

TEST(MessageParts, HtmlPartDeclaresItsOwnCharset)
{
    TIdMessage msg;
    ASSERT_TRUE(ExtractMimeParts(msg, fixture("html_charset.eml"), false));
    // Stops the test here if the count is off, since the next line indexes part 1 and casts it
    // without a check.
    ASSERT_EQ(msg.MessageParts.size(), 2u);
    const auto &html = static_cast<const TIdText &>(*msg.MessageParts[1]);
    EXPECT_TRUE(html.Body.contains("charset=iso-8859-1"));
    EXPECT_FALSE(html.Body.contains("charset=utf-8"));
    EXPECT_EQ(html.ContentTransfer, QStringLiteral("quoted-printable"));
    EXPECT_TRUE(MessageHasHtmlPart(msg));
    EXPECT_TRUE(GetMessageHtmlText(msg).contains(QStringLiteral("<body>Grüße</body>")));
    // The plain text: only the plain part; the message itself is multipart.
    EXPECT_EQ(GetMessagePlainText(msg).trimmed(), QStringLiteral("Grüße"));

    TIdMessage plain;
    ASSERT_TRUE(ExtractMimeParts(plain, fixture("mixed_pdf.eml"), false));
    EXPECT_FALSE(MessageHasHtmlPart(plain));
    EXPECT_TRUE(GetMessageHtmlText(plain).isEmpty());
}

TEST(MessageParts, SinglePartMessageLoadsHeaderThenParts)
{
    const QByteArray raw = fixture("single_plain.eml");
    TIdMessage msg;
    msg.UID = QStringLiteral("4711");
    // With 0 as the last argument only the header and the undecoded body are read, so Body still
    // shows "=F6". The call with 1 below fills the parts, where the same bytes read as "ö". The
    // UID set beforehand must outlive both calls.
    ASSERT_TRUE(LoadMessageFromStrings(msg, raw, 0));
    EXPECT_EQ(msg.UID, QStringLiteral("4711"));
    EXPECT_EQ(msg.Subject(), QStringLiteral("Einfach"));
    EXPECT_EQ(msg.MsgId(), QStringLiteral("<plain1@example.org>"));
    EXPECT_EQ(msg.Body, QByteArray("Sch=F6ner Tag.\r\nZweite Zeile.\r\n"));
    ASSERT_TRUE(LoadMessageFromStrings(msg, raw, 1));
    ASSERT_EQ(msg.MessageParts.size(), 1u);
    EXPECT_EQ(msg.UID, QStringLiteral("4711"));
    EXPECT_EQ(GetMessagePlainText(msg), QStringLiteral("Schöner Tag.\r\nZweite Zeile.\r\n"));

    // Input that opens with a blank line has no header at all, and loading reports that as a
    // failure.
    TIdMessage none;
    EXPECT_FALSE(LoadMessageFromStrings(none, QByteArray("\r\nnur Text\r\n"), 0));
}

TEST(MessageParts, SaveWritesHeaderAndBodyWithoutBccOrLoneDot)
{
    TIdMessage msg;
    ASSERT_TRUE(LoadMessageFromStrings(msg, QByteArray("From: a@example.org\r\nBcc: geheim@example.org\r\n"
                                                       "Subject: x\r\n  y\r\nMessage-ID: <m1@x>\r\n\r\nText\r\n.\r\n"),
                                       0));
    // Unfolding drops only the line break: the two spaces that began the continuation line stay,
    // giving "x  y", and saving writes the subject on one line.
    EXPECT_EQ(msg.Subject(), QStringLiteral("x  y"));
    QByteArray lines;
    ASSERT_TRUE(SaveMessageToStrings(lines, msg));
    EXPECT_EQ(lines, QByteArray("From: a@example.org\r\nSubject: x  y\r\nMessage-ID: <m1@x>\r\n\r\nText\r\n"));
}

TEST(MessageParts, UuencodedBlockIsDecoded)
{
    const QString shown = QString::fromLatin1(fixture("uuencoded.txt"));
    EXPECT_EQ(ExtractUUEncodedParts(shown), QStringLiteral("Hallo Welt\r\nZeile 2\r\n"));
    // The block has mode 000, and its length character "5" announces 21 bytes (53 - 32) while only
    // four encoded characters follow. The result is empty, just as for text without any block.
    EXPECT_TRUE(ExtractUUEncodedParts(QStringLiteral("begin 000 x\r\n52&%L\r\nend\r\n")).isEmpty());
    EXPECT_TRUE(ExtractUUEncodedParts(QStringLiteral("kein Block")).isEmpty());
}

TEST(MessageParts, SafeFileNames)
{
    // Only what follows the last slash or backslash counts, then forbidden characters and outer
    // dots and spaces go. If nothing is left, as for ".." or "dir/", the name becomes NoName.
    const std::pair<const char *, const char *> cases[] = {
        {"Rechnung.pdf", "Rechnung.pdf"}, {"../../x", "x"},           {"..\\..\\win.ini", "win.ini"},
        {".bashrc", "bashrc"},            {"..", "NoName"},           {"", "NoName"},
        {"a:b*c?.txt", "abc.txt"},        {"  name. ", "name"},       {"C:\\Users\\x\\bild.jpg", "bild.jpg"},
        {"tab\there", "tabhere"},         {"/etc/passwd", "passwd"},  {"dir/", "NoName"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(SafeAttachmentFileName(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    // The limit is in UTF-8 bytes, not characters: 300 times "ä" makes 600 bytes, plus 4 for the
    // extension. The cut must come out of the stem so that ".pdf" survives.
    const QString longName = QString(300, u'ä') + QStringLiteral(".pdf");
    const QString cut = SafeAttachmentFileName(longName);
    EXPECT_LE(cut.toUtf8().size(), 200);
    EXPECT_TRUE(cut.endsWith(QStringLiteral(".pdf")));
}

TEST(MessageParts, CidRewriteIsPureOnHtml)
{
    // An empty result means the source is unknown, and the rewrite then leaves that image as it
    // was, as the "cid:b@x" case shows.
    auto resolve = [](const QString &src) {
        return src.compare(QStringLiteral("cid:a@x"), Qt::CaseInsensitive) == 0 ? QStringLiteral("/t/a b.png") : QString();
    };
    // Only the src of a real img tag may change: the same text in an alt attribute, in running
    // text or in a tag named imgx stays. The quoting style is kept, the path is percent-encoded,
    // and a tag cut off before its ">" is still rewritten.
    const std::pair<const char *, const char *> cases[] = {
        {"<img src=\"cid:a@x\">", "<img src=\"file:///t/a%20b.png\">"},
        {"<IMG alt='cid:a@x' SRC='CID:A@X'/>", "<IMG alt='cid:a@x' SRC='file:///t/a%20b.png'/>"},
        {"<img src=cid:a@x width=3>", "<img src=file:///t/a%20b.png width=3>"},
        {"cid:a@x <img src=\"cid:b@x\">", "cid:a@x <img src=\"cid:b@x\">"},
        {"<imgx src=\"cid:a@x\">", "<imgx src=\"cid:a@x\">"},
        {"<img src=\"cid:a@x\"", "<img src=\"file:///t/a%20b.png\""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(RewriteCidImageSources(QString::fromLatin1(in), resolve), QString::fromLatin1(out)) << in;
    // Starts at -1 to show that the function sets the value. Images count even without a src or
    // with a line break after the tag name, and the second call must reset the 3 to 0 instead of
    // adding to it.
    int count = -1;
    RewriteCidImageSources(QStringLiteral("<p><img src=x><img><IMG\nsrc=y></p>"), resolve, &count);
    EXPECT_EQ(count, 3);
    RewriteCidImageSources(QStringLiteral("<p>kein Bild</p>"), resolve, &count);
    EXPECT_EQ(count, 0);
}

TEST(MessageParts, CidImagesAreWrittenInsideTheTempFolder)
{
    InitGlobalState();
    const QString temp = Platform::privateTempFolder();
    const QByteArray raw = fixture("cid_hostile_name.eml");
    TMimeDecoder decoder;
    ASSERT_TRUE(decoder.decode(raw));
    TIdMessage msg;
    ASSERT_TRUE(ExtractMimeParts(msg, raw, false));
    QString html = GetMessageHtmlText(msg);
    ASSERT_TRUE(PrepareHtmlCidImages(html, decoder));

    // The image's name in the fixture reduces to "x", so the file must lie directly in the temp
    // folder; the check on "../../x" further down makes sure nothing was written above it.
    const QString expected = temp + QStringLiteral("/x");
    EXPECT_TRUE(html.contains(QUrl::fromLocalFile(expected).toString(QUrl::FullyEncoded))) << qPrintable(html);
    EXPECT_TRUE(html.contains(QStringLiteral("src=\"cid:none@x\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("http://example.org/a.png")));
    QFile image(expected);
    ASSERT_TRUE(image.open(QIODevice::ReadOnly));
    EXPECT_TRUE(image.readAll().startsWith("\x89PNG"));
    // Compares the whole global list, so a path left over from an earlier test would fail here.
    EXPECT_EQ(*TempImageFiles, QStringList{expected});
    EXPECT_FALSE(QFile::exists(QDir(temp).absoluteFilePath(QStringLiteral("../../x"))));
    DeleteListedFiles(*TempImageFiles);
    EXPECT_FALSE(QFile::exists(expected));

    // The inline part without a file name is not written.
    TMimeDecoder plain;
    ASSERT_TRUE(plain.decode(fixture("inline_image.eml")));
    QString doc = QStringLiteral("<img src=\"cid:logo@x\">");
    // True doesn't mean that something was rewritten: the document comes back unchanged.
    EXPECT_TRUE(PrepareHtmlCidImages(doc, plain));
    EXPECT_EQ(doc, QStringLiteral("<img src=\"cid:logo@x\">"));
}

TEST(MessageParts, HostileNestingIsBounded)
{
    QByteArray multipart = "Subject: tief\r\nMIME-Version: 1.0\r\n";
    // Far more levels than a real mail has, so code that recursed once per level without a bound
    // could exhaust the stack.
    const int depth = 3000;
    // Each level's header is followed at once by its opening delimiter, and the next level's
    // header follows that. No boundary is ever closed. The pdf at the bottom lies too deep to be
    // found, hence false below.
    for (int i = 0; i < depth; ++i)
        multipart += "Content-Type: multipart/mixed; boundary=\"b" + QByteArray::number(i) + "\"\r\n\r\n--b"
                     + QByteArray::number(i) + "\r\n";
    multipart += "Content-Type: application/pdf\r\nContent-Disposition: attachment; filename=a.pdf\r\n\r\nx\r\n";
    TIdMessage msg;
    EXPECT_TRUE(ExtractMimeParts(msg, multipart, false));
    EXPECT_FALSE(MessageHasAttachments(multipart));

    QByteArray forwarded = "Subject: x\r\n";
    // Here each level is a forwarded message: the Subject line that ends one round and the
    // Content-Type that starts the next form one header block.
    for (int i = 0; i < depth; ++i)
        forwarded += "Content-Type: message/rfc822\r\n\r\nSubject: x\r\n";
    forwarded += "\r\nText\r\n";
    EXPECT_TRUE(ExtractMimeParts(msg, forwarded, false));
    EXPECT_FALSE(MessageHasAttachments(forwarded));
}

// Return values are ignored on purpose, as damaged input may succeed or fail; what counts is that
// each call returns. One msg is reused throughout, so every extraction also has to clear away what
// the previous one left.
TEST(MessageParts, TruncatedAndRandomMessagesNeverCrash)
{
    std::vector<QByteArray> seeds;
    for (const char *name : {"mixed_pdf.eml", "forwarded.eml", "deep4.eml", "cid_hostile_name.eml", "html_charset.eml",
                             "calendar.eml", "delivery_report.eml"})
        seeds.push_back(fixture(name));
    InitGlobalState();
    // A fixed seed makes every run produce the same mutations, so a crash can be repeated.
    QRandomGenerator rng(20261214);
    TIdMessage msg;
    int runs = 0;
    for (const QByteArray &seed : seeds) {
        for (qsizetype cut = 0; cut < seed.size(); cut += 7, ++runs) {
            const QByteArray part = seed.left(cut);
            ExtractMimeParts(msg, part, false);
            MessageHasAttachments(part);
            LoadMessageFromStrings(msg, part, 0);
        }
        for (int i = 0; i < 40; ++i, ++runs) {
            QByteArray mutated = seed;
            const int flips = 1 + int(rng.bounded(12));
            for (int k = 0; k < flips; ++k) {
                const qsizetype at = qsizetype(rng.bounded(quint32(mutated.size())));
                // Bytes that matter to a mail or HTML parser. The literal is split before "abc"
                // because those letters would otherwise be read as part of the hex escape. sizeof
                // - 1 drops the closing zero but keeps the one in the middle, which strlen would
                // stop at.
                static const char pool[] = "\r\n-:;=\"<>\\/\0\xff" "abc";
                mutated[at] = pool[rng.bounded(quint32(sizeof pool - 1))];
            }
            ExtractMimeParts(msg, mutated, false);
            MessageHasAttachments(mutated);
            // After a successful load the caller holds a reference and must release it; this form
            // fills a GMime object instead of a TIdMessage.
            GMimeMessage *message = nullptr;
            if (LoadMessageFromStrings(message, mutated)) {
                QByteArray lines;
                SaveMessageToStrings(lines, message);
                g_object_unref(message);
            }
            QString html = QString::fromLatin1(mutated);
            TMimeDecoder decoder;
            decoder.decode(mutated);
            PrepareHtmlCidImages(html, decoder);
            ExtractUUEncodedParts(html);
        }
    }
    for (int i = 0; i < 200; ++i, ++runs) {
        QByteArray noise(qsizetype(rng.bounded(2000)), Qt::Uninitialized);
        for (char &c : noise)
            c = char(rng.bounded(256));
        ExtractMimeParts(msg, noise, false);
        MessageHasAttachments(noise);
        // The prefix gets the noise past the search for a block, so that the line decoder itself
        // is exercised.
        ExtractUUEncodedParts(QStringLiteral("begin 644 x\n") + QString::fromLatin1(noise));
    }
    DeleteListedFiles(*TempImageFiles);
    // Mutations give 7 * 40 = 280 runs and noise 200, so passing 500 takes at least 21
    // truncations, which empty fixtures couldn't supply.
    EXPECT_GT(runs, 500);
}

TEST(MessageParts, DecodersInSeveralThreadsAtOnce)
{
    const QByteArray raw = fixture("deep3.eml");
    std::vector<std::thread> threads;
    std::atomic<int> found{0};
    for (int t = 0; t < 4; ++t) {
        // The threads share only the constant bytes and the atomic counter; each has its own
        // message. All are joined before the count is read: 4 threads with 50 hits each make 200.
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                if (MessageHasAttachments(raw))
                    ++found;
                TIdMessage msg;
                ExtractMimeParts(msg, raw, false);
            }
        });
    }
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(found.load(), 200);
}

TEST(MessageParts, GMimeFormKeepsTheBytes)
{
    const QByteArray raw = fixture("mixed_pdf.eml");
    GMimeMessage *message = nullptr;
    ASSERT_TRUE(LoadMessageFromStrings(message, raw));
    QByteArray lines;
    ASSERT_TRUE(SaveMessageToStrings(lines, message));
    g_object_unref(message);
    // Equal to the byte: loading and saving must not re-encode or refold anything when there is no
    // Bcc and no lone dot to remove.
    EXPECT_EQ(lines, raw);

    ASSERT_TRUE(LoadMessageFromStrings(message, QByteArray("From: a@example.org\r\nBcc: geheim@example.org\r\n"
                                                           "Subject: x\r\n\r\nText\r\n.\r\n")));
    ASSERT_TRUE(SaveMessageToStrings(lines, message));
    g_object_unref(message);
    EXPECT_FALSE(lines.contains("geheim"));
    EXPECT_TRUE(lines.endsWith("\r\n\r\nText\r\n")) << lines.constData();
    EXPECT_FALSE(SaveMessageToStrings(lines, nullptr));
}

TEST(MessageParts, UnsplitMessagesAndEmptyParts)
{
    // No boundary: the text is kept as one plain part instead of vanishing.
    TIdMessage msg;
    ASSERT_TRUE(ExtractMimeParts(msg, QByteArray("From: a\r\nContent-Type: multipart/mixed\r\n\r\nHallo Welt\r\n"), false));
    EXPECT_EQ(describe(msg), QStringList{"T text/plain"});
    EXPECT_TRUE(GetMessagePlainText(msg).startsWith(QStringLiteral("Hallo Welt")));

    // A part without data still gives an attachment, with an empty file.
    ASSERT_TRUE(ExtractMimeParts(msg, QByteArray("Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
                                                 "Content-Type: application/zip\r\n"
                                                 "Content-Disposition: attachment; filename=leer.zip\r\n\r\n--b--\r\n"),
                                 false));
    // Must stop the test on a mismatch, because the following lines use attachment(msg, 0) without
    // a null check.
    ASSERT_EQ(describe(msg), QStringList{"A leer.zip APPLICATION/ZIP attachment"});
    EXPECT_EQ(QFileInfo(attachment(msg, 0)->StoredPathName).size(), 0);
    // Needed beside the size check, since QFileInfo also reports size 0 for a file that doesn't
    // exist.
    EXPECT_TRUE(QFile::exists(attachment(msg, 0)->StoredPathName));

    // An application part without a disposition counts as an attachment part.
    ASSERT_TRUE(ExtractMimeParts(msg, QByteArray("Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
                                                 "Content-Type: application/pdf; name=\"a.pdf\"\r\n\r\nx\r\n--b--\r\n"),
                                 false));
    // The semicolon is part of the value and tells this assumed disposition apart from one the
    // mail states itself, which reads "attachment".
    EXPECT_EQ(describe(msg), QStringList{"A a.pdf APPLICATION/PDF attachment;"});

    // Empty input fails, yet it still clears the parts of the previous message.
    EXPECT_FALSE(ExtractMimeParts(msg, QByteArray(), false));
    EXPECT_TRUE(msg.MessageParts.empty());
    EXPECT_FALSE(MessageHasAttachments(QByteArray()));
}

// A header block is cut at 1 MB before parsing: what follows is read as body, no byte is lost.
TEST(MessageParts, HeaderBlockIsCappedBeforeParsing)
{
    const QByteArray small = "Subject: a\r\n\r\nText\r\n";
    EXPECT_EQ(CapHeaderBlock(small, 16), small); // the header ends within the limit
    struct Case
    {
        QByteArray raw;
        qsizetype limit;
        QByteArray expected;
    };
    // The cut falls after the last line that fits, and a blank line is put in. With limit 10 the
    // first case keeps 6 bytes, as its second line ends at 12; in the second case that line ends
    // at exactly 10 and stays. Without any line end in range the cut is at the limit itself, and
    // two line breaks are needed: one to end the line, one for the blank line.
    const Case cases[] = {
        {"A: 1\r\nB: 2\r\nC: 3\r\n", 10, "A: 1\r\n\r\nB: 2\r\nC: 3\r\n"},
        {"A: 1\nB: 2\nC: 3\n", 10, "A: 1\nB: 2\n\r\nC: 3\n"},
        {"Xxxxxxxxxxxxxxxxxxx\r\n", 8, "Xxxxxxxx\r\n\r\nxxxxxxxxxxx\r\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CapHeaderBlock(c.raw, c.limit), c.expected) << c.raw.constData();

    // One crafted header of 3 MB: the subject before it is still read, the rest lands in the body. Long
    // folded lines: GMime grows its header buffer line by line, and under AddressSanitizer every growth
    // copies it (short lines made this one test take minutes there).
    QByteArray raw = "Subject: vorne\r\nX-Lang: a\r\n";
    // The leading space makes each of these 960-byte lines a continuation of X-Lang, so the block
    // stays a single header however often it is repeated.
    const QByteArray folded = " " + QByteArray(" fortgesetzte Kopfzeile ohne Ende").repeated(29) + "\r\n";
    while (raw.size() < 3 * 1024 * 1024)
        raw += folded;
    raw += "\r\nText\r\n";
    TIdMessage msg;
    LoadMessageFromStrings(msg, raw, 0);
    EXPECT_EQ(msg.Subject(), QStringLiteral("vorne"));
    EXPECT_TRUE(msg.Body.endsWith("\r\nText\r\n"));
    // At most 1 MB of the slightly more than 3 MB stays header, so over 2 MB must turn up in the
    // body.
    EXPECT_GT(msg.Body.size(), 2 * 1024 * 1024);
    GMimeMessage *parsed = ParseGMimeMessage(raw);
    ASSERT_NE(parsed, nullptr);
    EXPECT_STREQ(g_mime_message_get_subject(parsed), "vorne");
    g_object_unref(parsed);
}
