/*
 * Tests the background job that copies or moves mail records between folder files. A test appends
 * records and keeps their positions, passes a list of these to StartCopyThread, waits until no
 * copy thread runs, and reads both files and their indexes back. A move writes the copies first
 * and then marks the sources as deleted; the target's count notice reaches the registered window,
 * where some tests hook in to look at or change state while the job is under way. Encrypted
 * targets need a password, without which nothing is copied or marked.
 */
#include "support/TestTime.h"
#include "store/CopyThreads.h"

#include "StoreTestTree.h"
#include "platform/WindowMessages.h"
#include "store/MailIndex.h"
#include "platform/Durability.h"

#include <QDir>
#include <QFile>
#include <memory>

namespace {

// Works on the inbox and on "Archivordner", a second local folder that serves as the target.
class Copy : public StoreTestTree
{
protected:
    void SetUp() override
    {
        StoreTestTree::SetUp();
        archive = addNode(NodeLocalFolders, "Archivordner");
    }

    // Returns the record's start, which is the file size before writing; jobs and indexes name a
    // record by that offset. The node's password is overwritten each time, so a call without one
    // clears it.
    qint32 append(TTreeNode *node, const QByteArray &text, int status = 0, const QString &password = QString())
    {
        const QString path = GetFolderFilePath(node);
        auto file = OpenOrdnerFileForAppend(path);
        EXPECT_TRUE(file);
        const qint64 position = file->size();
        OrdnerDataOf(node)->FolderPassword = password;
        EXPECT_TRUE(WriteMailRecord(*file, OrdnerDataOf(node), text, status, "Konto", !password.isEmpty()));
        return qint32(position);
    }

    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeAll(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // The counter covers all jobs, so it reaches 0 when the last of them has ended; a job started
    // by a window handler may come after that.
    void waitForCopyThreads()
    {
        ASSERT_TRUE(waitScaled([] { return CopyThreadRunning.load() == 0; }, 10000));
    }

    static std::vector<QByteArray> texts(const std::vector<MailRecord> &records)
    {
        std::vector<QByteArray> out;
        for (const MailRecord &r : records)
            out.push_back(r.text);
        return out;
    }

    TTreeNode *archive = nullptr;
};

TEST_F(Copy, MoveCopiesInOrderThenMarksTheSourcesDeleted)
{
    const qint32 p0 = append(NodeInbox, "eins\r\n", msRead);
    const qint32 p1 = append(NodeInbox, "zwei\r\n", msAttachments);
    const qint32 p2 = append(NodeInbox, "drei\r\n");
    const qint32 p3 = append(NodeInbox, "bleibt\r\n");

    // The target's count notice comes when its copies are written. (It is posted before the sources are
    // marked, but handled whenever the window gets to it: the order of copies and marks is shown by the
    // kill tests, which stop the job between the two.)
    size_t copiesAtNotice = 0;
    std::vector<qint32> removedItems;
    // The window is found by its name, so the fixture's own one has to go before another takes the
    // name "TfmBrisel".
    Platform::unregisterWindow(window);
    window = Platform::registerWindow(
        nullptr,
        [&](const Platform::Message &m) -> Platform::MessageResult {
            // Counts what the target file holds at the moment the notice is handled; 0 would mean
            // the notice came too early.
            if (m.wParam == 712)
                copiesAtNotice = records(archive).size();
            messages.emplace_back(int(m.wParam), m.pointer<TTreeNode>());
            return 0;
        },
        "TfmBrisel");

    // The list is in neither file nor sorted order, so the test can tell that the copies follow
    // the list.
    StartCopyThread(NodeInbox, archive, true, {p2, p0, p1},
                    [&](const std::vector<qint32> &moved) { removedItems = moved; });
    waitForCopyThreads();

    EXPECT_EQ(copiesAtNotice, 3u);
    EXPECT_EQ(texts(records(archive)), (std::vector<QByteArray>{"drei\r\n", "eins\r\n", "zwei\r\n"}));
    // The third copy is "zwei", the record written with this status, so the status travels with
    // its own text.
    EXPECT_EQ(records(archive)[2].status, msAttachments);
    EXPECT_EQ(records(archive)[0].accountName, QStringLiteral("Konto"));
    const auto source = records(NodeInbox);
    ASSERT_EQ(source.size(), 4u);
    EXPECT_EQ(source[0].deleted, 1);
    EXPECT_EQ(source[1].deleted, 1);
    EXPECT_EQ(source[2].deleted, 1);
    EXPECT_EQ(source[3].deleted, 0);
    // The callback gets the moved positions in the order they were asked for.
    EXPECT_EQ(removedItems, (std::vector<qint32>{p2, p0, p1}));
    EXPECT_EQ(MailIndexOf(OrdnerDataOf(archive))->count(), 3);
    // Stops the test here if the entry is missing, since the next line follows the pointer.
    ASSERT_NE(MailIndexOf(OrdnerDataOf(NodeInbox))->FindEntryByPosition(p0), nullptr);
    EXPECT_EQ(MailIndexOf(OrdnerDataOf(NodeInbox))->FindEntryByPosition(p0)->Deleted, 1);
    // One notice for the batch, not one a message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, 712);
    EXPECT_EQ(messages[0].second, archive);
    (void)p3;
}

// A move of plain records: the copies are the records as they stand (but for the deleted byte), made
// durable by one barrier (and one for the move's journal); both index files load afterwards without a
// rebuild and list what the folder files hold.
TEST_F(Copy, MovedRecordsAreCopiedAsTheyStandAndBothIndexFilesStayCurrent)
{
    std::vector<qint32> positions;
    for (int i = 0; i < 5; ++i)
        positions.push_back(append(NodeInbox,
                                   "From: a@example.org\r\nSubject: Nummer " + QByteArray::number(i)
                                       + "\r\nMessage-ID: <n" + QByteArray::number(i) + "@example.org>\r\n\r\nText\r\n",
                                   i % 2 ? msRead : 0));
    // Whatever a record holds after its account name's end is not copied.
    QByteArray inbox = readAll(GetFolderFilePath(NodeInbox));
    // A record's start marker ends at byte 19 and the account name's field follows. Byte 7 of that
    // field lies behind the five letters of "Konto", so the x is leftover data that must not reach
    // the copy.
    inbox[positions[3] + 20 + 7] = 'x';
    writeAll(GetFolderFilePath(NodeInbox), inbox);
    // Both indexes are open before the job starts, so the job has to keep them current and cannot
    // leave the work to a later build.
    MailIndexOf(OrdnerDataOf(NodeInbox));
    MailIndexOf(OrdnerDataOf(archive));
    // Taken after the setup, so that the difference below covers the job alone.
    const quint64 syncs = Platform::syncCount();

    StartCopyThread(NodeInbox, archive, true, {positions[3], positions[0], positions[4]});
    waitForCopyThreads();

    // The copies' barrier, and the one that makes the move's journal say so before the first mark.
    EXPECT_EQ(Platform::syncCount() - syncs, 2u);
    EXPECT_TRUE(QDir(GetMailRootFolder()).entryList({QStringLiteral("*.mvj")}, QDir::Files).isEmpty())
        << "the journal goes with the job";
    const QByteArray copies = readAll(GetFolderFilePath(archive));
    QByteArray expected;
    for (const int i : {3, 0, 4}) {
        // A record reaches up to the start of the next one, and the last one to the end of the
        // file. The bytes were read before the move, so their deleted bytes are still clear, as
        // the copies' must be.
        const qint32 from = positions[size_t(i)];
        const qint32 to = size_t(i) + 1 < positions.size() ? positions[size_t(i) + 1] : qint32(inbox.size());
        QByteArray record = inbox.mid(from, to - from);
        // The one byte that may differ: the x planted behind the name comes out as zero.
        if (i == 3)
            record[20 + 7] = '\0';
        expected += record;
    }
    EXPECT_EQ(copies, expected);
    const auto source = records(NodeInbox);
    ASSERT_EQ(source.size(), 5u);
    EXPECT_EQ((std::vector<int>{source[0].deleted, source[1].deleted, source[2].deleted, source[3].deleted,
                                source[4].deleted}),
              (std::vector<int>{1, 0, 0, 1, 1}));

    // With the open indexes dropped, the two built below have to load what lies on disk.
    FreeFolderIndex(OrdnerDataOf(NodeInbox));
    FreeFolderIndex(OrdnerDataOf(archive));
    TMailIndex target(OrdnerDataOf(archive), false);
    EXPECT_FALSE(target.wasRebuilt());
    ASSERT_EQ(target.count(), 3);
    // The job's list starts with positions[3], the message numbered 3; its odd number also gave it
    // msRead.
    EXPECT_EQ(target.entry(0)->textString(TMIdx::Subject), QStringLiteral("Nummer 3"));
    EXPECT_EQ(target.entry(0)->Status, msRead);
    EXPECT_EQ(target.entry(0)->textString(TMIdx::Account), QStringLiteral("Konto"));
    // Record 4 is last in the inbox, so its length is the inbox size less its position; being the
    // last copy too, it starts that far before the target's end.
    EXPECT_EQ(target.entry(2)->Position, expected.size() - (inbox.size() - positions[4]));
    TMailIndex origin(OrdnerDataOf(NodeInbox), false);
    EXPECT_FALSE(origin.wasRebuilt());
    for (size_t i = 0; i < positions.size(); ++i)
        EXPECT_EQ(origin.FindEntryByPosition(positions[i])->Deleted, source[i].deleted) << i;
}

// Records written out in blocks: copies that cross a block's end, and one larger than a block, arrive
// whole and in order, with the positions the target's index names.
TEST_F(Copy, RecordsCrossingBlocksAndOneLargerThanABlockArriveWhole)
{
    const auto message = [](int number, int lines) {
        QByteArray text = "Subject: Block " + QByteArray::number(number) + "\r\n\r\n";
        for (int line = 0; line < lines; ++line)
            text += "Zeile " + QByteArray::number(line) + " der Nachricht " + QByteArray::number(number) + "\r\n";
        return text;
    };
    std::vector<qint32> positions;
    const int lines[] = {9000, 12000, 60000, 15000, 9000, 11000, 13000}; // 0.3-0.4 MB, one of 2 MB
    for (int i = 0; i < 7; ++i)
        positions.push_back(append(NodeInbox, message(i, lines[i])));
    const QByteArray inbox = readAll(GetFolderFilePath(NodeInbox));
    MailIndexOf(OrdnerDataOf(NodeInbox));
    MailIndexOf(OrdnerDataOf(archive));
    const quint64 syncs = Platform::syncCount();
    // The 2 MB record comes third, so it meets a batch that already holds smaller ones and is
    // followed by more.
    const std::vector<int> order{6, 0, 2, 1, 3, 5, 4};
    std::vector<qint32> moving;
    for (const int i : order)
        moving.push_back(positions[size_t(i)]);

    StartCopyThread(NodeInbox, archive, true, moving);
    waitForCopyThreads();

    // Writing in several blocks does not add barriers: the number is the same as for three small
    // records.
    EXPECT_EQ(Platform::syncCount() - syncs, 2u) << "the copies' barrier and the journal's";
    QByteArray expected;
    std::vector<qint64> starts;
    for (const int i : order) {
        const qint32 from = positions[size_t(i)];
        const qint32 to = size_t(i) + 1 < positions.size() ? positions[size_t(i) + 1] : qint32(inbox.size());
        // The running length before a record is added is the position its copy must have in the
        // target.
        starts.push_back(expected.size());
        expected += inbox.mid(from, to - from);
    }
    // Guards the premise of the test: the texts together must be larger than 3 MB.
    ASSERT_GT(inbox.size(), 3 << 20);
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print megabytes of text on failure.
    EXPECT_TRUE(readAll(GetFolderFilePath(archive)) == expected) << "the copies differ from the records";
    for (const MailRecord &r : records(NodeInbox))
        EXPECT_EQ(r.deleted, 1);
    TMailIndex *target = MailIndexOf(OrdnerDataOf(archive));
    ASSERT_EQ(target->count(), 7);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(target->entry(k)->Position, starts[size_t(k)]) << k;
        EXPECT_EQ(target->entry(k)->textString(TMIdx::Subject), QStringLiteral("Block %1").arg(order[size_t(k)]));
    }
}

TEST_F(Copy, SecondJobStartedMeanwhileKeepsItsOwnList)
{
    std::vector<qint32> positions;
    for (const char *t : {"a\r\n", "b\r\n", "c\r\n", "d\r\n"})
        positions.push_back(append(NodeInbox, t));

    bool started = false;
    Platform::unregisterWindow(window);
    window = Platform::registerWindow(
        nullptr,
        [&](const Platform::Message &m) -> Platform::MessageResult {
            // The second job sends the same notice for its own target; without the flag each
            // notice would start yet another job.
            if (m.wParam == 712 && !started) {
                started = true; // the first job has copied its list and not yet marked it
                StartCopyThread(NodeInbox, NodeAblage, false, {positions[3]});
            }
            return 0;
        },
        "TfmBrisel");

    StartCopyThread(NodeInbox, archive, true, {positions[0], positions[1], positions[2]});
    waitForCopyThreads();
    // The first wait may see 0 running threads before the notice has been handled. Waiting for the
    // flag and then once more for the threads also covers the second job.
    waitScaled([&] { return started; }, 5000);
    waitForCopyThreads();

    EXPECT_TRUE(started);
    // The second job's list must not mix with the first one's: "d" is missing here and stands
    // alone in the other folder.
    EXPECT_EQ(texts(records(archive)), (std::vector<QByteArray>{"a\r\n", "b\r\n", "c\r\n"}));
    EXPECT_EQ(texts(records(NodeAblage)), (std::vector<QByteArray>{"d\r\n"}));
    EXPECT_EQ(records(NodeInbox)[3].deleted, 0) << "a copy does not delete";
}

TEST_F(Copy, DeletedRecordsAreCopiedLiveAndCiphersFollowTheFolders)
{
    // Keeps the password set on the folder below from being cleared after use, since the job needs
    // it.
    ClearFolderPassword = false;
    const qint32 plain = append(NodeInbox, "klar\r\n");
    {
        QFile file(GetFolderFilePath(NodeInbox));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The first byte of a record is its deleted mark; it is set by hand, leaving the rest as
        // written.
        file.seek(plain);
        file.write("\x01", 1);
    }
    // The check file makes the folder an encrypted one, and the password on the node lets the job
    // write without asking.
    ASSERT_TRUE(WritePasswordCheckFile(root + "Archivordner.msc", "geheim"));
    OrdnerDataOf(archive)->FolderPassword = "geheim";

    StartCopyThread(NodeInbox, archive, false, {plain});
    waitForCopyThreads();

    const auto copied = records(archive, "geheim");
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0].deleted, 0);
    EXPECT_EQ(copied[0].text, QByteArray("klar\r\n"));
    // Read without the password the text must differ, which shows that it was not stored in clear.
    EXPECT_NE(records(archive)[0].text, QByteArray("klar\r\n")) << "stored enciphered";

    // And back out of the encrypted folder.
    StartCopyThread(archive, NodeAblage, false, {32});
    waitForCopyThreads();
    EXPECT_EQ(texts(records(NodeAblage)), (std::vector<QByteArray>{"klar\r\n"}));
}

TEST_F(Copy, KeptPasswordClearedWhileMovingStillEnciphersRight)
{
    ClearFolderPassword = false;
    const qint32 p0 = append(NodeInbox, "erste\r\n");
    const qint32 p1 = append(NodeInbox, "zweite\r\n");
    ASSERT_TRUE(WritePasswordCheckFile(root + "Archivordner.msc", "geheim"));
    OrdnerDataOf(archive)->FolderPassword = "geheim";
    Platform::unregisterWindow(window);
    window = Platform::registerWindow(
        nullptr,
        [&](const Platform::Message &m) -> Platform::MessageResult {
            // Takes the password away in the middle of the move; both copies must still open with
            // "geheim" afterwards.
            if (m.wParam == 712)
                OrdnerDataOf(archive)->FolderPassword.clear(); // as filling the list does
            return 0;
        },
        "TfmBrisel");

    StartCopyThread(NodeInbox, archive, true, {p0, p1});
    waitForCopyThreads();

    EXPECT_EQ(texts(records(archive, "geheim")), (std::vector<QByteArray>{"erste\r\n", "zweite\r\n"}));
}

TEST_F(Copy, NothingIsEncipheredWithoutAPassword)
{
    QFile file(root + "Archivordner.msc");
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Enciphering is asked for with an empty password. Refusing keeps a mail from landing readable
    // in an encrypted folder, and the size of 0 below shows that not even a header was written.
    EXPECT_FALSE(WriteMailRecordWith(file, "x\r\n", 0, "Konto", true, QString()));
    // The same rule by the other way in, where the password comes from the folder, which has none
    // set here.
    EXPECT_FALSE(WriteMailRecord(file, OrdnerDataOf(archive), QByteArray("x\r\n"), 0, "Konto", true));
    EXPECT_EQ(file.size(), 0);
}

TEST_F(Copy, UnresolvedDestinationCopiesAndDeletesNothing)
{
    const qint32 p = append(NodeInbox, "x\r\n");
    ASSERT_TRUE(WritePasswordCheckFile(root + "Archivordner.msc", "geheim"));
    // An empty optional stands for a password question left without an answer, so the target
    // cannot be opened.
    setFolderPasswordPrompt([] { return std::optional<FolderPasswordAnswer>(); });

    StartCopyThread(NodeInbox, archive, true, {p});
    waitForCopyThreads();

    // A move that cannot write its copies must not mark the source, or the mail would be lost at
    // the next compaction.
    EXPECT_EQ(records(NodeInbox)[0].deleted, 0);
    EXPECT_TRUE(records(archive, "geheim").empty());
    // With nothing written there is no new count to announce.
    EXPECT_TRUE(messages.empty());
}

} // namespace
