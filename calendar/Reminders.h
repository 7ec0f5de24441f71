#pragma once
// Reminders: which appointments (also single occurrences of a series) and to-dos are due, computed on
// the main thread over a snapshot of values, never by a worker reading the planner's items; and the
// actions of the reminder window (dismiss, finish, remind again).
#include "calendar/CalDM.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

struct TAlarmItem
{
    QString Key;
    QDateTime Moment; // the start of the appointment (occurrence), the creation date of a to-do
    bool ToDo = false;
    QString Caption;  // first line of the subject
    QDateTime Due;    // what the relative time text counts to: the start, or the due date
    QDateTime Remind; // the reminder moment (of this occurrence, or as postponed); a to-do's due date
};

struct ToDoSnapshot
{
    QString Key, Subject;
    QDateTime Created, Due;
    bool Complete = false;
};

struct AlarmSnapshot
{
    QList<TPlannerItem> appointments;
    QList<ToDoSnapshot> todos;
};

// Copies what the scan needs out of the data module (main thread).
AlarmSnapshot TakeAlarmSnapshot(const TCalDM &dm);

// The due entries: appointments whose reminder is on and whose reminder moment (per occurrence for a
// series) lies before today 00:00 + daysBefore, unless postponed to a later moment; open to-dos due
// today or earlier (the day counts, not the time of day).
QList<TAlarmItem> ScanDueReminders(const AlarmSnapshot &snapshot, const QDateTime &now, int daysBefore,
                                   const QHash<QString, QDateTime> &postponed = {});

// "In"/"Seit" and the days, hours and minutes between now and the moment.
QString RelativeTimeText(const QDateTime &moment, const QDateTime &now = QDateTime::currentDateTime());

// The intervals of "Erneut erinnern" ("5 Minuten" … "4 Wochen") in seconds; an index outside the list
// gives the first interval, so a reminder never comes back at once.
qint64 RememberAgainSeconds(int index);
QStringList RememberAgainItems();

// The window's actions on the data module; each sets Modified. False when the key is gone.
bool DismissAppointmentReminder(TCalDM &dm, const QString &key);
bool FinishToDo(TCalDM &dm, const QString &key, const QDate &today = QDate::currentDate());
// Moves the reminder moment to now + the interval and remembers it, so the scan leaves the entry out
// until then. For a series only the given occurrence (its start) is postponed, for this run, and the
// stored series stays as it is.
bool RememberAgain(TCalDM &dm, const QString &key, int intervalIndex, QHash<QString, QDateTime> &postponed,
                   const QDateTime &now = QDateTime::currentDateTime(), const QDateTime &occurrence = {});
// The postponement key of one date of a series.
QString OccurrenceKey(const QString &key, const QDateTime &start);
