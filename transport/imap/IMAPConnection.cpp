#include "IMAPConnection.h"

#include "core/AccountsFile.h"
#include "core/AccountTable.h"
#include "core/FolderNodes.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "transport/imap/IMAPThreads.h"

#include <QElapsedTimer>
#include <QThread>

namespace {
std::atomic<Platform::WindowHandle> s_mainWindow{0};
std::atomic<int> s_ownErrorReports{0};
}

IMAPOwnErrorReport::IMAPOwnErrorReport()
{
    ++s_ownErrorReports;
}

IMAPOwnErrorReport::~IMAPOwnErrorReport()
{
    --s_ownErrorReports;
}

void SetIMAPMainWindow(Platform::WindowHandle handle)
{
    s_mainWindow = handle;
}

Platform::WindowHandle IMAPMainWindow()
{
    return s_mainWindow;
}

TIMAPConnection::TIMAPConnection(TTreeNode *accountNode)
    : AccountNode(accountNode), OwnerNode(accountNode), Client(std::make_unique<TIdIMAP5>())
{
    AccountName = GetAccountNameOfNode(accountNode);
    ReadOptions();
}

TIMAPConnection::~TIMAPConnection()
{
    if (Log) {
        Log->Close();
        Client->SetIntercept(nullptr);
    }
    Client->CloseConnection();
}

void TIMAPConnection::SetPendingSetup(const TSetup &setup)
{
    std::lock_guard lock(FSetupLock);
    FPendingSetup = setup;
}

bool TIMAPConnection::TakePendingSetup()
{
    std::optional<TSetup> setup;
    {
        std::lock_guard lock(FSetupLock);
        setup.swap(FPendingSetup);
    }
    if (!setup)
        return false;
    Client->SetupConnection(setup->host, setup->user, setup->password, setup->port, setup->tls, setup->tlsMode);
    Client->TrustedCertificates = setup->trusted;
    return true;
}

bool TIMAPConnection::FoldSyncStart(TTreeNode *node, const TSyncPass &pass)
{
    std::lock_guard lock(FSyncLock);
    // A run that a disconnect request stops makes no further pass: the start then goes its normal way.
    if (!FSync.thread || FSync.node != node || FSync.epoch != DisconnectEpoch.load())
        return false;
    if (!FSync.selected && (pass.quiet || !FSync.quiet))
        return true;
    if (!FSync.again) {
        FSync.again = true;
        FSync.next = pass;
    } else {
        // Results are shown when any of the folded starts asked for them.
        FSync.next.quiet = FSync.next.quiet && pass.quiet;
        FSync.next.syncStatus = pass.syncStatus;
        FSync.next.getSize = pass.getSize;
    }
    return true;
}

void TIMAPConnection::SyncBegun(const void *thread, TTreeNode *node, quint64 epoch, bool quiet)
{
    std::lock_guard lock(FSyncLock);
    FSync = TSyncRun{thread, node, epoch, quiet, false, false, {}};
}

void TIMAPConnection::SyncPassSelects(const void *thread)
{
    std::lock_guard lock(FSyncLock);
    if (FSync.thread == thread)
        FSync.selected = true;
}

bool TIMAPConnection::SyncNextPass(const void *thread, bool stopped, TSyncPass &pass)
{
    std::lock_guard lock(FSyncLock);
    if (FSync.thread != thread)
        return false;
    if (stopped || !FSync.again) {
        FSync = TSyncRun{};
        return false;
    }
    pass = FSync.next;
    FSync.quiet = pass.quiet;
    FSync.again = false;
    FSync.selected = false;
    return true;
}

void TIMAPConnection::SyncEnded(const void *thread)
{
    std::lock_guard lock(FSyncLock);
    if (FSync.thread == thread)
        FSync = TSyncRun{};
}

namespace {

TIMAPConnection::TSetup setupOf(const TKonto &konto)
{
    TIMAPConnection::TSetup s;
    bool ok = false;
    const uint port = konto.HostIMAPPort.trimmed().toUInt(&ok);
    s.host = konto.HostIMAP;
    s.user = konto.Username;
    s.password = konto.SessionPassword.isEmpty() ? konto.Password : konto.SessionPassword;
    s.port = ok && port > 0 && port < 65536 ? quint16(port) : 143;
    s.tls = konto.DoTLS_POP;
    s.tlsMode = konto.TLSModeIn;
    s.trusted = konto.TrustedCertificates.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return s;
}

} // namespace

bool IMAPEnsureConnection(TTreeNode *node)
{
    TOrdnerData *data = OrdnerDataOf(node);
    if (!data)
        return false;
    // Nested mailboxes hang below other mailboxes: the account node is the top of the branch.
    TTreeNode *account = GetRootNode(node);
    TOrdnerData *accountData = OrdnerDataOf(account);
    if (!accountData)
        return false;
    bool created = false;
    if (!accountData->Connection) {
        auto *connection = new TIMAPConnection(account);
        accountData->Connection = connection;
        const int k = KontoIndex(connection->AccountName);
        if (k >= 0 && connection->Client->Host != Konten[size_t(k)].HostIMAP
            && EnsureKontoPassword(connection->AccountName, false)) {
            const TKonto &konto = Konten[size_t(k)];
            const TIMAPConnection::TSetup s = setupOf(konto);
            connection->Client->SetupConnection(s.host, s.user, s.password, s.port, s.tls, s.tlsMode);
            connection->Client->TrustedCertificates = s.trusted;
            connection->Applied = s;
            if (connection->Protocol) {
                connection->Log = std::make_unique<TIMAPLogEvent>();
                connection->Log->SetFilename(AccountFilePath(QString(), connection->AccountName, QStringLiteral(".log")));
                connection->Client->SetIntercept(connection->Log.get());
            }
            const int image = konto.DoTLS_POP ? 8 : 18;
            account->setImageIndex(image);
            account->setSelectedIndex(image);
            created = true;
        }
    } else if (const int k = KontoIndex(accountData->Connection->AccountName); k >= 0) {
        // The account was changed (server, port, TLS, user): the connection on the old settings is
        // cut now, and the next operation connects with the new ones.
        TIMAPConnection *connection = accountData->Connection;
        const TKonto &konto = Konten[size_t(k)];
        const TIMAPConnection::TSetup s = setupOf(konto);
        if (!connection->Applied.host.isEmpty() && !(s == connection->Applied) && !s.password.isEmpty()) {
            connection->Applied = s;
            connection->SetPendingSetup(s);
            IMAPDisconnect(connection);
            // Nothing runs on it: the old connection is closed at once, not at the next operation.
            if (connection->BusyCount <= 0 && connection->OperationLock.try_lock()) {
                connection->TakePendingSetup();
                connection->Client->CloseConnection();
                connection->OperationLock.unlock();
            }
            const int image = konto.DoTLS_POP ? 8 : 18;
            account->setImageIndex(image);
            account->setSelectedIndex(image);
        }
    }
    if (node == account) {
        IMAPSetPageAccountNode(account);
    } else {
        data->Connection = accountData->Connection;
        IMAPReadMailboxSettings(node);
    }
    return created;
}

TTreeNode *IMAPGetAccountInbox(const QString &accountName)
{
    TTreeNode *root = FindRootNode(FolderTree, accountName);
    if (!root)
        return nullptr;
    IMAPEnsureConnection(root);
    for (TTreeNode *n = root->getNext(); n && n->level() >= 1; n = n->getNext()) {
        IMAPReadMailboxSettings(n);
        const QString box = OrdnerDataOf(n) ? OrdnerDataOf(n)->Mailbox : QString();
        if (box.compare(QStringLiteral("INBOX"), Qt::CaseInsensitive) == 0
            || box.compare(QStringLiteral("POSTEINGANG"), Qt::CaseInsensitive) == 0)
            return n;
    }
    return nullptr;
}

void IMAPDisconnect(TIMAPConnection *connection)
{
    if (!connection)
        return;
    connection->Connected = false;
    // Only the thread that owns the client closes it; from here the blocked call is made to fail.
    connection->Client->Abort();
}

void IMAPHandleDisconnectRequest(TIMAPConnection *connection)
{
    if (!connection)
        return;
    connection->StopRequested = true;
    // Before the socket is cut: an operation that checks the mark after the cut finds it set.
    if (s_ownErrorReports.load() == 0)
        ++connection->DisconnectEpoch;
    if (connection->BusyCount > 0)
        IMAPDisconnect(connection);
    else if (connection->OperationLock.try_lock()) {
        // No LOGOUT: the main thread does not wait on a server that may not answer.
        connection->Client->CloseConnection();
        connection->OperationLock.unlock();
    }
    connection->Connected = false;
    Platform::sendMessage(IMAPMainWindow(), Platform::WM_IMAPCOMMAND, kImapProgress, qintptr(-1));
    // The socket is shut and the epoch moved on: the running operation fails at its next wait, one
    // still connecting or waiting for its turn when it checks the epoch.
    connection->StopRequested = false;
}

void IMAPAskForHeaderCache()
{
    Platform::postMessage(IMAPMainWindow(), Platform::WM_IMAPCOMMAND, kImapStartCache, qintptr(0));
}

bool IMAPWaitForIdle(TIMAPConnection *connection, bool resumeFetch, bool *stoppedFetch)
{
    if (!connection || !connection->OwnerNode)
        return true;
    // A background fetch asked to stop ends at its next read: waited for only as long as it takes. After
    // a synchronisation or a list the rows it had not stored yet are fetched: no later synchronisation
    // need bring new mail for them (the list's start waits for the connection to be free).
    if (IMAPStopAccountWorkers(connection->OwnerNode, true)) {
        Platform::waitWithMessages([connection] { return connection->BusyCount <= 0; }, 500);
        if (stoppedFetch)
            *stoppedFetch = true;
        else if (resumeFetch)
            IMAPAskForHeaderCache();
    }
    if (connection->StopRequested)
        return false;
    if (connection->BusyCount <= 0)
        return true;
    try {
        QElapsedTimer timer;
        timer.start();
        bool timedOut = false;
        for (;;) {
            Platform::waitWithMessages([] { return false; }, 10);
            // An operation that changes the server is waited for: cut, its change would be done or not,
            // unknown to the user (a busy machine or server easily takes longer than the wait). Its own
            // read time-out ends it when the server stops answering. Nor is a connection cut whose last
            // operation has just ended.
            if (!timedOut && timer.elapsed() > 1500 && connection->BusyCount > 0 && connection->ChangingCount <= 0) {
                Platform::sendMessage(IMAPMainWindow(), Platform::WM_IMAPCOMMAND, kImapDisconnectRequest, qintptr(0));
                QThread::msleep(200);
                timedOut = true;
            }
            if ((connection->BusyCount <= 0 && !ShuttingDown) || connection->StopRequested || timedOut)
                break;
        }
        return !(connection->StopRequested && timedOut);
    } catch (...) {
        return false;
    }
}

void IMAPFreeConnection(TTreeNode *accountNode)
{
    TOrdnerData *d = OrdnerDataOf(accountNode);
    if (!d || !d->Connection)
        return;
    TIMAPConnection *c = d->Connection;
    IMAPDisconnect(c);
    // Operations still running end at their next read; wait for them before the client goes.
    Platform::waitWithMessages([c] { return c->BusyCount <= 0; }, 30000);
    for (TTreeNode *n = accountNode; n; n = n->getNext()) {
        if (n != accountNode && n->level() == 0)
            break;
        if (OrdnerDataOf(n) && OrdnerDataOf(n)->Connection == c)
            OrdnerDataOf(n)->Connection = nullptr;
    }
    delete c;
}
