#pragma once
// The calendar page's small month calendar: Qt's month grid with the page's own words in it. The day
// names, the week column's "Wo", the month names, the navigation hints and a today line below the grid
// come from the calendar captions of the interface language; a language without captions keeps Qt's.
#include "calendar/CalendarCaptions.h"

#include <QCalendarWidget>

class QPushButton;
class QTableView;
class QToolButton;

// The week number of a calendar row that begins on rowStart: by ISO 8601 the number of the row's Monday;
// otherwise weeks count from the one that holds 1 January (of the year the row ends in). The month view
// and the small calendar both show this number.
int CalendarRowWeek(const QDate &rowStart, bool iso);

class TSmallMonthCalendar : public QCalendarWidget
{
public:
    explicit TSmallMonthCalendar(QWidget *parent = nullptr);

    void applyCaptions(const std::optional<MonthViewCaptions> &captions);
    // The text a cell of the grid shows (its header texts replaced by the captions').
    QString cellText(const QModelIndex &index) const;
    QTableView *grid() const { return m_grid; }
    // The page's display switches: week numbering, the marks of today and the selected day, the days
    // of the months before and after, and the "Heute" line below the grid.
    void setDisplay(bool isoWeeks, bool markToday, bool markSelection, bool daysBefore, bool daysAfter, bool todayLine);
    // The day a cell of the grid shows; invalid for header cells.
    QDate dateAt(const QModelIndex &index) const;
    // Whether a day cell is left empty (a day of the month before or after, switched off).
    bool hiddenDay(const QDate &day) const;
    bool marksToday() const { return m_markToday; }
    bool marksSelection() const { return m_markSelection; }
    QPushButton *todayLine() const { return m_today; }
    QToolButton *previousYearButton() const { return m_prevYear; }
    QToolButton *nextYearButton() const { return m_nextYear; }
    // Qt's own hints leave out the today line below the grid.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override { return minimumSizeHint(); }

    // "\"Heute\" DDD dd.mm.YYYY": quoted text stays, DDD is the short day name, dd, mm and YYYY the
    // day, month and year.
    static QString formatToday(const QString &format, const QDate &day, const QStringList &dayNames);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateTexts();

    std::optional<MonthViewCaptions> m_captions;
    bool m_isoWeeks = true, m_markToday = true, m_markSelection = true, m_daysBefore = true, m_daysAfter = true,
         m_todayLine = true;
    QTableView *m_grid = nullptr;
    QPushButton *m_today = nullptr;
    QToolButton *m_prevYear = nullptr, *m_nextYear = nullptr;
};
