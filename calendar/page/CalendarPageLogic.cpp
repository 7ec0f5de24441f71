/*
 * Turns occurrences from the appointment query into list rows and HTML, and writes moved, edited
 * or deleted appointments back to the data module. For a list, ListPeriod() makes a period from a
 * box index, AppointmentListRows() fetches and formats its occurrences, and SortListRows() and
 * ListHtml() take those rows on. For a change, MoveOccurrence() reads the stored appointment,
 * builds an edited copy and hands it to StoreOccurrenceEdit(), which either rewrites the record or
 * splits one date off its series. Nothing is remembered between calls: the state is in the query,
 * the data module and the rows passed in.
 */
#include "calendar/page/CalendarPageLogic.h"

#include "calendar/CalendarCaptions.h"
#include "core/FileTools.h"
#include "core/Translation.h"

#include <QCollator>
#include <QFileInfo>
#include <QLocale>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>
#include <numeric>

namespace {
QDateTime dayStart(const QDate &d)
{
    return QDateTime(d, QTime(0, 0));
}
QString esc(const QString &s)
{
    return s.toHtmlEscaped();
}
} // namespace

// The two ends double as markers for an open period: ListSeriesLimit() and ListSeriesStart()
// compare with them, so an open side of a period has to use these exact values.
TPeriod AllDates()
{
    return {dayStart(QDate(1899, 12, 30)), dayStart(QDate(1899, 12, 30).addDays(100000))};
}

TPeriod ListPeriod(int index, const QDate &today)
{
    // Periods are half-open, so the end is the midnight after the last day: with 3 June as today,
    // index 0 runs from 3 June 00:00 to 10 June 00:00, which is seven days.
    const QDateTime t = dayStart(today);
    switch (index) {
    case 0: return {t, dayStart(today.addDays(7))};
    case 1: return {t, dayStart(today.addDays(14))};
    case 2: return {t, dayStart(today.addDays(28))};
    case 3: return {t, AllDates().to};
    case 4: return {AllDates().from, dayStart(today.addDays(-1))};
    case 5: return {t, dayStart(today.addDays(1))};
    default: return AllDates();
    }
}

// The order must match the switch in ListPeriod(), because the position in the box is the index;
// the seventh text lands in its default branch.
QStringList ListPeriodTexts()
{
    return {QStringLiteral("Termine der nächsten Woche"), QStringLiteral("Termine der nächsten 2 Wochen"),
            QStringLiteral("Termine der nächsten 4 Wochen"), QStringLiteral("Alle zukünftigen Termine"),
            QStringLiteral("Alle vergangenen Termine"), QStringLiteral("Heutige Termine"), QStringLiteral("Alle Termine")};
}

// Same order as ListPeriodTexts(), for the same reason.
QStringList EventsPeriodTexts()
{
    return {QStringLiteral("Nächste Woche"), QStringLiteral("Nächsten 2 Wochen"), QStringLiteral("Nächsten 4 Wochen"),
            QStringLiteral("Alle zukünftigen Termine"), QStringLiteral("Alle vergangenen Termine"),
            QStringLiteral("Heutige Termine"), QStringLiteral("Alle Termine")};
}

QString TListRow::text(int column) const
{
    switch (column) {
    case 0: return number;
    case 1: return date;
    case 2: return time;
    case 3: return subject;
    case 4: return note;
    default: return {};
    }
}

QString NotePreview(const QString &notes)
{
    // A cheap test that spares most notes the regular expression. It can let two lines through:
    // "a\r\nb" counts two characters but is a single break, so the number of lines is tested again
    // after the split.
    if (notes.count(u'\n') + notes.count(u'\r') < 2)
        return notes; // fewer than three lines whatever the line ends
    // The pair has to come first in the pattern, or "\r\n" would split twice and add an empty
    // line.
    const QStringList lines = notes.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (lines.size() < 3)
        return notes;
    return lines[0] + QStringLiteral("\r\n") + lines[1] + QStringLiteral("...");
}

// An invalid result means no extra limit, which is how occurrences() reads it; a period with a
// real end needs none.
QDateTime ListSeriesLimit(const TPeriod &period, const QDate &today)
{
    return period.to >= AllDates().to ? QDateTime(today.addYears(1), QTime(0, 0)) : QDateTime();
}

QDateTime ListSeriesStart(const TPeriod &period, const QDate &today)
{
    return period.from <= AllDates().from ? QDateTime(today.addYears(-1), QTime(0, 0)) : QDateTime();
}

QList<TListRow> AppointmentListRows(const TAppointmentQuery &query, const TPeriod &period, const QDate &today)
{
    QList<TListRow> rows;
    const QLocale locale = CalendarLocale();
    // Many rows share a day or a time: each text is made once.
    QHash<qint64, QString> dates;
    QHash<int, QString> times;
    int n = 0;
    // The limits cut the dates of series and not single appointments, so an old or far single one
    // is still listed.
    const QList<TOccurrence> occ = query.occurrences(period.from, period.to, ListSeriesLimit(period, today),
                                                     ListSeriesStart(period, today));
    rows.reserve(occ.size());
    for (const TOccurrence &o : occ) {
        const TPlannerItem &it = query.item(o.item);
        TListRow r;
        r.key = it.Key;
        // The moment is kept beside its texts because SortListRows() orders the date and time
        // columns by it.
        r.start = o.start;
        r.number = QString::number(++n);
        const qint64 day = o.start.date().toJulianDay();
        auto d = dates.find(day);
        if (d == dates.end())
            d = dates.insert(day, locale.toString(o.start.date(), QLocale::ShortFormat));
        r.date = *d;
        // The short time format is cached by minute of the day: 09:30 gives 570, shared by all
        // rows that start then.
        const int minute = o.start.time().hour() * 60 + o.start.time().minute();
        auto t = times.find(minute);
        if (t == times.end())
            t = times.insert(minute, locale.toString(o.start.time(), QLocale::ShortFormat));
        r.time = *t;
        r.subject = it.Subject;
        r.note = NotePreview(it.Notes);
        r.alarm = it.Alarm;
        rows.append(std::move(r));
    }
    return rows;
}

bool SortListRows(QList<TListRow> &rows, int column, bool mark)
{
    QCollator collator;
    collator.setNumericMode(false);
    // Text sort keys are made once per row, not per comparison.
    std::vector<QCollatorSortKey> keys;
    // Columns below 3 compare numbers or moments and leave the keys empty, so the column must not
    // be negative: it would reach the key comparison without any keys.
    if (column >= 3) {
        keys.reserve(size_t(rows.size()));
        for (const TListRow &r : rows)
            keys.push_back(collator.sortKey(r.text(column)));
    }
    const auto compare = [&](int a, int b) -> int {
        if (column == 0) {
            // Compared as numbers, since as text "10" would come before "9".
            const qint64 x = rows[a].number.toLongLong(), y = rows[b].number.toLongLong();
            return x < y ? -1 : x > y ? 1 : 0;
        }
        if (column == 1 || column == 2) {
            // The date and the time column both sort by the moment.
            const QDateTime &x = rows[a].start, &y = rows[b].start;
            return x < y ? -1 : x > y ? 1 : 0;
        }
        return keys[size_t(a)].compare(keys[size_t(b)]);
    };
    // Numbers high to low and the others low to high while the mark is off.
    const bool descending = (column == 0) != mark;
    std::vector<int> order(size_t(rows.size()));
    std::iota(order.begin(), order.end(), 0);
    // Rows that compare equal keep their present order in both directions, because descending
    // tests for c > 0 instead of reversing the result. Sorting by subject after sorting by date
    // therefore leaves equal subjects in date order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = compare(a, b);
        return descending ? c > 0 : c < 0;
    });
    QList<TListRow> sorted;
    sorted.reserve(rows.size());
    // The order is a permutation, so each row is moved from exactly once.
    for (int i : order)
        sorted.append(std::move(rows[i]));
    rows = std::move(sorted);
    return !mark;
}

bool DeleteAppointment(TCalDM &dm, const QString &key)
{
    const int row = dm.FindAppointment(key);
    if (row < 0)
        return false;
    dm.CDSPlanner.removeRow(row);
    dm.Modified = true;
    return true;
}

QString StoreOccurrenceEdit(TCalDM &dm, const TPlannerItem &series, const QDateTime &occurrenceStartIn,
                            const TPlannerItem &edited, bool wholeSeries)
{
    // Rebuilt from date and time as a plain local time, the form in which excepted starts are
    // compared and stored below.
    const QDateTime occurrenceStart(occurrenceStartIn.date(), occurrenceStartIn.time());
    if (series.Recurrency.trimmed().isEmpty() || wholeSeries) {
        TPlannerItem item = edited;
        // The edit goes back under the stored key, whatever key the edited copy carries.
        item.Key = series.Key;
        if (!series.Recurrency.trimmed().isEmpty()) {
            // The series keeps its first date, moved by what the occurrence moved.
            // By the wall clock: a move over a clock change keeps the series' time of day.
            const qint64 days = occurrenceStart.date().daysTo(edited.Start.date());
            // The time part may be negative while the day part is positive: 10 March 23:00 to 11
            // March 01:00 gives 1 day and -79200 seconds. A series that began on 3 March 23:00
            // then gets 82800 - 79200 = 3600 seconds, so 4 March 01:00.
            const int secs = occurrenceStart.time().secsTo(edited.Start.time());
            const auto shifted = [&](const QDateTime &d) {
                const int t = d.time().msecsSinceStartOfDay() / 1000 + secs;
                // Division rounded down, so that the remainder is a valid time of day. For 01:00
                // moved by -7200 seconds t is -3600, extraDays is -1 and the remainder 82800,
                // which is 23:00 of the day before.
                const qint64 extraDays = t < 0 ? -((-t + 86399) / 86400) : t / 86400;
                return QDateTime(d.date().addDays(days + extraDays), QTime(0, 0).addSecs(t - int(extraDays) * 86400));
            };
            const bool shift = days != 0 || secs != 0;
            // Reminder lead and length come from the edited copy, so changes to them apply to the
            // whole series. Without a valid alarm time the lead is 0 and the alarm time equals the
            // start.
            const qint64 lead = edited.AlarmTime.isValid() ? edited.AlarmTime.secsTo(edited.Start) : 0;
            const qint64 length = edited.Start.secsTo(edited.End);
            item.Start = shifted(series.Start);
            item.End = item.Start.addSecs(length);
            item.AlarmTime = item.Start.addSecs(-lead);
            // Excepted dates move with the series, or they would no longer match any date of it.
            if (shift && item.Recurrency == series.Recurrency) {
                // Left alone when the edit changed the rule text itself: its exceptions then stay
                // as they were entered.
                TRecurrence rec = ParseRecurrence(item.Recurrency);
                for (QDateTime &d : rec.exceptions)
                    d = shifted(d);
                item.Recurrency = FormatRecurrence(rec);
            }
        }
        dm.StoreAppointment(item);
        dm.Modified = true;
        return item.Key;
    }
    TPlannerItem rest = series;
    TRecurrence rec = ParseRecurrence(rest.Recurrency);
    // A date already excepted is not added twice.
    if (!rec.exceptions.contains(occurrenceStart))
        rec.exceptions << occurrenceStart;
    rest.Recurrency = FormatRecurrence(rec);
    dm.StoreAppointment(rest);
    TPlannerItem single = edited;
    // The split-off date must not carry the key, UID or rule of its series, or it would pass for
    // the series itself and repeat. The key returned is the one found in the copy after storing.
    single.Key.clear();
    single.UID.clear();
    single.Recurrency.clear();
    dm.StoreAppointment(single);
    dm.Modified = true;
    return single.Key;
}

// An unknown key gives an empty string and changes nothing. The copy keeps the rule text of the
// series, so StoreOccurrenceEdit() also shifts the excepted dates when the start moves; a mere
// change of length leaves them in place.
QString MoveOccurrence(TCalDM &dm, const QString &key, const QDateTime &occurrenceStartIn, const QDateTime &newStartIn,
                       const QDateTime &newEndIn, bool wholeSeries)
{
    const int row = dm.FindAppointment(key);
    if (row < 0)
        return {};
    const TPlannerItem series = dm.ReadAppointment(row);
    TPlannerItem edited = series;
    // Stored as local times, whatever zone the view's moments carry.
    const auto local = [](const QDateTime &d) { return QDateTime(d.date(), d.time()); };
    const QDateTime newStart = local(newStartIn), newEnd = local(newEndIn), occurrenceStart = local(occurrenceStartIn);
    // The reminder keeps its distance: an alarm at 08:45 for 09:00 has a lead of 900 seconds, so a
    // move to 10:00 sets it to 09:45.
    const qint64 lead = series.AlarmTime.isValid() ? series.AlarmTime.secsTo(series.Start) : 0;
    edited.Start = newStart;
    edited.End = newEnd;
    edited.AlarmTime = newStart.addSecs(-lead);
    return StoreOccurrenceEdit(dm, series, occurrenceStart, edited, wholeSeries);
}

QString DayViewHtml(const TAppointmentQuery &query, const QDate &first, int days, const TCalDM *dm)
{
    const QLocale locale = CalendarLocale();
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><table border=\"1\" cellspacing=\"0\" "
                                  "cellpadding=\"3\">");
    for (int d = 0; d < days; ++d) {
        const QDate day = first.addDays(d);
        QString head = locale.toString(day, QStringLiteral("dddd, d. MMMM yyyy"));
        // Without a data module the headings simply have no holiday names.
        if (dm && !dm->HolidayName(day).isEmpty())
            head += QStringLiteral(" (") + dm->HolidayName(day) + u')';
        html += QStringLiteral("<tr><th colspan=\"3\" align=\"left\">") + esc(head) + QStringLiteral("</th></tr>");
        // Each day is asked for separately, so an appointment over midnight appears under both
        // days, each time with its full start and end times.
        for (const TOccurrence &o : query.occurrences(QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0)))) {
            const TPlannerItem &it = query.item(o.item);
            // All values go into one arg() call, which fills the places in a single pass; chained
            // calls would replace a "%1" typed into a subject. Notes are escaped before the line
            // breaks are inserted, or the <BR> tags would be escaped too.
            html += QStringLiteral("<tr><td>%1 - %2</td><td>%3</td><td>%4</td></tr>")
                        .arg(esc(locale.toString(o.start.time(), QLocale::ShortFormat)),
                             esc(locale.toString(o.end.time(), QLocale::ShortFormat)), esc(it.Subject),
                             esc(it.Notes).replace(u'\n', QStringLiteral("<BR>")));
        }
    }
    return html + QStringLiteral("</table></body></html>");
}

// Prints the rows in the order they are given, so an earlier sort carries over, and with the
// shortened notes of NotePreview().
QString ListHtml(const QList<TListRow> &rows)
{
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><table border=\"1\" cellspacing=\"0\" "
                                  "cellpadding=\"3\"><tr><th>LfdNr</th><th>Datum</th><th>Uhrzeit</th><th>Termin</th>"
                                  "<th>Notiz</th></tr>");
    for (const TListRow &r : rows)
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td></tr>")
                    .arg(esc(r.number), esc(r.date), esc(r.time), esc(r.subject), esc(r.note).replace(u'\n', QStringLiteral("<BR>")));
    return html + QStringLiteral("</table></body></html>");
}

QStringList ToDoColumnCaptions()
{
    QStringList columns = {QString(), QStringLiteral("Fertig"), QStringLiteral("Priorität"), QStringLiteral("Betreff"),
                           QStringLiteral("Start"), QStringLiteral("Fällig"), QStringLiteral("Fertig %"),
                           QStringLiteral("Notizen")};
    // Captions replace the German defaults one by one, so a missing or empty one leaves its
    // default and the result keeps eight entries.
    if (const auto c = ToDoCaptions(LanguageIndex))
        for (int i = 0; i < columns.size() && i < c->columns.size(); ++i)
            if (!c->columns[i].isEmpty())
                columns[i] = c->columns[i];
    for (QString &column : columns)
        column = ShownText(column);
    return columns;
}

QString ToDoReportHtml(const QList<TToDoItem> &todos)
{
    const QStringList columns = ToDoColumnCaptions();
    const QStringList priorities = QStringLiteral("sehr niedrig\nniedrig\nnormal\nhoch\nsehr hoch").split(u'\n');
    const QLocale locale = CalendarLocale();
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><table border=\"1\" cellspacing=\"0\" "
                                  "cellpadding=\"3\"><tr>");
    // Starts at 1 because column 0 holds symbols and has no place in the report.
    for (int c = 1; c <= 7; ++c)
        html += QStringLiteral("<th>") + esc(columns[c]) + QStringLiteral("</th>");
    html += QStringLiteral("</tr>");
    const auto date = [&](const QDateTime &d) { return d.isValid() ? locale.toString(d.date(), QLocale::ShortFormat) : QString(); };
    for (const TToDoItem &t : todos) {
        // A priority outside 0 to 4 gives an empty text through value(). A completed task shows
        // 100% whatever its stored percentage.
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td><td>%7</td></tr>")
                    .arg(t.Complete ? QStringLiteral(" Ja ") : QStringLiteral(" Nein "),
                         esc(u' ' + priorities.value(t.Priority) + u' '), esc(t.Subject), esc(date(t.Creation)),
                         esc(date(t.DueDate)),
                         t.Complete ? QStringLiteral(" 100% ") : QStringLiteral(" %1 %").arg(t.Completion),
                         esc(t.Notes).replace(u'\n', QStringLiteral("<BR>")));
    }
    return html + QStringLiteral("</table></body></html>");
}

bool WriteHtmlPdf(const QString &html, const QString &path, const QString &title, QString *error)
{
    QPdfWriter writer(path);
    writer.setTitle(title);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    QTextDocument doc;
    doc.setHtml(html);
    // Width and height are in device pixels, so page size and resolution have to be set before
    // they are read.
    doc.setPageSize(QSizeF(writer.width(), writer.height()));
    doc.print(&writer);
    // print() reports no result, so the size of the file decides; a file that does not exist has
    // size 0.
    const bool ok = QFileInfo(path).size() > 0;
    if (!ok && error)
        *error = QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.").arg(path);
    return ok;
}
