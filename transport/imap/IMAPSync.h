#pragma once
// Synchronisation of an IMAP mailbox with its local cache (the mailbox node's folder file and index,
// keyed by UID), and the flag store and expunge threads.
//
// The cache belongs to one UIDVALIDITY of the mailbox (kept in the settings file): when the server
// gives another, the cache is emptied and filled anew; marks and notes keyed by Message-ID stay.
// Whole messages are fetched with BODY.PEEK (the server's \Seen stays as it is), in ranged UID sets
// of bounded size, each response written to the folder file as it arrives, one disk barrier a batch.
#include "store/MailFolder.h"
#include "transport/imap/IMAPThreads.h"

#include <QHash>
#include <QSet>

#include <memory>
#include <vector>

class TIdMessage;
struct TMIdx;

// Index entries of a mailbox whose shown values a thread changed: a batch of a fetch gave them their
// local copies, or a synchronisation brought the flags the server has now.
struct TImapChangedEntries
{
    TTreeNode *Node = nullptr;
    std::vector<const TMIdx *> Entries;
};

class TIMAPMessagesThread : public TIMAPThread
{
public:
    explicit TIMAPMessagesThread(TTreeNode *node);
    ~TIMAPMessagesThread() override;
    int SyncStatus = 0;
    bool Quiet = false;
    bool GetSize = false;
    int NewCount = 0;

protected:
    void run() override;
    // One pass of the header synchronisation.
    void syncPass();
    // Fetches the whole messages of these UIDs into the folder file; the records and index entries
    // are written batch by batch. An opened message is stored as read, a cached one keeps its
    // entry's status. reportBatches: each batch's stored entries are named to the main window (669
    // with a TImapChangedEntries), so that rows already shown show their copies. False when the
    // connection failed.
    bool fetchBodies(const QList<quint32> &uids, bool opened, bool reportBatches = false);
    // Index update of the collected headers (main thread).
    void updateIndex();

    std::vector<std::unique_ptr<TMIdx>> m_collected; // listed entries, until the index takes them
    QHash<quint32, int> m_serverFlags; // UID -> status bits, of the UIDs the index knew
    bool m_flagsKnown = false;
    qint64 m_kept = 0; // bytes the pass keeps of the server's answers, under the client's bound
    qint64 m_highest = 0;
    quint32 m_uidValidity = 0;
    QList<quint32> m_stored; // UIDs written by fetchBodies
    bool m_writeFailed = false; // fetchBodies could not write or sync the folder file
};

// The whole message of one UID, fetched when the user opens it (code 217 with the job, 683 when the
// server has it no more).
struct TIMAPRetrieve
{
    TTreeNode *Node = nullptr;
    void *ListItem = nullptr;
    int Mode = 1; // 1 asked, 2 stored
    qint32 Position = -1;
    QString Uid;
};

// Why a message fetch ended without the message (code 684). Retry: the server could not be reached
// (or lost the connection) or did not open the mailbox, so asking again may bring it.
struct TIMAPFetchFailure
{
    TIMAPRetrieve Retrieve;
    QString Reason;
    bool Retry = false;
};

class TIMAPMessageThread : public TIMAPMessagesThread
{
public:
    using TIMAPMessagesThread::TIMAPMessagesThread;
    TIMAPRetrieve Retrieve;

protected:
    void run() override;

private:
    bool networkFailure() const;
    void failed(const QString &reason, bool retry);
};

// Fetches, in the background, the whole messages of up to ten index entries without a local copy from
// StartIndex on, while the mailbox stays the folder selected in the tree. Each stored entry is
// reported with WM_MAINCOMMAND 669; at the end code 219 asks for the UID check.
class TIMAPMessageCacheThread : public TIMAPMessagesThread
{
public:
    explicit TIMAPMessageCacheThread(TTreeNode *node);
    int StartIndex = 0;
    // The UIDs to fetch, taken from the message list on the main thread; when set, StartIndex is not used.
    QList<quint32> Uids;

protected:
    void run() override;
};

// The job of a flag store: kind 0 unread, 1 read, 2 answered, 3 forwarded. Operation ("+FLAGS.SILENT"
// or "-FLAGS.SILENT") and Flags, when given, are sent as they stand; without them read and unread
// touch \Seen alone, answered and forwarded add \Answered.
struct TPIMAPStore
{
    TTreeNode *Node = nullptr;
    std::vector<TWriteFlagRec> Records;
    int Kind = 0;
    bool AllEntries = false;
    QByteArray Operation;
    QByteArray Flags;
    // The records' status bytes before the change, and whether the server refused or never got it
    // (the rows then go back to these).
    std::vector<TWriteFlagRec> Before;
    bool Failed = false;
};

class TIMAPStoreDataThread : public TIMAPMessagesThread
{
public:
    using TIMAPMessagesThread::TIMAPMessagesThread;
    TPIMAPStore Store;

protected:
    void run() override;
};

class TIMAPExpungeDirectThread : public TIMAPThread
{
public:
    using TIMAPThread::TIMAPThread;
    bool Expunged = false;

protected:
    void run() override;
};

// Copies expunged messages of a mailbox into the local trash folder ("gelöschte Mails") with their
// status bytes: the records are read in the worker, appended in the main thread. Records that cannot
// be read are skipped. Lower priority; frees itself.
class TIMAPCOPYThread : public Platform::WorkerThread
{
public:
    TTreeNode *Node = nullptr;
    QString AccountName; // for records that carry none
    std::vector<qint32> Positions;

protected:
    void execute() override;
};
// One record of the mailbox's folder file appended to the local trash (main thread); false when it
// could not be read or there is no trash folder.
bool CopyRecordToLocalTrash(TOrdnerData *data, qint32 position, const QString &accountName);
void StartImapCopyThread(TTreeNode *node, const std::vector<TImapTempRecord9> &records);

// IMAP flags of a FETCH response as status bits (\Seen read, \Answered answered, \Deleted deleted).
int ImapFlagsToStatus(const QList<QByteArray> &flags);
// The message with "X-TOLVAR-RECEIVED: <date>" before the empty line that ends its header.
QByteArray AddReceivedHeader(const QByteArray &message);
QByteArray receivedLine();

bool IMAPStartSyncFolder(TIMAPConnection *connection, TTreeNode *node, bool quiet);
bool IMAPStartFetchMessage(TIMAPConnection *connection, TTreeNode *node, void *listItem, qint32 position, const QString &uid);
bool IMAPStartStoreFlags(TIMAPConnection *connection, TTreeNode *node, const TPIMAPStore &store);
bool IMAPStartExpunge(TIMAPConnection *connection, TTreeNode *node);
bool IMAPStartHeaderCache(TIMAPConnection *connection, TTreeNode *node, int startIndex);
bool IMAPStartHeaderCache(TIMAPConnection *connection, TTreeNode *node, const QList<quint32> &uids);
// The check of the list against the server's UIDs: no operation fills the node's UID list, so there
// is nothing to compare and it ends at once.
void IMAPStartCheckLocalUIDs(TTreeNode *node);
