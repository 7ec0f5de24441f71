// The tray icon's states and hiding the main window to the tray.
#include "support/TestTime.h"
#include "ShellTestEnv.h"
#include "core/uToolsCompStyle.h"
#include "shell/app/MainTimers.h"
#include "shell/app/TrayIcon.h"
#include "transport/OnlineState.h"

#include <gtest/gtest.h>

#include <QTest>

TEST(TrayIcon, StatesAnimateAndIdleStops)
{
    ShellTestEnv env;
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    TTrayIcon *tray = InstallTrayIcon(w.get());
    EXPECT_EQ(tray->state(), 0);
    EXPECT_FALSE(tray->animating());
    const QImage idle = tray->currentIcon().pixmap(32, 32).toImage();
    for (int state : {1, 2}) {
        Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 133, state);
        EXPECT_EQ(tray->state(), state);
        EXPECT_TRUE(tray->animating()) << state;
        EXPECT_NE(tray->currentIcon().pixmap(32, 32).toImage(), idle) << state;
    }
    Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 133, 0);
    EXPECT_EQ(tray->state(), 0);
    EXPECT_FALSE(tray->animating());
    EXPECT_EQ(tray->currentIcon().pixmap(32, 32).toImage(), idle);
}

TEST(TrayIcon, HidingNeedsATray)
{
    ShellTestEnv env;
    env.writeOptions("ShowTrayIcon=1\r\nMinimizeToTray=1\r\n");
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    TTrayIcon *tray = InstallTrayIcon(w.get());

    // No tray on this desktop: minimising keeps the window, HideToTray refuses.
    TTrayIcon::setTrayAvailableForTest([] { return false; });
    w->showMinimized();
    // The minimise itself, then the event loop past what its state change set going.
    ASSERT_TRUE(waitScaled([&] { return w->isMinimized(); }, 5000, QStringLiteral("the window minimised")));
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the minimise to be handled")));
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(tray->HideToTray());
    EXPECT_TRUE(w->isVisible());

    // With a tray and its icon shown, the window goes and comes back.
    TTrayIcon::setTrayAvailableForTest([] { return true; });
    if (tray->isVisible()) {
        EXPECT_TRUE(tray->HideToTray());
        EXPECT_FALSE(w->isVisible());
        tray->RestoreMainWindow();
        EXPECT_TRUE(w->isVisible());
    }
    // The icon switched off: nothing to come back from, so nothing hides.
    States.ShowTrayIcon = false;
    tray->applyOption();
    EXPECT_FALSE(tray->HideToTray());
    EXPECT_TRUE(w->isVisible());
    TTrayIcon::setTrayAvailableForTest({});
}

TEST(TrayIcon, AutomaticReceiveRefreshesIt)
{
    TTimerClock clock; // the window's timers run on it
    ShellTestEnv env;
    env.writeOptions("ShowTrayIcon=0\r\nActivate Interval=1\r\nInterval=1\r\nAutoReceiveIfNotActive=0\r\n");
    SetSystemOnlineOverride(true);
    NkDlg::setTestHook([](const DialogQuestion &) { return DialogAnswer{mrNo, false, {}}; }); // no account wizard
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    TTrayIcon *tray = InstallTrayIcon(w.get());
    ASSERT_FALSE(tray->isVisible());
    Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 640, 1); // "Alle empfangen" may run
    w->ApplyReceiveOptions();

    // The option switched on meanwhile: the icon shows again only with the refresh after the next run.
    States.ShowTrayIcon = true;
    clock.advance(59000);
    EXPECT_FALSE(tray->isVisible());
    clock.advance(2000);
    EXPECT_TRUE(tray->isVisible());
    NkDlg::setTestHook({});
    SetSystemOnlineOverride(std::nullopt);
}
