/*
 * Runs the library's IMAP transfers on worker threads and changes the local side only by what the
 * library confirms. SharpCopyToOtherAccount and SharpMoveToArchive write the two hand-over files
 * on the calling thread, fill in the thread's fields and start it. While the library call runs in
 * execute, SharpTransferReply collects confirmed names and errors in lists shared by all
 * transfers. Execute then evaluates these lists, and does its work on the tree, index and message
 * boxes through synchronize, ending with FDone.
 */
#include "transport/SharpIMAPThread.h"

#include "core/AccountTable.h"
#include "core/FileTools.h"
#include "core/FolderNodes.h"
#include "core/ServiceHook.h"
#include "store/FolderTreeFile.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "transport/SharpHandOver.h"
#include "transport/SharpLibrary.h"
#include "transport/imap/IMAPSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

// Counts thread objects from constructor to destructor, so one that still waits for its turn is
// included.
std::atomic<int> SharpIMAPThreadRunning{0};

namespace {

// One transfer at a time; the library's replies of the running one land here.
QMutex g_transferLock;
// Separate from g_transferLock because replies arrive while execute holds that one for its whole
// run; a reply waiting for it would get in only after the transfer was over.
QMutex g_replyLock;
QStringList g_confirmed;
QStringList g_errors;
// Tells "no list came" from "a list came and was empty", which g_confirmed alone cannot.
bool g_confirmedSeen = false;

void addTempFile(const QString &path)
{
    if (TempFileList && !path.isEmpty())
        TempFileList->append(path);
}

// Shows a message box, so execute calls it only through synchronize.
void showError(const QString &text)
{
    Services().messageBox(text, MsgKind::Error, mbOK);
}

} // namespace

// Replies add up over one transfer: "12;15" followed by "18" leaves three entries. Any other
// sub-code with a text counts as an error, not only kTransferError; without a text it is ignored.
void SharpTransferReply(int subCode, const QString &text)
{
    QMutexLocker lock(&g_replyLock);
    if (subCode == kTransferUidsDone || subCode == kTransferFilesDone) {
        g_confirmedSeen = true;
        g_confirmed += text.split(u';', Qt::SkipEmptyParts);
    } else if (!text.isEmpty()) {
        g_errors << text;
    }
}

// The names may come back empty. That is not reported here; prepare checks the two it needs before
// writing.
TSharpIMAPThread::TSharpIMAPThread()
{
    ++SharpIMAPThreadRunning;
    FTempFile = NewTempFileName(QStringLiteral("Tlv"));
    FConnectionFile = NewTempFileName(QStringLiteral("Tlv"));
    FMailboxFile = NewTempFileName(QStringLiteral("Tlv"));
    addTempFile(FTempFile);
    addTempFile(FConnectionFile);
    addTempFile(FMailboxFile);
}

// Also runs for a thread that was never started: prepare and the start functions delete it when a
// file cannot be written, which removes the connection file and takes the count back.
TSharpIMAPThread::~TSharpIMAPThread()
{
    // The connection file carries the password: it never outlives the thread.
    if (!FConnectionFile.isEmpty())
        QFile::remove(FConnectionFile);
    --SharpIMAPThreadRunning;
}

// Holds g_transferLock to the end, so the shared lists belong to this transfer until FDone has
// run. Each branch falls through to the clean-up at the bottom; an early return would skip FDone
// and leave the progress display on.
void TSharpIMAPThread::execute()
{
    QMutexLocker lock(&g_transferLock);
    auto progress = [this](qintptr on) {
        // The window may have gone while this thread waited for its turn, so it is tested at each
        // call.
        if (FMainWindow && Platform::isWindow(FMainWindow)) {
            Platform::sendMessage(FMainWindow, Platform::WM_MAINCOMMAND, 133, on);
            Platform::sendMessage(FMainWindow, Platform::WM_MAINCOMMAND, kMainProgressBar, on);
        }
    };
    progress(1);
    {
        // Cleared only after g_transferLock is held; earlier, it would wipe the lists of the
        // transfer still running.
        QMutexLocker reply(&g_replyLock);
        g_confirmed.clear();
        g_errors.clear();
        g_confirmedSeen = false;
    }
    const QString library = SharpLibraryPath();
    if (!QFileInfo::exists(library)) {
        // FDone still runs after this, with the list just emptied.
        synchronize([&] { showError(QStringLiteral("Datei %1 fehlt.").arg(library)); });
    } else if (FMode == LocalToOtherAccount) {
        // A result other than 0 means success; the target node is then told to show the new
        // messages. Collected errors are shown only on failure.
        if (SharpLocalToOtherAccount9(FConnectionFile, FMailboxFile) != 0) {
            if (FTarget)
                Platform::postMessage(IMAPMainWindow(), Platform::WM_IMAPCOMMAND, kImapAppended, FTarget);
        } else {
            QMutexLocker reply(&g_replyLock);
            const QString text = g_errors.isEmpty() ? QStringLiteral("Die Nachrichten konnten nicht übertragen werden.")
                                                    : g_errors.join(u'\n');
            // Released before synchronize: the main thread may be delivering a reply that needs
            // g_replyLock, and each side would then wait for the other.
            reply.unlock();
            synchronize([&] { showError(text); });
        }
    } else {
        // An empty name means failure; otherwise it is the server's name of the mailbox, which the
        // archive branch uses to find the node.
        const QString serverName = SharpImapCopyOrMoveMessage9(FConnectionFile, FMailboxFile);
        // Removed as soon as the library has returned, before any message box can hold this thread
        // up.
        QFile::remove(FConnectionFile);
        // Copied under the lock, so the steps below can work without holding it.
        QStringList confirmed;
        bool seen = false;
        {
            QMutexLocker reply(&g_replyLock);
            confirmed = g_confirmed;
            seen = g_confirmedSeen;
        }
        if (!serverName.isEmpty()) {
            // Without the library's list nothing is known to have moved, so nothing goes locally. A move
            // between two mailboxes settles its source in its done handler.
            if (FArchive && FMove && FAccount.ArchiveMove && seen)
                synchronize([&] { AfterRunDeleteSource(FTarget, confirmed); });
            if (FArchive) {
                // This may add a node to the tree, hence the main thread. A null node, when the
                // account is not in the tree, posts nothing.
                synchronize([&] {
                    if (TTreeNode *node = SyncArchiveMailbox(FAccount.AccountName, serverName))
                        Platform::postMessage(IMAPMainWindow(), Platform::WM_IMAPCOMMAND, kImapAppended, node);
                });
            } else if (FTarget) {
                Platform::postMessage(IMAPMainWindow(), Platform::WM_IMAPCOMMAND, kImapAppended, FTarget);
            }
        }
        // Compares the UIDs themselves rather than the two counts, so a confirmed UID that was not
        // asked for hides nothing. With 11, 12 and 13 asked for and 11 and 13 confirmed, left is 1
        // and the text says "1 von 3".
        const QSet<QString> done(confirmed.begin(), confirmed.end());
        qsizetype left = 0;
        for (const QString &uid : std::as_const(FUids))
            left += !done.contains(uid);
        if (left > 0 && QFileInfo::exists(library)) {
            QString text = QStringLiteral("%1 von %2 Nachrichten wurden nicht übertragen und bleiben im Postfach.")
                               .arg(left)
                               .arg(FUids.size());
            QMutexLocker reply(&g_replyLock);
            if (!g_errors.isEmpty())
                text += u'\n' + g_errors.join(u'\n');
            reply.unlock();
            synchronize([&] { showError(text); });
        }
    }
    // Covers the branches that have not removed it yet.
    QFile::remove(FConnectionFile);
    // Comes after the local removal, so the handler sees a settled state. It is called after
    // failures too, so it must cope with an empty list.
    if (FDone) {
        QStringList confirmed;
        {
            QMutexLocker reply(&g_replyLock);
            confirmed = g_confirmed;
        }
        synchronize([&] { FDone(confirmed); });
    }
    progress(0);
}

// Works on the records stored at the node's connection and changes them in place. Without a
// connection there is nothing to match and 0 comes back.
int TSharpIMAPThread::AfterRunDeleteSource(TTreeNode *node, const QStringList &confirmedUids)
{
    TOrdnerData *data = OrdnerDataOf(node);
    if (!data || !data->Connection)
        return 0;
    return RemoveConfirmed(node, data->Connection->ExpungeRecords, confirmedUids);
}

// Splits the records in one pass: with records 5, 7 and 9 and only 7 confirmed, 7 is removed, 5
// and 9 stay and the result is 1.
int TSharpIMAPThread::RemoveConfirmed(TTreeNode *node, std::vector<TImapTempRecord9> &records,
                                      const QStringList &confirmedUids)
{
    TOrdnerData *data = OrdnerDataOf(node);
    if (!data)
        return 0;
    const QSet<QString> done(confirmedUids.begin(), confirmedUids.end());
    TMailIndex *index = MailIndexOf(data);
    int removed = 0;
    std::vector<TImapTempRecord9> kept;
    for (const TImapTempRecord9 &r : records) {
        if (!done.contains(r.Uid)) {
            kept.push_back(r);
            continue;
        }
        // The entry pointer in the record is preferred, so it must still belong to this index; the
        // search by UID is the fallback.
        TMIdx *e = r.IndexEntry ? r.IndexEntry : (index ? index->FindEntryByUid(r.Uid) : nullptr);
        if (index && e)
            index->RemoveEntry(e);
        // A negative position means the record has no place in the folder file, so only the index
        // entry goes. The record is counted as removed either way.
        if (r.Position >= 0)
            DeleteMailItem(data, r.Position, false);
        ++removed;
    }
    // Assigned only after the loop, which still walks through the old vector by reference.
    records = std::move(kept);
    if (index) {
        // Done once after the loop, so the index is written once and not for each message.
        index->setChanged();
        index->Flush();
    }
    // The list drops the rows whose entries went.
    if (removed > 0)
        Platform::sendMessage(IMAPMainWindow(), Platform::WM_MAINCOMMAND, kMainRefreshFolderList, node);
    return removed;
}

// A node that already has this server name is returned unchanged. Otherwise a new one is made
// under a fixed caption; the server name is kept in Mailbox, not in the visible text.
TTreeNode *TSharpIMAPThread::SyncArchiveMailbox(const QString &accountName, const QString &serverName)
{
    TTreeNode *account = FolderTree ? FindKontoFolderNode(FolderTree, accountName, 0) : nullptr;
    if (!account)
        return nullptr;
    if (TTreeNode *found = FindMailboxNodeByMailbox(account, serverName))
        return found;
    const int k = KontoIndex(accountName);
    const QString host = k >= 0 ? Konten[size_t(k)].HostIMAP : QString();
    const QString caption = QStringLiteral("Archivordner");
    TTreeNode *node = AddAccountFolderNode(FolderTree, account, caption, IMAPMailboxStoreBase(accountName, host, caption));
    TOrdnerData *data = OrdnerDataOf(node);
    // These fields are filled before the settings and the tree are saved, so that both saves come
    // after the node has its server name.
    data->Mailbox = serverName;
    data->Active = true;
    data->FirstSync = true;
    IMAPWriteMailboxSettings(node);
    SaveTreeToXml(FolderTree);
    IMAPEnsureConnection(node);
    // The mark goes on the account node, not on the new one.
    OrdnerDataOf(account)->NeedsSync = true;
    return node;
}

namespace {

// The account is taken from the target node, not the source. The result is not started yet: the
// caller must either start it or delete it.
TSharpIMAPThread *prepare(Platform::WindowHandle mainWindow, TTreeNode *source, TTreeNode *target, int replyCode)
{
    const int k = KontoIndex(GetAccountNameOfNode(target));
    if (k < 0)
        return nullptr;
    auto *thread = new TSharpIMAPThread;
    thread->FSource = source;
    thread->FTarget = target;
    // A copy, so the worker does not read the shared table while the main thread may change it.
    thread->FAccount = Konten[size_t(k)];
    thread->FMainWindow = mainWindow;
    const TKonto &a = thread->FAccount;
    try {
        // Thrown to reach the same clean-up as a failed write.
        if (thread->FConnectionFile.isEmpty() || thread->FMailboxFile.isEmpty())
            throw std::runtime_error("no temporary file");
        SharpWriteConnectionXml(thread->FConnectionFile, QStringLiteral("DestConnect"), a, mainWindow,
                                Platform::windowClassOf(mainWindow), a.HostIMAP, a.HostIMAPPort, replyCode);
    } catch (const std::exception &) {
        delete thread;
        return nullptr;
    }
    return thread;
}

// A node without data gives an empty name, which SharpWriteMailboxXml turns into a missing
// element.
QString serverNameOf(TTreeNode *node)
{
    const TOrdnerData *d = OrdnerDataOf(node);
    return d ? d->Mailbox : QString();
}

} // namespace

// The text holds UIDs or file paths depending on mode, and goes into the mailbox file as it is.
bool SharpCopyToOtherAccount(Platform::WindowHandle mainWindow, TTreeNode *source, TTreeNode *target, bool move,
                             int mode, const QString &text, std::function<void(const QStringList &confirmed)> done)
{
    TSharpIMAPThread *thread = prepare(mainWindow, source, target, kReplyOtherAccount);
    if (!thread)
        return false;
    try {
        SharpWriteMailboxXml(thread->FMailboxFile, serverNameOf(source), serverNameOf(target), false, move, false, text);
    } catch (const std::exception &) {
        delete thread;
        return false;
    }
    // All fields are set before start, because execute reads them without a lock.
    thread->FMove = move;
    thread->FMode = mode;
    thread->FDone = std::move(done);
    // Only a server transfer is checked UID by UID afterwards; for local files FUids stays empty.
    if (mode == TSharpIMAPThread::ServerCopyOrMove)
        thread->FUids = text.split(u';', Qt::SkipEmptyParts);
    thread->start();
    return true;
}

// The mailbox being archived goes to prepare as the target, so FTarget is here the place the
// messages leave. That is why execute passes FTarget to AfterRunDeleteSource.
bool SharpMoveToArchive(Platform::WindowHandle mainWindow, TTreeNode *source, TTreeNode *mailbox, bool archive,
                        bool move, const QStringList &uids, std::function<void(const QStringList &confirmed)> done)
{
    TSharpIMAPThread *thread = prepare(mainWindow, source, mailbox, kReplyArchive);
    if (!thread)
        return false;
    try {
        // The mailbox being archived is the source on the server; the target is the archive mailbox.
        SharpWriteMailboxXml(thread->FMailboxFile, serverNameOf(mailbox), QString(), archive, move, true,
                             uids.join(u';'));
    } catch (const std::exception &) {
        delete thread;
        return false;
    }
    thread->FArchive = archive;
    thread->FMove = move;
    thread->FMode = TSharpIMAPThread::ServerCopyOrMove;
    thread->FUids = uids;
    thread->FDone = std::move(done);
    thread->start();
    return true;
}
