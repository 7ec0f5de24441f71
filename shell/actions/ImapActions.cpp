/*
 * Runs the main window's IMAP work, started from the menu, the ribbon, the tree and hub messages.
 * InstallImapRoutes ties the engine and the tree to the window and has to run before TImapActions
 * is built, which looks up the disconnect action by name. Commands call the engine directly or
 * post WM_IMAPCOMMAND 204, which comes back through the hub to Synchronise. An expunge and a move
 * share one state, m_expunge: startExpunge sets it, the first 705 notes where the list went, and
 * the second 705, or a 209 once the threads have ended, passes it to expungeResult.
 */
#include "shell/actions/ImapActions.h"

#include "core/Translation.h"
#include "core/AccountTable.h"
#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/WindowMessages.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/list/MailListPane.h"
#include "shell/actions/ImapCoordination.h"
#include "shell/app/AlertWindow.h"
#include "shell/app/MessageHub.h"
#include "shell/actions/ReceiveSend.h"
#include "shell/tree/FolderTreePane.h"
#include "store/FolderTreeFile.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/OrdnerFile.h"
#include "store/TreeWalks.h"
#include "transport/SharpIDLEThread.h"
#include "transport/imap/IMAPConnection.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/imap/IMAPSync.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

using namespace Platform;

namespace {

TTreeNode *imapSelectedNode()
{
    return FolderTree ? FolderTree->selected() : nullptr;
}

bool isImapNode(const TTreeNode *node)
{
    const TOrdnerData *d = OrdnerDataOf(node);
    return d && d->bImap;
}

// The busy image: a turning arc while IMAP work runs; a click cuts the connection.
class TBusyImage : public QLabel
{
public:
    explicit TBusyImage(QWidget *parent) : QLabel(parent)
    {
        setObjectName(QStringLiteral("ImageAnimate"));
        setToolTip(QStringLiteral("Mausklick stoppt Verbindung"));
        setFixedSize(18, 18);
        setCursor(Qt::PointingHandCursor);
        m_timer.setInterval(80);
        // One step is 30 degrees every 80 ms, so twelve steps make a full turn in just under a
        // second. The modulo keeps the angle between 0 and 330.
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }
    std::function<void()> clicked;
    void setAnimated(bool on)
    {
        if (on)
            m_timer.start();
        else
            m_timer.stop();
    }
    bool animated() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette().color(QPalette::Highlight), 2.5, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counterclockwise. The minus sign
        // therefore turns the arc clockwise: at m_angle 30 it starts at -480 and spans 4320, three
        // quarters of the circle.
        p.drawArc(rect().adjusted(3, 3, -3, -3), -m_angle * 16, 270 * 16);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // The callback is set after construction, so a press before that finds it empty and does
        // nothing.
        if (event->button() == Qt::LeftButton && clicked)
            clicked();
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

// What the tree walks of the shutdown and the suspend need of the IMAP engine.
class TImapEngineControl : public ImapConnectionControl
{
public:
    void stopWorker(TTreeNode *node) override { IMAPStopNodeWorker(node, true); }
    void disconnect(TTreeNode *node, bool wait) override
    {
        TIMAPConnection *c = OrdnerDataOf(node) ? OrdnerDataOf(node)->Connection : nullptr;
        if (!c)
            return;
        IMAPHandleDisconnectRequest(c);
        // BusyCount falls as the account's threads end. The wait stops there or at its limit of
        // 1000, so the caller cannot take a return as proof that the threads are gone;
        // freeConnection asks again for that reason.
        if (wait)
            waitWithMessages([c] { return c->BusyCount <= 0; }, 1000);
    }
    // The object goes only once its threads have ended; one that does not end is left, not freed under it.
    void freeConnection(TTreeNode *node) override
    {
        if (ImapThreadsEnded(node))
            IMAPFreeConnection(node);
    }
};

// Holds the control while the window lives; the tree walks find none once it has gone.
class TImapEngineTies : public QObject
{
public:
    explicit TImapEngineTies(TfmBrisel *window) : QObject(window)
    {
        SetImapConnectionControl(&m_control);
        SetIMAPMainWindow(window->handle());
    }
    // The control is a member of this object, so the global pointer has to be cleared here, before
    // the member is destroyed.
    ~TImapEngineTies() override { SetImapConnectionControl(nullptr); }

private:
    TImapEngineControl m_control;
};

} // namespace

void InstallImapRoutes(TfmBrisel *w)
{
    auto *ties = new TImapEngineTies(w); // also the connections' context
    auto *imapMenu = new QMenu(QStringLiteral("IMAP Konto aktivieren"), w);
    imapMenu->setObjectName(QStringLiteral("aImapConnect"));
    // Hidden until BuildImapConnectMenu finds at least one IMAP account.
    imapMenu->menuAction()->setVisible(false);
    // The main menu offers the accounts at its top (the receive-one menu goes above it later).
    if (w->PMMainMenu)
        w->PMMainMenu->insertMenu(w->PMMainMenu->actions().value(0), imapMenu);
    // Selecting an IMAP mailbox synchronises it once per run; an account root lists its mailboxes.
    if (TFolderTreePane *pane = w->treePane())
        QObject::connect(pane, &TFolderTreePane::folderChanged, ties, [](TTreeNode *node) {
            if (OrdnerDataOf(node) && OrdnerDataOf(node)->bImap)
                IMAP_FOLDER_CHANGE(node);
        });
    auto *disconnect = new QAction(QStringLiteral("Verbindung trennen"), w);
    disconnect->setObjectName(QStringLiteral("aIMAPDisConnect"));
    QObject::connect(disconnect, &QAction::triggered, ties, [] { IMAP_DISCONNECT(FolderTree ? FolderTree->selected() : nullptr); });
    if (QAction *sync = w->findChild<QAction *>(QStringLiteral("aImapReceiveshort")))
        QObject::connect(sync, &QAction::triggered, ties, [] {
            // Posted rather than called, so the synchronisation starts from the hub's 204 handler
            // after the click has been dealt with.
            if (TTreeNode *n = FolderTree ? FolderTree->selected() : nullptr)
                postMessage(findWindow(QStringLiteral("TfmBrisel")), WM_IMAPCOMMAND, 204, n);
        });
}

TImapActions::TImapActions(TfmBrisel *window) : QObject(window), m_window(window)
{
    // The order matters: UpdateActions finds the actions by the names install gives them, and the
    // 209 handler needs the busy image made there.
    install();
    installHandlers();
    UpdateActions();
}

TImapActions::~TImapActions() = default;

void TImapActions::install()
{
    TfmBrisel *w = m_window;
    QIcon syncIcon;
    if (QAction *shortSync = w->findChild<QAction *>(QStringLiteral("aImapReceiveshort")))
        syncIcon = shortSync->icon();
    // The window owns each action and the object name is its only key: UpdateActions looks it up
    // by that name, so a renamed action would stay disabled as it starts here.
    auto make = [w](const char *name, const QString &caption, const QIcon &icon = QIcon()) {
        auto *a = new QAction(icon, caption, w);
        a->setObjectName(QString::fromLatin1(name));
        a->setEnabled(false);
        return a;
    };
    QAction *receive = make("aImapReceive", QStringLiteral("Synchronisieren"), syncIcon);
    connect(receive, &QAction::triggered, this, [] {
        if (TTreeNode *n = imapSelectedNode())
            postMessage(findWindow(QStringLiteral("TfmBrisel")), WM_IMAPCOMMAND, 204, n);
    });
    // One sync symbol: the other two read as their captions beside it.
    QAction *all = make("aImapSyncAll", QStringLiteral("Alle synchronisieren"));
    connect(all, &QAction::triggered, this, [this] { SyncAll(); });
    QAction *newSync = make("aImapNewSync", QStringLiteral("Synchronisieren und  komprimieren"));
    connect(newSync, &QAction::triggered, this, [this] { NewSync(); });
    QAction *retrieve = make("aImapRetrieveComplete", QStringLiteral("Mail empfangen"));
    connect(retrieve, &QAction::triggered, this, [this] { RetrieveComplete(); });
    QAction *property = make("aImapProperty", QStringLiteral("Eigenschaften"));
    connect(property, &QAction::triggered, this, [this] { Property(); });
    // The disconnect action comes from the routes; the ribbon's short form "Trennen" does the same.
    QAction *disconnect = w->findChild<QAction *>(QStringLiteral("aIMAPDisConnect"));
    QAction *cut = make("aIMAPDisConnectShort", QStringLiteral("Trennen"));
    if (disconnect)
        connect(cut, &QAction::triggered, disconnect, &QAction::trigger);

    // The ribbon's IMAP page holds them all.
    if (w->MenuPager) {
        QToolBar *page = w->MenuPager->addPage(QStringLiteral("PageImap"), QStringLiteral("IMAP"));
        for (QAction *a : {receive, all, newSync, retrieve})
            page->addAction(a);
        page->addSeparator();
        page->addAction(cut);
        page->addAction(property);
        // With a count of 1 the new page is the only one, and there is no other page whose button
        // style it could take over.
        if (w->MenuPager->pageCount() > 1)
            page->setToolButtonStyle(w->MenuPager->page(0)->toolButtonStyle());
    }

    auto *image = new TBusyImage(w->statusBar());
    image->clicked = [] { IMAP_DISCONNECT(imapSelectedNode()); };
    image->hide();
    w->statusBar()->addPermanentWidget(image);
    // Kept as a QLabel, but SetBusy casts it back to TBusyImage with a static_cast, so nothing
    // else may be stored here.
    m_busyImage = image;

    if (TFolderTreePane *tree = w->treePane())
        connect(tree, &TFolderTreePane::folderChanged, this, [this](TTreeNode *) { UpdateActions(); });
    if (TMailListPane *list = w->listPane())
        connect(list, &TMailListPane::selectedMailChanged, this, [this](TTreeNode *, int, qint32) { UpdateActions(); });
}

void TImapActions::UpdateActions()
{
    TTreeNode *node = imapSelectedNode();
    const bool imap = isImapNode(node);
    const bool mailbox = IsImapMailboxNode(node);
    // Fetching a single mail needs more than a selected mailbox: the list must already show this
    // same node and have a current row. While the list still holds the former folder, or its
    // current row is -1, aImapNewSync is on but aImapRetrieveComplete stays off.
    const bool item = mailbox && MailList && MailList->folder() == node && m_window->listPane()
                      && m_window->listPane()->currentRow() >= 0;
    const struct
    {
        const char *name;
        bool on;
    } states[] = {
        {"aImapReceive", imap},          {"aImapSyncAll", imap},  {"aImapNewSync", mailbox},
        {"aImapRetrieveComplete", item}, {"aImapProperty", imap}, {"aIMAPDisConnect", imap},
        {"aIMAPDisConnectShort", imap},
    };
    for (const auto &s : states)
        if (QAction *a = m_window->findChild<QAction *>(QString::fromLatin1(s.name)))
            a->setEnabled(s.on);
}

void TImapActions::Synchronise(TTreeNode *node)
{
    if (!isImapNode(node))
        return;
    // The preview drops its record of the shown mail before the synchronisation starts, for an
    // account root as well as for a mailbox.
    if (TImapPreview *preview = ImapPreview())
        preview->ForgetShownMail();
    if (node->level() == 0)
        SyncAll();
    else
        IMAP_SYNC_FOLDER(node, true, true);
}

void TImapActions::SyncAll()
{
    TFolderTreePane *tree = m_window->treePane();
    if (!tree || !isImapNode(imapSelectedNode()))
        return;
    // The flag covers this one OrdnerClick, which handles the selected node again although the
    // selection has not changed. It is taken back at once, so later clicks run without a forced
    // reload.
    tree->ForcedReload = true;
    tree->OrdnerClick();
    tree->ForcedReload = false;
}

// Empties the mailbox locally and loads it again. The steps go from the users of the data to the
// data itself: worker, preview, list rows, counts, index, files, and only then the new
// synchronisation. False means that it stopped before anything was cleared, or that the
// synchronisation did not start.
bool TImapActions::NewSync()
{
    TTreeNode *node = imapSelectedNode();
    TOrdnerData *data = OrdnerDataOf(node);
    if (!IsImapMailboxNode(node) || !CheckOnline(false))
        return false;
    // The cache files may only go once no thread of the account works on them.
    IMAPStopNodeWorker(node, true);
    const TIMAPConnection *c = OrdnerDataOf(GetRootNode(node))->Connection;
    // Without a connection, or with BusyCount at 0, there is nothing to wait for. Otherwise the
    // threads get up to 5000 to end, and afterwards the node must still be in the tree and still
    // be selected, since both can change during the wait and the steps below would then clear the
    // wrong folder.
    if (c && c->BusyCount > 0 && (!ImapThreadsEnded(node, 5000) || !NodeInTree(node) || FolderTree->selected() != node))
        return false;
    if (TImapPreview *preview = ImapPreview())
        preview->ClearPreview();
    // The rows and the preview refer to entries of the folder's index, so both have to let go of
    // them before FreeFolderIndex.
    if (MailList && MailList->folder() == node)
        MailList->model().clear();
    data->iCount = 0;
    data->iRead = 0;
    node->setText(data->sOrgText);
    FreeFolderIndex(data);
    // Only files of the mail folder: a store name never reaches outside it.
    const QString root = GetMailRootFolder();
    // An empty root or file name skips the removal, as the path would otherwise shrink to a bare
    // extension. A store named "box1" loses box1.ms1 and box1.idx under the root. The
    // synchronisation below runs in either case.
    if (!data->KeptOut && !root.isEmpty() && !data->sFileName.isEmpty())
        for (const char *ext : {".ms1", ".idx"}) {
            const QString path = root + data->sFileName + QString::fromLatin1(ext);
            if (isInsideFolder(path, root))
                QFile::remove(path);
        }
    return IMAP_SYNC_FOLDER(node, true, true);
}

void TImapActions::RetrieveComplete()
{
    TTreeNode *node = imapSelectedNode();
    TMailListPane *list = m_window->listPane();
    // The current row only means something for the folder the list shows, so a selected node that
    // the list has not followed yet is left alone.
    if (!node || !list || !MailList || MailList->folder() != node)
        return;
    THeadersData *item = MailList->item(list->currentRow());
    if (!item)
        return;
    if (isImapNode(node)) {
        // The request to fetch again is recorded in the index entry, so an item without one cannot
        // be asked for. A local mail needs no such mark: clearing Loaded is enough to have it read
        // again.
        if (!item->IndexEntry)
            return;
        item->Loaded = false;
        item->Lines.clear();
        item->IndexEntry->Position = -3; // fetched from the server again
    } else {
        item->Loaded = false;
    }
    if (TImapPreview *preview = ImapPreview())
        preview->ForgetShownMail();
    postMessage(m_window->handle(), WM_MAINCOMMAND, 427);
}

void TImapActions::Property()
{
    TTreeNode *node = imapSelectedNode();
    if (!isImapNode(node))
        return;
    postMessage(findWindow(QStringLiteral("TfmIMAPAccount")), WM_IMAPDIALOG, 210, qintptr(node->level() > 0 ? 1 : 0));
}

bool TImapActions::IMAP_EXPUNGE_DIRECT()
{
    if (DeletingMails)
        return false;
    return startExpunge(imapSelectedNode(), QString());
}

bool TImapActions::MoveToLocalFolder(TTreeNode *source, TTreeNode *target)
{
    TOrdnerData *targetData = OrdnerDataOf(target);
    // The job takes its messages from the list's selection, so the source has to be the selected
    // node. An IMAP folder is no target, because the copies go into a local store file.
    if (source != imapSelectedNode() || !targetData || targetData->bImap || target == source)
        return false;
    // A password of the target is asked for here, not in the job.
    bool encrypted = false;
    QString path;
    if (!ResolveOrdnerFile(targetData, encrypted, path))
        return false;
    return startExpunge(source, targetData->sFileName);
}

bool TImapActions::startExpunge(TTreeNode *node, const QString &moveTarget)
{
    TMailListPane *list = m_window->listPane();
    // One expunge of the window at a time: its records stay with the connection until its result.
    if (m_expunge || !IsImapMailboxNode(node) || !list || !MailList || MailList->folder() != node)
        return false;
    IMAPEnsureConnection(node);
    // The connection belongs to the account's root node and serves all its mailboxes. It is looked
    // up after IMAPEnsureConnection, which may have just made it.
    TIMAPConnection *connection = OrdnerDataOf(GetRootNode(node))->Connection;
    if (!connection)
        return false;
    // Sent with 1 before the records are gathered. Both failing ways out below send the 0 that
    // belongs to it; on success it is left standing for the job's end.
    sendMessage(m_window->handle(), WM_MAINCOMMAND, 713, qintptr(1));
    Expunge job;
    job.node = node;
    job.records = SelectedImapRecords(list);
    job.moveTarget = moveTarget;
    if (job.records.empty()) {
        sendMessage(m_window->handle(), WM_MAINCOMMAND, 713, qintptr(0));
        return false;
    }
    // The connection gets its own copy of the records, while the job keeps one to compare with the
    // index in expungeResult. The counters start from 0, so an earlier job's numbers cannot enter
    // this job's report.
    connection->ExpungeRecords = job.records;
    connection->ExpungeMoveTarget = moveTarget;
    connection->ExpungeCopied = 0;
    connection->ExpungeRemoved = 0;
    // Set before 705 is posted and before the start, which can let messages run: the 705 handler
    // must find the job to note the entry the list moves on to.
    m_expunge = std::move(job);
    postMessage(m_window->handle(), WM_MAINCOMMAND, 705);
    // The start may wait for the account's running work, with messages flowing.
    m_expungeStarting = true;
    const bool started = IMAPStartExpunge(connection, node);
    m_expungeStarting = false;
    if (!started) {
        m_expunge.reset();
        sendMessage(m_window->handle(), WM_MAINCOMMAND, 713, qintptr(0));
        return false;
    }
    return true;
}

// Finishes the running job and may only be called while m_expunge is set. The job is moved out and
// the member cleared first, so messages handled further down find no expunge pending. A node that
// has left the tree ends it there, before its pointer is used.
void TImapActions::expungeResult()
{
    const Expunge job = std::move(*m_expunge);
    m_expunge.reset();
    TMailListPane *list = m_window->listPane();
    if (!NodeInTree(job.node))
        return;
    if (!job.moveTarget.isEmpty()) {
        const TIMAPConnection *connection = OrdnerDataOf(GetRootNode(job.node))->Connection;
        TTreeNode *target = FolderTree ? FindNodeByFileName(FolderTree, job.moveTarget, false) : nullptr;
        const int copied = connection ? connection->ExpungeCopied.load() : 0;
        const int removed = connection ? connection->ExpungeRemoved.load() : 0;
        if (target && list && copied > 0)
            list->RecountFolder(target);
        // What stays on the server is said; a local copy already made stays too (nothing is lost either way).
        if (removed < int(job.records.size())) {
            QString text = QStringLiteral("Beim Verschieben konnten %1 von %2 Nachrichten nicht vom Server gelöscht werden; "
                                          "sie bleiben dort.")
                               .arg(int(job.records.size()) - removed)
                               .arg(job.records.size());
            if (copied > removed && target)
                text += QStringLiteral("\nIhre Kopien im Ordner \"%1\" bleiben erhalten.").arg(OrdnerDataOf(target)->sOrgText);
            // Not from inside the result: the job's thread waits for it.
            QTimer::singleShot(0, m_window, [text] { NkDlg::Msg(text, MsgDlgType::Error, mbOK); });
        }
    }
    if (!MailList || MailList->folder() != job.node || !list)
        return;
    TMailIndex *index = OrdnerDataOf(job.node)->MailIndex;
    // Only the messages the server let go: their entries left the index.
    std::vector<const TMIdx *> gone;
    // An entry counts as gone when its UID no longer leads to the same entry in the index. A
    // message the server kept still does, so its row stays. Without an index, every record that
    // has an entry counts as gone. The old pointers are compared here and not read.
    for (const TImapTempRecord9 &r : job.records)
        if (r.IndexEntry && (!index || index->FindEntryByUid(r.Uid) != r.IndexEntry))
            gone.push_back(r.IndexEntry);
    // The preview never keeps an item whose row goes.
    if (TImapPreview *preview = ImapPreview()) {
        const THeadersData *shown = preview->ShownItem();
        for (const TMIdx *e : gone)
            if (shown && shown->IndexEntry == e)
                preview->ClearPreview();
    }
    for (const TMIdx *e : gone)
        MailList->model().removeRowOf(e);
    // The message the start moved to is shown now that the list is free again. It is found by its
    // entry: the removal of the expunged rows may have taken the list's current row along, and moving
    // on once more would show (and mark read) a message the user never went to.
    int row = -1;
    // Suppose the rows are A, B, C, with B expunged and the list moved on to C in row 2. After the
    // removal C stands in row 1, and the search by entry finds it there. If the entry has gone
    // too, or none was noted, the list's current row is used, and with no current row the list
    // picks the next mail itself.
    if (job.movedTo && std::find(gone.begin(), gone.end(), job.movedTo) == gone.end())
        for (int r = 0; r < MailList->count() && row < 0; ++r)
            if (MailList->model().entryAt(r) == job.movedTo)
                row = r;
    if (row < 0)
        row = list->currentRow();
    if (row >= 0)
        list->SelectMailItem(row);
    else
        list->SelectNextMail();
    list->UpdateStatusBarCountMails();
}

void TImapActions::SetBusy(int value)
{
    auto *image = static_cast<TBusyImage *>(m_busyImage);
    // 0 already counts as busy; the display ends at -1 or any other negative value.
    const bool busy = value >= 0;
    if (QAction *sync = m_window->findChild<QAction *>(QStringLiteral("aImapReceiveshort")))
        sync->setEnabled(busy);
    image->setVisible(busy);
    image->setAnimated(busy);
    if (!busy)
        QApplication::restoreOverrideCursor();
}

void TImapActions::installHandlers()
{
    TMessageHub *hub = m_window->hub();
    hub->on(WM_IMAPCOMMAND, 209, [this](const Message &m) {
        SetBusy(int(m.value()));
        // The account's threads have all ended: an expunge that gave no result (no connection, a
        // refused command) must not leave deleting blocked.
        if (m.value() < 0 && m_expunge && !m_expungeStarting) {
            const TOrdnerData *root = NodeInTree(m_expunge->node) ? OrdnerDataOf(GetRootNode(m_expunge->node)) : nullptr;
            // A BusyCount above 0 means a thread of the account still runs and the result may yet
            // come, so the job stays. If the node has left the tree, root is null and
            // expungeResult merely clears the job.
            if (!root || !root->Connection || root->Connection->BusyCount <= 0) {
                if (DeletingMails)
                    sendMessage(m_window->handle(), WM_MAINCOMMAND, 713, qintptr(0));
                expungeResult();
            }
        }
        return 0;
    });
    hub->on(WM_IMAPCOMMAND, 211, [this](const Message &) {
        IMAP_EXPUNGE_DIRECT();
        return 0;
    });
    hub->onNode(WM_IMAPCOMMAND, 204, [this](TTreeNode *node, const Message &) -> MessageResult {
        Synchronise(node);
        return 0;
    });
    // 705 comes twice for an expunge: posted at its start (move on), sent after its result (the
    // expunged rows go; the selection stays where the start moved it).
    hub->on(WM_MAINCOMMAND, 705, [this](const Message &) {
        // For a running job movedOn tells the two messages apart: false on the first, which sets
        // it and moves on, true on the second, which brings the result. With no job pending, 705
        // simply selects the next mail.
        if (m_expunge && m_expunge->movedOn) {
            expungeResult();
            return 0;
        }
        if (m_expunge)
            m_expunge->movedOn = true;
        if (TMailListPane *list = m_window->listPane()) {
            list->SelectNextMail();
            // If no row is current after the move, movedTo stays null and expungeResult falls back
            // to the current row.
            if (m_expunge && MailList && list->currentRow() >= 0)
                m_expunge->movedTo = MailList->model().entryAt(list->currentRow());
        }
        return 0;
    });

    TfmBrisel *w = m_window;
    hub->on(WM_COPYDATA, CD_IMAPIDLE, [w](const Message &m) -> MessageResult {
        QString account, notice;
        // Only the text before the first NUL is used, so a terminator sent along with the data
        // does not become part of the message.
        TTreeNode *inbox = HandleImapIdleMessage(Platform::fromAnsi(m.bytes()).section(QChar(0), 0, 0), &account, &notice);
        if (!inbox)
            return 0;
        ShowNewMailAlert(account, notice);
        // The new mail is fetched through a posted 213, after this handler has answered the sender
        // with 1. A message that leads to no inbox is answered with 0.
        postMessage(w->handle(), WM_IMAPCOMMAND, 213, inbox);
        return 1;
    });
    hub->on(WM_IMAPCOMMAND, 203, [](const Message &) {
        IMAP_DISCONNECT(FolderTree ? FolderTree->selected() : nullptr);
        return 0;
    });
    hub->onNode(WM_IMAPCOMMAND, 213, [](TTreeNode *node, const Message &) -> MessageResult {
        IMAP_SYNC_FOLDER(node, false, false);
        return 0;
    });
    hub->on(WM_IMAPCOMMAND, 202, [](const Message &m) {
        IMAP_SYNC_FOLDER_INSERT(TMessageHub::liveNode(m));
        return 0;
    });
    hub->on(WM_IMAPCOMMAND, 208, [](const Message &m) {
        IMAP_FREE_CONNECTION(m.text());
        return 0;
    });
    hub->on(WM_IMAPCOMMAND, 218, [](const Message &m) -> MessageResult {
        const TIMAPRename *r = m.payload<TIMAPRename>();
        // A rename result can arrive after its node was removed, so the node is checked before its
        // data is touched.
        if (!r || !NodeInTree(r->Node) || !OrdnerDataOf(r->Node))
            return 0;
        TOrdnerData *d = OrdnerDataOf(r->Node);
        d->Mailbox = r->NewName;
        d->sOrgText = IMAPDisplayNameOf(r->NewName);
        r->Node->setText(d->sOrgText);
        // Written last, as the call gets only the node and so finds the new name in its data.
        IMAPWriteMailboxSettings(r->Node);
        return 0;
    });
    hub->onNode(WM_IMAPCOMMAND, 219, [](TTreeNode *node, const Message &) -> MessageResult {
        IMAPStartCheckLocalUIDs(node);
        return 0;
    });
    // Shared by 205, with new mail, and 687, without. Both record the time of the synchronisation;
    // they differ in whether the list is filled again or only the shown mail is refreshed.
    auto synced = [w](TTreeNode *node, bool newMail) -> MessageResult {
        if (!OrdnerDataOf(node))
            return 0;
        IMAPSetLastSync(GetAccountNameOfNode(node), OrdnerDataOf(node)->sOrgText, QDateTime::currentDateTime());
        TImapPreview *preview = ImapPreview();
        if (newMail) {
            // The tree's count follows what the synchronisation brought (read marks too), and the shown
            // list is filled again.
            sendMessage(w->handle(), WM_MAINCOMMAND, 712, node);
            // The message shown before the synchronisation comes back in place of the waiting page.
            const QString uid = NodeInTree(node) && OrdnerDataOf(node) ? OrdnerDataOf(node)->LastShownUid : QString();
            TMailListPane *list = w->listPane();
            int row = -1;
            if (list && MailList && MailList->folder() == node && !uid.isEmpty())
                for (int r = MailList->count() - 1; r >= 0 && row < 0; --r)
                    if (THeadersData *item = MailList->item(r); item && item->Uid == uid)
                        row = r;
            if (row >= 0) {
                // The preview has to forget the mail first, so that selecting the same message
                // again counts as a new one. When its row is not found, the preview is blanked,
                // but only if this mailbox is still selected.
                if (preview)
                    preview->ForgetShownMail();
                list->SelectMailItem(row);
            } else if (preview && FolderTree && FolderTree->selected() == node) {
                preview->BlankPreview();
            }
            if (fmAlertWindow && fmAlertWindow->hasNewEntries())
                postMessage(w->handle(), WM_MAINCOMMAND, 515);
        } else if (MailList && MailList->folder() == node && MailList->selection().hasSelection()) {
            if (preview)
                preview->ForgetShownMail();
            postMessage(w->handle(), WM_MAINCOMMAND, 427);
        } else if (preview && FolderTree && FolderTree->selected() == node) {
            preview->BlankPreview();
        }
        return 0;
    };
    hub->onNode(WM_IMAPCOMMAND, 205, [synced](TTreeNode *node, const Message &) { return synced(node, true); });
    hub->onNode(WM_IMAPCOMMAND, 687, [synced](TTreeNode *node, const Message &) { return synced(node, false); });
}

void TImapActions::BuildImapConnectMenu()
{
    QMenu *menu = m_window->findChild<QMenu *>(QStringLiteral("aImapConnect"));
    if (!menu)
        return;
    menu->clear();
    QStringList imap;
    for (const TKonto &k : Konten)
        if (k.ServerType == 1)
            imap << k.AccountName;
    imap.sort(Qt::CaseInsensitive);
    menu->menuAction()->setVisible(!imap.isEmpty());
    for (const QString &name : std::as_const(imap)) {
        QAction *a = menu->addAction(name);
        KeepUntranslated(a); // an account's name, looked up by its caption
        a->setData(3);
        // The action is both sender and captured pointer, so the connection ends with it when the
        // next build clears the menu.
        connect(a, &QAction::triggered, this, [this, a] { doActionMainIMAP(a->text()); });
        if (m_firstImapBuild)
            doActionMainIMAP(name);
    }
    // Cleared only after the loop, because doActionMainIMAP reads it for every account of the
    // first build.
    m_firstImapBuild = false;
}

void TImapActions::doActionMainIMAP(const QString &caption)
{
    // A menu text can carry a mnemonic mark: "&Work" has to become "Work" before the account is
    // looked up.
    const QString name = QString(caption).remove(QLatin1Char('&'));
    const int index = KontoIndex(name);
    if (index < 0 || !FolderTree)
        return;
    TKonto &k = Konten[size_t(index)];
    // The first build passes over accounts that are not included. A click goes on and includes the
    // account.
    if (m_firstImapBuild && !k.Include)
        return;
    k.Include = true;
    TTreeNode *node = FindKontoFolderNode(FolderTree, name, 0);
    if (node && m_firstImapBuild)
        return; // the start keeps its own selection
    if (!node) {
        // A missing account node is added from the local folders' node, or from the tree's first
        // node if there is none, and the tree is saved at once so that the new node outlasts this
        // run.
        TTreeNode *root = NodeLocalFolders ? NodeLocalFolders : FolderTree->getFirstNode();
        node = FindOrAddChildNode(FolderTree, root, name, true, name);
        if (node)
            SaveTreeToXml(FolderTree);
    }
    // Selected as a click selects it: the account page shows and the account connects.
    TFolderTreePane *pane = m_window->treePane();
    if (!node || !pane)
        return;
    // A node that is already selected needs no new selection, so the engine is called directly,
    // with the same call the folderChanged route makes.
    if (FolderTree->selected() == node)
        IMAP_FOLDER_CHANGE(node);
    else
        pane->selectNode(node);
}
