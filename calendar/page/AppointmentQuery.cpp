#include "calendar/page/AppointmentQuery.h"

#include "core/Translation.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

#include <libical/ical.h>

namespace {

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

QDateTime fromIcal(const icaltimetype &t)
{
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

QString seriesKey(const TPlannerItem &item)
{
    return item.Key + u'|' + item.Start.toString(Qt::ISODate) + u'|' + item.End.toString(Qt::ISODate) + u'|'
           + item.Recurrency;
}

} // namespace

TRecurrence ParseRecurrence(const QString &text)
{
    TRecurrence r;
    QString rule = text.trimmed();
    const qsizetype ex = rule.indexOf(QLatin1String("#EXDATES:"), 0, Qt::CaseInsensitive);
    if (ex >= 0) {
        static const QRegularExpression sep(QStringLiteral("[,;\\s]+"));
        for (const QString &d : rule.mid(ex + 9).split(sep, Qt::SkipEmptyParts)) {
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

// One series: the iterator stays where the last expansion stopped, so the next period only walks on.
struct TAppointmentQuery::Series
{
    icalrecur_iterator *it = nullptr;
    std::vector<QDateTime> starts; // expanded so far, excepted dates left out
    QList<QDateTime> exceptions;
    QDateTime until;               // last possible start, invalid when open-ended
    qint64 durationSecs = 0;
    bool exhausted = false;
    int walked = 0;
    // Open-ended daily and weekly rules may start walking near the period instead of at the first date.
    icalrecurrencetype rule;
    QDateTime firstStart;
    QDateTime rangeFrom; // dates before this one were not walked
    QDateTime lastWalked;
    int jumpDays = 0;    // the rule's whole period in days; 0: always walked from the first date

    ~Series()
    {
        if (it)
            icalrecur_iterator_free(it);
    }

    // Walking starts again a whole number of periods before `earliest` (so the rule's phase is kept)
    // when the walk so far does not reach back to it or lies far behind it.
    void startNear(const QDateTime &earliest)
    {
        if (jumpDays <= 0)
            return;
        const bool coversStart = rangeFrom <= earliest;
        const QDateTime walkedTo = lastWalked.isValid() ? lastWalked : rangeFrom;
        const bool closeBehind = exhausted || walkedTo.daysTo(earliest) < 4 * jumpDays;
        if (coversStart && closeBehind)
            return;
        const qint64 periods = firstStart.date().daysTo(earliest.date()) / jumpDays - 1;
        const QDateTime target = periods > 0 ? QDateTime(firstStart.date().addDays(periods * jumpDays), firstStart.time())
                                             : firstStart;
        if (target == rangeFrom && coversStart)
            return;
        if (it)
            icalrecur_iterator_free(it);
        it = icalrecur_iterator_new(rule, toIcal(target));
        icalerror_clear_errno();
        starts.clear();
        walked = 0;
        exhausted = !it;
        rangeFrom = target;
        lastWalked = QDateTime();
    }

    void expandTo(const QDateTime &limit)
    {
        while (!exhausted && (starts.empty() || starts.back() < limit)) {
            const icaltimetype t = it ? icalrecur_iterator_next(it) : icaltime_null_time();
            if (icaltime_is_null_time(t) || ++walked > MaxOccurrencesPerSeries) {
                exhausted = true;
                break;
            }
            const QDateTime occ = fromIcal(t);
            lastWalked = occ;
            if (!exceptions.contains(occ))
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

void TAppointmentQuery::setItems(const QList<TPlannerItem> &items)
{
    m_items = items;
    m_byKey.clear();
    m_singlesByStart.clear();
    m_recurring.clear();
    m_longestSingleSecs = 0;
    QHash<QString, std::shared_ptr<Series>> kept;
    for (int i = 0; i < m_items.size(); ++i) {
        const TPlannerItem &it = m_items[i];
        m_byKey.insert(it.Key, i);
        if (!it.Start.isValid())
            continue;
        if (it.Recurrency.trimmed().isEmpty()) {
            m_singlesByStart.push_back(i);
            m_longestSingleSecs = std::max(m_longestSingleSecs, it.Start.secsTo(it.End));
        } else {
            m_recurring.push_back(i);
            const QString k = seriesKey(it);
            if (auto found = m_series.value(k))
                kept.insert(k, found);
        }
    }
    m_series = kept;
    std::sort(m_singlesByStart.begin(), m_singlesByStart.end(),
              [this](int a, int b) { return m_items[a].Start < m_items[b].Start; });
}

TAppointmentQuery::Series *TAppointmentQuery::seriesFor(int index) const
{
    const TPlannerItem &item = m_items[index];
    const QString k = seriesKey(item);
    if (auto found = m_series.value(k))
        return found.get();
    auto s = std::make_shared<Series>();
    const TRecurrence rec = ParseRecurrence(item.Recurrency);
    s->exceptions = rec.exceptions;
    s->durationSecs = std::max<qint64>(0, item.Start.secsTo(item.End));
    icalerror_clear_errno();
    const icalrecurrencetype r = icalrecurrencetype_from_string(rec.rule.toUtf8().constData());
    icalerror_clear_errno();
    if (r.freq == ICAL_NO_RECURRENCE) {
        // An unreadable rule shows the appointment once, as a single one.
        s->starts.push_back(item.Start);
        s->exhausted = true;
    } else {
        if (!icaltime_is_null_time(r.until))
            s->until = fromIcal(r.until);
        s->rule = r;
        s->firstStart = item.Start;
        s->rangeFrom = item.Start;
        if (r.count <= 0 && (r.freq == ICAL_DAILY_RECURRENCE || r.freq == ICAL_WEEKLY_RECURRENCE))
            s->jumpDays = std::max(1, int(r.interval)) * (r.freq == ICAL_WEEKLY_RECURRENCE ? 7 : 1);
        s->it = icalrecur_iterator_new(r, toIcal(item.Start));
        if (!s->it) {
            s->starts.push_back(item.Start);
            s->exhausted = true;
        }
    }
    icalerror_clear_errno();
    m_series.insert(k, s);
    return s.get();
}

QList<TOccurrence> TAppointmentQuery::occurrences(const QDateTime &from, const QDateTime &to, const QDateTime &seriesUntil) const
{
    const QDateTime seriesTo = seriesUntil.isValid() ? std::min(to, seriesUntil) : to;
    QList<TOccurrence> out;
    const auto overlaps = [&](const QDateTime &s, const QDateTime &e) {
        return s < to && (e > from || (s >= from && e <= s));
    };
    // Singles: by start, looking back no further than the longest appointment lasts.
    const QDateTime lookBack = from.addSecs(-m_longestSingleSecs);
    auto first = std::lower_bound(m_singlesByStart.begin(), m_singlesByStart.end(), lookBack,
                                  [this](int i, const QDateTime &t) { return m_items[i].Start < t; });
    for (auto p = first; p != m_singlesByStart.end() && m_items[*p].Start < to; ++p) {
        const TPlannerItem &it = m_items[*p];
        if (overlaps(it.Start, it.End))
            out.append(TOccurrence{*p, it.Start, it.End, false});
    }
    for (int index : m_recurring) {
        const TPlannerItem &it = m_items[index];
        if (it.Start >= seriesTo)
            continue;
        Series *s = seriesFor(index);
        // An ended rule is passed over without walking it.
        if (s->until.isValid() && s->until.addSecs(s->durationSecs) < from)
            continue;
        const QDateTime earliest = from.addSecs(-s->durationSecs);
        s->startNear(earliest);
        s->expandTo(seriesTo);
        auto p = std::lower_bound(s->starts.begin(), s->starts.end(), earliest);
        for (; p != s->starts.end() && *p < seriesTo; ++p) {
            const QDateTime end = p->addSecs(s->durationSecs);
            if (overlaps(*p, end))
                out.append(TOccurrence{index, *p, end, true});
        }
    }
    std::sort(out.begin(), out.end(), [](const TOccurrence &a, const TOccurrence &b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    return out;
}

void LayoutOverlapColumns(QList<TOccurrence> &occ)
{
    std::sort(occ.begin(), occ.end(), [](const TOccurrence &a, const TOccurrence &b) {
        return a.start != b.start ? a.start < b.start : a.end > b.end;
    });
    int groupBegin = 0;
    QDateTime groupEnd;
    std::vector<QDateTime> columnEnds;
    const auto closeGroup = [&](int endIndex) {
        for (int i = groupBegin; i < endIndex; ++i)
            occ[i].columns = int(columnEnds.size());
    };
    for (int i = 0; i < occ.size(); ++i) {
        // A zero-length occurrence still takes a place of one minute.
        const QDateTime end = std::max(occ[i].end, occ[i].start.addSecs(60));
        if (i > groupBegin && occ[i].start >= groupEnd) {
            closeGroup(i);
            groupBegin = i;
            columnEnds.clear();
        }
        int column = 0;
        while (column < int(columnEnds.size()) && columnEnds[column] > occ[i].start)
            ++column;
        if (column == int(columnEnds.size()))
            columnEnds.push_back(end);
        else
            columnEnds[column] = end;
        occ[i].column = column;
        groupEnd = i == groupBegin ? end : std::max(groupEnd, end);
    }
    closeGroup(int(occ.size()));
}

int TTimeScale::yOfMinute(int minute) const
{
    return (minute - firstMinute) * slotHeight / slotMinutes;
}

int TTimeScale::minuteAtY(int y) const
{
    const int slot = y >= 0 ? y / slotHeight : -((-y + slotHeight - 1) / slotHeight);
    return firstMinute + slot * slotMinutes;
}

int MinutesIntoDay(const QDate &day, const QDateTime &moment)
{
    // Wall-clock minutes, so a day with a clock change still has 1440 of them on the planner.
    const qint64 days = day.daysTo(moment.date());
    const QTime t = moment.time();
    return int(days * 1440 + t.hour() * 60 + t.minute());
}

QLocale CalendarLocale()
{
    return LanguageIndex == 0 ? QLocale(QLocale::German, QLocale::Germany) : QLocale();
}
