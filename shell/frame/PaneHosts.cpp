/*
 * Fills the host structs through which the folder tree, the message list and the previews reach
 * the main window. The lambdas that capture the window ask it when they are called, so they give
 * its present state and need it to be alive. The tree's showFolderView callback leads to the two
 * folder view helpers, which switch ribbon pages, list panel, account page and IMAP actions
 * together. InstallInterimPreview builds a view on such a host and keeps it in g_interim, where
 * InterimPreviewOf finds it.
 */
#include "shell/frame/PaneHosts.h"

#include "core/FolderTree.h"
#include "shell/actions/ImapAccountPage.h"
#include "shell/actions/ImapActions.h"
#include "shell/actions/ImapCoordination.h"
#include "shell/actions/FlagActions.h"
#include "shell/app/MainTimers.h"
#include "shell/app/MessageHub.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/preview/InterimPreview.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>

namespace {

constexpr int kCalendarContentPage = 2; // "Kalender" of the navigation bar

QAction *windowAction(TfmBrisel *w, const char *name)
{
    return w->findChild<QAction *>(QString::fromLatin1(name));
}

void setActionVisible(TfmBrisel *w, const char *name, bool visible)
{
    if (QAction *a = windowAction(w, name))
        a->setVisible(visible);
}

// Shows or hides a ribbon page; a hidden page that was active gives way to the first page.
void setRibbonPage(TToolbarPager *pager, const char *name, bool visible)
{
    // A missing pager is treated like an unknown page name: the index is negative and nothing
    // changes.
    const int page = pager ? pager->pageIndex(QString::fromLatin1(name)) : -1;
    if (page < 0)
        return;
    if (!visible && pager->currentPage() == page)
        pager->setCurrentPage(0);
    pager->setPageVisible(page, visible);
}

void showImapFolderView(TfmBrisel *w, TTreeNode *node)
{
    TToolbarPager *pager = w->MenuPager;
    // PageImap is made visible first, because the code below may make it the current page.
    setRibbonPage(pager, "PageImap", true);
    setRibbonPage(pager, "PageFolder", false);
    const int imapPage = pager ? pager->pageIndex(QStringLiteral("PageImap")) : -1;
    // Level 0 is the account's root node; deeper nodes are folders within the account.
    const bool accountRoot = node->level() == 0;
    if (accountRoot) {
        if (pager && imapPage >= 0)
            pager->setCurrentPage(imapPage);
    } else if (pager && imapPage >= 0 && pager->currentPage() == imapPage) {
        // A folder only moves the user off the IMAP page; any other ribbon page that is current
        // stays.
        pager->setCurrentPage(0);
    }
    if (w->PnlList)
        w->PnlList->setVisible(!accountRoot);
    // An account root shows its account page in place of the list and the preview.
    ShowImapAccountPage(w, accountRoot);
    setActionVisible(w, "aImapRetrieveComplete", !accountRoot);
    setActionVisible(w, "aImapProperty", true);
}

// Sets every visibility that showImapFolderView touches, whatever was shown before, so it can
// follow an account root, an IMAP folder or another local folder alike.
void showLocalFolderView(TfmBrisel *w)
{
    TToolbarPager *pager = w->MenuPager;
    setRibbonPage(pager, "PageImap", false);
    setRibbonPage(pager, "PageFolder", true);
    if (w->PnlList)
        w->PnlList->setVisible(true);
    ShowImapAccountPage(w, false);
    setActionVisible(w, "aImapRetrieveComplete", false);
    setActionVisible(w, "aImapProperty", false);
}

// One view for the whole process. The pointer turns null when the view is destroyed, after which a
// new one can be installed.
QPointer<TInterimPreview> g_interim;

QLabel *statusField(TfmBrisel *w, int field)
{
    // Fields other than 1 and 2 give null, and clearStatus then does nothing.
    return field == 1 ? w->StatusLabel1 : field == 2 ? w->StatusLabel2 : nullptr;
}

} // namespace

TFolderTreeHost FolderTreeHostOf(TfmBrisel *w)
{
    TFolderTreeHost host;
    host.window = w;
    host.mailPageShown = [w] { return w->currentContentPage() == 0; };
    host.handle = [w] { return w->handle(); };
    host.startFailed = [w] { return w->startFailed(); };
    host.clearStatus = [w](int field) {
        if (QLabel *label = statusField(w, field))
            label->clear();
    };
    host.showMailPage = [w](const QString &caption) {
        // The page is switched only when another one is shown; the tab's caption is set in either
        // case.
        if (w->currentContentPage() != 0)
            w->SetContentPage(0);
        if (w->PagerShow)
            w->PagerShow->setTabText(0, caption);
    };
    host.showFolderView = [w](TTreeNode *node, bool imap) {
        if (imap)
            showImapFolderView(w, node);
        else
            showLocalFolderView(w);
    };
    host.refreshActions = [w] {
        // Nothing is refreshed within this call: it raises the flag first and then asks for an
        // idle pass.
        w->ActionRefreshPending = true;
        w->requestIdle();
    };
    host.resetDeleteShortcuts = [w] { w->SetDeleteShortcuts(false); };
    host.imapFolderChange = [](TTreeNode *node) { return IMAP_FOLDER_CHANGE(node); };
    host.moveImapToLocal = [w](TTreeNode *source, TTreeNode *target) {
        TImapActions *imap = w->imapActions();
        // Without IMAP actions the move is reported as not done.
        return imap && imap->MoveToLocalFolder(source, target);
    };
    host.createCalendarPage = [w] { w->CreateContentPage(kCalendarContentPage); };
    return host;
}

TMailListHost MailListHostOf(TfmBrisel *w)
{
    TMailListHost host;
    host.window = w;
    host.setupColumns = [w] { w->SetupListColumns(); };
    host.resetDeleteShortcuts = [w] { w->SetDeleteShortcuts(false); };
    host.positionField = [w] { return w->StatusLabel2; };
    return host;
}

TPreviewHost PreviewHostOf(TfmBrisel *w)
{
    TPreviewHost host;
    host.window = w;
    // Panel, list and tree are read once, here, so a pane the window gets later is not seen by
    // this host.
    host.panel = w->PnlPreview;
    host.list = w->listPane();
    host.tree = w->treePane();
    host.handle = [w] { return w->handle(); };
    host.mayShow = [w] { return w->currentContentPage() == 0 && !w->listBusy(); };
    host.zoom = [w] { return w->zoom(); };
    host.applyZoom = [w] { w->ApplyZoom(); };
    host.zoomButton = [w] { return w->BtnZoom; };
    host.statusField = [w] { return w->StatusLabel1; };
    host.refreshActions = [w] {
        w->ActionRefreshPending = true;
        w->requestIdle();
    };
    // The hub is also fetched only once, and the lambda holds its pointer directly. Without a hub
    // onMessage is left unset.
    if (TMessageHub *hub = w->hub())
        host.onMessage = [hub](unsigned id, quintptr code, Platform::MessageHandler handler) {
            hub->on(id, code, std::move(handler));
        };
    host.markReadTimer = [w](bool on) {
        // Timers and flag actions are fetched anew on each call; while the window has none, the
        // call does nothing.
        if (TMainTimers *timers = w->timers())
            timers->TimerMailSetRead.setEnabled(on);
    };
    host.markRead = [w](TTreeNode *node, THeadersData *item) {
        if (TFlagActions *flags = w->flagActions())
            flags->MarkRead(node, item);
    };
    host.mailShown = [w](TTreeNode *node, THeadersData *item) {
        if (TFlagActions *flags = w->flagActions())
            flags->MailShown(node, item);
    };
    return host;
}

TInterimPreview *InstallInterimPreview(TfmBrisel *window)
{
    // While an interim view lives, a second call returns null and not that view; InterimPreviewOf
    // is the way to get it.
    if (!window || !window->PnlPreview || window->Preview || g_interim)
        return nullptr;
    auto *interim = new TInterimPreview(PreviewHostOf(window));
    // Stored before the view is shown, so InterimPreviewOf already finds it while show() and
    // showCurrent() run.
    g_interim = interim;
    interim->show();
    interim->showCurrent();
    return interim;
}

TInterimPreview *InterimPreviewOf(TfmBrisel *window)
{
    // The view is matched by its parent, so a window with another preview panel gets null.
    return g_interim && g_interim->parentWidget() == window->PnlPreview ? g_interim.data() : nullptr;
}
