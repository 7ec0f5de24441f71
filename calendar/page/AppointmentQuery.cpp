/*
 * Finds the single and recurring appointments that fall in a period and works out where they go in
 * a day view. load or setItems comes first: it sorts the singles by start and sets the recurring
 * ones apart. occurrences then searches the singles and lets libical expand each series, whose
 * dates stay cached in m_series for the next period. That cache changes even in const calls, so
 * one object must not be queried from several threads at once. Calculation uses wall-clock
 * seconds, and QDateTime values are made only for the result. LayoutOverlapColumns places
 * overlapping results side by side.
 */
#include "calendar/page/AppointmentQuery.h"

#include "core/Translation.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

#include <libical/ical.h>

namespace {

// Copies the wall-clock fields and sets no zone, so libical expands the rule in floating time and
// a 09:00 series stays at 09:00 across clock changes.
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

// Contains everything the expansion depends on. A changed start, end or rule gives a new key, so
// an outdated expansion is not found again.
QString seriesKey(const TPlannerItem &item)
{
    // Wall-clock values: no time-zone look-up for a cache key.
    const auto wall = [](const QDateTime &d) {
        return QString::number(d.date().toJulianDay()) + u'.' + QString::number(d.time().msecsSinceStartOfDay());
    };
    return item.Key + u'|' + wall(item.Start) + u'|' + wall(item.End) + u'|' + item.Recurrency;
}

} // namespace

// Splits the stored text into rule and excepted dates: "RRULE:FREQ=DAILY#EXDATES:20240101T090000"
// gives the rule "FREQ=DAILY" and one exception. Both markers are optional and match in either
// case.
TRecurrence ParseRecurrence(const QString &text)
{
    TRecurrence r;
    QString rule = text.trimmed();
    const qsizetype ex = rule.indexOf(QLatin1String("#EXDATES:"), 0, Qt::CaseInsensitive);
    if (ex >= 0) {
        static const QRegularExpression sep(QStringLiteral("[,;\\s]+"));
        for (const QString &d : rule.mid(ex + 9).split(sep, Qt::SkipEmptyParts)) {
            // Entries that do not match this exact pattern are skipped without an error.
            const QDateTime dt = QDateTime::fromString(d, QStringLiteral("yyyyMMdd'T'HHmmss"));
            if (dt.isValid())
                r.exceptions << dt;
        }
        rule = rule.left(ex);
    }
    if (rule.startsWith(QLatin1String("RRULE:"), Qt::CaseInsensitive))
        rule = rule.mid(6);
    r.rule = rule.trimmed();
    return r;
}

// Counterpart of ParseRecurrence. Without a rule the result is empty, even if there are
// exceptions.
QString FormatRecurrence(const TRecurrence &recurrence)
{
    if (recurrence.rule.isEmpty())
        return {};
    QString text = QStringLiteral("RRULE:") + recurrence.rule;
    if (!recurrence.exceptions.isEmpty()) {
        QStringList dates;
        for (const QDateTime &d : recurrence.exceptions)
            dates << d.toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
        text += QStringLiteral("#EXDATES:") + dates.join(u',');
    }
    return text;
}

// Counts every day as 86400 seconds, so differences are wall-clock differences, not elapsed time
// across a clock change. Milliseconds are cut off.
qint64 WallSeconds(const QDateTime &moment)
{
    return moment.date().toJulianDay() * 86400 + moment.time().msecsSinceStartOfDay() / 1000;
}

QDateTime FromWallSeconds(qint64 wall)
{
    // Qt's own zone data: the C library's local time would look at the zone file for every moment.
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    // Rounds down for negative values too, which keeps the time of day in range: -1 gives day -1
    // and second 86399, whereas plain division would give day 0 and second -1.
    const qint64 day = wall >= 0 ? wall / 86400 : -((-wall + 86399) / 86400);
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(wall - day * 86400) * 1000), zone);
}

namespace {

// Has to use the same scale as WallSeconds, because walked dates are compared with exceptions for
// exact equality.
qint64 wallOfIcal(const icaltimetype &t)
{
    return QDate(t.year, t.month, t.day).toJulianDay() * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

icaltimetype icalOfWall(qint64 wall)
{
    return toIcal(FromWallSeconds(wall));
}

} // namespace

// One series: the iterator stays where the last expansion stopped, so the next period only walks on.
// Times are wall-clock seconds.
struct TAppointmentQuery::Series
{
    icalrecur_iterator *it = nullptr;
    // Ascending, as the iterator delivers them; occurrences relies on this for its binary search.
    std::vector<qint64> starts; // expanded so far, excepted dates left out
    std::vector<qint64> exceptions;
    qint64 until = 0;           // last possible start; 0 when open-ended
    qint64 durationSecs = 0;
    bool exhausted = false;
    int walked = 0;
    // Open-ended daily, weekly and monthly rules may start walking near the period instead of at the
    // first date, a whole number of periods on, so the rule's phase is kept.
    icalrecurrencetype rule;
    qint64 firstStart = 0;
    qint64 rangeFrom = 0; // dates before this one were not walked
    // Also moves on over excepted dates, which never reach starts.
    qint64 lastWalked = 0;
    bool walkedAny = false;
    int jumpDays = 0;   // the rule's period in days, or
    int jumpMonths = 0; // in months

    ~Series()
    {
        if (it)
            icalrecur_iterator_free(it);
    }

    // Restarts the walk near the wanted period if that lies before the covered range or at least
    // four periods beyond the last walked date. For a weekly rule from 1 January 2024 and a target
    // of 1 March, 60 / 7 - 1 = 7 periods lead to 19 February. The spare period leaves room for
    // rule dates that fall before the target within their period.
    void startNear(qint64 earliest)
    {
        if (jumpDays <= 0 && jumpMonths <= 0)
            return;
        const qint64 periodSecs = qint64(jumpDays > 0 ? jumpDays : jumpMonths * 31) * 86400;
        const bool coversStart = rangeFrom <= earliest;
        const qint64 walkedTo = walkedAny ? lastWalked : rangeFrom;
        // Nothing to do if the range is covered and either the rule has ended or walking on is
        // short.
        if (coversStart && (exhausted || earliest - walkedTo < 4 * periodSecs))
            return;
        const QDate first = FromWallSeconds(firstStart).date();
        const QDate target = FromWallSeconds(earliest).date();
        QDate jumped = first;
        if (jumpDays > 0) {
            const qint64 periods = first.daysTo(target) / jumpDays - 1;
            if (periods > 0)
                jumped = first.addDays(periods * jumpDays);
        } else {
            const int months = (target.year() - first.year()) * 12 + target.month() - first.month();
            const int periods = months / jumpMonths - 1;
            if (periods > 0)
                jumped = first.addMonths(periods * jumpMonths);
        }
        const qint64 targetWall = jumped.toJulianDay() * 86400 + firstStart % 86400;
        // A restart from the same date would only repeat the walk already made.
        if (targetWall == rangeFrom && coversStart)
            return;
        if (it)
            icalrecur_iterator_free(it);
        it = icalrecur_iterator_new(rule, icalOfWall(targetWall));
        icalerror_clear_errno();
        starts.clear();
        walked = 0;
        // Without an iterator the series counts as ended, so expandTo never steps a null one.
        exhausted = !it;
        rangeFrom = targetWall;
        walkedAny = false;
    }

    // Walks on until a date reaches the limit. That date may already be stored, so callers still
    // have to filter by their own end.
    void expandTo(qint64 limit)
    {
        // The test on lastWalked stops the walk even when the dates beyond the limit are excepted
        // and starts does not grow.
        while (!exhausted && (starts.empty() || starts.back() < limit) && (!walkedAny || lastWalked < limit)) {
            const icaltimetype t = it ? icalrecur_iterator_next(it) : icaltime_null_time();
            // A null time marks the end of the rule; the cap stops rules that go on without end.
            if (icaltime_is_null_time(t) || ++walked > MaxOccurrencesPerSeries) {
                exhausted = true;
                break;
            }
            const qint64 occ = wallOfIcal(t);
            lastWalked = occ;
            walkedAny = true;
            // An exception must match to the second: for a 09:00 series, one at 00:00 of the same
            // day removes nothing.
            if (std::find(exceptions.begin(), exceptions.end(), occ) == exceptions.end())
                starts.push_back(occ);
        }
        if (exhausted && it) {
            icalrecur_iterator_free(it);
            it = nullptr;
            icalerror_clear_errno();
        }
    }
};

TAppointmentQuery::TAppointmentQuery() = default;
TAppointmentQuery::~TAppointmentQuery() = default;

// With the planner closed this loads an empty list, which clears the earlier appointments.
void TAppointmentQuery::load(const TCalDM &dm, bool wideView)
{
    QList<TPlannerItem> items;
    if (dm.plannerOpen()) {
        items.reserve(dm.CDSPlanner.rowCount());
        for (int r = 0; r < dm.CDSPlanner.rowCount(); ++r)
            items << dm.ReadAppointment(r, wideView);
    }
    setItems(items);
}

// Rebuilds the indexes but carries over the series whose key is unchanged, so a reload need not
// expand them again. Items without a valid start stay in m_items but never become occurrences.
void TAppointmentQuery::setItems(const QList<TPlannerItem> &items)
{
    m_items = items;
    m_byKey.clear();
    m_singlesByStart.clear();
    m_recurring.clear();
    m_wallEnd.assign(size_t(m_items.size()), 0);
    m_longestSingleSecs = 0;
    QHash<QString, std::shared_ptr<Series>> kept;
    for (int i = 0; i < m_items.size(); ++i) {
        const TPlannerItem &it = m_items[i];
        m_byKey.insert(it.Key, i);
        if (!it.Start.isValid())
            continue;
        const qint64 start = WallSeconds(it.Start);
        // A missing or earlier end becomes the start, so no duration is negative.
        const qint64 end = it.End.isValid() ? std::max(start, WallSeconds(it.End)) : start;
        m_wallEnd[size_t(i)] = end;
        if (it.Recurrency.trimmed().isEmpty()) {
            m_singlesByStart.emplace_back(start, i);
            m_longestSingleSecs = std::max(m_longestSingleSecs, end - start);
        } else {
            m_recurring.push_back(i);
            const QString k = seriesKey(it);
            if (auto found = m_series.value(k))
                kept.insert(k, found);
        }
    }
    m_series = kept;
    std::sort(m_singlesByStart.begin(), m_singlesByStart.end());
}

// Returns the cached series or builds it. The pointer belongs to m_series, so do not keep it past
// the next setItems, which may drop the series.
TAppointmentQuery::Series *TAppointmentQuery::seriesFor(int index) const
{
    const TPlannerItem &item = m_items[index];
    const QString k = seriesKey(item);
    if (auto found = m_series.value(k))
        return found.get();
    auto s = std::make_shared<Series>();
    const TRecurrence rec = ParseRecurrence(item.Recurrency);
    for (const QDateTime &d : rec.exceptions)
        s->exceptions.push_back(WallSeconds(d));
    s->firstStart = s->rangeFrom = WallSeconds(item.Start);
    s->durationSecs = std::max<qint64>(0, m_wallEnd[size_t(index)] - s->firstStart);
    icalerror_clear_errno();
    const icalrecurrencetype r = icalrecurrencetype_from_string(rec.rule.toUtf8().constData());
    icalerror_clear_errno();
    if (r.freq == ICAL_NO_RECURRENCE) {
        // An unreadable rule shows the appointment once, as a single one.
        s->starts.push_back(s->firstStart);
        s->exhausted = true;
    } else {
        if (!icaltime_is_null_time(r.until))
            s->until = wallOfIcal(r.until);
        s->rule = r;
        const int interval = std::max(1, int(r.interval));
        // Rules with a COUNT get no jump, because their occurrences have to be counted from the
        // first date. A weekly rule with interval 2 gets 14 days.
        if (r.count <= 0 && (r.freq == ICAL_DAILY_RECURRENCE || r.freq == ICAL_WEEKLY_RECURRENCE))
            s->jumpDays = interval * (r.freq == ICAL_WEEKLY_RECURRENCE ? 7 : 1);
        // A month day after the 28th would change with the jump: such rules walk from the start.
        else if (r.count <= 0 && r.freq == ICAL_MONTHLY_RECURRENCE && item.Start.date().day() <= 28
                 && r.by_month_day[0] == ICAL_RECURRENCE_ARRAY_MAX)
            s->jumpMonths = interval;
        s->it = icalrecur_iterator_new(r, toIcal(item.Start));
        // A rule that parses but yields no iterator is also shown once.
        if (!s->it) {
            s->starts.push_back(s->firstStart);
            s->exhausted = true;
        }
    }
    icalerror_clear_errno();
    m_series.insert(k, s);
    return s.get();
}

// Returns what overlaps the period, ordered by start, then by end. seriesFrom and seriesUntil
// narrow the range for recurring appointments only; singles use the full period.
QList<TOccurrence> TAppointmentQuery::occurrences(const QDateTime &fromTime, const QDateTime &toTime,
                                                  const QDateTime &seriesUntil, const QDateTime &seriesFrom) const
{
    const qint64 from = WallSeconds(fromTime), to = WallSeconds(toTime);
    const qint64 seriesStart = seriesFrom.isValid() ? std::max(from, WallSeconds(seriesFrom)) : from;
    const qint64 seriesTo = seriesUntil.isValid() ? std::min(to, WallSeconds(seriesUntil)) : to;
    QList<TOccurrence> out;
    // The period includes its start but not its end. With from at 09:00, an appointment from 08:00
    // to 09:00 is left out, while a zero-length one at 09:00 is kept.
    const auto overlaps = [&](qint64 s, qint64 e, qint64 limit) { return s < limit && (e > from || (s >= from && e <= s)); };
    const auto add = [&](int index, qint64 s, qint64 e, bool recurring) {
        TOccurrence o;
        o.item = index;
        o.wallStart = s;
        o.wallEnd = e;
        o.recurring = recurring;
        out.append(o);
    };
    // Singles: by start, looking back no further than the longest appointment lasts.
    auto p = std::lower_bound(m_singlesByStart.begin(), m_singlesByStart.end(), std::pair<qint64, int>(from - m_longestSingleSecs, -1));
    // The search begins early enough for the longest single, so it also meets shorter ones that
    // ended before the period; overlaps drops those.
    for (; p != m_singlesByStart.end() && p->first < to; ++p)
        if (overlaps(p->first, m_wallEnd[size_t(p->second)], to))
            add(p->second, p->first, m_wallEnd[size_t(p->second)], false);
    for (int index : m_recurring) {
        // Checked before seriesFor, so a series that begins after the period is not even parsed.
        if (WallSeconds(m_items[index].Start) >= seriesTo)
            continue;
        Series *s = seriesFor(index);
        // An ended rule is passed over without walking it.
        if (s->until && s->until + s->durationSecs < seriesStart)
            continue;
        // An occurrence may begin before the period and reach into it: with 48 hours' duration and
        // a period from 3 March, starts from 1 March count.
        const qint64 earliest = seriesStart - s->durationSecs;
        // Keep this order: startNear may empty starts and expandTo appends to it, so iterators
        // into it may only be taken afterwards.
        s->startNear(earliest);
        s->expandTo(seriesTo);
        for (auto q = std::lower_bound(s->starts.begin(), s->starts.end(), earliest); q != s->starts.end() && *q < seriesTo; ++q)
            if (overlaps(*q, *q + s->durationSecs, seriesTo))
                add(index, *q, *q + s->durationSecs, true);
    }
    std::sort(out.begin(), out.end(), [](const TOccurrence &a, const TOccurrence &b) {
        return a.wallStart != b.wallStart ? a.wallStart < b.wallStart : a.wallEnd < b.wallEnd;
    });
    // Times as the views show them, made once per occurrence.
    for (TOccurrence &o : out) {
        o.start = FromWallSeconds(o.wallStart);
        o.end = o.wallEnd == o.wallStart ? o.start : FromWallSeconds(o.wallEnd);
    }
    return out;
}

// Sorts the list in place and gives each occurrence the first free column. Occurrences linked by
// overlaps form a group with one column count. With 9-11, 9:30-10, 10-10:30 and 11-12, the first
// three get columns 0, 1 and 1 of 2; the last starts a new group with one column.
void LayoutOverlapColumns(QList<TOccurrence> &occ)
{
    // At the same start the longer one comes first and so gets the column further left.
    std::sort(occ.begin(), occ.end(), [](const TOccurrence &a, const TOccurrence &b) {
        return a.wallStart != b.wallStart ? a.wallStart < b.wallStart : a.wallEnd > b.wallEnd;
    });
    int groupBegin = 0;
    qint64 groupEnd = 0;
    std::vector<qint64> columnEnds;
    // The count is written only when the group ends, since a later member can still add a column.
    const auto closeGroup = [&](int endIndex) {
        for (int i = groupBegin; i < endIndex; ++i)
            occ[i].columns = int(columnEnds.size());
    };
    for (int i = 0; i < occ.size(); ++i) {
        // A zero-length occurrence still takes a place of one minute.
        const qint64 end = std::max(occ[i].wallEnd, occ[i].wallStart + 60);
        if (i > groupBegin && occ[i].wallStart >= groupEnd) {
            closeGroup(i);
            groupBegin = i;
            columnEnds.clear();
        }
        int column = 0;
        while (column < int(columnEnds.size()) && columnEnds[column] > occ[i].wallStart)
            ++column;
        if (column == int(columnEnds.size()))
            columnEnds.push_back(end);
        else
            columnEnds[column] = end;
        occ[i].column = column;
        groupEnd = i == groupBegin ? end : std::max(groupEnd, end);
    }
    // No later occurrence closes the last group, so it is done here; an empty list passes through
    // unchanged.
    closeGroup(int(occ.size()));
}

// Multiplies before dividing, so minutes inside a slot keep their offset: with firstMinute 480 and
// 30-minute slots 20 high, minute 495 gives 10.
int TTimeScale::yOfMinute(int minute) const
{
    return (minute - firstMinute) * slotHeight / slotMinutes;
}

// Returns the start of the slot under y, rounding down above the top as well: with the same scale,
// y 39 gives 510 and y -1 gives 450.
int TTimeScale::minuteAtY(int y) const
{
    const int slot = y >= 0 ? y / slotHeight : -((-y + slotHeight - 1) / slotHeight);
    return firstMinute + slot * slotMinutes;
}

// Can leave the range of one day: 23:30 on the day before gives -30, and 01:00 on the day after
// gives 1500.
int MinutesIntoDay(const QDate &day, const QDateTime &moment)
{
    // Wall-clock minutes, so a day with a clock change still has 1440 of them on the planner.
    const qint64 days = day.daysTo(moment.date());
    const QTime t = moment.time();
    return int(days * 1440 + t.hour() * 60 + t.minute());
}

// Language index 0 forces German formats whatever the system uses; otherwise the application's
// default locale applies.
QLocale CalendarLocale()
{
    return LanguageIndex == 0 ? QLocale(QLocale::German, QLocale::Germany) : QLocale();
}
