// The delayed read mark of the shown message in a local folder, on a clock of the test's own: only
// the shown message is marked, after the configured delay, in the list and in the folder file; an
// answered message keeps its status; with the option off nothing is marked by time.
#include "ShellRoadFixture.h"
#include "ShellTestEnv.h"

#include "core/FolderTree.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "shell/list/MailListPane.h"
#include "shell/actions/FlagActions.h"
#include "shell/app/MainTimers.h"
#include "shell/tree/FolderTreePane.h"
#include "store/MailFolder.h"
#include "store/MailList.h"
#include "store/OrdnerFile.h"

#include <gtest/gtest.h>
#include <QFile>

namespace {

QByteArray message(const QByteArray &subject, int id)
{
    return "From: a@example.org\r\nTo: ich@example.org\r\nSubject: " + subject + "\r\nMessage-ID: <" + QByteArray::number(id)
        + "@example.org>\r\n\r\nText\r\n";
}

class MarkRead : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NkDlg::setTestHook([](const DialogQuestion &) { return DialogAnswer{mrOk, false, {}}; });
        ASSERT_TRUE(openWindowOnTree(env, "DoLastNode=0\r\nSign Mail Read Ticks=4\r\n", w, tree));
        ASSERT_TRUE(NodeInbox);
        positions << AddMailToOrdner(OrdnerDataOf(NodeInbox), message("Eins", 1), QStringLiteral("K"), 0, nullptr, 0)
                  << AddMailToOrdner(OrdnerDataOf(NodeInbox), message("Zwei", 2), QStringLiteral("K"), 0, nullptr, 0)
                  << AddMailToOrdner(OrdnerDataOf(NodeInbox), message("Drei", 3), QStringLiteral("K"), 0, nullptr, 2);
        ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
        ASSERT_EQ(MailList->count(), 3);
        w->ApplyReceiveOptions();
    }
    void TearDown() override
    {
        detachTree(w.get());
        tree.reset();
        w.reset();
        NkDlg::setTestHook({});
    }
    THeadersData *item(int n)
    {
        for (int row = 0; row < MailList->count(); ++row)
            if (MailList->item(row)->Position == positions[n])
                return MailList->item(row);
        return nullptr;
    }
    // The status byte as it stands in the folder file.
    quint8 fileStatus(int n)
    {
        QFile f(GetFolderFilePath(NodeInbox));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        f.seek(positions[n] + OrdnerFile::kStatusOffset);
        char c = 0;
        f.getChar(&c);
        return quint8(c);
    }

    TTimerClock clock; // before the window: its timers run on this clock
    ShellTestEnv env;
    std::unique_ptr<TfmBrisel> w;
    std::unique_ptr<TFolderTree> tree;
    QList<qint32> positions;
};

} // namespace

TEST_F(MarkRead, OnlyTheShownMessageAfterTheDelay)
{
    // Two rows selected, the first one shown.
    for (int n : {0, 1})
        for (int row = 0; row < MailList->count(); ++row)
            if (MailList->item(row) == item(n))
                MailList->setSelected(row, true);
    w->flagActions()->MailShown(NodeInbox, item(0));
    clock.advance(3999);
    EXPECT_EQ(fileStatus(0), 0);
    clock.advance(1);
    EXPECT_EQ(fileStatus(0), 1);
    EXPECT_EQ(item(0)->Flags & 1, 1);
    EXPECT_EQ(fileStatus(1), 0);
    EXPECT_EQ(item(1)->Flags & 1, 0);

    // An answered message is not new: it keeps its status.
    w->flagActions()->MailShown(NodeInbox, item(2));
    clock.advance(10000);
    EXPECT_EQ(fileStatus(2), 2);

    // Another folder selected meanwhile: the mark does not land on the wrong list.
    w->flagActions()->MailShown(NodeInbox, item(1));
    ASSERT_TRUE(w->treePane()->selectNode(NodeSent));
    clock.advance(10000);
    ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
    EXPECT_EQ(fileStatus(1), 0);
}

TEST_F(MarkRead, OptionOffNeverMarksByTime)
{
    States.SignMailRead = false;
    w->ApplyReceiveOptions();
    w->flagActions()->MailShown(NodeInbox, item(1));
    clock.advance(3600 * 1000);
    EXPECT_EQ(fileStatus(1), 0);
}
