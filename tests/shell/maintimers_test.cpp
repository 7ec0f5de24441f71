/*
 * Runs TMainTimers on a clock that the tests advance by hand, so hours of timer behaviour pass
 * without waiting. The timers reach the program only through the hooks of World, whose flags a
 * test sets beforehand and whose counters it compares afterwards. Options come from the global
 * States and have to be in place before ApplyOptions; a start or arm call follows, then the clock
 * moves. The last test covers the wrap of the progress position and needs neither clock nor hooks.
 */
#include "shell/app/MainTimers.h"

#include "core/CoreTestEnv.h"
#include "core/UnitStates.h"

#include <gtest/gtest.h>

namespace {

// The program around the timers, as plain flags and counters.
struct World
{
    bool busy = false, active = false, receiveEnabled = true, autoChecked = true, online = true, answerYes = true;
    bool reminders = true, terminating = false;
    int receives = 0, questions = 0, marked = 0, dueChecks = 0, calChecks = 0, idleStarts = 0, trayRefreshes = 0;

    // The lambdas hold this, so the World must stay at its address while the timers live. A test
    // may still change flags midway, since each hook reads them when called.
    TTimerHooks hooks()
    {
        TTimerHooks h;
        h.busy = [this] { return busy; };
        h.appActive = [this] { return active; };
        h.receiveAllEnabled = [this] { return receiveEnabled; };
        h.autoReceiveChecked = [this] { return autoChecked; };
        h.online = [this] { return online; };
        h.askReactivate = [this] { ++questions; return answerYes; };
        h.startReceive = [this] { ++receives; };
        h.refreshTray = [this] { ++trayRefreshes; };
        h.markShownRead = [this] { ++marked; };
        h.remindersExist = [this] { return reminders; };
        h.checkDueReminders = [this] { ++dueChecks; };
        h.terminating = [this] { return terminating; };
        h.checkCalAlarms = [this] { ++calChecks; };
        h.startImapIdle = [this] { ++idleStarts; };
        return h;
    }
};

// The clock counts in milliseconds.
constexpr qint64 kMinute = 60000;

class MainTimers : public ::testing::Test
{
protected:
    // States is global and the tests overwrite its options, so each test starts again from the
    // defaults.
    void SetUp() override { States = TStates{}; }
    CoreTestEnv env;
    // Never passed to the timers, yet they run on it; as a fixture member it exists before a test
    // body builds them.
    TTimerClock clock;
    World world;
};

} // namespace

TEST_F(MainTimers, AutomaticReceiveByOptionsAndState)
{
    struct Case
    {
        const char *what;
        int interval;           // "Interval" in minutes
        // With autoIfNotActive set, a tick starts a run only while appActive is false; cleared,
        // the foreground is allowed too.
        bool activate, autoIfNotActive, appActive, receiveEnabled;
        qint64 run;             // how long the clock runs
        int receives;           // runs started
        // Tells a tick that was skipped from a timer that was stopped, as both give 0 runs.
        bool armedAfter;
    };
    // Runs are the whole intervals that fit: 16 minutes at 5 hold ticks at 5, 10 and 15, so 3; 11
    // minutes hold 2.
    const Case cases[] = {
        {"interval 0 is stopped, never a run", 0, true, true, false, true, 60 * kMinute, 0, false},
        {"background every 5 minutes", 5, true, true, false, true, 16 * kMinute, 3, true},
        {"in the foreground only logs and re-arms", 5, true, true, true, true, 16 * kMinute, 0, true},
        {"foreground allowed, a run going on", 5, true, false, true, false, 16 * kMinute, 0, true},
        {"foreground allowed, action enabled", 5, true, false, true, true, 11 * kMinute, 2, true},
        {"switched off by the option", 5, false, true, false, true, 16 * kMinute, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        States.Interval = c.interval;
        States.ActivateInterval = c.activate;
        States.AutoReceiveIfNotActive = c.autoIfNotActive;
        // Assigned in place, so counters restart at 0 while the address stays the same.
        world = World{};
        world.active = c.appActive;
        world.receiveEnabled = c.receiveEnabled;
        TMainTimers timers(nullptr, world.hooks());
        timers.ApplyOptions();
        timers.StartTimer();
        clock.advance(c.run);
        EXPECT_EQ(world.receives, c.receives);
        EXPECT_EQ(world.trayRefreshes, c.receives); // each automatic run refreshes the tray icon
        EXPECT_EQ(timers.TimerInterval.armed(), c.armedAfter);
    }
}

TEST_F(MainTimers, OfflineAsksOnceAfterAnOnlineRun)
{
    States.Interval = 1;
    TMainTimers timers(nullptr, world.hooks());
    timers.ApplyOptions();
    timers.StartTimer();
    world.online = false;
    clock.advance(3 * kMinute); // never online yet: nothing asked
    EXPECT_EQ(world.questions, 0);
    world.online = true;
    clock.advance(kMinute);
    EXPECT_EQ(world.receives, 1);
    world.online = false;
    clock.advance(3 * kMinute); // the first offline tick asks, the later ones do not
    EXPECT_EQ(world.questions, 1);
    EXPECT_TRUE(timers.TimerInterval.armed());

    // The online run re-enables the question: the next offline tick asks again, making 2. The No
    // then disarms the timer, so the other four minutes add nothing.
    world.online = true;
    clock.advance(kMinute);
    world.online = false;
    world.answerYes = false;
    clock.advance(5 * kMinute); // No: stopped until switched on again
    EXPECT_EQ(world.questions, 2);
    EXPECT_FALSE(timers.TimerInterval.armed());
    EXPECT_EQ(world.receives, 2);

    // The tray switch unchecked stops the timer even with the option on.
    world.autoChecked = false;
    timers.StartTimer();
    EXPECT_FALSE(timers.TimerInterval.armed());
    world.autoChecked = true;
    timers.StartTimer();
    EXPECT_TRUE(timers.TimerInterval.armed());
}

TEST_F(MainTimers, ShownMessageMarkedReadAfterTheDelay)
{
    struct Case
    {
        bool sign;
        int ticks;
        // Nothing may be marked after early; marked is due after early + late. For 4 ticks that is
        // 3999 + 1 = 4000 ms, one second a tick.
        qint64 early, late;
        int marked;
    } const cases[] = {
        {true, 4, 3999, 1, 1},
        {true, 10, 9999, 1, 1},
        {false, 4, 3999, 60 * kMinute, 0}, // off: interval 0, never by time
        {true, 0, 0, 60 * kMinute, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ticks);
        States.SignMailRead = c.sign;
        States.SignMailReadTicks = c.ticks;
        world = World{};
        TMainTimers timers(nullptr, world.hooks());
        timers.ApplyOptions();
        timers.ArmMailSetRead();
        clock.advance(c.early);
        EXPECT_EQ(world.marked, 0);
        clock.advance(c.late);
        EXPECT_EQ(world.marked, c.marked);
        clock.advance(kMinute); // once only
        EXPECT_EQ(world.marked, c.marked);
    }
    // A second message shown meanwhile restarts the delay.
    States.SignMailRead = true;
    States.SignMailReadTicks = 4;
    world = World{};
    TMainTimers timers(nullptr, world.hooks());
    timers.ApplyOptions();
    timers.ArmMailSetRead();
    clock.advance(3000);
    // Moves the due time from 4000 to 7000 ms: still unmarked at 6000, marked at 7000.
    timers.ArmMailSetRead();
    clock.advance(3000);
    EXPECT_EQ(world.marked, 0);
    clock.advance(1000);
    EXPECT_EQ(world.marked, 1);
}

TEST_F(MainTimers, RemindersAndIdleStart)
{
    TMainTimers timers(nullptr, world.hooks());
    timers.StartAtFirstIdle();
    world.reminders = false;
    clock.advance(5000); // first follow-up check; IDLE starts at 4 s, once
    EXPECT_EQ(world.idleStarts, 1);
    EXPECT_EQ(world.dueChecks, 0);
    // The interval is set even though no reminders exist, so ones added later are still found.
    EXPECT_EQ(timers.TimerMark.interval(), 240000);
    EXPECT_EQ(timers.TimerCalAlarm.interval(), 10000);

    clock.advance(10000); // the first calendar check
    EXPECT_EQ(world.calChecks, 1);
    EXPECT_EQ(timers.TimerCalAlarm.interval(), 240000);

    world.busy = true;
    world.reminders = true;
    // The 10 s already spent since the last follow-up check are taken off, so the clock stops
    // right on the next one.
    clock.advance(240000 - 10000); // follow-up check while busy: retried after 30 s
    EXPECT_EQ(world.dueChecks, 0);
    EXPECT_EQ(timers.TimerMark.interval(), 30000);
    world.busy = false;
    clock.advance(30000);
    EXPECT_EQ(world.dueChecks, 1);
    EXPECT_EQ(world.idleStarts, 1);

    // The reminder window closed with "nicht mehr anzeigen": calendar checks end, follow-ups go on.
    const int cal = world.calChecks;
    timers.StopCalendarReminders();
    clock.advance(20 * kMinute);
    EXPECT_EQ(world.calChecks, cal);
    // One check has already run, and 20 minutes at 240 s hold five more.
    EXPECT_GE(world.dueChecks, 5);
}

TEST(ProgressBar, RunsByFivesAndWraps)
{
    int p = 0;
    for (int i = 0; i < 20; ++i)
        p = NextProgressPosition(p);
    // 20 steps of 5 reach 100, which is itself a shown position; the next step goes to 5, not 0.
    EXPECT_EQ(p, 100);
    EXPECT_EQ(NextProgressPosition(p), 5);
}
