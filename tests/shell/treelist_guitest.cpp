// The folder tree pane and the message list, driven in an offscreen main window.
#include "support/TestTime.h"
#include "support/NextDialog.h"
#include "support/TestShots.h"
#include "support/XFrame.h"
#include "support/Eventually.h"
#include "support/FileSizeLimit.h"
#include "ShellRoadFixture.h"
#include "ShellTestEnv.h"
#include "../store/MailRootFixture.h"

#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/ListViewGroups.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "calendar/notes/TfmMainNotes8.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/list/ListSorting.h"
#include "shell/pages/CalendarPage.h"
#include "shell/pages/NotesPage.h"
#include "shell/settings/SettingsPage.h"
#include "shell/list/MailListPane.h"
#include "shell/tree/FolderTreeModel.h"
#include "shell/tree/FolderTreePane.h"
#include "core/FileTools.h"
#include "store/CopyThreads.h"
#include "store/FolderTreeFile.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/MailListModel.h"
#include "store/MoveJournal.h"
#include "store/OrdnerFile.h"
#include "store/TreeWalks.h"
#include "store/ZipRestore.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QScrollBar>
#include <QSet>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QtEndian>

#include <cstdio>
#include <cstring>

namespace {

// A window with its tree pane and list on a fresh mail folder; the tree is loaded by the test.
class TreeEnv
{
public:
    TreeEnv()
    {
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            questions << q.text;
            DialogAnswer a;
            a.result = answer;
            return a;
        });
    }
    ~TreeEnv()
    {
        detachTree(w.get());
        tree.reset();
        w.reset();
        NkDlg::setTestHook({});
    }
    void open(const QByteArray &options = {})
    {
        ASSERT_TRUE(openWindowOnTree(env, "DoLastNode=0\r\n" + options, w, tree, {}, false));
    }
    void load() { w->treePane()->ReadOrdnerVersion4(); }
    TFolderTreePane *pane() const { return w->treePane(); }
    TMailListPane *list() const { return w->listPane(); }

    QStringList captions() const
    {
        QStringList out;
        for (TTreeNode *n = tree->getFirstNode(); n; n = n->getNext())
            out << n->text();
        return out;
    }
    // The list as shown: group headers in brackets, then the first column of each row.
    QStringList shown(int column = 0) const
    {
        QStringList out;
        TGroupedListModel *proxy = list()->proxy();
        for (int top = 0; top < proxy->rowCount(); ++top) {
            const QModelIndex t = proxy->index(top, 0);
            if (proxy->isGroupHeader(t)) {
                out << QLatin1Char('[') + t.data().toString() + QLatin1Char(']');
                for (int r = 0; r < proxy->rowCount(t); ++r)
                    out << list()->model().text(proxy->mapToSource(proxy->index(r, 0, t)).row(), column);
            } else {
                out << list()->model().text(proxy->mapToSource(t).row(), column);
            }
        }
        return out;
    }

    ShellTestEnv env;
    std::unique_ptr<TfmBrisel> w;
    std::unique_ptr<TFolderTree> tree;
    QStringList questions;
    int answer = mrNo;
};

QByteArray message(const QByteArray &from, const QByteArray &subject, int daysAgo, int id, int minutesAgo = 0)
{
    const QByteArray to = "ich@example.org";
    // Minutes back from now would cross into yesterday shortly after midnight: the anchor stays late
    // enough in today for the message to stay in today too.
    QDateTime anchor = QDateTime::currentDateTime();
    const QTime earliest = QTime(0, 1).addSecs(60 * minutesAgo);
    if (anchor.time() < earliest)
        anchor.setTime(earliest);
    const QDateTime date = anchor.addDays(-daysAgo).addSecs(-60 * minutesAgo);
    return "From: " + from + "\r\nTo: " + to + "\r\nSubject: " + subject + "\r\nDate: "
           + date.toString(Qt::RFC2822Date).toLatin1() + "\r\nMessage-ID: <" + QByteArray::number(id)
           + "@example.org>\r\n\r\nText " + QByteArray::number(id) + "\r\n";
}

// A user folder below "Ablage".
TTreeNode *userFolder(const QString &name)
{
    TTreeNode *node = NodeAblage->addChild(name);
    TOrdnerData *d = NewOrdnerData();
    d->sFileName = name;
    d->sOrgText = name;
    node->setData(d);
    return node;
}

QByteArray lwRecord(int depth, const QByteArray &caption, const QByteArray &file)
{
    QByteArray r(418, '\0');
    qToLittleEndian<qint32>(depth, r.data());
    qToLittleEndian<qint32>(4, r.data() + 8);
    r[25] = 1;
    r[32] = char(caption.size());
    std::memcpy(r.data() + 33, caption.constData(), size_t(caption.size()));
    r[83] = char(caption.size());
    std::memcpy(r.data() + 84, caption.constData(), size_t(caption.size()));
    r[134] = char(file.size());
    std::memcpy(r.data() + 135, file.constData(), size_t(file.size()));
    const double day = 45000.5;
    std::memcpy(r.data() + 392, &day, 8);
    QByteArray out(4, '\0');
    qToLittleEndian<qint32>(qint32(r.size()), out.data());
    return out + r;
}

const QStringList kDefaultCaptions = {"lokale Ordner", "Posteingang", "Postausgang", "Gesendete Mails",
                                      "Gelöschte Mails", "Entwurf", "Ablage"};

} // namespace

TEST(TreePane, DefaultTreeWithLooseFolderFiles)
{
    TreeEnv t;
    t.env.writeFile(QStringLiteral("Rechnungen.ms1"), "");
    t.env.writeFile(QStringLiteral("Geheim.msc"), "");
    t.env.writeFile(QStringLiteral("Posteingang.ms1"), ""); // a default folder's own file
    t.open();
    t.load();
    EXPECT_EQ(t.captions(), (kDefaultCaptions + QStringList{"Geheim", "Rechnungen"}));
    ASSERT_TRUE(NodeAblage);
    EXPECT_EQ(NodeInbox->text(), QStringLiteral("Posteingang"));
    EXPECT_EQ(NodeAblage->item(0)->imageIndex(), 8); // encrypted
    EXPECT_EQ(NodeAblage->item(1)->imageIndex(), 15);
    EXPECT_TRUE(OrdnerDataOf(NodeAblage->item(0))->bEnCrypted);
    // Saved at once: the file reads back with the same nodes.
    TFolderTree back;
    ASSERT_EQ(LoadTreeXmlFile(&back, t.env.mailFile(QStringLiteral("Folder7.xml")), true), TreeLoadResult::Loaded);
    EXPECT_EQ(back.totalCount(), 9);
    // The inbox is empty and so is everything else: the selection ends on "Ablage" without asking again.
    EXPECT_EQ(t.tree->selected(), NodeAblage);
}

TEST(TreePane, TreeFromFilesOldAndBroken)
{
    {
        // folder4.lw: converted and saved; a further top-level node is an account.
        TreeEnv t;
        QByteArray lw(4, '\0');
        qToLittleEndian<qint32>(9, lw.data());
        const QList<QPair<int, QByteArray>> nodes = {{0, "lokale Ordner"}, {1, "Posteingang"}, {1, "Postausgang"},
                                                      {1, "gesendete Mails"}, {1, "gelöschte Mails"}, {1, "Entwurf"},
                                                      {1, "Ablage"}, {2, "Projekte"}, {0, "Konto X"}};
        for (const auto &[depth, name] : nodes)
            lw += lwRecord(depth, name, name);
        t.env.writeFile(QStringLiteral("folder4.lw"), lw);
        t.open();
        t.load();
        EXPECT_EQ(t.captions(), (kDefaultCaptions + QStringList{"Projekte", "Konto X"}));
        EXPECT_TRUE(QFile::exists(t.env.mailFile(QStringLiteral("Folder7.xml"))));
        EXPECT_TRUE(OrdnerDataOf(t.tree->topItem(1))->bImap);
        EXPECT_FALSE(OrdnerDataOf(NodeAblage->item(0))->bImap);
        EXPECT_EQ(NodeAblage->item(0)->imageIndex(), 15);
    }
    {
        // Folder7.xml whose position 6 is an older tasks folder loses that node; a broken one is moved aside
        // and the first copy that reads is taken.
        TreeEnv t;
        t.open();
        t.load();
        userFolder(QStringLiteral("Projekte"));
        ASSERT_TRUE(SaveTreeToXml(t.tree.get()));
        const QString xml = t.env.mailFile(QStringLiteral("Folder7.xml"));
        QByteArray good = t.env.readFile(QStringLiteral("Folder7.xml"));
        ASSERT_FALSE(good.isEmpty());
        t.env.writeFile(QFileInfo(NumberedFileName(xml, 1)).fileName(), good);
        t.env.writeFile(QStringLiteral("Folder7.xml"), "<Tree2Xml><item kaputt");
        t.questions.clear();
        t.load();
        EXPECT_EQ(t.questions, QStringList{"Die Ordnerstruktur ist defekt und wird neu eingelesen"});
        EXPECT_EQ(t.env.readFile(QStringLiteral("Folder7.xml.defekt")), QByteArray("<Tree2Xml><item kaputt"));
        EXPECT_EQ(t.captions(), (kDefaultCaptions + QStringList{"Projekte"}));
        TFolderTree back;
        EXPECT_EQ(LoadTreeXmlFile(&back, xml, true), TreeLoadResult::Loaded);

        NodeAblage->setText(QStringLiteral("Aufgabe"));
        ASSERT_TRUE(SaveTreeToXml(t.tree.get()));
        t.load();
        EXPECT_EQ(t.captions(), kDefaultCaptions.mid(0, 6));
    }
}

// A damaged old tree file is said as a damaged tree is; the new tree takes up the folder files it named.
TEST(TreePane, DamagedOldTreeFileIsSaidAndItsFoldersComeBack)
{
    QByteArray lw(4, '\0');
    qToLittleEndian<qint32>(3, lw.data());
    lw += lwRecord(0, "lokale Ordner", "lokale Ordner");
    lw += lwRecord(1, "Posteingang", "Posteingang");
    lw += lwRecord(3, "Projekte", "Projekte"); // two levels down at once
    {
        TreeEnv t;
        t.env.writeFile(QStringLiteral("folder4.lw"), lw);
        t.env.writeFile(QStringLiteral("Projekte.ms1"), "");
        t.open();
        t.load();
        EXPECT_EQ(t.questions, QStringList{"Die Ordnerstruktur ist defekt und wird neu eingelesen"});
        EXPECT_EQ(t.captions(), (kDefaultCaptions + QStringList{"Projekte"}));
        EXPECT_TRUE(QFile::exists(t.env.mailFile(QStringLiteral("Folder7.xml"))));
        // Read from the new file at the next start, without a word.
        t.questions.clear();
        t.load();
        EXPECT_TRUE(t.questions.isEmpty());
        EXPECT_EQ(t.captions(), (kDefaultCaptions + QStringList{"Projekte"}));
    }
    {
        // As a person meets it: the program's own message box, answered with its button.
        TreeEnv t;
        t.env.writeFile(QStringLiteral("folder4.lw"), lw);
        t.open();
        NkDlg::setTestHook({});
        QString seen;
        onNextDialog<QDialog>([&seen](QDialog *d) {
            d->grab().save(TestShots::path(QStringLiteral("tolvar_damaged_old_tree.png")));
            for (const QLabel *label : d->findChildren<QLabel *>())
                seen += label->text();
            d->accept();
        });
        t.load();
        EXPECT_TRUE(seen.contains(QStringLiteral("Die Ordnerstruktur ist defekt und wird neu eingelesen"))) << seen.toStdString();
        EXPECT_EQ(t.captions(), kDefaultCaptions);
    }
}

TEST(TreePane, UnreadCountsBoldUpTheTree)
{
    TreeEnv t;
    t.open();
    t.load();
    TTreeNode *projects = userFolder(QStringLiteral("Projekte"));
    TTreeNode *deep = projects->addChild(QStringLiteral("Alt"));
    TOrdnerData *d = NewOrdnerData();
    d->sFileName = d->sOrgText = QStringLiteral("Alt");
    deep->setData(d);
    AddMailToOrdner(OrdnerDataOf(NodeInbox), message("a@example.org", "Eins", 1, 1), QStringLiteral("K"), 0, nullptr, 0);
    AddMailToOrdner(OrdnerDataOf(NodeInbox), message("b@example.org", "Zwei", 2, 2), QStringLiteral("K"), 0, nullptr, 0);
    AddMailToOrdner(OrdnerDataOf(NodeInbox), message("c@example.org", "Drei", 3, 3), QStringLiteral("K"), 0, nullptr, 1);
    AddMailToOrdner(OrdnerDataOf(deep), message("d@example.org", "Vier", 1, 4), QStringLiteral("K"), 0, nullptr, 0);

    ASSERT_TRUE(t.pane()->selectNode(NodeInbox));
    EXPECT_EQ(NodeInbox->text(), QStringLiteral("Posteingang(2)"));
    EXPECT_TRUE(NodeInbox->bold());
    EXPECT_EQ(t.list()->list().count(), 3);
    // A folder deep down with one new message: its collapsed parents add it up, open ones do not.
    ASSERT_TRUE(t.pane()->selectNode(deep));
    EXPECT_EQ(deep->text(), QStringLiteral("Alt(1)"));
    t.pane()->view()->collapse(t.pane()->model()->indexOf(projects));
    EXPECT_EQ(projects->text(), QStringLiteral("Projekte(1)"));
    EXPECT_TRUE(projects->bold());
    t.pane()->view()->collapse(t.pane()->model()->indexOf(NodeAblage));
    EXPECT_EQ(NodeAblage->text(), QStringLiteral("Ablage(1)"));
    t.pane()->view()->expand(t.pane()->model()->indexOf(NodeAblage));
    EXPECT_EQ(NodeAblage->text(), QStringLiteral("Ablage"));
    EXPECT_FALSE(NodeAblage->bold());
    // 132: one more message counts at once.
    Platform::sendMessage(t.w->handle(), Platform::WM_MAINCOMMAND, 132, NodeOutbox);
    EXPECT_EQ(NodeOutbox->text(), QStringLiteral("Postausgang(1)"));
    EXPECT_TRUE(NodeOutbox->bold());
}

// A hard end after mail came in: the tree file still holds the counts of the last normal end, the
// folder and its index hold the new messages. Read again, the tree shows the index's count, also where
// the index was never written (it is rebuilt from the folder file).
TEST(TreePane, CountsAfterAHardEndComeFromTheIndex)
{
    for (const bool indexWritten : {true, false}) {
        SCOPED_TRACE(indexWritten ? "index written" : "index lost");
        TreeEnv t;
        t.open();
        t.load();
        TTreeNode *bills = userFolder(QStringLiteral("Rechnungen"));
        for (int i = 0; i < 2; ++i)
            AddMailToOrdner(OrdnerDataOf(bills), message("a@example.org", "Alt", 1, i), QStringLiteral("K"), 0, nullptr, 0);
        AddMailToOrdner(OrdnerDataOf(bills), message("a@example.org", "Gelesen", 1, 9), QStringLiteral("K"), 0, nullptr, 1);
        ASSERT_TRUE(t.pane()->selectNode(bills));
        ASSERT_TRUE(t.pane()->selectNode(NodeInbox));
        ASSERT_EQ(bills->text(), QStringLiteral("Rechnungen(2)"));
        FreeFolderIndex(OrdnerDataOf(bills));
        ASSERT_TRUE(SaveTreeToXml(t.tree.get())); // the last normal end
        const QString indexFile = QFileInfo(GetFolderFilePath(bills)).path() + QStringLiteral("/Rechnungen.idx");
        const QString oldIndex = indexFile + QStringLiteral(".alt");
        ASSERT_TRUE(QFile::copy(indexFile, oldIndex));

        // Mail comes in, then the program is killed: the tree file is not written again, and the
        // index perhaps not either (the one of the normal end stays).
        for (int i = 10; i < 13; ++i)
            AddMailToOrdner(OrdnerDataOf(bills), message("b@example.org", "Neu", 0, i), QStringLiteral("K"), 0, nullptr, 0);
        FreeFolderIndex(OrdnerDataOf(bills));
        if (!indexWritten) {
            ASSERT_TRUE(QFile::remove(indexFile));
            ASSERT_TRUE(QFile::rename(oldIndex, indexFile));
        }

        t.load();
        TTreeNode *again = FindNodeByFileName(t.tree.get(), QStringLiteral("Rechnungen"), true);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->text(), QStringLiteral("Rechnungen(5)"));
        EXPECT_EQ(t.pane()->model()->indexOf(again).data().toString(), QStringLiteral("Rechnungen(5)"));
        EXPECT_TRUE(again->bold());
    }
}

// A restored backup folder: "BackUp Ordner" is shown (499), open in the view with the restored folder
// below it, and stays the selected folder; the list shows what the tree marks.
TEST(TreePane, RestoredFolderIsShownOpenBelowTheBackupNode)
{
    TreeEnv t;
    t.open();
    t.load();
    ASSERT_TRUE(t.pane()->selectNode(NodeAblage));
    Platform::sendMessage(t.w->handle(), Platform::WM_RESTOREDONE, 499);
    ASSERT_NE(NodeBackupFolders, nullptr);
    const QString file = QDir(GetMailRootFolder()).filePath(QStringLiteral("restore/Alt.ms1"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    TTreeNode *restored = ZipRestore::AddBackupFolderNode(FolderTree, QStringLiteral("Alt"), file);
    ASSERT_NE(restored, nullptr);
    EXPECT_TRUE(t.pane()->view()->isExpanded(t.pane()->model()->indexOf(NodeBackupFolders)));
    EXPECT_EQ(FolderTree->selected(), NodeBackupFolders);
    EXPECT_EQ(TFolderTreeModel::nodeOf(t.pane()->view()->currentIndex()), NodeBackupFolders);
}

TEST(TreePane, FolderDragRules)
{
    TreeEnv t;
    t.open();
    t.load();
    TTreeNode *a = userFolder(QStringLiteral("A"));
    TTreeNode *b = userFolder(QStringLiteral("B"));
    TTreeNode *aChild = a->addChild(QStringLiteral("A1"));
    TOrdnerData *d = NewOrdnerData();
    d->sFileName = d->sOrgText = QStringLiteral("A1");
    aChild->setData(d);
    TTreeNode *bTwin = b->addChild(QStringLiteral("A1"));
    TOrdnerData *d2 = NewOrdnerData();
    d2->sFileName = QStringLiteral("A1_2");
    d2->sOrgText = QStringLiteral("A1");
    bTwin->setData(d2);
    struct Case
    {
        TTreeNode *dragged, *target;
        const char *message; // null: moved
    } cases[] = {
        {a, NodeInbox, "Ordner kann nicht auf die Standardordner verschoben werden."},
        {a, NodeLocalFolders, "Ordner kann nicht auf die Standardordner verschoben werden."},
        {aChild, a, "Der Zielordner ist der gleiche wie der Quellordner"},
        {a, aChild, "Kann den Ordner nicht auf einen Unterordner verschieben."},
        {aChild, b, "Ein Ordner mit diesem Namen existiert schon."},
        {b, a, nullptr},
        {aChild, NodeAblage, nullptr},
    };
    for (const Case &c : cases) {
        t.questions.clear();
        const bool moved = t.pane()->DropFolder(c.dragged, c.target);
        if (c.message) {
            EXPECT_FALSE(moved) << c.message;
            EXPECT_EQ(t.questions, QStringList{QString::fromUtf8(c.message)});
        } else {
            EXPECT_TRUE(moved);
            EXPECT_TRUE(t.questions.isEmpty());
            EXPECT_EQ(c.dragged->parent(), c.target);
        }
    }
}

TEST(TreePane, MoveAndCopyBetweenLocalFolders)
{
    TreeEnv t;
    t.open();
    t.load();
    TTreeNode *target = userFolder(QStringLiteral("Ziel"));
    for (int i = 1; i <= 3; ++i)
        AddMailToOrdner(OrdnerDataOf(NodeInbox), message("a@example.org", "Nachricht " + QByteArray::number(i), i, i),
                        QStringLiteral("K"), 0, nullptr, 1);
    ASSERT_TRUE(t.pane()->selectNode(NodeInbox));
    ASSERT_EQ(t.list()->list().count(), 3);
    auto selectSubjects = [&](const QStringList &subjects) {
        t.list()->view()->selectionModel()->clearSelection();
        for (int row = 0; row < t.list()->list().count(); ++row)
            if (subjects.contains(t.list()->model().text(row, 2))) {
                const QModelIndex idx = t.list()->proxy()->mapFromSource(t.list()->model().index(row, 0));
                t.list()->view()->selectionModel()->select(idx, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
    };
    auto bytesOf = [&](TTreeNode *node) {
        QFile f(GetFolderFilePath(node));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // A copy keeps the sources.
    selectSubjects({"Nachricht 1"});
    ASSERT_TRUE(t.pane()->MoveMails(NodeInbox, target, true));
    EXPECT_EVENTUALLY_EQ(CopyThreadRunning.load(), 0);
    EXPECT_EQ(bytesOf(target).count("Subject: Nachricht 1\r\n"), 1);
    EXPECT_EQ(t.list()->list().count(), 3);
    // A move takes the rows out once the copies are written.
    selectSubjects({"Nachricht 2", "Nachricht 3"});
    ASSERT_TRUE(t.pane()->MoveMails(NodeInbox, target, false));
    EXPECT_EVENTUALLY_EQ(CopyThreadRunning.load(), 0);
    EXPECT_EVENTUALLY_EQ(t.list()->list().count(), 1);
    const QByteArray copies = bytesOf(target);
    EXPECT_EQ(copies.count("Subject: Nachricht 2\r\n"), 1);
    EXPECT_EQ(copies.count("Subject: Nachricht 3\r\n"), 1);
    EXPECT_EQ(t.list()->model().text(0, 2), QStringLiteral("Nachricht 1"));
    // The target counts its new messages (one notice from the copy job).
    EXPECT_EQ(OrdnerDataOf(target)->iCount, 3);
}

TEST(TreePane, RemoveFolderOnlyOnYesAndMovesItsMessages)
{
    TreeEnv t;
    t.open();
    t.load();
    TTreeNode *folder = userFolder(QStringLiteral("Weg"));
    AddMailToOrdner(OrdnerDataOf(folder), message("a@example.org", "Bleibt erhalten", 1, 1), QStringLiteral("K"), 0,
                    nullptr, 1);
    const QString file = GetFolderFilePath(folder);
    ASSERT_TRUE(t.pane()->selectNode(folder));
    t.answer = mrCancel; // Esc
    EXPECT_FALSE(t.pane()->RemoveArchiveFolder());
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(t.tree->selected(), folder);
    ASSERT_EQ(t.questions.size(), 1);
    EXPECT_EQ(t.questions.first(), QStringLiteral("Nachrichten werden in den Ordner \"gelöschte Mails\" verschoben.\n\n"
                                                  "Wollen Sie diesen Ordner löschen?"));
    t.answer = mrYes;
    EXPECT_TRUE(t.pane()->RemoveArchiveFolder());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(NodeAblage->count(), 0);
    QFile deleted(GetFolderFilePath(NodeDeleted));
    ASSERT_TRUE(deleted.open(QIODevice::ReadOnly));
    EXPECT_TRUE(deleted.readAll().contains("Subject: Bleibt erhalten\r\n"));
}

// "gelöschte Mails" cannot take all of a removed folder's messages (a file-size limit as a full disk):
// the folder stays with every message, the person is told which folder, and the trash holds only
// whole records.
TEST(TreePane, RemoveFolderThatDoesNotFitIntoTheTrashKeepsIt)
{
    TreeEnv t;
    t.open();
    t.load();
    TTreeNode *folder = userFolder(QStringLiteral("Voll"));
    for (int i = 1; i <= 5; ++i)
        ASSERT_GE(AddMailToOrdner(OrdnerDataOf(folder),
                                  message("a@example.org", "Gro\xc3\x9f" "e Nachricht " + QByteArray::number(i), 1, i)
                                      + QByteArray(8 * 1024, 'x') + "\r\n",
                                  QStringLiteral("K"), 0, nullptr, 1),
                  0);
    const QString file = GetFolderFilePath(folder);
    QFile source(file);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray before = source.readAll();
    source.close();
    ASSERT_TRUE(t.pane()->selectNode(folder));
    t.answer = mrYes;
    bool removed = true;
    {
        FileSizeLimit limit(20 * 1024);
        ASSERT_TRUE(limit.active());
        removed = t.pane()->RemoveArchiveFolder();
    }
    EXPECT_FALSE(removed);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_EQ(source.readAll(), before) << "the folder file changed";
    EXPECT_EQ(NodeAblage->count(), 1);
    ASSERT_EQ(t.questions.size(), 2);
    EXPECT_TRUE(t.questions.last().contains(QStringLiteral("\"Voll\""))) << t.questions.last().toStdString();
    // What reached the trash is whole: its records follow one another to the file's end.
    QFile trash(GetFolderFilePath(NodeDeleted));
    ASSERT_TRUE(trash.open(QIODevice::ReadOnly));
    const QByteArray bytes = trash.readAll();
    qint64 pos = 0;
    int whole = 0;
    while (pos + 60 <= bytes.size() && bytes.mid(pos + 5, 15) == "\r\nBrisel----<\r\n") {
        pos += 60 + qFromLittleEndian<qint32>(bytes.constData() + pos + 1);
        ++whole;
    }
    EXPECT_EQ(pos, bytes.size()) << "a torn record at the end of the trash";
    EXPECT_LT(whole, 5);
}

TEST(MessageList, FiltersSortKindsAndGroups)
{
    TreeEnv t;
    t.open();
    t.load();
    TTreeNode *folder = userFolder(QStringLiteral("Mix"));
    struct Mail
    {
        QByteArray from, subject;
        int daysAgo, status;
    } mails[] = {
        {"Zora <z@example.org>", "Zebra", 0, 0},      {"anna@example.org", "apfel", 1, 1},
        {"\"Bernd\" <b@example.org>", "\xc3\x84pfel", 200, 1}, {"Carl <c@example.org>", "1 Eintrag", 400, 0},
        {"Dora <d@example.org>", "\"2x\"", -1, 1},   {"Emil <e@example.org>", "", 5, 1},
    };
    int id = 0;
    for (const Mail &m : mails)
        AddMailToOrdner(OrdnerDataOf(folder), message(m.from, m.subject, m.daysAgo, ++id), QStringLiteral("K"), 0,
                        nullptr, m.status);
    ASSERT_TRUE(t.pane()->selectNode(folder));
    auto header = [&](int i) { return t.list()->view()->model()->headerData(i, Qt::Horizontal).toString(); };

    // Dates newest first in date groups; tomorrow and 400 days ago are "Aelter".
    EXPECT_EQ(t.shown(0), (QStringList{"[Heute]", "Zora", "[Gestern]", "anna@example.org", "[letzte Woche]", "Emil",
                                       "[dieses Jahr]", "Bernd", "[Aelter]", "Dora", "Carl"}));
    EXPECT_EQ(header(0), QStringLiteral("Datum (Alle)"));
    EXPECT_EQ(header(1), QStringLiteral("Neu -> Alt"));
    // The direction flips with a click on the second column.
    t.list()->MailsColumnClick(1);
    EXPECT_EQ(header(1), QStringLiteral("Alt -> Neu"));
    EXPECT_EQ(t.shown(0).mid(0, 3), (QStringList{"[Aelter]", "Carl", "Dora"}));
    t.list()->MailsColumnClick(1);
    EXPECT_EQ(t.shown(0).at(1), QStringLiteral("Zora"));

    // Subjects by German collation, Z first while the flag is set; letters of other texts count as "A".
    t.list()->SetSortKind(skSubject);
    EXPECT_EQ(header(0), QStringLiteral("Betreff (Alle)"));
    EXPECT_EQ(header(1), QStringLiteral("Z-A"));
    EXPECT_EQ(t.shown(2), (QStringList{"[Z]", "Zebra", "[A]", "\u00c4pfel", "apfel", "1 Eintrag", "\"2x\"",
                                       "(Kein Betreff)"}));
    t.list()->MailsColumnClick(1);
    EXPECT_EQ(header(1), QStringLiteral("A-Z"));
    EXPECT_EQ(t.shown(2), (QStringList{"[A]", "(Kein Betreff)", "\"2x\"", "1 Eintrag", "apfel", "\u00c4pfel", "[Z]",
                                       "Zebra"}));

    // Unread only, and the period "Heute".
    t.list()->SetSortKind(skDate);
    t.list()->SetShowAll(false);
    EXPECT_EQ(header(0), QStringLiteral("Ungelesene Nachrichten - Datum (Alle)"));
    EXPECT_EQ(t.list()->list().count(), 2);
    EXPECT_EQ(folder->text(), QStringLiteral("Mix(2)"));
    t.list()->SetShowAll(true);
    t.list()->SetPeriod(1);
    EXPECT_EQ(header(0), QStringLiteral("Datum (Heute)"));
    EXPECT_EQ(t.shown(0), (QStringList{"[Heute]", "Zora"}));
    // The classic layout names the columns and swaps "Von" and "An" in recipient folders.
    t.list()->SetPeriod(0);
    States.DetailView = false;
    t.pane()->OrdnerChange(folder);
    QStringList classic;
    for (int i = 0; i < 6; ++i)
        classic << header(i);
    EXPECT_EQ(classic, (QStringList{"Konto", "Von", "An", "Betreff", "Gesendet", "Grösse"}));
    t.list()->SetColumnsHeader(NodeSent);
    EXPECT_EQ(header(1), QStringLiteral("An"));
    EXPECT_EQ(header(2), QStringLiteral("Von"));
    States.DetailView = true;
}

// A server's sent mailbox lists its messages as the local "gesendete Mails" does: by recipient, with
// "An" before "Von".
TEST(MessageList, AnImapSentMailboxListsTheRecipients)
{
    TreeEnv t;
    t.open();
    t.load();
    const ImapNodes nodes = addImapInboxNodes(t.tree.get(), QStringLiteral("Server"));
    for (const char *name : {"Gesendet", "Sent", "Archiv"}) {
        SCOPED_TRACE(name);
        TTreeNode *box = AddAccountFolderNode(t.tree.get(), nodes.account, QString::fromLatin1(name),
                                              QStringLiteral("Server.") + QString::fromLatin1(name));
        OrdnerDataOf(box)->bImap = true;
        OrdnerDataOf(box)->Mailbox = QString::fromLatin1(name);
        AddMailToOrdner(OrdnerDataOf(box), message("Anna <anna@example.org>", "Bericht", 0, 1), QStringLiteral("Server"), 0,
                        nullptr, 1);
        const bool sent = QByteArray(name) != "Archiv";
        for (bool detail : {true, false}) {
            States.DetailView = detail;
            ASSERT_TRUE(t.pane()->selectNode(NodeInbox));
            ASSERT_TRUE(t.pane()->selectNode(box));
            ASSERT_EQ(t.list()->list().count(), 1);
            const QString header1 = t.list()->view()->model()->headerData(1, Qt::Horizontal).toString();
            if (detail) {
                EXPECT_EQ(t.shown(0).value(1), sent ? QStringLiteral("ich@example.org") : QStringLiteral("Anna"));
            } else {
                EXPECT_EQ(header1, sent ? QStringLiteral("An") : QStringLiteral("Von"));
                EXPECT_EQ(t.list()->model().text(0, 1), sent ? QStringLiteral("ich@example.org") : QStringLiteral("Anna"));
            }
        }
    }
    States.DetailView = true;
    ASSERT_TRUE(t.pane()->selectNode(NodeInbox));
    FreeImapConnections(nodes.account);
}

TEST(MessageList, SizeGroupsAndLetters)
{
    const struct
    {
        const char *size;
        const char *group;
    } sizes[] = {{"999 b", "sehr klein"}, {"4kb", "klein"}, {"48kb", "mittel"},
                 {"49kb", "Groß"},        {"488kb", "Groß"}, {"489kb", "Sehr groß"}};
    for (const auto &c : sizes)
        EXPECT_EQ(SizeGroupNames().at(SizeGroupOf(ParseSize(QString::fromLatin1(c.size)), 5)), QString::fromUtf8(c.group))
            << c.size;
    EXPECT_EQ(LetterGroupOf(QStringLiteral("\"9 Leben\"")), int('A'));
    EXPECT_EQ(LetterGroupOf(QStringLiteral("\"quer")), int('Q'));
    EXPECT_EQ(LetterGroupOf(QString()), int('A'));
}

TEST(MessageList, EmptyFoldersGiveWayToAblageOnce)
{
    TreeEnv t;
    t.open();
    t.load();
    TTreeNode *full = userFolder(QStringLiteral("Voll"));
    AddMailToOrdner(OrdnerDataOf(full), message("a@example.org", "Da", 1, 1), QStringLiteral("K"), 0, nullptr, 1);
    ASSERT_TRUE(t.pane()->selectNode(full));
    // The inbox has no file: the selection goes to "Ablage", which is empty too and stays.
    ASSERT_TRUE(t.pane()->selectNode(NodeInbox));
    EXPECT_EQ(t.tree->selected(), NodeAblage);
    EXPECT_EQ(t.list()->list().count(), 0);
    EXPECT_EQ(t.pane()->view()->currentIndex(), t.pane()->model()->indexOf(NodeAblage));
}

// A click on an empty folder in the tree: the selection gives way to "Ablage", and the tree shows "Ablage"
// marked, not the clicked row, as the window's title names it and its commands act on it.
TEST(MessageList, AClickOnAnEmptyFolderMarksAblageInTheTree)
{
    TreeEnv t;
    t.open();
    t.load();
    TTreeNode *full = userFolder(QStringLiteral("Voll"));
    TTreeNode *own = userFolder(QStringLiteral("Eigene"));
    ASSERT_TRUE(full && own && NodeOutbox && NodeSent && NodeAblage);
    AddMailToOrdner(OrdnerDataOf(full), message("a@example.org", "Da", 1, 1), QStringLiteral("K"), 0, nullptr, 1);
    QTreeView *view = t.pane()->view();
    view->expandAll();
    for (TTreeNode *empty : {NodeOutbox, NodeSent, own}) {
        SCOPED_TRACE(empty->text().toStdString());
        ASSERT_TRUE(t.pane()->selectNode(full));
        const QModelIndex row = t.pane()->model()->indexOf(empty);
        view->scrollTo(row);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(row).center());
        EXPECT_EQ(t.tree->selected(), NodeAblage);
        auto marked = [&] {
            QStringList out;
            for (const QModelIndex &i : view->selectionModel()->selectedRows())
                out << TFolderTreeModel::nodeOf(i)->text();
            return out;
        };
        waitScaled([&] { return marked() == QStringList{NodeAblage->text()}; }, 2000);
        EXPECT_EQ(marked(), QStringList{NodeAblage->text()}) << "the tree marks another folder than the one shown";
        EXPECT_EQ(TFolderTreeModel::nodeOf(view->currentIndex()), NodeAblage);
        EXPECT_TRUE(t.w->windowTitle().contains(QStringLiteral(" - Ablage - "))) << t.w->windowTitle().toStdString();
    }
}

// A click on a locked folder asks its password once: the look at the list that follows a selection does
// not start a second question while the first is open. Under X each question is counted once the server
// shows it (mapped); the count is read when the folder's list is shown and the program has nothing left
// to do.
TEST(TreePane, AClickOnALockedFolderAsksItsPasswordOnce)
{
    TreeEnv t;
    t.open();
    t.load();
    TTreeNode *locked = userFolder(QStringLiteral("Geheim"));
    OrdnerDataOf(locked)->bEnCrypted = true;
    ASSERT_TRUE(WritePasswordCheckFile(GetMailRootFolder() + QStringLiteral("Geheim.msc"), QStringLiteral("geheim")));
    QTreeView *view = t.pane()->view();
    view->expandAll();
    const bool onX = QGuiApplication::platformName() == QLatin1String("xcb");
    auto mapped = [](QWidget *window) {
        return XFrame::runX(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window->winId())})
            .contains(QLatin1String("IsViewable"));
    };
    int asked = 0;
    QStringList titles;
    QElapsedTimer unmapped; // since when the open question has not been seen on the screen
    auto lookOnce = [&] {
        auto *question = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!question || question->property("seen").toBool() || !question->isVisible())
            return;
        if (onX && !mapped(question)) {
            // Not on the screen yet: looked at again. One that never comes would hold the click for good.
            if (!unmapped.isValid())
                unmapped.start();
            if (unmapped.elapsed() > scaledMs(30000)) {
                ADD_FAILURE() << "timed out after " << scaledMs(30000) / 1000 << " s waiting for \""
                              << question->windowTitle().toStdString() << "\" to be mapped";
                question->setProperty("seen", true);
                question->reject();
            }
            return;
        }
        unmapped.invalidate();
        question->setProperty("seen", true);
        ++asked;
        titles << question->windowTitle();
        if (question->objectName() != QStringLiteral("TfmXEPwOrdner")) {
            question->reject();
            return;
        }
        // The person reads it a moment before typing: the program runs on meanwhile.
        QTimer::singleShot(scaledMs(200), question, [question] {
            question->findChild<QLineEdit *>(QStringLiteral("editPassword"))->setText(QStringLiteral("geheim"));
            question->accept();
        });
    };
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, lookOnce);
    look.start(10);
    const QModelIndex row = t.pane()->model()->indexOf(locked);
    view->scrollTo(row);
    // The click returns once the questions it opened are answered; one left open would hold it for good.
    bool clicked = false;
    QTimer::singleShot(scaledMs(60000), t.w.get(), [&] {
        if (clicked)
            return;
        ADD_FAILURE() << "timed out after " << scaledMs(60000) / 1000 << " s waiting for the click's questions to be answered; asked "
                      << asked << " times: " << titles.join(QStringLiteral(", ")).toStdString();
        while (auto *open = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            open->reject();
    });
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(row).center());
    clicked = true;
    ASSERT_TRUE(waitScaled([&] { return asked > 0 && !QApplication::activeModalWidget(); }, 10000,
                           QStringLiteral("the password question to come and go")));
    // Whatever the selection set going has run; a second question would be open (or its window mapped) now.
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the program to have nothing left to do")));
    look.stop();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a second question is open";
    EXPECT_EQ(asked, 1) << "asked " << asked << " times: " << titles.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(titles.value(0), QStringLiteral("Passwort eingeben"));
}

TEST(MessageList, NewMessagesAreAddedKeepingTheSelection)
{
    TreeEnv t;
    t.open();
    t.load();
    TOrdnerData *inbox = OrdnerDataOf(NodeInbox);
    for (int i = 1; i <= 5; ++i)
        AddMailToOrdner(inbox, message("a@example.org", "Alt " + QByteArray::number(i), 10 + i, i), QStringLiteral("K"),
                        0, nullptr, 1);
    ASSERT_TRUE(t.pane()->selectNode(NodeInbox));
    QList<int> announced;
    QObject::connect(t.list(), &TMailListPane::selectedMailChanged,
                     [&](TTreeNode *, int row, qint32) { announced << row; });
    const int row = t.list()->model().rowOfPosition(t.list()->model().entryAt(2)->Position);
    t.list()->SelectMailItem(row);
    ASSERT_EQ(announced, QList<int>{row});
    const QString selectedSubject = t.list()->model().text(t.list()->currentRow(), 2);
    int resets = 0;
    QObject::connect(&t.list()->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    // Two batches before the list gets to them: one pass adds them all.
    for (int i = 6; i <= 9; ++i) {
        AddMailToOrdner(inbox, message("n@example.org", "Neu " + QByteArray::number(i), 0, i, 10 - i),
                        QStringLiteral("K"), 0, nullptr, 0);
        if (i % 2 == 1)
            Platform::sendMessage(t.w->handle(), Platform::WM_MAINCOMMAND, 129, NodeInbox);
    }
    EXPECT_EVENTUALLY_EQ(t.list()->list().count(), 9);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(t.list()->model().text(t.list()->currentRow(), 2), selectedSubject);
    EXPECT_EQ(t.list()->selectedRows().size(), 1);
    EXPECT_TRUE(t.list()->list().isSelected(t.list()->currentRow()));
    const QStringList subjects = t.shown(2);
    EXPECT_EQ(subjects.mid(0, 5), (QStringList{"[Heute]", "Neu 9", "Neu 8", "Neu 7", "Neu 6"}));
    EXPECT_EQ(NodeInbox->text(), QStringLiteral("Posteingang(4)"));
    // 705 moves to the next message below.
    Platform::sendMessage(t.w->handle(), Platform::WM_MAINCOMMAND, 705);
    EXPECT_NE(t.list()->model().text(t.list()->currentRow(), 2), selectedSubject);
}

// New rows that come above the visible part: a list scrolled to its top shows its top with them; a list
// scrolled down keeps the row at its top where it was.
TEST(MessageList, NewRowsAboveAListAtItsTopComeIntoView)
{
    TreeEnv t;
    t.open();
    t.load();
    TOrdnerData *inbox = OrdnerDataOf(NodeInbox);
    // Without groups: the top row is a message. (With them it is the header of the group the new rows
    // come into.)
    const bool grouped = States.Grouped;
    States.Grouped = false;
    const auto regroup = qScopeGuard([grouped] { States.Grouped = grouped; });
    for (int i = 1; i <= 60; ++i)
        AddMailToOrdner(inbox, message("a@example.org", "Alt " + QByteArray::number(i), 0, i, 100 - i),
                        QStringLiteral("K"), 0, nullptr, 1);
    ASSERT_TRUE(t.pane()->selectNode(NodeInbox));
    QTreeView *view = t.list()->view();
    QScrollBar *bar = view->verticalScrollBar();
    ASSERT_TRUE(waitScaled([bar] { return bar->maximum() > 0; }, 5000)) << "the list fits its window: nothing to scroll";
    auto seen = [&](const QString &subject) {
        for (int row = 0; row < t.list()->list().count(); ++row)
            if (t.list()->model().text(row, 2) == subject) {
                const QModelIndex i = t.list()->proxy()->mapFromSource(t.list()->model().index(row, 0));
                return view->viewport()->rect().intersects(view->visualRect(i));
            }
        return false;
    };
    auto topSubject = [&] {
        const QModelIndex i = t.list()->proxy()->mapToSource(view->indexAt(QPoint(2, 2)));
        return i.isValid() ? t.list()->model().text(i.row(), 2) : QString();
    };
    bar->setValue(bar->minimum());
    AddMailToOrdner(inbox, message("n@example.org", "Neu 1", 0, 61, 1), QStringLiteral("K"), 0, nullptr, 0);
    Platform::sendMessage(t.w->handle(), Platform::WM_MAINCOMMAND, 129, NodeInbox);
    EXPECT_EVENTUALLY_EQ(t.list()->list().count(), 61);
    waitScaled([&] { return seen(QStringLiteral("Neu 1")); }, 2000);
    EXPECT_EQ(bar->value(), bar->minimum()) << "the list left its top";
    EXPECT_TRUE(seen(QStringLiteral("Neu 1"))) << "the new row lies above the visible part";

    bar->setValue(bar->maximum() / 2);
    const QString top = topSubject();
    ASSERT_FALSE(top.isEmpty());
    AddMailToOrdner(inbox, message("n@example.org", "Neu 2", 0, 62, 0), QStringLiteral("K"), 0, nullptr, 0);
    Platform::sendMessage(t.w->handle(), Platform::WM_MAINCOMMAND, 129, NodeInbox);
    EXPECT_EVENTUALLY_EQ(t.list()->list().count(), 62);
    EXPECT_EQ(topSubject(), top) << "the row at the top moved away";
}

TEST(MessageList, Screenshot)
{
    const QString target = qEnvironmentVariable("TOLVAR_SCREENSHOT");
    if (target.isEmpty())
        GTEST_SKIP() << "TOLVAR_SCREENSHOT not set";
    TreeEnv t;
    t.open();
    t.load();
    userFolder(QStringLiteral("Projekte"));
    userFolder(QStringLiteral("Rechnungen"));
    const QByteArray senders[] = {"Anna Berg <anna@example.org>", "Carl Dorn <carl@example.org>",
                                  "Erika Feld <erika@example.org>", "Gustav Hahn <gustav@example.org>"};
    for (int i = 0; i < 24; ++i)
        AddMailToOrdner(OrdnerDataOf(NodeInbox),
                        message(senders[i % 4], "Besprechung Nummer " + QByteArray::number(i + 1), i / 3, i + 1, i * 7),
                        QStringLiteral("K"), i % 5 == 0 ? 1 : 0, nullptr, i % 3 == 0 ? 0 : 1);
    ASSERT_TRUE(t.pane()->selectNode(NodeInbox));
    t.list()->SelectMailItem(t.list()->shownRows().value(1));
    t.w->resize(1100, 700);
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the window to be laid out")));
    EXPECT_TRUE(t.w->grab().save(target));
}

namespace {

// The records of a folder file read by hand: deleted byte, text length, start marker (15), account (24),
// status byte, text, end marker (15).
QList<QPair<bool, QByteArray>> folderRecords(const QString &path)
{
    QFile f(path);
    QList<QPair<bool, QByteArray>> out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QByteArray b = f.readAll();
    qsizetype pos = 0;
    while (pos + 60 <= b.size()) {
        const qint32 n = qFromLittleEndian<qint32>(b.constData() + pos + 1);
        if (n < 0 || pos + 60 + n > b.size())
            break; // a record cut off by the kill
        out.append({b[pos] != 0, b.mid(pos + 45, n)});
        pos += 60 + n;
    }
    return out;
}

QByteArray subjectOf(const QByteArray &text)
{
    const qsizetype at = text.indexOf("Subject: ");
    return at < 0 ? QByteArray() : text.mid(at + 9, text.indexOf("\r\n", at) - at - 9);
}

} // namespace

// The moving process of the test below: prints its mail folder, then moves every message of the inbox.
TEST(TreePane, MoveChildProcess)
{
    if (!qEnvironmentVariableIsSet("TOLVAR_MOVE_CHILD"))
        GTEST_SKIP() << "run by MoveKilledMidwayLosesNothing";
    TreeEnv t;
    t.open();
    t.load();
    TTreeNode *target = userFolder(QStringLiteral("Ziel"));
    const QByteArray filler(20000, 'x');
    for (int i = 0; i < 150; ++i)
        AddMailToOrdner(OrdnerDataOf(NodeInbox), message("a@example.org", "M" + QByteArray::number(i), 1, i) + filler,
                        QStringLiteral("K"), 0, nullptr, 1);
    ASSERT_TRUE(t.pane()->selectNode(NodeInbox));
    t.list()->view()->selectAll();
    std::printf("MAILROOT:%s\n", qPrintable(QFileInfo(GetFolderFilePath(NodeInbox)).absolutePath()));
    std::fflush(stdout);
    ASSERT_TRUE(t.pane()->MoveMails(NodeInbox, target, false));
    EXPECT_EVENTUALLY_EQ_WITH_TIMEOUT(CopyThreadRunning.load(), 0, 30000);
    std::printf("DONE\n");
    std::fflush(stdout);
    QTest::qWait(scaledMs(60000)); // the files stay for the parent to read until it ends this process
}

TEST(TreePane, MoveKilledMidwayLosesNothing)
{
    if (qEnvironmentVariableIsSet("TOLVAR_MOVE_CHILD"))
        GTEST_SKIP();
    for (const int delayMs : {0, 20, 150, 600, 1200, -1}) { // -1: the whole move
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TOLVAR_MOVE_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=TreePane.MoveChildProcess")});
        ASSERT_TRUE(child.waitForStarted());
        QByteArray out;
        ASSERT_TRUE(readProcessUntil(
            child, out,
            [](const QByteArray &o) { return o.contains("MAILROOT:") && o.indexOf('\n', o.indexOf("MAILROOT:")) > 0; },
            QStringLiteral("the child's mail folder"), 60000));
        const qsizetype at = out.indexOf("MAILROOT:") + 9;
        const QByteArray folder = at >= 9 ? out.mid(at, out.indexOf('\n', at) - at) : QByteArray();
        ASSERT_FALSE(folder.isEmpty());
        if (delayMs < 0)
            ASSERT_TRUE(readProcessUntil(child, out, [](const QByteArray &o) { return o.contains("DONE"); },
                                         QStringLiteral("the end of the child's move"), 120000));
        else
            child.waitForFinished(delayMs);
        child.kill(); // SIGKILL: nothing of the program runs after it
        finishProcess(child, {}, 10000);
        const QString root = QString::fromLocal8Bit(folder) + QLatin1Char('/');
        QSet<QByteArray> kept, moved;
        for (const auto &[deleted, text] : folderRecords(root + QStringLiteral("Posteingang.ms1")))
            if (!deleted)
                kept.insert(subjectOf(text));
        for (const auto &[deleted, text] : folderRecords(root + QStringLiteral("Ziel.ms1")))
            if (!deleted)
                moved.insert(subjectOf(text));
        for (int i = 0; i < 150; ++i) {
            const QByteArray subject = "M" + QByteArray::number(i);
            EXPECT_TRUE(kept.contains(subject) || moved.contains(subject)) << subject.constData() << " after " << delayMs;
        }
        if (delayMs < 0) { // the whole move: all in the target, none left in the inbox
            EXPECT_EQ(moved.size(), 150);
            EXPECT_TRUE(kept.isEmpty());
        }
        // The child's temporary folders outlive a kill: its mail folder lies two levels below the root.
        QDir top(root);
        if (top.cdUp() && top.cdUp() && top.absolutePath().startsWith(QDir::tempPath()))
            top.removeRecursively();
    }
}

// The process of the test below: 150 messages moved from the inbox to "Ziel" or to "gelöschte Mails"
// (the job a delete to the trash runs), killed by the job itself at the step TOLVAR_KILL_AT names.
TEST(TreePane, StepKillChildProcess)
{
    if (!qEnvironmentVariableIsSet("TOLVAR_STEPKILL_CHILD"))
        GTEST_SKIP() << "run by KilledAtEachStepOfAMoveLosesNothing";
    TreeEnv t;
    t.open();
    t.load();
    TTreeNode *target = qEnvironmentVariable("TOLVAR_STEPKILL_CHILD") == QStringLiteral("trash")
                            ? NodeDeleted
                            : userFolder(QStringLiteral("Ziel"));
    ASSERT_TRUE(target);
    const QByteArray filler(2000, 'x');
    for (int i = 0; i < 150; ++i)
        AddMailToOrdner(OrdnerDataOf(NodeInbox), message("a@example.org", "M" + QByteArray::number(i), 1, i) + filler,
                        QStringLiteral("K"), 0, nullptr, 1);
    ASSERT_TRUE(t.pane()->selectNode(NodeInbox));
    t.list()->view()->selectAll();
    std::printf("FILES:%s|%s\n", qPrintable(GetFolderFilePath(NodeInbox)), qPrintable(GetFolderFilePath(target)));
    std::fflush(stdout);
    ASSERT_TRUE(t.pane()->MoveMails(NodeInbox, target, false));
    EXPECT_EVENTUALLY_EQ_WITH_TIMEOUT(CopyThreadRunning.load(), 0, 30000);
    std::printf("DONE\n");
    std::fflush(stdout);
    QTest::qWait(scaledMs(60000)); // the files stay for the parent to read until it ends this process
}

TEST(TreePane, KilledAtEachStepOfAMoveLosesNothing)
{
    if (qEnvironmentVariableIsSet("TOLVAR_STEPKILL_CHILD"))
        GTEST_SKIP();
    // Live Message-IDs of folder files, by Python: "id count" lines.
    static const char *const liveIds = R"(
import collections, email, os, struct, sys
ids = collections.Counter()
for path in sys.argv[1].split('|'):
    b = open(path, 'rb').read() if os.path.exists(path) else b''
    pos = 0
    while pos + 60 <= len(b):
        n = struct.unpack('<i', b[pos+1:pos+5])[0]
        if b[pos] == 0:
            ids[email.message_from_bytes(b[pos+45:pos+45+n])['Message-ID']] += 1
        pos += n + 60
print(' '.join('%s=%d' % kv for kv in sorted(ids.items())))
)";
    // The recovery below logs into the mail folder: this process gets one of its own, never the program's.
    ScopedMailRoot ownRoot;
    const QStringList modes{QStringLiteral("folder"), QStringLiteral("trash")};
    const QStringList steps{QStringLiteral("copy-half"), QStringLiteral("copy-synced"), QStringLiteral("journal-copied"),
                            QStringLiteral("mark-half"), QStringLiteral("marked"), QString()};
    for (const QString &mode : modes) {
        for (const QString &step : steps) {
            SCOPED_TRACE((mode + u' ' + step).toStdString());
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("TOLVAR_STEPKILL_CHILD"), mode);
            env.insert(QStringLiteral("TOLVAR_KILL_AT"), step);
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=TreePane.StepKillChildProcess")});
            ASSERT_TRUE(child.waitForStarted());
            QByteArray out;
            const auto line = [&out](const char *key) {
                const qsizetype at = out.indexOf(key);
                return at >= 0 && out.indexOf('\n', at) > 0;
            };
            ASSERT_TRUE(readProcessUntil(child, out, [&](const QByteArray &) { return line("FILES:"); },
                                         QStringLiteral("the child's folder files"), 60000));
            const qsizetype at = out.indexOf("FILES:") + 6;
            ASSERT_GE(at, 6);
            const QString files = QString::fromLocal8Bit(out.mid(at, out.indexOf('\n', at) - at));
            if (step.isEmpty()) {
                ASSERT_TRUE(readProcessUntil(child, out, [](const QByteArray &o) { return o.contains("DONE"); },
                                             QStringLiteral("the end of the child's move"), 120000));
                child.kill();
            } else {
                // The job ends the process itself at the step.
                EXPECT_TRUE(finishProcess(child, QStringLiteral("the child's end at the step"), 120000));
                EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
            }
            finishProcess(child, {}, 10000);
            const QStringList paths = files.split(u'|');
            QStringList inSource, inTarget;
            for (const QString &kv : ShellTestEnv::python(QString::fromLatin1(liveIds), paths[0]).split(u' ', Qt::SkipEmptyParts))
                inSource << kv.section(u'=', 0, 0);
            const QStringList all =
                ShellTestEnv::python(QString::fromLatin1(liveIds), files).split(u' ', Qt::SkipEmptyParts);
            for (const QString &kv : ShellTestEnv::python(QString::fromLatin1(liveIds), paths[1]).split(u' ', Qt::SkipEmptyParts))
                inTarget << kv.section(u'=', 0, 0);
            QSet<QString> live;
            for (const QString &kv : all)
                live.insert(kv.section(u'=', 0, 0));
            EXPECT_EQ(live.size(), 150) << "every message lives in one of the two files";
            if (step.isEmpty() || step == QStringLiteral("marked")) {
                EXPECT_EQ(inTarget.size(), 150);
                EXPECT_TRUE(inSource.isEmpty());
            }
            if (step == QStringLiteral("copy-half") || step == QStringLiteral("copy-synced")) {
                EXPECT_EQ(inSource.size(), 150) << "no original is marked before its copy is on disk";
            }
            // The next start's recovery: each message once, in the source when the kill came before the
            // journal said every copy was on disk, else in the target.
            RecoverMoveJournals(QFileInfo(paths[0]).absolutePath());
            EXPECT_TRUE(QDir(QFileInfo(paths[0]).absolutePath()).entryList({QStringLiteral("*.mvj")}).isEmpty());
            const QStringList recovered =
                ShellTestEnv::python(QString::fromLatin1(liveIds), files).split(u' ', Qt::SkipEmptyParts);
            EXPECT_EQ(recovered.size(), 150);
            for (const QString &kv : recovered)
                EXPECT_EQ(kv.section(u'=', 1), QStringLiteral("1")) << kv.toStdString() << " after the recovery";
            const bool undone = step == QStringLiteral("copy-half") || step == QStringLiteral("copy-synced");
            EXPECT_EQ(ShellTestEnv::python(QString::fromLatin1(liveIds), undone ? paths[0] : paths[1])
                          .split(u' ', Qt::SkipEmptyParts)
                          .size(),
                      150)
                << (undone ? "the move is undone" : "the move is finished");
            QDir top(QFileInfo(paths[0]).absolutePath());
            if (top.cdUp() && top.cdUp() && top.absolutePath().startsWith(QDir::tempPath()))
                top.removeRecursively();
        }
    }
}

TEST(MessageList, ActivateFirstMailShowsTheTopRowAtTheNextIdle)
{
    TreeEnv t;
    t.open("ActivateFirstMail=1\r\n");
    t.load();
    for (int i = 1; i <= 3; ++i)
        AddMailToOrdner(OrdnerDataOf(NodeInbox), message("a@example.org", "Nr " + QByteArray::number(i), i, i),
                        QStringLiteral("K"), 0, nullptr, 1);
    QList<qint32> shown;
    QObject::connect(t.list(), &TMailListPane::selectedMailChanged, [&](TTreeNode *, int row, qint32 position) {
        if (row >= 0)
            shown << position;
    });
    ASSERT_TRUE(t.pane()->selectNode(NodeInbox));
    EXPECT_TRUE(shown.isEmpty()); // not inside the folder change
    EXPECT_EVENTUALLY_EQ(shown.size(), 1);
    EXPECT_EQ(t.list()->model().text(t.list()->currentRow(), 2), QStringLiteral("Nr 1")); // the newest
    EXPECT_EQ(t.w->StatusLabel2->text(), QStringLiteral("1/3"));
}

// The status bar speaks of the page shown: the list's "1/3" leaves with the mail page and comes back
// with it; "Neue Notiz" on the notes' ribbon leaves what is typed next in the new note's title.
TEST(MessageList, StatusBarShowsThePageShownAndANewNoteTakesTheTyping)
{
    TreeEnv t;
    t.open("ActivateFirstMail=1\r\n");
    t.load();
    InstallCalendarPage(t.w.get());
    InstallNotesPage(t.w.get());
    InstallSettingsPage(t.w.get());
    for (int i = 1; i <= 3; ++i)
        AddMailToOrdner(OrdnerDataOf(NodeInbox), message("a@example.org", "Nr " + QByteArray::number(i), i, i),
                        QStringLiteral("K"), 0, nullptr, 1);
    ASSERT_TRUE(t.pane()->selectNode(NodeInbox));
    EXPECT_EVENTUALLY_EQ(t.w->StatusLabel2->text(), QStringLiteral("1/3"));
    t.w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(t.w.get()));

    const struct
    {
        int page;
        const char *name;
    } pages[] = {{2, "Kalender"}, {3, "Notizen"}, {4, "Einstellungen"}, {0, "Nachrichten"}, {3, "Notizen"}};
    for (const auto &p : pages) {
        SCOPED_TRACE(p.name);
        t.w->StatusLabel1->setText(QStringLiteral("vom Seitenwechsel davor"));
        if (auto *button = t.w->findChild<QToolButton *>(QStringLiteral("NavPanel%1").arg(p.page)))
            button->click();
        else
            t.w->SetContentPage(p.page); // the settings are reached from the menu
        ASSERT_TRUE(waitScaled([&] { return t.w->currentContentPage() == p.page; }, 5000, QStringLiteral("the page shown")));
        EXPECT_EQ(t.w->StatusLabel1->text().trimmed(), QString());
        EXPECT_EQ(t.w->StatusLabel2->text().trimmed(), p.page == 0 ? QStringLiteral("1/3") : QString());
    }

    ASSERT_TRUE(fmMainNotes8);
    auto *notesPager = t.w->findChild<TToolbarPager *>(QStringLiteral("MenuPagerNotes"));
    ASSERT_TRUE(notesPager);
    const int start = notesPager->pageIndex(QStringLiteral("PageStart"));
    notesPager->setCurrentPage(start);
    fmMainNotes8->EditBtnSearch->setFocus(); // where a search left it
    auto *newNote = qobject_cast<QToolButton *>(notesPager->page(start)->widgetForAction(fmMainNotes8->action("aNotesNew")));
    ASSERT_TRUE(newNote);
    QTest::mouseClick(newNote, Qt::LeftButton);
    ASSERT_TRUE(QApplication::focusWidget());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Einkauf"));
    EXPECT_EQ(fmMainNotes8->eTitle->text(), QStringLiteral("Einkauf"));
    EXPECT_EQ(fmMainNotes8->EditBtnSearch->text(), QString());
}

TEST(MessageList, CheckBoxesMirrorTheSelection)
{
    TreeEnv t;
    t.open();
    t.load();
    for (int i = 1; i <= 3; ++i)
        AddMailToOrdner(OrdnerDataOf(NodeInbox), message("a@example.org", "Nr " + QByteArray::number(i), 0, i, i),
                        QStringLiteral("K"), 0, nullptr, 1);
    ASSERT_TRUE(t.pane()->selectNode(NodeInbox));
    QAbstractItemModel *shown = t.list()->view()->model();
    const QModelIndex group = shown->index(0, 0);
    ASSERT_EQ(shown->rowCount(group), 3);
    const QModelIndex first = shown->index(0, 0, group), second = shown->index(1, 0, group);
    EXPECT_EQ(first.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_FALSE(group.data(Qt::CheckStateRole).isValid()); // a group header has none
    // Checking selects; selecting checks.
    ASSERT_TRUE(shown->setData(second, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(t.list()->selectedRows().size(), 1);
    EXPECT_TRUE(t.list()->list().isSelected(t.list()->selectedRows().value(0)));
    t.list()->view()->selectionModel()->select(first, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(first.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    shown->setData(second, Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(t.list()->selectedRows().size(), 1);
    EXPECT_EQ(second.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
}

// Many scattered rows selected at once (more ranges than are announced one by one): each box shows its
// row's state, and after the selected rows left the list none of the rows that moved up shows a check.
TEST(MessageList, CheckBoxesFollowManyRangesAndRowsLeaving)
{
    TreeEnv t;
    t.open();
    t.load();
    for (int i = 1; i <= 80; ++i)
        AddMailToOrdner(OrdnerDataOf(NodeInbox), message("a@example.org", "Nr " + QByteArray::number(i), 0, i, i),
                        QStringLiteral("K"), 0, nullptr, 1);
    ASSERT_TRUE(t.pane()->selectNode(NodeInbox));
    QAbstractItemModel *shown = t.list()->view()->model();
    const QModelIndex group = shown->index(0, 0);
    ASSERT_EQ(shown->rowCount(group), 80);
    QItemSelection every2nd;
    for (int r = 0; r < 80; r += 2)
        every2nd.select(shown->index(r, 0, group), shown->index(r, 0, group));
    t.list()->view()->selectionModel()->select(every2nd, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    for (int r = 0; r < 80; ++r)
        EXPECT_EQ(shown->index(r, 0, group).data(Qt::CheckStateRole).toInt(), r % 2 == 0 ? int(Qt::Checked) : int(Qt::Unchecked))
            << r;
    std::vector<qint32> positions;
    for (const int row : t.list()->selectedRows())
        positions.push_back(t.list()->list().model().entryAt(row)->Position);
    ASSERT_EQ(positions.size(), 40u);
    EXPECT_EQ(t.list()->list().removeItemsAt(positions), 40);
    const QModelIndex after = shown->index(0, 0);
    ASSERT_EQ(shown->rowCount(after), 40);
    for (int r = 0; r < 40; ++r)
        EXPECT_EQ(shown->index(r, 0, after).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked)) << r;
}

TEST(MessageList, ClickOnACheckBoxAddsTheRowToTheSelection)
{
    TreeEnv t;
    t.open();
    t.load();
    for (int i = 1; i <= 3; ++i)
        AddMailToOrdner(OrdnerDataOf(NodeInbox), message("a@example.org", "Nr " + QByteArray::number(i), 0, i, i),
                        QStringLiteral("K"), 0, nullptr, 1);
    ASSERT_TRUE(t.pane()->selectNode(NodeInbox));
    QTreeView *view = t.list()->view();
    const QModelIndex group = view->model()->index(0, 0);
    const QModelIndex first = view->model()->index(0, 0, group), third = view->model()->index(2, 0, group);
    auto clickBox = [&](const QModelIndex &idx) {
        const QRect r = view->visualRect(idx);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 6, r.top() + 8));
    };
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(first).center());
    EXPECT_EQ(t.list()->selectedRows().size(), 1);
    clickBox(third);
    EXPECT_EQ(t.list()->selectedRows().size(), 2);
    EXPECT_EQ(third.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    clickBox(first);
    EXPECT_EQ(t.list()->selectedRows().size(), 1);
    EXPECT_EQ(first.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
}

TEST(MessageList, MessagesDeletedOnTheServerAreStruckOut)
{
    TreeEnv t;
    t.open();
    t.load();
    // Status 0x20: deleted on the IMAP server (another client's \Deleted mark); 0x21 also read.
    const std::pair<int, bool> cases[] = {{0x00, false}, {0x01, false}, {0x20, true}, {0x21, true}};
    for (const auto &[status, struck] : cases)
        AddMailToOrdner(OrdnerDataOf(NodeInbox), message("a@example.org", "S" + QByteArray::number(status), 0, status),
                        QStringLiteral("K"), 0, nullptr, status);
    ASSERT_TRUE(t.pane()->selectNode(NodeInbox));
    ASSERT_EQ(t.list()->list().count(), 4);
    TGroupedListModel *proxy = t.list()->proxy();
    for (const auto &[status, struck] : cases) {
        int row = -1;
        for (int r = 0; r < t.list()->list().count(); ++r)
            if (t.list()->model().text(r, 2) == QStringLiteral("S%1").arg(status))
                row = r;
        ASSERT_GE(row, 0) << status;
        const QModelIndex idx = proxy->mapFromSource(t.list()->model().index(row, 0));
        EXPECT_EQ(idx.data(Qt::FontRole).value<QFont>().strikeOut(), struck) << status;
        EXPECT_EQ(idx.data(TMailListModel::ImageRole).toInt() == 161, struck) << status;
    }
}

TEST(MessageList, StatusCountFollowsRowsTakenOutElsewhere)
{
    TreeEnv t;
    t.open();
    t.load();
    QList<qint32> positions;
    for (int i = 1; i <= 3; ++i)
        positions << AddMailToOrdner(OrdnerDataOf(NodeInbox), message("a@example.org", "Nr " + QByteArray::number(i), i, i),
                                     QStringLiteral("K"), 0, nullptr, 1);
    ASSERT_TRUE(t.pane()->selectNode(NodeInbox));
    t.list()->SelectMailItem(0);
    t.list()->UpdateStatusBarCountMails();
    ASSERT_EQ(t.w->StatusLabel2->text(), QStringLiteral("1/3"));
    // As a move to another folder or the archive does: rows go, nobody recounts by hand.
    MailList->removeItemAt(positions[1]);
    MailList->removeItemAt(positions[2]);
    EXPECT_EVENTUALLY_EQ(t.w->StatusLabel2->text().section(u'/', 1), QStringLiteral("1"));
}

// A message chosen by a click shows its place; taking it off the choice again (Ctrl+click) leaves no
// message chosen, and "n/m" no longer names the row.
TEST(MessageList, StatusCountSaysNothingIsChosenOnceTheSelectionIsCleared)
{
    TreeEnv t;
    t.open();
    t.load();
    for (int i = 1; i <= 3; ++i)
        AddMailToOrdner(OrdnerDataOf(NodeInbox), message("a@example.org", "Nr " + QByteArray::number(i), i, i),
                        QStringLiteral("K"), 0, nullptr, 1);
    ASSERT_TRUE(t.pane()->selectNode(NodeInbox));
    QTreeView *view = t.list()->view();
    t.w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(t.w.get()));
    view->expandAll();
    // The message rows as shown (under their group headers when the list is grouped).
    QList<QModelIndex> rows;
    for (int g = 0; g < view->model()->rowCount(); ++g) {
        const QModelIndex top = view->model()->index(g, 0);
        if (view->model()->rowCount(top) == 0)
            rows << top;
        for (int r = 0; r < view->model()->rowCount(top); ++r)
            rows << view->model()->index(r, 0, top);
    }
    ASSERT_EQ(rows.size(), 3);
    const QModelIndex second = rows.at(1);
    view->scrollTo(second);
    const QPoint at = view->visualRect(second).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EVENTUALLY_EQ(t.w->StatusLabel2->text(), QStringLiteral("2/3"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    ASSERT_TRUE(t.list()->selectedRows().isEmpty());
    EXPECT_EVENTUALLY_EQ(t.w->StatusLabel2->text(), QStringLiteral("0/3"));
}

TEST(TreePane, RecountAfterADeleteShowsTheNewMessagesOnly)
{
    TreeEnv t;
    t.open();
    t.load();
    // Two new messages and one read, all listed.
    for (int i = 1; i <= 3; ++i)
        AddMailToOrdner(OrdnerDataOf(NodeInbox), message("a@example.org", "Nr " + QByteArray::number(i), i, i),
                        QStringLiteral("K"), 0, nullptr, i == 3 ? 1 : 0);
    ASSERT_TRUE(t.pane()->selectNode(NodeInbox));
    ASSERT_EQ(t.list()->list().count(), 3);
    ASSERT_EQ(NodeInbox->text(), QStringLiteral("Posteingang(2)"));
    // What a delete or a move does after taking messages out: the count is made again.
    t.list()->RecountFolder(NodeInbox);
    EXPECT_EQ(NodeInbox->text(), QStringLiteral("Posteingang(2)"));
    EXPECT_TRUE(NodeInbox->bold());
}

// "Show this folder" (the editor, after storing a draft or into the outbox): the tree, the list and the
// title all go to that folder, not the title alone.
TEST(TreePane, ShowThisFolderMovesTreeListAndTitleTogether)
{
    TreeEnv t;
    t.open();
    t.load();
    ASSERT_TRUE(NodeInbox && NodeDrafts);
    auto subjects = [&t] {
        QStringList out;
        for (const QString &s : t.shown(2))
            if (!s.startsWith(u'['))
                out << s;
        out.sort();
        return out;
    };
    AddMailToOrdner(OrdnerDataOf(NodeInbox), message("a@example.org", "Im Eingang", 0, 1), "K", -1, nullptr, 0);
    AddMailToOrdner(OrdnerDataOf(NodeDrafts), message("ich@example.org", "Halbfertig", 0, 2), "K", -1, nullptr, 0);
    ASSERT_TRUE(t.pane()->selectNode(NodeInbox));
    ASSERT_EQ(subjects(), QStringList{"Im Eingang"});

    Platform::sendMessage(t.w->handle(), Platform::WM_MAINCOMMAND, 413, NodeDrafts);
    EXPECT_EQ(t.tree->selected(), NodeDrafts);
    EXPECT_EQ(TFolderTreeModel::nodeOf(t.pane()->view()->currentIndex()), NodeDrafts);
    EXPECT_EQ(MailList->folder(), NodeDrafts);
    EXPECT_EQ(subjects(), QStringList{"Halbfertig"});
    EXPECT_TRUE(t.w->windowTitle().contains(QStringLiteral(" - Entwurf - "))) << t.w->windowTitle().toStdString();

    // Shown already: listed again with what came in meanwhile.
    AddMailToOrdner(OrdnerDataOf(NodeDrafts), message("ich@example.org", "Zweiter Entwurf", 0, 3), "K", -1, nullptr, 0);
    Platform::sendMessage(t.w->handle(), Platform::WM_MAINCOMMAND, 413, NodeDrafts);
    EXPECT_EQ(t.tree->selected(), NodeDrafts);
    EXPECT_EQ(subjects(), (QStringList{"Halbfertig", "Zweiter Entwurf"}));
}

// A stored copy that went from the shown folder (a reopened draft, sent): its row goes with the count
// the editor asks for, without selecting the folder again.
TEST(TreePane, RecountOfTheShownFolderDropsTheRowOfAMessageThatWent)
{
    TreeEnv t;
    t.open();
    t.load();
    ASSERT_TRUE(NodeDrafts);
    const qint32 first = AddMailToOrdner(OrdnerDataOf(NodeDrafts), message("ich@example.org", "Entwurf eins", 0, 1), "K", -1, nullptr, 0);
    AddMailToOrdner(OrdnerDataOf(NodeDrafts), message("ich@example.org", "Entwurf zwei", 0, 2), "K", -1, nullptr, 0);
    ASSERT_TRUE(t.pane()->selectNode(NodeDrafts));
    ASSERT_EQ(MailList->count(), 2);

    TMailOrigin stored = MakeMailOrigin(OrdnerDataOf(NodeDrafts), first, 0);
    ASSERT_TRUE(DeleteMailRecord(stored, nullptr, 0));
    Platform::postMessage(t.w->handle(), Platform::WM_MAINCOMMAND, 712, NodeDrafts);
    EXPECT_TRUE(waitScaled([] { return MailList->count() == 1; }, 5000)) << MailList->count();
    ASSERT_EQ(MailList->count(), 1);
    EXPECT_EQ(MailList->item(0)->IndexEntry->textString(TMIdx::Subject), QStringLiteral("Entwurf zwei"));
    EXPECT_EQ(t.tree->selected(), NodeDrafts);
}
