#pragma once
// IMAP transfers through the companion library: local message files stored in another account's
// mailbox, and messages copied or moved on the server, also into the account's archive mailbox.
//
// The library tells the reply window (the main window) before it returns what it really did: the
// main window hands those copy-data replies (codes 104 and 111) to SharpTransferReply. Only the
// messages the library names as moved are removed locally; the rest stay and the user is told.
#include "core/unitGlobal.h"
#include "platform/WindowMessages.h"
#include "platform/WorkerThread.h"
#include "transport/imap/IMAPConnection.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

class TTreeNode;

// Sub-codes of the library's transfer replies.
inline constexpr int kTransferUidsDone = 2;  // text: the UIDs that left the source, ";"-joined
inline constexpr int kTransferFilesDone = 3; // text: the message files stored, ";"-joined
inline constexpr int kTransferError = 12;    // text: what went wrong

// Transfer threads alive.
extern std::atomic<int> SharpIMAPThreadRunning;

class TSharpIMAPThread : public Platform::WorkerThread
{
public:
    enum Mode { ServerCopyOrMove = 1, LocalToOtherAccount = 3 };
    // Takes the three temporary names (the second for the connection file, the third for the mailbox
    // file), all on the clean-up list.
    TSharpIMAPThread();
    ~TSharpIMAPThread() override;

    bool FArchive = false;
    bool FMove = false;
    int FMode = ServerCopyOrMove;
    QString FTempFile, FConnectionFile, FMailboxFile;
    TTreeNode *FSource = nullptr;
    TTreeNode *FTarget = nullptr;
    TKonto FAccount;
    Platform::WindowHandle FMainWindow = 0;
    QStringList FUids; // what was asked for (server transfers)
    // Runs on the main thread once the library has returned and the local side is settled, with what it
    // confirmed: the files stored (local files, mode 3) or the UIDs that left the source (server
    // transfers); none when it failed or is missing.
    std::function<void(const QStringList &confirmed)> FDone;

    // Removes the confirmed messages of the target node's expunge records from the message list, the
    // index and the folder file (main thread). Returns how many were removed.
    static int AfterRunDeleteSource(TTreeNode *node, const QStringList &confirmedUids);
    // The same for the given records of the node; what was not confirmed stays in them.
    static int RemoveConfirmed(TTreeNode *node, std::vector<TImapTempRecord9> &records,
                               const QStringList &confirmedUids);
    // Finds or makes the node of the archive mailbox below the account node (main thread).
    static TTreeNode *SyncArchiveMailbox(const QString &accountName, const QString &serverName);

protected:
    void execute() override;
};

// Hands a library reply on to the running transfer (any thread; the main window's copy-data handler).
void SharpTransferReply(int subCode, const QString &text);

// Local message files to another account's mailbox (mode 3), or a server copy (mode 1). Nothing for an
// unknown account. False when nothing was started. done: see TSharpIMAPThread::FDone.
bool SharpCopyToOtherAccount(Platform::WindowHandle mainWindow, TTreeNode *source, TTreeNode *target, bool move,
                             int mode, const QString &text,
                             std::function<void(const QStringList &confirmed)> done = {});
// Moves the messages into the account's archive mailbox on the server ("Archive"); the connection's
// expunge records hold the messages whose UIDs are given.
bool SharpMoveToArchive(Platform::WindowHandle mainWindow, TTreeNode *source, TTreeNode *mailbox, bool archive,
                        bool move, const QStringList &uids, std::function<void(const QStringList &confirmed)> done = {});
