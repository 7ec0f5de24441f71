#pragma once
// The receive run: one thread walks the accounts of a run and starts one worker per account; the
// workers report to the receive window by WM_RECEIPTSTATE (the record of their account travels with
// each message) and the run reports to the main window by WM_MAINCOMMAND codes.
//
// A POP3 worker downloads in batches: each batch is written as one spool file without a flush of its
// own and goes to the account's store thread, which appends its messages to the folder files with one
// flush per touched folder; only then are the batch's ids confirmed (leave-on-server) or its DELEs
// sent. A crash may cause a duplicate, never a lost message.
#include "platform/WindowMessages.h"
#include "platform/WorkerThread.h"
#include "transport/imap/IMAPConnection.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <vector>

class TFolderTree;
class TTreeNode;

struct TSendReceiptRecord
{
    qint32 Row = 0;
    QString AccountName;
    qint32 AccountIndex = -1;
    qint32 Total = 0;    // messages on the server; -1 offline, -2 busy (IMAP)
    qint32 Received = 0;
    quint8 Done = 0;
    qint32 Code = 0;
    QString StatusText;
    QString ErrorText;
    quint8 ServerType = 0; // 0 POP3, 1 IMAP
    // A server certificate the check refused: as the refusal describes it, and its fingerprint.
    QString Certificate;
    QString CertificateFingerprint;
};
using TSendReceiptRecordArray = std::vector<TSendReceiptRecord>;

// Filled by the main window before a run.
extern TSendReceiptRecordArray SendReceiptRecords;
// Stops the run from starting further accounts.
extern std::atomic<bool> ReceiveAborted;
// Messages received in the whole run so far, over all workers.
extern std::atomic<qint32> ReceivedMailCount;
// Receive workers that exist (a worker ends its row before its QUIT has been answered); the program
// does not close while it is above 0.
extern std::atomic<int> ReceiveThreadsRunning;

// Codes of WM_RECEIPTSTATE (the record in LParam).
inline constexpr int kReceiptRowAdded = 630;
inline constexpr int kReceiptAllStarted = 631; // the run thread has started every account it will
inline constexpr int kReceiptCounting = 632;
inline constexpr int kReceiptDone = 633;
inline constexpr int kReceiptFailed = 634;

// Codes of WM_MAINCOMMAND the run sends to the main window.
inline constexpr int kMainReceiveState = 640;   // 0 at the start (receive commands off), 1 at the end
inline constexpr int kMainTrayReceiving = 133;  // 1 at the start, 0 at the end
// kMainProgressBar (138; 1 at the start, 0 when the run ends and when the receive window closes) is one of the IMAP engine's codes.
inline constexpr int kMainNewMailAlert = 515;
inline constexpr int kMainUpdateCheck = 136;
inline constexpr int kMainRestartTimer = 639;

// How many messages or bytes a POP3 batch holds at most (500 and 24 MB unless set).
void SetReceiveBatchLimits(int messages, qsizetype bytes);

// Header lines of a downloaded message. The Subject field of the header block (folded lines included)
// gets the mark in front of its value, encoded where it is not ASCII.
QByteArray MarkSubjectField(const QByteArray &message, const QString &mark);
// Inserts lines (each ending in CR LF) at the end of the header block.
QByteArray InsertHeaderLines(const QByteArray &message, const QByteArray &lines);

// The receive window's logic, without widgets: its rows, the run's end and the codes it sends to the
// main window. The window shows what it holds.
struct TReceiptRow
{
    qint32 Row = 0;
    QString Account;
    int Image = -1; // -1 none, 0 receiving, 1 done, 2 failed
    QString CountText;
    QString StateText;
    QString Hint;
    bool Done = false;
};

class TReceiptRunState
{
public:
    explicit TReceiptRunState(Platform::WindowHandle mainWindow) : m_main(mainWindow) {}

    // A new run: no rows, the keep-open flag off.
    void Begin();
    // One WM_RECEIPTSTATE code. Returns the index of the row it touched, or -1.
    int Apply(int code, const TSendReceiptRecord &record);

    const std::vector<TReceiptRow> &Rows() const { return m_rows; }
    bool KeepOpen() const { return m_keepOpen; }
    void SetKeepOpen() { m_keepOpen = true; }
    bool HadError() const { return m_hadError; }
    // Set by the first error of the run; cleared by the caller once it has shown it.
    bool FirstErrorPending = false;
    bool Ended() const { return m_ended; }
    // How long the window stays open after the end: 20 s after an error or a click, else 2 s.
    int CloseInterval() const { return m_keepOpen ? 20000 : 2000; }
    // The window closed: the progress bar goes off and the receive timer restarts.
    void Closed();

    // True until the first run of the program has ended (it asks for the due update check).
    static bool s_firstRun;

private:
    void endCheck();

    Platform::WindowHandle m_main;
    std::vector<TReceiptRow> m_rows;
    bool m_keepOpen = false;
    bool m_allStarted = false;
    bool m_ended = false;
    bool m_hadError = false;
    bool m_closedSent = true;
};

class TReceiptALLThread : public Platform::WorkerThread
{
public:
    TReceiptALLThread(Platform::WindowHandle receiptWindow, Platform::WindowHandle mainWindow,
                      TSendReceiptRecordArray records, TFolderTree *tree);

protected:
    void execute() override;

private:
    Platform::WindowHandle m_window;
    Platform::WindowHandle m_main;
    TSendReceiptRecordArray m_records;
    TFolderTree *m_tree;
};

class TReceiptPOP3Thread : public Platform::WorkerThread
{
public:
    TReceiptPOP3Thread(const TSendReceiptRecord &record, Platform::WindowHandle receiptWindow, TFolderTree *tree);
    ~TReceiptPOP3Thread() override;

protected:
    void execute() override;

private:
    void report(int code);

    TSendReceiptRecord m_record;
    Platform::WindowHandle m_window;
    TFolderTree *m_tree;
};

// An IMAP account of a run: the mailbox list of the account, then a synchronisation of each mailbox
// that has new mail, by the IMAP engine's own operations. The row ends once those have ended.
class TReceiptIMAPThread : public Platform::WorkerThread
{
public:
    TReceiptIMAPThread(const TSendReceiptRecord &record, Platform::WindowHandle receiptWindow, TFolderTree *tree);
    ~TReceiptIMAPThread() override;

protected:
    void execute() override;

private:
    void receive();
    void report(int code);
    // Waits, in 20 ms steps, until no operation uses the connection.
    void waitIdle();
    // The client's last reply as the row's error.
    void failFromClient();
    bool clientConnected() const;

    TSendReceiptRecord m_record;
    Platform::WindowHandle m_window;
    TFolderTree *m_tree;
    TTreeNode *m_accountNode = nullptr;
    TTreeNode *m_node = nullptr; // the mailbox being synchronised
    TIMAPConnection *m_connection = nullptr;
    // A background fetch of the account's rows that a step stopped: asked for again once the run has ended.
    bool m_stoppedFetch = false;
    QString m_errorText;
    bool m_reported = false;
};

// Starts the run thread for the records; workers report to receiptWindow, the run to mainWindow.
void StartReceiveRun(Platform::WindowHandle receiptWindow, Platform::WindowHandle mainWindow,
                     const TSendReceiptRecordArray &records, TFolderTree *tree);
