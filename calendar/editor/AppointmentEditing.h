#pragma once
// The appointment and to-do editors' rules, apart from their forms: the time lists, the lead-time
// table, the times of a new appointment, the header lines and the whole-day test. Minutes are whole
// integers throughout (no day fractions), and the last entry of the time list, "00:00" again, is the
// end of the day (24:00).
#include "calendar/CalDM.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

QStringList TimeListEntries(int hourDivider);          // HourDivider × 24 + 1 texts
int TimeEntryMinutes(int index, int hourDivider);     // the last entry gives 1440
int TimeIndexOfMinutes(int minutes, int hourDivider); // -1 when no entry has that time

QStringList LeadTimeTexts();
int LeadIndexToMinutes(int index); // none selected (-1 or out of range): 15
int LeadMinutesToIndex(qint64 minutes);

// Whole minutes from a to b (seconds dropped).
int MinutesOf(const QDateTime &moment); // of its day, wall clock
qint64 WholeMinutesBetween(const QDateTime &a, const QDateTime &b);
// An appointment that lasts exactly 23:59 from its start.
bool IsWholeDay(const QDateTime &start, const QDateTime &end);

// From and to entries for a new appointment starting at the moment (SetTimesFromHour).
struct TFromTo { int from, to; };
TFromTo TimesFromHour(const QDateTime &start, int hourDivider, int gapFromTo);
// A from time chosen not before the to time: the to entry that follows it.
int ToAfterFrom(int from, int hourDivider, int gapFromTo);

// Start and end of what the editor shows. An end entry at or before the start entry on the same day
// means the end of the day (24:00) when it is 00:00, else the same time on the next day.
struct TStartEnd { QDateTime start, end; };
TStartEnd TimesOfEntries(const QDate &date, int fromIndex, int toIndex, int hourDivider);
TStartEnd TimesOfMinutes(const QDate &date, int fromMinutes, int toMinutes);
// "H:mm" of a time box; -1 when it is no time.
int MinutesOfText(const QString &text);
TStartEnd WholeDayTimes(const QDate &date);

QString StatusTexts(); // "angenommen\n…"
QString HtmlEscaped(const QString &text);
// The header line of the appointment editor (texts escaped) and its window caption.
struct THeader { QString caption, html; };
THeader AppointmentHeader(bool existing, const QDateTime &moment, const QString &holidayName,
                          const QDateTime &now = QDateTime::currentDateTime());
THeader ToDoHeader(bool existing, const QDate &due, const QDate &today = QDate::currentDate());

// A to-do as the list and its editor see it.
struct TToDoItem
{
    QString Key, Subject, Category, Notes, Resource, Project;
    qint32 Status = 0, Priority = 2, Completion = 0, Image = 0;
    QDateTime Creation, DueDate, CompletionDate;
    bool Complete = false;
};
constexpr int ToDoSubjectLength = 40;
TToDoItem ReadToDo(const TCalDM &dm, int row);
// Updates the row with the key or appends one (a new key when empty); the row, -1 when closed.
int StoreToDo(TCalDM &dm, TToDoItem &todo);
bool DeleteToDo(TCalDM &dm, const QString &key);
