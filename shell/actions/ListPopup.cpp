/*
 * Builds the message list's context menu once and ties it to the list view. Apart from the
 * properties entry made here, the commands are actions that exist elsewhere in the window, so
 * their state and handlers are shared. A right click first settles the selection and then opens
 * the menu; its show and hide signals adapt the shared actions to a search result folder and put
 * them back.
 */
#include "shell/actions/ListPopup.h"

#include "core/FolderTree.h"
#include "core/unitGlobal.h"
#include "shell/base/SearchHits.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/actions/FolderActions.h"
#include "shell/actions/MessageActions.h"
#include "shell/list/MailListPane.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTreeView>

#include <memory>

QMenu *InstallListPopup(TfmBrisel *window, TMessageActions *messages, TFolderActions *folders)
{
    QTreeView *view = window->Mails;
    if (!view)
        return nullptr;
    auto *menu = new QMenu(window);
    menu->setObjectName(QStringLiteral("PMMails"));
    // A name the window does not have is passed over silently, so the window's actions must exist
    // before this function runs.
    auto add = [window, menu](const char *name) {
        if (QAction *a = window->findChild<QAction *>(QString::fromLatin1(name)))
            menu->addAction(a);
    };
    if (QMenu *flags = window->findChild<QMenu *>(QStringLiteral("PMFlags"))) {
        QMenu *marks = menu->addMenu(QStringLiteral("Kennzeichnen"));
        marks->setObjectName(QStringLiteral("PMMailsMarks"));
        // The marks are taken over as they are now: an action added to PMFlags later does not
        // appear here.
        for (QAction *a : flags->actions())
            marks->addAction(a);
    }
    if (messages && messages->listLabelMenu())
        menu->addMenu(messages->listLabelMenu());
    for (const char *name : {"cMarked", "aNotesMail"})
        add(name);
    menu->addSeparator();
    for (const char *name : {"cMailCopy", "cMailMove", "cInFolderArchiv9", "cDelete", "cDeleteDirect"})
        add(name);
    menu->addSeparator();
    for (const char *name : {"cStorageExport", "cDecryptMailSaveLocal", "aSaveMail", "cSearchAdvancedAddress", "cSearchAdvancedSubject"})
        add(name);
    menu->addSeparator();
    for (const char *name : {"cBlockAbsAdd", "cToJunkList", "cToWhitelist"})
        add(name);
    menu->addSeparator();
    QAction *properties = menu->addAction(QStringLiteral("Eigenschaften"));
    properties->setObjectName(QStringLiteral("cPropertyMail"));
    QObject::connect(properties, &QAction::triggered, folders, [folders] { folders->PropertyExecute(false); });

    // A search result's rows are copies of messages that live in their own folders: no label, reminder
    // or delete from here. The reminder and delete actions are the window's, hidden only while this
    // popup is open.
    QMenu *labels = messages ? messages->listLabelMenu() : nullptr;
    // Shared by the two handlers below, which outlive this function. It holds what the current
    // opening has hidden.
    auto hidden = std::make_shared<QList<QAction *>>();
    QObject::connect(menu, &QMenu::aboutToShow, menu, [window, labels, hidden] {
        const bool hits = FolderTree && IsSearchResultFolder(FolderTree->selected());
        if (labels)
            labels->menuAction()->setVisible(!hits);
        hidden->clear();
        // An action is noted only if it was visible. If cDelete is already hidden for another
        // reason, the list holds just cMarked, and closing the popup does not bring cDelete back.
        for (const char *name : {"cMarked", "cDelete"})
            if (QAction *a = window->findChild<QAction *>(QString::fromLatin1(name)); a && hits && a->isVisible()) {
                a->setVisible(false);
                *hidden << a;
            }
    });
    QObject::connect(menu, &QMenu::aboutToHide, menu, [hidden] {
        for (QAction *a : std::as_const(*hidden))
            a->setVisible(true);
        hidden->clear();
    });

    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(view, &QWidget::customContextMenuRequested, menu, [window, view, menu](const QPoint &pos) {
        const QModelIndex idx = view->indexAt(pos);
        // With rows 2 to 4 selected, a click on row 3 keeps all three; a click on row 7 selects 7
        // alone.
        if (idx.isValid() && view->selectionModel() && !view->selectionModel()->isRowSelected(idx.row(), idx.parent()))
            view->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        if (!idx.isValid() || !window->listPane() || window->listPane()->selectedRows().isEmpty())
            return;
        // The position is in viewport coordinates, so the viewport maps it; mapped by the view,
        // the menu would be off by the header's height.
        menu->popup(view->viewport()->mapToGlobal(pos));
    });
    return menu;
}
