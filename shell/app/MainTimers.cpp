/*
 * Runs the main window's periodic work on timers driven either by Qt's event loop or by a clock
 * moved by hand. A timer picks its source when it is constructed, and a change of its interval or
 * enabled flag goes through rearm(), which restarts the countdown. The TMainTimers handlers ask
 * hooks whether the work may run, do it through other hooks, then choose the next delay or stop.
 */
#include "shell/app/MainTimers.h"

#include "core/Protocol.h"
#include "core/UnitStates.h"

#include <QTimer>

#include <algorithm>

namespace {
TTimerClock *g_clock = nullptr;

// An empty hook yields the fallback, so a caller must pick the answer that suits a hook nobody
// set.
bool call(const std::function<bool()> &f, bool otherwise = false)
{
    return f ? f() : otherwise;
}
void call(const std::function<void()> &f)
{
    if (f)
        f();
}
} // namespace

TTimerClock::TTimerClock()
{
    g_clock = this;
}

TTimerClock::~TTimerClock()
{
    // Detached timers no longer reach into this clock's list when they are destroyed later.
    for (TShellTimer *t : m_timers)
        t->m_clock = nullptr;
    if (g_clock == this)
        g_clock = nullptr;
}

void TTimerClock::advance(qint64 ms)
{
    const qint64 end = m_now + ms;
    for (;;) {
        TShellTimer *next = nullptr;
        // Searched afresh on each pass, because a handler may arm or stop any timer. On equal due
        // times the timer registered first wins. With an interval of 1000 armed at 0,
        // advance(2500) fires at 1000 and 2000 and leaves 3000 due.
        for (TShellTimer *t : m_timers)
            if (t->armed() && t->m_due >= 0 && t->m_due <= end && (!next || t->m_due < next->m_due))
                next = t;
        if (!next)
            break;
        m_now = next->m_due;
        next->m_due = m_now + next->m_interval; // periodic, unless the handler changes it
        next->fire();
    }
    m_now = end;
}

TShellTimer::TShellTimer(QObject *owner, int designInterval, std::function<void()> handler)
    : m_handler(std::move(handler)), m_interval(designInterval)
{
    if (g_clock) {
        m_clock = g_clock;
        m_clock->m_timers.push_back(this);
    } else {
        m_timer = new QTimer(owner);
        QObject::connect(m_timer, &QTimer::timeout, owner, [this] { fire(); });
    }
}

TShellTimer::~TShellTimer()
{
    if (m_clock)
        std::erase(m_clock->m_timers, this);
    delete m_timer;
}

void TShellTimer::setInterval(int ms)
{
    m_interval = std::max(0, ms);
    rearm();
}

void TShellTimer::setEnabled(bool on)
{
    // Enabling a running timer does not restart its countdown; only a real change reaches rearm().
    if (on == m_enabled)
        return;
    m_enabled = on;
    rearm();
}

void TShellTimer::rearm()
{
    // A zero interval would fire on every pass of the loop: it stays stopped instead.
    if (m_clock)
        m_due = armed() ? m_clock->now() + m_interval : -1;
    else if (armed())
        m_timer->start(m_interval);
    else
        m_timer->stop();
}

void TShellTimer::fire()
{
    if (m_handler)
        m_handler();
}

int NextProgressPosition(int position)
{
    if (position >= 100)
        position = 0;
    return position + 5;
}

TMainTimers::TMainTimers(QObject *owner, TTimerHooks hooks)
    : TimerInterval(owner, 10000, [this] { TimerIntervalTimer(); }),
      TimerMailSetRead(owner, 4000, [this] { TimerMailSetReadTimer(); }),
      TimerMark(owner, 5000, [this] { TimerMarkTimer(); }),
      TimerCalAlarm(owner, 1000, [this] { TimerCalAlarmTimer(); }),
      ImapNOOPTimer(owner, 4000, [this] { ImapNOOPTimerTimer(); }), m_hooks(std::move(hooks))
{
}

TMainTimers::~TMainTimers() = default;

void TMainTimers::ApplyOptions()
{
    TimerInterval.setInterval(States.Interval * 60000);
    // A 0 keeps the timer unarmed even after ArmMailSetRead() sets its flag.
    TimerMailSetRead.setInterval(States.SignMailRead ? States.SignMailReadTicks * 1000 : 0);
}

void TMainTimers::StartTimer()
{
    // Without this hook automatic receive counts as allowed.
    if (!call(m_hooks.autoReceiveChecked, true)) {
        StopTimer();
        return;
    }
    TimerInterval.setEnabled(States.ActivateInterval);
}

void TMainTimers::StopTimer()
{
    TimerInterval.setEnabled(false);
}

void TMainTimers::StartAtFirstIdle()
{
    TimerMark.setEnabled(true);
    ImapNOOPTimer.setEnabled(true);
}

void TMainTimers::ArmMailSetRead()
{
    // Restarted: the delay counts from the message shown last.
    TimerMailSetRead.setEnabled(false);
    TimerMailSetRead.setEnabled(true);
}

void TMainTimers::StopCalendarReminders()
{
    m_calReminders = false;
    TimerCalAlarm.setEnabled(false);
}

void TMainTimers::TimerIntervalTimer()
{
    // Stopped first, so it cannot fire again while the offline question is open; StartTimer() then
    // begins a full new interval.
    StopTimer();
    const bool mayStart =
        States.AutoReceiveIfNotActive ? !call(m_hooks.appActive) : call(m_hooks.receiveAllEnabled);
    if (!mayStart) {
        WriteLog(LogGeneral, QStringLiteral("AUTO RECEIPT"), QStringLiteral("failed. Application is active"));
    } else if (call(m_hooks.online)) {
        m_wasOnline = true;
        call(m_hooks.startReceive);
        WriteLog(LogGeneral, QStringLiteral("AUTO RECEIPT"), QStringLiteral("receiving online"));
        call(m_hooks.refreshTray);
    } else {
        // The question comes only on the first offline pass after an online one; later offline
        // passes just restart the timer.
        const bool asked = m_wasOnline;
        m_wasOnline = false;
        if (asked && !call(m_hooks.askReactivate))
            return; // No: the automatic receive stays off
    }
    StartTimer();
}

void TMainTimers::TimerMailSetReadTimer()
{
    // Stopped before the hook runs, which makes it fire once per arming.
    TimerMailSetRead.setEnabled(false);
    call(m_hooks.markShownRead);
}

void TMainTimers::TimerMarkTimer()
{
    TimerMark.setEnabled(false);
    if (!call(m_hooks.remindersExist))
        TimerMark.setInterval(240000);
    else if (call(m_hooks.busy))
        TimerMark.setInterval(30000);
    else {
        call(m_hooks.checkDueReminders);
        TimerMark.setInterval(240000);
    }
    TimerMark.setEnabled(true);
    if (m_calReminders) {
        // Restarts the calendar countdown on every pass: with this timer firing at 5 s and 245 s,
        // the calendar check runs at 15 s and 255 s.
        TimerCalAlarm.setInterval(10000);
        TimerCalAlarm.setEnabled(true);
    }
}

void TMainTimers::TimerCalAlarmTimer()
{
    if (call(m_hooks.terminating))
        return;
    call(m_hooks.ensureCalendar);
    if (call(m_hooks.busy)) {
        TimerCalAlarm.setInterval(30000);
        return;
    }
    call(m_hooks.checkCalAlarms);
    // Changing the interval leaves the enabled flag alone, so a StopCalendarReminders() during the
    // check stays in force.
    TimerCalAlarm.setInterval(240000);
}

void TMainTimers::ImapNOOPTimerTimer()
{
    call(m_hooks.startImapIdle);
    ImapNOOPTimer.setEnabled(false);
}
