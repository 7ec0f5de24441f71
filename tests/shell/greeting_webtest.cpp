// A first start in the real window: the greeting message lands in the inbox, is selected and shown in
// the preview with its umlauts decoded.
#include "support/WebScript.h"
#include "support/TestTime.h"
#include "PreviewFixture.h"
#include "ShellRoadFixture.h"

#include "core/AccountTable.h"
#include "shell/tree/FolderTreePane.h"
#include "shell/frame/web/PreviewInstall.h"

#include <QTreeView>

TEST(Greeting, FirstStartShowsTheGreetingInThePreview)
{
    ShellTestEnv env;
    env.writeOptions("DoLastNode=0\r\n");
    env.openOptions();
    // Without accounts the program is in the state of a first start.
    Konten.clear();
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    TFolderTree tree;
    attachTree(*w, tree);
    ASSERT_TRUE(NodeInbox);
    TPreviewPane *pane = InstallPreviewPane(w.get());
    ASSERT_TRUE(pane);

    Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 512);
    ASSERT_EQ(MailList->count(), 1);
    const auto body = [pane] {
        return scriptResult(pane->EWBText, QStringLiteral("document.body ? document.body.innerText : ''")).toString();
    };
    // The page loads asynchronously, and an idle pane may still hold no text, so both conditions
    // must hold. The word with the umlaut matches only if the characters were decoded correctly.
    EXPECT_TRUE(pumpUntil([&] { return pane->isIdle() && body().contains(QStringLiteral("regelmäßig")); }, 15000))
        << body().toStdString();
    EXPECT_EQ(pane->currentNode(), NodeInbox);
    const QModelIndex current = w->listPane()->view()->currentIndex();
    EXPECT_TRUE(current.isValid());
    if (!qEnvironmentVariableIsEmpty("TOLVAR_SCREENSHOTS")) {
        // Leaves the page time to paint before the window is grabbed.
        QTest::qWait(scaledMs(300));
        w->grab().save(qEnvironmentVariable("TOLVAR_SCREENSHOTS") + QStringLiteral("/greeting.png"));
    }

    // The tree is a local declared after the window and would be destroyed first, so list and tree
    // pane let go of its nodes here.
    w->listPane()->model().clear();
    w->treePane()->setTree(nullptr);
    // These globals outlive the test and would otherwise point into the destroyed tree.
    FolderTree = nullptr;
    for (TTreeNode **n : {&NodeLocalFolders, &NodeInbox, &NodeOutbox, &NodeSent, &NodeDeleted, &NodeDrafts, &NodeAblage,
                          &NodeArchivedFolders, &NodeBackupFolders})
        *n = nullptr;
    w.reset();
}
