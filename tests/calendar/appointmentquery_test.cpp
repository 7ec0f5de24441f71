#include "calendar/page/AppointmentQuery.h"
#include "calendar/page/CalendarPageLogic.h"

#include <gtest/gtest.h>

#include <libical/ical.h>

namespace {

QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

TPlannerItem item(const QString &key, const QDateTime &start, int minutes, const QString &rule = QString())
{
    TPlannerItem it;
    it.Key = key;
    it.Subject = key;
    it.Start = start;
    it.End = start.addSecs(qint64(minutes) * 60);
    it.Recurrency = rule;
    return it;
}

QStringList starts(const TAppointmentQuery &q, const QDateTime &from, const QDateTime &to)
{
    QStringList out;
    for (const TOccurrence &o : q.occurrences(from, to))
        out << q.item(o.item).Key + u'@' + o.start.toString(QStringLiteral("MM-dd HH:mm"));
    return out;
}

} // namespace

// Series expanded by their rules, expected dates written out by hand.
TEST(AppointmentQuery, SeriesExpandToTheirOwnDates)
{
    TAppointmentQuery q;
    q.setItems({
        item("daily", at(2026, 12, 1, 9), 30, "RRULE:FREQ=DAILY;COUNT=3"),
        item("mowe", at(2026, 12, 7, 18), 60, "RRULE:FREQ=WEEKLY;BYDAY=MO,WE"),
        item("except", at(2026, 12, 8, 7), 15, "RRULE:FREQ=DAILY;INTERVAL=2#EXDATES:20261210T070000"),
        item("ended", at(2016, 1, 1, 8), 60, "RRULE:FREQ=DAILY;UNTIL=20170101T000000"),
        item("single", at(2026, 12, 9, 12), 45),
    });
    EXPECT_EQ(starts(q, at(2026, 12, 1), at(2026, 12, 4)),
              QStringList({"daily@12-01 09:00", "daily@12-02 09:00", "daily@12-03 09:00"}));
    const QStringList week = starts(q, at(2026, 12, 7), at(2026, 12, 15));
    EXPECT_EQ(week, QStringList({"mowe@12-07 18:00", "except@12-08 07:00", "single@12-09 12:00", "mowe@12-09 18:00",
                                 "except@12-12 07:00", "except@12-14 07:00", "mowe@12-14 18:00"}));
    // An ended rule gives nothing later; a later window walks on from where the last one stopped.
    EXPECT_EQ(starts(q, at(2027, 3, 1), at(2027, 3, 2)), QStringList({"mowe@03-01 18:00"}));
    EXPECT_EQ(starts(q, at(2016, 12, 31), at(2017, 1, 2)), QStringList({"ended@12-31 08:00"}));
    EXPECT_EQ(q.indexOfKey("single"), 4);
    EXPECT_EQ(q.indexOfKey("nope"), -1);
}

// What overlaps a period: an appointment running into it, one ending exactly at its start (not), one
// of no length at its start, one over several days.
TEST(AppointmentQuery, PeriodOverlapAtTheEdges)
{
    TAppointmentQuery q;
    q.setItems({item("before", at(2026, 12, 9, 23), 120), item("touch", at(2026, 12, 9, 22), 120),
                item("zero", at(2026, 12, 10, 0), 0), item("long", at(2026, 12, 1, 8), 14 * 24 * 60),
                item("after", at(2026, 12, 11, 0), 30)});
    EXPECT_EQ(starts(q, at(2026, 12, 10), at(2026, 12, 11)),
              QStringList({"long@12-01 08:00", "before@12-09 23:00", "zero@12-10 00:00"}));
}

TEST(AppointmentQuery, OverlapColumns)
{
    TAppointmentQuery q;
    q.setItems({item("A", at(2026, 12, 10, 9), 120), item("B", at(2026, 12, 10, 10), 120),
                item("C", at(2026, 12, 10, 11), 60), item("D", at(2026, 12, 10, 13), 60),
                item("E", at(2026, 12, 10, 13), 0)});
    QList<TOccurrence> occ = q.occurrences(at(2026, 12, 10), at(2026, 12, 11));
    LayoutOverlapColumns(occ);
    QMap<QString, QPair<int, int>> got;
    for (const TOccurrence &o : occ)
        got[q.item(o.item).Key] = {o.column, o.columns};
    // C starts when A ends: it takes A's column; D and E share their own group.
    EXPECT_EQ(got["A"], qMakePair(0, 2));
    EXPECT_EQ(got["B"], qMakePair(1, 2));
    EXPECT_EQ(got["C"], qMakePair(0, 2));
    EXPECT_EQ(got["D"], qMakePair(0, 2));
    EXPECT_EQ(got["E"], qMakePair(1, 2));
}

// An end at the next midnight is the day's last minute mark, not its first.
TEST(AppointmentQuery, TimeScaleAndMidnightEnd)
{
    const QDate day(2026, 12, 10);
    EXPECT_EQ(MinutesIntoDay(day, at(2026, 12, 11, 0)), 1440);
    EXPECT_EQ(MinutesIntoDay(day, at(2026, 12, 10, 22, 30)), 1350);
    TTimeScale s;
    s.firstMinute = 480;
    s.slotMinutes = 30;
    s.slotHeight = 20;
    EXPECT_EQ(s.yOfMinute(480), 0);
    EXPECT_EQ(s.yOfMinute(1440), 640);
    EXPECT_EQ(s.minuteAtY(39), 480 + 30);
    EXPECT_EQ(s.minuteAtY(-1), 450);
}

TEST(AppointmentQuery, RecurrenceTextRoundTrip)
{
    const TRecurrence r = ParseRecurrence("RRULE:FREQ=WEEKLY;BYDAY=MO#EXDATES:20261207T180000,20261214T180000");
    EXPECT_EQ(r.rule, "FREQ=WEEKLY;BYDAY=MO");
    ASSERT_EQ(r.exceptions.size(), 2);
    EXPECT_EQ(r.exceptions[1], at(2026, 12, 14, 18));
    EXPECT_EQ(FormatRecurrence(r), "RRULE:FREQ=WEEKLY;BYDAY=MO#EXDATES:20261207T180000,20261214T180000");
    EXPECT_EQ(FormatRecurrence(TRecurrence{}), "");
}

// The list's sort: numbers high to low and texts low to high while the mark is off; the same column
// clicked again turns round; "Notiz" sorts as text like "Termin".
TEST(AppointmentQuery, ListSortingByColumn)
{
    QList<TListRow> rows(3);
    rows[0].number = "1", rows[0].subject = "beta", rows[0].note = "z", rows[0].start = at(2026, 12, 3);
    rows[1].number = "2", rows[1].subject = "Alpha", rows[1].note = "y", rows[1].start = at(2026, 12, 1);
    rows[2].number = "10", rows[2].subject = "gamma", rows[2].note = "x", rows[2].start = at(2026, 12, 2);
    const auto numbers = [&] {
        QStringList n;
        for (const TListRow &r : rows)
            n << r.number;
        return n.join(u',');
    };
    EXPECT_TRUE(SortListRows(rows, 0, false));
    EXPECT_EQ(numbers(), "10,2,1");
    EXPECT_FALSE(SortListRows(rows, 0, true));
    EXPECT_EQ(numbers(), "1,2,10");
    SortListRows(rows, 3, false);
    EXPECT_EQ(numbers(), "2,1,10"); // Alpha, beta, gamma
    SortListRows(rows, 4, false);
    EXPECT_EQ(numbers(), "10,2,1");
    SortListRows(rows, 1, false);
    EXPECT_EQ(numbers(), "2,10,1");
}

TEST(AppointmentQuery, PeriodsAndNotePreview)
{
    const QDate today(2026, 12, 15);
    EXPECT_EQ(ListPeriod(0, today).to, at(2026, 12, 22));
    EXPECT_EQ(ListPeriod(4, today).to, at(2026, 12, 14));
    EXPECT_EQ(ListPeriod(5, today).to, at(2026, 12, 16));
    EXPECT_EQ(ListPeriod(99, today).from, AllDates().from);
    // An endless series in the list of all dates stops a year from today.
    TAppointmentQuery q;
    q.setItems({item("daily", at(2026, 12, 15, 9), 30, "RRULE:FREQ=DAILY"), item("far", at(2030, 1, 1, 9), 30)});
    const QList<TListRow> rows = AppointmentListRows(q, ListPeriod(6, today), today);
    EXPECT_EQ(rows.size(), 365 + 1);
    EXPECT_EQ(rows.last().subject, "far");
    EXPECT_EQ(NotePreview("a\nb"), "a\nb");
    EXPECT_EQ(NotePreview("a\nb\nc"), "a\r\nb...");
}

// A series far from its first date is walked from near the period; the dates must be those of a walk
// from the first date (libical's iterator on its own), forwards, backwards and forwards again.
TEST(AppointmentQuery, SeriesFarFromTheirStartKeepTheirDates)
{
    const QStringList rules = {"FREQ=DAILY;INTERVAL=3", "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,SA", "FREQ=WEEKLY",
                               "FREQ=DAILY;UNTIL=20280301T000000", "FREQ=MONTHLY;BYMONTHDAY=31"};
    const QDateTime first = at(2016, 2, 29, 7, 30);
    const auto reference = [&](const QString &rule, const QDateTime &from, const QDateTime &to) {
        QStringList out;
        icalrecurrencetype r = icalrecurrencetype_from_string(rule.toUtf8().constData());
        icaltimetype t0 = icaltime_null_time();
        t0.year = first.date().year(), t0.month = first.date().month(), t0.day = first.date().day();
        t0.hour = first.time().hour(), t0.minute = first.time().minute();
        icalrecur_iterator *it = icalrecur_iterator_new(r, t0);
        for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t); t = icalrecur_iterator_next(it)) {
            const QDateTime d(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute));
            if (d >= to)
                break;
            if (d.addSecs(3600) > from)
                out << d.toString("yyyy-MM-ddTHH:mm:ss");
        }
        icalrecur_iterator_free(it);
        return out;
    };
    const QList<std::pair<QDateTime, QDateTime>> windows = {
        {at(2027, 5, 3), at(2027, 5, 31)}, {at(2026, 1, 1), at(2026, 1, 15)}, {at(2027, 6, 1), at(2027, 6, 8)},
        {at(2028, 2, 20), at(2028, 3, 10)}, {at(2016, 2, 29), at(2016, 3, 20)}};
    for (const QString &rule : rules) {
        TAppointmentQuery q;
        q.setItems({item("s", first, 60, "RRULE:" + rule)});
        for (const auto &w : windows) {
            QStringList got;
            for (const TOccurrence &o : q.occurrences(w.first, w.second))
                got << o.start.toString("yyyy-MM-ddTHH:mm:ss");
            EXPECT_EQ(got, reference(rule, w.first, w.second)) << rule.toStdString() << " " << w.first.toString().toStdString();
        }
    }
}
