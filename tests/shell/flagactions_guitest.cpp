// The flag actions on a local folder: each kind replaces only the read, answered and forwarded state of
// the selected message (attachment and follow-up bits stay), in the row's image and in the folder file,
// whose status bytes are read by an outside parser; the follow-up mark toggles; "Alle als gelesen"
// marks every message and keeps the selected one selected.
#include "support/TestTime.h"
#include "ShellTestEnv.h"
#include "ShellRoadFixture.h"

#include "core/FolderTree.h"
#include "core/ListViewGroups.h"
#include "core/unitGlobal.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"
#include "platform/WindowMessages.h"
#include "shell/list/MailListPane.h"
#include "shell/actions/FlagActions.h"
#include "shell/app/MainTimers.h"
#include "shell/base/TfmDataModule.h"
#include "shell/tree/FolderTreePane.h"
#include "store/CopyThreads.h"
#include "store/MailFolder.h"
#include "store/MailList.h"
#include "store/MailListModel.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QIcon>
#include <QTreeView>

namespace {

QByteArray message(const QByteArray &subject)
{
    return "From: a@example.org\r\nTo: ich@example.org\r\nSubject: " + subject + "\r\nMessage-ID: <" + subject
        + "@example.org>\r\n\r\nText\r\n";
}

// "Subject=status" of every record in file order, by the record layout: deleted byte, length, start
// marker, 24 bytes account name, status byte, text, end marker.
QString fileStatuses(const QString &path)
{
    return ShellTestEnv::python(QStringLiteral("import sys,email\n"
                                               "b=open(sys.argv[1],'rb').read();pos=0;out=[]\n"
                                               "while pos+60<=len(b):\n"
                                               "  n=int.from_bytes(b[pos+1:pos+5],'little')\n"
                                               "  assert b[pos+5:pos+20]==b'\\r\\nBrisel----<\\r\\n'\n"
                                               "  m=email.message_from_bytes(b[pos+45:pos+45+n])\n"
                                               "  out.append('%s=%d'%(m['Subject'],b[pos+44]));pos+=60+n\n"
                                               "print(' '.join(out))"),
                                path);
}

class FlagActions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NkDlg::setTestHook([](const DialogQuestion &) { return DialogAnswer{mrOk, false, {}}; });
        ASSERT_TRUE(openWindowOnTree(env, "DoLastNode=0\r\nActivate Interval=0\r\n", w, tree));
        ASSERT_TRUE(NodeInbox);
    }
    void TearDown() override
    {
        detachTree(w.get());
        tree.reset();
        w.reset();
        NkDlg::setTestHook({});
    }
    void fill(const QList<QPair<QByteArray, int>> &messages)
    {
        for (const auto &[subject, status] : messages)
            AddMailToOrdner(OrdnerDataOf(NodeInbox), message(subject), QStringLiteral("K"), 0, nullptr, status);
        ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
        ASSERT_EQ(MailList->count(), messages.size());
    }
    int rowOf(const QByteArray &subject) const
    {
        for (int row = 0; row < MailList->count(); ++row)
            if (MailList->item(row)->Key.startsWith(QString::fromLatin1(subject) + u'<'))
                return row;
        return -1;
    }
    QVariant image(int row, int role = TMailListModel::ImageRole) const
    {
        return MailList->model().index(row, 0).data(role);
    }
    QAction *action(const char *name) const { return w->findChild<QAction *>(QString::fromLatin1(name)); }
    QString statuses() const { return fileStatuses(GetFolderFilePath(NodeInbox)); }

    ShellTestEnv env;
    std::unique_ptr<TfmBrisel> w;
    std::unique_ptr<TFolderTree> tree;
};

} // namespace

TEST_F(FlagActions, EachKindReplacesOnlyTheStateOfTheSelectedMessage)
{
    // 8 attachment, 0x10 follow-up: both survive every state change.
    fill({{"Eins", 0x13}, {"Zwei", 0x0A}, {"Drei", 0x01}, {"Vier", 0x11}, {"Fuenf", 0x09}});
    struct Case { const char *action; const char *subject; int kind; const char *after; int image; };
    const Case cases[] = {
        {"cSetFlagReadNo", "Eins", 0, "Eins=16 Zwei=10 Drei=1 Vier=17 Fuenf=9", 159},
        {"cSetFlagRead", "Zwei", 1, "Eins=16 Zwei=9 Drei=1 Vier=17 Fuenf=9", 160},
        {"CSetFlagAnswer", "Drei", 2, "Eins=16 Zwei=9 Drei=2 Vier=17 Fuenf=9", 36},
        {"cSetFlagWeiter", "Vier", 3, "Eins=16 Zwei=9 Drei=2 Vier=20 Fuenf=9", 49},
        // "Status" on a read message makes it unread, on a new one read.
        {"cSetFlagDummy", "Fuenf", 0, "Eins=16 Zwei=9 Drei=2 Vier=20 Fuenf=8", 159},
        {"cSetFlagDummy", "Fuenf", 1, "Eins=16 Zwei=9 Drei=2 Vier=20 Fuenf=9", 160},
    };
    for (const Case &c : cases) {
        const int row = rowOf(c.subject);
        ASSERT_GE(row, 0) << c.subject;
        w->listPane()->SelectMailItem(row);
        QAction *a = action(c.action);
        ASSERT_TRUE(a) << c.action;
        ASSERT_TRUE(a->isEnabled()) << c.action << " " << c.subject;
        a->trigger();
        EXPECT_EQ(statuses(), QString::fromLatin1(c.after)) << c.action << " " << c.subject;
        EXPECT_EQ(image(row).toInt(), c.image) << c.action << " " << c.subject;
    }
    // A new message offers "Gelesen" and not "Ungelesen"; a read one the other way round.
    w->listPane()->SelectMailItem(rowOf("Eins"));
    EXPECT_TRUE(action("cSetFlagRead")->isEnabled());
    EXPECT_FALSE(action("cSetFlagReadNo")->isEnabled());
    w->listPane()->SelectMailItem(rowOf("Zwei"));
    EXPECT_FALSE(action("cSetFlagRead")->isEnabled());
    EXPECT_TRUE(action("cSetFlagReadNo")->isEnabled());
}

TEST_F(FlagActions, FollowUpMarkTogglesWithItsImage)
{
    fill({{"Eins", 0x01}, {"Zwei", 0x08}});
    const int row = rowOf("Zwei");
    w->listPane()->SelectMailItem(row);
    w->flagActions()->SetFlag(MailList, FlagFollowUp, false);
    EXPECT_EQ(statuses(), QStringLiteral("Eins=1 Zwei=24"));
    EXPECT_EQ(image(row, TMailListModel::FollowUpImageRole).toInt(), 2);
    w->flagActions()->SetFlag(MailList, FlagFollowUp, false);
    EXPECT_EQ(statuses(), QStringLiteral("Eins=1 Zwei=8"));
    EXPECT_EQ(image(row, TMailListModel::FollowUpImageRole).toInt(), -1);
}

TEST_F(FlagActions, AllAsReadMarksEveryMessageAndKeepsTheSelection)
{
    fill({{"Eins", 0}, {"Zwei", 0x02}, {"Drei", 0x18}});
    const int row = rowOf("Zwei");
    w->listPane()->SelectMailItem(row);
    action("cSetFlagReadAll")->trigger();
    EXPECT_EQ(statuses(), QStringLiteral("Eins=1 Zwei=1 Drei=25"));
    for (int r = 0; r < MailList->count(); ++r)
        EXPECT_EQ(image(r).toInt(), 160) << r;
    EXPECT_EQ(w->listPane()->selectedRows(), QList<int>{row});
    EXPECT_EQ(w->listPane()->currentRow(), row);

    action("cSetFlagReadNoAll")->trigger();
    EXPECT_EQ(statuses(), QStringLiteral("Eins=0 Zwei=0 Drei=24"));
    EXPECT_EQ(w->listPane()->selectedRows(), QList<int>{row});
}

// Thousands of flags are written by a worker: the rows show them at once, the folder file once the job
// has ended; a small batch before the action returns.
TEST_F(FlagActions, ManyFlagsReachTheFolderFileThroughABackgroundJob)
{
    QList<QPair<QByteArray, int>> messages;
    for (int i = 0; i < 1200; ++i)
        messages.append({"M" + QByteArray::number(i), i % 3 == 0 ? 0x08 : 0});
    fill(messages);
    w->listPane()->view()->selectAll();
    action("cSetFlagRead")->trigger();
    for (int r = 0; r < MailList->count(); ++r)
        ASSERT_EQ(image(r).toInt(), 160) << r;
    ASSERT_TRUE(waitScaled([] { return CopyThreadRunning.load() == 0; }, 30000));
    const QStringList after = statuses().split(u' ');
    ASSERT_EQ(after.size(), 1200);
    for (int i = 0; i < 1200; ++i)
        EXPECT_EQ(after[i], QStringLiteral("M%1=%2").arg(i).arg(i % 3 == 0 ? 9 : 1));
}

TEST_F(FlagActions, AMessageMarkedReadElsewhereOffersUngelesenAtOnce)
{
    fill({{"Eins", 0}, {"Zwei", 0}});
    const int row = rowOf("Eins");
    w->listPane()->SelectMailItem(row);
    ASSERT_FALSE(action("cSetFlagReadNo")->isEnabled());
    // As the read timer does it for the shown message: no new selection follows.
    ASSERT_TRUE(w->flagActions()->MarkRead(NodeInbox, MailList->item(row)));
    EXPECT_TRUE(action("cSetFlagReadNo")->isEnabled());
    EXPECT_FALSE(action("cSetFlagRead")->isEnabled());
    EXPECT_TRUE(statuses().contains(QStringLiteral("Eins=1"))) << statuses().toStdString();
}

// What waits in "Postausgang" is neither read, answered nor forwarded: those flags are not offered there.
TEST_F(FlagActions, TheOutboxOffersNoReadOrAnswerFlags)
{
    for (const char *subject : {"Raus", "Auch raus"})
        AddMailToOrdner(OrdnerDataOf(NodeOutbox), message(subject), QStringLiteral("K"), 0, nullptr, 0);
    AddMailToOrdner(OrdnerDataOf(NodeInbox), message("Rein"), QStringLiteral("K"), 0, nullptr, 0);
    const char *names[] = {"cSetFlagRead", "CSetFlagAnswer", "cSetFlagWeiter", "cSetFlagReadAll", "cSetFlagReadNoAll"};
    for (TTreeNode *folder : {NodeInbox, NodeOutbox}) {
        SCOPED_TRACE(folder->text().toStdString());
        ASSERT_TRUE(w->treePane()->selectNode(folder));
        w->listPane()->SelectMailItem(0);
        ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the selection to be handled")));
        for (const char *name : names)
            EXPECT_EQ(action(name)->isEnabled(), folder == NodeInbox) << name;
    }
}

// The compact list shows one picture before the subject: the reminder mark, else the paperclip, else the
// mark of a message flagged on the IMAP server (0x100; here with its copy): a flagged message with
// attachments shows its paperclip as a local one does.
TEST_F(FlagActions, TheSecondColumnShowsThePaperclipOfAFlaggedMessage)
{
    ASSERT_TRUE(States.DetailView);
    fill({{"Eins", 0x01}, {"Zwei", 0x09}, {"Drei", 0x19}, {"Vier", 0x101}, {"Fuenf", 0x109}});
    auto shown = [this](const char *subject) {
        const QModelIndex at = w->listPane()->proxy()->mapFromSource(MailList->model().index(rowOf(subject), 1));
        const QIcon icon = at.data(Qt::DecorationRole).value<QIcon>();
        if (icon.isNull())
            return -1;
        // The reminder picture and the follow-up mark are one flag to the eye (kFollowUpImage here).
        for (int image : {8, 22, kFollowUpImage})
            if (icon.pixmap(16, 16).toImage() == fmDataModule->MailListImages.icon(image).pixmap(16, 16).toImage())
                return image == 22 ? kFollowUpImage : image;
        return -2;
    };
    EXPECT_EQ(shown("Eins"), -1);
    EXPECT_EQ(shown("Zwei"), 8);
    EXPECT_EQ(shown("Drei"), kFollowUpImage); // the reminder goes before the paperclip
    EXPECT_EQ(shown("Vier"), kFollowUpImage); // flagged on the server
    EXPECT_EQ(shown("Fuenf"), 8);            // flagged on the server, with attachments
}
