#include "shell/frame/ToolbarPager.h"

#include <QAction>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QEvent>
#include <QLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A ribbon page: its commands in as many rows as the pager's width needs, none behind an overflow
// button. The bar's own layout keeps them in one row at least as wide as all of them (its minimum
// width; the stack shows the part that fits) and they are then placed row by row in the visible width.
class RibbonBar : public QToolBar
{
public:
    RibbonBar(const QString &caption, QWidget *parent) : QToolBar(caption, parent) {}

    // The height of the rows for the given width; positions the commands when `place` is set.
    int arrange(int width, bool place)
    {
        const QMargins m = layout()->contentsMargins();
        const int spacing = std::max(0, layout()->spacing());
        QList<QWidget *> items;
        for (QAction *a : actions())
            if (QWidget *w = widgetForAction(a); w && a->isVisible())
                items << w;
        int rowHeight = 0;
        for (QWidget *w : items)
            rowHeight = std::max(rowHeight, w->sizeHint().height());
        if (items.isEmpty())
            return m.top() + m.bottom();
        int x = m.left(), y = m.top();
        for (QWidget *w : items) {
            const int wide = w->sizeHint().width();
            if (x > m.left() && x + wide > width - m.right()) {
                x = m.left();
                y += rowHeight + spacing;
            }
            if (place)
                w->setGeometry(x, y, wide, rowHeight);
            x += wide + spacing;
        }
        return y + rowHeight + m.bottom();
    }

    int visibleWidth() const
    {
        return parentWidget() && parentWidget()->width() > 0 ? parentWidget()->width() : width();
    }

    QSize sizeHint() const override
    {
        const QSize oneRow = QToolBar::sizeHint();
        if (!parentWidget() || !parentWidget()->isVisible())
            return oneRow;
        return {oneRow.width(), std::max(oneRow.height(), const_cast<RibbonBar *>(this)->arrange(visibleWidth(), false))};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

    void flow()
    {
        // The bar's own layout never runs out of room, so it hides nothing behind its "»".
        const int oneRow = layout()->sizeHint().width();
        if (minimumWidth() != oneRow)
            setMinimumWidth(oneRow);
        const int high = arrange(visibleWidth(), true);
        if (high != m_height) {
            m_height = high;
            updateGeometry();
        }
    }

protected:
    bool event(QEvent *event) override
    {
        const bool done = QToolBar::event(event);
        switch (event->type()) {
        case QEvent::LayoutRequest:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::FontChange:
        case QEvent::StyleChange:
            flow();
            break;
        default:
            break;
        }
        return done;
    }

private:
    int m_height = -1;
};

// The stack of ribbon pages: as high as the page with the most rows, so that the content below keeps its
// place between tabs; its width comes from the window, never from the pages' one-row widths.
class RibbonStack : public QStackedWidget
{
public:
    using QStackedWidget::QStackedWidget;
    QSize sizeHint() const override { return {0, pagesHeight()}; }
    QSize minimumSizeHint() const override { return {0, pagesHeight()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QStackedWidget::resizeEvent(event);
        for (int i = 0; i < count(); ++i)
            if (auto *bar = dynamic_cast<RibbonBar *>(widget(i)))
                bar->flow();
    }

private:
    int pagesHeight() const
    {
        int high = 0;
        for (int i = 0; i < count(); ++i)
            high = std::max(high, widget(i)->sizeHint().height());
        return high;
    }
};

} // namespace

TToolbarPager::TToolbarPager(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(2, 0, 2, 0);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("PagerTabs"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    row->addWidget(m_tabs);
    row->addStretch();
    m_menuButton = new QToolButton(this);
    m_menuButton->setObjectName(QStringLiteral("MainMenuButton"));
    m_menuButton->setText(QStringLiteral("Menü"));
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setAutoRaise(true);
    row->addWidget(m_menuButton);
    m_helpButton = new QToolButton(this);
    m_helpButton->setObjectName(QStringLiteral("PagerHelpButton"));
    m_helpButton->setText(QStringLiteral("?"));
    m_helpButton->setToolTip(QStringLiteral("Hilfe Online"));
    m_helpButton->setAutoRaise(true);
    m_helpButton->setVisible(false);
    row->addWidget(m_helpButton);
    m_toggle = new QToolButton(this);
    m_toggle->setObjectName(QStringLiteral("PagerToggle"));
    m_toggle->setAutoRaise(true);
    m_toggle->setArrowType(Qt::UpArrow);
    m_toggle->setToolTip(QStringLiteral("Menüband minimieren"));
    row->addWidget(m_toggle);
    column->addLayout(row);
    m_stack = new RibbonStack(this);
    column->addWidget(m_stack);

    connect(m_tabs, &QTabBar::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this] {
        if (!m_expanded)
            setExpanded(true);
    });
    connect(m_toggle, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });
}

QToolBar *TToolbarPager::addPage(const QString &name, const QString &caption)
{
    auto *bar = new RibbonBar(caption, m_stack);
    bar->setObjectName(name);
    bar->setMovable(false);
    bar->setFloatable(false);
    m_stack->addWidget(bar);
    m_tabs->addTab(caption);
    return bar;
}

int TToolbarPager::pageCount() const
{
    return m_stack->count();
}

QToolBar *TToolbarPager::page(int index) const
{
    return qobject_cast<QToolBar *>(m_stack->widget(index));
}

int TToolbarPager::pageIndex(const QString &name) const
{
    for (int i = 0; i < m_stack->count(); ++i)
        if (m_stack->widget(i)->objectName() == name)
            return i;
    return -1;
}

QToolBar *TToolbarPager::insertAfter(const QString &pageName, const QAction *after, const QList<QAction *> &actions)
{
    QToolBar *bar = page(pageIndex(pageName));
    if (!bar)
        return nullptr;
    const QList<QAction *> onPage = bar->actions();
    const qsizetype at = onPage.indexOf(const_cast<QAction *>(after));
    QAction *before = at >= 0 && at + 1 < onPage.size() ? onPage.at(at + 1) : nullptr;
    for (QAction *a : actions)
        bar->insertAction(before, a);
    return bar;
}

void TToolbarPager::setPageVisible(int index, bool visible)
{
    // Asked again for the state it has, the tab bar drops a pending layout of an earlier change: a
    // folder change that hid one tab and showed another twice left the shown one without room.
    if (m_tabs->isTabVisible(index) == visible)
        return;
    m_tabs->setTabVisible(index, visible);
    // Nor does it ask its row for the width it now needs: the last tabs went behind scroll arrows.
    m_tabs->updateGeometry();
}

bool TToolbarPager::isPageVisible(int index) const
{
    return m_tabs->isTabVisible(index);
}

int TToolbarPager::currentPage() const
{
    return m_tabs->currentIndex();
}

void TToolbarPager::setCurrentPage(int index)
{
    m_tabs->setCurrentIndex(index);
}

void TToolbarPager::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_stack->setVisible(expanded);
    m_toggle->setArrowType(expanded ? Qt::UpArrow : Qt::DownArrow);
    m_toggle->setToolTip(expanded ? QStringLiteral("Menüband minimieren") : QStringLiteral("Menüband anzeigen"));
    emit expandedChanged(expanded);
}

void TToolbarPager::setHelpAction(QAction *help)
{
    disconnect(m_helpButton, &QToolButton::clicked, nullptr, nullptr);
    m_helpButton->setVisible(help != nullptr);
    if (help)
        connect(m_helpButton, &QToolButton::clicked, help, &QAction::trigger);
}

void TToolbarPager::anchorMainMenuButton(int fromRight)
{
    m_menuFromRight = fromRight;
    resizeEvent(nullptr);
}

void TToolbarPager::resizeEvent(QResizeEvent *event)
{
    if (event)
        QWidget::resizeEvent(event);
    if (m_menuFromRight >= 0) {
        // Taken out of the row so that it keeps its place whatever the tabs need.
        layout()->itemAt(0)->layout()->removeWidget(m_menuButton);
        m_menuButton->adjustSize();
        m_menuButton->move(qMax(0, width() - m_menuFromRight - m_menuButton->width()), 0);
        m_menuButton->raise();
    }
}
