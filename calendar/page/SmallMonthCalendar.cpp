/*
 * Extends Qt's calendar widget with replaced captions, its own week numbers, blank neighbour days,
 * year buttons and a button for today, reaching Qt's inner widgets by their object names. Painting
 * and mouse filtering both turn a grid index into a date with dateAt and ask hiddenDay about it,
 * so a day left blank can't be clicked either. Captions and display flags are stored first and
 * then applied by updateTexts, which also runs on every page change. The header texts and week
 * numbers are replaced only while painting; Qt's model keeps its own.
 */
#include "calendar/page/SmallMonthCalendar.h"

#include <QBoxLayout>
#include <QItemDelegate>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace {

// Paints the grid as Qt's own delegate does, with the header texts of the captions.
class CaptionDelegate : public QItemDelegate
{
public:
    // The calendar is also the parent and so deletes the delegate; a view takes no ownership of
    // the delegate set on it.
    CaptionDelegate(TSmallMonthCalendar *calendar) : QItemDelegate(calendar), m_calendar(calendar) {}

    // Qt's paint calls drawDisplay without the model index, so the index and the full cell
    // rectangle are kept in mutable members for the length of that call and the index is reset
    // afterwards.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QDate day = m_calendar->dateAt(index);
        if (day.isValid() && m_calendar->hiddenDay(day))
            return; // an empty cell
        // The option is const, so the selected state is taken off a copy; the date stays selected
        // in the widget and just isn't shown.
        QStyleOptionViewItem shown = option;
        if (day.isValid() && !m_calendar->marksSelection())
            shown.state &= ~QStyle::State_Selected;
        m_index = index;
        m_rect = option.rect;
        QItemDelegate::paint(painter, shown, index);
        m_index = QModelIndex();
        if (day.isValid() && m_calendar->marksToday() && day == QDate::currentDate()) {
            painter->save();
            painter->setPen(QPen(Qt::red, 1));
            painter->setBrush(Qt::NoBrush);
            // A one pixel pen draws the right and lower edges one pixel outside the rectangle,
            // hence the -1 to stay within the cell.
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
    }

protected:
    void drawDisplay(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect, const QString &text) const override
    {
        // Cells whose text is unchanged, such as ordinary days, go on to Qt's drawing with the
        // font and colours it prepared.
        const QString shown = m_index.isValid() ? m_calendar->cellText(m_index) : text;
        if (shown == text) {
            QItemDelegate::drawDisplay(painter, option, rect, text);
            return;
        }
        // A replaced header text is centred in the whole cell and never elided: three letters in a
        // narrow column read better than two and an ellipsis.
        painter->save();
        painter->setFont(option.font);
        painter->setPen(option.palette.color(option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
                                             option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(m_rect, Qt::AlignCenter | Qt::TextDontClip, shown);
        painter->restore();
    }

private:
    TSmallMonthCalendar *m_calendar;
    mutable QModelIndex m_index;
    mutable QRect m_rect;
};

} // namespace

// ISO numbering takes the week of the first Monday on or after the row's start: a row starting on
// Sunday (7) moves on by (8 - 7) % 7 = 1 day, one starting on Monday by 0.
int CalendarRowWeek(const QDate &rowStart, bool iso)
{
    if (iso) {
        const QDate monday = rowStart.addDays((8 - rowStart.dayOfWeek()) % 7);
        return monday.weekNumber();
    }
    // Otherwise week 1 is the row that holds 1 January, and the year is that of the row's last
    // day. The row from Sunday 29 December 2024 ends on 4 January 2025; 1 January is a Wednesday,
    // (3 - 7 + 7) % 7 = 3 days back is the 29th itself, so the row is week 1, not 53.
    const QDate january(rowStart.addDays(6).year(), 1, 1);
    const QDate firstWeek = january.addDays(-((january.dayOfWeek() - rowStart.dayOfWeek() + 7) % 7));
    return int(firstWeek.daysTo(rowStart) / 7) + 1;
}

TSmallMonthCalendar::TSmallMonthCalendar(QWidget *parent) : QCalendarWidget(parent)
{
    m_grid = findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    if (m_grid)
        m_grid->setItemDelegate(new CaptionDelegate(this));
    // A year back and forth beside Qt's month arrows.
    if (QWidget *bar = findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar")))
        if (auto *row = qobject_cast<QHBoxLayout *>(bar->layout())) {
            const auto yearButton = [this, bar](QToolButton *&b, const char *name, const QString &text, int years) {
                b = new QToolButton(bar);
                b->setObjectName(QLatin1String(name));
                b->setText(text);
                b->setAutoRaise(true);
                // Only the page shown moves by a year; the selected date stays.
                connect(b, &QToolButton::clicked, this, [this, years] { setCurrentPage(yearShown() + years, monthShown()); });
            };
            yearButton(m_prevYear, "PlannerCalendarPrevYear", QStringLiteral("«"), -1);
            yearButton(m_nextYear, "PlannerCalendarNextYear", QStringLiteral("»"), 1);
            row->insertWidget(0, m_prevYear);
            row->addWidget(m_nextYear);
        }
    m_today = new QPushButton(this);
    m_today->setObjectName(QStringLiteral("PlannerCalendarToday"));
    m_today->setFlat(true);
    // Selecting a date in code doesn't emit clicked, so it is emitted here and listeners see the
    // button as a click on today's cell.
    connect(m_today, &QPushButton::clicked, this, [this] {
        setSelectedDate(QDate::currentDate());
        emit clicked(QDate::currentDate());
    });
    // A click on an empty cell (a hidden day of the month before or after) picks nothing.
    if (m_grid)
        m_grid->viewport()->installEventFilter(this);
    if (auto *column = qobject_cast<QBoxLayout *>(layout()))
        column->addWidget(m_today);
    connect(this, &QCalendarWidget::currentPageChanged, this, [this] { updateTexts(); });
    // Must come after m_today is created, since updateTexts uses it unchecked. It sets the
    // starting state: no captions, with the today and year buttons hidden.
    applyCaptions(std::nullopt);
}

QSize TSmallMonthCalendar::minimumSizeHint() const
{
    // Adds the button's row and the layout spacing to Qt's own hint. isHidden is used because
    // isVisible would also be false while the calendar itself isn't on screen yet.
    QSize size = QCalendarWidget::minimumSizeHint();
    if (m_today && !m_today->isHidden())
        size.rheight() += m_today->sizeHint().height() + std::max(0, layout() ? layout()->spacing() : 0);
    return size;
}

void TSmallMonthCalendar::applyCaptions(const std::optional<MonthViewCaptions> &captions)
{
    m_captions = captions;
    // An incomplete set is dropped as a whole. updateTexts relies on this when it reads twelve
    // month names by position.
    if (!captions || captions->monthNames.size() != 12 || captions->dayNames.size() != 7)
        m_captions.reset();
    updateTexts();
}

void TSmallMonthCalendar::setDisplay(bool isoWeeks, bool markToday, bool markSelection, bool daysBefore, bool daysAfter,
                                     bool todayLine)
{
    m_isoWeeks = isoWeeks;
    m_markToday = markToday;
    m_markSelection = markSelection;
    m_daysBefore = daysBefore;
    m_daysAfter = daysAfter;
    m_todayLine = todayLine;
    updateTexts();
}

QDate TSmallMonthCalendar::dateAt(const QModelIndex &index) const
{
    // Qt's grid puts the first of the month in its first day row, never in its first column, so that
    // at least one day of the month before shows.
    const int row = index.row() - (horizontalHeaderFormat() == QCalendarWidget::NoHorizontalHeader ? 0 : 1);
    const int column = index.column() - (verticalHeaderFormat() == QCalendarWidget::NoVerticalHeader ? 0 : 1);
    if (!index.isValid() || row < 0 || column < 0)
        return {};
    const QDate first(yearShown(), monthShown(), 1);
    // Column of the first of the month, counted from the first weekday. A Wednesday in weeks from
    // Monday gives 2, so the top left cell is first - 2 days. A Monday gives 0, which becomes 7:
    // the top row then holds the last seven days of the month before and the first opens the
    // second row.
    int firstColumn = (first.dayOfWeek() - int(firstDayOfWeek()) + 7) % 7;
    if (firstColumn < 1)
        firstColumn += 7;
    return first.addDays(row * 7 + column - firstColumn);
}

bool TSmallMonthCalendar::hiddenDay(const QDate &day) const
{
    const QDate first(yearShown(), monthShown(), 1);
    return (!m_daysBefore && day < first) || (!m_daysAfter && day > first.addMonths(1).addDays(-1));
}

bool TSmallMonthCalendar::eventFilter(QObject *watched, QEvent *event)
{
    // Mouse events of the grid arrive at its viewport. Press, release and double click are all
    // held back, so no part of a click reaches Qt; header cells have no valid date and pass
    // through.
    if (m_grid && watched == m_grid->viewport()
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
            || event->type() == QEvent::MouseButtonDblClick)) {
        const QDate day = dateAt(m_grid->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint()));
        if (day.isValid() && hiddenDay(day))
            return true;
    }
    return QCalendarWidget::eventFilter(watched, event);
}

QString TSmallMonthCalendar::cellText(const QModelIndex &index) const
{
    const QString own = index.data(Qt::DisplayRole).toString();
    const int firstDayRow = horizontalHeaderFormat() == QCalendarWidget::NoHorizontalHeader ? 0 : 1;
    if (index.column() == 0 && index.row() >= firstDayRow && verticalHeaderFormat() != QCalendarWidget::NoVerticalHeader) {
        // Column 0 holds the week numbers here, so column 1 is the row's first day. This applies
        // with or without captions.
        const QDate rowStart = dateAt(index.siblingAtColumn(1));
        return rowStart.isValid() ? QString::number(CalendarRowWeek(rowStart, m_isoWeeks)) : own;
    }
    if (!m_captions || index.row() != 0 || horizontalHeaderFormat() == QCalendarWidget::NoHorizontalHeader)
        return own;
    const int column = index.column() - (verticalHeaderFormat() == QCalendarWidget::NoVerticalHeader ? 0 : 1);
    // Only the corner above the week numbers gets here.
    if (column < 0)
        return m_captions->weekColumn;
    // dayNames starts with Monday. With weeks from Sunday (7), column 0 gives (7 - 1 + 0) % 7 = 6,
    // Sunday, and column 1 gives 0, Monday.
    const int weekday = (int(firstDayOfWeek()) - 1 + column) % 7; // 0 Monday
    return m_captions->dayNames.value(weekday, own);
}

// Scans from left to right and replaces DDD, dd, mm and YYYY, case-sensitively; anything else is
// copied, a single d too. The format "Today:" DDD dd.mm.YYYY on Wednesday 5 March 2025, with Wed
// as the third name, gives Today: Wed 05.03.2025.
QString TSmallMonthCalendar::formatToday(const QString &format, const QDate &day, const QStringList &dayNames)
{
    QString out;
    for (qsizetype i = 0; i < format.size();) {
        const QStringView rest = QStringView(format).mid(i);
        if (format[i] == u'"') {
            const qsizetype end = format.indexOf(u'"', i + 1);
            // Quoted text is copied without its quotes and never read as a date part; a missing
            // closing quote makes it run to the end.
            out += format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
            i = end < 0 ? format.size() : end + 1;
        } else if (rest.startsWith(u"DDD")) {
            out += dayNames.value(day.dayOfWeek() - 1);
            i += 3;
        } else if (rest.startsWith(u"YYYY")) {
            out += QString::number(day.year());
            i += 4;
        } else if (rest.startsWith(u"dd")) {
            out += QStringLiteral("%1").arg(day.day(), 2, 10, QLatin1Char('0'));
            i += 2;
        } else if (rest.startsWith(u"mm")) {
            out += QStringLiteral("%1").arg(day.month(), 2, 10, QLatin1Char('0'));
            i += 2;
        } else {
            out += format[i++];
        }
    }
    return out;
}

void TSmallMonthCalendar::updateTexts()
{
    const auto hint = [this](const char *name, const QString &text) {
        if (auto *b = findChild<QToolButton *>(QLatin1String(name)))
            b->setToolTip(text);
    };
    const bool line = m_captions.has_value() && m_todayLine;
    // True when the button is about to change, hidden but wanted or shown but not wanted. The
    // parent layout must then ask for the size again, as minimumSizeHint depends on it.
    if (m_today->isHidden() == line)
        updateGeometry();
    m_today->setVisible(line);
    // The year buttons sit in Qt's navigation bar, found by its name; without it there are none.
    for (QToolButton *b : {m_prevYear, m_nextYear})
        if (b)
            b->setVisible(m_captions.has_value());
    if (!m_captions) {
        if (m_grid)
            m_grid->viewport()->update();
        return;
    }
    hint("qt_calendar_prevmonth", m_captions->previousMonth);
    hint("qt_calendar_nextmonth", m_captions->nextMonth);
    if (m_prevYear && m_nextYear) {
        m_prevYear->setToolTip(m_captions->previousYear);
        m_nextYear->setToolTip(m_captions->nextYear);
    }
    // The month names as the captions spell them, on the button and in its menu.
    if (auto *month = findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"))) {
        // monthShown counts from 1, the list from 0.
        month->setText(m_captions->monthNames.value(monthShown() - 1));
        if (QMenu *menu = month->menu())
            for (int i = 0; i < menu->actions().size() && i < 12; ++i)
                menu->actions().at(i)->setText(m_captions->monthNames.at(i));
    }
    m_today->setText(formatToday(m_captions->todayFormat, QDate::currentDate(), m_captions->dayNames));
    if (m_grid)
        m_grid->viewport()->update();
}
