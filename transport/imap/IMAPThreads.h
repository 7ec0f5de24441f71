#pragma once
// The IMAP operation threads: one worker per operation, started by the starters below for a mailbox
// or account node. The base class ties a thread to its account's connection, holds the connection's
// operation lock for the whole run, runs the connect step and reports errors in one way.
#include "platform/WorkerThread.h"
#include "transport/imap/IMAPConnection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

// Passes a command's result on. A failed command on a connection that is gone ends the operation through
// its error report (it throws); a refused command (connection still up) is the caller's to handle.
bool IMAPCheck(TIdIMAP5 *client, bool ok);

class TTreeNode;

class TIMAPThread : public Platform::WorkerThread
{
public:
    explicit TIMAPThread(TTreeNode *node);
    ~TIMAPThread() override;

    QString AccountName;
    TTreeNode *AccountNode = nullptr;
    TTreeNode *Node = nullptr;
    TIMAPConnection *Connection = nullptr;
    TIdIMAP5 *Client = nullptr;
    QString MailboxName;
    bool DisconnectAfter = false;

    // Connects when needed (main window told by code 209); false when offline or on an error.
    bool Connect(bool reportProgress);
    bool SelectMailbox(const QString &name);
    // The end handler: runs in the main thread after the operation, unless cleared.
    void setEndHandler(std::function<void()> handler) { m_endHandler = std::move(handler); }
    void clearEndHandler() { m_endHandler = nullptr; }
    // Another thread (the main thread) may cancel the end handler of a running thread through this.
    std::shared_ptr<std::atomic<bool>> endHandlerCancel() const { return m_endCancel; }
    // A disconnect request came after this operation was started.
    bool disconnectRequested() const;
    // Marks the operation as one that changes the server (see TIMAPConnection::ChangingCount).
    void setChangesServer();

protected:
    void execute() final;
    // The operation itself, run under the connection's operation lock.
    virtual void run() = 0;
    void reportError(const QString &text);
    bool m_keepEndOnTerminate = false; // the end handler runs also after a stop request
    Platform::MessageResult sendImap(int code, Platform::MessageData data = {});
    void postImap(int code, Platform::MessageData data = {});
    Platform::MessageResult sendMain(int code, Platform::MessageData data = {});

private:
    quint64 m_epoch = 0;
    bool m_changesServer = false;
    std::function<void()> m_endHandler;
    std::shared_ptr<std::atomic<bool>> m_endCancel = std::make_shared<std::atomic<bool>>(false);
};

// The worker registered on a mailbox node while it runs (the background fetch of whole messages),
// so that a new synchronisation or operation can stop it first. Main thread only.
void IMAPRegisterNodeWorker(TTreeNode *node, TIMAPThread *thread);
void IMAPUnregisterNodeWorker(TTreeNode *node);
// Asks the node's worker to stop (its end handler cancelled when asked); true when one was running
// and had not been asked before.
bool IMAPStopNodeWorker(TTreeNode *node, bool cancelEndHandler);
// The same for the workers of every mailbox of the account (the background fetch runs on a mailbox's
// node); true when one was asked now.
bool IMAPStopAccountWorkers(TTreeNode *accountNode, bool cancelEndHandler);

// Error report of a failed operation: disconnect request (203), the text "Error: <account> <state>
// <error>" as the client's last reply when the server gave none, the client disconnected.
void IMAPReportError(TIMAPThread *thread, const QString &errorText);

class TIMAPLISTAndStatusThread : public TIMAPThread
{
public:
    using TIMAPThread::TIMAPThread;
    bool NotifyPage = false;

protected:
    void run() override;
};

class TIMAPCreateMBoxThread : public TIMAPThread
{
public:
    using TIMAPThread::TIMAPThread;
    bool RetryUnderInbox = false;

protected:
    void run() override;
};

// The job of a rename result, handed to the main window with code 218.
struct TIMAPRename
{
    TTreeNode *Node = nullptr;
    QString NewName;
};

class TIMAPRenameMBoxThread : public TIMAPThread
{
public:
    using TIMAPThread::TIMAPThread;
    QString NewName;

protected:
    void run() override;
};

class TIMAPDeleteMBoxThread : public TIMAPThread
{
public:
    using TIMAPThread::TIMAPThread;

protected:
    void run() override;
};

class TIMAPAppendMsgThreadSent : public TIMAPThread
{
public:
    using TIMAPThread::TIMAPThread;
    QByteArray Message;

protected:
    void run() override;
};

// Starters (main thread). Those that wait apply IMAPWaitForIdle first and start nothing when it says no.
// stoppedFetch: see IMAPWaitForIdle (a receive run's list).
bool IMAPStartListAndStatus(TIMAPConnection *connection, TTreeNode *node, bool notifyPage, bool disconnectAfter,
                            bool *stoppedFetch = nullptr);
bool IMAPStartCreateMailbox(TIMAPConnection *connection, TTreeNode *node, const QString &name, bool retryUnderInbox);
bool IMAPStartRenameMailbox(TIMAPConnection *connection, TTreeNode *node, const QString &oldName, const QString &newName);
bool IMAPStartDeleteMailbox(TIMAPConnection *connection, TTreeNode *node, const QString &name);
bool IMAPStartAppendSent(TIMAPConnection *connection, TTreeNode *node, const QStringList &lines, const QString &mailbox);
