// Folder file operations that the receive run and the IMAP code lean on, checked against the bytes on
// disk.
#include "store/IdMessage.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/OrdnerFile.h"

#include "StoreTestTree.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The tests compare what the store functions report with the bytes they leave in the folder file.
// Several keep the pointer from MailIndexOf across later writes, one even across a rebuild, so the
// index must stay the same object for as long as the folder has one.
class FolderOps : public StoreTestTree
{
protected:
    void TearDown() override
    {
        // The indexes go while the nodes still lead to their folder data, thus before the base
        // class takes the tree down. The null check covers a setup that broke off before all three
        // nodes were made.
        for (TTreeNode *n : {NodeInbox, NodeSent, NodeAblage})
            if (n)
                FreeFolderIndex(OrdnerDataOf(n));
        StoreTestTree::TearDown();
    }
    TOrdnerData *inbox() const { return OrdnerDataOf(NodeInbox); }
    QByteArray fileBytes(TTreeNode *node) const
    {
        // A file that cannot be opened gives the same empty array as an empty file, so a test that
        // indexes into the result needs a record on disk first.
        QFile f(GetFolderFilePath(node));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(FolderOps, ReceivedMailGetsItsHeaderLineAndDotLines)
{
    const QString text = QString::fromUtf8("From: a@example.org\r\nSubject: Grüße\r\n\r\n.\r\nEnde\r\n");
    const qint32 p = AddReceivedMailToOrdner(inbox(), text, "Konto", true);
    // A plain folder file has nothing before its first record, so the position is 0. In the
    // enciphered folder of the next test the first record starts at 32.
    ASSERT_EQ(p, 0);
    const auto stored = records(NodeInbox);
    ASSERT_EQ(stored.size(), 1u);
    // Stored UTF-8 encoded; the line stands right above the empty line; a lone "." doubled and the
    // five characters CR LF "." CR LF appended.
    const QRegularExpression expected(QStringLiteral(
        "^From: a@example.org\r\nSubject: Gr\u00c3\u00bc\u00c3\u009fe\r\n"
        "X-TOLVAR-RECEIVED: \\w{3}, \\d{1,2} \\w{3} \\d{4} \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}\r\n"
        "\r\n\\.\\.\r\nEnde\r\n\r\n\\.\r\n$"));
    // Latin-1 maps each stored byte to one character, so the pattern can name the UTF-8 bytes
    // singly: ü is C3 BC and ß is C3 9F.
    EXPECT_TRUE(expected.match(QString::fromLatin1(stored[0].text)).hasMatch()) << stored[0].text.toStdString();
    EXPECT_EQ(stored[0].status, 0);

    // No empty line: nowhere to put the header line.
    AddReceivedMailToOrdner(inbox(), QStringLiteral("Subject: nur Kopf"), "Konto", true);
    // The text lacks a final line break, and two CR LF pairs are expected before the closing dot,
    // not one.
    EXPECT_EQ(records(NodeInbox)[1].text, QByteArray("Subject: nur Kopf\r\n\r\n.\r\n"));
}

// While "Passwort nach Operation sofort löschen" stays checked every append asks again; once a right
// password came with the box cleared, the kept one serves.
TEST_F(FolderOps, EncipheredFolderAsksUntilTheBoxIsCleared)
{
    const QString msc = GetMailRootFolder() + OrdnerDataOf(NodeInbox)->sFileName + QStringLiteral(".msc");
    ASSERT_TRUE(WritePasswordCheckFile(msc, QStringLiteral("geheim")));
    // One answer per prompt, each giving the state of the box: checked, checked, cleared. Should a
    // fourth prompt come, value() still answers, and the prompt count below shows the error.
    QList<bool> answers = {true, true, false};
    int prompts = 0;
    setFolderPasswordPrompt([&] {
        ++prompts;
        return std::optional<FolderPasswordAnswer>(FolderPasswordAnswer{QStringLiteral("geheim"), answers.value(prompts - 1, false)});
    });
    const QByteArray text = "Subject: x\r\n\r\nabc\r\n"; // 19 bytes: each record 79
    // The password check data fills the first 32 bytes of the same file, so the records start at
    // 32, 32 + 79 = 111, 190 and 269. The fourth append leaves the count at 3 because the password
    // from the third answer is still held.
    const qint32 expected[] = {32, 111, 190, 269};
    const int promptsAfter[] = {1, 2, 3, 3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(AddMailToOrdner(inbox(), text, "Konto", -1, nullptr, 0), expected[i]) << i;
        EXPECT_EQ(prompts, promptsAfter[i]) << i;
    }
    EXPECT_EQ(QFileInfo(msc).size(), 32 + 4 * 79);
    setFolderPasswordPrompt({});
    // The cleared box outlives this test in a global flag, so the flag is set back, and the kept
    // password and the index are dropped before the file goes.
    ClearFolderPassword = true;
    inbox()->FolderPassword.clear();
    FreeFolderIndex(inbox());
    QFile::remove(msc);
}

TEST_F(FolderOps, DeletedRecordsAndTheStreamReaders)
{
    const QByteArray text = "Subject: weg\r\n\r\nText\r\n";
    const qint32 p = AddMailToOrdner(inbox(), text, "Konto", -1, nullptr, msRead);
    ASSERT_TRUE(DeleteMailItem(inbox(), p, false));
    // Deleting sets the first byte of the record to 1 and leaves the rest in place, which is why
    // the readers below can still fetch the text.
    EXPECT_EQ(fileBytes(NodeInbox).at(p), '\x01');

    // The last argument decides whether a deleted record is read. With false the result is present
    // but empty, whereas a missing folder file gives no value at all, as the last check shows.
    EXPECT_EQ(ReadMailToStream(inbox(), p, false), std::optional<QByteArray>(QByteArray()));
    EXPECT_EQ(ReadMailToStream(inbox(), p, true), std::optional<QByteArray>(text));
    // This reader keeps the closing dot line that the two stream readers strip.
    EXPECT_EQ(ReadMailText(inbox(), p), text + ".\r\n");
    QString account;
    quint8 status = 0;
    EXPECT_EQ(ReadMailToStringStream(inbox(), p, account, status), std::optional<QByteArray>(text));
    EXPECT_EQ(account, QStringLiteral("Konto"));
    EXPECT_EQ(status, msRead);
    EXPECT_FALSE(ReadMailToStream(OrdnerDataOf(NodeAblage), 0, true).has_value()) << "no folder file";
}

TEST_F(FolderOps, WriteMailFlagsWritesTheStatusBytesAndTheEntries)
{
    const qint32 p0 = AddMailToOrdner(inbox(), "Subject: a\r\n\r\nx\r\n", "K", -1, nullptr, 0);
    const qint32 p1 = AddMailToOrdner(inbox(), "Subject: b\r\n\r\ny\r\n", "K", -1, nullptr, 0);
    TMailIndex *index = MailIndexOf(inbox());
    TIdMessage imap;
    imap.UID = QStringLiteral("77");
    imap.setHeader(QStringLiteral("Subject"), QStringLiteral("c"));
    // An entry with no record in the folder file; it can be reached by its UID alone.
    index->AddIfMissing(QStringLiteral("K"), imap, 10);

    // Each change names its message by position, or by UID where the position is -1. The last one,
    // 999999, fits no record and no entry, and the call has to get through it.
    WriteMailFlags(inbox(), {{p0, quint8(msRead | msMarked), {}},
                             {p1, msAnswered, {}},
                             {-1, msRead, QStringLiteral("77")},
                             {999999, msRead, {}}});
    const QByteArray bytes = fileBytes(NodeInbox);
    // The status byte sits 44 bytes into a record: 1 for the deleted flag, 4 for the length, 15
    // for the marker line and 24 for the account name come before it.
    EXPECT_EQ(quint8(bytes.at(p0 + 44)), msRead | msMarked);
    EXPECT_EQ(quint8(bytes.at(p1 + 44)), msAnswered);
    EXPECT_EQ(index->FindEntryByPosition(p0)->Status, msRead | msMarked);
    EXPECT_EQ(index->FindEntryByPosition(p1)->Status, msAnswered);
    EXPECT_EQ(index->FindEntryByUid(QStringLiteral("77"))->Status, msRead);
}

TEST_F(FolderOps, FindByUidAndAddIfMissing)
{
    TMailIndex *index = MailIndexOf(inbox());
    auto message = [](const char *uid, const char *id, const char *subject, const char *from) {
        auto m = std::make_unique<TIdMessage>();
        m->UID = QString::fromLatin1(uid);
        // An empty id leaves the header out altogether, so the lookup has to fall back on other
        // fields.
        if (*id)
            m->setHeader(QStringLiteral("Message-ID"), QString::fromLatin1(id));
        m->setHeader(QStringLiteral("Subject"), QString::fromLatin1(subject));
        m->setHeader(QStringLiteral("From"), QString::fromLatin1(from));
        m->setHeader(QStringLiteral("Date"), QStringLiteral("Mon, 14 Dec 2020 10:00:00 +0100"));
        return m;
    };
    auto a = message("5", "<a@x>", "Eins", "anna@x");
    a->FlagSeen = true;
    // A null result means the message was new and has been added; otherwise the entry already
    // there comes back.
    EXPECT_EQ(index->AddIfMissing(QStringLiteral("K"), *a, 100), nullptr) << "added";
    ASSERT_EQ(index->count(), 1);
    TMIdx *first = index->entry(0);
    EXPECT_EQ(first->Position, -1);
    EXPECT_EQ(first->Status, msRead);
    EXPECT_EQ(first->Size, 100);
    EXPECT_EQ(index->AddIfMissing(QStringLiteral("K"), *a, 100), first) << "found, not added twice";

    auto byId = message("", "<b@x>", "Zwei", "bert@x");
    auto byText = message("", "", "Drei", "Carla <carla@x>");
    index->AddIfMissing(QStringLiteral("K"), *byId, 1);
    index->AddIfMissing(QStringLiteral("K"), *byText, 1);
    // The lookup goes by UID if the message has one, then by Message-ID, then by subject and
    // sender. The fields left empty or different here show that a match on an earlier key ignores
    // the later ones.
    EXPECT_EQ(index->FindByUid(*message("5", "", "", "")), first);
    EXPECT_EQ(index->FindByUid(*message("", "<b@x>", "anders", "")), index->entry(1));
    EXPECT_EQ(index->FindByUid(*message("", "", "DREI", "carla <CARLA@x>")), index->entry(2)) << "case ignored";
    EXPECT_EQ(index->FindByUid(*message("", "", "Drei", "jemand@x")), nullptr);
    EXPECT_EQ(index->FindByUid(*message("6", "<a@x>", "Eins", "anna@x")), nullptr) << "a UID decides alone";
}

TEST_F(FolderOps, AppendAfterTheIndexFileVanishedListsEveryMessageOnce)
{
    AddMailToOrdner(inbox(), "Subject: a\r\n\r\nx\r\n", "K", -1, nullptr, 0);
    AddMailToOrdner(inbox(), "Subject: b\r\n\r\ny\r\n", "K", -1, nullptr, 0);
    // Puts the index file on disk, so that the removal in the next line has something to remove.
    MailIndexOf(inbox())->Flush();
    ASSERT_TRUE(QFile::remove(root + "Posteingang.idx"));
    const qint32 p = AddMailToOrdner(inbox(), "Subject: c\r\n\r\nz\r\n", "K", 4, nullptr, msAnswered);
    TMailIndex *index = MailIndexOf(inbox());
    // The new record is already in the folder file if the index is built again from it. Adding its
    // entry once more would give 4.
    ASSERT_EQ(index->count(), 3);
    EXPECT_TRUE(QFileInfo::exists(root + "Posteingang.idx"));
    EXPECT_EQ(index->entry(2)->Position, p);
    EXPECT_EQ(index->entry(2)->Status, msAnswered);
    EXPECT_EQ(index->entry(2)->Mark, 4);
}

TEST_F(FolderOps, AccountNameIsKeptAsTheRecordHoldsIt)
{
    const QString longName = QStringLiteral("ein sehr langer Kontoname mit Ü");
    AddMailToOrdner(inbox(), "Subject: a\r\n\r\nx\r\n", longName, -1, nullptr, 0);
    AddMailToOrdnerSized(inbox(), "Subject: b\r\n\r\nx\r\n", longName, -1, 0);
    // The name field starts at byte 20 of the record and holds 24 bytes, so the name is cut after
    // "Kontonam".
    const QByteArray stored = fileBytes(NodeInbox).mid(20, 24);
    EXPECT_EQ(stored, QByteArray("ein sehr langer Kontonam"));
    TMailIndex *index = MailIndexOf(inbox());
    EXPECT_EQ(index->entry(0)->Texts[TMIdx::Account], stored);
    EXPECT_EQ(index->entry(1)->Texts[TMIdx::Account], stored);
    // A rebuild takes the name from the file. Had the index kept the long name, the entry would
    // change here.
    RebuildFolderIndex(inbox());
    EXPECT_EQ(index->entry(0)->Texts[TMIdx::Account], stored);
}

} // namespace
