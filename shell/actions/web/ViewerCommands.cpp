/*
 * Carries out the main window's commands on the message being read: opening it in a page, saving
 * its HTML, searching it, and passing its text to the address book or a task. The views come from
 * the message page in front, else from the preview, while the header data comes from the current
 * row of the list. InstallViewerCommands makes the actions, spreads them over the menus and sets
 * the hooks for highlighting and "select all". viewerUpdate then decides what is enabled, on a new
 * selection, on a newly shown message and before a menu opens; opening, saving and copying test
 * their conditions once more when they run.
 */
#include "shell/actions/web/ViewerCommands.h"
#include "shell/actions/SenderActions.h"

#include "contacts/page/ContactDialogs.h"
#include "contacts/page/TfmMainContacts8.h"
#include "core/FindDialog.h"
#include "core/FolderTree.h"
#include "core/SystemTools.h"
#include "core/TextHtml.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "core/web/BrowserDocument.h"
#include "message/render/web/MessageDisplay.h"
#include "message/output/web/PrintJob.h"
#include "message/window/web/TfmMainFormEML.h"
#include "platform/IniFile.h"
#include "platform/web/WebView.h"
#include "shell/actions/MessageActions.h"
#include "transport/OnlineState.h"
#include "shell/actions/FlagActions.h"
#include "shell/actions/QuickSearch.h"
#include "shell/actions/ViewCommands.h"
#include "shell/actions/web/EditorOpeners.h"
#include "shell/base/SearchHits.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/list/MailListPane.h"
#include "shell/pages/CalendarPage.h"
#include "shell/pages/web/MessagePages.h"
#include "shell/preview/web/PreviewPane.h"
#include "shell/tree/FolderTreePane.h"
#include "store/MailIndex.h"
#include "store/MailList.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrinter>
#include <QSaveFile>
#include <QTabWidget>
#include <QTimer>
#include <QWebEnginePage>

using Platform::WebView;

namespace {

THeadersData *viewerItem(TfmBrisel *w)
{
    // A row of the pane is used as index into MailList. No pane, no current row (-1) or no list
    // gives null, which callers take as "nothing selected".
    TMailListPane *pane = w->listPane();
    const int row = pane ? pane->currentRow() : -1;
    return row >= 0 && MailList ? MailList->item(row) : nullptr;
}

// The text view of the message shown, and whether it is the page shown.
WebView *viewerTextView(TfmBrisel *w, bool *shown = nullptr)
{
    // The view is returned even when another tab is in front; callers that need the visible one
    // pass shown. Without a message both pointers stay null and shown becomes false.
    WebView *view = nullptr;
    QWidget *current = nullptr;
    if (TfmMainFormEML *eml = ActiveMessagePage(w)) {
        view = eml->EWBText;
        current = eml->pctexteml ? eml->pctexteml->currentWidget() : nullptr;
    } else if (w->Preview && w->Preview->currentItem()) {
        view = w->Preview->EWBText;
        current = w->Preview->pctext ? w->Preview->pctext->currentWidget() : nullptr;
    }
    // The view counts as shown when it is the tab's widget or lies anywhere inside it, so a panel
    // around the view does no harm.
    if (shown)
        *shown = view && current && (current == view || current->isAncestorOf(view));
    return view;
}

// Follows the same rules as viewerTextView, for the HTML view; ShownMessageView uses the two flags
// to choose between them.
WebView *viewerHtmlView(TfmBrisel *w, bool *shown = nullptr)
{
    WebView *view = nullptr;
    QWidget *current = nullptr;
    if (TfmMainFormEML *eml = ActiveMessagePage(w)) {
        view = eml->EWBMSHTML;
        current = eml->pctexteml ? eml->pctexteml->currentWidget() : nullptr;
    } else if (w->Preview && w->Preview->currentItem()) {
        view = w->Preview->EWBMSHTML;
        current = w->Preview->pctext ? w->Preview->pctext->currentWidget() : nullptr;
    }
    if (shown)
        *shown = view && current && (current == view || current->isAncestorOf(view));
    return view;
}

QString viewerSelection(WebView *view)
{
    // No view, no selection and a selection of blanks all give an empty string, so callers have
    // one case to test.
    return view && DocumentHasSelection(view) ? GetDocumentSelection(view).trimmed() : QString();
}

QString viewerBodyText(WebView *view)
{
    return view ? view->runScriptAndWait(QStringLiteral("document.body ? document.body.innerText : ''"), kBrowserWaitMs).toString()
                : QString();
}

QPointer<TFindDialog> &viewerFindDialog()
{
    // The pointer turns null when the window deletes the dialog, its child, and the next request
    // then makes a new one instead of using a dead one.
    static QPointer<TFindDialog> dialog;
    return dialog;
}

QAction *viewerAction(TfmBrisel *w, const char *name, const QString &caption)
{
    auto *a = new QAction(caption, w);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

void viewerAddrInBook(TfmBrisel *w)
{
    bool shown = false;
    const QString text = viewerSelection(viewerTextView(w, &shown));
    if (text.isEmpty())
        return;
    TfmMainContacts8 *contacts = ShowContactsWindow(false);
    if (!contacts)
        return;
    if (!fmXEDialogAddrBookFinder)
        fmXEDialogAddrBookFinder = new TfmXEDialogAddrBookFinder(contacts);
    TfmXEDialogAddrBookFinder *finder = fmXEDialogAddrBookFinder;
    // A new search first: criteria left from an earlier search would narrow this one.
    finder->aNeuExecute();
    finder->cbAddress->setEditText(text);
    // The page's search shows the finder; the search with the address starts as it opens.
    QTimer::singleShot(0, finder, [finder] { finder->aStartExecute(); });
    // Called after the timer is set: if this call runs an event loop of its own, the timer fires
    // inside it, while a timer started afterwards would wait until the finder is closed.
    contacts->cSearchExecute();
}

void viewerCopyToTask(TfmBrisel *w)
{
    THeadersData *item = viewerItem(w);
    // Status is tested for the bit of value 8: 9 (8 + 1) is refused, 7 (4 + 2 + 1) passes.
    // viewerUpdate greys the action by the same test, so change both together.
    if (!item || !item->IndexEntry || (item->IndexEntry->Status & 8))
        return;
    WebView *view = viewerTextView(w);
    QString notes = viewerSelection(view);
    if (notes.isEmpty())
        notes = viewerBodyText(view);
    AddToDoFromMessage(w, HeaderBytesToText(item->IndexEntry->text(TMIdx::From)).trimmed(), notes);
}

void viewerPageSetup(TfmBrisel *w)
{
    QPrinter printer(QPrinter::HighResolution);
    // The printer object only carries the layout into the dialog and back. Without a valid stored
    // layout the dialog starts from the printer's own, and cancelling leaves the stored one
    // untouched.
    if (PrintPageLayout().isValid())
        printer.setPageLayout(PrintPageLayout());
    QPageSetupDialog dialog(&printer, w);
    dialog.setWindowTitle(QStringLiteral("Seite einrichten"));
    if (dialog.exec() == QDialog::Accepted)
        SetPrintPageLayout(printer.pageLayout());
}

void viewerUpdate(TfmBrisel *w)
{
    // Only the window's direct children are searched, so an action of the same name deeper down,
    // in a page for instance, is not switched by mistake. Names not found are skipped.
    auto set = [w](const char *name, bool on) {
        if (QAction *a = w->findChild<QAction *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly))
            a->setEnabled(on);
    };
    const bool shown = ShownMessageView(w) != nullptr;
    bool htmlShown = false, textShown = false;
    viewerHtmlView(w, &htmlShown);
    // textShown is true only with a view that exists, so the selection test for the address book
    // may use the pointer as it is, and a hidden view is not asked.
    WebView *text = viewerTextView(w, &textShown);
    THeadersData *item = viewerItem(w);
    set("cOpenMail", item != nullptr);
    set("cSaveHTML", htmlShown);
    set("aViewSourceCode", shown);
    set("aFindDialog", shown);
    set("cPrintPageSetup", true);
    set("cSearchAddrInBook", textShown && DocumentHasSelection(text));
    set("cNotizCopyMail", textShown && item && item->IndexEntry && !(item->IndexEntry->Status & 8));
}

} // namespace

WebView *ShownMessageView(TfmBrisel *w)
{
    bool textShown = false;
    WebView *text = viewerTextView(w, &textShown);
    // The text view is asked first, then the HTML view. Null means that no message is shown or
    // that the tab in front holds neither; viewerUpdate greys the source and find commands by it.
    if (textShown)
        return text;
    bool htmlShown = false;
    WebView *html = viewerHtmlView(w, &htmlShown);
    return htmlShown ? html : nullptr;
}

void OpenMailInWindow(TfmBrisel *w)
{
    TMailListPane *pane = w->listPane();
    THeadersData *item = viewerItem(w);
    if (!pane || !item || pane->busy() || (w->treePane() && w->treePane()->busy()))
        return;
    TTreeNode *folder = MailList->folder();
    // The list can hold search hits, so flags, fetching and opening work on the folder the hit
    // comes from, not on the folder listed. Without one nothing is opened or marked.
    TTreeNode *source = SearchHitSource(folder, item);
    if (!source)
        return;
    // Opened is read, at once, whether or not the preview shows it (a mailbox is told too).
    if (TFlagActions *flags = w->flagActions())
        flags->MarkRead(source, item);
    const TOrdnerData *data = OrdnerDataOf(source);
    // The index entry's position goes before the item's own. It is read before the fetch starts
    // and not again: with -1 the fetch may begin, but the last test fails and this call opens no
    // page. Position 0 is valid and opens one.
    const qint32 position = item->IndexEntry ? item->IndexEntry->Position : item->Position;
    if (data && data->bImap && position == -1 && w->Preview && IsOnline(true))
        w->Preview->StartImapFetch(source, item);
    // Outbox and drafts are decided before the position is tested, as their messages go to the
    // editor rather than to a page.
    if (source == NodeOutbox || source == NodeDrafts) {
        EditStoredMail(w, true);
        return;
    }
    if (position >= 0)
        ShowMailInPage(w, source, item);
}

bool SaveMessageHtml(TfmBrisel *w)
{
    bool shown = false;
    WebView *view = viewerHtmlView(w, &shown);
    THeadersData *item = viewerItem(w);
    // Only an HTML view in front is saved. False also stands for an empty document, a cancelled
    // dialog and a failed write; only the last one shows a message.
    if (!view || !shown)
        return false;
    const QString html = WithoutPicturePolicy(GetBrowserHTML(view));
    if (html.isEmpty())
        return false;
    const QString subject = item && item->IndexEntry ? item->IndexEntry->headerText(TMIdx::Subject) : QString();
    TMySaveDialog dialog(w);
    dialog.setWindowTitle(QStringLiteral("HTML-Nachricht"));
    dialog.setNameFilter(QStringLiteral("HTML-Datei (*.html *.htm)"));
    dialog.setDefaultSuffix(QStringLiteral("html"));
    PrepareMailSaveDialog(dialog, subject);
    if (dialog.exec() != QDialog::Accepted || dialog.fileName().isEmpty())
        return false;
    const QString path = dialog.fileName();
    QSaveFile file(path);
    const QByteArray bytes = html.toUtf8();
    // The count compared is bytes, not characters: "ü" is one character but two bytes in UTF-8.
    // QSaveFile replaces the target only in commit, so a failure before that leaves an older file
    // as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        NkDlg::Msg(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(path), MsgDlgType::Error, mbOK);
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    // Reached only after a successful save, so a cancelled or failed one does not move the
    // remembered folder. Upper and lower case count as equal: going from "C:/Mail" to "c:/mail"
    // writes no settings.
    if (folder.compare(States.PathInsertText, Qt::CaseInsensitive) != 0) {
        States.PathInsertText = folder;
        if (OptionsIni) {
            OptionsIni->writeString(CurrentUser, QStringLiteral("Path Insert Text"), folder);
            OptionsIni->updateFile();
        }
    }
    return true;
}

TFindDialog *MessageFindDialog(TfmBrisel *w)
{
    QPointer<TFindDialog> &dialog = viewerFindDialog();
    if (!dialog) {
        dialog = new TFindDialog(w);
        dialog->setObjectName(QStringLiteral("FindDialog1"));
        // "Weitersuchen" marks every hit of the view shown.
        QObject::connect(dialog, &TFindDialog::findNext, w, [w] {
            // Dialog and view are fetched at each search, so the one dialog follows the user from
            // tab to tab and from message to message.
            TFindDialog *d = viewerFindDialog();
            int flags = 0;
            if (d->matchCase())
                flags |= wbfMatchCase;
            if (d->wholeWord())
                flags |= wbfWholeWord;
            WBHighlightText(ShownMessageView(w), d->findText(), 0, flags);
        });
    }
    return dialog;
}

void InstallViewerCommands(TfmBrisel *w)
{
    SetMessageHighlighter([](TfmBrisel *window, const QString &text) {
        WBHighlightText(ShownMessageView(window), text, 0, 0);
    });
    SetBrowserSelectAll([](QWidget *focus) {
        // The focus usually sits on an inner widget of the web view, so the parents are climbed
        // until the view is found. False tells the caller that no web view was concerned.
        for (QWidget *p = focus; p; p = p->parentWidget())
            if (auto *view = qobject_cast<WebView *>(p)) {
                view->page()->triggerAction(QWebEnginePage::SelectAll);
                return true;
            }
        return false;
    });

    QAction *open = viewerAction(w, "cOpenMail", QStringLiteral("Öffnen im neuen Fenster"));
    QObject::connect(open, &QAction::triggered, w, [w] { OpenMailInWindow(w); });
    QAction *saveHtml = viewerAction(w, "cSaveHTML", QStringLiteral("HTML-Nachricht"));
    QObject::connect(saveHtml, &QAction::triggered, w, [w] { SaveMessageHtml(w); });
    QAction *source = viewerAction(w, "aViewSourceCode", QStringLiteral("Quelltext anzeigen"));
    QObject::connect(source, &QAction::triggered, w, [w] { WBViewSource(ShownMessageView(w)); });
    QAction *find = viewerAction(w, "aFindDialog", QStringLiteral("In Nachricht suchen..."));
    QObject::connect(find, &QAction::triggered, w, [w] {
        TFindDialog *dialog = MessageFindDialog(w);
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    });
    QAction *inBook = viewerAction(w, "cSearchAddrInBook", QStringLiteral("Im Adressbuch"));
    QObject::connect(inBook, &QAction::triggered, w, [w] { viewerAddrInBook(w); });
    QAction *toTask = viewerAction(w, "cNotizCopyMail", QStringLiteral("In neue Aufgabe kopieren"));
    QObject::connect(toTask, &QAction::triggered, w, [w] { viewerCopyToTask(w); });
    QAction *setup = viewerAction(w, "cPrintPageSetup", QStringLiteral("Einrichten"));
    QObject::connect(setup, &QAction::triggered, w, [w] { viewerPageSetup(w); });

    // The address popup of the preview's header lines: the sender's commands.
    auto *popup = new QMenu(w);
    popup->setObjectName(QStringLiteral("PMAddrPopup"));
    // The popup is filled anew each time it opens, so sender commands created later are found too.
    // Clearing does not delete the actions, because the window owns them and not the menu.
    QObject::connect(popup, &QMenu::aboutToShow, w, [w, popup] {
        popup->clear();
        for (const char *name : {"cAddAddr", "cCopyAddress", "cToWhitelist", "cToJunkList", "cBlockAbsAdd", "cAddRules"})
            if (QAction *a = w->findChild<QAction *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly))
                popup->addAction(a);
        popup->addSeparator();
        popup->addAction(w->findChild<QAction *>(QStringLiteral("cSearchAddrInBook"), Qt::FindDirectChildrenOnly));
        popup->addAction(w->findChild<QAction *>(QStringLiteral("cNotizCopyMail"), Qt::FindDirectChildrenOnly));
        UpdateSenderActions(w);
        viewerUpdate(w);
    });
    if (TPreviewPane *p = w->Preview)
        for (QLabel *label : {p->HeaderLFrom, p->HeaderLTo, p->HeaderLCC})
            if (label) {
                // Without this policy the label sends no request signal. The position arrives in
                // label coordinates and the popup needs screen ones: a click at (5, 3) in a label
                // at (200, 100) opens it at (205, 103).
                label->setContextMenuPolicy(Qt::CustomContextMenu);
                QObject::connect(label, &QWidget::customContextMenuRequested, popup,
                                 [popup, label](const QPoint &pos) { popup->popup(label->mapToGlobal(pos)); });
            }

    // Menus: output commands with the output, the others in a menu of their own.
    QMenu *output = w->findChild<QMenu *>(QStringLiteral("PMOutput"));
    // InstallMessageOutput adds its menu of this name without looking for one, so it has to run
    // before this function; otherwise the window would get two "Ausgabe" menus.
    if (!output && w->PMMainMenu) {
        output = w->PMMainMenu->addMenu(QStringLiteral("Ausgabe"));
        output->setObjectName(QStringLiteral("PMOutput"));
    }
    if (output) {
        output->addSeparator();
        for (QAction *a : {saveHtml, source, setup})
            output->addAction(a);
    }
    if (w->PMMainMenu) {
        QMenu *message = w->PMMainMenu->addMenu(QStringLiteral("Nachricht"));
        message->setObjectName(QStringLiteral("PMMessage"));
        for (QAction *a : {open, find, inBook, toTask})
            message->addAction(a);
        // Selecting text in a view triggers none of the signals connected here, so commands that
        // depend on a selection get their state as the menu opens.
        QObject::connect(message, &QMenu::aboutToShow, w, [w] { viewerUpdate(w); });
    }
    if (QMenu *list = w->findChild<QMenu *>(QStringLiteral("PMMails"))) {
        // The open command goes to the top. In an empty menu value(0) is null, and insertAction
        // then simply appends.
        list->insertAction(list->actions().value(0), open);
        QObject::connect(list, &QMenu::aboutToShow, w, [w] { viewerUpdate(w); });
    }
    if (TMailListPane *pane = w->listPane())
        QObject::connect(pane, &TMailListPane::selectedMailChanged, w, [w] { viewerUpdate(w); });
    if (w->Preview)
        QObject::connect(w->Preview, &TPreviewPane::messageShown, w, [w] { viewerUpdate(w); });
    // New actions start enabled, so the first state is set here without waiting for a signal.
    viewerUpdate(w);
}
