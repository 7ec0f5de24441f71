/*
 * Draws the day planner and the month grid and turns mouse actions into signals; it changes no
 * appointment itself. Both views ask the query for occurrences in their reload functions, sort
 * them into lists per day and find the old selection again. In the day planner, header and canvas
 * read the view's members directly, and itemRect() serves painting as well as hit testing;
 * pressAt(), the canvas's mouse move and releaseAt() together make a drag. The month view puts off
 * loading while hidden: m_stale is set, and showing, painting or dayItems() catches up.
 */
#include "calendar/page/PlannerViews.h"
#include "calendar/page/SmallMonthCalendar.h"

#include "calendar/CalendarCaptions.h"
#include "core/Translation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Width of the strip of hour labels; columnX() adds it, so header and canvas agree on where the
// days begin.
constexpr int Gutter = 52;
constexpr int HeaderHeight = 34;
// Together with CaptionHeight this is the top offset in dayRect(); the day names are painted into
// the same space.
constexpr int MonthHeader = 22;
constexpr int CaptionHeight = 26; // the month view's caption bar above its day names

// White is replaced by a pale blue, or the item would vanish against the white background.
QColor itemColor(const TPlannerItem &it)
{
    const QColor c = ColorFromValue(it.Color);
    return c == Qt::white ? QColor(0xE8, 0xF0, 0xFF) : c;
}

// The reminder's picture: a round face with two bells, its hands at three o'clock.
void DrawAlarmClock(QPainter &p, const QRect &box)
{
    // The pen, brush and antialiasing set here must not leak into the item painted next.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // All measures follow the height of the box; its width is not used, so callers pass a square.
    const qreal s = box.height();
    const QColor red(0xC8, 0x28, 0x1E);
    p.setPen(Qt::NoPen);
    p.setBrush(red);
    // The bells come first because the face is painted over their lower parts.
    p.drawEllipse(QRectF(box.left(), box.top(), s * 0.36, s * 0.36));
    p.drawEllipse(QRectF(box.left() + s * 0.64, box.top(), s * 0.36, s * 0.36));
    const QRectF face(box.left() + s * 0.1, box.top() + s * 0.14, s * 0.8, s * 0.8);
    p.setPen(QPen(red, std::max(1.0, s / 9)));
    p.setBrush(Qt::white);
    p.drawEllipse(face);
    const QPointF centre = face.center();
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), std::max(1.0, s / 12), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, QPointF(centre.x(), face.top() + s * 0.18));
    p.drawLine(centre, QPointF(face.right() - s * 0.2, centre.y()));
    p.restore();
}

// Times come from the occurrence and not from the item, whose own times are those of the first
// date in a series.
QString captionOf(const TPlannerItem &it, const TOccurrence &o)
{
    const QLocale l = CalendarLocale();
    const QString time = l.toString(o.start.time(), QLocale::ShortFormat) + u'-' + l.toString(o.end.time(), QLocale::ShortFormat);
    switch (it.CaptionType) {
    case 0: return {};
    case 2: return time;
    case 3: return time + u' ' + it.Subject;
    default: return it.Subject;
    }
}
} // namespace

// The lowest byte is red and the third is blue: 0xCC7744 gives red 0x44, green 0x77, blue 0xCC.
// Higher bits are ignored.
QColor ColorFromValue(qint64 v)
{
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// ---------------------------------------------------------------------------------------------------
// Day planner

class TDayHeader : public QWidget
{
public:
    explicit TDayHeader(TPlannerDayView *view) : QWidget(view), m_view(view) { setFixedHeight(HeaderHeight); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const QLocale l = CalendarLocale();
        const QString format = m_view->m_days == 1 ? QStringLiteral("dddd, d. MMMM yyyy") : QStringLiteral("ddd, d. MMMM yyyy");
        for (int d = 0; d < m_view->m_days; ++d) {
            const QDate day = m_view->m_first.addDays(d);
            // The same column functions as in the canvas, so the headings stand above their days
            // although the header lies outside the scroll area.
            const QRect r(m_view->columnX(d), 0, m_view->columnWidth(), height() - 1);
            if (day == QDate::currentDate())
                p.fillRect(r, QColor(0xFF, 0xF2, 0xCC));
            p.setPen(Qt::gray);
            p.drawRect(r);
            p.setPen(palette().color(QPalette::WindowText));
            QString text = l.toString(day, format);
            // Narrow columns take a shorter date.
            if (fontMetrics().horizontalAdvance(text) > r.width() - 4)
                text = l.toString(day, QStringLiteral("ddd, d. MMM"));
            if (fontMetrics().horizontalAdvance(text) > r.width() - 4)
                text = l.toString(day, QStringLiteral("ddd d.M."));
            // The date takes the upper half of the header and leaves the lower half to the holiday
            // name.
            p.drawText(r.adjusted(2, 1, -2, -height() / 2), Qt::AlignCenter, text);
            if (m_view->m_holiday) {
                const QString h = m_view->m_holiday(day);
                if (!h.isEmpty()) {
                    p.setPen(QColor(0xB0, 0x20, 0x20));
                    p.drawText(r.adjusted(2, height() / 2, -2, 0), Qt::AlignCenter, h);
                }
            }
        }
    }

private:
    TPlannerDayView *m_view;
};

class TDayCanvas : public QWidget
{
public:
    // Created without a parent; setWidget() of the scroll area takes it over in the view's
    // constructor.
    explicit TDayCanvas(TPlannerDayView *view) : QWidget(nullptr), m_view(view)
    {
        setObjectName(QStringLiteral("PlannerCanvas"));
        setMouseTracking(true); // the lower edge of an item shows the resize cursor
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        const TTimeScale &s = m_view->m_scale;
        p.fillRect(event->rect(), Qt::white);
        // Hours and the working hours.
        for (int m = s.firstMinute; m < 1440; m += s.slotMinutes) {
            const int y = s.yOfMinute(m);
            // Working hours are counted in half hours and the end is exclusive: 16 and 34 mean
            // minutes 480 to 1020, so with slots of 30 minutes the last active one starts at
            // 16:30.
            const bool active = m >= m_view->m_activeStart * 30 && m < m_view->m_activeEnd * 30;
            QColor band = active ? QColor(0xFF, 0xFF, 0xF0) : QColor(0xF2, 0xF2, 0xF2);
            // Own colours apply with exactly four entries: two alternating for active slots, then
            // two for the rest. Minute 510 with 30-minute slots is slot 17, odd, so it takes entry
            // 1 when active and 3 otherwise.
            if (m_view->m_bands && m_view->m_bandColors.size() == 4) {
                const int k = (m / s.slotMinutes) % 2;
                band = m_view->m_bandColors[(active ? 0 : 2) + k];
            }
            p.fillRect(QRect(Gutter, y, width() - Gutter, s.slotHeight), band);
            p.setPen(QColor(0xD0, 0xD0, 0xD0));
            p.drawLine(Gutter, y, width(), y);
            if (m % 60 == 0) {
                p.setPen(Qt::darkGray);
                p.drawText(QRect(0, y, Gutter - 4, s.slotHeight), Qt::AlignRight | Qt::AlignTop,
                           QStringLiteral("%1:00").arg(m / 60, 2, 10, QLatin1Char('0')));
            }
        }
        // One line more than there are days, to close the last column on the right.
        for (int d = 0; d <= m_view->m_days; ++d) {
            p.setPen(Qt::gray);
            p.drawLine(m_view->columnX(d), 0, m_view->columnX(d), height());
        }
        // The marked slot shows while no item is selected; pressing an item leaves m_slotStart as
        // it was and merely hides the mark.
        if (m_view->m_slotStart.isValid() && m_view->m_selDay < 0) {
            const int d = int(m_view->m_first.daysTo(m_view->m_slotStart.date()));
            if (d >= 0 && d < m_view->m_days) {
                const int y = s.yOfMinute(MinutesIntoDay(m_view->m_slotStart.date(), m_view->m_slotStart));
                p.fillRect(QRect(m_view->columnX(d) + 1, y + 1, m_view->columnWidth() - 1, s.slotHeight - 1),
                           QColor(0xCC, 0xE0, 0xFF));
            }
        }
        for (int d = 0; d < m_view->m_days; ++d)
            for (int i = 0; i < m_view->m_dayOcc[d].size(); ++i) {
                const QRect r = m_view->itemRect(d, i);
                if (!r.intersects(event->rect()))
                    continue;
                const TOccurrence &o = m_view->m_dayOcc[d][i];
                const TPlannerItem &it = m_view->m_query->item(o.item);
                const bool selected = d == m_view->m_selDay && i == m_view->m_selIndex;
                QRect shown = r;
                // Preview of a drag: the occurrence stays unchanged until the button is released.
                // With 30-minute slots of 20 pixels, 60 minutes move it by 40 pixels. While
                // resizing, the preview stays at least one slot high, as releaseAt() will enforce.
                if (selected && m_view->m_dragging && m_view->m_resizing)
                    shown.setBottom(std::max(shown.top() + s.slotHeight - 1,
                                             shown.bottom() + m_view->m_dragDeltaMinutes * s.slotHeight / s.slotMinutes));
                else if (selected && m_view->m_dragging)
                    shown.translate(0, m_view->m_dragDeltaMinutes * s.slotHeight / s.slotMinutes);
                p.setPen(selected ? QPen(Qt::blue, 2) : QPen(Qt::darkGray));
                p.setBrush(itemColor(it));
                p.drawRect(shown.adjusted(0, 0, -1, -1));
                p.fillRect(QRect(shown.left() + 1, shown.top() + 1, 4, shown.height() - 2), QColor(0x44, 0x77, 0xCC));
                p.setPen(Qt::black);
                QString text = captionOf(it, o);
                if (o.recurring)
                    text.prepend(QStringLiteral("\u21BB "));
                if (!it.Location.isEmpty())
                    text += QStringLiteral(" (") + it.Location + u')';
                QRect textRect = shown.adjusted(7, 2, -2, -2);
                // A reminder is a small alarm clock of our own before the text (no font of the desktop
                // need have a character for it).
                const int side = fontMetrics().height() - 2;
                // Left out when the box is too narrow for the clock and some text beside it.
                if (it.Alarm && side > 4 && textRect.width() > 2 * side) {
                    DrawAlarmClock(p, QRect(textRect.left(), textRect.top() + 1, side, side));
                    textRect.setLeft(textRect.left() + side + 3);
                }
                // With room for fewer than two lines the text is cut with an ellipsis; wrapping
                // would hide words without a sign.
                if (textRect.height() < 2 * fontMetrics().height())
                    p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
                else
                    p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
            }
    }
    void mousePressEvent(QMouseEvent *e) override { m_view->pressAt(e->position().toPoint()); }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        // Mouse tracking also delivers moves without a button; these change the cursor and nothing
        // else.
        if (!(e->buttons() & Qt::LeftButton)) {
            // The lower edge of an item offers resizing.
            setCursor(m_view->onLowerEdge(e->position().toPoint()) ? Qt::SizeVerCursor : Qt::ArrowCursor);
            return;
        }
        // The press hit no item, so there is nothing to drag.
        if (m_view->m_selDay < 0)
            return;
        // Small movements below 6 pixels count as a click. Once a drag has begun the threshold no
        // longer applies, so the item can be brought back to its old place. The horizontal
        // distance is ignored.
        const int dy = e->position().toPoint().y() - m_view->m_pressPos.y();
        if (!m_view->m_dragging && std::abs(dy) < 6)
            return;
        m_view->m_dragging = true;
        const TTimeScale &s = m_view->m_scale;
        // Whole slots, rounded towards zero: with a slot height of 20, 45 pixels give 2 slots or
        // 60 minutes, and -19 pixels give 0.
        m_view->m_dragDeltaMinutes = (dy / s.slotHeight) * s.slotMinutes;
        update();
    }
    void mouseReleaseEvent(QMouseEvent *e) override { m_view->releaseAt(e->position().toPoint()); }
    void mouseDoubleClickEvent(QMouseEvent *e) override { m_view->doubleClickAt(e->position().toPoint()); }

private:
    TPlannerDayView *m_view;
};

TPlannerDayView::TPlannerDayView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MainPlanner"));
    m_header = new TDayHeader(this);
    m_canvas = new TDayCanvas(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_canvas);
    // The canvas takes the width of the viewport, while its height comes from the minimum set
    // below.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_scroll, 1);
    // Painting indexes this list by day, so it needs an entry even before the first reload().
    m_dayOcc.resize(1);
    m_canvas->setMinimumHeight(m_scale.height());
}

QWidget *TPlannerDayView::canvas() const
{
    return m_canvas;
}

// The count is clamped before loading, because reload() sizes its lists by it and the painters
// loop over it.
void TPlannerDayView::setDays(const QDate &first, int days)
{
    m_first = first;
    m_days = std::clamp(days, 1, 90); // the online sync shows up to 90 days
    reload();
}

// With activeOnly the scale begins at the first working hour: 16 half hours give minute 480. The
// limit of 47 keeps the last half hour of the day visible at least.
void TPlannerDayView::setActiveHours(int startHalfHours, int endHalfHours, bool activeOnly)
{
    m_activeStart = startHalfHours;
    m_activeEnd = endHalfHours;
    m_scale.firstMinute = activeOnly ? std::clamp(startHalfHours, 0, 47) * 30 : 0;
    m_canvas->setMinimumHeight(m_scale.height());
    // Minimum and maximum are set to the same height, so the resizable scroll area cannot stretch
    // the canvas beyond its scale.
    m_canvas->setMaximumHeight(m_scale.height());
    // Scrolls to the start of the working hours; when the scale itself starts there, this is the
    // top.
    m_scroll->verticalScrollBar()->setValue(m_scale.yOfMinute(std::max(m_scale.firstMinute, startHalfHours * 30)));
    m_canvas->update();
}

void TPlannerDayView::setBands(bool show, const QList<QColor> &colors)
{
    m_bands = show;
    m_bandColors = colors;
    m_canvas->update();
}

void TPlannerDayView::reload()
{
    // The selection is a pair of indexes that mean nothing in the rebuilt lists, so it is
    // remembered by key and start. The start is needed because all dates of a series share one
    // key.
    const QString key = selectedKey();
    const QDateTime selStart = hasSelection() ? selectedOccurrence().start : QDateTime();
    m_dayOcc.clear();
    m_dayOcc.resize(m_days);
    if (m_query) {
        const QDateTime from(m_first, QTime(0, 0)), to(m_first.addDays(m_days), QTime(0, 0));
        for (const TOccurrence &o : m_query->occurrences(from, to)) {
            // An item over several days shows in each of them.
            for (int d = std::max(0, int(m_first.daysTo(o.start.date()))); d < m_days; ++d) {
                // Bounds of the day in wall-clock seconds, comparable with wallStart and wallEnd
                // without a time-zone look-up.
                const qint64 dayFrom = (m_first.toJulianDay() + d) * 86400, dayTo = dayFrom + 86400;
                if (o.wallStart >= dayTo)
                    break;
                // An end at midnight does not reach into the next day: for 22:00 to 00:00, wallEnd
                // equals the next day's dayFrom and fails the first test. The second part admits
                // an appointment of no length, which at 00:00 would otherwise appear nowhere.
                if (o.wallEnd > dayFrom || (o.wallStart >= dayFrom && o.wallEnd <= o.wallStart))
                    m_dayOcc[d].append(o);
            }
        }
        // Laid out for each day separately; the lists hold copies, so an item over several days
        // can have a different column in each.
        for (auto &list : m_dayOcc)
            LayoutOverlapColumns(list);
    }
    m_selDay = m_selIndex = -1;
    if (!key.isEmpty())
        selectKey(key, selStart);
    m_header->update();
    m_canvas->update();
}

// An item over several days counts once for each day it is shown in.
int TPlannerDayView::itemCount() const
{
    int n = 0;
    for (const auto &l : m_dayOcc)
        n += int(l.size());
    return n;
}

int TPlannerDayView::columnWidth() const
{
    // Before the viewport has a width, the width of the whole view stands in for it. A day gets at
    // least 40 pixels.
    const int w = (m_scroll->viewport()->width() > 0 ? m_scroll->viewport()->width() : width()) - Gutter;
    return std::max(40, w / std::max(1, m_days));
}

int TPlannerDayView::columnX(int day) const
{
    return Gutter + day * columnWidth();
}

QRect TPlannerDayView::itemRect(int day, int index) const
{
    const TOccurrence &o = m_dayOcc[day][index];
    const QDate d = m_first.addDays(day);
    // Times are clipped to this day, so an item from yesterday evening starts at minute 0 and one
    // that runs on ends at 1440.
    const int startMin = std::max(0, MinutesIntoDay(d, o.start));
    int endMin = std::min(1440, MinutesIntoDay(d, o.end));
    // Gives short items a visible body of half a slot: an appointment of no length at 09:00 is
    // drawn to 09:15 with 30-minute slots.
    endMin = std::max(endMin, startMin + m_scale.slotMinutes / 2);
    // An item wholly before the first shown minute is not dropped but kept as a half-slot strip at
    // the top: with a scale from 08:00, one from 06:00 to 07:00 is drawn from 08:00 to 08:15.
    const int top = m_scale.yOfMinute(std::max(startMin, m_scale.firstMinute));
    const int bottom = m_scale.yOfMinute(std::max(endMin, m_scale.firstMinute + m_scale.slotMinutes / 2));
    const int w = columnWidth() - 6;
    // Whole pixels per column: a day of 100 pixels leaves 94, three columns get 31 each, and the
    // third starts at 3 + 2 × 31 = 65.
    const int colW = w / std::max(1, o.columns);
    return QRect(columnX(day) + 3 + o.column * colW, top, colW, std::max(bottom - top, 8));
}

bool TPlannerDayView::hitItem(const QPoint &p, int &day, int &index) const
{
    // Searched from the last item back, because later items are painted over earlier ones and the
    // topmost should be hit. Without a hit, day and index stay untouched.
    for (int d = 0; d < m_days; ++d)
        for (int i = int(m_dayOcc[d].size()) - 1; i >= 0; --i)
            if (itemRect(d, i).contains(p)) {
                day = d;
                index = i;
                return true;
            }
    return false;
}

bool TPlannerDayView::onLowerEdge(const QPoint &p) const
{
    int d = -1, i = -1;
    if (!hitItem(p, d, i))
        return false;
    const QRect r = itemRect(d, i);
    // The lowest five pixel rows resize. Items under 12 pixels high are excluded, or hardly any of
    // their area would be left for moving them.
    return r.height() >= 12 && p.y() >= r.bottom() - 4;
}

// Starts every click and drag: it resets the drag state and selects either an item or an empty
// slot. A press on the hour labels or right of the last day clears the selection but keeps the
// former slot.
void TPlannerDayView::pressAt(const QPoint &p)
{
    m_pressPos = p;
    m_dragging = false;
    m_resizing = onLowerEdge(p);
    m_dragDeltaMinutes = 0;
    int d = -1, i = -1;
    if (hitItem(p, d, i)) {
        m_selDay = d;
        m_selIndex = i;
    } else {
        m_selDay = m_selIndex = -1;
        const int day = (p.x() - Gutter) / std::max(1, columnWidth());
        // The test on x is needed although day was computed: just left of the gutter's edge the
        // division rounds towards zero and gives day 0.
        if (p.x() >= Gutter && day < m_days) {
            // Limited to the last slot, since minute 1440 would make an invalid time: with
            // 30-minute slots the bottom edge gives 23:30.
            const int minute = std::clamp(m_scale.minuteAtY(p.y()), 0, 1440 - m_scale.slotMinutes);
            m_slotStart = QDateTime(m_first.addDays(day), QTime(minute / 60, minute % 60));
        }
    }
    m_canvas->update();
    emit selectionChanged();
}

void TPlannerDayView::releaseAt(const QPoint &)
{
    if (m_dragging && m_selDay >= 0 && m_dragDeltaMinutes != 0) {
        // A copy, because a receiver of the signals may cause a reload, which clears the lists.
        // For the same reason the drag flags are reset before the signal goes out.
        const TOccurrence o = m_dayOcc[m_selDay][m_selIndex];
        m_dragging = false;
        // The new end is held at least one slot after the start: 09:00 to 10:00 dragged up by 90
        // minutes would end at 08:30 and gets 09:30 with 30-minute slots.
        if (m_resizing) {
            // At least one slot long.
            const QDateTime end = std::max(o.end.addSecs(qint64(m_dragDeltaMinutes) * 60), o.start.addSecs(qint64(m_scale.slotMinutes) * 60));
            m_resizing = false;
            emit itemResized(o, end);
        } else {
            // Reports just the new start; the view shows the old times until its data is reloaded.
            emit itemMoved(o, o.start.addSecs(qint64(m_dragDeltaMinutes) * 60));
        }
    }
    m_dragging = false;
    m_resizing = false;
    m_dragDeltaMinutes = 0;
    m_canvas->update();
}

void TPlannerDayView::doubleClickAt(const QPoint &p)
{
    int d = -1, i = -1;
    if (hitItem(p, d, i)) {
        m_selDay = d;
        m_selIndex = i;
        emit itemDoubleClicked(m_dayOcc[d][i]);
    } else {
        // pressAt() sets m_slotStart to the slot under the pointer, which the signal then passes
        // on.
        pressAt(p);
        emit emptyDoubleClicked(m_slotStart);
    }
}

// Without a selection the default occurrence is returned, recognisable by its item of -1.
TOccurrence TPlannerDayView::selectedOccurrence() const
{
    if (m_selDay < 0 || m_selDay >= m_dayOcc.size() || m_selIndex >= m_dayOcc[m_selDay].size())
        return {};
    return m_dayOcc[m_selDay][m_selIndex];
}

QString TPlannerDayView::selectedKey() const
{
    const TOccurrence o = selectedOccurrence();
    return o.item >= 0 && m_query && o.item < m_query->count() ? m_query->item(o.item).Key : QString();
}

// An invalid start accepts the first occurrence with the key. An item over several days is
// selected on the first day that lists it. When nothing matches, the present selection stays.
bool TPlannerDayView::selectKey(const QString &key, const QDateTime &start)
{
    for (int d = 0; d < m_dayOcc.size(); ++d)
        for (int i = 0; i < m_dayOcc[d].size(); ++i)
            if (m_query->item(m_dayOcc[d][i].item).Key == key && (!start.isValid() || m_dayOcc[d][i].start == start)) {
                m_selDay = d;
                m_selIndex = i;
                m_canvas->update();
                emit selectionChanged();
                return true;
            }
    return false;
}

void TPlannerDayView::clearSelection()
{
    m_selDay = m_selIndex = -1;
    m_canvas->update();
    emit selectionChanged();
}

// ---------------------------------------------------------------------------------------------------
// Month grid

TPlannerMonthView::TPlannerMonthView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlannerMonthView"));
    setAutoFillBackground(true);
    setMinimumSize(300, 240);
    // The caption bar: the month shown, a year and a month back and on.
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("CaptionBar"));
    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(2, 1, 2, 1);
    // applyCaptions() finds the buttons by these object names, so a name changed here must be
    // changed there too.
    const auto button = [this, row](const char *name, const QString &text, int months) {
        auto *b = new QToolButton(m_bar);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, months] { step(months); });
        row->addWidget(b);
        return b;
    };
    button("btnPrevYear", QStringLiteral("\u00AB"), -12);
    button("btnPrevMonth", QStringLiteral("\u2039"), -1);
    m_caption = new QLabel(m_bar);
    m_caption->setObjectName(QStringLiteral("lblCaption"));
    m_caption->setAlignment(Qt::AlignCenter);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    row->addWidget(m_caption, 1);
    button("btnNextMonth", QStringLiteral("\u203A"), 1);
    button("btnNextYear", QStringLiteral("\u00BB"), 12);
    updateCaption();
}

void TPlannerMonthView::applyCaptions(const std::optional<MonthViewCaptions> &captions)
{
    m_captions = captions;
    // Pairs each button name with the member that holds its hint. Without captions the tool tips
    // are emptied.
    const struct { const char *name; QString MonthViewCaptions::*hint; } hints[] = {
        {"btnPrevYear", &MonthViewCaptions::previousYear}, {"btnPrevMonth", &MonthViewCaptions::previousMonth},
        {"btnNextMonth", &MonthViewCaptions::nextMonth},   {"btnNextYear", &MonthViewCaptions::nextYear}};
    for (const auto &h : hints)
        if (auto *b = m_bar->findChild<QToolButton *>(QLatin1String(h.name)))
            b->setToolTip(captions ? (*captions).*h.hint : QString());
    updateCaption();
    update();
}

QString TPlannerMonthView::captionText() const
{
    return m_caption->text();
}

void TPlannerMonthView::updateCaption()
{
    // Supplied month names are used when there are exactly twelve; otherwise the locale's stand
    // in.
    const QString month = m_captions && m_captions->monthNames.size() == 12
                              ? m_captions->monthNames[m_date.month() - 1]
                              : CalendarLocale().standaloneMonthName(m_date.month());
    m_caption->setText(month + u' ' + QString::number(m_date.year()));
}

// addMonths() keeps the day within the target month, so 31 January goes on to the last day of
// February. The signal is sent here because setDate() sends none; setting the date from code
// therefore does not echo back.
void TPlannerMonthView::step(int months)
{
    const QDate to = m_date.addMonths(months);
    setDate(to);
    emit dateChanged(to);
}

void TPlannerMonthView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The bar is in no layout, so its place has to be set on each resize.
    m_bar->setGeometry(0, 0, width(), CaptionHeight);
}

// Reloads because another first weekday changes which 42 days the grid covers.
void TPlannerMonthView::setOptions(bool lines, bool daysBefore, bool daysAfter, bool weeks, bool today, bool selection,
                                   int firstWeekday, bool isoWeeks)
{
    m_lines = lines;
    m_before = daysBefore;
    m_after = daysAfter;
    m_weeks = weeks;
    m_today = today;
    m_selection = selection;
    m_firstWeekday = std::clamp(firstWeekday, 1, 7);
    m_isoWeeks = isoWeeks;
    reload();
}

QDate TPlannerMonthView::firstShownDay() const
{
    const QDate first(m_date.year(), m_date.month(), 1);
    // Days to go back to the start of the week, with 7 added against negative values: a month
    // beginning on Thursday (4) goes back 3 days for weeks from Monday, and (4 - 7 + 7) % 7 = 4
    // for weeks from Sunday.
    const int back = (first.dayOfWeek() - m_firstWeekday + 7) % 7;
    return first.addDays(-back);
}

void TPlannerMonthView::setDate(const QDate &date)
{
    if (!date.isValid())
        return;
    // Must be decided before m_date is overwritten. Within one month the 42 days stay the same, so
    // a repaint is enough.
    const bool otherMonth = date.year() != m_date.year() || date.month() != m_date.month();
    m_date = date;
    if (otherMonth) {
        updateCaption();
        reload();
    }
    else
        update();
}

void TPlannerMonthView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_stale)
        reload();
}

void TPlannerMonthView::reload()
{
    // A hidden grid only notes that its data is old, so several changes while hidden cost a single
    // load later.
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    reloadNow();
}

void TPlannerMonthView::reloadNow()
{
    m_stale = false;
    const QString key = selectedKey();
    // Taken before m_selected is cleared below; with the key it identifies one date of a series.
    const qint64 selStart = m_selected.wallStart;
    m_byDay.clear();
    m_selected = TOccurrence();
    if (m_query) {
        const QDate first = firstShownDay();
        for (const TOccurrence &o : m_query->occurrences(QDateTime(first, QTime(0, 0)), QDateTime(first.addDays(42), QTime(0, 0)))) {
            // An item over several days is listed on each.
            QDate last = o.end.date();
            // An end at midnight belongs to the day before: 3 May 22:00 to 4 May 00:00 is listed
            // on 3 May alone. An appointment of no length at midnight keeps its own day.
            if (o.end.time() == QTime(0, 0) && o.wallEnd > o.wallStart)
                last = last.addDays(-1);
            for (QDate d = std::max(o.start.date(), first); d <= last && d < first.addDays(42); d = d.addDays(1))
                m_byDay[d].append(o);
            // With an end date before the start date the loop above does not run, so the item is
            // listed on its start day.
            if (last < o.start.date())
                m_byDay[o.start.date()].append(o);
            if (!key.isEmpty() && m_query->item(o.item).Key == key && o.wallStart == selStart)
                m_selected = o;
        }
    }
    update();
}

const QList<TOccurrence> &TPlannerMonthView::dayItems(const QDate &day) const
{
    // Lets a hidden view answer with current items. The returned reference points into m_byDay and
    // is good until the next reload, which clears it.
    if (m_stale)
        const_cast<TPlannerMonthView *>(this)->reloadNow();
    static const QList<TOccurrence> none;
    const auto it = m_byDay.constFind(day);
    return it == m_byDay.constEnd() ? none : *it;
}

QString TPlannerMonthView::selectedKey() const
{
    return m_selected.item >= 0 && m_query && m_selected.item < m_query->count() ? m_query->item(m_selected.item).Key
                                                                                  : QString();
}

QRect TPlannerMonthView::dayRect(const QDate &day) const
{
    const int index = int(firstShownDay().daysTo(day));
    if (index < 0 || index >= 42)
        return {};
    // Whole-pixel division leaves a few unused pixels at the right and bottom. Index 9 is column 2
    // of row 1.
    const int w = (width() - weekColumnWidth()) / 7, h = (height() - CaptionHeight - MonthHeader) / 6;
    return QRect(weekColumnWidth() + (index % 7) * w, CaptionHeight + MonthHeader + (index / 7) * h, w, h);
}

void TPlannerMonthView::paintEvent(QPaintEvent *)
{
    if (m_stale)
        reloadNow();
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QLocale l = CalendarLocale();
    const QDate first = firstShownDay();
    const int w = (width() - weekColumnWidth()) / 7;
    p.setPen(Qt::darkGray);
    const auto captions = MonthCaptions(LanguageIndex);
    if (weekColumnWidth() > 0 && captions)
        p.drawText(QRect(0, CaptionHeight, weekColumnWidth(), MonthHeader), Qt::AlignCenter, captions->weekColumn);
    for (int c = 0; c < 7; ++c) {
        // Qt's day numbers, Monday 1 to Sunday 7, starting at the first weekday: for weeks from
        // Sunday, column 0 gives 7 and column 1 gives (6 + 1) % 7 + 1 = 1.
        const int dow = (m_firstWeekday - 1 + c) % 7 + 1;
        const QString name = captions && captions->dayNames.size() == 7 ? captions->dayNames[dow - 1] : l.dayName(dow, QLocale::LongFormat);
        p.drawText(QRect(weekColumnWidth() + c * w, CaptionHeight, w, MonthHeader), Qt::AlignCenter, name);
    }
    QFont small(QStringLiteral("Tahoma"));
    small.setPointSize(7);
    const QFont normal = font();
    for (int i = 0; i < 42; ++i) {
        const QDate day = first.addDays(i);
        const QRect r = dayRect(day);
        const bool inMonth = day.month() == m_date.month();
        // For a day outside the month, being later than m_date is enough to place it after the
        // month. Skipped cells keep the white background.
        if (!inMonth && ((day < QDate(m_date.year(), m_date.month(), 1) && !m_before) || (day > m_date && !m_after)))
            continue;
        p.fillRect(r, inMonth ? Qt::white : QColor(0xF4, 0xF4, 0xF4));
        if (m_selection && day == m_date)
            p.fillRect(r, QColor(0xE6, 0xEF, 0xFF));
        if (m_lines) {
            p.setPen(QColor(0xC8, 0xC8, 0xC8));
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
        p.setFont(normal);
        p.setPen(m_today && day == QDate::currentDate() ? Qt::red : inMonth ? Qt::black : Qt::gray);
        p.drawText(r.adjusted(3, 1, -3, 0), Qt::AlignRight | Qt::AlignTop, QString::number(day.day()));
        if (m_holiday) {
            const QString h = m_holiday(day);
            if (!h.isEmpty()) {
                p.setFont(small);
                p.setPen(QColor(0xB0, 0x20, 0x20));
                p.drawText(r.adjusted(3, 2, -22, 0), Qt::AlignLeft | Qt::AlignTop, h);
            }
        }
        p.setFont(normal);
        // The height comes from the widget's font, which is the one hit() measures with, and not
        // from the small holiday font.
        const int lineH = fontMetrics().height();
        // The first line belongs to the day number. This offset and the step of lineH + 1 must
        // match the arithmetic in hit(), or clicks would land on the wrong item.
        int y = r.top() + lineH + 2;
        const QList<TOccurrence> &items = dayItems(day);
        for (int k = 0; k < items.size(); ++k) {
            // When the next line no longer fits, the rest is given as a number: with five items
            // and room for three, "+2".
            if (y + lineH > r.bottom() - 1) {
                p.setPen(Qt::darkGray);
                p.drawText(QRect(r.left() + 3, r.bottom() - lineH, r.width() - 6, lineH), Qt::AlignRight,
                           QStringLiteral("+%1").arg(items.size() - k));
                break;
            }
            const TOccurrence &o = items[k];
            const TPlannerItem &it = m_query->item(o.item);
            const QRect ir(r.left() + 2, y, r.width() - 4, lineH);
            // The item index alone would mark all dates of a series, so the start is compared as
            // well.
            const bool sel = m_selected.item == o.item && m_selected.wallStart == o.wallStart;
            p.fillRect(ir, sel ? QColor(0x99, 0xBB, 0xEE) : itemColor(it));
            p.setPen(Qt::black);
            p.drawText(ir.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       fontMetrics().elidedText(it.Subject, Qt::ElideRight, ir.width() - 4));
            y += lineH + 1;
        }
    }
    if (m_weeks) {
        p.setPen(Qt::darkGray);
        for (int row = 0; row < 6; ++row) {
            const QDate d = first.addDays(row * 7);
            const QRect r = dayRect(d);
            p.drawText(QRect(0, r.top(), weekColumnWidth(), r.height()), Qt::AlignCenter, QString::number(weekOfRow(row)));
        }
    }
}

int TPlannerMonthView::weekOfRow(int row) const
{
    return CalendarRowWeek(firstShownDay().addDays(row * 7), m_isoWeeks);
}

// True for any of the 42 days, with index -1 when the point is on no item.
bool TPlannerMonthView::hit(const QPoint &pos, QDate &day, int &index) const
{
    index = -1;
    const QDate first = firstShownDay();
    for (int i = 0; i < 42; ++i) {
        const QDate d = first.addDays(i);
        const QRect r = dayRect(d);
        if (!r.contains(pos))
            continue;
        day = d;
        const int lineH = fontMetrics().height();
        const int k = (pos.y() - r.top() - lineH - 2) / (lineH + 1);
        // The test on y is needed because a small negative distance divided by the line height
        // gives 0 and would make the day number hit the first item.
        if (pos.y() >= r.top() + lineH + 2 && k < dayItems(d).size())
            index = k;
        return true;
    }
    return false;
}

void TPlannerMonthView::mousePressEvent(QMouseEvent *e)
{
    QDate day;
    int index = -1;
    if (!hit(e->position().toPoint(), day, index))
        return;
    m_selected = index >= 0 ? dayItems(day)[index] : TOccurrence();
    if (day != m_date) {
        const bool otherMonth = day.month() != m_date.month() || day.year() != m_date.year();
        m_date = day;
        if (otherMonth) {
            // Moving to another month rebuilds the grid and its selection, so the clicked
            // occurrence, or none, is put back afterwards.
            const TOccurrence keep = m_selected;
            reload();
            m_selected = keep;
        }
        emit dateChanged(day);
    }
    update();
    emit selectionChanged();
}

void TPlannerMonthView::mouseDoubleClickEvent(QMouseEvent *e)
{
    QDate day;
    int index = -1;
    if (!hit(e->position().toPoint(), day, index))
        return;
    if (index >= 0) {
        m_selected = dayItems(day)[index];
        emit itemDoubleClicked(m_selected);
    } else {
        // A double click on free space clears the selection and reports the date before asking for
        // a new entry there.
        m_selected = TOccurrence();
        m_date = day;
        emit dateChanged(day);
        emit emptyDoubleClicked(day);
    }
    update();
}

QIcon ReminderMark()
{
    // Built at the first call and then shared; the drawn clock is the fallback for icon themes
    // without this symbol.
    static const QIcon mark = [] {
        const QIcon themed = QIcon::fromTheme(QStringLiteral("appointment-soon"));
        if (!themed.isNull())
            return themed;
        QPixmap clock(16, 16);
        clock.fill(Qt::transparent);
        QPainter p(&clock);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x80, 0x20, 0x20), 1.5));
        p.setBrush(QColor(0xFF, 0xF4, 0xD0));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawLine(QPointF(8, 8), QPointF(8, 4));
        p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
        return QIcon(clock);
    }();
    return mark;
}
