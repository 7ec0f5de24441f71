// "Löschen", "Sofort löschen" and "Widerrufen" in local folders, driven through the window's actions:
// the folder files are read back by Python, independently of the store's own reader.
#include "support/TestTime.h"
#include "ShellTestEnv.h"
#include "ShellRoadFixture.h"
#include "../store/MailRootFixture.h"

#include "core/FolderTree.h"
#include "shell/frame/ToolbarPager.h"
#include "core/ListViewGroups.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/WindowMessages.h"
#include "shell/actions/SearchResults.h"
#include "shell/base/SearchHits.h"
#include "shell/list/MailListPane.h"
#include "shell/tree/FolderTreePane.h"
#include "store/AdvancedSearch.h"
#include "store/CopyThreads.h"
#include "store/MailFolder.h"
#include "store/MailList.h"
#include "store/MailListModel.h"
#include "transport/HandleLeaveOnServer.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QToolBar>
#include <QTreeView>

namespace {

using Record = FolderFileRecord;

// Runs delete, direct delete and undo in a real window over a temporary mail root, and compares
// the rows in the list with the records in the inbox and trash files. SetUp files three messages
// and keeps their record positions, so tests can name them 0 to 2 whatever order the list shows. A
// dialog hook records the questions and answers them from "answer" and "tick", which a test sets
// before it triggers an action. Copying to the trash runs in the background, so waitForCopies()
// comes between an action and a look at the files.
class Delete : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the window opens, so that a question during its start would be answered here
        // too instead of blocking the run.
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            questions.push_back(q);
            // While the question is open the delete is under way: no second one by its shortcut.
            QAction *del = action("cDelete");
            // The flag is combined with its old value, so one question asked in the wrong state
            // leaves it false for the rest of the test.
            busyWhileAsking = busyWhileAsking && DeletingMails.load() && del && del->shortcut().isEmpty();
            return DialogAnswer{answer, tick, {}};
        });
        ASSERT_TRUE(openWindowOnTree(env, "DoLastNode=0\r\n", w, tree));
        ASSERT_TRUE(NodeInbox && NodeDeleted);
        for (int i = 0; i < 3; ++i)
            positions << AddMailToOrdner(OrdnerDataOf(NodeInbox), datedMessage(kSubjects[i], i), QStringLiteral("K"), 0,
                                         nullptr, 1);
        ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
        ASSERT_EQ(MailList->count(), 3);
    }
    void TearDown() override
    {
        // The window is detached while it and the tree both still exist, then the tree goes, then
        // the window.
        detachTree(w.get());
        tree.reset();
        w.reset();
        // The last deleted mail and the accounts are globals; left set, they would reach into the
        // next test of the same process.
        LastDeletedMail = {};
        Konten.clear();
        FreeHandleLeaveOnServer();
        // The hook captured this fixture, so it must be gone before the fixture is destroyed.
        NkDlg::setTestHook({});
    }

    QAction *action(const char *name) { return w->findChild<QAction *>(QString::fromLatin1(name)); }
    TMailListPane *list() { return w->listPane(); }
    // A row of the source model, not of the sorted view. It is looked up anew at each call because
    // rows move up when others are deleted, while the positions stay.
    int rowOf(int n) { return MailList->model().rowOfPosition(positions[n]); }
    void select(std::initializer_list<int> which)
    {
        QItemSelectionModel *sel = list()->view()->selectionModel();
        sel->clearSelection();
        for (int n : which) {
            const QModelIndex idx = list()->proxy()->mapFromSource(MailList->model().index(rowOf(n), 0));
            // Select without Clear adds to the selection, and the current row follows: after
            // select({0, 1}) both rows are selected and "Zwei" is the current one.
            sel->setCurrentIndex(idx, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    QString currentSubject()
    {
        const int row = list()->currentRow();
        return row < 0 ? QString() : MailList->model().text(row, 2);
    }
    std::vector<Record> records(TTreeNode *node)
    {
        return readFolderFileRecords(GetFolderFilePath(node));
    }
    // One entry per record in file order. A deleted message keeps its record and just has its byte
    // set, so the size stays the same: with the first two of three deleted the result is {1, 1,
    // 0}.
    std::vector<int> deletedBytes(TTreeNode *node)
    {
        std::vector<int> out;
        for (const Record &r : records(node))
            out.push_back(r.deleted);
        return out;
    }
    void waitForCopies()
    {
        // (Qt's QTRY macros would return silently on a timeout under gtest.)
        EXPECT_TRUE(waitScaled([] { return CopyThreadRunning.load() == 0; }, 10000));
        EXPECT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the list's update after the job")));
    }

    static constexpr const char *kSubjects[3] = {"Eins", "Zwei", "Drei"};
    // env and root are declared before the window and the tree and so are destroyed after them,
    // which keeps the folders in place as long as something may use them.
    ShellTestEnv env;
    ScopedMailRoot root;
    std::unique_ptr<TfmBrisel> w;
    std::unique_ptr<TFolderTree> tree;
    QList<qint32> positions;
    std::vector<DialogQuestion> questions;
    int answer = mrYes;
    bool tick = false;
    bool busyWhileAsking = true;
};

} // namespace

TEST_F(Delete, TwoOfThreeGoToTheTrashAndTheLastCanBeUndone)
{
    select({0, 1});
    action("cDelete")->trigger();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].kind, DialogQuestion::Kind::MessageWithCheck);
    EXPECT_EQ(questions[0].title, QStringLiteral("Bestätigung"));
    EXPECT_EQ(questions[0].text, QStringLiteral("Wollen Sie die Nachricht(en) löschen?"));
    // The rows go at once; the next message is selected a turn of the event loop later.
    EXPECT_EQ(MailList->count(), 1);
    EXPECT_EQ(currentSubject(), QString());
    EXPECT_TRUE(waitScaled([this] { return !currentSubject().isEmpty(); }, 2000));
    EXPECT_EQ(currentSubject(), QStringLiteral("Drei"));
    EXPECT_TRUE(busyWhileAsking);
    EXPECT_FALSE(DeletingMails.load());
    EXPECT_EQ(action("cDelete")->shortcut(), QKeySequence(Qt::Key_Delete));
    waitForCopies();

    // waitForCopies() came first because the rows leave the list before the files are finished.
    EXPECT_EQ(deletedBytes(NodeInbox), (std::vector<int>{1, 1, 0}));
    const std::vector<Record> trash = records(NodeDeleted);
    ASSERT_EQ(trash.size(), 2u);
    // A set, since the order in which the two copies reach the trash is not part of what is
    // checked.
    QSet<QByteArray> texts;
    for (const Record &r : trash) {
        EXPECT_EQ(r.deleted, 0);
        EXPECT_EQ(r.status, 1);
        texts.insert(r.text);
    }
    EXPECT_EQ(texts, (QSet<QByteArray>{datedMessage("Eins", 0), datedMessage("Zwei", 1)}));

    // "Widerrufen" brings back one of the two and selects it; its copy stays in the trash.
    // The start page offers it beside "Löschen" and "Sofort löschen"; a screenshot on request.
    QToolBar *start = w->MenuPager->page(w->MenuPager->pageIndex(QStringLiteral("PageStart")));
    ASSERT_TRUE(start);
    const QList<QAction *> onPage = start->actions();
    EXPECT_EQ(onPage.indexOf(action("cDeleteDirect")), onPage.indexOf(action("cDelete")) + 1);
    EXPECT_EQ(onPage.indexOf(action("cWiderrufen")), onPage.indexOf(action("cDelete")) + 2);
    if (const QString folder = qEnvironmentVariable("TOLVAR_SCREENSHOT"); !folder.isEmpty())
        w->grab().save(QDir(folder).filePath(QStringLiteral("delete.png")));
    ASSERT_TRUE(action("cWiderrufen")->isEnabled());
    action("cWiderrufen")->trigger();
    // One undo uses up the offer, although the other message of the pair is still deleted.
    EXPECT_FALSE(action("cWiderrufen")->isEnabled());
    const std::vector<int> after = deletedBytes(NodeInbox);
    ASSERT_EQ(after.size(), 3u);
    // Either of the two may come back, so the sum is checked: {0, 1, 0} and {1, 0, 0} both pass,
    // {0, 0, 0} would mean that both returned.
    EXPECT_EQ(after[0] + after[1], 1);
    EXPECT_EQ(after[2], 0);
    EXPECT_EQ(MailList->count(), 2);
    // The byte that is 0 again tells which message returned: with {1, 0, 0} the selected subject
    // must be "Zwei".
    EXPECT_EQ(currentSubject(), QString::fromLatin1(kSubjects[after[0] == 0 ? 0 : 1]));
    EXPECT_EQ(records(NodeDeleted).size(), 2u);
}

TEST_F(Delete, NoDeletesNothingAndTheBoxSwitchesTheQuestionOff)
{
    select({1});
    answer = mrNo;
    // The tick is given together with "Nein": the refusal stops the delete, yet the choice not to
    // be asked again is still stored, in States and in the options file.
    tick = true;
    action("cDelete")->trigger();
    EXPECT_EQ(questions.size(), 1u);
    waitForCopies();
    EXPECT_EQ(MailList->count(), 3);
    EXPECT_EQ(deletedBytes(NodeInbox), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(records(NodeDeleted).empty());
    EXPECT_FALSE(States.AskDelete);
    EXPECT_TRUE(env.readFile(QStringLiteral("Options9.ini")).contains("Ask Delete=0"));

    // Without the question the next delete runs at once.
    select({1});
    action("cDelete")->trigger();
    // Still the one question from before, so this delete asked nothing.
    EXPECT_EQ(questions.size(), 1u);
    waitForCopies();
    EXPECT_EQ(deletedBytes(NodeInbox), (std::vector<int>{0, 1, 0}));
    ASSERT_EQ(records(NodeDeleted).size(), 1u);
    EXPECT_EQ(records(NodeDeleted)[0].text, datedMessage("Zwei", 1));
}

TEST_F(Delete, DirectAndInTheTrashAreForGood)
{
    // "Sofort löschen": the plain question, no copy.
    select({2});
    action("cDeleteDirect")->trigger();
    ASSERT_EQ(questions.size(), 1u);
    // Message instead of MessageWithCheck: the direct delete offers no box to switch its question
    // off.
    EXPECT_EQ(questions[0].kind, DialogQuestion::Kind::Message);
    EXPECT_EQ(questions[0].text, QStringLiteral("Wollen Sie die Nachricht(en) löschen?"));
    waitForCopies();
    EXPECT_EQ(deletedBytes(NodeInbox), (std::vector<int>{0, 0, 1}));
    EXPECT_TRUE(records(NodeDeleted).empty());
    EXPECT_EQ(MailList->count(), 2);

    // In "gelöschte Mails" the question says "unwiderruflich" and nothing is copied anywhere.
    select({0});
    action("cDelete")->trigger();
    waitForCopies();
    ASSERT_TRUE(w->treePane()->selectNode(NodeDeleted));
    ASSERT_EQ(MailList->count(), 1);
    // select() cannot be used here, as its positions belong to records of the inbox file; the
    // trash has one row, so row 0 is named directly.
    MailList->setSelected(0, true);
    list()->SelectMailItem(0);
    // Drops the question of the delete from the inbox, so that questions[0] is the one asked in
    // the trash.
    questions.clear();
    action("cDelete")->trigger();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, QStringLiteral("Wollen Sie die Nachricht(en) unwiderruflich löschen?"));
    waitForCopies();
    EXPECT_EQ(MailList->count(), 0);
    EXPECT_EQ(deletedBytes(NodeDeleted), (std::vector<int>{1}));
    // "Eins" went by way of the trash and "Drei" directly; emptying the trash did not touch the
    // inbox again.
    EXPECT_EQ(deletedBytes(NodeInbox), (std::vector<int>{1, 0, 1}));
}

TEST_F(Delete, AFailedCopyKeepsTheOriginalsAndSaysSo)
{
    // The trash's folder file cannot be written: a folder stands in its place.
    const QString trash = GetFolderFilePath(NodeDeleted);
    QFile::remove(trash);
    // A folder cannot be opened as a file for writing, not even by root, for whom a mere lack of
    // permissions would not make the copy fail.
    ASSERT_TRUE(QDir().mkpath(trash));
    select({0, 2});
    action("cDelete")->trigger();
    waitForCopies();
    // questions[0] is the confirmation. The error is reported later through the event loop, hence
    // the wait for a second entry.
    ASSERT_TRUE(waitScaled([this] { return questions.size() >= 2; }, 5000));
    EXPECT_EQ(questions[1].type, MsgDlgType::Error);
    EXPECT_TRUE(questions[1].text.contains(QStringLiteral("nicht in den Ordner \"gelöschte Mails\" kopiert")))
        << questions[1].text.toStdString();
    // The inbox shows no deleted byte and the list has its three rows, so a failed copy costs no
    // message.
    EXPECT_EQ(deletedBytes(NodeInbox), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(MailList->count(), 3);
    EXPECT_FALSE(action("cWiderrufen")->isEnabled());
    QDir(trash).removeRecursively();
}

TEST_F(Delete, AnAccountThatLeavesMailOnTheServerForgetsTheDeletedOnes)
{
    TKonto k;
    k.AccountName = QStringLiteral("K");
    k.LeaveOnServer = true;
    // The name is the one SetUp filed the messages under; it ties them to this account and to its
    // K.ids.
    Konten = {k};
    env.writeFile(QStringLiteral("K.ids"), "<0@example.org>\r\n<1@example.org>\r\n<2@example.org>\r\n");
    // One to "gelöschte Mails", one for good; the third stays known.
    select({0});
    action("cDelete")->trigger();
    waitForCopies();
    select({1});
    action("cDeleteDirect")->trigger();
    EXPECT_EQ(deletedBytes(NodeInbox), (std::vector<int>{1, 1, 0}));
    FreeHandleLeaveOnServer(); // writes what changed
    EXPECT_EQ(env.readFile(QStringLiteral("K.ids")), QByteArray("<2@example.org>\r\n"));
}

// A search result's rows stand for messages of other folders: "Löschen" and "Sofort löschen" are off
// there, also by key; nothing is asked or deleted, and no folder file of the result is left behind.
TEST_F(Delete, ASearchResultOffersNoDelete)
{
    InstallSearchResults(w.get());
    TAdvancedSearch search;
    search.Criteria.Subject = QStringLiteral("Zwei");
    ASSERT_EQ(search.StartFind(), 1);
    TTreeNode *hits = search.ResultNode;
    ASSERT_TRUE(IsSearchResultFolder(hits));
    ASSERT_TRUE(w->treePane()->selectNode(hits));
    // The result is listed through the event loop, so both the folder and the row count must fit
    // before a row is selected.
    ASSERT_TRUE(waitScaled([&] { return MailList->folder() == hits && MailList->count() == 1; }, 5000));
    MailList->setSelected(0, true);
    list()->SelectMailItem(0);
    ASSERT_EQ(currentSubject(), QStringLiteral("Zwei"));
    EXPECT_FALSE(action("cDelete")->isEnabled());
    EXPECT_FALSE(action("cDeleteDirect")->isEnabled());
    for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        list()->view()->setFocus();
        QTest::keyClick(list()->view(), Qt::Key_Delete, mods);
        // Waiting after each key gives a delete wrongly started by it the time to reach the files
        // checked below.
        waitForCopies();
    }
    // gtest evaluates the streamed part only on failure, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(questions.empty()) << questions.front().text.toStdString();
    EXPECT_EQ(deletedBytes(NodeInbox), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(records(NodeDeleted).empty());
    const QDir mailFolder(GetMailRootFolder());
    // The pattern is limited to *.ms* because other files of the search may still exist now; after
    // DeleteSearchResultFiles() the check below allows no file with this prefix.
    EXPECT_TRUE(mailFolder.entryList({QStringLiteral("_Advanced_Search_*.ms*")}, QDir::Files).isEmpty())
        << mailFolder.entryList(QDir::Files).join(u' ').toStdString();

    // Elsewhere both are there again.
    ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
    select({1});
    EXPECT_TRUE(action("cDelete")->isEnabled());
    EXPECT_TRUE(action("cDeleteDirect")->isEnabled());
    DeleteSearchResultFiles();
    EXPECT_TRUE(mailFolder.entryList({QStringLiteral("_Advanced_Search_*")}, QDir::Files).isEmpty())
        << mailFolder.entryList(QDir::Files).join(u' ').toStdString();
}
