// Back and forward through shown messages: the history alone, and driven through the main window's
// buttons across folders.
#include "ActionsFixture.h"

#include "shell/actions/History.h"
#include "store/MailIndex.h"

#include <QToolBar>
#include <QToolButton>

using namespace actions_test;

namespace {

TWizardItem item(int n, const QString &folder = QStringLiteral("f"))
{
    return {folder, 0, qint32(n * 100), QStringLiteral("Nachricht %1").arg(n)};
}

class HistoryWindow : public ActionsWindow
{
protected:
    THistory *history() { return w->findChild<THistory *>(QStringLiteral("History")); }
    void show(TTreeNode *node, qint32 position)
    {
        ASSERT_TRUE(select(node));
        list()->SelectMailItem(MailList->model().rowOfPosition(position));
    }
    QString shownSubject()
    {
        const int row = list()->currentRow();
        return row < 0 ? QString() : MailList->model().entryAt(row)->textString(TMIdx::Subject);
    }
};

} // namespace

TEST(WizardListAlone, TwelveMessagesLeaveElevenReachable)
{
    TWizardList h;
    EXPECT_FALSE(h.Add({QStringLiteral("f"), 0, -1, QStringLiteral("Server")})); // no local copy
    for (int n = 0; n < 12; ++n)
        EXPECT_TRUE(h.Add(item(n)));
    EXPECT_FALSE(h.Add(item(3))); // seen before: nothing changes
    EXPECT_EQ(h.current(), 11);
    EXPECT_EQ(h.first(), 1);
    int steps = 0;
    while (h.Step(false) >= 0)
        ++steps;
    h.settle(false);
    EXPECT_EQ(steps, 10);
    EXPECT_EQ(h.current(), 1); // the second message shown
    EXPECT_FALSE(h.canBack());
    // Bounded: old entries go once there are too many.
    for (int n = 12; n < TWizardList::kMaxEntries + 50; ++n)
        h.Add(item(n));
    EXPECT_EQ(int(h.entries().size()), TWizardList::kMaxEntries);
    EXPECT_EQ(h.current(), TWizardList::kMaxEntries - 1);

    EXPECT_EQ(HistoryCaption(QString(61, QLatin1Char('x'))), QString(57, QLatin1Char('x')) + QStringLiteral("..."));
    EXPECT_EQ(HistoryCaption(QString(60, QLatin1Char('x'))), QString(60, QLatin1Char('x')));
}

TEST_F(HistoryWindow, BackAndForwardAcrossFolders)
{
    ASSERT_TRUE(history());
    show(NodeInbox, inboxPositions[0]);   // Eins
    show(project, projectPositions[0]);   // Vier
    show(NodeInbox, inboxPositions[2]);   // Drei
    QAction *back = action("aWizardBack");
    QAction *forward = action("aWizardForward");
    ASSERT_TRUE(back && forward);
    EXPECT_EQ(forward->text(), QStringLiteral("Vor"));
    EXPECT_EQ(back->toolTip(), QStringLiteral("vorherige Nachricht anzeigen"));
    // Its button is a bare arrow, also after the captions style changes; a menu (the bar's overflow)
    // still names it.
    EXPECT_EQ(back->text(), QStringLiteral("vorherige Nachricht anzeigen"));
    QToolButton *backButton = nullptr;
    for (QObject *o : back->associatedObjects())
        if (auto *bar = qobject_cast<QToolBar *>(o))
            backButton = qobject_cast<QToolButton *>(bar->widgetForAction(back));
    ASSERT_TRUE(backButton);
    for (Qt::ToolButtonStyle style : {Qt::ToolButtonTextUnderIcon, Qt::ToolButtonTextBesideIcon}) {
        qobject_cast<QToolBar *>(backButton->parentWidget())->setToolButtonStyle(style);
        EXPECT_EQ(backButton->toolButtonStyle(), Qt::ToolButtonIconOnly) << int(style);
    }
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    back->trigger();
    EXPECT_EQ(FolderTree->selected(), project);
    EXPECT_EQ(shownSubject(), QStringLiteral("Vier"));
    back->trigger();
    EXPECT_EQ(FolderTree->selected(), NodeInbox);
    EXPECT_EQ(shownSubject(), QStringLiteral("Eins"));
    EXPECT_FALSE(back->isEnabled());
    back->trigger();
    EXPECT_EQ(shownSubject(), QStringLiteral("Eins"));
    for (int i = 0; i < 3; ++i)
        forward->trigger();
    EXPECT_EQ(shownSubject(), QStringLiteral("Drei"));
    EXPECT_EQ(history()->list().current(), 2);
    // Showing the first again adds nothing and leaves the current entry.
    show(NodeInbox, inboxPositions[0]);
    EXPECT_EQ(history()->list().entries().size(), 3u);
    EXPECT_EQ(history()->list().current(), 2);
    // The drop-down menu names the subjects; a click shows its message.
    QMenu *m = menu("PMWizardBackForward");
    ASSERT_TRUE(m);
    ASSERT_EQ(m->actions().size(), 3);
    EXPECT_EQ(m->actions()[1]->text(), QStringLiteral("Vier"));
    m->actions()[1]->trigger();
    EXPECT_EQ(FolderTree->selected(), project);
    EXPECT_EQ(shownSubject(), QStringLiteral("Vier"));

    // A folder written anew meanwhile: its entry selects the folder, shows nothing and is dropped.
    show(NodeInbox, inboxPositions[1]); // Zwei, now the last entry
    AdvanceFolderGeneration(OrdnerDataOf(project));
    back->trigger(); // Drei (inbox) is before it
    back->trigger(); // Vier: stale
    EXPECT_EQ(FolderTree->selected(), project);
    EXPECT_EQ(history()->list().entries().size(), 3u);
    for (const TWizardItem &e : history()->list().entries())
        EXPECT_NE(e.subject, QStringLiteral("Vier"));
}
