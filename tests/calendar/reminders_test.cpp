#include "calendar/Reminders.h"

#include "core/CoreTestEnv.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// Every case runs in one fixed time zone with a clock change in March. A fixture, not a global
// environment: the other files of this test program keep the zone they were given.
class Reminders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = qgetenv("TZ");
        hadZone = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/Berlin");
        ::tzset();
    }
    void TearDown() override
    {
        if (hadZone)
            qputenv("TZ", saved);
        else
            qunsetenv("TZ");
        ::tzset();
    }

private:
    QByteArray saved;
    bool hadZone = false;
};

QDateTime reminderAt(int y, int m, int d, int h, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

TPlannerItem appointment(const QString &key, const QDateTime &start, int leadMinutes, const QString &rule = {})
{
    TPlannerItem item;
    item.Key = key;
    item.Subject = key + "\r\nzweite Zeile";
    item.Start = start;
    item.End = start.addSecs(3600);
    item.Alarm = true;
    item.AlarmTime = start.addSecs(-60 * leadMinutes);
    item.Recurrency = rule;
    return item;
}

QStringList keys(const QList<TAlarmItem> &items)
{
    QStringList out;
    for (const TAlarmItem &a : items)
        out << a.Key + "@" + a.Moment.toString("dd.MM.HH:mm");
    return out;
}

} // namespace

TEST_F(Reminders, DueScanTable)
{
    const QDateTime now = reminderAt(2026, 12, 14, 10);
    AlarmSnapshot s;
    s.appointments << appointment("in3Tagen", reminderAt(2026, 12, 17, 10), 15)
                   << appointment("weit", reminderAt(2027, 1, 30, 10), 15)
                   << appointment("serie", reminderAt(2026, 11, 2, 9), 15, "RRULE:FREQ=WEEKLY;BYDAY=MO")
                   << appointment("ausnahme", reminderAt(2026, 11, 2, 9), 15, "RRULE:FREQ=WEEKLY;BYDAY=MO#EXDATES:20261214T090000")
                   << appointment("vorbei", reminderAt(2026, 1, 5, 9), 15, "RRULE:FREQ=WEEKLY;COUNT=3");
    TPlannerItem off = appointment("aus", reminderAt(2026, 12, 15, 10), 15);
    off.Alarm = false;
    s.appointments << off;
    s.todos << ToDoSnapshot{"gestern", "Gestern", reminderAt(2026, 12, 1, 8), reminderAt(2026, 12, 13, 12), false}
            << ToDoSnapshot{"heute18", "Heute", reminderAt(2026, 12, 1, 8), reminderAt(2026, 12, 14, 18), false}
            << ToDoSnapshot{"morgen", "Morgen", reminderAt(2026, 12, 1, 8), reminderAt(2026, 12, 15, 0), false}
            << ToDoSnapshot{"fertig", "Fertig", reminderAt(2026, 12, 1, 8), reminderAt(2026, 12, 10, 0), true};

    EXPECT_EQ(keys(ScanDueReminders(s, now, 7)),
              (QStringList{"in3Tagen@17.12.10:00", "serie@14.12.09:00", "gestern@01.12.08:00", "heute18@01.12.08:00"}));
    // The excepted occurrence is skipped; the next one is due once the look-ahead reaches its reminder.
    EXPECT_EQ(keys(ScanDueReminders(s, now, 8)),
              (QStringList{"in3Tagen@17.12.10:00", "serie@14.12.09:00", "ausnahme@21.12.09:00", "gestern@01.12.08:00",
                           "heute18@01.12.08:00"}));
    EXPECT_EQ(keys(ScanDueReminders(s, now, 2)),
              (QStringList{"serie@14.12.09:00", "gestern@01.12.08:00", "heute18@01.12.08:00"}));
    const QList<TAlarmItem> due = ScanDueReminders(s, now, 7);
    EXPECT_EQ(due[0].Caption, "in3Tagen");
    EXPECT_TRUE(due[3].ToDo);
}

// On the day the clocks go forward, an occurrence keeps its wall-clock time and its lead time.
TEST_F(Reminders, OccurrenceOnTheClockChangeDay)
{
    AlarmSnapshot s;
    s.appointments << appointment("täglich", reminderAt(2026, 3, 20, 9), 30, "RRULE:FREQ=DAILY");
    const QList<TAlarmItem> due = ScanDueReminders(s, reminderAt(2026, 3, 29, 8, 15), 1);
    ASSERT_EQ(due.size(), 1);
    EXPECT_EQ(due[0].Moment, reminderAt(2026, 3, 29, 9));
    EXPECT_EQ(due[0].Moment.toUTC(), QDateTime(QDate(2026, 3, 29), QTime(7, 0), Qt::UTC));
}

TEST_F(Reminders, RelativeTimeTexts)
{
    const QDateTime now = reminderAt(2026, 12, 14, 10);
    EXPECT_EQ(RelativeTimeText(now.addSecs(2 * 86400 + 5), now), "In 2 Tage, ");
    EXPECT_EQ(RelativeTimeText(now.addSecs(-(90 * 60 + 5)), now), "Seit 1 Stunde, 30 Minuten");
    EXPECT_EQ(RelativeTimeText(now.addSecs(61), now), "In 1 Minuten");
    EXPECT_EQ(RelativeTimeText(now.addSecs(86400 + 2 * 3600), now), "In 1 Tag, 2 Stunden");
    EXPECT_EQ(RememberAgainItems().size(), 12);
    EXPECT_EQ(RememberAgainSeconds(7), 86400);
    EXPECT_EQ(RememberAgainSeconds(11), 28 * 86400);
    EXPECT_EQ(RememberAgainSeconds(-1), 300); // none chosen: not at once
}

TEST_F(Reminders, WindowActionsChangeTheData)
{
    CoreTestEnv env;
    EnsureCalDM();
    const QDateTime now = reminderAt(2026, 12, 14, 10);
    TPlannerItem item = appointment("{A}", reminderAt(2026, 12, 15, 10), 15);
    CalDM->StoreAppointment(item);
    const int todo = CalDM->CDSToDo.appendRow();
    CalDM->CDSToDo.setValue(todo, "KEY", "{T}");
    CalDM->CDSToDo.setValue(todo, "DUEDATE", reminderAt(2026, 12, 13, 0));

    QHash<QString, QDateTime> postponed;
    ASSERT_TRUE(RememberAgain(*CalDM, "{A}", 7, postponed, now));
    EXPECT_TRUE(CalDM->Modified);
    EXPECT_EQ(CalDM->ReadAppointment(CalDM->FindAppointment("{A}")).AlarmTime, now.addDays(1));
    AlarmSnapshot s = TakeAlarmSnapshot(*CalDM);
    EXPECT_EQ(keys(ScanDueReminders(s, now, 7, postponed)), QStringList{"{T}@"});
    EXPECT_EQ(keys(ScanDueReminders(s, now.addDays(1).addSecs(1), 7, postponed)).first(), "{A}@15.12.10:00");

    ASSERT_TRUE(FinishToDo(*CalDM, "{T}", now.date()));
    ASSERT_TRUE(DismissAppointmentReminder(*CalDM, "{A}"));
    EXPECT_FALSE(DismissAppointmentReminder(*CalDM, "{weg}"));
    s = TakeAlarmSnapshot(*CalDM);
    EXPECT_TRUE(ScanDueReminders(s, now.addDays(2), 7).isEmpty());
    FreeCalDM();
}

// "Erneut erinnern" on a date of a weekly series postpones that date only: the series keeps its lead
// time in the data, the postponed date comes back after the interval, and the next date comes as usual.
TEST_F(Reminders, RememberAgainOnASeriesPostponesOneDate)
{
    CoreTestEnv env;
    EnsureCalDM();
    const QDateTime now = reminderAt(2026, 12, 14, 8, 50);
    TPlannerItem series = appointment("{S}", reminderAt(2026, 11, 2, 9), 15, "RRULE:FREQ=WEEKLY;BYDAY=MO");
    CalDM->StoreAppointment(series);
    CalDM->Modified = false;

    QHash<QString, QDateTime> postponed;
    ASSERT_TRUE(RememberAgain(*CalDM, "{S}", 1, postponed, now, reminderAt(2026, 12, 14, 9))); // 15 minutes
    EXPECT_FALSE(CalDM->Modified);
    EXPECT_EQ(CalDM->ReadAppointment(CalDM->FindAppointment("{S}")).AlarmTime, series.AlarmTime);

    const AlarmSnapshot s = TakeAlarmSnapshot(*CalDM);
    EXPECT_TRUE(ScanDueReminders(s, now.addSecs(60), 1, postponed).isEmpty());
    EXPECT_EQ(keys(ScanDueReminders(s, now.addSecs(16 * 60), 1, postponed)), QStringList{"{S}@14.12.09:00"});
    // The next date is due as the series says: on its day, with a look-ahead of one day.
    EXPECT_TRUE(ScanDueReminders(s, reminderAt(2026, 12, 20, 12), 1, postponed).isEmpty());
    EXPECT_EQ(keys(ScanDueReminders(s, reminderAt(2026, 12, 21, 0, 1), 1, postponed)), QStringList{"{S}@21.12.09:00"});
    FreeCalDM();
}
