/*
 * Gives every panel two checkable buttons, a large and a small one, and keeps the pair in step.
 * addPanel creates the pair and ties both clicks to setActivePanel, which checks the buttons,
 * stores the position and emits panelActivated. relayout shows one button of each pair and hides
 * the other by comparing the position with m_largeCount, so a new count needs no new widgets.
 * Positions are indexes into m_panels, while page numbers are the caller's own and are looked up
 * by search.
 */
#include "shell/frame/NavBar.h"
#include "core/Translation.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

TNavBar::TNavBar(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addStretch();
    m_largeColumn = new QVBoxLayout;
    m_largeColumn->setSpacing(1);
    column->addLayout(m_largeColumn);
    m_smallRow = new QHBoxLayout;
    m_smallRow->setSpacing(1);
    m_smallRow->addStretch();
    m_popupButton = new QToolButton(this);
    m_popupButton->setObjectName(QStringLiteral("NavBarPopupButton"));
    m_popupButton->setArrowType(Qt::RightArrow);
    m_popupButton->setAutoRaise(true);
    m_smallRow->addWidget(m_popupButton);
    column->addLayout(m_smallRow);
    connect(m_popupButton, &QToolButton::clicked, this, [this] {
        if (m_popup)
            m_popup->popup(QCursor::pos() + QPoint(0, 24));
    });
}

void TNavBar::addPanel(int page, const QString &caption, const QIcon &largeIcon, const QIcon &smallIcon)
{
    // Taken before the append below, so it is the index the new panel will get. The click handlers
    // keep it by value, which holds because panels are neither removed nor reordered here.
    const int position = int(m_panels.size());
    auto *large = new QToolButton(this);
    large->setObjectName(QStringLiteral("NavPanel%1").arg(page));
    large->setText(caption);
    large->setIcon(largeIcon);
    large->setIconSize(QSize(24, 24));
    large->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    large->setCheckable(true);
    large->setAutoRaise(true);
    large->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *small = new QToolButton(this);
    small->setObjectName(QStringLiteral("NavSmall%1").arg(page));
    small->setIcon(smallIcon);
    small->setToolTip(caption);
    small->setCheckable(true);
    small->setAutoRaise(true);
    m_largeColumn->addWidget(large);
    // With no small button yet count() is 2 and the index 0, with one it is 3 and 1, so the
    // buttons keep the order of adding.
    m_smallRow->insertWidget(m_smallRow->count() - 2, small); // before the stretch and the popup button
    connect(large, &QToolButton::clicked, this, [this, position] { setActivePanel(position); });
    connect(small, &QToolButton::clicked, this, [this, position] { setActivePanel(position); });
    m_panels.append({page, caption, large, small});
    relayout();
}

QString TNavBar::panelCaption(int position) const
{
    return position >= 0 && position < m_panels.size() ? ShownText(m_panels.at(position).caption) : QString();
}

int TNavBar::panelPage(int position) const
{
    return position >= 0 && position < m_panels.size() ? m_panels.at(position).page : -1;
}

int TNavBar::positionOfPage(int page) const
{
    for (int i = 0; i < m_panels.size(); ++i)
        if (m_panels.at(i).page == page)
            return i;
    return -1;
}

void TNavBar::setActivePanel(int position)
{
    if (position < 0 || position >= m_panels.size())
        return;
    // Runs for the active panel too: a click has already toggled its checkable button, which would
    // otherwise stay unchecked.
    for (int i = 0; i < m_panels.size(); ++i) {
        m_panels[i].large->setChecked(i == position);
        m_panels[i].small->setChecked(i == position);
    }
    if (position == m_active)
        return;
    // Stored before the signal, so that a slot asking activePanel() gets the new position.
    m_active = position;
    emit panelActivated(position);
}

void TNavBar::setLargeButtonCount(int count)
{
    // Kept as given: panels added later (pages installed after the start) become large buttons up to it.
    count = qMax(0, count);
    const bool changed = count != m_largeCount;
    m_largeCount = count;
    relayout();
    if (changed)
        emit largeButtonCountChanged(count);
}

void TNavBar::relayout()
{
    for (int i = 0; i < m_panels.size(); ++i) {
        // With a count of 4 and six panels, positions 0 to 3 are large, 4 and 5 small.
        m_panels[i].large->setVisible(i < m_largeCount);
        m_panels[i].small->setVisible(i >= m_largeCount);
    }
}
