#pragma once
// One IMAP connection per account: the account's protocol client, its IMAP options, the server's
// mailbox list, and the count of the operation threads that use the client. It hangs on the account's
// top-level tree node and is shared by the account's mailbox nodes.
//
// One operation at a time: every operation thread holds OperationLock for its whole run, so two
// threads never talk on one socket. The starters still wait up to 1.5 s for a running operation and
// then ask the main window to cut it (code 203); the new thread takes the lock once the old one has
// really ended. A synchronisation start for the mailbox whose synchronisation runs is taken over by
// that run instead (FoldSyncStart). The flags that threads and the main thread share are atomics.
//
// The threads report to the main window by WM_IMAPCOMMAND and WM_MAINCOMMAND messages, sent to the
// handle given by SetIMAPMainWindow.
#include "platform/WindowMessages.h"
#include "transport/IdIMAP5.h"
#include "transport/ProtocolLog.h"
#include "transport/imap/IMAPSettings.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class TTreeNode;
struct TMIdx;

// Codes of WM_IMAPCOMMAND.
enum : int {
    kImapDisconnectRequest = 203,
    kImapSyncNow = 204,
    kImapNewMail = 205,
    kImapMailboxListChanged = 214,
    kImapFlagsStored = 215,
    kImapListDone = 216,
    kImapMessageFetched = 217,
    kImapRenamed = 218,
    kImapCacheDone = 219,
    kImapAppended = 213,
    kImapProgress = 209,
    kImapNoNewMail = 687,
    kImapMessageGone = 683,
    kImapFetchFailed = 684,
    kImapStartCache = 668,
};
// Codes of WM_MAINCOMMAND.
enum : int {
    kMainProgressBar = 138,
    kMainShowMessageBox = 309,
    kMainExpungeStarted = 705,
    kMainExpungeDone = 713,
    kMainRefreshFolderList = 426,
};

void SetIMAPMainWindow(Platform::WindowHandle handle);
Platform::WindowHandle IMAPMainWindow();

// One message of an expunge (or a copy to the local trash).
struct TImapTempRecord9
{
    void *ListItem = nullptr;
    qint32 Position = -1; // -1: no local copy
    QString Uid;
    TMIdx *IndexEntry = nullptr;
};

class TIMAPConnection
{
public:
    explicit TIMAPConnection(TTreeNode *accountNode);
    ~TIMAPConnection();
    TIMAPConnection(const TIMAPConnection &) = delete;
    TIMAPConnection &operator=(const TIMAPConnection &) = delete;

    std::atomic<bool> Idle{true};
    TTreeNode *AccountNode = nullptr;
    bool Protocol = false;
    bool LocalSent = true;
    bool LocalTrash = true;
    QString MBoxSent;
    QString MBoxTrash;
    std::vector<TImapTempRecord9> ExpungeRecords; // filled by the main window before an expunge
    // A move into a local folder: the file base name of the folder that takes the messages in place of
    // the trash (empty for a delete). Set by the main window with ExpungeRecords.
    QString ExpungeMoveTarget;
    // What the last expunge did, counted by its thread: local copies stored, messages removed on the server.
    std::atomic<int> ExpungeCopied{0};
    std::atomic<int> ExpungeRemoved{0};
    std::atomic<qint64> LastFinished{0};          // ms since the epoch
    std::atomic<bool> Connected{false};
    std::atomic<bool> StopRequested{false};
    // Advanced by every disconnect request: an operation started before it stops in whatever phase it
    // is in (waiting for its turn, connecting, shaking hands, logging in, running).
    std::atomic<quint64> DisconnectEpoch{0};
    std::atomic<int> BusyCount{0};
    // Of those, operations that change the server (create, rename, delete, append): never cut by a
    // waiting operation, whose disconnect would leave the change done or not, unknown to the user.
    std::atomic<int> ChangingCount{0};
    TMBoxesProperties Mailboxes; // main thread (the list operation fills it in synchronised calls)
    QString AccountName;
    std::unique_ptr<TIMAPLogEvent> Log;
    TTreeNode *OwnerNode = nullptr;
    std::unique_ptr<TIdIMAP5> Client;

    // Held by an operation thread from before its connect step to after its end handling.
    std::mutex OperationLock;

    // The header synchronisation running on the connection, if any. A start for its mailbox while it
    // runs is folded into it instead of cutting it: the run makes one more pass when it has ended its
    // current one, which then sees everything that came meanwhile. (A cut run throws away what it has
    // fetched, and a stream of new-mail notices would cut every run before it stored anything.)
    struct TSyncPass
    {
        bool quiet = true;
        int syncStatus = 0;
        bool getSize = false;
    };
    // Main thread: true when the start is taken care of by the running synchronisation of node (a start
    // before that run's pass has selected the mailbox needs no pass of its own, unless it wants results
    // shown and the pass does not show them). False when no run of node goes on, or the one that does
    // was stopped by a disconnect request.
    bool FoldSyncStart(TTreeNode *node, const TSyncPass &pass);
    // The synchronisation thread's part: registered by its starter, it says when a pass selects the
    // mailbox, and asks at the end of each pass whether another one is owed (false: it is no longer
    // registered; stopped: none is made). SyncEnded at its end in any case.
    void SyncBegun(const void *thread, TTreeNode *node, quint64 epoch, bool quiet);
    void SyncPassSelects(const void *thread);
    bool SyncNextPass(const void *thread, bool stopped, TSyncPass &pass);
    void SyncEnded(const void *thread);

    // Protocol, LocalSent, LocalTrash, MBoxSent, MBoxTrash from the settings file.
    void ReadOptions();

    // The account's server settings as the client is set up with them.
    struct TSetup
    {
        QString host, user, password, tlsMode;
        QStringList trusted; // fingerprints of certificates trusted for the account
        quint16 port = 0;
        bool tls = false;
        bool operator==(const TSetup &) const = default;
    };
    // What the client was last given (main thread only).
    TSetup Applied;
    // Settings changed in the account list: held here until the next operation's connect step takes
    // them into the client (under OperationLock, so no running command sees them change).
    void SetPendingSetup(const TSetup &setup);
    // True when there were new settings; the client has them then and must connect anew.
    bool TakePendingSetup();

private:
    std::mutex FSetupLock;
    std::optional<TSetup> FPendingSetup;

    struct TSyncRun
    {
        const void *thread = nullptr;
        TTreeNode *node = nullptr;
        quint64 epoch = 0;
        bool quiet = true;     // the current pass shows no "nothing new"
        bool selected = false; // the current pass has sent its SELECT
        bool again = false;    // a start came after that: one more pass
        TSyncPass next;
    };
    std::mutex FSyncLock;
    TSyncRun FSync;
};

// Creates the account's connection when missing and points node at it (main thread). True when this
// call created and set it up.
bool IMAPEnsureConnection(TTreeNode *node);
TTreeNode *IMAPGetAccountInbox(const QString &accountName);
// The account page's current account node, when the page exists.
void IMAPSetPageAccountNode(TTreeNode *accountNode);
// Cuts the connection at once (a blocked operation fails); no LOGOUT.
void IMAPDisconnect(TIMAPConnection *connection);
// What the main window does on code 203 for a connection: every operation started before it stops
// (the running one cut, one still connecting or waiting for its turn ends with its error report), or
// the connection is closed when none runs. An operation started afterwards runs normally.
void IMAPHandleDisconnectRequest(TIMAPConnection *connection);
// Held while an operation sends the 203 of its own error report: that request only closes the
// connection and leaves the operations waiting behind it be.
struct IMAPOwnErrorReport
{
    IMAPOwnErrorReport();
    ~IMAPOwnErrorReport();
    IMAPOwnErrorReport(const IMAPOwnErrorReport &) = delete;
    IMAPOwnErrorReport &operator=(const IMAPOwnErrorReport &) = delete;
};
// Asks the shown list for its background fetch of rows without a local copy (668); it starts once the
// account's connection is free.
void IMAPAskForHeaderCache();
// The one-operation-at-a-time wait of the starters (main thread); true: the operation may start. A
// background fetch of the account's rows is stopped rather than waited for. resumeFetch (the operations
// that bring rows: a synchronisation, the mailbox list): that fetch is asked for again, to follow the
// operation. stoppedFetch instead: the caller is told and asks itself (a receive run, once it has ended,
// not between its steps). After the fetch of an opened message it is not asked again (the person's next
// steps fetch ahead, and a server that failed the open is not tried once more).
bool IMAPWaitForIdle(TIMAPConnection *connection, bool resumeFetch = false, bool *stoppedFetch = nullptr);
// Frees the node's connection (the account node's and the pointers of its mailboxes).
void IMAPFreeConnection(TTreeNode *accountNode);
