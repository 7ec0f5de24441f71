/*
 * Decides when an IMAP mailbox or account root is taken to the server, and keeps the folder tree
 * and the account's connection in step. Selecting a node leads to IMAP_FOLDER_CHANGE, which just
 * posts a message; the synchronisation itself starts in IMAP_SYNC_FOLDER, which brings up the
 * connection and hands over to the IMAP engine. Some functions wait while messages flow, so a node
 * or connection can vanish under them and is looked up again afterwards. The registered preview
 * and the set of accounts being started are shared by the whole file.
 */
#include "shell/actions/ImapCoordination.h"

#include "core/AccountTable.h"
#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/Protocol.h"
#include "core/unitGlobal.h"
#include "platform/WindowMessages.h"
#include "shell/list/MailListPane.h"
#include "shell/actions/ReceiveSend.h"
#include "store/FolderTreeFile.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "transport/SharpIDLEThread.h"
#include "transport/imap/IMAPConnection.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/imap/IMAPSync.h"

#include <QThread>
#include <QTimer>

using namespace Platform;

namespace {
// Not owned: it is never deleted here. Null until a pane registers, so the uses in this file test
// it first.
TImapPreview *g_preview = nullptr;
// Accounts whose synchronisation start is under way (the start waits with messages flowing).
QSet<QString> g_syncStarting;

bool isImap(const TTreeNode *node)
{
    const TOrdnerData *d = OrdnerDataOf(const_cast<TTreeNode *>(node));
    return d && d->bImap;
}
} // namespace

void SetImapPreview(TImapPreview *preview)
{
    g_preview = preview;
}

TImapPreview *ImapPreview()
{
    return g_preview;
}

void IMAP_MAKE_OFFLINE_MAIL()
{
    if (g_preview && MailList && MailList->selection().hasSelection())
        g_preview->ShowOfflinePage();
}

bool IsImapMailboxNode(const TTreeNode *node)
{
    return isImap(node) && node->level() > 0;
}

int ImapMailboxImage(const QString &serverName)
{
    // The substring tests ignore case, but the two inbox names are compared exactly: "Inbox" gives
    // -1.
    const QString upper = serverName.toUpper();
    int image = -1;
    if (serverName == QStringLiteral("INBOX") || serverName == QStringLiteral("POSTEINGANG"))
        image = 1;
    else if (upper.contains(QStringLiteral("SENT")) || upper.contains(QStringLiteral("GESENDET")))
        image = 3;
    // No else from here on, so a later match replaces an earlier one: "INBOX.Sent" gets 3 and
    // keeps it, "Sent/Trash" gets 3 first and ends as 4.
    if (upper.contains(QStringLiteral("DRAFT")) || upper.contains(QStringLiteral("ENTWURF")))
        image = 5;
    if (upper.contains(QStringLiteral("TRASH")) || upper.contains(QStringLiteral("PAPIERKORB")))
        image = 4;
    return image;
}

bool IMAP_FOLDER_CHANGE(TTreeNode *node)
{
    TOrdnerData *d = OrdnerDataOf(node);
    if (!d || !d->bImap)
        return false;
    const bool root = node->level() == 0;
    if (!root) {
        if (!(d->FirstSync && d->NeedsSync && d->Active))
            return false;
        // Cleared before the message is posted, so selecting the mailbox again while 204 is still
        // queued asks for no second run.
        d->NeedsSync = false;
        MailIndexOf(d);
    }
    if (ShuttingDown)
        return false;
    const WindowHandle main = findWindow(QStringLiteral("TfmBrisel"));
    // Both requests are posted, not sent, so the selection handler returns before the work begins.
    if (root)
        postMessage(findWindow(QStringLiteral("TfmIMAPAccount")), WM_IMAPDIALOG, 214, node);
    else
        postMessage(main, WM_IMAPCOMMAND, 204, node);
    return true;
}

bool IMAP_SYNC_FOLDER(TTreeNode *node, bool quick, bool showPage)
{
    if (!isImap(node) || node->level() == 0)
        return false;
    const QString account = GetAccountNameOfNode(node);
    // One start per account: the waits below let other messages in, among them another start.
    if (g_syncStarting.contains(account))
        return false;
    g_syncStarting.insert(account);
    // Takes the account out of the set on each return below, the early ones included. It holds its
    // own copy of the name, as the node may be gone by then.
    struct Guard
    {
        QString account;
        ~Guard() { g_syncStarting.remove(account); }
    } guard{account};

    // The condition is never true, so the whole time is spent: 1 ms for a quick start, otherwise
    // 200 ms. Messages handled meanwhile may remove the node, hence the NodeInTree test before its
    // data is read.
    waitWithMessages([] { return false; }, quick ? 1 : 200);
    if (!NodeInTree(node))
        return false;
    MailIndexOf(OrdnerDataOf(node));
    IMAPEnsureConnection(node);
    if (!CheckOnline(false) || !NodeInTree(node))
        return false;
    // Read after IMAPEnsureConnection, which may have changed the pointer; one fetched earlier
    // could be stale.
    TIMAPConnection *connection = OrdnerDataOf(node)->Connection;
    if (!connection)
        return false;
    const bool started = IMAPStartSyncFolder(connection, node, false);
    if (NodeInTree(node))
        OrdnerDataOf(node)->NeedsSync = false;
    if (started && showPage && g_preview) {
        g_preview->HideHeaderAndAttachments();
        if (quick)
            g_preview->ShowResourcePage(QString::fromLatin1(kPageGetMessages), QString::fromLatin1(kPageGetMessagesEn), true);
        else
            g_preview->BlankPreview();
    }
    return started;
}

int IMAP_SYNC_FOLDER_INSERT(TTreeNode *node)
{
    // A given node is taken up to its account root. Without one the selected node is used as it
    // is, and the test below refuses it unless it is a root itself.
    TTreeNode *root = node ? GetRootNode(node) : (FolderTree ? FolderTree->selected() : nullptr);
    if (!root || root->level() != 0)
        return 0;
    TOrdnerData *rootData = OrdnerDataOf(root);
    const int k = rootData ? KontoIndex(rootData->sOrgText) : -1;
    if (k < 0 || !rootData->Connection)
        return 0;
    const TKonto konto = Konten.at(size_t(k));
    int added = 0;
    // A local copy, so the loop does not depend on the connection's list while nodes are added and
    // settings written.
    const TMBoxesProperties boxes = rootData->Connection->Mailboxes;
    for (const TMBOXProperty &box : boxes) {
        // Only what the user chose on the account page goes into the tree.
        if (!box.Selected)
            continue;
        bool present = false;
        // Compared by display name. A node added below gets that name too, so a second box with
        // the same name in the list is skipped.
        for (TTreeNode *c = root->getFirstChild(); c && !present; c = c->getNextSibling())
            present = OrdnerDataOf(c) && OrdnerDataOf(c)->sOrgText == box.DisplayName;
        if (present)
            continue;
        // Server names are outside input: the store file name is made safe inside the mail root.
        TTreeNode *child = FindOrAddChildNode(FolderTree, root, box.DisplayName, false,
                                              IMAPMailboxStoreBase(konto.AccountName, konto.HostIMAP, box.DisplayName));
        TOrdnerData *d = OrdnerDataOf(child);
        if (!d)
            continue;
        d->sOrgText = box.DisplayName;
        d->Mailbox = box.ServerName;
        d->bImap = true;
        if (const int image = ImapMailboxImage(box.ServerName); image >= 0) {
            child->setImageIndex(image);
            child->setSelectedIndex(image);
        }
        // One of the three flags IMAP_FOLDER_CHANGE asks for. The fields are set before the
        // settings are written, because the writing call gets nothing but the node.
        d->FirstSync = true;
        IMAPWriteMailboxSettings(child);
        ++added;
    }
    // Saved once after the loop: of 5 chosen boxes with 3 already present, added is 2 and one save
    // follows.
    if (added > 0)
        SaveTreeToXml(FolderTree);
    return added;
}

void IMAP_DISCONNECT(TTreeNode *node)
{
    TTreeNode *root = node ? GetRootNode(node) : nullptr;
    TOrdnerData *d = OrdnerDataOf(root);
    if (!d || !d->Connection)
        return;
    // The socket is shut down here; the thread that owns the client closes it when it ends.
    IMAPHandleDisconnectRequest(d->Connection);
}

bool ImapThreadsEnded(TTreeNode *node, int waitMs)
{
    TOrdnerData *d = OrdnerDataOf(node ? GetRootNode(node) : nullptr);
    TIMAPConnection *c = d ? d->Connection : nullptr;
    if (!c)
        return true;
    // The cut comes before the wait, so that the threads have a reason to end. BusyCount at zero
    // or below counts as ended.
    IMAPDisconnect(c);
    if (waitWithMessages([c] { return c->BusyCount <= 0; }, waitMs))
        return true;
    WriteLog(LogGeneral, QStringLiteral("IMAP"), QStringLiteral("Verbindung %1 bleibt: ihre Threads laufen noch").arg(c->AccountName));
    return false;
}

void IMAP_FREE_CONNECTION(const QString &accountName)
{
    // Changed accounts: IDLE starts anew with them.
    RestartImapIdle(IMAPMainWindow());
    TTreeNode *root = FindKontoFolderNode(FolderTree, accountName, 0);
    if (!root || !OrdnerDataOf(root) || !OrdnerDataOf(root)->Connection)
        return;
    // The new settings reach the connection (the old one is cut) even while its threads still run.
    IMAPEnsureConnection(root);
    // The object goes only once its threads have ended; the wait lets messages in, so look again.
    if (!ImapThreadsEnded(root) || !NodeInTree(root) || !OrdnerDataOf(root)->Connection)
        return;
    IMAPFreeConnection(root);
    if (NodeInTree(root))
        IMAPEnsureConnection(root);
}

std::vector<TImapTempRecord9> SelectedImapRecords(TMailListPane *list)
{
    std::vector<TImapTempRecord9> records;
    if (!list || !MailList)
        return records;
    for (int row : list->selectedRows()) {
        THeadersData *item = MailList->item(row);
        if (!item)
            continue;
        // The UID found in the index is written back into the row, so a later call finds it there.
        // A row that still has none is left out, as the server could not be told which message is
        // meant.
        if (item->Uid.isEmpty() && item->IndexEntry)
            item->Uid = item->IndexEntry->textString(TMIdx::Uid);
        if (!item->Uid.isEmpty())
            records.push_back({item, item->Position, item->Uid, item->IndexEntry});
    }
    return records;
}
