#include "shell/actions/DeleteActions.h"

#include "core/AccountTable.h"
#include "core/FolderTree.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/IniFile.h"
#include "platform/WindowMessages.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/actions/MessageRefs.h"
#include "shell/list/MailListPane.h"
#include "shell/actions/ImapCoordination.h"
#include "shell/actions/ListSelection.h"
#include "shell/app/MainTimers.h"
#include "shell/base/SearchHits.h"
#include "shell/tree/FolderTreePane.h"
#include "store/CopyThreads.h"
#include "store/FollowUpReminders.h"
#include "store/IdMessage.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/MailListModel.h"
#include "store/OrdnerFile.h"
#include "transport/HandleLeaveOnServer.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

using namespace Platform;

namespace {

TTreeNode *deleteSelectedNode()
{
    return FolderTree ? FolderTree->selected() : nullptr;
}

// What the leave-on-server list needs to forget a message: its id fields, taken before the record
// is marked deleted.
struct ServerForget
{
    qint32 position = -1;
    QString account;
    QString msgId, date, subject;
};

ServerForget serverForgetOf(TOrdnerData *data, qint32 position, const TMIdx *entry)
{
    ServerForget f;
    f.position = position;
    f.account = entry ? entry->textString(TMIdx::Account) : QString();
    if (f.account.isEmpty() || !KontoLeaveOnServer(f.account))
        return {};
    TIdMessage msg;
    if (!LoadMessageFromRecord(data, position, msg))
        return {};
    f.msgId = msg.MsgId();
    f.date = msg.Date();
    f.subject = msg.Subject();
    return f;
}

void forgetOnServer(const ServerForget &f)
{
    if (f.account.isEmpty())
        return;
    TIdMessage msg;
    msg.setHeader(QStringLiteral("Message-ID"), f.msgId);
    msg.setHeader(QStringLiteral("Date"), f.date);
    msg.setHeader(QStringLiteral("Subject"), f.subject);
    HandleLeaveOnServer().RemoveMessage(f.account, msg);
}

bool viewNode(const TTreeNode *node)
{
    return node && (node == NodeArchivedFolders || node == NodeBackupFolders || IsSearchResultFolder(node));
}

TTreeNode *nodeOfData(const TOrdnerData *data)
{
    if (!FolderTree || !data)
        return nullptr;
    for (TTreeNode *n = FolderTree->getFirstNode(); n; n = n->getNext())
        if (n->data() == data)
            return n;
    return nullptr;
}

} // namespace

TDeleteActions::TDeleteActions(TfmBrisel *window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("DeleteActions"));
    // The shortcuts work wherever the focus is in the window.
    QWidget *w = window;
    if (QAction *del = window->findChild<QAction *>(QStringLiteral("cDelete"))) {
        w->addAction(del);
        connect(del, &QAction::triggered, this, [this] { DeleteExecute(); });
    }
    if (QAction *direct = window->findChild<QAction *>(QStringLiteral("cDeleteDirect"))) {
        w->addAction(direct);
        connect(direct, &QAction::triggered, this, [this] { DeleteDirectExecute(); });
    }
    m_undo = new QAction(QStringLiteral("Widerrufen"), window);
    m_undo->setObjectName(QStringLiteral("cWiderrufen"));
    m_undo->setEnabled(false);
    connect(m_undo, &QAction::triggered, this, [this] { WiderrufenExecute(); });
    // On the ribbon's start page beside "Löschen".
    if (TToolbarPager *pager = window->MenuPager) {
        QList<QAction *> beside;
        if (QAction *direct = window->findChild<QAction *>(QStringLiteral("cDeleteDirect")))
            beside << direct;
        pager->insertAfter(QStringLiteral("PageStart"), window->findChild<QAction *>(QStringLiteral("cDelete")), beside << m_undo);
    }
    if (TFolderTreePane *pane = window->treePane()) {
        connect(pane, &TFolderTreePane::folderChanged, this, [this] { UpdateActions(); });
        // The folder of the last delete may be among them: nothing to undo then.
        connect(pane, &TFolderTreePane::foldersRemoved, this, [this] { UpdateUndoAction(); });
    }
    if (TMailListPane *list = window->listPane())
    {
        connect(list, &TMailListPane::selectedMailChanged, this, [this] { UpdateActions(); });
    }
    UpdateActions();
}

TDeleteActions::~TDeleteActions() = default;

bool TDeleteActions::screenBusy() const
{
    const auto waiting = [](QWidget *w) { return w && w->cursor().shape() == Qt::WaitCursor; };
    return waiting(m_window->Ordner) && waiting(m_window->Mails);
}

void TDeleteActions::UpdateActions()
{
    TTreeNode *node = deleteSelectedNode();
    TMailListPane *list = m_window->listPane();
    FollowListSelection(list, this, m_selection, [this] { UpdateActions(); });
    // A search result's rows stand for messages of other folders, and the view nodes hold no mail of
    // their own: there is nothing here to delete.
    const bool message = MessageSelectedInMailFolder(list, node) && !viewNode(node);
    if (QAction *del = m_window->findChild<QAction *>(QStringLiteral("cDelete")))
        del->setEnabled(message);
    if (QAction *direct = m_window->findChild<QAction *>(QStringLiteral("cDeleteDirect")))
        direct->setEnabled(message && !IsImapMailboxNode(node));
    UpdateUndoAction();
}

void TDeleteActions::UpdateUndoAction()
{
    const bool imap = IsImapMailboxNode(deleteSelectedNode());
    m_undo->setVisible(!imap);
    m_undo->setEnabled(!imap && LastDeletedMail.live());
}

void TDeleteActions::DeleteExecute()
{
    if (screenBusy() || DeletingMails)
        return;
    TTreeNode *node = deleteSelectedNode();
    if (IsImapMailboxNode(node)) {
        // The same question as a local delete, before anything reaches the server; it runs an event
        // loop, so the selection is taken as references and found again after it.
        TMailListPane *list = m_window->listPane();
        if (!list || !MailList || MailList->folder() != node || list->selectedRows().isEmpty())
            return;
        const TSelectionRefs refs = CaptureSelection(list);
        if (!DeleteDlgExit())
            return;
        if (ResolveFolder(refs) != node || deleteSelectedNode() != node || !MailList || MailList->folder() != node
            || ReselectRows(list, refs) == 0)
            return;
        sendMessage(m_window->handle(), WM_IMAPCOMMAND, 211);
        return;
    }
    runDelete(false);
}

void TDeleteActions::DeleteDirectExecute()
{
    if (screenBusy() || DeletingMails || IsImapMailboxNode(deleteSelectedNode()))
        return;
    runDelete(true);
}

bool TDeleteActions::DeleteDlgExit()
{
    if (!States.AskDelete)
        return true;
    const QString text = deleteSelectedNode() && deleteSelectedNode() == NodeDeleted
        ? QStringLiteral("Wollen Sie die Nachricht(en) unwiderruflich löschen?")
        : QStringLiteral("Wollen Sie die Nachricht(en) löschen?");
    bool doNotAsk = false;
    const int answer = MessageDlgWithCheck(QStringLiteral("Bestätigung"), text, MsgDlgType::Confirmation, doNotAsk, 0,
                                           mrYes, mbYesNo);
    if (doNotAsk) {
        States.AskDelete = false;
        if (OptionsIni) {
            OptionsIni->writeBool(CurrentUser, QStringLiteral("Ask Delete"), false);
            OptionsIni->updateFile();
        }
    }
    return answer != mrNo;
}

void TDeleteActions::runDelete(bool direct)
{
    TMailListPane *list = m_window->listPane();
    TTreeNode *node = deleteSelectedNode();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    sendMessage(m_window->handle(), WM_MAINCOMMAND, 713, qintptr(1));
    // Cursor, shortcuts and the deleting mark come back on every way out.
    struct Restore
    {
        TfmBrisel *w;
        ~Restore()
        {
            sendMessage(w->handle(), WM_MAINCOMMAND, 713, qintptr(0));
            if (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
        }
    } restore{m_window};

    if (!list || !node || viewNode(node) || !MailList || MailList->folder() != node || list->selectedRows().isEmpty())
        return;
    // The question runs an event loop: the selection is kept as references and found again after it.
    // Without a question nothing can change in between (taking and finding 10,000 rows again shows).
    if (States.AskDelete) {
        const TSelectionRefs refs = CaptureSelection(list);
        if (direct) {
            if (NkDlg::Msg(QStringLiteral("Wollen Sie die Nachricht(en) löschen?"), MsgDlgType::Confirmation, mbYesNo)
                == mrNo)
                return;
        } else if (!DeleteDlgExit()) {
            return;
        }
        node = ResolveFolder(refs);
        if (!node || deleteSelectedNode() != node || !MailList || MailList->folder() != node
            || ReselectRows(list, refs) == 0)
            return;
    }
    // The next message is remembered by its record: the rows change under the delete.
    const int next = list->FindNextUnselectedMail();
    const THeadersData *nextItem = next >= 0 ? MailList->item(next) : nullptr;
    const qint32 nextPosition = nextItem ? nextItem->Position : -1;
    DeleteSelectedMail(direct);
    // The next message is selected a turn of the event loop later: the view lays out the rows that
    // stayed in between, so the window is not held for the removal, the layout and the scrolling at once.
    // A timer, not a queued call: those run in the same pass of the loop as the events the delete queued,
    // before the window's own input and paint.
    QPointer<TMailListPane> guard = list;
    QTimer::singleShot(1, this, [guard, node, nextPosition] {
        if (!guard || !MailList || MailList->folder() != node)
            return;
        const int row = nextPosition >= 0 ? MailList->model().rowOfPosition(nextPosition) : -1;
        if (row >= 0)
            guard->SelectMailItem(row);
        else
            emit guard->selectedMailChanged(node, -1, -1);
    });
}

bool TDeleteActions::DeleteSelectedMail(bool direct)
{
    TMailListPane *list = m_window->listPane();
    TTreeNode *node = deleteSelectedNode();
    TOrdnerData *data = OrdnerDataOf(node);
    if (!list || !data || !MailList || MailList->folder() != node)
        return true;
    if (TMainTimers *timers = m_window->timers())
        timers->TimerMailSetRead.setEnabled(false);
    const bool inTrash = node == NodeDeleted;
    const bool toTrash = !direct && !inTrash && !data->bImap && NodeDeleted && OrdnerDataOf(NodeDeleted);
    bool copy = toTrash;
    if (copy && data->bEnCrypted) {
        const TSelectionRefs refs = CaptureSelection(list);
        const QString text = QStringLiteral("Dieser Ordner ist verschlüsselt!\n\\Sollen die zu löschenden Nachrichten "
                                            "auch in den Ordner:\n\"gelöschte Mails\" verschoben werden?");
        copy = NkDlg::Msg(text, MsgDlgType::Confirmation, mbYesNo) != mrNo;
        if (ResolveFolder(refs) != node || deleteSelectedNode() != node || MailList->folder() != node
            || ReselectRows(list, refs) == 0)
            return true;
    }
    list->ToggleLock(true);

    std::vector<qint32> positions;     // to be copied, then marked by the copy job
    std::vector<ServerForget> forget;  // of those, the ones to forget on the server once marked
    std::vector<qint32> gone;          // marked at once
    for (int row = MailList->count() - 1; row >= 0; --row) {
        if (!MailList->isSelected(row))
            continue;
        if (copy) {
            // From the entry: the row's item data (its subject decoded) is not needed for a copy.
            const TMIdx *entry = MailList->model().entryAt(row);
            if (!entry || entry->Position < 0)
                continue;
            try {
                positions.push_back(entry->Position);
                // Only messages kept on a server have anything to forget there.
                if (ServerForget f = serverForgetOf(data, entry->Position, entry); !f.account.isEmpty())
                    forget.push_back(std::move(f));
            } catch (...) {
                // a single message that fails is skipped
            }
            continue;
        }
        THeadersData *item = MailList->item(row);
        if (!item || item->Position < 0)
            continue;
        try {
            if (inTrash && (item->Flags & msMarked) && item->IndexEntry)
                RemoveMessageReminder(item->IndexEntry->textString(TMIdx::MsgId));
            const ServerForget f = serverForgetOf(data, item->Position, item->IndexEntry);
            if (DeleteMailItem(data, item->Position, true)) {
                forgetOnServer(f);
                gone.push_back(item->Position);
            }
        } catch (...) {
            // a single message that fails is skipped
        }
    }
    MailList->removeItemsAt(gone);
    MailList->removeItemsAt(positions);
    if (TMailIndex *index = MailIndexOf(data); index && !gone.empty())
        index->Flush();

    if (!positions.empty()) {
        QPointer<TMailListPane> guardList = list;
        QPointer<TDeleteActions> self = this;
        const std::size_t wanted = positions.size();
        const quint64 generation = FolderGeneration(data);
        // Runs when the copies are on disk and the originals marked (or nothing could be done).
        auto moved = [node, data, forget, wanted, generation, guardList, self](const std::vector<qint32> &done) {
            QHash<qint32, const ServerForget *> byPosition;
            for (const ServerForget &f : forget)
                byPosition.insert(f.position, &f);
            for (const qint32 position : done)
                if (const auto it = byPosition.constFind(position); it != byPosition.cend())
                    forgetOnServer(**it);
            // The folder may have been removed from the tree while the job ran.
            if (!NodeInTree(node) || OrdnerDataOf(node) != data)
                return;
            if (!done.empty() && FolderGeneration(data) == generation)
                LastDeletedMail = TLastDeletedMail(data, done.back(), generation);
            if (TMailIndex *index = MailIndexOf(data))
                index->Flush();
            const bool failed = done.size() < wanted;
            // After the job has let go of the folders: the list and the message box.
            QTimer::singleShot(0, qApp, [node, done, failed, guardList, self] {
                if (!NodeInTree(node))
                    return;
                if (guardList && MailList && MailList->folder() == node) {
                    // Rows listed again meanwhile (the folder was shown anew) go now.
                    MailList->removeItemsAt(done);
                    if (failed)
                        guardList->ReadMailsInFolder(); // the messages that stayed come back
                    guardList->RecountFolder(node);
                }
                if (self)
                    self->UpdateActions();
                if (failed)
                    NkDlg::Msg(QStringLiteral("Die Nachricht(en) konnten nicht in den Ordner \"gelöschte Mails\" "
                                              "kopiert werden und wurden nicht gelöscht."),
                               MsgDlgType::Error, mbOK);
            });
        };
        StartCopyThread(node, NodeDeleted, true, std::move(positions), std::move(moved));
    }
    // The folder's counts (two passes over its whole index) follow a turn later, apart from the removal.
    QTimer::singleShot(1, list, [list, node] {
        if (NodeInTree(node))
            list->RecountFolder(node);
    });
    list->ToggleLock(false);
    list->UpdateStatusBarCountMails();
    UpdateActions();
    return true;
}

void TDeleteActions::WiderrufenExecute()
{
    if (!LastDeletedMail.live())
        return;
    const TLastDeletedMail record = LastDeletedMail;
    if (!UndeleteMailRecord(record))
        return;
    LastDeletedMail.Valid = false;
    if (TMailIndex *index = MailIndexOf(record.Node))
        index->Flush();
    TMailListPane *list = m_window->listPane();
    TTreeNode *node = nodeOfData(record.Node);
    if (list && node && m_window->treePane()) {
        if (deleteSelectedNode() != node)
            m_window->treePane()->selectNode(node);
        else
            list->ReadMailsInFolder();
        if (MailList && MailList->folder() == node) {
            list->ActivateFirstPending = false;
            const int row = MailList->model().rowOfPosition(record.Position);
            if (row >= 0)
                list->SelectMailItem(row);
            list->RecountFolder(node);
        }
    }
    UpdateActions();
}
