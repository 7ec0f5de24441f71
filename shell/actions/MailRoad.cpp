/*
 * Joins the main window to the timers, the receiving and sending code and the IMAP engine. The
 * constructor makes the timers and registers the IMAP control before it installs actions and
 * message handlers, because those use the timers. Menu clicks, timer hooks and hub messages meet
 * in the same few methods, while results of the IMAP engine come back as numbered messages that
 * update rows, tree and preview. The message on show is remembered by folder, position and UID
 * instead of by pointer, so that marking it read after a delay finds it again in a rebuilt list.
 */
#include "shell/actions/MailRoad.h"

#include "core/AccountTable.h"
#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/Protocol.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/tree/FolderTreePane.h"
#include "shell/app/AlertWindow.h"
#include "shell/actions/FlagActions.h"
#include "shell/actions/ImapActions.h"
#include "shell/actions/ImapCoordination.h"
#include "shell/list/MailListPane.h"
#include "shell/app/MessageHub.h"
#include "shell/actions/ReceiveSend.h"
#include "transport/accounts/TfmXESettingsAccount7.h"
#include "shell/actions/AccountActions.h"
#include "shell/actions/ActionsInstall.h"
#include "shell/actions/ArchiveActions.h"
#include "shell/actions/DeleteActions.h"
#include "shell/actions/ReceiveSendActions.h"
#include "shell/app/TrayIcon.h"
#include "calendar/CalDM.h"
#include "calendar/TfmXEDialogCalAlarm.h"
#include "store/TfmXEDialogMarkRememb.h"
#include "store/MailFolder.h"
#include "store/MailList.h"
#include "store/MailIndex.h"
#include "store/OrdnerFile.h"
#include "store/TreeWalks.h"
#include "transport/OnlineState.h"
#include "transport/SharpIDLEThread.h"
#include "transport/SharpSMTPThread.h"
#include "transport/imap/IMAPConnection.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/imap/IMAPSync.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QPointer>
#include <QTreeView>

using namespace Platform;

namespace {
// The bit that kind 4 of ApplyFlagKind toggles.
constexpr int kFollowUp = 0x10;
}

// Returns the new flags and stores nothing; the caller writes them to row, index or file. Kinds 1
// to 3 replace one another, so the result carries just the state asked for, and kind 0 clears it.
// An unknown kind gives the flags back unchanged.
int ApplyFlagKind(int flags, int kind)
{
    // Only the read, answered and forwarded state is replaced: the attachment, follow-up and
    // server-deleted bits describe the message, not what the user did with it.
    const int kept = flags & ~(msRead | msAnswered | msForwarded);
    switch (kind) {
    case 0:
        return kept;
    case 1:
        return kept | msRead;
    case 2:
        return kept | msAnswered;
    case 3:
        return kept | msForwarded;
    case 4:
        // Works on the full flags, not on kept, so the read state survives: 0x11 becomes 0x01, and
        // a second call makes it 0x11 again.
        return flags ^ kFollowUp;
    default:
        return flags;
    }
}

// What the tree walks of the shutdown and the suspend need of the IMAP engine.
class TRoadImapControl : public ImapConnectionControl
{
public:
    void stopWorker(TTreeNode *node) override { IMAPStopNodeWorker(node, true); }
    // Cuts the connection and, when asked to wait, gives its threads up to 1000 ms with messages
    // flowing. It returns nothing about the outcome, so a caller can't take the threads as ended.
    void disconnect(TTreeNode *node, bool wait) override
    {
        TIMAPConnection *c = OrdnerDataOf(node) ? OrdnerDataOf(node)->Connection : nullptr;
        if (!c)
            return;
        IMAPHandleDisconnectRequest(c);
        if (wait)
            waitWithMessages([c] { return c->BusyCount <= 0; }, 1000);
    }
    // The object goes only once its threads have ended; one that does not end is left, not freed under it.
    void freeConnection(TTreeNode *node) override
    {
        // This wait uses the default of ImapThreadsEnded, 30000 ms, and includes the disconnect.
        if (ImapThreadsEnded(node))
            IMAPFreeConnection(node);
    }
};

TMailRoad::TMailRoad(TfmBrisel *window) : QObject(window), m_window(window)
{
    // The hooks are the timers' view of the program. They look up actions and state when called,
    // so what is made or changed after this constructor still counts.
    TTimerHooks h;
    h.busy = [this] { return busy(); };
    h.appActive = [] { return QApplication::activeWindow() != nullptr; };
    // A missing action counts as disabled here, whereas in the next hook a missing toggle counts
    // as switched on.
    h.receiveAllEnabled = [window] {
        QAction *a = window->findChild<QAction *>(QStringLiteral("cPopThread"));
        return a && a->isEnabled();
    };
    h.autoReceiveChecked = [window] {
        QAction *a = window->findChild<QAction *>(QStringLiteral("aToggleTrayMenuOnline"));
        return !a || a->isChecked();
    };
    h.online = [] { return IsOnline(false); };
    // The window is restored first, so that the question does not come up over a minimised window.
    // Any answer but Yes leaves automatic receiving off.
    h.askReactivate = [window] {
        window->RestoreWindow();
        return NkDlg::Msg(QStringLiteral("Status ist Offline.\nDer automatische Empfang ist deaktiviert.\nSoll der "
                                         "automtische Empfang wieder aktiviert werden?"),
                          MsgDlgType::Information, mbYesNo)
            == mrYes;
    };
    h.startReceive = [this] { ReceiveAll(); };
    // The tray icon is made after the window (and not in every test): looked up when due.
    h.refreshTray = [window] {
        if (auto *tray = window->findChild<TTrayIcon *>(QStringLiteral("TrayIcon1"), Qt::FindDirectChildrenOnly))
            tray->Refresh();
    };
    h.markShownRead = [this] { MarkShownRead(); };
    h.remindersExist = [window] {
        const QString file = window->mailFile(QStringLiteral("remember.rb1"));
        return !file.isEmpty() && QFile::exists(file);
    };
    h.checkDueReminders = [window] { CheckDueReminders(window); };
    // "Öffnen" of a reminder changes the folder as a click on it does.
    SetReminderFolderSelect([guard = QPointer<TfmBrisel>(window)](TTreeNode *node) {
        // The callback is kept outside this object and may be called after the window is gone; the
        // guard then makes it answer false.
        return guard && guard->treePane() && guard->treePane()->selectNode(node);
    });
    h.terminating = [] { return ShuttingDown.load(); };
    // The calendar page does not exist yet: its data opened without a page.
    h.ensureCalendar = [] { EnsureCalDM(); };
    h.checkCalAlarms = [] {
        if (CalDM)
            CheckAlarms(*CalDM);
    };
    h.startImapIdle = [window] { CheckImapIdle(window->handle()); };
    // Must come before installActions and installHandlers, whose handlers use m_timers without
    // testing it.
    m_timers = std::make_unique<TMainTimers>(window, std::move(h));
    m_imapControl = std::make_unique<TRoadImapControl>();
    SetImapConnectionControl(m_imapControl.get());
    SetIMAPMainWindow(window->handle());
    installActions();
    installHandlers();
    m_imapActions = new TImapActions(window);
    m_flagActions = new TFlagActions(window, this);
}

TMailRoad::~TMailRoad()
{
    // Withdrawn before the members are destroyed, so that no tree walk reaches the control object
    // after its end.
    SetImapConnectionControl(nullptr);
    delete fmAlertWindow;
}

bool TMailRoad::busy() const
{
    // A widget that does not exist is not waiting. Both tree and list must show the wait cursor:
    // one alone does not count as busy.
    const auto waiting = [](QWidget *w) { return w && w->cursor().shape() == Qt::WaitCursor; };
    return waiting(m_window->Ordner) && waiting(m_window->Mails);
}

void TMailRoad::ApplyOptions()
{
    // setChecked does not emit triggered, so the toggle's handler in installActions does not run
    // from here; the timer is started explicitly below.
    if (QAction *a = m_window->findChild<QAction *>(QStringLiteral("aToggleTrayMenuOnline")))
        a->setChecked(States.ActivateInterval);
    m_timers->ApplyOptions();
    m_timers->StartTimer();
}

void TMailRoad::FirstIdle()
{
    m_timers->StartAtFirstIdle();
}

void TMailRoad::ReceiveAll()
{
    MAIN_RECEIVE(m_window->handle(), m_window, 0, QString());
}

void TMailRoad::ReceiveOne(const QString &accountName)
{
    // An account name that is not in the table, such as one deleted since, starts nothing.
    if (KontoIndex(accountName) >= 0)
        MAIN_RECEIVE(m_window->handle(), m_window, 2, accountName);
}

int TMailRoad::SendMailOutAll()
{
    return ::SendMailOutAll(m_window->handle());
}

void TMailRoad::SendAndReceive()
{
    ReceiveAll();
    SendMailOutAll();
}

// Called with the message now on show, or with no item when there is none. Each call cancels the
// pending read mark of the message before, so quick browsing marks nothing until one message stays
// long enough.
void TMailRoad::MailShown(TTreeNode *node, const THeadersData *item)
{
    m_timers->TimerMailSetRead.setEnabled(false);
    m_shownNode = node;
    // Without an item the position is -1 and the UID empty, a pair that MarkShownRead matches to
    // no row.
    m_shownPosition = item ? item->Position : -1;
    m_shownUid = item ? item->Uid : QString();
    // Bit 1 is the read mark: a message that has it needs no timer, nor does one in the outbox or
    // the drafts.
    if (item && !(item->Flags & 1) && node != NodeOutbox && node != NodeDrafts)
        m_timers->ArmMailSetRead();
}

// Runs when the read timer is due. Folder or list may have changed since MailShown, so the folder
// must still be selected, be the remembered one and be the one the list holds.
void TMailRoad::MarkShownRead()
{
    m_timers->TimerMailSetRead.setEnabled(false);
    if (!MailList || !FolderTree)
        return;
    TTreeNode *folder = FolderTree->selected();
    if (!folder || folder == NodeOutbox || folder != m_shownNode || MailList->folder() != folder)
        return;
    THeadersData *item = nullptr;
    for (int row = MailList->count() - 1; row >= 0 && !item; --row) {
        THeadersData *candidate = MailList->item(row);
        // The UID decides when there is one, as positions can shift; the position serves only for
        // messages without a UID. The test for 0 or more keeps the "nothing shown" value -1 from
        // matching a row that has no position either.
        if (candidate && (m_shownUid.isEmpty() ? candidate->Position == m_shownPosition && m_shownPosition >= 0
                                               : candidate->Uid == m_shownUid))
            item = candidate;
    }
    if (item)
        MarkRead(folder, item);
}

// Marks one message read in row, index and store. True means that it was marked locally; for IMAP
// the server's answer comes later and is not part of the result. False means that there was
// nothing to change or that the message can't be marked.
bool TMailRoad::MarkRead(TTreeNode *folder, THeadersData *item)
{
    TOrdnerData *data = OrdnerDataOf(folder);
    if (!data || !item || folder == NodeOutbox)
        return false;
    // The folder need not be the one on display; the view is refreshed only if it is.
    const bool listed = MailList && MailList->folder() == folder;
    if (data->bImap) {
        // The server's \Seen is what counts here: the local cache follows the store's result (215).
        if (item->Flags & msRead)
            return false;
        m_timers->TimerMailSetRead.setEnabled(false);
        item->Flags = quint16(ApplyFlagKind(item->Flags, 1));
        // The stores take the low byte of the 16-bit flags: 0x0111 is passed on as 0x11.
        const quint8 status = quint8(item->Flags & 0xff);
        // The row shows the mark at once; the cache file gets the byte when the server took it.
        if (TMailIndex *index = MailIndexOf(data); index && item->IndexEntry)
            index->SetEntryFlagsList({{item->IndexEntry->Position, status, item->Uid}});
        if (listed && item->IndexEntry)
            MailList->model().refreshEntry(item->IndexEntry);
        postMessage(m_window->handle(), WM_MAINCOMMAND, 426, folder);
        // Without a UID the message can't be named to the server, so the mark stays local.
        if (item->Uid.isEmpty())
            return true;
        // The request holds values, not the row, because it runs later, when the list may have
        // been rebuilt.
        TPIMAPStore store;
        store.Node = folder;
        store.Kind = 1;
        store.Records.push_back({item->Position, status, item->Uid});
        // Started from the event loop: the start waits for the account's running operation, which may
        // be the very fetch whose result is being shown.
        QTimer::singleShot(0, this, [folder, store] {
            // The folder may have been removed between queueing and running, so the tree is asked
            // before the pointer is used.
            if (!NodeInTree(folder) || !OrdnerDataOf(folder))
                return;
            IMAPEnsureConnection(folder);
            TOrdnerData *root = OrdnerDataOf(GetRootNode(folder));
            // A failed start is only logged. The local mark stays as it is, since MarkRead has
            // already returned true.
            if (!root || !root->Connection || !IMAPStartStoreFlags(root->Connection, folder, store))
                WriteLog(LogGeneral, QStringLiteral("IMAP"),
                         QStringLiteral("Gelesen-Markierung nicht gesendet: ") + OrdnerDataOf(folder)->sOrgText);
        });
        return true;
    }
    if (!IsMailNew(item) || item->Position < 0)
        return false; // answered or forwarded keep their status
    m_timers->TimerMailSetRead.setEnabled(false);
    item->Flags = quint16(item->Flags | msRead);
    // A position below 0 was refused above, because this call finds the message in the folder's
    // file by it.
    WriteMailFlags(data, {{item->Position, quint8(item->Flags & 0xff), item->Uid}});
    if (listed && item->IndexEntry)
        MailList->model().refreshEntry(item->IndexEntry);
    // The folder's counts again from its rows (132 would count one more message).
    postMessage(m_window->handle(), WM_MAINCOMMAND, 426, folder);
    return true;
}

// Fills the menus for receiving a single account from the account table. It clears them first, so
// it can be called again after each change of the accounts.
void TMailRoad::AddPopOneThreadMenu()
{
    QStringList pop3, imap;
    for (const TKonto &k : Konten)
        (k.ServerType == 1 ? imap : pop3) << k.AccountName;
    pop3.sort(Qt::CaseInsensitive);
    imap.sort(Qt::CaseInsensitive);
    // One more than the option says: with MaxMenuItems at 9, i runs from 0 to 9 and 10 names
    // appear. Names beyond that are left out.
    const int bound = States.MaxMenuItems + 1;
    auto fill = [this, bound](QMenu *menu, const QStringList &names) {
        if (!menu)
            return;
        menu->clear();
        for (int i = 0; i < names.size() && i < bound; ++i) {
            QAction *a = menu->addAction(names.at(i));
            connect(a, &QAction::triggered, this, [this, a] { doActionPopOneThread(a->text()); });
        }
    };
    fill(m_window->findChild<QMenu *>(QStringLiteral("PMReceiveOne1")), pop3);
    fill(m_window->findChild<QMenu *>(QStringLiteral("MenuPopThreadOne")), pop3);
    // Entry 4 of the tray menu offers the IMAP accounts too, after the POP3 ones.
    if (QMenu *tray = m_window->findChild<QMenu *>(QStringLiteral("PMMain")))
        if (QAction *entry = tray->actions().value(4); entry && entry->menu())
            fill(entry->menu(), pop3 + imap);
    BuildImapConnectMenu();
}

void TMailRoad::BuildImapConnectMenu()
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
    // With no IMAP account the entry is hidden instead of opening an empty submenu.
    menu->menuAction()->setVisible(!imap.isEmpty());
    for (const QString &name : std::as_const(imap)) {
        QAction *a = menu->addAction(name);
        a->setData(3);
        connect(a, &QAction::triggered, this, [this, a] { doActionMainIMAP(a->text()); });
        // At the first build the accounts are also run through doActionMainIMAP, which then
        // handles just those with Include set and no node yet.
        if (m_firstImapBuild)
            doActionMainIMAP(name);
    }
    // Cleared after the loop, since doActionMainIMAP reads it for each account; from now on a call
    // counts as the user's click.
    m_firstImapBuild = false;
}

void TMailRoad::doActionPopOneThread(const QString &caption)
{
    // Menu captions may carry "&" for the keyboard accelerator.
    const QString name = QString(caption).remove(QLatin1Char('&'));
    if (KontoIndex(name) >= 0)
        MAIN_RECEIVE(m_window->handle(), m_window, 2, name);
}

// Serves two callers: a click on an account in the connect menu, and the first build of that menu.
// m_firstImapBuild tells them apart.
void TMailRoad::doActionMainIMAP(const QString &caption)
{
    const QString name = QString(caption).remove(QLatin1Char('&'));
    const int index = KontoIndex(name);
    if (index < 0 || !FolderTree)
        return;
    TKonto &k = Konten[size_t(index)];
    // At the start an account that is not included stays out; a later click includes it.
    if (m_firstImapBuild && !k.Include)
        return;
    k.Include = true;
    TTreeNode *node = FindKontoFolderNode(FolderTree, name, 0);
    if (node && m_firstImapBuild)
        return; // the start keeps its own selection
    if (!node) {
        // The local folders node is the parent, or the tree's first node when there is none.
        TTreeNode *root = NodeLocalFolders ? NodeLocalFolders : FolderTree->getFirstNode();
        node = FindOrAddChildNode(FolderTree, root, name, true, name);
    }
    // Selected as a click selects it: the account page shows and the account connects.
    TFolderTreePane *pane = m_window->treePane();
    if (!node || !pane)
        return;
    // A node that is already selected brings no change of selection, so the request is made
    // directly. Otherwise the folderChanged handler from installActions makes it.
    if (FolderTree->selected() == node)
        IMAP_FOLDER_CHANGE(node);
    else
        pane->selectNode(node);
}

// Creates the actions and menus of receiving and sending and puts them into ribbon and main menu.
// They are found again by object name, so a menu has to exist before the step that looks it up.
void TMailRoad::installActions()
{
    TfmBrisel *w = m_window;
    auto make = [w](const char *name, const QString &caption, bool enabled) {
        auto *a = new QAction(caption, w);
        a->setObjectName(QString::fromLatin1(name));
        a->setEnabled(enabled);
        return a;
    };
    QAction *sendAll = make("cSendMailOutAll", QStringLiteral("Alle senden"), true);
    // Clicked with nothing to do, each says so (the timers' runs stay silent).
    connect(sendAll, &QAction::triggered, this, [this] {
        // The outbox is asked as well, because a result of 0 does not prove that it is empty; with
        // messages still waiting the box would be wrong.
        if (SendMailOutAll() == 0 && !OutboxHasMessages())
            NkDlg::Msg(QStringLiteral("Im Postausgang liegen keine Nachrichten zum Senden."), MsgDlgType::Information, mbOK);
    });
    QAction *both = make("cSendAndReceive", QStringLiteral("Alle empfangen \nund senden"), true);
    connect(both, &QAction::triggered, this, [this] {
        if (CheckAccountsExist())
            SendAndReceive();
    });
    QAction *toggle = make("aToggleTrayMenuOnline", QStringLiteral("Autom. Empfang"), true);
    toggle->setCheckable(true);
    toggle->setChecked(States.ActivateInterval);
    connect(toggle, &QAction::triggered, this, [this](bool on) {
        States.ActivateInterval = on;
        if (!on)
            m_timers->StopTimer();
        else if (!m_timers->TimerInterval.armed())
            m_timers->StartTimer();
    });
    // Both stay empty until AddPopOneThreadMenu fills them; message 128 triggers that.
    for (const char *name : {"PMReceiveOne1", "MenuPopThreadOne"}) {
        auto *menu = new QMenu(QStringLiteral("Einzeln Empfangen"), w);
        menu->setObjectName(QString::fromLatin1(name));
    }
    // On the ribbon's start page: the send actions beside "Alle empfangen", whose button drops down the
    // accounts to receive one by one.
    QAction *all = w->findChild<QAction *>(QStringLiteral("cPopThread"));
    if (QToolBar *start = w->MenuPager ? w->MenuPager->insertAfter(QStringLiteral("PageStart"), all, {sendAll, both}) : nullptr) {
        if (auto *button = qobject_cast<QToolButton *>(start->widgetForAction(all))) {
            button->setMenu(w->findChild<QMenu *>(QStringLiteral("PMReceiveOne1")));
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
    auto *imapMenu = new QMenu(QStringLiteral("IMAP Konto aktivieren"), w);
    imapMenu->setObjectName(QStringLiteral("aImapConnect"));
    // Hidden until BuildImapConnectMenu has found an IMAP account.
    imapMenu->menuAction()->setVisible(false);
    // The main menu offers the accounts one by one, before its closing entries.
    if (w->PMMainMenu) {
        // Both menus are inserted before the same entry and so keep this order. On an empty menu
        // it is null, and they are appended.
        QAction *first = w->PMMainMenu->actions().value(0);
        w->PMMainMenu->insertMenu(first, w->findChild<QMenu *>(QStringLiteral("MenuPopThreadOne")));
        w->PMMainMenu->insertMenu(first, w->findChild<QMenu *>(QStringLiteral("aImapConnect")));
    }
    if (QAction *all = w->findChild<QAction *>(QStringLiteral("cPopThread")))
        connect(all, &QAction::triggered, this, [this] {
            if (CheckAccountsExist()) // without an account: the offer of the account wizard
                ReceiveAll();
        });
    // Selecting an IMAP mailbox synchronises it once per run; an account root lists its mailboxes.
    if (TFolderTreePane *pane = w->treePane())
        connect(pane, &TFolderTreePane::folderChanged, this, [](TTreeNode *node) {
            if (OrdnerDataOf(node) && OrdnerDataOf(node)->bImap)
                IMAP_FOLDER_CHANGE(node);
        });
    QAction *disconnect = make("aIMAPDisConnect", QStringLiteral("Verbindung trennen"), true);
    connect(disconnect, &QAction::triggered, this, [] { IMAP_DISCONNECT(FolderTree ? FolderTree->selected() : nullptr); });
    if (QAction *sync = w->findChild<QAction *>(QStringLiteral("aImapReceiveshort")))
        connect(sync, &QAction::triggered, this, [] {
            // Posts 204 directly, without the FirstSync, NeedsSync and Active tests of
            // IMAP_FOLDER_CHANGE, so a mailbox can be synchronised as often as the user asks.
            if (TTreeNode *n = FolderTree ? FolderTree->selected() : nullptr)
                postMessage(findWindow(QStringLiteral("TfmBrisel")), WM_IMAPCOMMAND, 204, n);
        });
    new TReceiveSendActions(w);
    new TDeleteActions(w);
    new TArchiveActions(w);
    new TAccountActions(w);
    InstallMailActions(w);
}

// Connects the numbered messages to the methods above and to the IMAP functions. Several handlers
// get a tree node that was put into the message earlier; where the handler is not registered with
// onNode, the node is checked here before use.
void TMailRoad::installHandlers()
{
    TMessageHub *hub = m_window->hub();
    TfmBrisel *w = m_window;

    // ---- receive, timers, alert ----
    hub->on(WM_MAINCOMMAND, 639, [this](const Message &) {
        m_timers->StartTimer();
        return 0;
    });
    hub->on(WM_MAINCOMMAND, 128, [this](const Message &) {
        // The nodes of new accounts come before the menus: at the first build the menu code looks
        // for an account's node and would otherwise add and select one itself.
        TAccountActions::CreatePendingImapAccountNodes();
        AddPopOneThreadMenu();
        return 0;
    });
    hub->on(WM_MAINCOMMAND, 406, [this](const Message &) {
        m_timers->StopCalendarReminders();
        return 0;
    });
    hub->on(WM_MAINCOMMAND, 515, [](const Message &) {
        ShowAlertWindow();
        return 0;
    });

    // ---- sending ----
    hub->on(WM_COPYDATA, CD_OUTBOXRESULT, [](const Message &m) -> MessageResult {
        // The text ends at the first zero character; whatever follows it in the block is ignored.
        const QString text = Platform::fromAnsi(m.bytes()).section(QChar(0), 0, 0);
        // The number in wParam tells a reply to be processed from a text to be shown and logged.
        // Other values are ignored.
        if (m.wParam == 4) {
            HandleOutboxReply(text);
        } else if (m.wParam == 12 && !text.isEmpty()) {
            NkDlg::Msg(text, MsgDlgType::Information, mbOK);
            WriteLog(LogGeneral, QStringLiteral("SMIME OUTBOX FILE"), text);
        }
        return 0;
    });

    // ---- IMAP ----
    hub->on(WM_COPYDATA, CD_IMAPIDLE, [w](const Message &m) -> MessageResult {
        QString account, notice;
        TTreeNode *inbox = HandleImapIdleMessage(Platform::fromAnsi(m.bytes()).section(QChar(0), 0, 0), &account, &notice);
        // 0 tells the sender that no inbox belongs to the notice; 1 that it was taken up.
        if (!inbox)
            return 0;
        ShowNewMailAlert(account, notice);
        // Posted, because the sender of WM_COPYDATA is blocked until this handler returns, and
        // IMAP_SYNC_FOLDER waits before it starts.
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
        // If liveNode gives null, IMAP_SYNC_FOLDER_INSERT falls back to the selected node.
        IMAP_SYNC_FOLDER_INSERT(TMessageHub::liveNode(m));
        return 0;
    });
    hub->on(WM_IMAPCOMMAND, 208, [](const Message &m) {
        IMAP_FREE_CONNECTION(m.text());
        return 0;
    });
    hub->on(WM_IMAPCOMMAND, 218, [](const Message &m) -> MessageResult {
        const TIMAPRename *r = m.payload<TIMAPRename>();
        // The payload carries a plain node pointer, so the tree is asked before its data is
        // touched.
        if (!r || !NodeInTree(r->Node) || !OrdnerDataOf(r->Node))
            return 0;
        TOrdnerData *d = OrdnerDataOf(r->Node);
        d->Mailbox = r->NewName;
        // The display name has to follow the server name: IMAP_SYNC_FOLDER_INSERT compares it with
        // the mailbox list and would add the renamed mailbox a second time.
        d->sOrgText = IMAPDisplayNameOf(r->NewName);
        r->Node->setText(d->sOrgText);
        IMAPWriteMailboxSettings(r->Node);
        return 0;
    });
    hub->onNode(WM_IMAPCOMMAND, 219, [](TTreeNode *node, const Message &) -> MessageResult {
        IMAPStartCheckLocalUIDs(node);
        return 0;
    });
    // Common end of a synchronisation. It notes the time and then replaces the waiting page: by
    // the message shown before, by the selected one, or by an empty page when the folder is
    // selected but has no message to show.
    auto synced = [w](TTreeNode *node, bool newMail) -> MessageResult {
        if (!OrdnerDataOf(node))
            return 0;
        IMAPSetLastSync(GetAccountNameOfNode(node), OrdnerDataOf(node)->sOrgText, QDateTime::currentDateTime());
        TImapPreview *preview = ImapPreview();
        if (newMail) {
            // Sent, not posted, so that its handler has finished before the list is searched
            // below.
            sendMessage(w->handle(), WM_MAINCOMMAND, 129, node);
            // The message shown before the synchronisation comes back in place of the waiting page.
            const QString uid = NodeInTree(node) && OrdnerDataOf(node) ? OrdnerDataOf(node)->LastShownUid : QString();
            TMailListPane *list = w->listPane();
            int row = -1;
            // Searched only if the list shows this folder; a UID counts within its own mailbox and
            // could match a different message elsewhere.
            if (list && MailList && MailList->folder() == node && !uid.isEmpty())
                for (int r = MailList->count() - 1; r >= 0 && row < 0; --r)
                    if (THeadersData *item = MailList->item(r); item && item->Uid == uid)
                        row = r;
            if (row >= 0) {
                // Before the selection: otherwise the message would count as already on show and
                // the waiting page would stay.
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
    // 205 ends a synchronisation that brought new mail, 687 one that did not.
    hub->onNode(WM_IMAPCOMMAND, 205, [synced](TTreeNode *node, const Message &) { return synced(node, true); });
    hub->onNode(WM_IMAPCOMMAND, 687, [synced](TTreeNode *node, const Message &) { return synced(node, false); });
    hub->on(WM_IMAPCOMMAND, 215, [this](const Message &m) -> MessageResult {
        // The server's result for flags, such as the read mark queued by MarkRead. m_flagActions
        // is tested because the constructor sets it after the handlers are installed.
        if (const TPIMAPStore *store = m.payload<TPIMAPStore>(); store && m_flagActions)
            m_flagActions->FlagsStored(*store);
        return 0;
    });
}
