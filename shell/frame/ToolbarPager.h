#pragma once
// The ribbon-like tool bar: a row of page tabs, each page a tool bar, and a toggle that collapses the
// pager to its tab row. Clicking a tab while collapsed expands it again.
#include <QList>
#include <QWidget>

class QAction;

class QStackedWidget;
class QTabBar;
class QToolBar;
class QToolButton;

class TToolbarPager : public QWidget
{
    Q_OBJECT
public:
    explicit TToolbarPager(QWidget *parent = nullptr);

    // A new page with its tool bar (object name of the page = name).
    QToolBar *addPage(const QString &name, const QString &caption);
    int pageCount() const;
    QToolBar *page(int index) const;
    int pageIndex(const QString &name) const;
    void setPageVisible(int index, bool visible);
    // Puts the actions on the named page right after the action `after` (at the end when it is not there);
    // the page's tool bar, or nullptr when there is no such page.
    QToolBar *insertAfter(const QString &pageName, const QAction *after, const QList<QAction *> &actions);
    bool isPageVisible(int index) const;
    int currentPage() const;
    void setCurrentPage(int index);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    // The main-menu button at the right of the tab row.
    QToolButton *mainMenuButton() const { return m_menuButton; }
    // Anchors the main-menu button to the top right, the given number of pixels left of the right edge.
    void anchorMainMenuButton(int fromRight);
    // The "?" button beside it runs the window's "Hilfe Online"; hidden until that action is given.
    QToolButton *helpButton() const { return m_helpButton; }
    void setHelpAction(QAction *help);

signals:
    void expandedChanged(bool expanded);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QTabBar *m_tabs;
    QStackedWidget *m_stack;
    QToolButton *m_toggle;
    QToolButton *m_menuButton;
    QToolButton *m_helpButton;
    bool m_expanded = true;
    int m_menuFromRight = -1;
};
