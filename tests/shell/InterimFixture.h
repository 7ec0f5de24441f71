#pragma once
// A main window on its local inbox with two messages and the interim view laid over its preview, as the
// start has it before the browser parts are loaded.
#include "ShellRoadFixture.h"
#include "ShellTestEnv.h"
#include "support/TestTime.h"

#include "core/FolderTree.h"
#include "core/uToolsCompStyle.h"
#include "shell/list/MailListPane.h"
#include "shell/preview/InterimPreview.h"
#include "shell/tree/FolderTreePane.h"
#include "shell/frame/PaneHosts.h"
#include "store/MailFolder.h"
#include "store/MailList.h"

#include <gtest/gtest.h>
#include <QPointer>
#include <QTest>

#include <memory>

class InterimWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override { NkDlg::setTestHook([](const DialogQuestion &) { return DialogAnswer{mrOk, false, {}}; }); }
    void TearDown() override
    {
        delete interim.data();
        detachTree(w.get());
        tree.reset();
        w.reset();
        NkDlg::setTestHook({});
    }
    // Opens the window, files both messages in the inbox (their positions into first and second) and shows it.
    void openWithTwo(const QByteArray &one, const QByteArray &two)
    {
        ASSERT_TRUE(openWindowOnTree(env, "DoLastNode=0\r\n", w, tree));
        ASSERT_TRUE(NodeInbox);
        first = AddMailToOrdner(OrdnerDataOf(NodeInbox), one, QStringLiteral("K"), 0, nullptr, 0);
        second = AddMailToOrdner(OrdnerDataOf(NodeInbox), two, QStringLiteral("K"), 0, nullptr, 0);
        ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
        ASSERT_EQ(MailList->count(), 2);
        interim = InstallInterimPreview(w.get());
        ASSERT_TRUE(interim);
    }
    void select(qint32 position)
    {
        for (int row = 0; row < MailList->count(); ++row)
            if (MailList->item(row)->Position == position)
                w->listPane()->SelectMailItem(row);
        ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the selection to be handled")));
    }

    ShellTestEnv env;
    std::unique_ptr<TfmBrisel> w;
    std::unique_ptr<TFolderTree> tree;
    QPointer<TInterimPreview> interim;
    qint32 first = -1;
    qint32 second = -1;
};
