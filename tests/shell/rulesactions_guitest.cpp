// "Filterregeln" of the Extras page opens the rule settings over the main window; closing them stores
// the options in the user's section of Options9.ini.
#include "ShellTestEnv.h"

#include "core/uToolsCompStyle.h"
#include "transport/HRules.h"
#include "transport/rules/RuleDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

TEST(RulesActionsGui, ExtrasOpensTheRuleSettingsAndClosingStoresTheOptions)
{
    ShellTestEnv env;
    env.writeOptions("DoLastNode=0\r\nFilter JunkList=0\r\n");
    NkDlg::setTestHook([](const DialogQuestion &) { return DialogAnswer{mrNo, false, {}}; });
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    QAction *show = w->findChild<QAction *>(QStringLiteral("aShowRules"));
    ASSERT_TRUE(show);
    ASSERT_TRUE(show->isEnabled());
    bool seen = false;
    QTimer::singleShot(0, w.get(), [&seen] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *page = qobject_cast<TfmXESettingsRules *>(top);
            if (!page || !page->isVisible())
                continue;
            seen = true;
            EXPECT_EQ(page->windowTitle(), QStringLiteral("Filterregeln"));
            EXPECT_EQ(page->lvRules->headerItem()->text(2), QStringLiteral("Inhalt"));
            EXPECT_FALSE(page->cbDoFilterJunkList->isChecked());
            page->cbDoFilterJunkList->setChecked(true);
            page->bClose->click();
        }
    });
    show->trigger();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(States.FilterJunkList);
    EXPECT_TRUE(RulesChanged);
    EXPECT_TRUE(env.readFile(QStringLiteral("Options9.ini")).contains("Filter JunkList=1"));
    w.reset();
    HRules.reset();
    NkDlg::setTestHook({});
}
