/*
 * Turns what an appointment or to-do form shows into stored values and back, without keeping state
 * between calls. Times pass through three forms: an index into a list of hourDivider entries per
 * hour, minutes since midnight, and QDateTime pairs that TimesOfMinutes builds for indexes and
 * typed texts alike. Reminder lead times go between a list index and minutes through one table.
 * The header functions build caption and HTML line from the dates passed in, so the caller
 * supplies the current time. To-dos are copied between a TToDoItem and the rows of CDSToDo, found
 * by KEY.
 */
#include "calendar/editor/AppointmentEditing.h"

#include "core/FileTools.h"

#include <QLocale>
#include <QRegularExpression>

namespace {
// Parallel to LeadTimeTexts: entry i here is the length named by line i there, so both must be
// changed together and in the same order.
constexpr int LeadMinutes[] = {5, 15, 30, 60, 120, 240, 480, 1440, 2880, 5760, 10080, 40320};
}

// The loop includes the index hourDivider * 24, so a divider of 2 gives 49 entries. The last one
// is 24:00, which QTime wraps, so it reads "00:00" like the first; only the index tells them
// apart.
QStringList TimeListEntries(int hourDivider)
{
    hourDivider = std::max(1, hourDivider);
    QStringList out;
    for (int i = 0; i <= hourDivider * 24; ++i)
        out << QTime(0, 0).addSecs(qint64(TimeEntryMinutes(i, hourDivider)) * 60).toString(QStringLiteral("HH:mm"));
    return out;
}

// With a divider of 2, index 19 gives 570, which is 09:30. Integer division drops fractions of a
// minute when the divider does not divide 60.
int TimeEntryMinutes(int index, int hourDivider)
{
    return index * 60 / std::max(1, hourDivider);
}

// Inverse of TimeEntryMinutes for times that lie exactly on the grid: with a divider of 2, 570
// gives 19 but 575 gives -1. 1440 is accepted and yields the last entry, midnight at the end of
// the day.
int TimeIndexOfMinutes(int minutes, int hourDivider)
{
    hourDivider = std::max(1, hourDivider);
    if (minutes < 0 || minutes > 1440 || (minutes * hourDivider) % 60 != 0)
        return -1;
    return minutes * hourDivider / 60;
}

QStringList LeadTimeTexts()
{
    return QStringLiteral("5 Minuten\n15 Minuten\n30 Minuten\n1 Stunde\n2 Stunden\n4 Stunden\n8 Stunden\n1 Tag\n2 Tage\n"
                          "4 Tage\n1 Woche\n4 Wochen")
        .split(u'\n');
}

int LeadIndexToMinutes(int index)
{
    if (index < 0 || index >= int(std::size(LeadMinutes)))
        return 15;
    return LeadMinutes[index];
}

// The search can start at 1 because 0 is both the index of 5 minutes and the answer for a length
// that is not in the table.
int LeadMinutesToIndex(qint64 minutes)
{
    for (int i = 1; i < int(std::size(LeadMinutes)); ++i)
        if (LeadMinutes[i] == minutes)
            return i;
    return 0;
}

int MinutesOf(const QDateTime &moment)
{
    return moment.time().hour() * 60 + moment.time().minute();
}

// Truncates towards zero, so 119 seconds count as one minute; negative when b lies before a.
qint64 WholeMinutesBetween(const QDateTime &a, const QDateTime &b)
{
    return a.secsTo(b) / 60;
}

bool IsWholeDay(const QDateTime &start, const QDateTime &end)
{
    return start.isValid() && end.isValid() && WholeMinutesBetween(start, end) == 1439;
}

// Minutes of start are dropped and gapFromTo counts half hours: 10:20 with a divider of 2 and a
// gap of 2 gives the indexes 20 and 22.
TFromTo TimesFromHour(const QDateTime &start, int hourDivider, int gapFromTo)
{
    const int h = start.time().hour();
    int from = TimeIndexOfMinutes(h * 60, hourDivider);
    // An invalid start has hour -1 and ends up here; 18 is 09:00 when the divider is 2.
    if (from < 0)
        from = 18;
    int to = TimeIndexOfMinutes(h * 60 + gapFromTo * 30, hourDivider);
    if (to < 0 || gapFromTo * 30 % (60 / std::max(1, hourDivider)) != 0)
        to = 22;
    // A gap of 0 would give an empty appointment, so the end moves on by one entry.
    if (to == from)
        to = from + 1;
    return {from, std::min(to, hourDivider * 24)};
}

int ToAfterFrom(int from, int hourDivider, int gapFromTo)
{
    // round(GapFromTo / 2 × HourDivider), in integers
    const int steps = (gapFromTo * hourDivider + 1) / 2;
    // Moves at least one entry forward but never past the last: from 47 with a divider of 2 and a
    // gap of 4 stops at 48.
    return std::min(from + std::max(1, steps), hourDivider * 24);
}

// A negative index, as a list without a selection has, counts as 0. For the end that means
// midnight at the end of the day, since TimesOfMinutes reads 0 that way.
TStartEnd TimesOfEntries(const QDate &date, int fromIndex, int toIndex, int hourDivider)
{
    return TimesOfMinutes(date, TimeEntryMinutes(std::max(0, fromIndex), hourDivider),
                          TimeEntryMinutes(std::max(0, toIndex), hourDivider));
}

// An end at or before the start falls on the next day: 1320 to 60 runs from 22:00 to 01:00 of the
// following date. An end of 1440 becomes 00:00 of the next date, because QTime cannot hold 24:00.
TStartEnd TimesOfMinutes(const QDate &date, int fromMin, int toMin)
{
    fromMin = std::clamp(fromMin, 0, 1439);
    if (toMin <= 0)
        toMin = 1440; // "00:00" as an end is midnight at the end of the day
    const QDateTime start(date, QTime(fromMin / 60, fromMin % 60));
    // Wall-clock minutes: a day with a clock change keeps its times as shown.
    const int endDays = toMin <= fromMin ? 1 : toMin / 1440;
    const int endMin = toMin % 1440;
    const QDateTime end(date.addDays(endDays), QTime(endMin / 60, endMin % 60));
    return {start, end};
}

// Takes "9:05" as well as "9.05", both 545; returns -1 for other text and for times out of range,
// including "24:00".
int MinutesOfText(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})[:.](\\d{2})\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return -1;
    const int h = m.captured(1).toInt(), min = m.captured(2).toInt();
    if (h > 23 || min > 59)
        return -1;
    return h * 60 + min;
}

// Ends at 23:59 of the same date rather than at the next midnight; IsWholeDay looks for this
// length of 1439 minutes.
TStartEnd WholeDayTimes(const QDate &date)
{
    return {QDateTime(date, QTime(0, 0)), QDateTime(date, QTime(23, 59))};
}

QString StatusTexts()
{
    return QStringLiteral("angenommen\nerfordert handeln\nübersendet\nvorläufig\nfest\nabgelehnt\nbeendet\ndelegiert");
}

QString HtmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

THeader AppointmentHeader(bool existing, const QDateTime &moment, const QString &holidayName, const QDateTime &now)
{
    // Escaped here because the name goes into HTML. The two-argument arg() calls below fill both
    // places in one pass, so a "%1" inside the name is not replaced again.
    const QString holiday = holidayName.isEmpty() ? QString() : QStringLiteral("Feiertag: ") + holidayName.toHtmlEscaped();
    THeader h;
    if (moment.date() < now.date() || (moment.date() == now.date() && moment.time() < now.time())) {
        // A new appointment in the past is still a new one: only the line warns.
        h.caption = existing ? QStringLiteral("Vorhandener Termin") : QStringLiteral("Neuer Termin");
        h.html = QStringLiteral("<IMG src=\"caution\"> <FONT face=\"Verdana\"> %1 %2</FONT>")
                     .arg(QStringLiteral(" Achtung: Dieser Termin liegt in der Vergangenheit"), holiday);
    } else if (existing) {
        h.caption = QStringLiteral("Vorhandener Termin");
        h.html = QStringLiteral("<IMG src=\"clock\">   <FONT face=\"Verdana\"> %1 %2</FONT>")
                     .arg(QStringLiteral(" Vorhandener Termin"), holiday);
    } else {
        h.caption = QStringLiteral("Neuer Termin");
        h.html = QStringLiteral("<IMG src=\"calendar\"><FONT face=\"Verdana\">%1 <FONT color=\"#0000FF\"> %2</FONT></FONT>")
                     .arg(QStringLiteral(" Neuer Termin"), holiday);
    }
    return h;
}

THeader ToDoHeader(bool existing, const QDate &due, const QDate &today)
{
    THeader h;
    h.caption = existing ? QStringLiteral("Vorhandene Aufgabe") : QStringLiteral("Neue Aufgabe");
    h.html = QStringLiteral("<IMG src=\"%1\"><FONT face=\"Verdana\"> %2</FONT>")
                 .arg(existing ? QStringLiteral("clock") : QStringLiteral("calendar"), h.caption);
    // Overdue starts the day after the due date: due yesterday shows 1, due today shows nothing.
    // Only the HTML line is replaced, the caption stays.
    if (due.isValid() && due.daysTo(today) >= 1)
        h.html = QStringLiteral("<IMG src=\"caution\"><FONT face=\"Verdana\"> ")
                 + QStringLiteral("Ueberfällig seit %1 Tage(n)").arg(due.daysTo(today)) + QStringLiteral("</FONT>");
    return h;
}

TToDoItem ReadToDo(const TCalDM &dm, int row)
{
    const auto &t = dm.CDSToDo;
    TToDoItem d;
    d.Key = t.text(row, QStringLiteral("KEY"));
    d.Subject = t.text(row, QStringLiteral("SUBJECT"));
    d.Category = t.text(row, QStringLiteral("CATEGORY"));
    d.Notes = t.text(row, QStringLiteral("NOTES"));
    d.Status = qint32(t.integer(row, QStringLiteral("STATUS")));
    d.Priority = qint32(t.integer(row, QStringLiteral("PRIORITY")));
    d.Creation = t.dateTime(row, QStringLiteral("CREATION"));
    d.DueDate = t.dateTime(row, QStringLiteral("DUEDATE"));
    d.CompletionDate = t.dateTime(row, QStringLiteral("COMPLETIONDATE"));
    d.Complete = t.boolean(row, QStringLiteral("COMPLETE"));
    d.Completion = qint32(t.integer(row, QStringLiteral("COMPLETION")));
    d.Resource = t.text(row, QStringLiteral("RESOURCE"));
    d.Project = t.text(row, QStringLiteral("PROJECT"));
    d.Image = qint32(t.integer(row, QStringLiteral("IMAGE")));
    return d;
}

// Updates the row with d.Key or appends one, and returns its index, or -1 when the to-do table is
// not open. An empty key is filled in d itself, so storing the same item again finds its row
// instead of adding a second.
int StoreToDo(TCalDM &dm, TToDoItem &d)
{
    if (!dm.toDoOpen())
        return -1;
    auto &t = dm.CDSToDo;
    if (d.Key.isEmpty())
        d.Key = NewGuidText();
    int row = t.findRow(QStringLiteral("KEY"), d.Key);
    if (row < 0) {
        row = t.appendRow();
        t.setValue(row, QStringLiteral("KEY"), d.Key);
    }
    // Only the stored text is cut to the column's length; d.Subject keeps the full one.
    t.setValue(row, QStringLiteral("SUBJECT"), d.Subject.left(ToDoSubjectLength));
    t.setValue(row, QStringLiteral("CATEGORY"), d.Category);
    t.setValue(row, QStringLiteral("NOTES"), d.Notes);
    t.setValue(row, QStringLiteral("STATUS"), d.Status);
    t.setValue(row, QStringLiteral("PRIORITY"), d.Priority);
    t.setValue(row, QStringLiteral("CREATION"), d.Creation);
    t.setValue(row, QStringLiteral("DUEDATE"), d.DueDate);
    t.setValue(row, QStringLiteral("COMPLETIONDATE"), d.CompletionDate);
    t.setValue(row, QStringLiteral("COMPLETE"), d.Complete);
    t.setValue(row, QStringLiteral("COMPLETION"), d.Completion);
    t.setValue(row, QStringLiteral("RESOURCE"), d.Resource);
    t.setValue(row, QStringLiteral("PROJECT"), d.Project);
    t.setValue(row, QStringLiteral("IMAGE"), d.Image);
    return row;
}

bool DeleteToDo(TCalDM &dm, const QString &key)
{
    // A closed table is treated like an unknown key, without searching it: the result is false and
    // nothing is removed.
    const int row = dm.toDoOpen() ? dm.CDSToDo.findRow(QStringLiteral("KEY"), key) : -1;
    if (row < 0)
        return false;
    dm.CDSToDo.removeRow(row);
    return true;
}
