/*
 * Lays out groups in rows and breaks a row into further lines when the width runs out. Items are
 * kept per row, while Qt's itemAt, takeAt and count see them as one flat sequence. All heights and
 * positions come from arrange, which setGeometry runs to place the groups and the size methods run
 * only to measure, so both break lines alike.
 */
#include "message/write/web/RibbonRows.h"

#include <QWidget>

#include <algorithm>

RibbonRows::RibbonRows(QWidget *parent) : QLayout(parent)
{
    setContentsMargins(2, 2, 2, 2);
}

RibbonRows::~RibbonRows()
{
    // takeAt skips emptied rows, so index 0 reaches every item. Only the layout items are deleted;
    // the widgets belong to their parent.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void RibbonRows::insertIntoRow(int row, int index, QWidget *widget)
{
    // With one row present, row 2 adds rows 1 and 2. The row must not be negative.
    while (rowCount() <= row)
        m_rows.append(QList<QLayoutItem *>());
    addChildWidget(widget);
    QList<QLayoutItem *> &line = m_rows[row];
    auto *item = new QWidgetItem(widget);
    if (index < 0 || index > line.size())
        line.append(item);
    else
        line.insert(index, item);
    invalidate();
}

void RibbonRows::addItem(QLayoutItem *item)
{
    if (m_rows.isEmpty())
        m_rows.append(QList<QLayoutItem *>());
    m_rows.last().append(item);
    invalidate();
}

QLayoutItem *RibbonRows::itemAt(int index) const
{
    for (const QList<QLayoutItem *> &row : m_rows) {
        if (index < row.size())
            return index >= 0 ? row.at(index) : nullptr;
        // With rows of 3 and 2 items, index 4 becomes 1 and finds the second row's last item.
        index -= int(row.size());
    }
    return nullptr;
}

QLayoutItem *RibbonRows::takeAt(int index)
{
    for (QList<QLayoutItem *> &row : m_rows) {
        if (index < row.size()) {
            if (index < 0)
                return nullptr;
            // The caller owns the item now. An emptied row stays, so the later rows keep their
            // numbers.
            QLayoutItem *item = row.takeAt(index);
            invalidate();
            return item;
        }
        index -= int(row.size());
    }
    return nullptr;
}

int RibbonRows::count() const
{
    int n = 0;
    for (const QList<QLayoutItem *> &row : m_rows)
        n += int(row.size());
    return n;
}

QSize RibbonRows::sizeHint() const
{
    // Every row in one line.
    int wide = 0;
    for (const QList<QLayoutItem *> &row : m_rows) {
        int x = 0;
        // Hidden groups count for nothing. Widths 100 and 50 give 100 + 8 + 50 = 158, with the
        // margins 162, which arrange fits exactly into one line.
        for (QLayoutItem *item : row)
            if (!item->isEmpty())
                x += (x > 0 ? m_gap : 0) + item->sizeHint().width();
        wide = std::max(wide, x);
    }
    const QMargins m = contentsMargins();
    wide += m.left() + m.right();
    return {wide, arrange(QRect(0, 0, wide, 0), false)};
}

QSize RibbonRows::minimumSize() const
{
    // As narrow as the widest group; below that the page scrolls.
    int wide = 0;
    for (const QList<QLayoutItem *> &row : m_rows)
        for (QLayoutItem *item : row)
            if (!item->isEmpty())
                wide = std::max(wide, item->sizeHint().width());
    const QMargins m = contentsMargins();
    // The height is that of unbroken rows; what a narrower page needs comes from heightForWidth.
    return {wide + m.left() + m.right(), sizeHint().height()};
}

int RibbonRows::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

void RibbonRows::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int RibbonRows::arrange(const QRect &rect, bool place) const
{
    const QMargins m = contentsMargins();
    const int left = rect.x() + m.left();
    const int right = rect.x() + rect.width() - m.right();
    int y = rect.y() + m.top();
    QList<QLayoutItem *> line;
    // A line as high as its highest group; each group as wide as it asks.
    auto finish = [&] {
        if (line.isEmpty())
            return;
        int high = 0;
        for (QLayoutItem *item : line)
            high = std::max(high, item->sizeHint().height());
        if (place) {
            int x = left;
            for (QLayoutItem *item : line) {
                const int wide = item->sizeHint().width();
                item->setGeometry(QRect(x, y, wide, high));
                x += wide + m_gap;
            }
        }
        y += high;
        line.clear();
    };
    for (const QList<QLayoutItem *> &row : m_rows) {
        int x = left;
        for (QLayoutItem *item : row) {
            if (item->isEmpty())
                continue;
            const int wide = item->sizeHint().width();
            // At width 120 the right edge is 118: a group of 100 leaves x at 110, and one of 50
            // would end at 160, so it starts a new line. A group too wide for any line still gets
            // one to itself.
            if (!line.isEmpty() && x + wide > right) {
                finish();
                x = left;
            }
            line << item;
            x += wide + m_gap;
        }
        // Ends the line with its row, so two rows never share one; a row without visible groups
        // adds no height.
        finish();
    }
    return y - rect.y() + m.bottom();
}
