#include "shell/frame/ToolbarPager.h"

#include <QAction>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QEvent>
#include <QHash>
#include <QLayout>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A ribbon page: its commands in as many rows as the pager's width needs. The bar's own layout keeps them
// in one row at least as wide as all of them (its minimum width; the stack shows the part that fits) and
// they are then placed row by row in the visible width. A page that would need more than two rows takes
// small buttons, three rows of them in about the height of two; what still finds no room goes under the last
// button, "Weitere", one click away, never behind an unlabelled overflow.
class RibbonBar : public QToolBar
{
public:
    RibbonBar(const QString &caption, QWidget *parent) : QToolBar(caption, parent)
    {
        m_moreMenu = new QMenu(this);
        m_moreMenu->setObjectName(QStringLiteral("RibbonMoreMenu"));
        m_more = new QToolButton(this);
        m_more->setObjectName(QStringLiteral("RibbonMore"));
        m_more->setText(QStringLiteral("Weitere"));
        m_more->setToolTip(QStringLiteral("Weitere Befehle dieser Seite"));
        m_more->setPopupMode(QToolButton::InstantPopup);
        m_more->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_more->setAutoRaise(true);
        m_more->setMenu(m_moreMenu);
        m_more->hide();
        // A button on a tool bar takes the bar's symbol size: small buttons are a small size of the whole
        // page. A size the program sets meanwhile is the one the page returns to.
        connect(this, &QToolBar::iconSizeChanged, this, [this](const QSize &size) {
            if (m_settingIcon || !m_compact || size == QSize(kSmallIcon, kSmallIcon))
                return;
            m_normalIcon = size;
            m_normal.clear();
            setSmallIcons(true);
        });
    }

    // The height of the rows for the given width; positions the commands when `place` is set.
    int arrange(int width, bool place)
    {
        const QMargins m = layout()->contentsMargins();
        const int spacing = std::max(0, layout()->spacing());
        const QList<QWidget *> items = shownItems();
        if (items.isEmpty())
            return m.top() + m.bottom();
        const int right = width - m.right();
        if (!m_compact) {
            int normalRow = 0;
            for (QWidget *w : items)
                normalRow = std::max(normalRow, w->sizeHint().height());
            int x = m.left(), y = m.top();
            for (QWidget *w : items) {
                const int wide = w->sizeHint().width();
                if (x > m.left() && x + wide > right) {
                    x = m.left();
                    y += normalRow + spacing;
                }
                if (place)
                    w->setGeometry(x, y, wide, normalRow);
                x += wide + spacing;
            }
            if (place) {
                m_more->hide();
                m_moreMenu->clear();
            }
            return y + normalRow + m.bottom();
        }
        // Three rows of small buttons, about the height of two normal ones.
        int smallRow = 0;
        for (QWidget *w : items)
            smallRow = std::max(smallRow, w->sizeHint().height());
        const int moreWide = m_more->sizeHint().width();
        int x = m.left(), y = m.top(), row = 0;
        QList<QWidget *> left;
        for (qsizetype i = 0; i < items.size(); ++i) {
            QWidget *w = items.at(i);
            const int wide = w->sizeHint().width();
            // The last row keeps room for "Weitere" unless everything after fits as well.
            int need = x + wide;
            if (row == 2) {
                int rest = need;
                for (qsizetype j = i + 1; j < items.size(); ++j)
                    rest += spacing + items.at(j)->sizeHint().width();
                if (rest > right)
                    need += spacing + moreWide;
            }
            if (x > m.left() && need > right) {
                if (row == 2) {
                    left = items.mid(i);
                    break;
                }
                x = m.left();
                y += smallRow + spacing;
                ++row;
                if (row == 2) {
                    --i; // measured again with the room for "Weitere"
                    continue;
                }
            }
            if (place)
                w->setGeometry(x, y, wide, smallRow);
            x += wide + spacing;
        }
        if (place) {
            // A caption of two lines takes one in a small row.
            for (QWidget *w : items)
                if (auto *b = qobject_cast<QToolButton *>(w); b && b->text().contains(u'\n'))
                    b->setText(b->text().simplified());
            m_moreMenu->clear();
            for (QWidget *w : left) {
                w->setGeometry(-w->width() - 10000, y, w->width(), smallRow); // its command is in "Weitere"
                m_moreMenu->addAction(commandOf(w));
            }
            m_more->setVisible(!left.isEmpty());
            if (!left.isEmpty()) {
                m_more->setGeometry(x, y, moreWide, smallRow);
                m_more->raise();
            }
        }
        return y + smallRow + m.bottom();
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
        return {oneRow.width(), const_cast<RibbonBar *>(this)->arrange(visibleWidth(), false)};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

    void flow()
    {
        if (m_flowing)
            return;
        m_flowing = true;
        // The bar's own layout never runs out of room, so it hides nothing behind its "»".
        const int oneRow = layout()->sizeHint().width();
        if (minimumWidth() != oneRow)
            setMinimumWidth(oneRow);
        setCompact(normalRows(visibleWidth()) > 2);
        const int high = arrange(visibleWidth(), true);
        if (high != m_height) {
            m_height = high;
            updateGeometry();
        }
        m_flowing = false;
    }

protected:
    bool event(QEvent *event) override
    {
        const bool done = QToolBar::event(event);
        switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
            m_normal.clear();
            [[fallthrough]];
        case QEvent::LayoutRequest:
        case QEvent::Resize:
        case QEvent::Show:
            flow();
            break;
        default:
            break;
        }
        return done;
    }

private:
    QList<QWidget *> shownItems() const
    {
        QList<QWidget *> items;
        for (QAction *a : actions())
            if (QWidget *w = widgetForAction(a); w && a->isVisible())
                items << w;
        return items;
    }

    // What a button takes in the bar's own form: measured while it has it, estimated while it is small.
    QSize normalHint(QWidget *w) const
    {
        auto *b = qobject_cast<QToolButton *>(w);
        const QString caption = b && b->defaultAction() ? b->defaultAction()->iconText() : b ? b->text() : QString();
        if (!m_compact || !b) {
            if (b)
                m_normal.insert(w, {caption, w->sizeHint()});
            return w->sizeHint();
        }
        const auto known = m_normal.constFind(w);
        if (known != m_normal.cend() && known->first == caption)
            return known->second;
        QSize size = w->sizeHint();
        if (!b->icon().isNull())
            size += QSize(m_normalIcon.width() - kSmallIcon, std::max(0, m_normalIcon.height() - kSmallIcon));
        return size;
    }

    int normalRows(int width) const
    {
        const QMargins m = layout()->contentsMargins();
        const int spacing = std::max(0, layout()->spacing());
        int x = m.left(), rows = 1;
        for (QWidget *w : shownItems()) {
            const int wide = normalHint(w).width();
            if (x > m.left() && x + wide > width - m.right()) {
                x = m.left();
                ++rows;
            }
            x += wide + spacing;
        }
        return rows;
    }

    void setCompact(bool on)
    {
        if (on == m_compact)
            return;
        if (on) {
            for (QWidget *w : shownItems())
                normalHint(w); // measured before it shrinks
            m_normalIcon = iconSize();
        }
        m_compact = on;
        setSmallIcons(on);
        for (QAction *a : actions())
            if (auto *b = qobject_cast<QToolButton *>(widgetForAction(a))) {
                if (on) {
                    if (b->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
                        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
                } else {
                    if (b->defaultAction()) {
                        if (b->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
                            b->setToolButtonStyle(toolButtonStyle());
                        b->setText(b->defaultAction()->iconText());
                    }
                }
            }
    }

    void setSmallIcons(bool on)
    {
        m_settingIcon = true;
        setIconSize(on ? QSize(kSmallIcon, kSmallIcon) : m_normalIcon);
        m_settingIcon = false;
    }

    // The command a button stands for, as an entry of "Weitere" (a button of its own with a menu gives
    // that menu under its caption).
    QAction *commandOf(QWidget *w) const
    {
        for (QAction *a : actions())
            if (widgetForAction(a) == w) {
                auto *b = qobject_cast<QToolButton *>(w);
                if (b && !b->defaultAction() && b->menu())
                    return b->menu()->menuAction();
                if (b && b->defaultAction())
                    return b->defaultAction();
                return a;
            }
        return nullptr;
    }

    static constexpr int kSmallIcon = 16;
    int m_height = -1;
    bool m_compact = false;
    bool m_flowing = false;
    bool m_settingIcon = false;
    QSize m_normalIcon;
    mutable QHash<QWidget *, std::pair<QString, QSize>> m_normal;
    QToolButton *m_more = nullptr;
    QMenu *m_moreMenu = nullptr;
};

// The stack of ribbon pages: as high as the page shown needs; its width comes from the window, never from
// the pages' one-row widths.
class RibbonStack : public QStackedWidget
{
public:
    explicit RibbonStack(QWidget *parent) : QStackedWidget(parent)
    {
        connect(this, &QStackedWidget::currentChanged, this, [this] {
            if (auto *bar = dynamic_cast<RibbonBar *>(currentWidget()))
                bar->flow();
            updateGeometry();
        });
    }
    QSize sizeHint() const override { return {0, pageHeight()}; }
    QSize minimumSizeHint() const override { return {0, pageHeight()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QStackedWidget::resizeEvent(event);
        for (int i = 0; i < count(); ++i)
            if (auto *bar = dynamic_cast<RibbonBar *>(widget(i)))
                bar->flow();
    }

private:
    int pageHeight() const { return currentWidget() ? currentWidget()->sizeHint().height() : 0; }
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
