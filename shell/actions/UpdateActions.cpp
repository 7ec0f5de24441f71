/*
 * Creates the update check and online history commands and hangs the same two action objects into
 * the ribbon page and the help menu. Triggering one only posts its code to the window, so the work
 * starts later from the message loop.
 */
#include "shell/actions/UpdateActions.h"

#include "platform/WindowMessages.h"
#include "shell/base/TfmDataModule.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/frame/ToolbarPager.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

void InstallUpdateActions(TfmBrisel *window)
{
    // A second call finds the first action and leaves, so no entry appears twice.
    if (window->findChild<QAction *>(QStringLiteral("cVersionPruefen")))
        return;
    auto make = [window](const char *name, const QString &caption, quintptr code, int image) {
        auto *a = new QAction(caption, window);
        a->setObjectName(QString::fromLatin1(name));
        SetActionImage(a, image);
        // The window handle is read at the click, not at installation, so a handle created anew in
        // between is still reached.
        QObject::connect(a, &QAction::triggered, window,
                         [window, code] { Platform::postMessage(window->handle(), Platform::WM_MAINCOMMAND, code, qintptr(0)); });
        return a;
    };
    QAction *update = make("cVersionPruefen", QStringLiteral("Auf Updates prüfen"), 674, 1);
    QAction *history = make("cHistory", QStringLiteral("Historie Online"), 673, 266);
    if (TToolbarPager *pager = window->MenuPager)
        if (QToolBar *extras = pager->page(pager->pageIndex(QStringLiteral("PageExtras")))) {
            extras->addSeparator();
            extras->addAction(update);
            extras->addAction(history);
        }
    if (window->PMMainMenu) {
        // One "Hilfe" in the main menu: the view commands' help menu when it is there already.
        QMenu *help = window->PMMainMenu->findChild<QMenu *>(QStringLiteral("PMHelp"), Qt::FindDirectChildrenOnly);
        if (!help) {
            help = window->PMMainMenu->addMenu(QStringLiteral("Hilfe"));
            help->setObjectName(QStringLiteral("PMHelp"));
        }
        // InstallViewCommands puts its entries in front of this separator when it runs later, so
        // the order of the two installers does not change the menu.
        help->addSeparator();
        help->addAction(update);
        help->addAction(history);
    }
}
