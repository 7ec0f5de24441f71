// The user lock while minimised and the report of errors that reached a message handler.
#include "ShellTestEnv.h"
#include "support/TestTime.h"
#include "core/unitGlobal.h"
#include "platform/MessageNumbers.h"
#include "platform/WindowMessages.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/app/AppEvents.h"
#include "shell/app/CommandLine.h"
#include "shell/app/MainTimers.h"
#include "shell/app/MessageHub.h"
#include "shell/app/TrayIcon.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace Platform;

namespace {

class AppEventsLock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.openOptions();
        w = env.openWindow();
        ASSERT_TRUE(w);
        w->show();
        events = InstallAppEvents(w.get());
        events->setDialog([this](const QString &text) { dialogs << text; });
        other = std::make_unique<QWidget>();
        other->setWindowTitle(QStringLiteral("Editor"));
        other->show();
    }
    void TearDown() override
    {
        TTrayIcon::setTrayAvailableForTest({});
        MasterPassword.clear();
        other.reset();
        w.reset();
    }
    ShellTestEnv env;
    std::unique_ptr<TfmBrisel> w;
    std::unique_ptr<QWidget> other;
    TAppEvents *events = nullptr;
    QStringList dialogs;
};

TEST_F(AppEventsLock, LockHidesEveryWindowAndAsksThePasswordBack)
{
    const struct {
        bool tray;
        bool mainHidden;
    } cases[] = {{false, false}, {true, true}};
    for (const auto &c : cases) {
        TTrayIcon::setTrayAvailableForTest([c] { return c.tray; });
        States.ShowTrayIcon = true;
        MasterPassword = QStringLiteral("geheim");
        other->show();
        w->show();
        dialogs.clear();
        events->Minimize();
        EXPECT_TRUE(events->userLock());
        EXPECT_TRUE(States.MinimizeToTray);
        EXPECT_FALSE(other->isVisible()) << c.tray;
        // Without a tray the window stays (minimised) so that it can be brought back.
        EXPECT_EQ(!w->isVisible(), c.mainHidden) << c.tray;

        events->setPasswordCheck([] { return false; });
        EXPECT_FALSE(events->CheckRestore());
        EXPECT_EQ(dialogs, QStringList{QStringLiteral("Sie haben das falsche Passwort eingegeben.\nDas Programm wird nicht geöffnet.")});
        EXPECT_TRUE(events->userLock());
        EXPECT_FALSE(other->isVisible());

        events->setPasswordCheck([] { return true; });
        EXPECT_TRUE(events->CheckRestore());
        EXPECT_FALSE(events->userLock());
        EXPECT_TRUE(other->isVisible());
        EXPECT_TRUE(w->isVisible());
    }
}

TEST_F(AppEventsLock, NoPasswordNoLock)
{
    TTrayIcon::setTrayAvailableForTest([] { return false; });
    events->Minimize();
    EXPECT_FALSE(events->userLock());
    EXPECT_TRUE(other->isVisible());
}

TEST_F(AppEventsLock, HandlerErrorsArePostedNotOpenedInside)
{
    bool dialogInside = false;
    w->hub()->replace(WM_MAINCOMMAND, 703, [&](const Message &m) -> MessageResult {
        const QString text = m.text();
        QTimer::singleShot(0, [] {}); // the handler's own work
        throw std::runtime_error(text.toStdString());
    });
    events->setDialog([&](const QString &text) { dialogs << text; });
    for (const char *message : {"Platte voll", "Not Connected", "Connection reset by peer. (10054)"}) {
        sendMessage(w->handle(), WM_MAINCOMMAND, 703, QString::fromLatin1(message));
        dialogInside |= !dialogs.isEmpty();
    }
    EXPECT_FALSE(dialogInside);
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the posted errors to be handled")));
    // Only the error that is no connection end gets a dialog; the others show in the status text.
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("Platte voll")});
    EXPECT_EQ(w->StatusLabel1->text(), QStringLiteral("Connection reset by peer. (10054)"));
}

// A refused close or an offline "Nein" stopped the automatic receive: minimising starts it again.
TEST_F(AppEventsLock, MinimisingRestartsTheAutomaticReceive)
{
    TMainTimers *timers = w->timers();
    ASSERT_TRUE(timers);
    States.ActivateInterval = true;
    QAction *automatic = w->findChild<QAction *>(QStringLiteral("aToggleTrayMenuOnline"));
    if (automatic)
        automatic->setChecked(true);
    timers->StopTimer();
    ASSERT_FALSE(timers->TimerInterval.enabled());
    w->showMinimized();
    EXPECT_TRUE(waitScaled([&] { return timers->TimerInterval.enabled(); }, 5000, QStringLiteral("the automatic receive")));
    w->showNormal();
}

// A second start's mail link while the program is locked: the password first, and a refusal leaves
// the mail hidden and opens no editor.
TEST_F(AppEventsLock, AHandOverAsksThePasswordFirstAndARefusalStopsIt)
{
    ASSERT_TRUE(waitScaled([&] { return w->firstIdleDone(); }, 10000, QStringLiteral("the first idle call")));
    QStringList steps;
    w->hub()->replace(WM_MAINCOMMAND, 119, [&](const Message &m) -> MessageResult {
        steps << QStringLiteral("Editor ") + m.text();
        return 0;
    });
    for (bool right : {false, true}) {
        SCOPED_TRACE(right ? "right password" : "wrong password");
        TTrayIcon::setTrayAvailableForTest([] { return false; });
        MasterPassword = QStringLiteral("geheim");
        steps.clear();
        dialogs.clear();
        w->showMinimized();
        ASSERT_TRUE(waitScaled([&] { return events->userLock(); }, 5000, QStringLiteral("the lock")));
        events->setPasswordCheck([&steps, right] {
            steps << QStringLiteral("Passwort");
            return right;
        });
        EXPECT_EQ(sendCopyData(w->handle(), CD_SECONDINSTANCE, 0, BuildCopyDataParams({QStringLiteral("mailto:x@y.de")})), 1);
        // A restore's state change is handled after the hand-over: the event loop past it.
        ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the hand-over's restore to be handled")));
        if (right) {
            EXPECT_EQ(steps, (QStringList{QStringLiteral("Passwort"), QStringLiteral("Editor mailto:x@y.de")}));
            EXPECT_FALSE(w->isMinimized());
            EXPECT_TRUE(other->isVisible());
        } else {
            EXPECT_EQ(steps, QStringList{QStringLiteral("Passwort")});
            EXPECT_EQ(dialogs, QStringList{QStringLiteral("Sie haben das falsche Passwort eingegeben.\nDas Programm wird nicht geöffnet.")});
            EXPECT_TRUE(w->isMinimized() || !w->isVisible());
            EXPECT_FALSE(other->isVisible());
            EXPECT_TRUE(events->userLock());
        }
    }
}

// A second start hands over a mail link while the program is locked, and while the password is asked the
// person's other ways back come in too (the task bar restores the window, the second start's "show", a
// second link): one question, and after it each link opens its editor, in the order they came.
TEST_F(AppEventsLock, OneQuestionServesEveryHandOverThatCameWhileItWasOpen)
{
    ASSERT_TRUE(waitScaled([&] { return w->firstIdleDone(); }, 10000, QStringLiteral("the first idle call")));
    QStringList steps;
    w->hub()->replace(WM_MAINCOMMAND, 119, [&](const Message &m) -> MessageResult {
        steps << QStringLiteral("Editor ") + m.text();
        return 0;
    });
    TTrayIcon::setTrayAvailableForTest([] { return false; });
    MasterPassword = QStringLiteral("geheim");
    w->showMinimized();
    ASSERT_TRUE(waitScaled([&] { return events->userLock(); }, 5000, QStringLiteral("the lock")));
    events->setPasswordCheck([&] {
        steps << QStringLiteral("Passwort");
        if (steps.count(QStringLiteral("Passwort")) == 1) {
            // The question is open (its own event loop runs) while the rest comes in.
            w->showNormal();
            sendMessage(w->handle(), WM_MAINCOMMAND, 114);
            EXPECT_EQ(sendCopyData(w->handle(), CD_SECONDINSTANCE, 0, BuildCopyDataParams({QStringLiteral("mailto:b@y.de")})), 1);
            sendMessage(w->handle(), WM_MAILTOTEXT, 700, QStringLiteral("mailto:c@y.de"));
            waitEventLoopIdle(5000, QStringLiteral("what came meanwhile to be handled"));
        }
        return true;
    });
    EXPECT_EQ(sendCopyData(w->handle(), CD_SECONDINSTANCE, 0, BuildCopyDataParams({QStringLiteral("mailto:a@y.de")})), 1);
    ASSERT_TRUE(waitScaled([&] { return !events->userLock(); }, 5000, QStringLiteral("the unlock")));
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the program to have nothing left to do")));
    EXPECT_EQ(steps, (QStringList{QStringLiteral("Passwort"), QStringLiteral("Editor mailto:a@y.de"),
                                  QStringLiteral("Editor mailto:b@y.de"), QStringLiteral("Editor mailto:c@y.de")}));
    EXPECT_FALSE(w->isMinimized());
    EXPECT_TRUE(other->isVisible());
}

} // namespace

#include "shell/frame/ViewOptions.h"
#include <QAction>

namespace {

TEST(ViewOptionsSwitches, EachSwitchWritesItsOptionAtOnce)
{
    ShellTestEnv env;
    env.writeOptions("PreviewWindow=1\r\nDetailView=1");
    env.openOptions();
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    InstallViewOptions(w.get());
    auto act = [&](const char *name) { return w->findChild<QAction *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly); };
    ASSERT_TRUE(act("cNoPreview") && act("avfLarger") && act("aGroupView"));
    act("cNoPreview")->trigger();
    EXPECT_FALSE(w->PnlPreview->isVisible());
    act("avfLarger")->trigger();
    EXPECT_TRUE(act("avfLarger")->isChecked());
    EXPECT_FALSE(act("avfNormal")->isChecked());
    const bool grouped = States.Grouped;
    act("aGroupView")->trigger();
    // The file as written, read as text.
    const QByteArray ini = env.readFile(QStringLiteral("Options9.ini"));
    EXPECT_TRUE(ini.contains("PreviewWindow=0")) << ini.constData();
    const qsizetype vista = ini.indexOf("[Vista Style]");
    ASSERT_GE(vista, 0);
    EXPECT_TRUE(ini.mid(vista).contains("DefaultFontSize=3"));
    const qsizetype style = ini.indexOf("[Style 2003]");
    ASSERT_GE(style, 0);
    EXPECT_TRUE(ini.mid(style).contains(grouped ? "Grouped=0" : "Grouped=1"));
}

} // namespace
