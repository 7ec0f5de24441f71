/*
 * Installs the view, selection and help commands and the drop-down menus that offer them on the
 * ribbon, the status bar and the main menu. Actions are children of the window and are found by
 * object name, which lets a menu list commands that other code installs. For the symbol settings
 * the globals are the source: a setter changes the global, writes the ini file, and
 * UpdateMenuSymbol then carries the value to check marks and toolbars. A shared update function
 * enables the message commands as the list selection changes.
 */
#include "shell/actions/ViewCommands.h"

#include "contacts/page/ContactDialogs.h"
#include "core/FileTools.h"
#include "core/FolderTree.h"
#include "core/OnlineHelp.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/actions/ListSelection.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/list/MailListPane.h"
#include "shell/pages/NotesPage.h"
#include "shell/settings/SupportInfo.h"
#include "shell/settings/TfmXEDialogInfo.h"
#include "store/IdMessage.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/MessageParts.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {

// Holds the one hook that SetBrowserSelectAll fills and viewCmdSelectAll calls. Being a local
// static it exists from first use, so the hook can be set before any window is there. It is empty
// until then.
std::function<bool(QWidget *)> &viewCmdBrowserSelectAll()
{
    static std::function<bool(QWidget *)> selectAll;
    return selectAll;
}

// Finds direct children only, so an action must have the window itself as parent. The result is
// null for a name not installed, and callers have to test it.
QAction *viewCmdAction(TfmBrisel *w, const char *name)
{
    return w->findChild<QAction *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

QAction *viewCmdNew(TfmBrisel *w, const char *name, const QString &caption, bool checkable = false)
{
    auto *a = new QAction(caption, w);
    a->setObjectName(QString::fromLatin1(name));
    a->setCheckable(checkable);
    return a;
}

// A menu whose entries are the window's actions of those names, looked up each time it opens (a null
// name is a separator).
QMenu *viewCmdMenu(TfmBrisel *w, const char *objectName, const QString &title, std::vector<const char *> names,
                  std::function<void()> beforeShow = {})
{
    auto *menu = new QMenu(title, w);
    menu->setObjectName(QString::fromLatin1(objectName));
    // The fill waits until the menu opens, so actions installed after the menu still appear.
    // beforeShow runs first, to let the entries show current check marks and enabled states.
    QObject::connect(menu, &QMenu::aboutToShow, w, [w, menu, names, beforeShow] {
        if (beforeShow)
            beforeShow();
        // Clearing deletes the separators, which belong to the menu, but not the commands, which
        // belong to the window.
        menu->clear();
        // A name without an action is left out silently.
        for (const char *name : names) {
            if (!name)
                menu->addSeparator();
            else if (QAction *a = viewCmdAction(w, name))
                menu->addAction(a);
        }
    });
    return menu;
}

// The button does not take ownership of the menu, which stays a child of the window. With
// InstantPopup a click opens the menu at once, as the button has no action of its own.
QToolButton *viewCmdButton(QWidget *parent, const char *objectName, const QString &caption, QMenu *menu)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setText(caption);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

// Null without a list pane, without a current row (-1) or without a loaded list.
THeadersData *viewCmdItem(TfmBrisel *w)
{
    TMailListPane *pane = w->listPane();
    const int row = pane ? pane->currentRow() : -1;
    return row >= 0 && MailList ? MailList->item(row) : nullptr;
}

// The place in this list is the period number itself: it is compared with the folder's iIPeriod
// and passed to SetPeriod, so 3 means "3 Tage". Reordering the texts would change what the numbers
// mean.
const QStringList &viewCmdPeriods()
{
    static const QStringList c = {QStringLiteral("Alle"),   QStringLiteral("Heute"),  QStringLiteral("1 Tag"),
                                  QStringLiteral("3 Tage"), QStringLiteral("1 Woche"), QStringLiteral("4 Wochen")};
    return c;
}

// "Notiz erstellen": subject, HTML and text of the selected message go into a new note.
void viewCmdNote(TfmBrisel *w)
{
    THeadersData *item = viewCmdItem(w);
    TOrdnerData *data = OrdnerDataOf(MailList ? MailList->folder() : nullptr);
    if (!item || !data || !item->IndexEntry)
        return;
    TIdMessage msg;
    // A negative position has no stored record to load; msg then stays empty and the note still
    // gets its subject from the index.
    if (item->IndexEntry->Position >= 0)
        LoadMessageFromRecord(data, item->IndexEntry->Position, msg);
    const QString subject = item->IndexEntry->headerText(TMIdx::Subject);
    NewNoteFromMessage(w, subject, GetMessageHtmlText(msg), GetMessagePlainText(msg));
}

void viewCmdSelectAll(TfmBrisel *w)
{
    // While another window or dialog is active the command does nothing, so it cannot select in
    // the list behind it.
    if (QApplication::activeWindow() != w)
        return;
    // Without a focused widget every cast below gives null and nothing happens. The hook comes
    // last, for widgets that are none of the four known kinds.
    QWidget *focus = QApplication::focusWidget();
    if (auto *edit = qobject_cast<QLineEdit *>(focus))
        edit->selectAll();
    else if (auto *text = qobject_cast<QTextEdit *>(focus))
        text->selectAll();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        plain->selectAll();
    else if (auto *view = qobject_cast<QAbstractItemView *>(focus))
        view->selectAll();
    else if (focus && viewCmdBrowserSelectAll())
        viewCmdBrowserSelectAll()(focus);
}

} // namespace

// Replaces the earlier hook; an empty function switches it off. viewCmdSelectAll does not use the
// returned bool.
void SetBrowserSelectAll(std::function<bool(QWidget *)> selectAll)
{
    viewCmdBrowserSelectAll() = std::move(selectAll);
}

// Brings check marks and toolbars in line with the globals and changes no setting, so it can run
// at any time, as it does before the layout and text size menus open. Actions and pages that are
// not there are skipped.
void UpdateMenuSymbol(TfmBrisel *w)
{
    const struct { const char *name; int size; } sizes[] = {
        {"aSymbolStandard", 16}, {"aSymbolLarge", 24}, {"aSymbolVeryLarge", 32}};
    for (const auto &s : sizes)
        if (QAction *a = viewCmdAction(w, s.name))
            a->setChecked(SymbolSize == s.size);
    if (QAction *a = viewCmdAction(w, "aSymbolShowCaption"))
        a->setChecked(SymbolCaption);
    // Each of these actions carries its own size in the property "fontSize"; the one equal to the
    // current default size is checked.
    for (const char *name : {"avfSmaller", "avfNormal", "avfLarger"})
        if (QAction *a = viewCmdAction(w, name))
            a->setChecked(a->property("fontSize").toInt() == States.DefaultFontSize);
    if (TToolbarPager *pager = w->MenuPager)
        for (int i = 0; i < pager->pageCount(); ++i)
            if (QToolBar *bar = pager->page(i)) {
                bar->setIconSize(QSize(SymbolSize, SymbolSize));
                // Without "Textunterschrift" the caption stands beside the symbol, never gone: a bare
                // symbol names nothing, least of all in the bar's overflow menu.
                bar->setToolButtonStyle(SymbolCaption ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
            }
}

void SetSymbolSize(TfmBrisel *w, int size)
{
    // Any size other than 16 or 32 becomes 24, so 20 gives 24 and one of the three size entries
    // always matches.
    SymbolSize = size == 16 || size == 32 ? size : 24;
    // Only the file name is passed, so the global has to hold the new value before this call.
    WriteSymbolSettings(GetMainIniName());
    UpdateMenuSymbol(w);
}

void SetSymbolCaption(TfmBrisel *w, bool on)
{
    SymbolCaption = on;
    WriteSymbolSettings(GetMainIniName());
    UpdateMenuSymbol(w);
}

// Call it once per window, since each call creates a new set of actions. The pager and the main
// menu should exist by then: where one is missing, its entries are skipped and not added later.
void InstallViewCommands(TfmBrisel *w)
{
    auto *symbols = new QActionGroup(w);
    const struct { const char *name; const char *caption; int size; } sizes[] = {
        {"aSymbolStandard", "Standard", 16}, {"aSymbolLarge", "Groß", 24}, {"aSymbolVeryLarge", "Sehr groß", 32}};
    // The group is exclusive, so checking one size unchecks the others. The handler copies the
    // size because the table is gone when this function returns. It listens to triggered, which
    // setChecked does not emit, so UpdateMenuSymbol cannot call the setter again.
    for (const auto &s : sizes) {
        QAction *a = viewCmdNew(w, s.name, QString::fromUtf8(s.caption), true);
        symbols->addAction(a);
        QObject::connect(a, &QAction::triggered, w, [w, size = s.size] { SetSymbolSize(w, size); });
    }
    QAction *caption = viewCmdNew(w, "aSymbolShowCaption", QStringLiteral("Textunterschrift"), true);
    QObject::connect(caption, &QAction::triggered, w, [w](bool on) { SetSymbolCaption(w, on); });

    QAction *columns = viewCmdNew(w, "aColumnsShow", QStringLiteral("Spalten editieren"));
    QObject::connect(columns, &QAction::triggered, w, [w] {
        // In the detail view the dialog is not opened; otherwise the columns are stored only when
        // it returns true.
        if (!States.DetailView && ShowColumnsDialog(w->Mails, w))
            w->StoreListColumns();
    });

    QAction *note = viewCmdNew(w, "aMessage2Note", QStringLiteral("Notiz erstellen"));
    QObject::connect(note, &QAction::triggered, w, [w] { viewCmdNote(w); });
    QAction *all = viewCmdNew(w, "cSelectAll", QStringLiteral("Alle markieren"));
    QObject::connect(all, &QAction::triggered, w, [w] { viewCmdSelectAll(w); });

    QAction *help = viewCmdNew(w, "cHelp", QStringLiteral("Hilfe Online"));
    help->setToolTip(QStringLiteral("Hilfe im Web"));
    QObject::connect(help, &QAction::triggered, w, [] { ShowHelpTopic(0); });
    if (w->MenuPager)
        w->MenuPager->setHelpAction(help);
    QAction *web = viewCmdNew(w, "cBriselImWeb", QStringLiteral("Tolvar im Web"));
    QObject::connect(web, &QAction::triggered, w, [w] { OpenWebAddress(MakerHomepage(), w); });
    QAction *faq = viewCmdNew(w, "cFAQ", QStringLiteral("FAQ Online"));
    QObject::connect(faq, &QAction::triggered, w, [w] { OpenWebAddress(MakerHomepage() + QStringLiteral("/faq"), w); });
    QAction *info = viewCmdNew(w, "cInfo", QStringLiteral("Info über..."));
    QObject::connect(info, &QAction::triggered, w, [w] {
        TfmXEDialogInfo dialog(w);
        dialog.setSendButtonVisible(true);
        dialog.exec();
    });

    // The selection decides what the message commands offer.
    auto followed = std::make_shared<QPointer<QItemSelectionModel>>();
    // The function holds a shared pointer to itself, so that it can pass itself on as the callback
    // for selection changes. This ring keeps it alive after the installer has returned.
    auto update = std::make_shared<std::function<void()>>();
    *update = [w, columns, note, followed, update] {
        FollowListSelection(w->listPane(), columns, *followed, [update] {
            // The callback can still come after the function has been emptied, and calling an
            // empty std::function throws.
            if (*update)
                (*update)();
        });
        columns->setEnabled(!States.DetailView);
        note->setEnabled(viewCmdItem(w) != nullptr);
    };
    // Emptying the function breaks the ring, so its captures are freed, and it stops the callback
    // from touching actions that are being destroyed with the window.
    QObject::connect(columns, &QObject::destroyed, [update] { *update = nullptr; });
    if (TMailListPane *pane = w->listPane())
        QObject::connect(pane, &TMailListPane::selectedMailChanged, w, [update] { (*update)(); });
    (*update)();

    // The drop-downs of the ribbon's view page and the status bar's mark button.
    QMenu *columnMenu = viewCmdMenu(w, "PMColumn", QStringLiteral("Ansicht Spalten"),
                                   {"aDetailView", "aGroupView", nullptr, "aColumnsShow"}, [update] { (*update)(); });
    QMenu *layoutMenu = viewCmdMenu(w, "PMToolBarLayout", QStringLiteral("Fensterlayout"),
                                   {"cNoPreview", "cToggleFolderWindow", "aShowHeader", nullptr, "aSymbolStandard",
                                    "aSymbolLarge", "aSymbolVeryLarge", nullptr, "aSymbolShowCaption"},
                                   [w] { UpdateMenuSymbol(w); });
    QMenu *textMenu = viewCmdMenu(w, "PMTextSize", QStringLiteral("Textgröße"), {"avfSmaller", "avfNormal", "avfLarger"},
                                 [w] { UpdateMenuSymbol(w); });
    // None of these marking commands is created here; they may be installed after this call, as
    // the names are looked up at opening.
    QMenu *markMenu = viewCmdMenu(w, "PMMark", QStringLiteral("Kennzeichnen"),
                                 {"cSetFlagRead", "cSetFlagReadNo", "CSetFlagAnswer", "cSetFlagWeiter", nullptr,
                                  "cSetFlagReadAll", "cSetFlagReadNoAll"});
    auto *periodMenu = new QMenu(QStringLiteral("Zeitraum"), w);
    periodMenu->setObjectName(QStringLiteral("PMToolbarPeriod"));
    // The entries are made anew at each opening, because check mark and enabled state depend on
    // the folder selected at that moment. A folder with iIPeriod 1 shows "Heute" checked; without
    // a folder all entries are disabled.
    QObject::connect(periodMenu, &QMenu::aboutToShow, w, [w, periodMenu] {
        periodMenu->clear();
        const TOrdnerData *data = OrdnerDataOf(FolderTree ? FolderTree->selected() : nullptr);
        for (int p = 0; p < viewCmdPeriods().size(); ++p) {
            QAction *a = periodMenu->addAction(viewCmdPeriods().at(p), w, [w, p] {
                if (TMailListPane *pane = w->listPane())
                    pane->SetPeriod(p);
            });
            a->setObjectName(QStringLiteral("aPeriod%1").arg(p));
            a->setCheckable(true);
            a->setChecked(data && data->iIPeriod == p);
            a->setEnabled(data != nullptr);
        }
    });

    if (TToolbarPager *pager = w->MenuPager)
        if (QToolBar *view = pager->page(pager->pageIndex(QStringLiteral("PageView")))) {
            // In front: the page's single switches follow (and are in these menus as well).
            QAction *first = view->actions().value(0);
            // Inserting each time before the same action keeps the order of these lines: columns,
            // layout, text size, period, separator, then the old first action. On an empty page
            // first is null and Qt appends instead.
            view->insertWidget(first, viewCmdButton(view, "BtnColumn", QStringLiteral("Ansicht Spalten"), columnMenu));
            view->insertWidget(first, viewCmdButton(view, "BtnToolBarLayout", QStringLiteral("Fensterlayout"), layoutMenu));
            view->insertWidget(first, viewCmdButton(view, "BtnTextSize", QStringLiteral("Textgröße"), textMenu));
            view->insertWidget(first, viewCmdButton(view, "BtnPeriod", QStringLiteral("Zeitraum"), periodMenu));
            view->insertSeparator(first);
        }
    // A permanent widget sits at the right end of the status bar and is not covered by temporary
    // messages.
    if (QToolButton *mark = viewCmdButton(w->statusBar(), "BtnMark", QStringLiteral("Kennzeichnen"), markMenu))
        w->statusBar()->addPermanentWidget(mark);
    if (TToolbarPager *pager = w->MenuPager)
        if (QToolBar *extras = pager->page(pager->pageIndex(QStringLiteral("PageExtras")))) {
            extras->addSeparator();
            for (QAction *a : {help, faq, web, info})
                extras->addAction(a);
        }
    if (QMenu *main = w->PMMainMenu) {
        // Both message commands go to the top of the main menu, in this order; with an empty menu
        // they are appended.
        QAction *before = main->actions().value(0);
        main->insertAction(before, note);
        main->insertAction(before, all);
        // One "Hilfe" in the main menu: the update commands may have opened it already.
        QMenu *helpMenu = main->findChild<QMenu *>(QStringLiteral("PMHelp"), Qt::FindDirectChildrenOnly);
        QAction *first = nullptr;
        if (!helpMenu) {
            helpMenu = main->addMenu(QStringLiteral("Hilfe"));
            helpMenu->setObjectName(QStringLiteral("PMHelp"));
        } else {
            first = helpMenu->actions().value(0);
        }
        // In a menu that already has entries the four go before the first one; in a new menu first
        // is null and they are appended. Either way the help entries lead and the update commands
        // follow their separator.
        helpMenu->insertActions(first, {help, faq, web, info});
    }
    // Runs last, when the actions exist, so that the saved size and caption setting show from the
    // start.
    UpdateMenuSymbol(w);
}
