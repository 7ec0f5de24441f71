#pragma once
// The main window's timers: automatic receive, marking the shown message read, follow-up and calendar
// reminders, the one-time IMAP IDLE start and the status-bar progress. Each handler decides whether the
// program is busy or the work is due and re-arms itself. What the handlers do to the rest of the
// program goes through hooks, so the timers run in tests on a clock of their own.
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QTimer;
class TShellTimer;
class TfmBrisel;

// A clock that tests move by hand; while one is installed, shell timers run on it instead of Qt's.
class TTimerClock
{
public:
    TTimerClock();
    ~TTimerClock();
    qint64 now() const { return m_now; }
    // Moves the clock on, firing every timer that comes due on the way, in time order.
    void advance(qint64 ms);

private:
    friend class TShellTimer;
    qint64 m_now = 0;
    std::vector<TShellTimer *> m_timers;
};

// A periodic timer. An interval of 0 means stopped: it never fires, whatever its enabled flag.
class TShellTimer
{
public:
    TShellTimer(QObject *owner, int designInterval, std::function<void()> handler);
    ~TShellTimer();
    void setInterval(int ms);
    int interval() const { return m_interval; }
    void setEnabled(bool on);
    bool enabled() const { return m_enabled; }
    bool armed() const { return m_enabled && m_interval > 0; }
    void fire();

private:
    friend class TTimerClock;
    void rearm();
    QTimer *m_timer = nullptr;
    TTimerClock *m_clock = nullptr;
    std::function<void()> m_handler;
    int m_interval;
    bool m_enabled = false;
    qint64 m_due = -1;
};

struct TTimerHooks
{
    std::function<bool()> busy;              // folder tree and message list show the hourglass
    std::function<bool()> appActive;         // the program is the active application
    std::function<bool()> receiveAllEnabled; // "Alle empfangen" may run
    std::function<bool()> autoReceiveChecked; // "Autom. Empfang"
    std::function<bool()> online;
    std::function<bool()> askReactivate;     // the offline question; true: Yes
    std::function<void()> startReceive;      // a receive run of all accounts
    std::function<void()> refreshTray;
    std::function<void()> markShownRead;
    std::function<bool()> remindersExist;    // "remember.rb1" in the mail folder
    std::function<void()> checkDueReminders;
    std::function<bool()> terminating;
    std::function<void()> ensureCalendar;
    std::function<void()> checkCalAlarms;
    std::function<void()> startImapIdle;
};

class TMainTimers
{
public:
    TMainTimers(QObject *owner, TTimerHooks hooks);
    ~TMainTimers();

    TShellTimer TimerInterval;
    TShellTimer TimerMailSetRead;
    TShellTimer TimerMark;
    TShellTimer TimerCalAlarm;
    TShellTimer ImapNOOPTimer;

    // The receive and read-mark intervals from the options ("Interval", "Sign Mail Read" ...).
    void ApplyOptions();
    void StartTimer();
    void StopTimer();
    // The first idle call: follow-up reminders and the IDLE start begin.
    void StartAtFirstIdle();
    // Arms the read mark for the message just shown (stopped again by any flag change).
    void ArmMailSetRead();
    // WM_MAINCOMMAND 406: calendar reminders off until the next start.
    void StopCalendarReminders();
    bool calendarReminders() const { return m_calReminders; }
    bool wasOnline() const { return m_wasOnline; }

    void TimerIntervalTimer();
    void TimerMailSetReadTimer();
    void TimerMarkTimer();
    void TimerCalAlarmTimer();
    void ImapNOOPTimerTimer();

private:
    TTimerHooks m_hooks;
    bool m_wasOnline = false;
    bool m_calReminders = true;
};

// One step of the status-bar progress: 0 .. 100 by 5, wrapping to 5 after 100.
int NextProgressPosition(int position);

// The main window's timers, their hooks filled from the window and its action groups (receive, the read
// mark, reminders, the calendar, IMAP IDLE, the tray); also takes codes 639 (the timer restarted after
// a run) and 406 (calendar reminders off) of the window's hub.
std::unique_ptr<TMainTimers> InstallMainTimers(TfmBrisel *window);
