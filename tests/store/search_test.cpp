// The advanced search over a fixture folder: every criterion, with subjects and senders in encoded
// words, through the live append path and after an index rebuild; the result folder and its index.
#include "StoreFixture.h"
#include "core/TextHtml.h"
#include "store/AdvancedSearch.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"

#include <QSet>

namespace {

// The line carries the local zone's offset, so a mail keeps its local day and hour wherever the
// test runs, and the day limits of the date criteria hold.
QByteArray dateLine(const QDateTime &local)
{
    return "Date: " + local.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
}

struct Fixture
{
    QByteArray text;
    int status;
    bool deleted;
};

// The deleted mail m4 repeats the sender name of m1 and the body word of m2, so a search that took
// deleted mails would return "gelöscht" as an extra hit in both cases. Umlauts are written in two
// different charsets, to be found by their decoded form.
QList<Fixture> fixtureMails()
{
    // Three days in a row. The mail of the 11th is from 23:30, late enough to show whether an end
    // date covers its whole day.
    const QDate d10(2026, 3, 10), d11(2026, 3, 11), d12(2026, 3, 12);
    return {
        {"Message-ID: <m1@x>\r\nFrom: =?ISO-8859-1?Q?J=F6rg_M=FCller?= <jm@x>\r\nTo: a@x\r\n"
         "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe_aus_K=C3=B6ln?=\r\n" + dateLine(QDateTime(d10, QTime(10, 0)))
             + "\r\nHallo\r\n", 0, false},
        {"Message-ID: <m2@x>\r\nFrom: anna@x\r\nTo: bob@x\r\nSubject: Rechnung\r\n" + dateLine(QDateTime(d11, QTime(23, 30)))
             + "\r\nIhre Kontonummer steht unten.\r\n", 1, false},
        {"Message-ID: <m3@x>\r\nFrom: carl@x\r\nTo: a@x\r\nSubject: Anhang\r\nX-Custom: Besonders\r\n"
             + dateLine(QDateTime(d12, QTime(8, 0))) + "\r\nText\r\n", 24, false},
        {"Message-ID: <m4@x>\r\nFrom: =?UTF-8?Q?J=C3=B6rg_M=C3=BCller?= <jm@x>\r\nSubject: gelöscht\r\n"
             + dateLine(QDateTime(d10, QTime(9, 0))) + "\r\nKontonummer\r\n", 0, true},
        {"Message-ID: <m5@x>\r\nFrom: dora@x\r\nTo: a@x\r\nSubject: Etikett\r\n" + dateLine(QDateTime(d12, QTime(9, 0)))
             + "\r\nText\r\n", 1, false},
    };
}

class SearchTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        FolderTree = &tree;
        // The search keeps its root folder in this global; cleared, it makes the first search of a
        // test create the root in this test's tree.
        SearchRootNode = nullptr;
        folder = addFolder(nullptr, "Ablage", "Ablage");
    }
    void TearDown() override
    {
        // The result folders hang in the same tree as the searched folder, so every node is
        // visited and not just the fixture's own.
        for (TTreeNode *node = tree.getFirstNode(); node; node = node->getNext())
            FreeFolderIndex(node->data());
        // Both globals are cleared before the base class clears up, so that no pointer into this
        // tree reaches the next test.
        SearchRootNode = nullptr;
        FolderTree = nullptr;
        StoreFixture::TearDown();
    }

    // The subjects (decoded) of the hits of one search.
    QSet<QString> hits(const TSearchCriteria &criteria)
    {
        TAdvancedSearch search;
        // Each call makes a new search object, so the running number is kept in the fixture.
        search.SearchCount = count++;
        search.Criteria = criteria;
        search.StartFind(folder);
        QSet<QString> subjects;
        // A search without hits leaves no result folder, which counts as the empty set here.
        if (!search.ResultNode)
            return subjects;
        TMailIndex *result = MailIndexOf(search.ResultNode->data());
        result->forEachEntry([&](const TMIdx &e) {
            // A set ignores the order of the hits. The subjects of the fixture mails all differ,
            // so it hides no hit.
            subjects.insert(HeaderBytesToText(e.text(TMIdx::Subject)));
            // Each entry of a result names the folder it was found in.
            EXPECT_EQ(e.text(TMIdx::Spare), QByteArray("Ablage"));
        });
        return subjects;
    }

    // The label lives in the index, not in the message text. It is set once, so the second run of
    // the table also needs the rebuild to carry it over.
    void markLabel()
    {
        TMailIndex *index = MailIndexOf(folder->data());
        index->SetEntryMark(index->FindEntryByMessageId(QStringLiteral("<m5@x>")), 3);
    }

    void checkTable()
    {
        const QString greeting = QStringLiteral("Grüße aus Köln");
        // Sets one text field through a member pointer and leaves the rest at its defaults, so a
        // case tests one criterion alone.
        auto text = [](QString TSearchCriteria::*field, const char *value) {
            TSearchCriteria c;
            c.*field = QString::fromUtf8(value);
            return c;
        };
        // Both limits are given as midnight, yet the end day counts in full: with the 11th as the
        // end, the mail of 23:30 is a hit and that of the 12th at 8:00 is not.
        auto dates = [](bool fromOn, QDate from, bool toOn, QDate to) {
            TSearchCriteria c;
            c.DateFromOn = fromOn;
            c.DateFrom = QDateTime(from, QTime(0, 0));
            c.DateToOn = toOn;
            c.DateTo = QDateTime(to, QTime(0, 0));
            return c;
        };
        // The label is needed twice, as part of the combined status value and as a criterion of
        // its own.
        auto status = [](bool unread, bool marked, bool attach, int label) {
            TSearchCriteria c;
            c.StatusCriterion = TSearchCriteria::statusOf(unread, marked, attach, label);
            c.Label = label;
            return c;
        };
        // Unread finds m1 alone: its status is 0, m2 and m5 have 1, and m3 has 24, which is 8 and
        // 16 together and not taken. With label 3 asked for as well, unread no longer counts, and
        // m5 is found in spite of its status 1.
        const struct {
            const char *what;
            TSearchCriteria criteria;
            QSet<QString> expected;
        } cases[] = {
            {"subject decoded, any case", text(&TSearchCriteria::Subject, "KÖLN"), {greeting}},
            {"sender decoded", text(&TSearchCriteria::From, "jörg müller"), {greeting}},
            {"recipients", text(&TSearchCriteria::To, "bob@"), {"Rechnung"}},
            {"body", text(&TSearchCriteria::Body, "kontonummer"), {"Rechnung"}},
            {"header lines", text(&TSearchCriteria::Header, "x-custom: besonders"), {"Anhang"}},
            {"nothing", text(&TSearchCriteria::Subject, "gibt es nicht"), {}},
            {"unread: 0, 8 or 16 only", status(true, false, false, 0), {greeting}},
            {"marked and attachment", status(false, true, true, 0), {"Anhang"}},
            {"unread with a label: the label only", status(true, false, false, 3), {"Etikett"}},
            {"any label", status(false, false, false, TSearchCriteria::LabelAll), {"Etikett"}},
            {"to the end of that day", dates(false, {}, true, QDate(2026, 3, 11)), {greeting, "Rechnung"}},
            {"from and to on one day", dates(true, QDate(2026, 3, 11), true, QDate(2026, 3, 11)), {"Rechnung"}},
            {"from a day on", dates(true, QDate(2026, 3, 12), false, {}), {"Anhang", "Etikett"}},
        };
        for (const auto &c : cases)
            EXPECT_EQ(hits(c.criteria), c.expected) << c.what;
    }

    TTreeNode *folder = nullptr;
    int count = 0;
};

} // namespace

TEST_F(SearchTest, CriteriaMatchTheShownValuesBeforeAndAfterARebuild)
{
    // Filed through the store's append, as the receive run does.
    for (const Fixture &mail : fixtureMails()) {
        // The position returned is the handle for deleting the mail again; a negative one means
        // that nothing was filed.
        const qint32 position = AddMailToOrdnerSized(folder->data(), mail.text, "konto", -1, mail.status);
        ASSERT_GE(position, 0);
        if (mail.deleted) {
            ASSERT_TRUE(DeleteMailItem(folder->data(), position, false));
        }
    }
    // Comes after the filing, as it looks up the entry of m5 in the index.
    markLabel();
    checkTable();
    RebuildFolderIndex(folder->data());
    // The rebuild keeps an entry for the deleted mail, so all five are counted although m4 is
    // never a hit.
    ASSERT_EQ(MailIndexOf(folder->data())->count(), 5);
    checkTable();
    // The searched folder never gets the source name.
    MailIndexOf(folder->data())->forEachEntry([](const TMIdx &e) { EXPECT_TRUE(e.text(TMIdx::Spare).isEmpty()); });
}

TEST_F(SearchTest, ResultFoldersAreNumberedAndTheirIndexReloads)
{
    QList<StoredMail> mails;
    for (const Fixture &mail : fixtureMails())
        mails.append({mail.deleted, mail.text, "konto", mail.status});
    writeFolder(root + "Ablage.ms1", mails);
    QStringList temp;
    QStringList *const savedTemp = TempFileList;
    // The search adds its files to this list. The old pointer is put back further down, because
    // the local list ends with the test.
    TempFileList = &temp;
    TAdvancedSearch search;
    search.Criteria.Subject = QStringLiteral("e");
    // The letter is in "Grüße aus Köln", "Rechnung" and "Etikett"; "Anhang" has none and m4 is
    // deleted.
    EXPECT_EQ(search.StartFind(), 3);
    TTreeNode *first = search.ResultNode;
    ASSERT_TRUE(first);
    // Cleared before each further search, so that the node read afterwards comes from that search.
    search.ResultNode = nullptr;
    search.Criteria.Subject = QStringLiteral("Rechnung");
    // Without an argument the whole tree is searched. The first result also lists "Rechnung", so
    // searching it would give 2.
    EXPECT_EQ(search.StartFind(), 1); // the first result folder is not searched again
    ASSERT_TRUE(SearchRootNode);
    // The root takes the number 0 and the results count on from 1.
    EXPECT_EQ(SearchRootNode->data()->sFileName, QStringLiteral("_Advanced_Search_7_0"));
    EXPECT_EQ(first->data()->sFileName, QStringLiteral("_Advanced_Search_7_1"));
    EXPECT_EQ(search.ResultNode->data()->sFileName, QStringLiteral("_Advanced_Search_7_2"));
    EXPECT_TRUE(first->data()->NotSaved);
    EXPECT_EQ(tree.selected(), search.ResultNode);

    // Freed and loaded again, a result index (which has no folder file) keeps its hits.
    FreeFolderIndex(first->data());
    EXPECT_EQ(MailIndexOf(first->data())->count(), 3);
    EXPECT_TRUE(temp.contains(root + "_Advanced_Search_7_1.idx"));
    EXPECT_TRUE(temp.contains(root + "_Advanced_Search_7_0.ms1"));
    TempFileList = savedTemp;

    search.ResultNode = nullptr;
    search.Criteria.Subject = QStringLiteral("gibt es nicht");
    EXPECT_EQ(search.StartFind(), 0);
    EXPECT_FALSE(search.ResultNode);
}

TEST_F(SearchTest, StopEndsTheSearchBetweenEntries)
{
    QList<StoredMail> mails;
    // All 300 subjects match, so only the stop can keep the number of hits below 300.
    for (int i = 0; i < 300; ++i)
        mails.append({false, "Subject: Nachricht " + QByteArray::number(i) + "\r\n\r\nx\r\n", "k", 0});
    writeFolder(root + "Ablage.ms1", mails);
    TAdvancedSearch search;
    search.Criteria.Subject = QStringLiteral("Nachricht");
    // The search calls this while it runs, and the first call already asks it to stop. How many
    // hits it has by then is left open: more than none, fewer than all.
    search.ProcessEvents = [&] { search.StopRequested = true; };
    const int found = search.StartFind(folder);
    EXPECT_GT(found, 0);
    EXPECT_LT(found, 300);
}

// Result folders live for one run: their index files go at the end, and a run that ended without that
// (a crash) leaves no hits of its own in the next run's result folder of the same name.
TEST_F(SearchTest, ResultFilesGoAtTheEndAndAnOldOneIsNotReadIntoANewResult)
{
    QList<StoredMail> mails;
    for (const Fixture &mail : fixtureMails())
        mails.append({mail.deleted, mail.text, "konto", mail.status});
    writeFolder(root + "Ablage.ms1", mails);
    // A previous run's result "_Advanced_Search_7_1" holding the hit "Anhang" (hand-made entry).
    QByteArray old = "FIDX2";
    auto put32 = [&old](qint32 v) { old.append(reinterpret_cast<const char *>(&v), 4); };
    // The fields follow in file order: position 0, not deleted, status 24, size 100, mark 0, then
    // the date as an 8-byte double.
    put32(0);
    old.append('\0');
    put32(24);
    put32(100);
    put32(0);
    const double date = 46000;
    old.append(reinterpret_cast<const char *>(&date), 8);
    // Nine strings, as an entry needs. The third is the subject, so "Alter Treffer" would turn up
    // among the hits if this file were read; the last is the source folder.
    for (const QByteArray &text : {QByteArray("<m3@x>"), QByteArray("konto"), QByteArray("Alter Treffer"), QByteArray("carl@x"),
                                   QByteArray(), QByteArray(), QByteArray(), QByteArray(), QByteArray("Ablage")}) {
        put32(qint32(text.size()));
        old.append(text);
    }
    {
        // The block ends the life of the file object, which closes the file, so the entry is on
        // disk before the search starts.
        QFile file(root + "_Advanced_Search_7_1.idx");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }

    TAdvancedSearch search;
    search.Criteria.Subject = QStringLiteral("Rechnung");
    EXPECT_EQ(search.StartFind(), 1);
    ASSERT_TRUE(search.ResultNode);
    // The new result must have the very name of the old file, or the check of the subjects would
    // prove nothing.
    EXPECT_EQ(search.ResultNode->data()->sFileName, QStringLiteral("_Advanced_Search_7_1"));
    QStringList subjects;
    MailIndexOf(search.ResultNode->data())->forEachEntry([&](const TMIdx &e) { subjects << e.textString(TMIdx::Subject); });
    EXPECT_EQ(subjects, QStringList{QStringLiteral("Rechnung")});

    search.ResultNode = nullptr;
    search.Criteria.Subject = QStringLiteral("Anhang");
    EXPECT_EQ(search.StartFind(), 1);
    ASSERT_TRUE(search.ResultNode);
    // The mark leaves the second result's index changed, so that freeing it below has something it
    // could write.
    MailIndexOf(search.ResultNode->data())->SetEntryMark(MailIndexOf(search.ResultNode->data())->entry(0), 2);

    // The files go while the result indexes are still loaded; freeing those afterwards must not
    // bring a file back.
    DeleteSearchResultFiles();
    for (TTreeNode *node = tree.getFirstNode(); node; node = node->getNext())
        FreeFolderIndex(node->data()); // freeing a changed result index writes nothing
    EXPECT_EQ(QDir(root).entryList({QStringLiteral("_Advanced_Search_7*")}, QDir::Files), QStringList());
    // The index of the searched folder is no result file and has to stay.
    EXPECT_TRUE(QFile::exists(root + "Ablage.idx"));
}

// The search root belongs to one tree: a tree freed or replaced (a restore, a change of user) takes it
// along, and the next search makes its root in the tree that is current then.
TEST_F(SearchTest, TheSearchRootGoesWithItsTree)
{
    QList<StoredMail> mails;
    for (const Fixture &mail : fixtureMails())
        mails.append({mail.deleted, mail.text, "konto", mail.status});
    writeFolder(root + "Ablage.ms1", mails);
    // Gives the result node for exactly one hit, else null. The node belongs to the tree and so
    // outlives the search object.
    auto findIn = [](TTreeNode *scope) {
        TAdvancedSearch search;
        search.Criteria.Subject = QStringLiteral("Rechnung");
        return search.StartFind(scope) == 1 ? search.ResultNode : nullptr;
    };
    // Makes the given tree the current one, adds a node for the same folder file and searches
    // that. The node's index is freed here, because TearDown visits only the fixture's tree.
    const auto searchIn = [&](TFolderTree &other) {
        FolderTree = &other;
        TTreeNode *ablage = other.addTop(QStringLiteral("Ablage"));
        ablage->setData(NewOrdnerData());
        ablage->data()->sFileName = QStringLiteral("Ablage");
        TTreeNode *result = findIn(ablage);
        FreeFolderIndex(ablage->data());
        return result;
    };

    ASSERT_TRUE(findIn(folder));
    ASSERT_TRUE(SearchRootNode);
    EXPECT_EQ(SearchRootNode->tree(), &tree);

    // Replaced while the old tree lives on: the new root is made in the new tree.
    TFolderTree second;
    TTreeNode *result = searchIn(second);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->tree(), &second);
    ASSERT_TRUE(SearchRootNode);
    EXPECT_EQ(SearchRootNode->tree(), &second);
    // The three are the folder, the search root and the first result.
    EXPECT_EQ(tree.totalCount(), 3) << "nothing added to the tree that is no longer shown";

    // Freed: nothing points into it afterwards.
    {
        TFolderTree third;
        ASSERT_TRUE(searchIn(third));
        ASSERT_TRUE(SearchRootNode);
        // The indexes are freed while the nodes still exist, and the current tree is set back
        // before the closing brace ends this one.
        for (TTreeNode *node = third.getFirstNode(); node; node = node->getNext())
            FreeFolderIndex(node->data());
        FolderTree = &tree;
    }
    EXPECT_FALSE(SearchRootNode) << "a root in a freed tree";
    // The result made in the second tree still has its index loaded, and TearDown does not reach
    // it.
    for (TTreeNode *node = second.getFirstNode(); node; node = node->getNext())
        FreeFolderIndex(node->data());
}
