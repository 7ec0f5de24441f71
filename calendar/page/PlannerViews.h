#pragma once
// The planner views drawn on the appointment query: the day planner (days side by side, a time
// scale of half hours, overlapping appointments in columns, items moved by dragging) and the month
// grid (a caption bar that steps by month and year, six weeks, week numbers, holiday names). They only
// show; the page owns the data.
#include "calendar/CalendarCaptions.h"
#include "calendar/page/AppointmentQuery.h"

#include <QDate>
#include <QIcon>
#include <QScrollArea>
#include <QWidget>

#include <optional>

class QLabel;
class TDayCanvas;

// The lists' mark of an appointment with its reminder on: the desktop theme's, else a small clock.
QIcon ReminderMark();

class TPlannerDayView : public QWidget
{
    Q_OBJECT
public:
    explicit TPlannerDayView(QWidget *parent = nullptr);

    void setQuery(const TAppointmentQuery *query) { m_query = query; }
    const TAppointmentQuery *query() const { return m_query; }
    void setDays(const QDate &first, int days);
    QDate firstDay() const { return m_first; }
    int dayCount() const { return m_days; }
    // Reads the shown period from the query again.
    void reload();
    void setActiveHours(int startHalfHours, int endHalfHours, bool activeOnly);
    void setBands(bool show, const QList<QColor> &colors);
    void setHolidayProvider(std::function<QString(const QDate &)> provider) { m_holiday = std::move(provider); }

    // The occurrences of a shown day, laid out in columns.
    const QList<TOccurrence> &dayOccurrences(int day) const { return m_dayOcc[day]; }
    int itemCount() const;
    bool hasSelection() const { return m_selDay >= 0; }
    TOccurrence selectedOccurrence() const;
    QString selectedKey() const;
    bool selectKey(const QString &key, const QDateTime &start = QDateTime());
    void clearSelection();
    // The start of the selected empty slot (or of the first shown day's active start).
    QDateTime selectionStart() const { return m_slotStart; }
    TTimeScale scale() const { return m_scale; }
    // The rectangle of an item in canvas coordinates (for tests and drawing).
    QRect itemRect(int day, int index) const;
    QWidget *canvas() const;
    QScrollArea *scrollArea() const { return m_scroll; }

signals:
    void itemDoubleClicked(const TOccurrence &occurrence);
    void emptyDoubleClicked(const QDateTime &slot);
    void itemMoved(const TOccurrence &occurrence, const QDateTime &newStart);
    // The lower edge of an item dragged: the occurrence ends at newEnd.
    void itemResized(const TOccurrence &occurrence, const QDateTime &newEnd);
    void selectionChanged();

private:
    friend class TDayCanvas;
    friend class TDayHeader;
    int columnX(int day) const;
    int columnWidth() const;
    void pressAt(const QPoint &p);
    void doubleClickAt(const QPoint &p);
    void releaseAt(const QPoint &p);
    bool hitItem(const QPoint &p, int &day, int &index) const;
    // Whether a point lies on an item's lower edge, where a drag resizes it.
    bool onLowerEdge(const QPoint &p) const;

    const TAppointmentQuery *m_query = nullptr;
    QDate m_first = QDate::currentDate();
    int m_days = 1;
    QList<QList<TOccurrence>> m_dayOcc;
    TTimeScale m_scale;
    int m_activeStart = 16, m_activeEnd = 40;
    bool m_bands = false;
    QList<QColor> m_bandColors;
    int m_selDay = -1, m_selIndex = -1;
    QDateTime m_slotStart;
    QPoint m_pressPos;
    bool m_dragging = false;
    bool m_resizing = false; // the drag holds the selected item's lower edge
    int m_dragDeltaMinutes = 0;
    std::function<QString(const QDate &)> m_holiday;
    QWidget *m_header;
    TDayCanvas *m_canvas;
    QScrollArea *m_scroll;
};

class TPlannerMonthView : public QWidget
{
    Q_OBJECT
public:
    explicit TPlannerMonthView(QWidget *parent = nullptr);

    void setQuery(const TAppointmentQuery *query) { m_query = query; }
    void setDate(const QDate &date);
    QDate date() const { return m_date; }
    QDate firstShownDay() const;
    // The week number the week column shows in a row (0 the first).
    int weekOfRow(int row) const;
    void reload();
    void setHolidayProvider(std::function<QString(const QDate &)> provider) { m_holiday = std::move(provider); }
    void setOptions(bool lines, bool daysBefore, bool daysAfter, bool weeks, bool today, bool selection,
                    int firstWeekday, bool isoWeeks);

    const QList<TOccurrence> &dayItems(const QDate &day) const;
    bool hasSelection() const { return m_selected.item >= 0; }
    TOccurrence selectedOccurrence() const { return m_selected; }
    QString selectedKey() const;
    // The cell of a day in widget coordinates.
    QRect dayRect(const QDate &day) const;
    // The caption bar's month names and button hints; without captions the system's names and no hints.
    void applyCaptions(const std::optional<MonthViewCaptions> &captions);
    QString captionText() const;

signals:
    void dateChanged(const QDate &date);
    void itemDoubleClicked(const TOccurrence &occurrence);
    void emptyDoubleClicked(const QDate &day);
    void selectionChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool hit(const QPoint &p, QDate &day, int &index) const;
    void reloadNow();
    void step(int months); // the caption bar's buttons
    void updateCaption();
    std::optional<MonthViewCaptions> m_captions;
    QWidget *m_bar = nullptr;
    QLabel *m_caption = nullptr;
    int weekColumnWidth() const { return m_weeks ? 28 : 0; }

    const TAppointmentQuery *m_query = nullptr;
    QDate m_date = QDate::currentDate();
    QHash<QDate, QList<TOccurrence>> m_byDay;
    TOccurrence m_selected;
    std::function<QString(const QDate &)> m_holiday;
    bool m_lines = true, m_before = true, m_after = true, m_weeks = true, m_today = true, m_selection = true;
    bool m_isoWeeks = true;
    int m_firstWeekday = 1;
    bool m_stale = true; // hidden views read the query when they are shown
};

// Colour values of the files (0x00BBGGRR) as colours.
QColor ColorFromValue(qint64 value);
