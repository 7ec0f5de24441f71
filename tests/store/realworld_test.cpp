// Hand-written messages of the kinds real senders produce, filed through the spool and shown by the
// list model before and after an index rebuild; the expected texts were checked with Python's email
// package (email.header.decode_header).
#include "support/TestTime.h"
#include "store/IdMessage.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailListModel.h"
#include "store/MessageParts.h"
#include "store/SpoolStore.h"

#include "core/UnitStates.h"
#include "StoreTestTree.h"

#include <QFileInfo>
#include <QThread>
#include <QTimeZone>

namespace {

// One message and the two texts the list must show for it. The header holds whole lines, each with
// its own CR LF.
struct Sample
{
    const char *name;
    QByteArray header; // without the empty line
    QByteArray body;
    QString sender;    // as the list's first column shows it
    QString subject;
};

// Ends the header of the samples but the last two, which have no Date line on purpose.
const QByteArray kDate = "Date: Mon, 14 Dec 2020 10:00:00 +0100\r\n";

// The order is part of the contract: row i of the list is compared with sample i, and the date
// check takes index 7, the message that has only a Received line.
QList<Sample> samples()
{
    // The raw UTF-8 subject is split before "e aus" because a hex escape takes in every hex digit
    // that follows: "\x9fe" would be read as one escape.
    return {
        {"iso-2022-jp", "From: =?KOI8-R?B?88XSx8XK?= <s@example.ru>\r\nSubject: =?ISO-2022-JP?B?GyRCRnxLXDhsJE4lYSE8JWsbKEI=?=\r\n" + kDate,
         "x\r\n", QString::fromUtf8("Сергей"), QString::fromUtf8("日本語のメール")},
        {"koi8-r", "From: a@example.ru\r\nSubject: =?KOI8-R?Q?=F0=D2=C9=D7=C5=D4_=C9=DA_=ED=CF=D3=CB=D7=D9?=\r\n" + kDate,
         "x\r\n", QStringLiteral("a@example.ru"), QString::fromUtf8("Привет из Москвы")},
        {"utf-8 emoji", "From: b@example.org\r\nSubject: =?UTF-8?B?R3LDvMOfZSDwn5mCIGF1cyBLw7Zsbg==?=\r\n" + kDate,
         "x\r\n", QStringLiteral("b@example.org"), QString::fromUtf8("Grüße 🙂 aus Köln")},
        {"raw utf-8", QByteArray("From: J\xc3\xbcrgen M\xc3\xbcller <j@example.de>\r\nSubject: Gr\xc3\xbc\xc3\x9f"
                                 "e aus K\xc3\xb6ln\r\n") + kDate,
         "x\r\n", QString::fromUtf8("Jürgen Müller"), QString::fromUtf8("Grüße aus Köln")},
        {"raw latin-1", QByteArray("From: c@example.de\r\nSubject: M\xfcnchen\r\n") + kDate, "x\r\n",
         QStringLiteral("c@example.de"), QString::fromUtf8("München")},
        {"quoted name", "From: \"Allison Dunlap\" <ad@example.com>\r\nSubject: Treffen\r\n" + kDate, "x\r\n",
         QStringLiteral("Allison Dunlap"), QStringLiteral("Treffen")},
        {"text without subtype", "From: d@example.org\r\nSubject: Nur Text\r\nContent-Type: text\r\n" + kDate,
         "Hallo Welt\r\n", QStringLiteral("d@example.org"), QStringLiteral("Nur Text")},
        {"received only", "Received: from mx.example.org by mail.example.net; Mon, 14 Dec 2020 09:30:00 +0000\r\n"
                          "From: e@example.org\r\nSubject: Ohne Datum\r\n",
         "x\r\n", QStringLiteral("e@example.org"), QStringLiteral("Ohne Datum")},
        {"no date at all", "From: f@example.org\r\nSubject: Gar kein Datum\r\n", "x\r\n",
         QStringLiteral("f@example.org"), QStringLiteral("Gar kein Datum")},
    };
}

class RealWorld : public StoreTestTree
{
protected:
    void SetUp() override
    {
        StoreTestTree::SetUp();
        // With this set the sender column is expected to hold the name alone ("Allison Dunlap"),
        // and the address only where the From line has no name.
        States.ShowOnlyMailname = true;
    }
    void TearDown() override
    {
        // The index is freed while the inbox can still be looked up, before the base class clears
        // up.
        FreeFolderIndex(OrdnerDataOf(NodeInbox));
        StoreTestTree::TearDown();
    }
    TOrdnerData *inbox() const { return OrdnerDataOf(NodeInbox); }

    // Writes one spool file per message, hands them over in list order and returns after the store
    // thread has ended, so rows read afterwards are complete.
    void fileThroughSpool(const QList<QByteArray> &messages)
    {
        QStringList files;
        // The -1 means that no size is known. The number i keeps the file names apart, as kind,
        // account and folder are the same for all.
        for (int i = 0; i < messages.size(); ++i)
            files << WriteSpoolFile("REC", "Konto", "Posteingang", -1, i, messages[i]);
        StartSpoolStore(files, &tree, false, true);
        ASSERT_TRUE(waitScaled([] { return SpoolThreadRunning.load() == 0; }, 10000));
    }

    // The raw date stands beside its shown text, so comparing two rows also catches a change too
    // small to alter the text.
    struct Row { QString sender, date, subject; double days; bool operator==(const Row &) const = default; };
    // Fills a new model on each call. MailIndexOf brings an index back that was freed, so the same
    // helper serves for the live index, the rebuilt one and the one read from disk.
    QList<Row> shown()
    {
        TMailListModel model;
        model.fill(MailIndexOf(inbox()), true, -1, false, false, TMailListModel::DetailForm);
        QList<Row> rows;
        for (int r = 0; r < model.rowCount(); ++r)
            rows.append({model.text(r, 0), model.text(r, 1), model.text(r, 2), model.entryAt(r)->Date});
        return rows;
    }
};

// Reads the list in four states: indexed while filing, rebuilt in place, renewed on disk while not
// loaded, and made again after the .idx file was deleted.
TEST_F(RealWorld, EveryScriptShowsTheSameBeforeAndAfterARebuild)
{
    const QList<Sample> all = samples();
    QList<QByteArray> messages;
    for (const Sample &s : all)
        messages << s.header + "\r\n" + s.body;
    fileThroughSpool(messages);

    const QList<Row> live = shown();
    // The loop below indexes the rows by sample number, so a wrong count has to end the test here.
    ASSERT_EQ(live.size(), all.size());
    for (int i = 0; i < all.size(); ++i) {
        EXPECT_EQ(live[i].sender, all[i].sender) << all[i].name;
        EXPECT_EQ(live[i].subject, all[i].subject) << all[i].name;
    }
    // The first Received line gives the date of a message without a Date line.
    const double received = DateTimeToDays(QDateTime(QDate(2020, 12, 14), QTime(9, 30), QTimeZone::utc()));
    // The offset +0000 makes the line's 09:30 the same instant as 09:30 UTC.
    EXPECT_DOUBLE_EQ(live[7].days, received);

    QThread::msleep(20); // a date taken at the rebuild would differ
    RebuildFolderIndex(inbox());
    // Whole rows are compared, so the message with neither a Date nor a Received line must keep
    // the date it got when it was filed.
    EXPECT_EQ(shown(), live) << "the same after \"Neu Indizieren\"";
    // Freed first, so that the renewal starts without a loaded index and shown() then reads what
    // the renewal left on disk.
    FreeFolderIndex(inbox());
    RenewFolderIndexFile(inbox(), true); // as after compacting a folder whose index was not loaded
    EXPECT_EQ(shown(), live) << "the same after the folder file was written anew";
    FreeFolderIndex(inbox());
    // The index is already freed here; with its file gone too, the entries can come only from the
    // messages in the folder file.
    QFile::remove(root + "Posteingang.idx");
    const QList<Row> rebuilt = shown();
    for (int i = 0; i < all.size(); ++i) {
        EXPECT_EQ(rebuilt[i].sender, all[i].sender) << all[i].name;
        EXPECT_EQ(rebuilt[i].subject, all[i].subject) << all[i].name;
    }
}

// Files both messages through the spool and loads them back by the record positions in the index,
// so what is checked is the stored form.
TEST_F(RealWorld, PartsOfTheStoredMessagesAreAllThere)
{
    // The second line holds bytes outside ASCII, so a text conversion on the way through base64
    // and the attachment file would change the data.
    const QByteArray pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n";
    // One text part and three attachments: a PDF that names no file, then two images with the same
    // file name but different data.
    const QByteArray multipart = QByteArray("From: g@example.org\r\nSubject: Anhaenge\r\n") + kDate
        + "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
          "--b1\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nSiehe Anhang\r\n"
          "--b1\r\nContent-Type: application/pdf\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        + pdf.toBase64() + "\r\n"
          "--b1\r\nContent-Type: image/jpeg\r\nContent-Disposition: attachment; filename=\"image.jpg\"\r\n"
          "Content-Transfer-Encoding: base64\r\n\r\n/9j/4AAQ\r\n"
          "--b1\r\nContent-Type: image/jpeg\r\nContent-Disposition: attachment; filename=\"image.jpg\"\r\n"
          "Content-Transfer-Encoding: base64\r\n\r\n/9j/4BBB\r\n"
          "--b1--\r\n";
    const QByteArray plain = QByteArray("From: d@example.org\r\nSubject: Nur Text\r\nContent-Type: text\r\n") + kDate
        + "\r\nHallo Welt\r\n";
    fileThroughSpool({multipart, plain});
    TMailIndex *index = MailIndexOf(inbox());
    ASSERT_EQ(index->count(), 2);

    TIdMessage msg;
    ASSERT_TRUE(LoadMessageFromRecord(inbox(), index->entry(0)->Position, msg));
    QStringList names;
    QByteArray pdfData;
    for (const auto &part : msg.MessageParts) {
        // This check has to come before the static_cast, which does not test the type itself.
        if (!part->isAttachment())
            continue;
        const auto &a = static_cast<const TIdAttachment &>(*part);
        names << a.FileName;
        if (a.ContentType.compare(QStringLiteral("application/pdf"), Qt::CaseInsensitive) == 0) {
            QFile file(a.StoredPathName);
            // If the file cannot be opened, pdfData stays empty and the comparison with pdf fails.
            if (file.open(QIODevice::ReadOnly))
                pdfData = file.readAll();
        }
    }
    ASSERT_EQ(names.size(), 3) << names.join(", ").toStdString();
    EXPECT_FALSE(names[0].isEmpty()) << "the unnamed PDF gets a name";
    EXPECT_EQ(pdfData, pdf);
    EXPECT_EQ(names[1], QStringLiteral("image.jpg"));
    EXPECT_EQ(names[2], QStringLiteral("image(1).jpg")) << "neither overwrites the other";
    EXPECT_EQ(msg.textPartCount(), 1);

    TIdMessage single;
    ASSERT_TRUE(LoadMessageFromRecord(inbox(), index->entry(1)->Position, single));
    // The body is compared to the last byte, CR LF included; only the text for display is trimmed
    // first.
    EXPECT_EQ(single.Body, QByteArray("Hallo Welt\r\n")) << "no closing \".\" line in the body";
    EXPECT_EQ(GetMessagePlainText(single).trimmed(), QStringLiteral("Hallo Welt")) << "text without subtype shows";
}

} // namespace
