/*
 * Checks the index that stands beside a folder file: its byte form, its loading and repair, its
 * lookups, and the marks that have to agree in both files. In most tests records go into
 * Posteingang.ms1, FreeFolderIndex lets go of the shared index and leaves Posteingang.idx written,
 * and a new TMailIndex shows what can be read back. MailIndexOf gives the index that the folder
 * functions work on, whereas a TMailIndex made directly is a separate one that loads for itself.
 * AppendMailRecord goes past the index on purpose, to leave it behind the folder file.
 * wasRebuilt() then tells whether the index file was usable.
 */
#include "MailRootFixture.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailListModel.h"
#include "store/OrdnerFile.h"

#include "core/FolderTree.h"
#include "core/ServiceHook.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "support/FileSizeLimit.h"
#include "platform/Durability.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Without a second argument the message gets a Message-ID made from its number. An empty but
// non-null one, as in message(8, ""), gives a message with no Message-ID at all: isNull() tells
// the two apart, isEmpty() would not.
QByteArray message(int i, const QByteArray &extraHeader = QByteArray())
{
    // The minute is 10 + i % 50, so it stays between 10 and 59 and has two digits for any i from 0
    // up. message(50) has the minute of message(0) again.
    QByteArray m = "From: Anna Beispiel <anna@example.org>\r\n"
                   "To: bert@example.org\r\n"
                   "Subject: Nachricht " + QByteArray::number(i) + "\r\n"
                   "Date: Mon, 14 Dec 2020 10:" + QByteArray::number(10 + i % 50) + ":00 +0100\r\n";
    if (extraHeader.isNull())
        m += "Message-ID: <m" + QByteArray::number(i) + "@example.org>\r\n";
    else
        m += extraHeader;
    m += "\r\nText " + QByteArray::number(i) + "\r\n";
    return m;
}

// A missing file reads as empty, so tests that compare against an earlier content first assert
// that it was not empty.
QByteArray indexReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class MailIndexTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_FALSE(root.isEmpty());
        inbox = tree.addTop(QStringLiteral("Posteingang"));
        inbox->setData(NewOrdnerData());
        data()->sFileName = QStringLiteral("Posteingang");
        // LastDeletedMail is global; an undo left by an earlier test would point to a folder that
        // no longer exists.
        LastDeletedMail = {};
    }
    void TearDown() override
    {
        // The index and the generation are kept per folder data, so they are let go here, while
        // the tree and its nodes still exist.
        for (TTreeNode *n : {inbox, sent}) {
            if (n && n->data()) {
                FreeFolderIndex(n->data());
                ForgetFolderGeneration(n->data());
            }
        }
        // NodeSent may point into this fixture's tree, and the provider may hold references to a
        // test's local variables; neither may outlive the test.
        NodeSent = nullptr;
        SetNoteKeysProvider({});
    }
    TOrdnerData *data() const { return inbox->data(); }
    QString folderPath() const { return root + "Posteingang.ms1"; }
    QString indexPath() const { return root + "Posteingang.idx"; }
    // Returns where each record starts in the folder file. The position is what names a message in
    // nearly all calls below.
    std::vector<qint32> appendMessages(int n)
    {
        std::vector<qint32> positions;
        for (int i = 0; i < n; ++i)
            positions.push_back(AddMailToOrdner(data(), message(i), "Konto", -1, nullptr, 0));
        return positions;
    }
    // The status byte lies 44 bytes after the start of a record; the deleted byte is the record's
    // first. The cast keeps values from 128 up from turning negative.
    quint8 statusByteAt(qint32 pos) const { return quint8(indexReadFile(folderPath()).at(pos + 44)); }

    // Has to stay the first member: dir and root refer into it, and as members are destroyed in
    // reverse order the tree and the services go before the mail folder does.
    ScopedMailRoot mailRoot;
    QTemporaryDir &dir = mailRoot.dir;
    QString &root = mailRoot.root;
    TFolderTree tree;
    TTreeNode *inbox = nullptr;
    TTreeNode *sent = nullptr;
    ScopedHeadlessServices services;
};

TEST_F(MailIndexTest, GoldenEntryBytes)
{
    TMailIndex index(nullptr, false);
    TMIdx e;
    e.Position = 60;
    e.Deleted = 1;
    e.Status = 0x19;
    e.Size = 1234;
    e.Mark = 3;
    e.Date = 46000.5;
    e.Texts[TMIdx::MsgId] = "<a@b>";
    e.Texts[TMIdx::Account] = "K";
    e.Texts[TMIdx::Subject] = "Gr\xfc\xdf";
    index.AddEntryCopy(e);
    // The fixed part has 5 + 4 + 1 + 4 + 4 + 4 + 8 = 30 bytes, numbers with the lowest byte first:
    // position 60 is 3c000000, size 1234 is d2040000. Then come the texts, each behind a length of
    // four bytes; a text that is not set still takes its length of 0.
    const QByteArray expected = QByteArray::fromHex("4649445832"     // FIDX2
                                                    "3c000000"       // position
                                                    "01"             // deleted
                                                    "19000000"       // status
                                                    "d2040000"       // size
                                                    "03000000"       // mark
                                                    "000000001076e640" // date
                                                    "05000000" "3c6140623e"
                                                    "01000000" "4b"
                                                    "04000000" "4772fcdf"
                                                    "00000000" "00000000" "00000000" "00000000" "00000000" "00000000");
    const QByteArray image = index.SaveToStream();
    EXPECT_EQ(image.toHex(), expected.toHex());

    TMailIndex loaded(nullptr, false);
    // An image has no count in front: entries simply follow one another up to the end, so two
    // images joined are a valid image with two entries.
    ASSERT_TRUE(loaded.LoadFromStream(image + image));
    ASSERT_EQ(loaded.count(), 2);
    EXPECT_EQ(loaded.entry(1)->Date, 46000.5);
    EXPECT_EQ(loaded.entry(1)->Texts[TMIdx::Subject], QByteArray("Gr\xfc\xdf"));
    EXPECT_EQ(loaded.SaveToStream(), image + image);

    // Damaged images: a count past the end, a negative count, a cut fixed part.
    QByteArray badCount = image;
    // Offset 30 is where the length of the first text stands, right behind the fixed part.
    qToLittleEndian<qint32>(1000, badCount.data() + 30);
    QByteArray negative = image;
    qToLittleEndian<qint32>(-1, negative.data() + 30);
    for (const QByteArray &bad : {badCount, negative, image.left(20), image.left(image.size() - 1)})
        EXPECT_FALSE(loaded.LoadFromStream(bad));
    // A load that fails also drops what the index held before: the two entries from the good image
    // are gone.
    EXPECT_EQ(loaded.count(), 0);
}

// A large image is made on several threads: every entry, in file order, as the bytes give it; a damaged
// entry anywhere (the first, one in the middle, the last) still takes nothing of the image.
TEST_F(MailIndexTest, LargeImageLoadsEveryEntryInOrder)
{
    constexpr int kEntries = 30011; // several runs of entries and an uneven last one
    // Lengths run from 0 to 22, so empty texts occur as well. Entry 1 has 13 times "d" as its text
    // 2: (7 + 6) % 23 = 13 and 'a' + 3.
    auto text = [](int i, int t) { return QByteArray((i * 7 + t * 3) % 23, char('a' + (i + t) % 26)); };
    QByteArray image;
    // Entries differ in length, so the place of one cannot be reckoned from its number; the damage
    // further down needs its start.
    std::vector<qsizetype> startOf;
    char fixed[30];
    for (int i = 0; i < kEntries; ++i) {
        startOf.push_back(image.size());
        std::memcpy(fixed, "FIDX2", 5);
        qToLittleEndian<qint32>(i * 100, fixed + 5);
        fixed[9] = char(i % 2);
        qToLittleEndian<qint32>(i % 977, fixed + 10);
        qToLittleEndian<qint32>(i + 5, fixed + 14);
        qToLittleEndian<qint32>(i % 7 - 1, fixed + 18);
        // Steps of an eighth are exact in a double, so the dates can be compared with == later.
        qToLittleEndian<double>(40000.0 + i / 8.0, fixed + 22);
        image.append(fixed, 30);
        for (int t = 0; t < TMIdx::TextCount; ++t) {
            char length[4];
            qToLittleEndian<qint32>(qint32(text(i, t).size()), length);
            image.append(length, 4).append(text(i, t));
        }
    }
    TMailIndex loaded(nullptr, false);
    ASSERT_TRUE(loaded.LoadFromStream(image));
    ASSERT_EQ(loaded.count(), kEntries);
    int wrong = 0;
    for (int i = 0; i < kEntries; ++i) {
        const TMIdx *e = loaded.entry(i);
        bool ok = e->Position == i * 100 && e->Deleted == i % 2 && e->Status == i % 977 && e->Size == i + 5 &&
                  e->Mark == i % 7 - 1 && e->Date == 40000.0 + i / 8.0;
        for (int t = 0; t < TMIdx::TextCount; ++t)
            ok = ok && e->Texts[size_t(t)] == text(i, t);
        // Counts each wrong entry but names just the first four, so a broken load does not print
        // thousands of lines.
        if (!ok && ++wrong < 5)
            ADD_FAILURE() << "entry " << i;
    }
    EXPECT_EQ(wrong, 0);

    for (const int damaged : {0, kEntries / 2, kEntries - 1}) {
        QByteArray bad = image;
        // The first text now claims as many bytes as the whole image has. That cannot fit even in
        // the first entry, where 34 bytes are already used up.
        qToLittleEndian<qint32>(qint32(image.size()), bad.data() + startOf[size_t(damaged)] + 30);
        EXPECT_FALSE(loaded.LoadFromStream(bad)) << damaged;
        EXPECT_EQ(loaded.count(), 0);
    }
    EXPECT_FALSE(loaded.LoadFromStream(image.left(image.size() - 3)));
    EXPECT_EQ(loaded.count(), 0);
    QByteArray tooLong = image; // a count past the limit of one string, though the image would hold it
    // The length bytes mean 0x00100001 = 1048577, one more than 1 << 20, and that many bytes do
    // follow. With the other lengths set to 0 the entry is complete, so the limit on one text is
    // the one thing it breaks. The explicit 4 is needed as the literal contains zero bytes.
    tooLong.append(image.left(30)).append("\x01\x00\x10\x00", 4).append(QByteArray((1 << 20) + 1, 'x'));
    for (int t = 1; t < TMIdx::TextCount; ++t)
        tooLong.append(QByteArray(4, '\0'));
    EXPECT_FALSE(loaded.LoadFromStream(tooLong));
    // The failed loads must leave nothing behind that spoils a later good one in the same object.
    ASSERT_TRUE(loaded.LoadFromStream(image));
    EXPECT_EQ(loaded.count(), kEntries);
}

TEST_F(MailIndexTest, MissingEmptyTruncatedAndStaleIndexIsRebuilt)
{
    const auto positions = appendMessages(6);
    ASSERT_EQ(positions.size(), 6u);
    // Leaves the index file on disk with all six entries; its bytes are the measure for the
    // damaged versions.
    FreeFolderIndex(data());
    const QByteArray good = indexReadFile(indexPath());
    ASSERT_FALSE(good.isEmpty());
    {
        // First the counter-check: an undamaged file must load without a rebuild, otherwise the
        // expectations below would prove nothing.
        TMailIndex intact(data(), false);
        EXPECT_FALSE(intact.wasRebuilt());
        EXPECT_EQ(intact.count(), 6);
    }
    // Empty, cut in the middle and three bytes short. The last one has five whole entries, which
    // must not be taken for the full index.
    const QList<QByteArray> damaged = {QByteArray(), good.left(good.size() / 2), good.left(good.size() - 3)};
    for (const QByteArray &bytes : damaged) {
        QFile f(indexPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        // Closed before the index is made, so that the damaged bytes are really in the file when
        // it is read.
        f.close();
        TMailIndex index(data(), false);
        EXPECT_TRUE(index.wasRebuilt()) << bytes.size();
        ASSERT_EQ(index.count(), 6) << bytes.size();
        for (qint32 p : positions)
            EXPECT_TRUE(index.FindEntryByPosition(p)) << p;
        // The constructor itself has repaired the file: index is still alive here and nothing has
        // called Flush.
        EXPECT_EQ(indexReadFile(indexPath()).size(), good.size()) << "written back at once";
    }
    // Records appended behind the index's back (a crash before the index was written).
    AppendMailRecord(folderPath(), message(50), "Konto", nullptr, 0);
    {
        TMailIndex index(data(), false);
        EXPECT_TRUE(index.wasRebuilt());
        EXPECT_EQ(index.count(), 7);
    }
    // With no index file at all, the seven entries come from the folder file and a new index file
    // is written.
    QFile::remove(indexPath());
    TMailIndex index(data(), false);
    EXPECT_EQ(index.count(), 7);
    EXPECT_TRUE(QFile::exists(indexPath()));
}

// Records that reached the folder file while its index did not (a kill between the two writes) are
// added to what the index file knew: its marks stay, and a mailbox's copy takes the place of the entry
// the server's listing made for its UID, found by the UID line the copy carries as its last header
// line. A UID line elsewhere in a header names nothing.
TEST_F(MailIndexTest, RecordsBehindTheIndexKeepWhatTheIndexKnew)
{
    // Finds the end of the last header line and inserts two bytes later, before the empty line, so
    // that the UID line is the last one of the header.
    const auto imapCopy = [](int i, int uid) {
        QByteArray m = message(i);
        return m.insert(m.indexOf("\r\n\r\n") + 2, "X-TOLVAR-RECEIVED: Mon, 14 Dec 2020 11:00:00 +0100\r\nX-TOLVAR-UID: "
                                                         + QByteArray::number(uid) + "\r\n");
    };
    // The same steps for a mailbox and for a local folder, as UID lines may count in the first
    // alone. Both files are removed so that each round starts at position 0.
    for (const bool mailbox : {false, true}) {
        SCOPED_TRACE(mailbox ? "mailbox" : "local folder");
        QFile::remove(folderPath());
        QFile::remove(indexPath());
        FreeFolderIndex(data());
        data()->bImap = mailbox;
        data()->Mailbox = mailbox ? QStringLiteral("INBOX") : QString();
        const qint32 first = AppendMailRecord(folderPath(), imapCopy(1, 5), "Konto", nullptr, 0);
        ASSERT_EQ(first, 0);
        {
            TMailIndex index(data(), true);
            ASSERT_EQ(index.count(), 1);
            // The colour mark is put in the index entry, so seeing it again later shows that the
            // old index file was used and not thrown away.
            index.entry(0)->Mark = 3;
            index.entry(0)->Texts[TMIdx::Uid] = mailbox ? "5" : "";
            for (int uid : {7, 8, 9}) { // listed by the server, not fetched yet
                // An entry from the server's listing has no record yet: its position stays at the
                // default of -1, as the expected map shows.
                TMIdx listed;
                listed.Size = 300;
                listed.Texts[TMIdx::MsgId] = "<m" + QByteArray::number(uid) + "@example.org>";
                listed.Texts[TMIdx::Uid] = mailbox ? QByteArray::number(uid) : QByteArray();
                if (mailbox)
                    index.AddEntryCopy(listed);
            }
            index.setChanged();
            // The index file now knows the first record and, for a mailbox, the UIDs 7, 8 and 9.
            // The records below are added without it.
            ASSERT_TRUE(index.Flush());
        }
        // Written while the index file was not.
        const qint32 p7 = AppendMailRecord(folderPath(), imapCopy(7, 7), "Konto", nullptr, 0);
        const qint32 p8 = AppendMailRecord(folderPath(), imapCopy(8, 8), "Konto", nullptr, 0);
        // Here the UID line is the first of the header, where a sender could have put it. It must
        // not claim the listed entry for UID 9.
        const qint32 forged = AppendMailRecord(folderPath(), "X-TOLVAR-UID: 9\r\n" + message(20), "Konto", nullptr, 0);
        ASSERT_GT(forged, p8);

        TMailIndex index(data(), false);
        EXPECT_EQ(index.FindEntryByPosition(first)->Mark, 3) << "the mark of the indexed message";
        // Texts are joined per position, so two entries for one record would show as "7,7," and
        // not hide behind each other.
        std::map<qint32, QByteArray> uidAt;
        index.forEachEntry([&](const TMIdx &e) { uidAt[e.Position] += e.Texts[TMIdx::Uid] + ","; });
        // In the mailbox 7 and 8 have moved from -1 to their records, 9 still waits for its copy,
        // and the forged record has no UID. In the local folder the UID lines are ignored.
        const std::map<qint32, QByteArray> expected =
            mailbox ? std::map<qint32, QByteArray>{{-1, "9,"}, {first, "5,"}, {p7, "7,"}, {p8, "8,"}, {forged, ","}}
                    : std::map<qint32, QByteArray>{{first, ","}, {p7, ","}, {p8, ","}, {forged, ","}};
        EXPECT_EQ(uidAt, expected);
        // The next load finds it all in the index file.
        EXPECT_TRUE(index.MatchesFolderFile());

        // Without any index file a mailbox's copies still name their UIDs.
        QFile::remove(indexPath());
        TMailIndex rebuilt(data(), false);
        std::map<qint32, QByteArray> again;
        rebuilt.forEachEntry([&](const TMIdx &e) { again[e.Position] += e.Texts[TMIdx::Uid] + ","; });
        // UID 9 had no record, so without the index file nothing is left of it.
        EXPECT_EQ(again, mailbox ? (std::map<qint32, QByteArray>{{first, "5,"}, {p7, "7,"}, {p8, "8,"}, {forged, ","}})
                                 : (std::map<qint32, QByteArray>{{first, ","}, {p7, ","}, {p8, ","}, {forged, ","}}));
    }
    data()->bImap = false;
    data()->Mailbox.clear();
}

// An index write the disk cannot take keeps the old index file whole and owner-only; the index stays
// changed and is written once there is room.
TEST_F(MailIndexTest, FlushCutShortKeepsTheOldIndex)
{
    appendMessages(3);
    FreeFolderIndex(data());
    const QByteArray before = indexReadFile(indexPath());
    ASSERT_FALSE(before.isEmpty());
    TMailIndex index(data(), false);
    ASSERT_EQ(index.count(), 3);
    TMIdx big;
    big.Position = 1 << 20;
    // Makes the new image at least 4000 bytes longer than the old file, while the limit below
    // allows 100 more: the write starts and is then cut short.
    big.Texts[TMIdx::Subject] = QByteArray(4000, 'x');
    index.AddEntryCopy(big);
    bool flushed = true;
    {
        FileSizeLimit limit(rlim_t(before.size() + 100));
        flushed = index.Flush();
    }
    EXPECT_FALSE(flushed);
    EXPECT_EQ(indexReadFile(indexPath()), before);
    EXPECT_EQ(QFileInfo(indexPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    // Nothing was changed in between, so this writes the big entry just because the failed write
    // left the index marked as changed.
    ASSERT_TRUE(index.Flush());
    EXPECT_TRUE(indexReadFile(indexPath()).contains(QByteArray(4000, 'x')));
}

// Marks of a move: while they go into the folder file the index file does not load (a crash then
// rebuilds from the folder file); afterwards it holds them, written in place, without a barrier.
TEST_F(MailIndexTest, SuspendedFileDoesNotLoadAndResumeWritesTheMarksInPlace)
{
    const auto positions = appendMessages(6);
    FreeFolderIndex(data());
    const QByteArray before = indexReadFile(indexPath());
    TMailIndex *index = MailIndexOf(data());
    ASSERT_FALSE(index->wasRebuilt());
    const quint64 syncs = Platform::syncCount();

    index->SuspendFile();
    EXPECT_TRUE(index->fileSuspendedInPlace());
    TMailIndex probe(nullptr, false);
    // Read while the shared index is suspended, by a separate index without a folder, so nothing
    // can be rebuilt and the bare refusal shows.
    EXPECT_FALSE(probe.LoadFromStream(indexReadFile(indexPath()))) << "a crash now rebuilds from the folder file";
    // The positions are given out of file order on purpose; the right bytes must be found all the
    // same.
    ASSERT_TRUE(index->ResumeFileWithDeleted({positions[4], positions[1]}));

    EXPECT_EQ(Platform::syncCount(), syncs);
    const QByteArray after = indexReadFile(indexPath());
    ASSERT_EQ(after.size(), before.size());
    int differing = 0;
    // Entries 1 and 4 change their deleted byte from 0 to 1. A count of 2 also proves that
    // whatever kept the file from loading has been put back.
    for (qsizetype i = 0; i < after.size(); ++i)
        differing += after[i] != before[i];
    EXPECT_EQ(differing, 2) << "just the two deleted bytes";
    FreeFolderIndex(data());
    TMailIndex loaded(data(), false);
    EXPECT_FALSE(loaded.wasRebuilt());
    for (size_t i = 0; i < positions.size(); ++i)
        EXPECT_EQ(loaded.FindEntryByPosition(positions[i])->Deleted, (i == 1 || i == 4) ? 1 : 0) << i;
}

// A change from elsewhere while suspended (a colour mark) is not lost: the whole file is written.
TEST_F(MailIndexTest, ChangeWhileSuspendedWritesTheWholeFile)
{
    const auto positions = appendMessages(3);
    FreeFolderIndex(data());
    TMailIndex *index = MailIndexOf(data());
    index->SuspendFile();
    // A mark set now is in memory but not in the file. Resuming must notice it, since patching the
    // deleted bytes alone would leave the mark out.
    index->SetEntryMark(index->FindEntryByPosition(positions[0]), 4);
    ASSERT_TRUE(index->ResumeFileWithDeleted({positions[2]}));
    FreeFolderIndex(data());
    TMailIndex loaded(data(), false);
    EXPECT_FALSE(loaded.wasRebuilt());
    // Both have to survive: the mark set while suspended and the deletion handed over on resuming.
    EXPECT_EQ(loaded.FindEntryByPosition(positions[0])->Mark, 4);
    EXPECT_EQ(loaded.FindEntryByPosition(positions[2])->Deleted, 1);
    EXPECT_EQ(loaded.FindEntryByPosition(positions[1])->Deleted, 0);
}

// Entries of copies follow the file when it held every entry; otherwise they wait for the next write.
TEST_F(MailIndexTest, AppendedEntriesFollowACurrentFileOnly)
{
    const auto positions = appendMessages(3);
    FreeFolderIndex(data());
    const QByteArray before = indexReadFile(indexPath());
    TMailIndex *index = MailIndexOf(data());
    // The answer has one element per position asked for, in the order asked, so callers can match
    // them by number. A position without an entry keeps its place with -1.
    std::vector<TMIdx> copies = index->EntriesAtPositions({positions[2], 999999, positions[0]});
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[1].Position, -1) << "no entry there";
    EXPECT_EQ(copies[0].textString(TMIdx::Subject), QStringLiteral("Nachricht 2"));
    copies.erase(copies.begin() + 1);
    // The texts stay those of the originals, while position and size must be those of the new
    // record. The record goes into the folder file before its entry goes into the index.
    for (TMIdx &e : copies) {
        e.Position = AppendMailRecord(folderPath(), message(7), "Konto", nullptr, 0);
        e.Size = qint32(message(7).size());
    }
    index->AppendEntries(copies);
    const QByteArray after = indexReadFile(indexPath());
    // The old bytes are still the beginning of the file: the two entries were put behind them and
    // the file was not written anew.
    EXPECT_TRUE(after.startsWith(before));
    EXPECT_GT(after.size(), before.size());
    EXPECT_FALSE(index->changed());
    FreeFolderIndex(data());
    {
        TMailIndex loaded(data(), false);
        EXPECT_FALSE(loaded.wasRebuilt());
        EXPECT_EQ(loaded.count(), 5);
    }
    // Changed since its last write: the file stays as it is until the index is written.
    TMailIndex *again = MailIndexOf(data());
    // This makes the index differ from its file. Appending now would give a file that looks
    // complete but lacks the mark.
    again->SetEntryMark(again->FindEntryByPosition(positions[1]), 2);
    std::vector<TMIdx> more = again->EntriesAtPositions({positions[1]});
    more[0].Position = AppendMailRecord(folderPath(), message(9), "Konto", nullptr, 0);
    again->AppendEntries(more);
    EXPECT_EQ(indexReadFile(indexPath()), after);
    EXPECT_TRUE(again->changed());
    // Letting go of the index writes it whole, with the mark and the waiting entry, so the load
    // below finds 5 + 1 = 6 entries without a rebuild.
    FreeFolderIndex(data());
    TMailIndex loaded(data(), false);
    EXPECT_FALSE(loaded.wasRebuilt());
    EXPECT_EQ(loaded.count(), 6);
}

TEST_F(MailIndexTest, DeleteThenUndeleteLeavesFolderFileIdentical)
{
    const auto positions = appendMessages(3);
    const QByteArray before = indexReadFile(folderPath());
    ASSERT_TRUE(DeleteMailItem(data(), positions[1], true));
    // Deleting sets the first byte of the record to 1 and leaves the message in place, which is
    // what makes the undo possible.
    EXPECT_EQ(indexReadFile(folderPath()).at(positions[1]), '\x01');
    TMailIndex *index = MailIndexOf(data());
    EXPECT_EQ(index->FindEntryByPosition(positions[1])->Deleted, 1);
    TMailListModel model;
    EXPECT_EQ(model.fill(index, true, -1, false, false, TMailListModel::DetailForm), 2);
    ASSERT_TRUE(LastDeletedMail.Valid);
    // LastDeletedMail was filled by DeleteMailItem. Undoing changes the file, the index and
    // through it the list, so all three are checked.
    ASSERT_TRUE(UndeleteMailRecord(LastDeletedMail));
    EXPECT_EQ(indexReadFile(folderPath()), before);
    EXPECT_EQ(index->FindEntryByPosition(positions[1])->Deleted, 0);
    EXPECT_EQ(model.fill(index, true, -1, false, false, TMailListModel::DetailForm), 3);
}

TEST_F(MailIndexTest, SentFolderStatusRule)
{
    sent = tree.addTop(QStringLiteral("gesendete Mails"));
    sent->setData(NewOrdnerData());
    sent->data()->sFileName = QStringLiteral("gesendet");
    // The folder counts as the one for sent mail because NodeSent points to it, not because of its
    // name.
    NodeSent = sent;
    struct Case { int given; int inSent; };
    // What lies in the sent folder counts as read: 8 becomes 9, as bit 1 is added. It is not a
    // plain OR, though, since 2 becomes 1 and not 3.
    for (const Case c : {Case{8, 9}, Case{2, 1}, Case{0, 1}, Case{1, 1}}) {
        const qint32 p = AddMailToOrdner(sent->data(), message(c.given), "K", -1, nullptr, c.given);
        ASSERT_GE(p, 0);
        EXPECT_EQ(quint8(indexReadFile(root + "gesendet.ms1").at(p + 44)), c.inSent) << c.given;
        EXPECT_EQ(MailIndexOf(sent->data())->FindEntryByPosition(p)->Status, c.inSent) << c.given;
        const qint32 q = AddMailToOrdner(data(), message(c.given), "K", -1, nullptr, c.given);
        EXPECT_EQ(statusByteAt(q), c.given) << "other folders keep the status";
    }
}

TEST_F(MailIndexTest, AnswerModeSetsAnsweredOrForwarded)
{
    struct Case { int status; quint8 mode; int expected; };
    // Modes 1 and 2 add bit 2, mode 3 adds bit 4, and mode 0 changes nothing and returns false.
    // Other bits stay: status 8 with mode 3 gives 8 + 4 = 12, and the read bit is not set along
    // the way.
    for (const Case c : {Case{1, 2, 3}, Case{1, 1, 3}, Case{0, 3, 4}, Case{1, 0, 1}, Case{8, 3, 12}}) {
        const qint32 p = AddMailToOrdner(data(), message(c.status), "K", -1, nullptr, c.status);
        EXPECT_EQ(SetMailStatusFlagAt(data(), p, c.mode), c.mode != 0);
        EXPECT_EQ(statusByteAt(p), c.expected) << c.status << "/" << int(c.mode);
        EXPECT_EQ(MailIndexOf(data())->FindEntryByPosition(p)->Status, c.expected);
    }
    const qint32 p = AddMailToOrdner(data(), message(99), "K", -1, nullptr, 1);
    // The same through an origin that carries the mode itself: status 1 with mode 3 gives 1 + 4 =
    // 5.
    EXPECT_TRUE(SetMailStatusFlag(MakeMailOrigin(data(), p, 3)));
    EXPECT_EQ(statusByteAt(p), 5);
}

TEST_F(MailIndexTest, PositionsThatNameNoRecordWriteNothing)
{
    const auto positions = appendMessages(2);
    const QByteArray before = indexReadFile(folderPath());
    const qint32 size = qint32(before.size());
    // Before the file, at its end, beyond it, one byte into the second record and ten bytes before
    // it, which is inside the first. The last two lie within the file, so a mere range check would
    // let them through.
    for (qint32 bad : {-1, size, size + 100, positions[1] + 1, positions[1] - 10}) {
        EXPECT_FALSE(DeleteMailItem(data(), bad, true)) << bad;
        EXPECT_FALSE(SetMailStatusFlagAt(data(), bad, 2)) << bad;
        WriteMailFlags(data(), {TWriteFlagRec{bad, 0x7f, {}}});
        // The generation is the current one, so the position is the sole reason for the refusal.
        EXPECT_FALSE(UndeleteMailRecord(TLastDeletedMail(data(), bad, FolderGeneration(data())))) << bad;
    }
    // A refused delete must not offer itself for undoing.
    EXPECT_FALSE(LastDeletedMail.Valid);
    EXPECT_EQ(indexReadFile(folderPath()), before);
    EXPECT_TRUE(ReadMailText(data(), -1).isEmpty());
    EXPECT_TRUE(ReadMailText(data(), size).isEmpty());
    EXPECT_EQ(ReadMailTextLocked(data(), positions[0]), message(0));
}

TEST_F(MailIndexTest, StalePositionAfterGenerationAdvanceIsRefused)
{
    const auto positions = appendMessages(2);
    // An origin remembers the folder's generation along with the position. Once records may have
    // moved, the old position could name another message.
    const TMailOrigin origin = MakeMailOrigin(data(), positions[1], 2);
    ASSERT_TRUE(DeleteMailItem(data(), positions[0], true));
    const TLastDeletedMail undo = LastDeletedMail;
    // Taken after the delete, so the file must stay as the delete left it: even the undo is
    // refused.
    const QByteArray before = indexReadFile(folderPath());
    AdvanceFolderGeneration(data()); // as compaction, restore or conversion do
    EXPECT_FALSE(SetMailStatusFlag(origin));
    EXPECT_FALSE(DeleteMailRecord(origin, data(), 1));
    EXPECT_FALSE(UndeleteMailRecord(undo));
    EXPECT_EQ(indexReadFile(folderPath()), before);
    // The file itself has not changed, so the same position is valid again as soon as it carries
    // the new generation.
    EXPECT_TRUE(SetMailStatusFlag(MakeMailOrigin(data(), positions[1], 2))) << "a fresh origin works";
}

TEST_F(MailIndexTest, MarksSurviveRebuildAndNotesAreAskedOnce)
{
    appendMessages(2);
    // A Message-ID with "=" in it could be cut in the wrong place if marks were kept as name=value
    // pairs during the rebuild.
    const qint32 pEq = AddMailToOrdner(data(), message(7, "Message-ID: <a=b=c@example.org>\r\n"), "K", -1, nullptr, 0);
    // No Message-ID: the mark of this entry has to find its way back through the header hash,
    // which starts with "$".
    const qint32 pNoId = AddMailToOrdner(data(), message(8, ""), "K", -1, nullptr, 0);
    TMailIndex *index = MailIndexOf(data());
    index->FindEntryByPosition(0)->Mark = 2;
    index->FindEntryByPosition(pEq)->Mark = 3;
    TMIdx *noId = index->FindEntryByPosition(pNoId);
    ASSERT_TRUE(noId->Texts[TMIdx::MsgId].isEmpty());
    ASSERT_TRUE(noId->Texts[TMIdx::HashId].startsWith('$'));
    noId->Mark = 5;
    int asked = 0;
    // Stands in for the store of notes and counts how often it is asked. One question has to do
    // for the whole rebuild, not one for each message.
    SetNoteKeysProvider([&] {
        ++asked;
        return QSet<QByteArray>{"<m1@example.org>"};
    });
    RebuildFolderIndex(data());
    EXPECT_EQ(asked, 1);
    // Fetched anew, as the pointers from before the rebuild may no longer be good.
    index = MailIndexOf(data());
    ASSERT_EQ(index->count(), 4);
    EXPECT_EQ(index->FindEntryByPosition(0)->Mark, 2);
    // This message had no mark; the -1 comes from the note that the provider names for it.
    EXPECT_EQ(index->FindEntryByMessageId("<m1@example.org>")->Mark, -1);
    EXPECT_EQ(index->FindEntryByPosition(pEq)->Mark, 3) << "Message-ID with '='";
    EXPECT_EQ(index->FindEntryByPosition(pNoId)->Mark, 5) << "kept through the header hash";
}

TEST_F(MailIndexTest, LookupsGiveFirstMatchInEntryOrder)
{
    TMailIndex index(nullptr, false);
    TMIdx e;
    e.Texts[TMIdx::MsgId] = "<dup@x>";
    // The entries lie at 0, 100, 200 and again 0, with one Message-ID for all four and UID 12
    // twice. "x" is no number and must not disturb the search for the highest UID.
    const char *uids[] = {"7", "12", "x", "12"};
    for (int i = 0; i < 4; ++i) {
        e.Position = i < 3 ? i * 100 : 0;
        e.Texts[TMIdx::Uid] = uids[i];
        index.AddEntryCopy(e);
    }
    EXPECT_EQ(index.FindEntryByMessageId("<dup@x>"), index.entry(0));
    EXPECT_EQ(index.FindEntryByUid("12"), index.entry(1));
    EXPECT_EQ(index.FindEntryByPosition(0), index.entry(0));
    EXPECT_EQ(index.FindEntryByPosition(200), index.entry(2));
    EXPECT_EQ(index.FindEntryByPosition(50), nullptr);
    EXPECT_EQ(index.GetHighestUid(), 12);
    TMIdx *first = index.entry(0);
    EXPECT_TRUE(index.RemoveEntry(first));
    // Removing the same entry again finds nothing and says so; the count does not drop twice.
    EXPECT_FALSE(index.RemoveEntry(first));
    // The entries have moved up by one: the fourth, also at position 0, is now entry(2), and the
    // lookups have to follow.
    EXPECT_EQ(index.FindEntryByPosition(0), index.entry(2)) << "the next one with that position";
    EXPECT_EQ(index.FindEntryByMessageId("<dup@x>"), index.entry(0));
}

TEST_F(MailIndexTest, EntryOfSizeZeroIsListed)
{
    // A size of 0 must not be taken as a sign that there is no message.
    const qint32 p = AddMailToOrdnerSized(data(), message(1), "K", 0, 0);
    TMailIndex *index = MailIndexOf(data());
    ASSERT_TRUE(index->FindEntryByPosition(p));
    TMailListModel model;
    EXPECT_EQ(model.fill(index, true, -1, false, false, TMailListModel::ColumnForm), 1);
}

TEST_F(MailIndexTest, ListModelShowsDecodedTextsAndSorts)
{
    AddMailToOrdner(data(), message(1), "K", -1, nullptr, msRead);
    AddMailToOrdner(data(), message(3, "Message-ID: <x3@y>\r\nX: =?utf-8?q?x?=\r\n"), "K", -1, nullptr, 0);
    // The encoded subject reads "Grüße" once decoded. The list must sort and show the decoded
    // form, while the index keeps the raw one.
    QByteArray encoded = message(2);
    encoded.replace("Subject: Nachricht 2", "Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=");
    AddMailListToOrdner(data(), QString::fromLatin1(encoded).split("\r\n"), "K", 0);
    TMailIndex *index = MailIndexOf(data());
    TMailListModel model;
    // The second argument says whether read messages are shown; the first of the three was added
    // as read.
    EXPECT_EQ(model.fill(index, false, -1, false, false, TMailListModel::DetailForm), 2) << "read messages hidden";
    ASSERT_EQ(model.fill(index, true, -1, false, false, TMailListModel::DetailForm), 3);
    model.sort(2, Qt::AscendingOrder);
    EXPECT_EQ(model.text(0, 2), QStringLiteral("Grüße"));
    EXPECT_EQ(model.text(1, 2), QStringLiteral("Nachricht 1"));
    EXPECT_EQ(model.text(0, 0), QStringLiteral("Anna Beispiel"));
    model.sort(1, Qt::DescendingOrder);
    // The dates are 10:11, 10:12 and 10:13, so the newest comes first. entryAt() gives the stored
    // bytes, text() the decoded ones.
    EXPECT_EQ(model.entryAt(0)->Texts[TMIdx::Subject], QByteArray("Nachricht 3"));
    EXPECT_EQ(CountVisibleEntries(index, data(), false, -1), 2);
    // The folder's own counters were kept up by the adding functions: three messages, one of them
    // read.
    EXPECT_EQ(data()->iCount, 3);
    EXPECT_EQ(data()->iRead, 1);
    // The messages are dated 2020, so a limit of 0 days leaves none.
    EXPECT_EQ(model.fill(index, true, 0, false, false, TMailListModel::DetailForm), 0) << "none of today";
}

TEST_F(MailIndexTest, WorkerAppendsWhileMainThreadReads)
{
    appendMessages(1);
    TMailIndex *index = MailIndexOf(data());
    std::atomic<bool> done{false};
    // The test takes no lock of its own. Lookup and walk must stand against a worker that keeps
    // adding entries, which may move the storage under a reader.
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i)
            AddMailToOrdner(data(), message(i), "K", -1, nullptr, 0);
        done = true;
    });
    int reads = 0;
    while (!done) {
        // The pointer is dropped at once, as the worker may change the index the next moment;
        // sizes are read inside forEachEntry instead.
        index->FindEntryByPosition(0);
        index->forEachEntry([&](const TMIdx &e) { reads += e.Size > 0; });
    }
    worker.join();
    // The one from the start and the worker's 200: nothing was lost between the threads.
    EXPECT_EQ(index->count(), 201);
    EXPECT_GT(reads, 0);
}

} // namespace

// A process killed after a read mark and a delete went into the folder file but before the index file
// was written again: the next load takes both from the folder file and keeps the index's own marks.
TEST_F(MailIndexTest, KilledProcessLosesNoReadOrDeletedMarkOfTheFolderFile)
{
    const auto positions = appendMessages(4);
    TMailIndex *index = MailIndexOf(data());
    index->SetEntryMark(index->FindEntryByPosition(positions[3]), 5);
    FreeFolderIndex(data()); // written with the colour mark
    // The child works on the same files with its own copy of the memory, so what it does to its
    // index reaches the parent through the disk alone.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        MailIndexOf(data());
        // The child loads the index, then sets the read mark of message 1 and deletes message 2.
        // SIGKILL follows at once and runs no destructors or exit handlers, so nothing gets the
        // chance to write the index on the way out.
        WriteMailFlags(data(), {TWriteFlagRec{positions[1], 1, {}}}, false);
        DeleteMailItem(data(), positions[2], false);
        ::kill(::getpid(), SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must have ended by that very signal; a crash or an early exit would leave other
    // files than the test is about.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // Makes sure both changes are in the folder file, otherwise the load below would have nothing
    // to recover.
    ASSERT_EQ(statusByteAt(positions[1]), 1) << "the child did not mark the folder file";
    ASSERT_EQ(indexReadFile(folderPath()).at(positions[2]), 1);

    TMailIndex loaded(data(), false);
    // The index file was used and its flags were brought up to date from the folder file, which is
    // less than a rebuild.
    EXPECT_FALSE(loaded.wasRebuilt());
    // The folder file has one byte of status, the index four, so just the low byte is compared.
    EXPECT_EQ(loaded.FindEntryByPosition(positions[0])->Status & 0xFF, 0);
    EXPECT_EQ(loaded.FindEntryByPosition(positions[1])->Status & 0xFF, 1);
    EXPECT_EQ(loaded.FindEntryByPosition(positions[2])->Deleted, 1);
    EXPECT_EQ(loaded.FindEntryByPosition(positions[0])->Deleted, 0);
    // The colour mark was in the index file before the child started, and it must still be there
    // next to the recovered flags.
    EXPECT_EQ(loaded.FindEntryByPosition(positions[3])->Mark, 5);
    // Written back whole: the file now loads as it stands (its first tag is the plain one again).
    EXPECT_TRUE(indexReadFile(indexPath()).startsWith("FIDX2"));
}
