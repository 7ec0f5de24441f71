#include "calendar/page/SmallMonthCalendar.h"

#include <QBoxLayout>
#include <QItemDelegate>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace {

// Paints the grid as Qt's own delegate does, with the header texts of the captions.
class CaptionDelegate : public QItemDelegate
{
public:
    CaptionDelegate(TSmallMonthCalendar *calendar) : QItemDelegate(calendar), m_calendar(calendar) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        m_index = index;
        m_rect = option.rect;
        QItemDelegate::paint(painter, option, index);
        m_index = QModelIndex();
    }

protected:
    void drawDisplay(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect, const QString &text) const override
    {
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
    connect(m_today, &QPushButton::clicked, this, [this] {
        setSelectedDate(QDate::currentDate());
        emit clicked(QDate::currentDate());
    });
    if (auto *column = qobject_cast<QBoxLayout *>(layout()))
        column->addWidget(m_today);
    connect(this, &QCalendarWidget::currentPageChanged, this, [this] { updateTexts(); });
    applyCaptions(std::nullopt);
}

QSize TSmallMonthCalendar::minimumSizeHint() const
{
    QSize size = QCalendarWidget::minimumSizeHint();
    if (m_today && !m_today->isHidden())
        size.rheight() += m_today->sizeHint().height() + std::max(0, layout() ? layout()->spacing() : 0);
    return size;
}

void TSmallMonthCalendar::applyCaptions(const std::optional<MonthViewCaptions> &captions)
{
    m_captions = captions;
    if (!captions || captions->monthNames.size() != 12 || captions->dayNames.size() != 7)
        m_captions.reset();
    updateTexts();
}

QString TSmallMonthCalendar::cellText(const QModelIndex &index) const
{
    const QString own = index.data(Qt::DisplayRole).toString();
    if (!m_captions || index.row() != 0 || horizontalHeaderFormat() == QCalendarWidget::NoHorizontalHeader)
        return own;
    const int column = index.column() - (verticalHeaderFormat() == QCalendarWidget::NoVerticalHeader ? 0 : 1);
    if (column < 0)
        return m_captions->weekColumn;
    const int weekday = (int(firstDayOfWeek()) - 1 + column) % 7; // 0 Monday
    return m_captions->dayNames.value(weekday, own);
}

QString TSmallMonthCalendar::formatToday(const QString &format, const QDate &day, const QStringList &dayNames)
{
    QString out;
    for (qsizetype i = 0; i < format.size();) {
        const QStringView rest = QStringView(format).mid(i);
        if (format[i] == u'"') {
            const qsizetype end = format.indexOf(u'"', i + 1);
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
    if (m_today->isHidden() == m_captions.has_value())
        updateGeometry();
    m_today->setVisible(m_captions.has_value());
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
        month->setText(m_captions->monthNames.value(monthShown() - 1));
        if (QMenu *menu = month->menu())
            for (int i = 0; i < menu->actions().size() && i < 12; ++i)
                menu->actions().at(i)->setText(m_captions->monthNames.at(i));
    }
    m_today->setText(formatToday(m_captions->todayFormat, QDate::currentDate(), m_captions->dayNames));
    if (m_grid)
        m_grid->viewport()->update();
}
