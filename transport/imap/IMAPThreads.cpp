/*
 * Runs IMAP operations as worker threads, each bound to a tree node and the connection of that
 * node's folder data. A starter builds the thread, which marks the connection busy, fills in its
 * parameters and starts it. execute() then waits for the connection's operation lock, calls the
 * derived run() and afterwards the end handler. A run() opens the connection with Connect() and
 * passes its client calls through IMAPCheck, which throws when the connection is gone, so that
 * execute() can report the loss in one place. Tree, settings and mailbox list are touched inside
 * synchronize(), and results reach the main window as messages. A table of workers by node lets
 * callers stop them.
 */
#include "IMAPThreads.h"

#include "core/ServiceHook.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "transport/OnlineState.h"
#include "transport/accounts/AccountRecords.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QThread>

#include <chrono>

using namespace Platform;

namespace {

// The account whose failed connect the status bar shows. Kept apart from the connection: trusting a
// certificate or changing the settings builds the account a new one, whose good connect must still
// take the old failure away.
QMutex g_failureLock;
// Null while no failure is on show. A later failure of another account overwrites the name, just
// as its text replaces the earlier one in the status bar.
QString g_failureShownFor;

void noteFailureShown(const QString &account)
{
    QMutexLocker lock(&g_failureLock);
    g_failureShownFor = account;
}

// Tests and clears under one lock, so a noted failure is taken once. If A fails and then B, a good
// connect of A gets false here and B's text stays.
bool takeFailureShown(const QString &account)
{
    QMutexLocker lock(&g_failureLock);
    if (g_failureShownFor.isNull() || g_failureShownFor != account)
        return false;
    g_failureShownFor = QString();
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Base

TIMAPThread::TIMAPThread(TTreeNode *node) : Node(node)
{
    // The connection counts as busy from construction on, not from start(), so a thread still
    // waiting for its turn is already seen. The epoch is taken here too, which lets a disconnect
    // requested before run() begins stop this thread as well.
    TOrdnerData *d = OrdnerDataOf(node);
    Connection = d ? d->Connection : nullptr;
    if (Connection) {
        ++Connection->BusyCount;
        m_epoch = Connection->DisconnectEpoch;
        Connection->Idle = false;
        AccountName = Connection->AccountName;
        Client = Connection->Client.get();
        AccountNode = Connection->AccountNode;
    }
}

// Gives back what the constructor and setChangesServer() counted, also for a thread that gave up
// waiting and never reached run(). The progress value -1 is sent even without a connection.
TIMAPThread::~TIMAPThread()
{
    if (Connection) {
        Connection->Idle = true;
        Connection->LastFinished = QDateTime::currentMSecsSinceEpoch();
        // Idle first: a waiting operation must not see the change ended while the connection looks busy.
        --Connection->BusyCount;
        if (m_changesServer)
            --Connection->ChangingCount;
    }
    sendImap(kImapProgress, qintptr(-1));
}

// Counts the thread once however often it is called, because the destructor subtracts one. The
// starters call it before start(), so the change is already counted while the thread waits for the
// lock.
void TIMAPThread::setChangesServer()
{
    if (Connection && !m_changesServer) {
        m_changesServer = true;
        ++Connection->ChangingCount;
    }
}

// Compares epochs instead of reading a flag that someone would have to reset. If the epoch was 4
// at construction and is 5 now, this thread has to stop, while one built after the change holds 5
// and runs on.
bool TIMAPThread::disconnectRequested() const
{
    return Connection && Connection->DisconnectEpoch.load() != m_epoch;
}

MessageResult TIMAPThread::sendImap(int code, MessageData data)
{
    return sendMessage(IMAPMainWindow(), WM_IMAPCOMMAND, quintptr(code), std::move(data));
}

void TIMAPThread::postImap(int code, MessageData data)
{
    postMessage(IMAPMainWindow(), WM_IMAPCOMMAND, quintptr(code), std::move(data));
}

MessageResult TIMAPThread::sendMain(int code, MessageData data)
{
    return sendMessage(IMAPMainWindow(), WM_MAINCOMMAND, quintptr(code), std::move(data));
}

void TIMAPThread::execute()
{
    // Without a connection or client the thread ends here, and its end handler is not called.
    if (!Connection || !Client)
        return;
    // One operation per connection: wait for the running one to have really ended.
    // (Polled rather than a timed lock: the thread checker does not follow timed locks.)
    std::unique_lock lock(Connection->OperationLock, std::defer_lock);
    // Trying again in short steps lets a waiting thread notice termination or shutdown. It then
    // leaves without touching the client and without calling the end handler.
    while (!lock.try_lock()) {
        if (isTerminated() || ShuttingDown)
            return;
        QThread::msleep(2);
    }
    // Decided once, so that Open and Close stay paired even if the protocol setting changes during
    // the run.
    const bool logging = Connection->Protocol && Connection->Log;
    if (logging)
        Connection->Log->Open();
    // Every wait of the client (a connect under way included) ends once a disconnect is requested.
    Client->SetCancelCheck([this] { return disconnectRequested(); });
    // A ConnectionLost thrown by IMAPCheck in the middle of run() lands here, and the clean-up
    // below still takes place.
    try {
        run();
    } catch (const std::exception &e) {
        reportError(QString::fromUtf8(e.what()));
    }
    // The check captures this thread, but the client belongs to the connection and is used by
    // later threads, so it must not keep the check.
    Client->SetCancelCheck({});
    if (isTerminated() && !m_keepEndOnTerminate)
        clearEndHandler();
    // IMAPStopNodeWorker can set the cancel flag up to this moment. The handler runs with
    // OperationLock still held, so it must not wait for another operation of the same connection,
    // which could not start before it returns.
    if (m_endHandler && !*m_endCancel)
        synchronize(m_endHandler);
    if (logging)
        Connection->Log->Close();
}

void TIMAPThread::reportError(const QString &text)
{
    IMAPReportError(this, text);
}

// Makes the connection usable or returns false with the failure already reported, so a run() can
// simply return. Being offline or shutting down gives false without any message. A connection that
// is still open and has no changed settings is used again.
bool TIMAPThread::Connect(bool reportProgress)
{
    if (ShuttingDown || !IsOnline(true))
        return false;
    sendImap(kImapProgress, qintptr(0));
    // Returns false itself, so each failing path can end with it. The error report is left out
    // when the node has no folder data any more; the status bar text does not depend on the node.
    const auto failed = [this](const QString &error) {
        Connection->Connected = false;
        if (OrdnerDataOf(Node))
            reportError(error);
        // The reason reaches the user (a refused certificate names itself), not only the protocol log;
        // the status bar takes its first line, the certificate's details are the receive window's.
        if (!error.isEmpty()) {
            Services().mainStatusText(106,
                                      QStringLiteral("IMAP-Konto \"%1\": Die Verbindung ist fehlgeschlagen. %2")
                                          .arg(AccountName, error.section(QLatin1Char('\n'), 0, 0)),
                                      false);
            noteFailureShown(AccountName);
        }
        sendImap(kImapProgress, qintptr(-1));
        return false;
    };
    // Stopped while waiting for its turn: nothing is opened.
    if (disconnectRequested()) {
        Client->CloseConnection();
        return failed(QStringLiteral("Abgebrochen."));
    }
    // Settings changed since the last connect: the old connection goes, the new settings count.
    if (Connection->TakePendingSetup()) {
        Client->CloseConnection();
        Connection->Connected = false;
    }
    // A cut connection (flag cleared by a disconnect) is opened anew even if the socket looks open.
    if (!Connection->Connected || !Client->Connected()) {
        Client->CloseConnection();
        // The setting is in seconds, the client takes milliseconds, and one second is the least: 0
        // gives 1000, 30 gives 30000.
        Client->ConnectTimeout = qMax(1, States.TimeOut) * 1000;
        if (!Client->Connect(true))
            return failed(Client->ErrorText());
        if (Client->FoundImplicitTls())
            RememberTlsMode(Client->Host, Client->Port, false, kTlsModeImplicit);
    }
    Connection->Connected = true;
    // The status bar is cleared only if the failure noted last was this account's, so a good
    // connect does not wipe out another account's message.
    if (takeFailureShown(AccountName))
        Services().mainStatusText(106, QString(), false);
    if (reportProgress)
        sendImap(kImapProgress, qintptr(1));
    return true;
}

// With an empty name or in a state other than 2 or 3 nothing is sent. The false then looks like a
// server's refusal to IMAPCheck, which throws only if the connection is gone.
bool TIMAPThread::SelectMailbox(const QString &name)
{
    const int state = Client->ConnectionState();
    if (name.isEmpty() || (state != 2 && state != 3))
        return false;
    return Client->SelectMailBox(name);
}

// Closes the connection and marks it as not connected, so the next Connect() opens a new one.
// Nothing thrown in here gets out, since execute() calls this from its own exception handler,
// where a second exception would escape the thread.
void IMAPReportError(TIMAPThread *thread, const QString &errorText)
{
    if (!thread || !thread->Client)
        return;
    try {
        {
            // The marker lives just for this one send, so the disconnect request is handled while
            // it exists and later requests are not affected.
            const IMAPOwnErrorReport own;
            sendMessage(IMAPMainWindow(), WM_IMAPCOMMAND, kImapDisconnectRequest, qintptr(0));
        }
        QString error = errorText;
        error.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        // The state goes into the text before CloseConnection() below can change it.
        const QString text = QStringLiteral("Fehler: %1 %2 %3")
                                 .arg(thread->AccountName, TIdIMAP5::ConnectionStateText(thread->Client->ConnectionState()), error);
        // A reply the server did give is kept; the text only fills an empty one.
        if (thread->Client->LastReply().isEmpty())
            thread->Client->SetLastReply(text.toUtf8());
        thread->Client->CloseConnection();
        if (thread->Connection)
            thread->Connection->Connected = false;
        sendMessage(IMAPMainWindow(), WM_IMAPCOMMAND, kImapProgress, qintptr(-1));
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------------------
// Workers registered on nodes

namespace {
// Holds no pointer to the thread: the watch tells whether it has finished, and the shared cancel
// flag stays valid for as long as this entry refers to it.
struct NodeWorker
{
    Platform::WorkerWatch watch;
    std::shared_ptr<std::atomic<bool>> cancel;
    // Set by the first stop request, so that only this one is answered with true.
    bool asked = false;
};
// The table has no lock, so registering, unregistering and stopping must all happen on the same
// thread.
QHash<TTreeNode *, NodeWorker> &nodeWorkers()
{
    static QHash<TTreeNode *, NodeWorker> workers;
    return workers;
}
} // namespace

// A node has one entry. Registering a second worker replaces the first, which can then no longer
// be stopped through the node.
void IMAPRegisterNodeWorker(TTreeNode *node, TIMAPThread *thread)
{
    nodeWorkers().insert(node, {thread->watch(), thread->endHandlerCancel(), false});
}

void IMAPUnregisterNodeWorker(TTreeNode *node)
{
    nodeWorkers().remove(node);
}

bool IMAPStopAccountWorkers(TTreeNode *accountNode, bool cancelEndHandler)
{
    bool asked = false;
    if (nodeWorkers().isEmpty())
        return false;
    // The account's own subtree, walked in tree order up to the next account.
    for (TTreeNode *n = accountNode; n; n = n->getNext()) {
        // Level 0 is where the next account begins; going on would stop the workers of other
        // accounts.
        if (n != accountNode && n->level() == 0)
            break;
        // The call stands before the "|| asked". The other way round, the first success would
        // short-circuit the expression and leave the remaining workers running.
        asked = IMAPStopNodeWorker(n, cancelEndHandler) || asked;
    }
    return asked;
}

// True only for the first request to a worker that is still running, so a caller can tell a new
// stop from a repeated one. A repeated call still terminates and may add the cancelling of the end
// handler.
bool IMAPStopNodeWorker(TTreeNode *node, bool cancelEndHandler)
{
    auto it = nodeWorkers().find(node);
    if (it == nodeWorkers().end() || it->watch.isFinished())
        return false;
    // Set before terminate(), so a worker that ends at once already finds its end handler
    // cancelled.
    if (cancelEndHandler)
        *it->cancel = true;
    const bool first = !it->asked;
    it->asked = true;
    it->watch.terminate();
    return first;
}

// ---------------------------------------------------------------------------------------------------
// Operations

namespace {
// Derives from std::runtime_error so that the handler in execute() catches it and reports its
// text.
struct ConnectionLost : std::runtime_error
{
    using std::runtime_error::runtime_error;
};
} // namespace

// Separates two kinds of failure. A command the server refuses over a living connection comes back
// as false and the caller goes on, perhaps with a message; a lost connection throws and leaves
// run() altogether.
bool IMAPCheck(TIdIMAP5 *client, bool ok)
{
    if (!ok && !client->Connected())
        throw ConnectionLost(client->ErrorText().toStdString());
    return ok;
}


// Lists the account's mailboxes and gathers counts, UID values and total size for each. A mailbox
// the server refuses to open or to report on is left out and the loop goes on with the next. The
// shared list is changed only inside synchronize().
void TIMAPLISTAndStatusThread::run()
{
    if (!Connect(true))
        return;
    const bool idle = IMAPCheck(Client, Client->Capability()) && Client->HasCapability(QStringLiteral("IDLE"));
    synchronize([&] { IMAPWriteCanIdle(AccountName, idle); });
    QList<TImapListEntry> listed;
    if (IMAPCheck(Client, Client->ListMailBoxes(listed, QString(), QStringLiteral("*")))) {
        synchronize([&] { Connection->Mailboxes.clear(); });
        for (const TImapListEntry &box : std::as_const(listed)) {
            if (isTerminated() || disconnectRequested())
                break;
            if (box.Name.compare(QStringLiteral("Y! Conversations"), Qt::CaseInsensitive) == 0)
                continue;
            TMBOXProperty entry;
            QThread::msleep(1);
            TImapMailBox status;
            // The server answers STATUS of the mailbox this session has selected from the session's view,
            // without the mail come since: it is selected anew first, or a receive run misses that mail.
            const bool selected = !Client->MailBox.Name.isEmpty()
                               && (Client->MailBox.Name == box.Name
                                   || (box.Name.compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0
                                       && Client->MailBox.Name.compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0));
            if (selected && !IMAPCheck(Client, Client->SelectMailBox(box.Name)))
                continue;
            if (!IMAPCheck(Client, Client->StatusMailBox(box.Name, status)))
                continue;
            synchronize([&] {
                // A mailbox with a node keeps the node's own display name. One without gets a name
                // derived from the server's, which is then stored in the settings.
                if (TTreeNode *n = FindMailboxNodeByMailbox(AccountNode, box.Name)) {
                    IMAPReadMailboxSettings(n);
                    TOrdnerData *d = OrdnerDataOf(n);
                    if (d->Mailbox.isEmpty()) {
                        d->Mailbox = box.Name;
                        IMAPWriteMailboxSettings(n);
                    }
                    entry.DisplayName = d->sOrgText;
                    entry.ServerName = d->Mailbox;
                } else {
                    entry.ServerName = box.Name;
                    entry.DisplayName = IMAPDisplayNameOf(box.Name);
                    // The display names given so far in this listing, for the choice of a special
                    // folder name.
                    QStringList taken;
                    for (const TMBOXProperty &done : std::as_const(Connection->Mailboxes))
                        taken << done.DisplayName;
                    IMAPApplySpecialFolderName(AccountNode, entry, taken);
                    IMAPWriteMailboxName(AccountName, entry.DisplayName, entry.ServerName);
                }
            });
            entry.Recent = status.RecentMsgs;
            entry.Unseen = status.UnseenMsgs;
            entry.Total = status.TotalMsgs;
            entry.UIDValidity = QString::number(status.UIDValidity);
            entry.UIDNext = QString::number(status.UIDNext);
            // FETCH works on the selected mailbox, so each one is selected before its sizes are
            // asked for.
            if (!IMAPCheck(Client, Client->SelectMailBox(box.Name)))
                continue;
            // 0 stands for an empty mailbox and -1 for an unknown size. Messages of 1200 and 800
            // bytes give 2000, but one entry without a readable number makes the whole sum -1, not
            // a total that is too small.
            qint64 size = 0;
            if (Client->MailBox.TotalMsgs > 0) {
                bool bad = false;
                const bool ok = Client->Fetch("1:*", "RFC822.SIZE", [&](TImapFetch &f) {
                    const TImapToken *t = f.item("RFC822.SIZE");
                    bool num = false;
                    const qint64 n = t ? t->text.toLongLong(&num) : 0;
                    if (num)
                        size += n;
                    else
                        bad = true;
                });
                size = IMAPCheck(Client, ok) && !bad ? size : -1;
            }
            entry.Size = size;
            synchronize([&] { Connection->Mailboxes.append(entry); });
        }
        synchronize([&] {
            TMBoxesProperties &list = Connection->Mailboxes;
            const int inbox = IndexOfMailboxProperty(list, QStringLiteral("INBOX"));
            // Index 0 needs no move and a negative one has nothing to move. With INBOX at 1,
            // "Archiv, INBOX, Sent" becomes "INBOX, Archiv, Sent".
            if (inbox > 0)
                list.move(inbox, 0);
        });
        if (NotifyPage)
            sendImap(kImapListDone, AccountNode);
    }
    // Connection->Connected stays set, but Connect() also asks the client itself, so the next
    // operation still opens a new connection.
    if (DisconnectAfter && Client->Connected())
        Client->Disconnect();
}

namespace {
// The user sees why the server refused, not only that it did.
QString withServerText(const QString &text, const QString &serverText)
{
    return serverText.isEmpty() ? text : text + QStringLiteral("\n\n") + serverText;
}
} // namespace

void TIMAPCreateMBoxThread::run()
{
    if (!Connect(false))
        return;
    bool ok = IMAPCheck(Client, Client->CreateMailBox(MailboxName));
    // Reached only after a refusal, as a lost connection has already thrown. "Work" is then tried
    // as "INBOX.Work", and a message shows the error of this second try.
    if (!ok && RetryUnderInbox)
        ok = IMAPCheck(Client, Client->CreateMailBox(QStringLiteral("INBOX.") + MailboxName));
    if (ok)
        postImap(kImapMailboxListChanged, qintptr(1));
    else
        sendMain(kMainShowMessageBox, withServerText(QStringLiteral("Kann Mailbox nicht anlegen"), Client->ErrorText()));
}

void TIMAPRenameMBoxThread::run()
{
    // Keeps a mailbox under INBOX when the new name lacks the prefix: renaming "INBOX.Work" to
    // "Private" asks for "INBOX.Private".
    if (MailboxName.contains(QStringLiteral("INBOX."), Qt::CaseInsensitive)
        && !NewName.contains(QStringLiteral("INBOX."), Qt::CaseInsensitive))
        NewName.prepend(QStringLiteral("INBOX."));
    if (!Connect(false))
        return;
    if (IMAPCheck(Client, Client->RenameMailBox(MailboxName, NewName))) {
        TTreeNode *node = nullptr;
        synchronize([&] { node = FindMailboxNodeByText(AccountNode, MailboxName); });
        if (node)
            sendImap(kImapRenamed, TIMAPRename{node, NewName});
        postImap(kImapMailboxListChanged, qintptr(1));
    } else {
        sendMain(kMainShowMessageBox, withServerText(QStringLiteral("Kann Mailbox-Name nicht ändern"), Client->ErrorText()));
    }
}

void TIMAPDeleteMBoxThread::run()
{
    if (!Connect(false))
        return;
    if (IMAPCheck(Client, Client->DeleteMailBox(MailboxName)))
        postImap(kImapMailboxListChanged, qintptr(1));
    else
        sendMain(kMainShowMessageBox, withServerText(QStringLiteral("Kann Mailbox nicht löschen"), Client->ErrorText()));
}

// Selecting first means that nothing is appended to a mailbox that cannot be opened. A refusal
// ends the thread without a message; a lost connection is reported through execute().
void TIMAPAppendMsgThreadSent::run()
{
    if (!Connect(false) || !IMAPCheck(Client, SelectMailbox(MailboxName)))
        return;
    if (!IMAPCheck(Client, Client->AppendMsg(MailboxName, Message)))
        return;
    synchronize([&] {
        TTreeNode *sent = FindMailboxNodeByText(AccountNode, Connection->MBoxSent);
        if (sent) {
            OrdnerDataOf(sent)->NeedsSync = true;
            postImap(kImapAppended, sent);
        } else if (OrdnerDataOf(AccountNode)) {
            // Without a node for the sent mailbox the account node is marked instead, and no
            // kImapAppended is posted.
            OrdnerDataOf(AccountNode)->NeedsSync = true;
        }
    });
}

// ---------------------------------------------------------------------------------------------------
// Starters

namespace {
// Checks before constructing, so a node without a connection gives null and the starters return
// false.
template <class T> T *makeThread(TTreeNode *node)
{
    if (!OrdnerDataOf(node) || !OrdnerDataOf(node)->Connection)
        return nullptr;
    return new T(node);
}
} // namespace

bool IMAPStartListAndStatus(TIMAPConnection *connection, TTreeNode *node, bool notifyPage, bool disconnectAfter,
                            bool *stoppedFetch)
{
    // The wait has to come before the thread is built: the constructor itself makes the connection
    // busy, so waiting afterwards would be waiting for this very thread.
    if (!IMAPWaitForIdle(connection, true, stoppedFetch))
        return false;
    auto *t = makeThread<TIMAPLISTAndStatusThread>(node);
    if (!t)
        return false;
    // Parameters are set before start(), because the worker reads them without a lock.
    t->NotifyPage = notifyPage;
    t->DisconnectAfter = disconnectAfter;
    t->start();
    return true;
}

// Does not wait for an idle connection; the thread queues on the operation lock in execute(). The
// same holds for renaming and deleting.
bool IMAPStartCreateMailbox(TIMAPConnection *, TTreeNode *node, const QString &name, bool retryUnderInbox)
{
    auto *t = makeThread<TIMAPCreateMBoxThread>(node);
    if (!t)
        return false;
    t->setChangesServer();
    t->MailboxName = name;
    t->RetryUnderInbox = retryUnderInbox;
    t->start();
    return true;
}

bool IMAPStartRenameMailbox(TIMAPConnection *, TTreeNode *node, const QString &oldName, const QString &newName)
{
    auto *t = makeThread<TIMAPRenameMBoxThread>(node);
    if (!t)
        return false;
    t->setChangesServer();
    t->MailboxName = oldName;
    t->NewName = newName;
    t->start();
    return true;
}

bool IMAPStartDeleteMailbox(TIMAPConnection *, TTreeNode *node, const QString &name)
{
    auto *t = makeThread<TIMAPDeleteMBoxThread>(node);
    if (!t)
        return false;
    t->setChangesServer();
    t->MailboxName = name;
    t->start();
    return true;
}

bool IMAPStartAppendSent(TIMAPConnection *connection, TTreeNode *node, const QStringList &lines, const QString &mailbox)
{
    if (!IMAPWaitForIdle(connection))
        return false;
    auto *t = makeThread<TIMAPAppendMsgThreadSent>(node);
    if (!t)
        return false;
    t->setChangesServer();
    t->MailboxName = mailbox;
    // Each line gets its CRLF, the last one too, and an empty line becomes the bare CRLF that ends
    // the header: "Subject: x", "", "Hi" gives "Subject: x\r\n\r\nHi\r\n".
    for (const QString &line : lines)
        t->Message += Platform::toAnsi(line) + "\r\n";
    t->start();
    return true;
}
