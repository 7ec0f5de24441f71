/*
 * Puts the selected messages of the current folder into an archive. For a local folder,
 * cInFolderArchiv9Execute finds or makes the archive folder and hands the selection to a copy job.
 * For a server mailbox, archiveImap gathers the selected records, shows the archive dialog, then
 * copies locally, passes the UIDs to the server transfer, or does both. After a server move,
 * serverArchiveDone takes the rows out of the list. Tree, mail list and account table are globals,
 * so the code checks after the dialog and after the transfer that the same folder is still shown.
 */
#include "shell/actions/ArchiveActions.h"

#include "core/AccountTable.h"
#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/unitGlobal.h"
#include "platform/WindowMessages.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/actions/MessageRefs.h"
#include "shell/list/MailListPane.h"
#include "shell/actions/ImapCoordination.h"
#include "shell/actions/ListSelection.h"
#include "shell/tree/FolderTreePane.h"
#include "store/CopyThreads.h"
#include "store/FolderTreeFile.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/MailListModel.h"
#include "store/TfmDialogArchive9.h"
#include "transport/SharpIMAPThread.h"
#include "transport/imap/IMAPConnection.h"
#include "transport/imap/IMAPSettings.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTreeView>

using namespace Platform;

namespace {

const QString kArchiveFolder = QStringLiteral("Archivordner");

TTreeNode *selectedNode()
{
    return FolderTree ? FolderTree->selected() : nullptr;
}

// A node at level 0 does not count as a mailbox, even with bImap set.
bool isImapMailbox(const TTreeNode *node)
{
    const TOrdnerData *d = OrdnerDataOf(node);
    return d && d->bImap && node->level() > 0;
}

// sOrgText wins over the node's text, which serves only when there is no data or sOrgText is
// empty.
QString displayName(const TTreeNode *node)
{
    const TOrdnerData *d = OrdnerDataOf(node);
    return d && !d->sOrgText.isEmpty() ? d->sOrgText : node->text();
}

} // namespace

TArchiveActions::TArchiveActions(TfmBrisel *window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("ArchiveActions"));
    if (QAction *archive = window->findChild<QAction *>(QStringLiteral("cInFolderArchiv9")))
        connect(archive, &QAction::triggered, this, [this] { cInFolderArchiv9Execute(); });
    if (TFolderTreePane *pane = window->treePane())
        connect(pane, &TFolderTreePane::folderChanged, this, [this] { UpdateActions(); });
    if (TMailListPane *list = window->listPane())
        connect(list, &TMailListPane::selectedMailChanged, this, [this] { UpdateActions(); });
    UpdateActions();
}

TArchiveActions::~TArchiveActions() = default;

void TArchiveActions::UpdateActions()
{
    TTreeNode *node = selectedNode();
    TMailListPane *list = m_window->listPane();
    FollowListSelection(list, this, m_selection, [this] { UpdateActions(); });
    const bool message = MessageSelectedInMailFolder(list, node);
    if (QAction *archive = m_window->findChild<QAction *>(QStringLiteral("cInFolderArchiv9")))
        archive->setEnabled(message);
}

TTreeNode *TArchiveActions::FindOrAddArchiveFolder(const QString &name)
{
    if (!FolderTree || !NodeAblage)
        return nullptr;
    const QString wanted = name.toLower();
    // The walk goes on in tree order until it meets a node of level 0 or the end; isBelow lets
    // only nodes under NodeAblage match, at whatever depth.
    for (TTreeNode *n = NodeAblage->getNext(); n && n->level() > 0; n = n->getNext())
        if (n->isBelow(NodeAblage) && displayName(n).toLower() == wanted)
            return n;
    TTreeNode *node = AddUserFolderNodeFirst(NodeAblage, name);
    CreateEmptyFolderFile(GetFolderFilePath(node));
    // In the tree file before the first message goes in: the pickers and a backup read it.
    SaveTreeToXml(FolderTree);
    return node;
}

void TArchiveActions::cInFolderArchiv9Execute()
{
    TTreeNode *node = selectedNode();
    TMailListPane *list = m_window->listPane();
    // The selected rows mean messages of this node only while MailList shows it, so a mismatch
    // ends the command.
    if (!OrdnerDataOf(node) || !list || !MailList || MailList->folder() != node || list->selectedRows().isEmpty())
        return;
    if (isImapMailbox(node)) {
        archiveImap(node);
        return;
    }
    TTreeNode *archive = FindOrAddArchiveFolder(kArchiveFolder);
    // Archiving from within the archive folder itself does nothing.
    if (!archive || archive == node)
        return;
    // The job marks the originals only after their copies are on disk.
    if (CopySelected(node, archive, true))
        emit list->selectedMailChanged(node, -1, -1);
    UpdateActions();
}

void TArchiveActions::archiveImap(TTreeNode *node)
{
    if (DeletingMails)
        return;
    TMailListPane *list = m_window->listPane();
    IMAPEnsureConnection(node);
    // The connection hangs on the account's root node, not on the mailbox, and is read only after
    // IMAPEnsureConnection had its chance to set it up.
    TIMAPConnection *connection = OrdnerDataOf(GetRootNode(node))->Connection;
    if (!connection)
        return;
    // The 1 sent here is matched by the 0 from Restore's destructor on every way out below, early
    // returns included.
    sendMessage(m_window->handle(), WM_MAINCOMMAND, 713, qintptr(1));
    struct Restore
    {
        TfmBrisel *w;
        ~Restore() { sendMessage(w->handle(), WM_MAINCOMMAND, 713, qintptr(0)); }
    } restore{m_window};

    list->ToggleLock(true);
    // The records stay on the connection while the dialog is open; each abandoned run after this
    // point clears them, so no stale selection is left there.
    connection->ExpungeRecords = SelectedImapRecords(list);
    list->ToggleLock(false);
    QStringList uids;
    for (const TImapTempRecord9 &r : connection->ExpungeRecords)
        uids << r.Uid;
    if (uids.isEmpty())
        return;
    const int k = KontoIndex(GetAccountNameOfNode(node));
    // The question runs an event loop: the selection is kept as references and found again after it.
    const TSelectionRefs refs = CaptureSelection(list);
    if (k < 0 || !ShowArchiveFolderDialog(k, m_window)) {
        connection->ExpungeRecords.clear();
        return;
    }
    // Goes on only if the folder is still selected and shown and at least one of the remembered
    // messages was found again.
    if (ResolveFolder(refs) != node || selectedNode() != node || !MailList || MailList->folder() != node
        || ReselectRows(list, refs) == 0) {
        connection->ExpungeRecords.clear();
        return;
    }
    // ArchiveDest 0 means server only, 1 local only, 2 both. The last argument of MoveMails is
    // false only for 1 with ArchiveMove set; for 2 it is true even when moving, because the server
    // step still needs the originals.
    const int dest = Konten[k].ArchiveDest;
    const bool move = Konten[k].ArchiveMove;
    // The local copy first: a server move takes the messages out of this mailbox.
    if (dest == 1 || dest == 2)
        if (TTreeNode *archive = FindOrAddArchiveFolder(kArchiveFolder); archive && m_window->treePane())
            m_window->treePane()->MoveMails(node, archive, dest == 2 || !move);
    if (dest == 0 || dest == 2) {
        // A move's rows leave the list once the transfer has settled what the server let go.
        std::function<void(const QStringList &)> done;
        // Without a move the rows stay, so done remains empty. The callback can run after this
        // object is gone, hence the QPointer, and it holds its own copy of the records because
        // those on the connection may change meanwhile.
        if (move)
            done = [self = QPointer<TArchiveActions>(this), node,
                    records = connection->ExpungeRecords](const QStringList &) {
                if (self)
                    self->serverArchiveDone(node, records);
            };
        SharpMoveToArchive(m_window->handle(), nullptr, node, true, move, uids, std::move(done));
    }
}

void TArchiveActions::serverArchiveDone(TTreeNode *node, const std::vector<TImapTempRecord9> &records)
{
    TMailListPane *list = m_window->listPane();
    // The node may have left the tree during the transfer, so it is looked up there before
    // anything reads its data.
    if (!NodeInTree(node) || !MailList || MailList->folder() != node || !list)
        return;
    TMailIndex *index = MailIndexOf(OrdnerDataOf(node));
    // Only the messages the server let go: their entries left the index.
    std::vector<const TMIdx *> gone;
    // A message counts as gone when its UID no longer leads to the same entry. If the lookup still
    // returns that very pointer, the server kept the message and its row stays. With no index at
    // all, each recorded entry counts as gone.
    for (const TImapTempRecord9 &r : records)
        if (r.IndexEntry && (!index || index->FindEntryByUid(r.Uid) != r.IndexEntry))
            gone.push_back(r.IndexEntry);
    // The preview lets go of a vanished entry before its row is removed.
    if (TImapPreview *preview = ImapPreview())
        for (const TMIdx *e : gone)
            if (const THeadersData *shown = preview->ShownItem(); shown && shown->IndexEntry == e)
                preview->ClearPreview();
    for (const TMIdx *e : gone)
        MailList->model().removeRowOf(e);
    list->UpdateStatusBarCountMails();
    UpdateActions();
}
