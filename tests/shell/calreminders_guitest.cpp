// Calendar reminders while the program runs: the main window's reminder timer (on a test clock, with its
// real 240-second period) and the reminder window. Appointments saved after the first check come with
// the next check; a reminder seen and closed comes back when its moment has come.
#include "shell/app/MainTimers.h"

#include "calendar/CalDM.h"
#include "calendar/TfmXEDialogCalAlarm.h"
#include "core/CoreTestEnv.h"
#include "core/UnitStates.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

constexpr qint64 kSecond = 1000, kMinute = 60 * kSecond, kCheckPeriod = 240 * kSecond;

class CalendarReminders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        States = TStates{};
        EnsureCalDM();
        StatesCal.NoAlarmWindow = false;
        StatesCal.CalendarSoundPlay = 0;
        StatesCal.AlarmDaysBefore = 7;
        StatesCal.RememberBtnPressed = false;
        hooks.busy = [] { return false; };
        hooks.remindersExist = [] { return false; };
        hooks.ensureCalendar = [] { EnsureCalDM(); };
        // As the main window wires it, with the test clock's time as now.
        hooks.checkCalAlarms = [this] {
            ++checks;
            CheckAlarms(*CalDM, now());
        };
    }
    void TearDown() override
    {
        delete fmXEDialogCalAlarm;
        FreeCalDM();
    }

    QDateTime now() const { return base.addMSecs(clock.now()); }

    // Runs the clock a second at a time until done() holds or the ceiling is reached.
    bool runUntil(const std::function<bool()> &done, qint64 ceiling)
    {
        const qint64 end = clock.now() + ceiling;
        while (!done() && clock.now() < end)
            clock.advance(kSecond);
        return done();
    }

    // Saved as the calendar page saves an editor's appointment: into the data module, to disk, reopened.
    void save(const QString &key, const QString &subject, const QDateTime &start, qint64 leadSeconds)
    {
        TPlannerItem a;
        a.Key = key;
        a.Subject = subject;
        a.Start = start;
        a.End = start.addSecs(1800);
        a.Alarm = true;
        a.AlarmTime = start.addSecs(-leadSeconds);
        if (!CalDM->plannerOpen() || !CalDM->toDoOpen())
            CalDM->OpenAll();
        ASSERT_GE(CalDM->StoreAppointment(a), 0);
        CalDM->Modified = true;
        CalDM->SaveAll();
        if (!CalDM->plannerOpen() || !CalDM->toDoOpen())
            CalDM->OpenAll();
    }

    QStringList rows() const
    {
        QStringList out;
        if (fmXEDialogCalAlarm)
            for (int i = 0; i < fmXEDialogCalAlarm->LV->topLevelItemCount(); ++i)
                out << fmXEDialogCalAlarm->LV->topLevelItem(i)->text(0);
        return out;
    }
    bool windowShows(const QString &caption) const
    {
        return fmXEDialogCalAlarm && fmXEDialogCalAlarm->isVisible() && rows().contains(caption);
    }

    CoreTestEnv env;
    TTimerClock clock;
    TTimerHooks hooks;
    QDateTime base = QDateTime::currentDateTime();
    int checks = 0;
};

} // namespace

TEST_F(CalendarReminders, SavedWhileRunningComeWithinOneCheckAndAgainAtTheirMoment)
{
    TMainTimers timers(nullptr, hooks);
    timers.StartAtFirstIdle();
    ASSERT_TRUE(runUntil([&] { return checks == 1; }, 2 * kMinute)) << "the first reminder check never ran";
    ASSERT_NE(fmXEDialogCalAlarm, nullptr);
    EXPECT_FALSE(fmXEDialogCalAlarm->isVisible()); // nothing due at the start

    // Saved while the program runs: one reminder already due, one due in 12 minutes.
    const qint64 saved = clock.now();
    save(QStringLiteral("{JETZT}"), QStringLiteral("Zahnarzt"), now().addSecs(5 * 60), 15 * 60);
    save(QStringLiteral("{SPAETER}"), QStringLiteral("Besprechung"), now().addSecs(27 * 60), 15 * 60);
    ASSERT_TRUE(runUntil([&] { return windowShows(QStringLiteral("Zahnarzt")); }, kCheckPeriod + kSecond))
        << "no reminder window with \"Zahnarzt\" within one check period after saving; rows: "
        << rows().join(u',').toStdString() << ", checks " << checks;
    EXPECT_LE(clock.now() - saved, kCheckPeriod);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("Zahnarzt"), QStringLiteral("Besprechung")}));
    EXPECT_TRUE(timers.TimerCalAlarm.armed());

    // Closed with neither box ticked: the checks go on, but what the user has seen does not come back
    // at every check.
    fmXEDialogCalAlarm->cClose->click();
    EXPECT_TRUE(timers.calendarReminders());
    const int before = checks;
    ASSERT_TRUE(runUntil([&] { return checks >= before + 1; }, 2 * kCheckPeriod)) << "the checks stopped";
    ASSERT_LT(clock.now(), saved + 12 * kMinute);
    EXPECT_FALSE(fmXEDialogCalAlarm->isVisible());

    // The second reminder's own moment (12 minutes after saving) brings the window back, within a check.
    const qint64 moment = saved + 12 * kMinute;
    ASSERT_TRUE(runUntil([&] { return fmXEDialogCalAlarm->isVisible(); }, 14 * kMinute))
        << "the reminder due 12 minutes after saving never came; checks " << checks;
    EXPECT_GE(clock.now(), moment);
    EXPECT_LE(clock.now(), moment + kCheckPeriod);
    EXPECT_TRUE(rows().contains(QStringLiteral("Besprechung")));

    // Changed while running: a new reminder moment is a new reminder.
    fmXEDialogCalAlarm->cClose->click();
    TPlannerItem later = CalDM->ReadAppointment(CalDM->FindAppointment(QStringLiteral("{JETZT}")));
    later.Start = now().addDays(2);
    later.End = later.Start.addSecs(1800);
    later.AlarmTime = later.Start.addSecs(-600);
    ASSERT_GE(CalDM->StoreAppointment(later), 0);
    CalDM->Modified = true;
    CalDM->SaveAll();
    ASSERT_TRUE(runUntil([&] { return fmXEDialogCalAlarm->isVisible(); }, kCheckPeriod + kSecond))
        << "the changed appointment's reminder did not come within one check period";
}

// The user's "bis zum nächsten Start nicht mehr anzeigen" still silences the rest of the run.
TEST_F(CalendarReminders, TheUsersTemporaryBoxSilencesTheRun)
{
    TMainTimers timers(nullptr, hooks);
    timers.StartAtFirstIdle();
    save(QStringLiteral("{A}"), QStringLiteral("Zahnarzt"), now().addSecs(10 * 60), 15 * 60);
    ASSERT_TRUE(runUntil([&] { return windowShows(QStringLiteral("Zahnarzt")); }, 2 * kMinute))
        << "the first check did not show the due reminder";
    fmXEDialogCalAlarm->cbNoAlarmWindowTemp->setChecked(true);
    fmXEDialogCalAlarm->cClose->click();
    // (No main window here takes the posted stop: the timer's checks go on and return at the box.)
    save(QStringLiteral("{B}"), QStringLiteral("Neu"), now().addSecs(10 * 60), 15 * 60);
    const int before = checks;
    ASSERT_TRUE(runUntil([&] { return checks >= before + 3; }, 4 * kCheckPeriod)) << "the checks stopped";
    EXPECT_FALSE(fmXEDialogCalAlarm->isVisible());
    EXPECT_FALSE(rows().contains(QStringLiteral("Neu")));
}
