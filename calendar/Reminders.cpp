/*
 * Works out which appointments and to-dos belong in the reminder window, and carries out what the
 * user does with them there. TakeAlarmSnapshot copies rows out of the data module, and
 * ScanDueReminders turns that copy, the current time and the caller's postponements into a list of
 * entries. The actions write back to the data module, so their effect shows in the next snapshot
 * and scan. The postponement hash belongs to the caller: RememberAgain fills it and the scan reads
 * it, both building keys for series dates with OccurrenceKey.
 */
#include "calendar/Reminders.h"

#include <QRegularExpression>

#include <libical/ical.h>

namespace {

constexpr qint64 Minute = 60, Hour = 3600, Day = 86400;
// Runs parallel to the texts of RememberAgainItems: the position in the list is the link between
// them. A new interval needs an entry at the same position in both.
constexpr qint64 Intervals[] = {5 * Minute, 15 * Minute, 30 * Minute, Hour, 2 * Hour, 4 * Hour, 8 * Hour,
                                Day,        2 * Day,     4 * Day,      7 * Day, 28 * Day};

// The zone of the null time is left unset, so libical treats the result as wall-clock time and the
// occurrences come back in the same terms as item.Start.
icaltimetype toIcal(const QDateTime &dt)
{
    icaltimetype t = icaltime_null_time();
    t.year = dt.date().year();
    t.month = dt.date().month();
    t.day = dt.date().day();
    t.hour = dt.time().hour();
    t.minute = dt.time().minute();
    t.second = dt.time().second();
    t.is_date = 0;
    return t;
}

// The first occurrence of a series that starts within [from, to], or an invalid time.
QDateTime firstOccurrence(const TPlannerItem &item, const QDateTime &from, const QDateTime &to)
{
    // The stored form is "RRULE:FREQ=...#EXDATES:...". The excepted dates are cut off first,
    // because libical's rule parser must see the bare rule.
    QString rule = item.Recurrency;
    QList<QDateTime> excepted;
    const qsizetype ex = rule.indexOf(QLatin1String("#EXDATES:"), 0, Qt::CaseInsensitive);
    if (ex >= 0) {
        // The 9 is the length of "#EXDATES:". Commas, semicolons and blanks all separate dates.
        for (const QString &d : rule.mid(ex + 9).split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts))
            excepted << QDateTime::fromString(d, QStringLiteral("yyyyMMdd'T'HHmmss"));
        rule = rule.left(ex);
    }
    if (rule.startsWith(QLatin1String("RRULE:"), Qt::CaseInsensitive))
        rule = rule.mid(6);
    // libical keeps its error state globally, so it is cleared before and after the call; an
    // unreadable rule is recognised by its missing frequency instead.
    icalerror_clear_errno();
    const icalrecurrencetype r = icalrecurrencetype_from_string(rule.toUtf8().constData());
    icalerror_clear_errno();
    if (r.freq == ICAL_NO_RECURRENCE)
        return {};
    icalrecur_iterator *it = icalrecur_iterator_new(r, toIcal(item.Start));
    if (!it)
        return {};
    QDateTime found;
    // The iterator begins at the start of the series, not at from, so an old series steps through
    // its past dates first. The guard bounds that walk for a rule without an end.
    for (int guard = 0; guard < 200000; ++guard) {
        const icaltimetype t = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(t))
            break;
        const QDateTime occ(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
        // Occurrences come in ascending order, so nothing after this one can lie in the range.
        if (occ > to)
            break;
        if (occ >= from && !excepted.contains(occ)) {
            found = occ;
            break;
        }
    }
    // The loop ends by break or by the guard and then comes here; an early return inside it would
    // leak the iterator.
    icalrecur_iterator_free(it);
    icalerror_clear_errno();
    return found;
}

} // namespace

AlarmSnapshot TakeAlarmSnapshot(const TCalDM &dm)
{
    // A table that is not open adds no rows. The snapshot holds values, so later changes to the
    // tables do not reach a scan over it.
    AlarmSnapshot s;
    if (dm.plannerOpen())
        for (int r = 0; r < dm.CDSPlanner.rowCount(); ++r)
            s.appointments << dm.ReadAppointment(r);
    if (dm.toDoOpen())
        for (int r = 0; r < dm.CDSToDo.rowCount(); ++r) {
            ToDoSnapshot t;
            t.Key = dm.CDSToDo.text(r, QStringLiteral("KEY"));
            t.Subject = dm.CDSToDo.text(r, QStringLiteral("SUBJECT"));
            t.Created = dm.CDSToDo.dateTime(r, QStringLiteral("CREATION"));
            t.Due = dm.CDSToDo.dateTime(r, QStringLiteral("DUEDATE"));
            t.Complete = dm.CDSToDo.boolean(r, QStringLiteral("COMPLETE"));
            s.todos << t;
        }
    return s;
}

QList<TAlarmItem> ScanDueReminders(const AlarmSnapshot &snapshot, const QDateTime &now, int daysBefore,
                                   const QHash<QString, QDateTime> &postponed)
{
    QList<TAlarmItem> due;
    const QDateTime today(now.date(), QTime(0, 0));
    // With daysBefore 3 and now the 10th at 12:00, the limit is the 13th at 00:00.
    const QDateTime limit(now.date().addDays(daysBefore), QTime(0, 0));
    for (const TPlannerItem &item : snapshot.appointments) {
        // An appointment without a start is left out even when its alarm is on, since both the
        // lead time and the due text need the start.
        if (!item.Alarm || !item.AlarmTime.isValid() || !item.Start.isValid())
            continue;
        QDateTime start = item.Start;
        QDateTime moment = item.AlarmTime;
        if (!item.Recurrency.isEmpty()) {
            // Each occurrence keeps the series' lead time, counted in wall-clock time; a postponed
            // occurrence has its own moment and leaves the series and its other dates alone.
            const qint64 lead = item.AlarmTime.secsTo(item.Start);
            // The range is one of starts, while the limit applies to reminder moments, so the lead
            // is added. With a limit of the 13th at 00:00 and a lead of 900 seconds, a start at
            // 00:15 on the 13th still counts, as its reminder falls on the limit. A series gives
            // at most one entry per scan, the first date from today on.
            start = firstOccurrence(item, today, limit.addSecs(lead));
            if (!start.isValid())
                continue;
            const QString occurrence = OccurrenceKey(item.Key, start);
            if (postponed.contains(occurrence) && postponed.value(occurrence) > now)
                continue;
            // A postponement that has run out still supplies the moment, so the entry shows when
            // it was to come back rather than the regular lead time.
            moment = postponed.contains(occurrence) ? postponed.value(occurrence) : start.addSecs(-lead);
        } else if (postponed.contains(item.Key) && postponed.value(item.Key) > now) {
            continue;
        }
        // A moment equal to the limit is still listed. A postponed date is tested here too, with
        // its postponed moment.
        if (moment > limit)
            continue;
        TAlarmItem a;
        a.Key = item.Key;
        // The start identifies the date of a series: the window hands it back to RememberAgain as
        // the occurrence.
        a.Moment = start;
        a.Due = start;
        a.Remind = moment;
        a.Caption = item.Subject.section(QRegularExpression(QStringLiteral("\r\n|\n|\r")), 0, 0);
        due << a;
    }
    for (const ToDoSnapshot &t : snapshot.todos) {
        // Due today means the whole day, whatever time of day the due date carries.
        if (t.Complete || !t.Due.isValid() || t.Due.date() > now.date())
            continue;
        TAlarmItem a;
        a.Key = t.Key;
        a.Moment = t.Created;
        a.Due = t.Due;
        a.Remind = t.Due;
        a.ToDo = true;
        a.Caption = t.Subject;
        due << a;
    }
    return due;
}

QString RelativeTimeText(const QDateTime &moment, const QDateTime &now)
{
    // The sign picks "In" or "Seit", and the parts are taken from the absolute value. 93900
    // seconds give 1 day, 2 hours and 5 minutes: "In 1 Tag, 2 Stunden, 5 Minuten".
    const qint64 d = now.secsTo(moment);
    const qint64 a = std::abs(d);
    const qint64 days = a / Day, hours = (a % Day) / Hour, minutes = (a % Hour) / Minute;
    QString text = d >= 0 ? QStringLiteral("In ") : QStringLiteral("Seit ");
    if (days > 0)
        text += QStringLiteral("%1 %2, ").arg(days).arg(days == 1 ? QStringLiteral("Tag") : QStringLiteral("Tage"));
    if (hours > 0)
        text += QStringLiteral("%1 %2").arg(hours).arg(hours == 1 ? QStringLiteral("Stunde") : QStringLiteral("Stunden"))
                + (minutes > 0 ? QStringLiteral(", ") : QString());
    if (minutes > 0)
        text += QStringLiteral("%1 Minuten").arg(minutes);
    return text;
}

qint64 RememberAgainSeconds(int index)
{
    // Covers the -1 a combo box reports when nothing is selected.
    if (index < 0 || index >= int(std::size(Intervals)))
        return Intervals[0];
    return Intervals[index];
}

QStringList RememberAgainItems()
{
    // Same order as Intervals: "1 Stunde" is at index 3, where the table holds 3600.
    return QStringLiteral("5 Minuten\n15 Minuten\n30 Minuten\n1 Stunde\n2 Stunden\n4 Stunden\n8 Stunden\n1 Tag\n2 Tage\n"
                          "4 Tage\n1 Woche\n4 Wochen")
        .split(u'\n');
}

bool DismissAppointmentReminder(TCalDM &dm, const QString &key)
{
    const int row = dm.FindAppointment(key);
    if (row < 0)
        return false;
    TPlannerItem item = dm.ReadAppointment(row);
    // The alarm belongs to the whole item, so for a series this ends the reminders of all its
    // dates, not just the one listed.
    item.Alarm = false;
    dm.StoreAppointment(item);
    dm.Modified = true;
    return true;
}

bool FinishToDo(TCalDM &dm, const QString &key, const QDate &today)
{
    // A closed to-do table is treated like a key that is not found.
    const int row = dm.toDoOpen() ? dm.CDSToDo.findRow(QStringLiteral("KEY"), key) : -1;
    if (row < 0)
        return false;
    dm.CDSToDo.setValue(row, QStringLiteral("COMPLETE"), true);
    dm.CDSToDo.setValue(row, QStringLiteral("COMPLETIONDATE"), QDateTime(today, QTime(0, 0)));
    dm.Modified = true;
    return true;
}

bool RememberAgain(TCalDM &dm, const QString &key, int intervalIndex, QHash<QString, QDateTime> &postponed,
                   const QDateTime &now, const QDateTime &occurrence)
{
    const int row = dm.FindAppointment(key);
    if (row < 0)
        return false;
    TPlannerItem item = dm.ReadAppointment(row);
    const QDateTime again = now.addSecs(RememberAgainSeconds(intervalIndex));
    if (!item.Recurrency.isEmpty()) {
        // The series' reminder time holds its lead time for every date: only this date is postponed.
        if (!occurrence.isValid())
            return false;
        // Kept in the hash alone: the stored item is untouched, so Modified stays as it was.
        postponed.insert(OccurrenceKey(key, occurrence), again);
        return true;
    }
    item.AlarmTime = again;
    dm.StoreAppointment(item);
    // The new alarm time may still lie before the scan's limit and would be listed at once; the
    // hash entry holds it back until the moment has come.
    postponed.insert(key, item.AlarmTime);
    dm.Modified = true;
    return true;
}

QString OccurrenceKey(const QString &key, const QDateTime &start)
{
    // The scan and RememberAgain must produce the same text for one date, or the postponement is
    // not found. The start is written to the second, without milliseconds.
    return key + QLatin1Char('@') + start.toString(Qt::ISODate);
}
