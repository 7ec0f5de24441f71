// The message list's status pictures as a person sees them: each row of both layouts is grabbed and
// searched for the picture its state asks for, in the cell where it belongs.
#include "support/TestTime.h"
#include "PictureSearch.h"
#include "ShellRoadFixture.h"
#include "ShellTestEnv.h"

#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/unitGlobal.h"
#include "core/UnitStates.h"
#include "shell/actions/FlagActions.h"
#include "shell/base/TfmDataModule.h"
#include "shell/list/MailListPane.h"
#include "shell/tree/FolderTreeModel.h"
#include "shell/tree/FolderTreePane.h"
#include "store/IdMessage.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/MailListModel.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QImage>
#include <QScopeGuard>
#include <QTreeView>

namespace {

QByteArray plainMessage(const QByteArray &subject, int id)
{
    return "From: Anna Berg <anna@example.org>\r\nTo: ich@example.org\r\nSubject: " + subject
           + "\r\nDate: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1()
           + "\r\nMessage-ID: <" + QByteArray::number(id) + "@pictures.example>\r\n\r\nText\r\n";
}

// The picture of that number as the program ships it.
QImage shipped(int number)
{
    return QImage(QStringLiteral(":/icons/list/16/%1.png").arg(number)).convertToFormat(QImage::Format_ARGB32);
}

class ListPictures : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        detail = GetParam();
        const QByteArray layout = detail ? "DetailView=1\r\n" : "DetailView=0\r\n";
        ASSERT_TRUE(openWindowOnTree(env, "DoLastNode=0\r\n" + layout, w, tree, {}, false));
        ASSERT_EQ(States.DetailView, detail);
        w->treePane()->ReadOrdnerVersion4();
        w->resize(1200, 700);
    }
    void TearDown() override
    {
        detachTree(w.get());
        tree.reset();
        w.reset();
        States.DetailView = true;
    }
    int rowOf(const QString &subject) const
    {
        for (int row = 0; row < MailList->count(); ++row)
            if (MailList->model().text(row, detail ? 2 : 3) == subject)
                return row;
        return -1;
    }
    // The part of a row's cell where its picture stands: the cell's left part (its top line in the
    // compact layout), clear of the text that follows the picture.
    QRect pictureArea(int row, int column) const
    {
        QTreeView *view = w->listPane()->view();
        const QModelIndex idx = w->listPane()->proxy()->mapFromSource(MailList->model().index(row, column));
        QRect r = view->visualRect(idx);
        if (detail)
            r.setHeight(r.height() / 2);
        r.setWidth(qMin(r.width(), 52));
        return r;
    }

    bool detail = true;
    ShellTestEnv env;
    std::unique_ptr<TfmBrisel> w;
    std::unique_ptr<TFolderTree> tree;
};

} // namespace

TEST_P(ListPictures, EachStateShowsItsPictureWhereTheLayoutPutsIt)
{
    // Status bits: 1 read, 2 answered, 4 forwarded, 8 attachment, 0x10 reminder, 0x20 deleted on the server.
    // Pictures: 159 new, 160 read, 36 answered, 49 forwarded, 161 deleted on the server; the attachment (8)
    // and the reminder mark (22) stand in the second cell of the compact layout and replace the state's
    // picture in the classic one.
    struct Case { const char *subject; int status; int first; int second; };
    const Case cases[] = {
        {"Neu", 0x00, 159, -1},          {"Gelesen", 0x01, 160, -1},
        {"Beantwortet", 0x02, 36, -1},   {"Weitergeleitet", 0x04, 49, -1},
        {"Anhang", 0x09, detail ? 160 : 8, detail ? 8 : -1},
        {"Erinnerung", 0x11, detail ? 160 : 22, detail ? 22 : -1},
        {"Entfernt", 0x21, 161, -1},
    };
    int id = 0;
    for (const Case &c : cases)
        ASSERT_GE(AddMailToOrdner(OrdnerDataOf(NodeInbox), plainMessage(c.subject, ++id), QStringLiteral("K"), 0,
                                  nullptr, c.status), 0);
    // The pictures of the states tell them apart.
    for (int a : {159, 160, 36, 49, 161, 8, 22}) {
        for (int b : {159, 160, 36, 49, 161, 8}) {
            if (a != b) {
                EXPECT_NE(shipped(a), shipped(b)) << a << " " << b;
            }
        }
    }
    ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
    ASSERT_EQ(MailList->count(), int(std::size(cases)));
    QTreeView *view = w->listPane()->view();
    view->selectionModel()->clear();
    const int secondColumn = 1; // "Gesendet" in the compact layout, "Von" in the classic one
    QImage shot;
    for (const Case &c : cases) {
        const int row = rowOf(QString::fromLatin1(c.subject));
        ASSERT_GE(row, 0) << c.subject;
        // The classic layout's list is a short band above the preview: each row is brought into view.
        view->scrollTo(w->listPane()->proxy()->mapFromSource(MailList->model().index(row, 0)));
        ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the list scrolled and laid out")));
        shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QRect first = pictureArea(row, 0), second = pictureArea(row, secondColumn);
        EXPECT_TRUE(drawnIn(shot, first, shipped(c.first))) << c.subject << ": picture " << c.first;
        for (int other : {159, 160, 36, 49, 161}) {
            if (other != c.first) {
                EXPECT_FALSE(drawnIn(shot, first, shipped(other))) << c.subject << ": also " << other;
            }
        }
        if (c.second >= 0) {
            EXPECT_TRUE(drawnIn(shot, second, shipped(c.second))) << c.subject << ": second picture " << c.second;
        }
        for (int mark : {8, 22}) {
            if (mark != c.second) {
                EXPECT_FALSE(drawnIn(shot, second, shipped(mark))) << c.subject << ": second cell shows " << mark;
            }
        }
    }
    if (const QString keep = qEnvironmentVariable("TOLVAR_SCREENSHOT"); !keep.isEmpty())
        shot.save(keep + (detail ? QStringLiteral("-compact.png") : QStringLiteral("-classic.png")));
}

TEST_P(ListPictures, ErinnernShowsTheReminderAndTakingItAwayBringsBackTheAttachment)
{
    ASSERT_GE(AddMailToOrdner(OrdnerDataOf(NodeInbox), plainMessage("Zwei", 1), QStringLiteral("K"), 0, nullptr, 0x09), 0);
    ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
    const int row = rowOf(QStringLiteral("Zwei"));
    ASSERT_GE(row, 0);
    w->listPane()->SelectMailItem(row);
    auto shown = [&](int column, int picture) {
        w->listPane()->view()->selectionModel()->clear();
        w->listPane()->view()->scrollTo(w->listPane()->proxy()->mapFromSource(MailList->model().index(row, 0)));
        EXPECT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the list scrolled and laid out")));
        const QImage shot = w->listPane()->view()->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        return drawnIn(shot, pictureArea(row, column), shipped(picture));
    };
    w->flagActions()->SetFlag(MailList, FlagFollowUp, false);
    EXPECT_TRUE(shown(1, 2)) << "the reminder after \"Erinnern\"";
    EXPECT_FALSE(shown(1, 8));
    w->listPane()->SelectMailItem(row);
    w->flagActions()->SetFlag(MailList, FlagFollowUp, false);
    EXPECT_FALSE(shown(1, 2)) << "the reminder taken away";
    EXPECT_EQ(shown(1, 8), detail) << "the attachment's picture again";
}

// An IMAP message whose body is not stored yet: flagged on the server it shows its own picture.
TEST_P(ListPictures, WithoutALocalCopyAFlaggedMessageShowsItsPicture)
{
    ASSERT_GE(AddMailToOrdner(OrdnerDataOf(NodeInbox), plainMessage("Gespeichert", 1), QStringLiteral("K"), 0, nullptr, 1), 0);
    TMailIndex *index = MailIndexOf(OrdnerDataOf(NodeInbox));
    ASSERT_TRUE(index);
    const struct
    {
        const char *subject;
        bool flagged;
        int picture;
    } cases[] = {{"Markiert", true, 108}, {"Einfach", false, 45}};
    int uid = 10;
    for (const auto &c : cases) {
        TIdMessage msg;
        msg.UID = QString::number(++uid);
        msg.setHeader(QStringLiteral("Subject"), QString::fromLatin1(c.subject));
        msg.setHeader(QStringLiteral("From"), QStringLiteral("=?ISO-8859-1?Q?J=FCrgen_K=F6hler?= <jk@example.org>"));
        msg.setHeader(QStringLiteral("Date"), QDateTime::currentDateTime().toString(Qt::RFC2822Date));
        msg.FlagSeen = true;
        msg.FlagFlagged = c.flagged;
        ASSERT_EQ(index->AddIfMissing(QStringLiteral("K"), msg, 100), nullptr) << "added";
    }
    index->Flush();
    ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
    ASSERT_EQ(MailList->count(), 3);
    QTreeView *view = w->listPane()->view();
    view->selectionModel()->clear();
    for (const auto &c : cases) {
        const int row = rowOf(QString::fromLatin1(c.subject));
        ASSERT_GE(row, 0) << c.subject;
        view->scrollTo(w->listPane()->proxy()->mapFromSource(MailList->model().index(row, 0)));
        ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the list scrolled and laid out")));
        const QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_TRUE(drawnIn(shot, pictureArea(row, 0), shipped(c.picture))) << c.subject << ": picture " << c.picture;
        EXPECT_FALSE(drawnIn(shot, pictureArea(row, 0), shipped(c.flagged ? 45 : 108))) << c.subject;
        EXPECT_FALSE(drawnIn(shot, pictureArea(row, 0), shipped(160))) << c.subject;
    }
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, ListPictures, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Compact" : "Classic"; });

namespace {

QImage shippedFolder(int number)
{
    return QImage(QStringLiteral(":/icons/folder/16/%1.png").arg(number)).convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(FolderPictures, EveryKindOfNodeShowsAPicture)
{
    ShellTestEnv env;
    std::unique_ptr<TfmBrisel> w;
    std::unique_ptr<TFolderTree> tree;
    // The tree goes before the window, and the globals that point into it with it: the next test of
    // this process starts its window without them.
    const auto detach = qScopeGuard([&] {
        detachTree(w.get());
        tree.reset();
        w.reset();
    });
    ASSERT_TRUE(openWindowOnTree(env, "DoLastNode=0\r\nShowFolderIcons=1\r\n", w, tree));
    w->resize(1200, 800);
    // The nodes as the program makes them: the special folders (0 to 6), a folder of one's own (15, 9
    // while selected), an encrypted one (8), an IMAP account (18, or 8 with TLS) with a mailbox (12), a
    // restored folder (19).
    ASSERT_TRUE(w->treePane()->selectNode(NodeAblage));
    TTreeNode *own = AddFolderNode(tree.get(), QStringLiteral("Projekte"));
    ASSERT_TRUE(own);
    TTreeNode *plain = AddFolderNode(tree.get(), QStringLiteral("Rechnungen"));
    TTreeNode *locked = AddFolderNode(tree.get(), QStringLiteral("Geheim"));
    ASSERT_TRUE(plain && locked);
    locked->setImageIndex(8);
    locked->setSelectedIndex(8);
    TTreeNode *account = AddAccountFolderNode(tree.get(), nullptr, QStringLiteral("Dovecot"), QStringLiteral("dovecot"));
    TTreeNode *mailbox = AddAccountFolderNode(tree.get(), account, QStringLiteral("Archiv"), QStringLiteral("dovecot-archiv"));
    TTreeNode *tls = AddAccountFolderNode(tree.get(), nullptr, QStringLiteral("Sicher"), QStringLiteral("sicher"));
    tls->setImageIndex(8); // as the IMAP connection marks an account that uses TLS
    tls->setSelectedIndex(8);
    TTreeNode *restored = AddAccountFolderNode(tree.get(), nullptr, QStringLiteral("Wiederhergestellt"), QStringLiteral("w"));
    restored->setImageIndex(19);
    restored->setSelectedIndex(19);
    ASSERT_TRUE(account && mailbox && tls && restored);
    // A folder with a message stays selected (an empty one gives way to "Ablage").
    ASSERT_GE(AddMailToOrdner(OrdnerDataOf(own), plainMessage("Eins", 1), QStringLiteral("K"), 0, nullptr, 1), 0);
    ASSERT_TRUE(w->treePane()->selectNode(own));
    ASSERT_EQ(tree->selected(), own);
    QTreeView *view = w->treePane()->view();
    view->expandAll();
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the tree to be laid out")));
    const QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    struct Case { TTreeNode *node; int picture; };
    const Case cases[] = {{NodeLocalFolders, 0}, {NodeInbox, 1}, {NodeOutbox, 2}, {NodeSent, 3}, {NodeDeleted, 4},
                          {NodeDrafts, 5}, {NodeAblage, 6}, {plain, 15}, {locked, 8}, {account, 18}, {mailbox, 12}, {tls, 8},
                          {restored, 19}};
    for (const Case &c : cases) {
        QRect area = view->visualRect(w->treePane()->model()->indexOf(c.node));
        area.setWidth(28);
        EXPECT_TRUE(drawnIn(shot, area, shippedFolder(c.picture))) << c.node->text().toStdString() << ": " << c.picture;
    }
    // The selected folder shows its picture in the highlight's colours.
    QRect area = view->visualRect(w->treePane()->model()->indexOf(own));
    area.setWidth(28);
    EXPECT_GT(inkIn(shot, area), 20) << "the selected folder of one's own (9)";
    // Without "Symbole für Ordner und Mailboxen anzeigen" the tree shows names only.
    States.ShowFolderIcons = false;
    w->ApplyFolderIcons();
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the tree to be laid out again")));
    const QImage plainShot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    for (const Case &c : cases) {
        QRect plainArea = view->visualRect(w->treePane()->model()->indexOf(c.node));
        plainArea.setWidth(28);
        EXPECT_FALSE(drawnIn(plainShot, plainArea, shippedFolder(c.picture))) << c.node->text().toStdString();
    }
    if (const QString keep = qEnvironmentVariable("TOLVAR_SCREENSHOT"); !keep.isEmpty())
        shot.save(keep + QStringLiteral("-tree.png"));
}
