// The ribbon's tab row as the folder changes leave it: a page hidden and shown again must get its tab
// back, however often the same change is asked for.
#include "support/TestTime.h"
#include "shell/frame/ToolbarPager.h"

#include <gtest/gtest.h>
#include <QTabBar>
#include <QTest>

namespace {

TEST(ToolbarPagerTabs, PageShownAgainKeepsItsTabAfterRepeatedChanges)
{
    QWidget window;
    window.resize(900, 140);
    auto *pager = new TToolbarPager(&window);
    pager->resize(900, 140);
    for (const char *name : {"Start", "Ordner", "Ansicht", "Extras", "Archiv", "IMAP"})
        pager->addPage(QString::fromLatin1(name), QString::fromLatin1(name));
    auto *tabs = pager->findChild<QTabBar *>(QStringLiteral("PagerTabs"));
    ASSERT_TRUE(tabs);
    // As at a start: the folder page hidden while the window is made, then each local folder shown
    // hides the IMAP page and shows the folder page (three times on a first start).
    pager->setPageVisible(1, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (int i = 0; i < 3; ++i) {
        pager->setPageVisible(5, false);
        pager->setPageVisible(1, true);
        ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the pages' change to be laid out")));
    }
    EXPECT_TRUE(pager->isPageVisible(1));
    EXPECT_FALSE(pager->isPageVisible(5));
    const QRect folderTab = tabs->tabRect(1);
    EXPECT_GT(folderTab.width(), 0);
    // Room for it in the row, between "Start" and "Ansicht", and the row grown so that no tab is cut off.
    EXPECT_GT(folderTab.left(), tabs->tabRect(0).left());
    EXPECT_LT(folderTab.left(), tabs->tabRect(2).left());
    EXPECT_GE(tabs->width(), tabs->tabRect(4).right());
}

} // namespace
