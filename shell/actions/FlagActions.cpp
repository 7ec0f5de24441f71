/*
 * Gives messages of the shown list their read, unread, answered, forwarded or follow-up mark, in
 * local folders and IMAP mailboxes. A command goes through SetFlagSelected or SetFlagAll, which
 * choose the path by the folder: SetFlag changes the rows and hands the flag bytes to the writer,
 * while IMAP_SET_FLAG changes the rows first and then starts a store job from the event loop. The
 * job's result returns as WM_IMAPCOMMAND 215 to FlagsStored, which writes the local cache or lets
 * flagsRefused put the earlier states back. Marking by viewing is separate: MailShown remembers
 * the message and arms a timer, and MarkShownRead finds the row again before MarkRead changes it.
 * The paths share the global MailList, so they first check that it still shows the folder they
 * mean.
 */
#include "shell/actions/FlagActions.h"

#include "core/FolderTree.h"
#include "core/ListViewGroups.h"
#include "core/Protocol.h"
#include "core/unitGlobal.h"
#include "platform/WindowMessages.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/list/MailListPane.h"
#include "shell/actions/ImapCoordination.h"
#include "shell/app/MainTimers.h"
#include "shell/app/MessageHub.h"
#include "store/FlagWriter.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/MailListModel.h"
#include "store/OrdnerFile.h"
#include "transport/imap/IMAPConnection.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/imap/IMAPSync.h"

#include <algorithm>

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSet>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

using namespace Platform;

namespace {

constexpr int kImageUnread = 159;
constexpr int kImageRead = 160;
constexpr int kImageAnswered = 36;
constexpr int kImageForwarded = 49;
constexpr int kImageFollowUp = 2;
constexpr int kImageNoCopy = 108; // a message with flags but without local copy
constexpr int kImageServerOnly = 45; // a new message without local copy
constexpr int kFollowUpBit = 0x10;

// The window becomes the direct parent, which actionOf relies on to find the action by name. It
// starts disabled; UpdateActions turns it on once there is a message it fits.
QAction *makeAction(TfmBrisel *w, const QString &name, const QString &caption)
{
    auto *a = new QAction(caption, w);
    a->setObjectName(name);
    a->setEnabled(false);
    return a;
}

// Null when the window has no direct child of that name; callers test for it.
QAction *actionOf(const TfmBrisel *w, const QString &name)
{
    return w->findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

// Index of the folder the list shows, which need not be the folder selected in the tree.
TMailIndex *listIndex()
{
    return MailList ? MailIndexOf(OrdnerDataOf(MailList->folder())) : nullptr;
}

// The UID a row is known by on the server; the row learns it from its entry when it has none yet.
QString uidOf(THeadersData *item)
{
    if (item->Uid.isEmpty() && item->IndexEntry)
        item->Uid = item->IndexEntry->textString(TMIdx::Uid);
    return item->Uid;
}

// The folder-file position of a row's message: a row made before its cache copy came in learns it
// from its entry.
qint32 positionOf(const THeadersData *item)
{
    // Unlike uidOf, this leaves the row unchanged. The result can still be negative: the message
    // then has no record in the folder file, and callers must not write one.
    if (item->Position < 0 && item->IndexEntry)
        return item->IndexEntry->Position;
    return item->Position;
}

} // namespace

// Translates a mark into the IMAP STORE item and its flag list. The SILENT forms ask the server
// not to send the new flags back. False means the mark has no server side: both outputs stay
// untouched and IMAP_SET_FLAG keeps the change local.
bool ImapStoreOperation(int kind, QByteArray &operation, QByteArray &flags)
{
    switch (kind) {
    case FlagUnread:
        operation = "-FLAGS.SILENT";
        flags = "\\Answered \\Deleted \\Seen";
        return true;
    case FlagRead:
        operation = "+FLAGS.SILENT";
        flags = "\\Seen";
        return true;
    // IMAP has no system flag for a forwarded message, so both marks reach the server as \Answered
    // and only the local byte tells them apart.
    case FlagAnswered:
    case FlagForwarded:
        operation = "+FLAGS.SILENT";
        flags = "\\Answered";
        return true;
    default:
        return false;
    }
}

// Kinds 0 to 3 exclude one another: marking an answered message read drops the answered bit. An
// unknown kind returns the flags unchanged.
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
        // A toggle on the full flags, so the read state survives: 0x10 becomes 0x00, and 0x00
        // becomes 0x10.
        return flags ^ kFollowUpBit;
    default:
        return flags;
    }
}

TFlagActions::TFlagActions(TfmBrisel *window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("FlagActions"));
    install();
    // The result of a store job arrives here. A message without a payload is ignored.
    window->hub()->on(WM_IMAPCOMMAND, 215, [this](const Message &m) -> MessageResult {
        if (const TPIMAPStore *store = m.payload<TPIMAPStore>())
            FlagsStored(*store);
        return 0;
    });
}

// Called before an explicit mark as well, so that a timer still running for the shown message does
// not turn a fresh "unread" back into read.
void TFlagActions::stopReadMark()
{
    if (TMainTimers *timers = m_window->timers())
        timers->TimerMailSetRead.setEnabled(false);
}

// Remembers the shown message and starts the wait before it counts as read. A null item only stops
// the timer and clears what was remembered; messages in the outbox and the drafts never arm it.
void TFlagActions::MailShown(TTreeNode *node, const THeadersData *item)
{
    stopReadMark();
    // Position and UID are kept instead of the row pointer, because the list may have been filled
    // again by the time MarkShownRead runs.
    m_shownNode = node;
    m_shownPosition = item ? item->Position : -1;
    m_shownUid = item ? item->Uid : QString();
    if (item && !(item->Flags & 1) && node != NodeOutbox && node != NodeDrafts)
        if (TMainTimers *timers = m_window->timers())
            timers->ArmMailSetRead();
}

void TFlagActions::MarkShownRead()
{
    stopReadMark();
    if (!MailList || !FolderTree)
        return;
    TTreeNode *folder = FolderTree->selected();
    // The folder remembered, the one selected and the one listed must still agree; after a folder
    // change the same position could belong to another message.
    if (!folder || folder == NodeOutbox || folder != m_shownNode || MailList->folder() != folder)
        return;
    THeadersData *item = nullptr;
    for (int row = MailList->count() - 1; row >= 0 && !item; --row) {
        THeadersData *candidate = MailList->item(row);
        // A known UID decides alone. Without one the position does, but only from 0 up: rows
        // without a local copy can share -1 and would match each other.
        if (candidate && (m_shownUid.isEmpty() ? candidate->Position == m_shownPosition && m_shownPosition >= 0
                                               : candidate->Uid == m_shownUid))
            item = candidate;
    }
    if (item)
        MarkRead(folder, item);
}

// True when the message was marked, false when there was nothing to do. The item may belong to a
// folder that is not on show; the model is refreshed only when it is.
bool TFlagActions::MarkRead(TTreeNode *folder, THeadersData *item)
{
    TOrdnerData *data = OrdnerDataOf(folder);
    if (!data || !item || folder == NodeOutbox)
        return false;
    const bool listed = MailList && MailList->folder() == folder;
    if (data->bImap) {
        // The server's \Seen is what counts here: the local cache follows the store's result (215).
        if (item->Flags & msRead)
            return false;
        stopReadMark();
        item->Flags = quint16(ApplyFlagKind(item->Flags, 1));
        // Only the low byte travels as the status; the index call below puts it under the entry's
        // higher bits, which stay as they are.
        const quint8 status = quint8(item->Flags & 0xff);
        // The row shows the mark at once; the cache file gets the byte when the server took it.
        if (TMailIndex *index = MailIndexOf(data); index && item->IndexEntry)
            index->SetEntryFlagsList({{item->IndexEntry->Position, (item->IndexEntry->Status & ~0xff) | status, item->Uid}});
        if (listed && item->IndexEntry)
            MailList->model().refreshEntry(item->IndexEntry);
        postMessage(m_window->handle(), WM_MAINCOMMAND, 426, folder);
        // Without a UID the server cannot be told which message is meant, so the mark ends here on
        // the local side.
        if (item->Uid.isEmpty())
            return true;
        TPIMAPStore store;
        store.Node = folder;
        store.Kind = 1;
        store.Records.push_back({item->Position, status, item->Uid});
        // Started from the event loop: the start waits for the account's running operation, which may
        // be the very fetch whose result is being shown.
        QTimer::singleShot(0, this, [folder, store] {
            // The folder is a plain pointer and may have left the tree before this turn of the
            // event loop, so it is looked up in the tree before its data is touched.
            if (!NodeInTree(folder) || !OrdnerDataOf(folder))
                return;
            IMAPEnsureConnection(folder);
            // The connection hangs on the account's root node, not on the mailbox itself.
            TOrdnerData *root = OrdnerDataOf(GetRootNode(folder));
            if (!root || !root->Connection || !IMAPStartStoreFlags(root->Connection, folder, store))
                WriteLog(LogGeneral, QStringLiteral("IMAP"),
                         QStringLiteral("Gelesen-Markierung nicht gesendet: ") + OrdnerDataOf(folder)->sOrgText);
        });
        return true;
    }
    if (!IsMailNew(item) || item->Position < 0)
        return false; // answered or forwarded keep their status
    stopReadMark();
    // The bit is only added here; IsMailNew has already sent every other state away.
    item->Flags = quint16(item->Flags | msRead);
    WriteMailFlags(data, {{item->Position, quint8(item->Flags & 0xff), item->Uid}});
    if (listed && item->IndexEntry)
        MailList->model().refreshEntry(item->IndexEntry);
    // The folder's counts again from its rows (132 would count one more message).
    postMessage(m_window->handle(), WM_MAINCOMMAND, 426, folder);
    return true;
}

// Creates the actions from one table, places "Status" on the ribbon and connects the list. It runs
// once, from the constructor.
void TFlagActions::install()
{
    struct Def { const char *name; const char *caption; int kind; bool all; };
    static const Def defs[] = {
        {"cSetFlagRead", "Gelesen", FlagRead, false},
        {"cSetFlagReadNo", "Ungelesen", FlagUnread, false},
        {"CSetFlagAnswer", "Beantwortet", FlagAnswered, false},
        {"cSetFlagWeiter", "Weitergeleitet", FlagForwarded, false},
        {"cSetFlagReadAll", "Alle als gelesen", FlagRead, true},
        {"cSetFlagReadNoAll", "Alle als ungelesen", FlagUnread, true},
    };
    for (const Def &d : defs) {
        QAction *a = makeAction(m_window, QString::fromLatin1(d.name), QString::fromUtf8(d.caption));
        // Kind and scope are copied into the handler, since the loop's reference is gone when the
        // action is triggered.
        connect(a, &QAction::triggered, this, [this, kind = d.kind, all = d.all] {
            if (all)
                SetFlagAll(kind);
            else
                SetFlagSelected(kind);
        });
    }
    QAction *status = makeAction(m_window, QStringLiteral("cSetFlagDummy"), QStringLiteral("Status"));
    connect(status, &QAction::triggered, this, [this] {
        // A new message becomes read, any other unread.
        const QAction *unread = actionOf(m_window, QStringLiteral("cSetFlagReadNo"));
        // The decision is read from the enabled state that UpdateActions gave "Ungelesen": off for
        // a new message, on for others. Changing that rule there also changes what this button
        // does.
        SetFlagSelected(unread && !unread->isEnabled() ? FlagRead : FlagUnread);
    });
    // "Status" on the ribbon's start page, its drop-down offering every mark.
    if (m_window->MenuPager) {
        auto *menu = new QMenu(m_window);
        menu->setObjectName(QStringLiteral("PMFlags"));
        for (const Def &d : defs)
            menu->addAction(actionOf(m_window, QString::fromLatin1(d.name)));
        status->setMenu(menu);
        // After the delete group ("Löschen", "Sofort löschen", "Widerrufen") where it is there.
        const QAction *after = actionOf(m_window, QStringLiteral("cWiderrufen"));
        if (!after)
            after = actionOf(m_window, QStringLiteral("cDelete"));
        // With MenuButtonPopup a click on the button triggers "Status" itself and only the arrow
        // opens the menu. The bar is null when the action could not be placed.
        if (QToolBar *start = m_window->MenuPager->insertAfter(QStringLiteral("PageStart"), after, {status}))
            if (auto *button = qobject_cast<QToolButton *>(start->widgetForAction(status)))
                button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    // The list must exist before this object is made; otherwise the actions do not follow its
    // selection or its data.
    if (MailList) {
        connect(&MailList->selection(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
        // A mark made elsewhere (the read timer, the preview) changes the row: the offers follow it.
        connect(&MailList->model(), &QAbstractItemModel::dataChanged, this, [this] { UpdateActions(); });
    }
    UpdateActions();
}

// Derives the enabled state of the actions from one representative message and the folder. When
// list and tree show different folders there is no such message, and the marks for a selection go
// off.
void TFlagActions::UpdateActions()
{
    THeadersData *current = nullptr;
    bool any = false;
    if (MailList && FolderTree && MailList->folder() && MailList->folder() == FolderTree->selected()) {
        TMailListPane *pane = m_window->listPane();
        const int row = pane ? pane->currentRow() : -1;
        any = MailList->selection().hasSelection();
        // The current row counts only when it is also selected; the focus can rest on a row
        // outside the selection. In that case the first selected row stands for all of them.
        if (row >= 0 && MailList->isSelected(row))
            current = MailList->item(row);
        if (!current && any) {
            const QList<int> rows = rowsToFlag(false);
            if (!rows.isEmpty())
                current = MailList->item(rows.first());
        }
    }
    const bool isNew = current && IsMailNew(current);
    // What waits in the outbox is the user's own and unsent: it is neither read nor answered.
    const bool outbox = MailList && MailList->folder() && MailList->folder() == NodeOutbox;
    // The "all" marks need rows, not a selection.
    const bool hasRows = MailList && MailList->folder() && MailList->count() > 0 && !outbox;
    auto enable = [this](const char *name, bool on) {
        if (QAction *a = actionOf(m_window, QString::fromLatin1(name)))
            a->setEnabled(on);
    };
    // An answered or forwarded message may still be marked read (which clears those states).
    enable("cSetFlagRead", current && !outbox && !(current->Flags & msRead));
    enable("cSetFlagReadNo", current && !isNew);
    enable("CSetFlagAnswer", current && !outbox);
    enable("cSetFlagWeiter", current && !outbox);
    enable("cSetFlagDummy", current);
    enable("cSetFlagReadAll", hasRows);
    enable("cSetFlagReadNoAll", hasRows);
    // The status button shows the image of the state it leads to.
    if (QAction *status = actionOf(m_window, QStringLiteral("cSetFlagDummy")))
        if (const QAction *target = actionOf(m_window, isNew ? QStringLiteral("cSetFlagRead") : QStringLiteral("cSetFlagReadNo")))
            status->setIcon(target->icon());
}

// For a single row: the change plus its repaint. Loops call applyFlag instead and refresh the
// model once at the end.
void TFlagActions::ApplyFlagToItem(THeadersData *item, int kind)
{
    applyFlag(item, kind);
    if (item && item->IndexEntry && MailList)
        MailList->model().refreshEntry(item->IndexEntry);
}

// Changes the row's flags, its index entry and its image together. Writing the folder file,
// telling the server and repainting are left to the caller.
void TFlagActions::applyFlag(THeadersData *item, int kind)
{
    if (!item || !MailList)
        return;
    // Taken before the flags change, because the follow-up mark is a toggle and its image depends
    // on the state before.
    const bool followUpWasSet = item->Flags & msMarked;
    item->Flags = quint16(ApplyFlagKind(item->Flags, kind));
    TMIdx *entry = item->IndexEntry;
    if (!entry)
        return;
    // The byte is the user's; what lies above it (the server's \Flagged) stays the entry's.
    if (TMailIndex *index = listIndex())
        index->SetEntryStatus(entry, (entry->Status & ~0xff) | int(item->Flags & 0xff));
    TMailListModel &model = MailList->model();
    switch (kind) {
    case FlagUnread:
        model.setItemImage(entry, kImageUnread);
        break;
    case FlagRead:
        model.setItemImage(entry, kImageRead);
        break;
    case FlagAnswered:
        model.setItemImage(entry, kImageAnswered);
        break;
    case FlagForwarded:
        model.setItemImage(entry, kImageForwarded);
        break;
    case FlagFollowUp:
        model.setFollowUpImage(entry, followUpWasSet ? -1 : kImageFollowUp);
        break;
    default:
        break;
    }
}

// With "all" the rows are counted out, 0 to count - 1, whatever the selection holds; otherwise the
// list's selected rows are returned.
QList<int> TFlagActions::rowsToFlag(bool all) const
{
    QList<int> rows;
    if (!MailList)
        return rows;
    if (all) {
        rows.reserve(MailList->count());
        for (int row = 0; row < MailList->count(); ++row)
            rows << row;
        return rows;
    }
    return MailList->selectedRowList();
}

void TFlagActions::selectAll(bool on)
{
    // The view's selection is the one the list follows.
    TMailListPane *pane = m_window->listPane();
    // The view is touched only while it really runs on the pane's proxy; with another model its
    // selection would not refer to these rows.
    if (pane && pane->view()->model() == static_cast<QAbstractItemModel *>(pane->proxy()) && pane->view()->selectionModel()) {
        if (on)
            pane->view()->selectAll();
        else
            pane->view()->selectionModel()->clearSelection();
    }
    if (!MailList)
        return;
    // The list's own selection is then set directly too, so it is right even when the view was
    // passed over above.
    MailList->selection().clearSelection();
    // An empty list is left out, as its last row would be -1.
    if (on && MailList->count() > 0) {
        TMailListModel &model = MailList->model();
        MailList->selection().select(QItemSelection(model.index(0, 0), model.index(MailList->count() - 1, 0)),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// The path for local folders. Only the global list is accepted, because applyFlag and rowsToFlag
// work on that one whatever is passed in.
void TFlagActions::SetFlag(TMailList *list, int kind, bool all)
{
    if (!list || list != MailList)
        return;
    TTreeNode *node = list->folder();
    TOrdnerData *data = OrdnerDataOf(node);
    if (!data || node == NodeArchivedFolders || node == NodeBackupFolders)
        return;
    stopReadMark();
    if (all)
        selectAll(true);
    std::vector<TWriteFlagRec> records;
    for (int row : rowsToFlag(all)) {
        THeadersData *item = list->item(row);
        if (!item)
            continue;
        // This comes before the position test: a row without a record still gets its flags, entry
        // status and image, and the image may then be replaced below.
        applyFlag(item, kind);
        const qint32 position = positionOf(item);
        if (position < 0) {
            if (kind != 5 && item->IndexEntry)
                list->model().setItemImage(item->IndexEntry, kImageNoCopy);
            continue; // no record to write; the entry already holds the status
        }
        records.push_back({position, quint8(item->Flags & 0xff), item->Uid});
    }
    // One repaint for the whole run instead of one for each row.
    list->model().refreshAll();
    WriteMailFlagsSoon(data, std::move(records), true); // applyFlag gave the entries their status
    postMessage(m_window->handle(), WM_MAINCOMMAND, 426, node);
    UpdateActions();
}

// The path for IMAP mailboxes. The rows change at once and the server is asked afterwards, so the
// job carries the states before (for a refusal) and after (for the cache file).
void TFlagActions::IMAP_SET_FLAG(int kind, bool all)
{
    TTreeNode *node = FolderTree ? FolderTree->selected() : nullptr;
    TOrdnerData *data = OrdnerDataOf(node);
    if (!IsImapMailboxNode(node) || !MailIndexOf(data) || !MailList || MailList->folder() != node)
        return;
    stopReadMark();
    TPIMAPStore job;
    job.Node = node;
    job.Kind = kind;
    job.AllEntries = all;
    const bool toServer = ImapStoreOperation(kind, job.Operation, job.Flags);
    if (all)
        selectAll(true);
    std::vector<TWriteFlagRec> local; // the follow-up mark stays on this side
    for (int row : rowsToFlag(all)) {
        THeadersData *item = MailList->item(row);
        if (!item)
            continue;
        // Must be taken before applyFlag: flagsRefused restores the rows from these bytes.
        job.Before.push_back({positionOf(item), quint8(item->Flags & 0xff), uidOf(item)});
        applyFlag(item, kind);
        const TWriteFlagRec rec{positionOf(item), quint8(item->Flags & 0xff), uidOf(item)};
        if (!toServer) {
            if (rec.Position >= 0)
                local.push_back(rec);
        } else if (!rec.Uid.isEmpty()) {
            // A row without a UID keeps its mark on screen but cannot be part of the job.
            job.Records.push_back(rec);
        }
    }
    MailList->model().refreshAll();
    postMessage(m_window->handle(), WM_MAINCOMMAND, 426, node);
    UpdateActions();
    if (!toServer) {
        // Purely local marks are written straight away; no result will come back to do it later.
        if (!local.empty())
            WriteMailFlags(data, local);
        return;
    }
    if (job.Records.empty())
        return;
    // Started from the event loop: the start waits for the account's running operation.
    QTimer::singleShot(0, this, [this, node, job] {
        if (!NodeInTree(node) || !OrdnerDataOf(node))
            return;
        IMAPEnsureConnection(node);
        TOrdnerData *root = OrdnerDataOf(GetRootNode(node));
        if (!root || !root->Connection || !IMAPStartStoreFlags(root->Connection, node, job)) {
            // A job that cannot start takes the same way as one the server refused, so the rows go
            // back to their earlier state. The copy is needed because the captured job is constant
            // here.
            TPIMAPStore failed = job;
            failed.Failed = true;
            FlagsStored(failed);
        }
    });
}

// Finishes a store job, on success or failure. The mailbox may have been removed or left since the
// start, so the node is checked first and the rows are touched only while it is on show.
void TFlagActions::FlagsStored(const TPIMAPStore &store)
{
    if (!NodeInTree(store.Node))
        return;
    if (store.Failed) {
        flagsRefused(store);
        return;
    }
    TOrdnerData *data = OrdnerDataOf(store.Node);
    TMailIndex *index = MailIndexOf(data);
    std::vector<TWriteFlagRec> records = store.Records;
    // A local copy may have come in since the job started: the byte goes to where the copy is now.
    if (index)
        for (TWriteFlagRec &r : records)
            if (const TMIdx *e = r.Uid.isEmpty() ? nullptr : index->FindEntryByUid(r.Uid))
                r.Position = e->Position;
    if (FolderTree && FolderTree->selected() == store.Node && MailList && MailList->folder() == store.Node
        && store.Kind < 5) {
        QSet<QString> uids;
        for (const TWriteFlagRec &r : records)
            uids.insert(r.Uid);
        for (int row = MailList->count() - 1; row >= 0; --row) {
            THeadersData *item = MailList->item(row);
            if (!item || !uids.contains(uidOf(item)))
                continue;
            // The rows already got this mark when the job began. Applying it again does no harm
            // because kinds 0 to 3 set a state; a toggle would undo itself, but IMAP_SET_FLAG
            // never sends the follow-up mark as a job. Rows listed anew in between get the mark
            // here.
            applyFlag(item, store.Kind);
            if (positionOf(item) < 0 && item->IndexEntry)
                MailList->model().setItemImage(item->IndexEntry, kImageNoCopy);
        }
        MailList->model().refreshAll();
        // Takes back the selection that marking all entries had made.
        if (store.AllEntries)
            selectAll(false);
        if (MailList->count() == 0)
            if (TImapPreview *preview = ImapPreview())
                preview->BlankPreview();
        postMessage(m_window->handle(), WM_MAINCOMMAND, 426, store.Node);
        UpdateActions();
    }
    if (TOrdnerData *root = OrdnerDataOf(GetRootNode(store.Node)))
        root->NeedsSync = true;
    // Done whether or not the mailbox is on show: only now has the server accepted the marks, so
    // the cache file may follow.
    WriteMailFlags(data, records);
}

// Puts back the bytes saved in store.Before, in rows and index when the mailbox is shown, in the
// index alone otherwise.
void TFlagActions::flagsRefused(const TPIMAPStore &store)
{
    WriteLog(LogGeneral, QStringLiteral("IMAP"),
             QStringLiteral("Markierung vom Server nicht übernommen: ") + OrdnerDataOf(store.Node)->sOrgText);
    // What the rows showed before goes back; the mailbox is read again at its next synchronisation.
    if (TOrdnerData *root = OrdnerDataOf(GetRootNode(store.Node)))
        root->NeedsSync = true;
    TMailIndex *index = MailIndexOf(OrdnerDataOf(store.Node));
    // Keyed by UID, since row numbers and positions may have changed while the job ran. Entries
    // without a UID cannot be found again and are left out.
    QHash<QString, quint8> before;
    for (const TWriteFlagRec &r : store.Before)
        if (!r.Uid.isEmpty())
            before.insert(r.Uid, r.Status);
    const bool shown = FolderTree && FolderTree->selected() == store.Node && MailList && MailList->folder() == store.Node;
    if (shown) {
        for (int row = MailList->count() - 1; row >= 0; --row) {
            THeadersData *item = MailList->item(row);
            // A missing row gets the end iterator too, so one test skips it along with the
            // messages that were not part of the job.
            const auto it = item ? before.constFind(uidOf(item)) : before.cend();
            if (it == before.cend())
                continue;
            item->Flags = quint16((item->Flags & ~0xff) | *it);
            if (TMIdx *entry = item->IndexEntry) {
                if (index)
                    index->SetEntryStatus(entry, (entry->Status & ~0xff) | *it);
                // The first match wins: a byte with both the answered and the read bit shows the
                // answered image.
                const int image = (*it & msAnswered) ? kImageAnswered
                                : (*it & msForwarded) ? kImageForwarded
                                : (*it & msRead)      ? kImageRead
                                                      : kImageUnread;
                // Without a local copy the state image gives way to one of two others: one for a
                // message with any of the three marks, one for a message with none.
                MailList->model().setItemImage(entry, positionOf(item) >= 0 ? image
                                                     : (*it & (msRead | msAnswered | msForwarded)) ? kImageNoCopy
                                                                                                   : kImageServerOnly);
            }
        }
        MailList->model().refreshAll();
        postMessage(m_window->handle(), WM_MAINCOMMAND, 426, store.Node);
        UpdateActions();
    } else if (index) {
        // No rows to repair here; the entries get their old low byte and keep their upper bits.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (TMIdx *entry = index->FindEntryByUid(it.key()))
                index->SetEntryStatus(entry, (entry->Status & ~0xff) | it.value());
    }
}

// Entry point for marks on the selection. Nothing happens while the list still shows another
// folder than the tree, as the mark would hit messages the user is not looking at.
void TFlagActions::SetFlagSelected(int kind)
{
    TTreeNode *node = FolderTree ? FolderTree->selected() : nullptr;
    if (!node || !MailList || MailList->folder() != node)
        return;
    if (IsImapMailboxNode(node))
        IMAP_SET_FLAG(kind, false);
    else
        SetFlag(MailList, kind, false);
}

void TFlagActions::SetFlagAll(int kind)
{
    TTreeNode *node = FolderTree ? FolderTree->selected() : nullptr;
    if (!node || !MailList || MailList->folder() != node)
        return;
    TMailListPane *pane = m_window->listPane();
    // Remembered because marking all goes through a full selection, which would otherwise lose the
    // user's place.
    const int current = pane ? pane->currentRow() : -1;
    if (IsImapMailboxNode(node))
        IMAP_SET_FLAG(kind, true);
    else
        SetFlag(MailList, kind, true);
    selectAll(false);
    // The row is selected again only if it still exists. Going through the pane keeps view and
    // list together; the list is set directly only when there is no pane.
    if (current >= 0 && current < MailList->count()) {
        if (pane)
            pane->SelectMailItem(current);
        else
            MailList->setSelected(current, true);
    }
    UpdateActions();
}
