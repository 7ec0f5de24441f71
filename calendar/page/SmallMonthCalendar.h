#pragma once
// The calendar page's small month calendar: Qt's month grid with the page's own words in it. The day
// names, the week column's "Wo", the month names, the navigation hints and a today line below the grid
// come from the calendar captions of the interface language; a language without captions keeps Qt's.
#include "calendar/CalendarCaptions.h"

#include <QCalendarWidget>

class QPushButton;
class QTableView;
class QToolButton;

class TSmallMonthCalendar : public QCalendarWidget
{
public:
    explicit TSmallMonthCalendar(QWidget *parent = nullptr);

    void applyCaptions(const std::optional<MonthViewCaptions> &captions);
    // The text a cell of the grid shows (its header texts replaced by the captions').
    QString cellText(const QModelIndex &index) const;
    QTableView *grid() const { return m_grid; }
    QPushButton *todayLine() const { return m_today; }
    QToolButton *previousYearButton() const { return m_prevYear; }
    QToolButton *nextYearButton() const { return m_nextYear; }
    // Qt's own hints leave out the today line below the grid.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override { return minimumSizeHint(); }

    // "\"Heute\" DDD dd.mm.YYYY": quoted text stays, DDD is the short day name, dd, mm and YYYY the
    // day, month and year.
    static QString formatToday(const QString &format, const QDate &day, const QStringList &dayNames);

private:
    void updateTexts();

    std::optional<MonthViewCaptions> m_captions;
    QTableView *m_grid = nullptr;
    QPushButton *m_today = nullptr;
    QToolButton *m_prevYear = nullptr, *m_nextYear = nullptr;
};
