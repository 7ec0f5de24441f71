// "Filterregeln" of the Extras page opens the rule settings over the main window; closing them stores
// the options in the user's section of Options9.ini.
#include "ShellTestEnv.h"

#include "core/Protocol.h"
#include "core/uToolsCompStyle.h"
#include "transport/HRules.h"
#include "transport/rules/RuleDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

// Both tests work the rule settings from inside. Each arms a zero-delay timer, then triggers the
// "aShowRules" action; the timer's lambda runs while trigger() is still showing the settings,
// finds the page among the top-level widgets, works it and clicks bClose, which lets trigger()
// return. What the lambda saw comes back through captured locals that are checked afterwards. The
// window, HRules and the dialog hook outlive the dialog and are put back at the end of each test.
TEST(RulesActionsGui, ExtrasOpensTheRuleSettingsAndClosingStoresTheOptions)
{
    ShellTestEnv env;
    // The option starts at 0, so the 1 found in the file at the end can only come from the tick
    // set below.
    env.writeOptions("DoLastNode=0\r\nFilter JunkList=0\r\n");
    NkDlg::setTestHook([](const DialogQuestion &) { return DialogAnswer{mrNo, false, {}}; });
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    QAction *show = w->findChild<QAction *>(QStringLiteral("aShowRules"));
    ASSERT_TRUE(show);
    ASSERT_TRUE(show->isEnabled());
    bool seen = false;
    // Armed before trigger(), because the line after trigger() already reads seen; armed later,
    // the lambda would find no open page.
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
    // The tick has to arrive in the running options as well as in the file, and RulesChanged has
    // to be raised.
    EXPECT_TRUE(States.FilterJunkList);
    EXPECT_TRUE(RulesChanged);
    EXPECT_TRUE(env.readFile(QStringLiteral("Options9.ini")).contains("Filter JunkList=1"));
    w.reset();
    HRules.reset();
    NkDlg::setTestHook({});
}

// "Protokoll" of the rule settings shows every line the filter log has written so far, also the newest
// that the log still holds before it writes them to Filter.log.
TEST(RulesActionsGui, TheFilterLogShowsTheNewestLines)
{
    ShellTestEnv env;
    env.writeOptions("DoLastNode=0\r\nProtokoll=1\r\n");
    NkDlg::setTestHook([](const DialogQuestion &) { return DialogAnswer{mrNo, false, {}}; });
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    // The flag is global, so its value is kept and put back before the check below.
    const bool logging = States.Protokoll;
    States.Protokoll = true;
    WriteLog(LogFilter, QStringLiteral("Filter"), QStringLiteral("Nachricht \"Rechnung März\" in Ordner Ablage verschoben"));
    QString shown;
    QTimer::singleShot(0, w.get(), [&shown] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *page = qobject_cast<TfmXESettingsRules *>(top);
            if (!page || !page->isVisible())
                continue;
            // The click returns with the log window open, so the search can follow at once; the
            // settings are closed after it.
            page->cProtocol->click();
            for (QWidget *viewer : QApplication::topLevelWidgets())
                if (viewer->isVisible() && viewer->windowTitle().endsWith(QStringLiteral("Filter.log")))
                    if (auto *text = viewer->findChild<QPlainTextEdit *>()) {
                        // Copied out before the viewer closes. If no viewer turns up, shown stays
                        // empty and the check after trigger() fails.
                        shown = text->toPlainText();
                        viewer->close();
                    }
            page->bClose->click();
        }
    });
    w->findChild<QAction *>(QStringLiteral("aShowRules"))->trigger();
    States.Protokoll = logging;
    EXPECT_TRUE(shown.contains(QStringLiteral("Nachricht \"Rechnung März\" in Ordner Ablage verschoben")))
        << "the log window shows: " << shown.toStdString();
    w.reset();
    HRules.reset();
    NkDlg::setTestHook({});
}
