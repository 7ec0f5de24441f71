#pragma once
// What the planner views show, without widgets: all appointments read once into items with a key
// index and kept sorted by start; the occurrences that overlap a period, recurring series expanded
// from a cached iterator per rule (a series from years ago is walked once per run, not on every
// refresh, and an ended rule is skipped at once); overlap columns for a day; the time scale of the day
// planner. Main thread only.
#include "calendar/CalDM.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

struct TOccurrence
{
    int item = -1;        // index into the query's items
    QDateTime start, end; // this occurrence (the item's own times for a single appointment)
    bool recurring = false;
    int column = 0, columns = 1; // filled by LayoutOverlapColumns
    qint64 wallStart = 0, wallEnd = 0; // the same times as WallSeconds, for cheap comparisons
};

// Wall-clock seconds (day number × 86400 + seconds of the day): comparing local times this way needs no
// time-zone look-up, and a series keeps its time of day over a clock change.
qint64 WallSeconds(const QDateTime &moment);
QDateTime FromWallSeconds(qint64 wall);

class TAppointmentQuery
{
public:
    TAppointmentQuery();
    ~TAppointmentQuery();
    TAppointmentQuery(const TAppointmentQuery &) = delete;
    TAppointmentQuery &operator=(const TAppointmentQuery &) = delete;

    // Reads every appointment of the data module (nothing when the appointments are closed). The
    // expansion of a series whose key, start and rule did not change is kept.
    void load(const TCalDM &dm, bool wideView = false);
    void setItems(const QList<TPlannerItem> &items);

    int count() const { return int(m_items.size()); }
    const TPlannerItem &item(int index) const { return m_items[index]; }
    int indexOfKey(const QString &key) const { return m_byKey.value(key, -1); }

    // The occurrences that overlap [from, to), sorted by start then end. An appointment of no length
    // counts when its start lies in the period. seriesUntil, when valid, ends the dates of series
    // earlier (a list over all future dates would list an endless series for ever).
    // seriesFrom likewise starts them later.
    QList<TOccurrence> occurrences(const QDateTime &from, const QDateTime &to, const QDateTime &seriesUntil = QDateTime(),
                                   const QDateTime &seriesFrom = QDateTime()) const;

    // Occurrences of series are expanded at most this far beyond the period asked for, and never past
    // this many occurrences per series (a list over "all" dates stays finite).
    static constexpr int MaxOccurrencesPerSeries = 20000;

private:
    struct Series;
    Series *seriesFor(int index) const;

    QList<TPlannerItem> m_items;
    QHash<QString, int> m_byKey;
    std::vector<std::pair<qint64, int>> m_singlesByStart; // wall start and index of single appointments
    std::vector<int> m_recurring;                         // indexes of series
    std::vector<qint64> m_wallEnd;                        // per item
    qint64 m_longestSingleSecs = 0;
    mutable QHash<QString, std::shared_ptr<Series>> m_series; // by key + start + rule
};

// The parts of a planner rule: the rule proper and its excepted starts.
struct TRecurrence
{
    QString rule; // "FREQ=…" without "RRULE:"
    QList<QDateTime> exceptions;
};
TRecurrence ParseRecurrence(const QString &text);
QString FormatRecurrence(const TRecurrence &recurrence); // "RRULE:…" and "#EXDATES:…"; empty without a rule

// Columns side by side for occurrences that overlap in time; each group of overlapping occurrences
// shares one column count.
void LayoutOverlapColumns(QList<TOccurrence> &occurrences);

// The day planner's vertical scale: whole minutes of the day to pixels and back. An end at 00:00 of the
// following day is minute 1440 of its day, never minute 0.
struct TTimeScale
{
    int firstMinute = 0;   // the first minute shown at y = 0
    int slotMinutes = 30;
    int slotHeight = 20;
    int yOfMinute(int minute) const;
    int minuteAtY(int y) const; // rounded down to a slot
    int height(int lastMinute = 1440) const { return yOfMinute(lastMinute); }
};
// Day and month names of the views: German for the German interface, else the system's.
class QLocale;
QLocale CalendarLocale();

// Whole minutes from the day's midnight; a moment on a later day counts on (1440 for the next midnight).
int MinutesIntoDay(const QDate &day, const QDateTime &moment);
