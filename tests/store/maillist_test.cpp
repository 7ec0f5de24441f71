// The store functions of the message list: filling it, reading an item's message, its colour and
// flags, and copying or moving the selected items.
#include "support/TestTime.h"
#include "store/CopyThreads.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailList.h"

#include "StoreTestTree.h"

#include <QPalette>
#include <QSignalSpy>
#include <set>
#include "core/GMimeInclude.h"
#include "store/IdMessage.h"

namespace {

// The subject appears again in the body, so two messages differ in their whole text and a compared
// text also tells which message it came from: mail("eins") ends with the line "Text von eins".
QByteArray mail(const char *subject)
{
    return QByteArray("From: Anna <anna@example.org>\r\nSubject: ") + subject
         + "\r\nDate: Mon, 14 Dec 2020 10:00:00 +0100\r\n\r\nText von " + subject + "\r\n";
}

// Fixture for tests that work through globals: the store functions called here take folders but no
// list, so the global MailList has to point at this fixture's own list while a test runs. The
// archive node is the second folder, used as copy target and as the folder with a password.
class MailListTest : public StoreTestTree
{
protected:
    void SetUp() override
    {
        StoreTestTree::SetUp();
        MailList = &list;
        archive = addNode(NodeLocalFolders, "Archivordner");
        // CopySelected starts nothing unless its source folder is the one selected in the tree, so
        // the inbox is selected before each test.
        FolderTree->setSelected(NodeInbox);
    }
    void TearDown() override
    {
        // A copy job runs on its own thread and uses the folders that are released below, so the
        // count of running jobs has to reach 0 first.
        ASSERT_TRUE(waitScaled([] { return CopyThreadRunning.load() == 0; }, 10000));
        list.model().clear();
        MailList = nullptr;
        // The folder data is reached through the nodes, so the indexes are freed while the tree
        // still stands, before the base class takes it down.
        for (TTreeNode *n : {NodeInbox, archive})
            FreeFolderIndex(OrdnerDataOf(n));
        StoreTestTree::TearDown();
    }
    TOrdnerData *inbox() const { return OrdnerDataOf(NodeInbox); }

    TMailList list;
    TTreeNode *archive = nullptr;
};

TEST_F(MailListTest, LoadOrdnerMailListFillsTheListOrRefuses)
{
    AddMailToOrdner(inbox(), mail("eins"), "K", -1, nullptr, msRead);
    AddMailToOrdner(inbox(), mail("zwei"), "K", -1, nullptr, 0);
    EXPECT_EQ(LoadOrdnerMailList(NodeInbox, true, -1), 2);
    EXPECT_EQ(list.folder(), NodeInbox);
    // With false the read messages are left out: "eins" carries msRead, so the count drops from 2
    // to 1.
    EXPECT_EQ(LoadOrdnerMailList(NodeInbox, false, -1), 1) << "only the unread one";
    // Column 2 holds the subject. Finding "zwei" in row 0 also shows that the second load replaced
    // the rows of the first instead of adding to them.
    EXPECT_EQ(list.model().text(0, 2), QStringLiteral("zwei"));

    // The top node of an account lists nothing.
    TTreeNode *account = addNode(nullptr, "Konto");
    OrdnerDataOf(account)->bImap = true;
    // The result -1 means refused and differs from 0, which an accessible but empty folder gives,
    // as the last load of this test does.
    EXPECT_EQ(LoadOrdnerMailList(account, true, -1), -1);

    // A kept password is forgotten first while ClearFolderPassword is set: the prompt is asked again.
    ASSERT_TRUE(WritePasswordCheckFile(root + "Archivordner.msc", "geheim"));
    OrdnerDataOf(archive)->FolderPassword = "geheim";
    int asked = 0;
    // An empty optional stands for a prompt without an answer, so the load ends with -1. The
    // counter tells whether the prompt was reached at all: 1 after the first load, and still 1
    // after the second.
    setFolderPasswordPrompt([&] {
        ++asked;
        return std::optional<FolderPasswordAnswer>();
    });
    EXPECT_EQ(LoadOrdnerMailList(archive, true, -1), -1);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(OrdnerDataOf(archive)->FolderPassword.isEmpty());

    ClearFolderPassword = false;
    OrdnerDataOf(archive)->FolderPassword = "geheim";
    EXPECT_EQ(LoadOrdnerMailList(archive, true, -1), 0);
    EXPECT_EQ(asked, 1) << "a kept password is used";
}

TEST_F(MailListTest, FillFolderListNeedsTheIndexFile)
{
    AddMailToOrdner(inbox(), mail("eins"), "K", -1, nullptr, 0);
    TMailIndex *index = MailIndexOf(inbox());
    // Flush brings the index to disk: FillFolderList depends on that file, and QFile::remove
    // further down returns false if there is none.
    ASSERT_TRUE(index->Flush());
    EXPECT_EQ(FillFolderList(index, list.model(), true, -1), 1);
    // The first record of a folder has position 0. Deleting it marks the entry, which
    // FillDeletedList then finds.
    DeleteMailItem(inbox(), 0, false);
    EXPECT_EQ(FillDeletedList(index, list.model()), 1);
    ASSERT_TRUE(QFile::remove(index->indexFilePath()));
    EXPECT_EQ(FillFolderList(index, list.model(), true, -1), 0);
}

TEST_F(MailListTest, LoadMailMessageReadsOnceAndNeverForAnEntryWithoutRecord)
{
    const QByteArray text = mail("eins");
    AddMailToOrdner(inbox(), text, "K", -1, nullptr, 0);
    TIdMessage imap;
    imap.UID = QStringLiteral("9");
    imap.setHeader(QStringLiteral("Subject"), QStringLiteral("nur auf dem Server"));
    // This entry exists in the index alone, with no record in the folder. It is listed all the
    // same, so the load gives 2, and its position is -1.
    MailIndexOf(inbox())->AddIfMissing(QStringLiteral("K"), imap, 10);
    ASSERT_EQ(LoadOrdnerMailList(NodeInbox, true, -1), 2);

    // Rows are looked up by position, so the test does not depend on the order in which the list
    // shows the two entries.
    THeadersData *item = list.item(list.model().rowOfPosition(0));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(LoadMailMessage(inbox(), item));
    EXPECT_TRUE(item->Loaded);
    EXPECT_EQ(item->Lines, text) << "the record's text, without a closing \".\" line";
    ASSERT_NE(item->Message, nullptr);
    EXPECT_STREQ(g_mime_message_get_subject(item->Message), "eins");
    // False here means that nothing was read, not that the item is unusable: its text and message
    // stay from the first call.
    EXPECT_FALSE(LoadMailMessage(inbox(), item)) << "already loaded";

    THeadersData *remote = list.item(list.model().rowOfPosition(-1));
    ASSERT_NE(remote, nullptr);
    // Without a record there is no text to read, so Loaded must stay false; the UID still names
    // the message on the server.
    EXPECT_FALSE(LoadMailMessage(inbox(), remote));
    EXPECT_FALSE(remote->Loaded);
    EXPECT_EQ(remote->Uid, QStringLiteral("9"));
}

TEST_F(MailListTest, ReadMailForItemAppendsLiveTextsOnly)
{
    AddMailToOrdner(inbox(), mail("eins"), "K", -1, nullptr, 0);
    const qint32 p = AddMailToOrdner(inbox(), mail("zwei"), "K", -1, nullptr, 0);
    ASSERT_EQ(LoadOrdnerMailList(NodeInbox, true, -1), 2);
    THeadersData *first = list.item(0);
    THeadersData *second = list.item(1);
    // Makes sure that row 1 is the record at p. Otherwise the delete below could hit the other
    // message and the empty text would prove nothing.
    ASSERT_EQ(second->Position, p);
    ReadMailForItem(inbox(), first);
    EXPECT_EQ(first->Lines, mail("eins"));
    ASSERT_TRUE(DeleteMailItem(inbox(), p, false));
    // The item was listed before its record was deleted, so being in the list is not enough to get
    // a text.
    ReadMailForItem(inbox(), second);
    EXPECT_TRUE(second->Lines.isEmpty());
}

TEST_F(MailListTest, ColourFlagsAndNewness)
{
    EXPECT_EQ(GetMailItemColor(nullptr), QColor(Qt::black));
    EXPECT_EQ(GetMailItemFlags(nullptr), 0);
    EXPECT_FALSE(IsMailNew(static_cast<const THeadersData *>(nullptr)));
    struct Case { int mark; QColor colour; int status; bool isNew; };
    // Colour goes with the mark, newness with the status: attachment and marked bits leave the
    // second case new, while the cases with msForwarded and msRead are not. Mark -1 takes its
    // colour from the palette, so the expected value is looked up there too.
    const Case cases[] = {
        {0, QColor(0, 0, 0), 0, true},
        {2, QColor(128, 0, 0), msAttachments | msMarked, true},
        {6, QColor(0, 102, 153), msForwarded, false},
        {-1, QPalette().color(QPalette::Dark), msRead | msAttachments, false},
    };
    for (const Case &c : cases) {
        THeadersData item;
        item.Mark = c.mark;
        // The status word is split into the item's flags here and has to come back from
        // GetMailItemFlags as the same number.
        item.Flags = FlagsFromWord(quint16(c.status));
        EXPECT_EQ(GetMailItemColor(&item), c.colour) << c.mark;
        EXPECT_EQ(GetMailItemFlags(&item), c.status) << c.mark;
        EXPECT_EQ(IsMailNew(&item), c.isNew) << c.mark;
    }
}

TEST_F(MailListTest, MovingTheSelectionTakesItsItemsOutOnceCopied)
{
    for (const char *s : {"eins", "zwei", "drei"})
        AddMailToOrdner(inbox(), mail(s), "K", -1, nullptr, 0);
    ASSERT_EQ(LoadOrdnerMailList(NodeInbox, true, -1), 3);
    list.setSelected(0, true);
    list.setSelected(2, true);
    // The position is noted before the move because row numbers shift: the item in row 1 is in row
    // 0 once its neighbours have left.
    const qint32 kept = list.item(1)->Position;

    EXPECT_EQ(StartCopyThread(NodeInbox, archive, true), 0);
    ASSERT_TRUE(waitScaled([] { return CopyThreadRunning.load() == 0; }, 10000));

    std::vector<QByteArray> copied;
    for (const MailRecord &r : records(archive))
        copied.push_back(r.text);
    EXPECT_EQ(copied, (std::vector<QByteArray>{mail("drei"), mail("eins")})) << "the last item first";
    // A move leaves the records in the source file and only marks them deleted, so there are still
    // three, with the middle one untouched.
    const auto source = records(NodeInbox);
    ASSERT_EQ(source.size(), 3u);
    EXPECT_EQ(source[0].deleted, 1);
    EXPECT_EQ(source[1].deleted, 0);
    EXPECT_EQ(source[2].deleted, 1);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.item(0)->Position, kept);
    EXPECT_TRUE(CopyMailPositions.empty());
    EXPECT_TRUE(LastDeletedMail.Valid);
    // The job works from the last selected item to the first, so the record at position 0 is moved
    // last and is the one remembered.
    EXPECT_EQ(LastDeletedMail.Position, 0) << "the last one moved";

    // Nothing selected, or another folder selected meanwhile: nothing starts.
    list.selection().clearSelection();
    EXPECT_FALSE(CopySelected(NodeInbox, archive, false));
    // With a row selected again, the other folder chosen in the tree is the only reason left for
    // the refusal.
    list.setSelected(0, true);
    FolderTree->setSelected(NodeAblage);
    EXPECT_FALSE(CopySelected(NodeInbox, archive, false));
}

TEST_F(MailListTest, CopyJobTakesOverTheCollectedPositions)
{
    const qint32 p = AddMailToOrdner(inbox(), mail("eins"), "K", -1, nullptr, 0);
    // The positions are set by hand, so the job is tested without a list or a selection.
    CopyMailPositions = {p};
    Platform::WorkerThread::startNew<TCopyToDeleteFolderThread>(NodeInbox, archive);
    // Checked before the wait: the job must have taken the positions by the time startNew returns,
    // which leaves the global free for the next selection.
    EXPECT_TRUE(CopyMailPositions.empty());
    ASSERT_TRUE(waitScaled([] { return CopyThreadRunning.load() == 0; }, 10000));
    ASSERT_EQ(records(archive).size(), 1u);
    EXPECT_EQ(records(NodeInbox)[0].deleted, 0) << "a copy";
}

} // namespace

// Rows leave by record position: one removal signal per run of neighbouring rows while the runs are
// few, one reset for very many; the rows that stay keep their order and are found by position after.
TEST_F(MailListTest, RowsLeaveByPositionInRunsOrOneReset)
{
    std::vector<qint32> positions;
    for (int i = 0; i < 100; ++i)
        positions.push_back(AddMailToOrdner(inbox(), mail(QByteArray::number(i).constData()), "K", -1, nullptr, 0));
    ASSERT_EQ(LoadOrdnerMailList(NodeInbox, true, -1), 100);
    std::vector<QString> before;
    for (int r = 0; r < 100; ++r)
        before.push_back(list.model().text(r, 2));
    // Works out the expected subjects from the earlier ones by leaving out the given rows, so
    // order is compared as well as number.
    auto keptOf = [&](const std::set<int> &gone) {
        std::vector<QString> kept;
        for (int r = 0; r < int(before.size()); ++r)
            if (!gone.count(r))
                kept.push_back(before[size_t(r)]);
        return kept;
    };
    auto rows = [&] {
        std::vector<QString> out;
        for (int r = 0; r < list.count(); ++r)
            out.push_back(list.model().text(r, 2));
        return out;
    };
    // The spies are attached after the load, so they count only what the removals send.
    QSignalSpy removedSpy(&list.model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy resetSpy(&list.model(), &QAbstractItemModel::modelReset);

    // Rows 3-5, 10 and 98-99 by their positions, in any order, one unknown: three runs.
    const std::set<int> first{3, 4, 5, 10, 98, 99};
    // No row has position -5; it must be passed over, which is why seven positions remove six
    // rows.
    std::vector<qint32> gone{-5};
    for (int r : {99, 4, 10, 3, 98, 5})
        gone.push_back(list.model().entryAt(r)->Position);
    EXPECT_EQ(list.removeItemsAt(gone), 6);
    ASSERT_EQ(removedSpy.size(), 3);
    EXPECT_EQ(resetSpy.size(), 0);
    // Each signal names the rows as they were numbered when it came: 3-5, then 10 as 7, then 98-99 as 94-95.
    EXPECT_EQ(removedSpy[0][1].toInt(), 3);
    EXPECT_EQ(removedSpy[0][2].toInt(), 5);
    // Three rows have gone by now, so 10 - 3 = 7; with row 10 gone too, 98 - 4 = 94.
    EXPECT_EQ(removedSpy[1][1].toInt(), 7);
    EXPECT_EQ(removedSpy[2][1].toInt(), 94);
    EXPECT_EQ(removedSpy[2][2].toInt(), 95);
    before = keptOf(first);
    EXPECT_EQ(rows(), before);

    // Every second row: one reset, no row signals.
    removedSpy.clear();
    std::set<int> second;
    gone.clear();
    // Of the 94 rows left, every second one makes 47 runs of a single row, enough for the reset.
    for (int r = 0; r < list.count(); r += 2) {
        second.insert(r);
        gone.push_back(list.model().entryAt(r)->Position);
    }
    EXPECT_EQ(list.removeItemsAt(gone), int(second.size()));
    EXPECT_EQ(removedSpy.size(), 0);
    EXPECT_EQ(resetSpy.size(), 1);
    before = keptOf(second);
    EXPECT_EQ(rows(), before);
    // Lookup by position has to follow the new numbering, or later calls would reach the wrong
    // rows.
    for (int r = 0; r < list.count(); ++r)
        EXPECT_EQ(list.model().rowOfPosition(list.model().entryAt(r)->Position), r);
    EXPECT_EQ(list.model().rowOfPosition(positions[0]), -1) << "row 0 went with every second row";
}
