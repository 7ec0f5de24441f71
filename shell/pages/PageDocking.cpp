#include "shell/pages/PageDocking.h"

#include "shell/frame/TfmBrisel.h"
#include "shell/frame/QuickBand.h"
#include "shell/frame/ToolbarPager.h"

#include <QBoxLayout>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {
// The navigation column's own least width (the window sets it for the mail page).
constexpr int kNavMinimumWidth = 80;
} // namespace

TToolbarPager *DockPagePager(TfmBrisel *window, QWidget *form, const QString &suffix, const QList<TPagerPage> &pages,
                             QMenu *mainMenu, int pageNumber)
{
    auto *pager = new TToolbarPager(window->MenuPager->parentWidget());
    pager->setObjectName(QStringLiteral("MenuPager") + suffix);
    for (const TPagerPage &p : pages) {
        QToolBar *bar = pager->addPage(p.name, p.caption);
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        for (QAction *a : p.actions) {
            bar->addAction(a);
            // A choice of several commands opens its list at a click: the button itself does nothing else.
            if (a->menu())
                if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(a)))
                    button->setPopupMode(QToolButton::InstantPopup);
        }
    }
    pager->mainMenuButton()->setMenu(mainMenu);
    if (auto *column = qobject_cast<QBoxLayout *>(window->MenuPager->parentWidget()->layout()))
        column->insertWidget(column->indexOf(window->MenuPager) + 1, pager);
    // The pager opens on its "Start" page wherever the page puts it.
    pager->setCurrentPage(std::max(0, pager->pageIndex(QStringLiteral("PageStart"))));
    LoadToolbarPagerState(pager, form);
    QObject::connect(pager, &TToolbarPager::expandedChanged, form, [pager, form] { SaveToolbarPagerState(pager, form); });
    pager->setVisible(window->currentContentPage() == pageNumber);
    QObject::connect(window, &TfmBrisel::contentPageChanged, pager, [pager, pageNumber](int n) { pager->setVisible(n == pageNumber); });
    return pager;
}

void DockNavPanel(TfmBrisel *window, QWidget *panel, int pageNumber)
{
    auto *column = qobject_cast<QBoxLayout *>(window->PnlNav->layout());
    if (!column || panel->parentWidget() == window->PnlNav)
        return;
    column->insertWidget(0, panel, 1);
    const auto apply = [window, panel, pageNumber](int n) {
        panel->setVisible(n == pageNumber);
        // The folder tree belongs to the mail page; another page's panel takes its place.
        if (n == pageNumber)
            window->PnlFolder->setVisible(false);
        else if (n == 0)
            window->PnlFolder->setVisible(window->folderPaneShown());
        // The column is at least as wide as the shown panel needs (the small calendar's seven days and
        // their names whole); the folder tree makes do with less.
        if (n == pageNumber)
            window->PnlNav->setMinimumWidth(std::max(kNavMinimumWidth, panel->minimumSizeHint().width()));
        else if (n == 0)
            window->PnlNav->setMinimumWidth(kNavMinimumWidth);
    };
    apply(window->currentContentPage());
    QObject::connect(window, &TfmBrisel::contentPageChanged, panel, apply);
}
