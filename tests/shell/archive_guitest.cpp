// "In Archivordner" in a local folder, driven through the window's action: the folder files are read
// back by Python, independently of the store's own reader.
#include "support/TestTime.h"
#include "ShellRoadFixture.h"
#include "ShellTestEnv.h"
#include "../store/MailRootFixture.h"

#include "core/FolderTree.h"
#include "core/ListViewGroups.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "shell/list/MailListPane.h"
#include "shell/actions/ArchiveActions.h"
#include "shell/tree/FolderTreePane.h"
#include "store/CopyThreads.h"
#include "store/MailFolder.h"
#include "store/MailList.h"
#include "store/MailListModel.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTreeView>

namespace {


// Runs the archive action in a real window over a mail root with three inbox messages. SetUp
// stores the messages before the inbox is opened, the tests pick them by number through select,
// and records reads the folder files back from disk, so that a result is judged by the stored
// bytes and not only by the list. The window, the tree and the global node pointers refer to one
// another, so TearDown takes them apart in a fixed order.
class Archive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.writeOptions("DoLastNode=0\r\n");
        env.openOptions();
        w = env.openWindow();
        ASSERT_TRUE(w);
        tree = std::make_unique<TFolderTree>();
        // The global is a plain pointer to the tree this fixture owns; TearDown sets it to null
        // before the tree is destroyed.
        FolderTree = tree.get();
        w->treePane()->setTree(tree.get());
        w->treePane()->ReadOrdnerVersion4();
        ASSERT_TRUE(NodeInbox && NodeAblage);
        // positions[n] belongs to kSubjects[n], so select({0, 2}) means "Eins" and "Drei".
        for (int i = 0; i < 3; ++i)
            positions << AddMailToOrdner(OrdnerDataOf(NodeInbox), datedMessage(kSubjects[i], i), QStringLiteral("K"), 0,
                                         nullptr, 1);
        ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
        ASSERT_EQ(MailList->count(), 3);
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a failed assertion in SetUp, so the window can be
        // null here. The list and the tree pane let go of the folders while the tree still exists.
        if (w) {
            w->listPane()->model().clear();
            w->treePane()->setTree(nullptr);
        }
        FolderTree = nullptr;
        // These globals point at nodes of the tree; left set, they would dangle in the next test
        // once the tree is gone.
        for (TTreeNode **n : {&NodeLocalFolders, &NodeInbox, &NodeOutbox, &NodeSent, &NodeDeleted, &NodeDrafts,
                              &NodeAblage, &NodeArchivedFolders, &NodeBackupFolders})
            *n = nullptr;
        tree.reset();
        w.reset();
        LastDeletedMail = {};
    }

    QAction *archive() { return w->findChild<QAction *>(QStringLiteral("cInFolderArchiv9")); }
    TMailListPane *list() { return w->listPane(); }
    // Goes from the stored position to the model's row and then through the proxy, because the
    // view's rows need not be in the model's order. Select without Clear adds each row to those
    // before it.
    void select(std::initializer_list<int> which)
    {
        QItemSelectionModel *sel = list()->view()->selectionModel();
        sel->clearSelection();
        for (int n : which) {
            const int row = MailList->model().rowOfPosition(positions[n]);
            const QModelIndex idx = list()->proxy()->mapFromSource(MailList->model().index(row, 0));
            sel->setCurrentIndex(idx, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // Deleted records are returned too, with their mark first, so a test can tell a marked message
    // from one that is gone from the file.
    std::vector<std::pair<int, QString>> records(TTreeNode *node)
    {
        std::vector<std::pair<int, QString>> out;
        for (const FolderFileRecord &r : readFolderFileRecords(GetFolderFilePath(node)))
            out.emplace_back(r.deleted, QString::fromLatin1(r.text));
        return out;
    }
    // Returns every match and not just the first, so that a folder added twice shows up as a size
    // of 2.
    std::vector<TTreeNode *> archiveNodes()
    {
        std::vector<TTreeNode *> out;
        for (TTreeNode *n = NodeAblage->getFirstChild(); n; n = n->getNextSibling())
            // The caption gains the message count; the folder's own name stays.
            if (OrdnerDataOf(n) && OrdnerDataOf(n)->sOrgText.compare(QStringLiteral("Archivordner"), Qt::CaseInsensitive) == 0)
                out.push_back(n);
        return out;
    }

    static constexpr const char *kSubjects[3] = {"Eins", "Zwei", "Drei"};
    // Members are destroyed in reverse order, so the environment and the mail root outlive the
    // window and the tree.
    ShellTestEnv env;
    ScopedMailRoot root;
    std::unique_ptr<TfmBrisel> w;
    std::unique_ptr<TFolderTree> tree;
    QList<qint32> positions;
};

} // namespace

TEST_F(Archive, TwoSelectedMoveIntoOneArchiveFolderAndTheOriginalsAreMarkedAfterTheCopy)
{
    ASSERT_TRUE(archive());
    list()->view()->selectionModel()->clearSelection();
    EXPECT_FALSE(archive()->isEnabled());
    select({0, 2});
    EXPECT_TRUE(archive()->isEnabled());

    archive()->trigger();
    const auto made = archiveNodes();
    ASSERT_EQ(made.size(), 1u);
    TTreeNode *folder = made[0];
    EXPECT_EQ(NodeAblage->getFirstChild(), folder);
    EXPECT_EQ(folder->imageIndex(), 15);
    EXPECT_EQ(folder->selectedIndex(), 9);
    EXPECT_TRUE(QFileInfo(GetFolderFilePath(folder)).fileName().startsWith(QStringLiteral("Archivordner")));
    // In the tree file at once, before the copies go in: a crash or a backup meanwhile keeps it.
    EXPECT_TRUE(SavedTreeFolderNames().contains(QStringLiteral("Archivordner")))
        << SavedTreeFolderNames().join(u',').toStdString();
    // The copies can still be running when trigger returns. A counter of zero is not enough: the
    // event loop must also handle what their end posted before the source file and the list are
    // checked.
    ASSERT_TRUE(waitScaled([] { return CopyThreadRunning.load() == 0; }, 10000));
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("what the copies' end posted to be handled")));

    const auto copies = records(folder);
    ASSERT_EQ(copies.size(), 2u);
    for (const auto &[deleted, text] : copies)
        EXPECT_EQ(deleted, 0);
    // Either copy may come first in the file, so each text is looked for in both records.
    EXPECT_TRUE(copies[0].second.contains(QStringLiteral("Text Drei")) || copies[1].second.contains(QStringLiteral("Text Drei")));
    EXPECT_TRUE(copies[0].second.contains(QStringLiteral("Text Eins")) || copies[1].second.contains(QStringLiteral("Text Eins")));
    const auto source = records(NodeInbox);
    // The moved originals stay in the file as marked records: still three, with 0 and 2 marked and
    // 1 live, while the list drops from 3 rows to 1.
    ASSERT_EQ(source.size(), 3u);
    EXPECT_NE(source[0].first, 0);
    EXPECT_EQ(source[1].first, 0);
    EXPECT_NE(source[2].first, 0);
    EXPECT_EQ(MailList->count(), 1);

    // A second run (the name in other case) finds the folder instead of adding one.
    TTreeNode *again = TArchiveActions::FindOrAddArchiveFolder(QStringLiteral("ARCHIVORDNER"));
    // Compares the node itself, as an equal name alone would also fit a second folder.
    EXPECT_EQ(again, folder);
    EXPECT_EQ(archiveNodes().size(), 1u);
}

TEST_F(Archive, NewFolderStartsAsAnEmptyFileBesideAnOlderFileOfTheSameName)
{
    // A stray file of the name takes the plain file name: the new folder gets a numbered one.
    QFile stray(GetMailRootFolder() + QStringLiteral("Archivordner.ms1"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.write("alt");
    // Closing writes the three bytes out, so the file is complete on disk before the folder looks
    // for a free name.
    stray.close();
    TTreeNode *folder = TArchiveActions::FindOrAddArchiveFolder(QStringLiteral("Archivordner"));
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->parent(), NodeAblage);
    const QFileInfo file(GetFolderFilePath(folder));
    EXPECT_NE(file.fileName(), QStringLiteral("Archivordner.ms1"));
    EXPECT_TRUE(file.exists());
    // Size 0 shows that the new folder did not take over the old content; the stray file's
    // unchanged 3 bytes show that it was neither emptied nor appended to.
    EXPECT_EQ(file.size(), 0);
    EXPECT_EQ(QFileInfo(stray).size(), 3);
}
