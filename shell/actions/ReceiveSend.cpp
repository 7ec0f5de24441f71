/*
 * Decides whether a receive or send may start and gathers what it works on. Receiving passes
 * CheckOnline, fills the shared SendReceiptRecords and then calls ReceiveAll, so the records must
 * be complete before that call. Sending walks the outbox index and hands each stored message to
 * the sending library, whose answer comes back later through HandleOutboxReply. Passwords are
 * ensured account by account before a record is added or a message is read.
 */
#include "shell/actions/ReceiveSend.h"

#include "core/AccountTable.h"
#include "core/FolderTree.h"
#include "core/Protocol.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/ServiceHook.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "shell/actions/ImapCoordination.h"
#include "transport/OnlineState.h"
#include "transport/SharpSMTPThread.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/receive/ReceiveRun.h"
#include "transport/receive/TfmMainReceiptWindow.h"

#include <exception>

using namespace Platform;

namespace {

// Looks the main window up on each call, so a text sent while there is none is simply dropped.
void statusText(const QString &text)
{
    if (const WindowHandle main = findWindow(QStringLiteral("TfmBrisel")))
        sendMessage(main, WM_MAINCOMMAND, 106, text);
}

} // namespace

QString OfflineMessageText()
{
    const QString offline = QStringLiteral("\"Offline\"");
    return QStringLiteral("Die Nachricht kann nicht gesendet werden.\n\nWenn Sie mit einem DFU-Netzwerk online gehen:\n"
                          "Steht Ihr Internetexplorer auf %1?\nSetzen Sie die Option %1 in Ihrem Internetexplorer\n"
                          "zurück und starten Sie die Verbindung erneut.")
        .arg(offline);
}

bool CheckOnline(bool quiet)
{
    if (!States.Awake)
        return false;
    try {
        // With the test switched off no connection is probed or opened, and the answer is yes.
        if (States.TestOnline) {
            statusText(QStringLiteral("Teste Verbindungsstatus..."));
            if (!IsOnline(false)) {
                if (!InternetCon().Active()) {
                    InternetCon().SetActive(true);
                    ProgramDialed = true;
                }
                // Asked a second time because the connection may just have been opened above; only
                // this second no counts as offline.
                if (!IsOnline(false)) {
                    if (!quiet)
                        Services().messageBox(OfflineMessageText(), MsgKind::Warning, mbOK);
                    InternetCon().SetActive(false);
                    statusText(QString());
                    return false;
                }
            }
        }
    } catch (const std::exception &) {
        return false;
    }
    statusText(QString());
    return true;
}

bool CollectReceiveRecords(TTreeNode *selected)
{
    SendReceiptRecords.clear();
    const QString selectedAccount = selected ? GetAccountNameOfNode(selected) : QString();
    auto add = [](const TKonto &k, int index) {
        TSendReceiptRecord r;
        // The size before the push is the record's own place, so Row always equals its index in
        // the vector, while AccountIndex is the place in the account table. With POP3 A, IMAP B,
        // POP3 C all included, the rows are A 0 (index 0), C 1 (index 2), B 2 (index 1).
        r.Row = qint32(SendReceiptRecords.size());
        r.AccountName = k.AccountName;
        r.AccountIndex = index;
        r.ServerType = k.ServerType;
        SendReceiptRecords.push_back(r);
    };
    // Copies: a password question may reload the table.
    const KontenTyp accounts = Konten;
    // The password check stands last in the condition, so no question comes up for an account that
    // is left out anyway.
    for (int i = 0; i < int(accounts.size()); ++i)
        if (accounts[size_t(i)].ServerType == 0 && accounts[size_t(i)].Include && EnsureKontoPassword(accounts[size_t(i)].AccountName, false))
            add(accounts[size_t(i)], i);
    for (int i = 0; i < int(accounts.size()); ++i) {
        const TKonto &k = accounts[size_t(i)];
        // The selected folder's account is left to that folder's own synchronisation.
        if (k.ServerType == 1 && KontoIncluded(k) && k.AccountName != selectedAccount
            && EnsureKontoPassword(k.AccountName, false))
            add(k, i);
    }
    return !SendReceiptRecords.empty();
}

void MAIN_RECEIVE(WindowHandle mainWindow, QWidget *mainWidget, int mode, const QString &accountName)
{
    // Cleared before any check, so a call that returns early leaves no records of an earlier run
    // behind.
    SendReceiptRecords.clear();
    if (mode != 0 && mode != 2)
        return;
    if (!CheckOnline(false))
        return;
    if (mode == 2) {
        if (accountName.isEmpty() || !EnsureKontoPassword(accountName, false))
            return;
        // Looked up after the password question, which may reload the table and so shift or remove
        // the account.
        const int index = KontoIndex(accountName);
        if (index < 0)
            return;
        TSendReceiptRecord r;
        r.Row = 0;
        r.AccountName = accountName;
        r.AccountIndex = index;
        r.ServerType = Konten.at(size_t(index)).ServerType;
        SendReceiptRecords.push_back(r);
        ReceiveAll(mainWindow, FolderTree, mainWidget);
        return;
    }
    TTreeNode *selected = FolderTree ? FolderTree->selected() : nullptr;
    if (CollectReceiveRecords(selected)) {
        ReceiveAll(mainWindow, FolderTree, mainWidget);
        // The run leaves out the account of the shown mailbox: its own synchronisation brings the new
        // mail there, or the run would bring none to the mailbox the person looks at.
        const int own = selected && selected->level() > 0 && OrdnerDataOf(selected) && OrdnerDataOf(selected)->bImap
                            ? KontoIndex(GetAccountNameOfNode(selected))
                            : -1;
        // Runs only after ReceiveAll was called, and only for an IMAP folder below the top level
        // whose account is included.
        if (own >= 0 && KontoIncluded(Konten.at(size_t(own))))
            IMAP_SYNC_FOLDER(selected, true, false);
        return;
    }
    // Nothing was collected, for instance because the selected folder's account is the only one.
    // That account is then received by name, whether or not it is included in the run for all. The
    // recursion is one deep, as mode 2 returns before reaching this point.
    const QString own = selected ? GetAccountNameOfNode(selected) : QString();
    if (!own.isEmpty() && KontoIndex(own) >= 0)
        MAIN_RECEIVE(mainWindow, mainWidget, 2, own);
}

int SendOutboxItems(WindowHandle mainWindow, bool all)
{
    Q_UNUSED(all); // every outbox message is sent: both actions pass it
    TOrdnerData *outbox = OrdnerDataOf(NodeOutbox);
    if (!outbox)
        return 0;
    // The outbox is brought into view first, so the person is moved there even if no message can
    // be handed over.
    if (FolderTree && FolderTree->selected() != NodeOutbox)
        FolderTree->setSelected(NodeOutbox);
    TMailIndex *index = MailIndexOf(outbox);
    if (!index)
        return 0;
    // A copy of the records, so the loop does not depend on the index staying unchanged during
    // password questions and sends.
    const std::vector<TMailIndex::LiveRecord> items = index->liveRecords();
    int handed = 0;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        // A record still on its way is not handed over a second time.
        if (OutboxSendPending(it->position))
            continue;
        if (!EnsureKontoPassword(it->account, true))
            continue;
        // An empty text means there is nothing to send: the record is skipped, stays in the outbox
        // and is not counted.
        const QByteArray message = ReadMailTextLocked(outbox, it->position);
        if (message.isEmpty())
            continue;
        // The position goes along as the record's key, the same one OutboxSendPending was asked
        // about. The count covers messages the library accepted, not messages delivered.
        if (SMIMESendStoredMessage(mainWindow, it->account, message, it->position))
            ++handed;
    }
    return handed;
}

bool OutboxHasMessages()
{
    TOrdnerData *outbox = OrdnerDataOf(NodeOutbox);
    TMailIndex *index = outbox ? MailIndexOf(outbox) : nullptr;
    bool any = false;
    // Visits every entry, as the callback has no way to stop; once any is true it stays true.
    // Deleted entries and those without a local position do not count, but messages already handed
    // over do.
    if (index)
        index->forEachEntry([&](const TMIdx &e) { any = any || (!e.Deleted && e.Position >= 0); });
    return any;
}

int SendMailOutAll(WindowHandle mainWindow)
{
    int handed = 0;
    const bool any = OutboxHasMessages();
    // The outbox is checked first, so an empty one neither opens a connection nor brings up the
    // offline message. A result of 0 can therefore mean an empty outbox, being offline, or nothing
    // accepted.
    if (any && CheckOnline(false))
        handed = SendOutboxItems(mainWindow, true);
    HangUpIfDialed();
    return handed;
}

void HandleOutboxReply(const QString &text)
{
    // The reply is processed before the window is told, so the refresh finds the outbox as the
    // reply left it. The messages are posted, not sent, and so are handled after this function has
    // returned.
    SMIMEProcessOutboxReply(text);
    if (const WindowHandle main = findWindow(QStringLiteral("TfmBrisel")); main && NodeOutbox) {
        postMessage(main, WM_MAINCOMMAND, 129, NodeOutbox);
        // The outbox's count in the tree follows its index, also when another folder is shown.
        postMessage(main, WM_MAINCOMMAND, 712, NodeOutbox);
    }
}
