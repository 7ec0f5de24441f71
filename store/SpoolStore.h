#pragma once
// Spool filing: received messages are first written as spool files in the mail folder's "temp"
// folder and filed into their folders afterwards by a store thread, which deletes each spool file
// only once its record is on disk. Files left over after a crash are offered at the next start.
// The import dialogs use a second, simpler spool of "Import<n>.txt" files in the private temp folder
// filed in the main thread.
//
// Spool file names: "<kind>.<account>.<folder>.<size>.<number>.EML" (kind "REC" or "SEND"). The
// account and folder parts are encoded so that a "." (account names are often addresses), a path
// separator or another character that cannot stand in a file name is written as "%XX" (UTF-8 bytes);
// names without such characters (and without "%") stand as they are.
#include "platform/WorkerThread.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class TFolderTree;
class TTreeNode;
class TOrdnerData;

// Codes of WM_MAINCOMMAND the filing sends to the main window, with the folder node in LParam.
inline constexpr int kMainOneMoreMail = 132;   // one more message in that folder
inline constexpr int kMainReloadFolder = 129;  // reload the folder's list when it is selected
inline constexpr int kMainSentReloaded = 427;  // end of a SEND run, per touched folder

// Store threads that exist; the main window does not close while it is above 0.
extern std::atomic<int> SpoolThreadRunning;

// The mail folder's "temp/" folder, created when missing; empty when it cannot be created.
QString GetSpoolFolder();

struct SpoolFileName
{
    QString kind;        // "REC" or "SEND"
    QString account;     // decoded
    QString folderBase;  // decoded folder file base name
    qint32 size = -1;    // -1 when the size part is not a number
};

QString EncodeSpoolNamePart(const QString &name);
QString DecodeSpoolNamePart(const QString &part);
// The file name (no folder) of a spool file.
QString MakeSpoolFileName(const QString &kind, const QString &account, const QString &folderBase, qint32 size,
                          int number);
// Splits a spool file name (a folder part is ignored).
SpoolFileName ParseSpoolFileName(const QString &pathOrName);

// A line that goes into a list file of the mail root ("<account>.stored", "<account>.ids") once the
// spool file's message is filed: the server's id of the message, so no later run fetches it again.
struct SpoolIdNote
{
    QString listFile; // file name in the mail root, ending in ".stored" or ".ids"
    QByteArray line;  // appended as it stands
    bool isEmpty() const { return listFile.isEmpty() || line.isEmpty(); }
};

// Writes a complete spool file into the spool folder: under a temporary name first, then given its
// final name (never replacing another spool file), so the filer never sees half a message. With
// flush, the file and its name are on the disk when this returns; without, the caller's batch makes
// them durable with one barrier (or files them before anything depends on them). A writer of many
// files passes the spool folder it got once. A note is written beside the file ("<name>.id") before
// the file gets its final name: whoever files the message (the store thread, the start-up recovery)
// appends the note's line before it removes the spool file. Returns the path, or empty when nothing
// could be written.
QString WriteSpoolFile(const QString &kind, const QString &account, const QString &folderBase, qint32 size,
                       int number, const QByteArray &message, bool flush = true,
                       const QString &spoolFolder = QString(), const SpoolIdNote &note = {});

// One message of a receive batch: the name its own spool file would have, its bytes, its note.
struct SpooledMessage
{
    QString name; // MakeSpoolFileName(...)
    QByteArray bytes;
    SpoolIdNote note;
};

// Writes the messages of a receive batch as one spool file in the spool folder ("~batch-*.spl"), under
// a temporary name first, so no reader meets half a batch. No flush: the filing's barrier makes what
// depends on it durable, and a killed run never deleted on the server what the file holds. Returns the
// path, or empty when nothing could be written (then why, when given, says why in German).
QString WriteSpoolBatch(const QList<SpooledMessage> &messages, const QString &spoolFolder = QString(),
                        QString *why = nullptr);
// The messages of a batch spool file; false when it is damaged (messages then holds what was read).
bool ReadSpoolBatch(const QString &path, QList<SpooledMessage> &messages);
// How the filer names message index of a batch file in what it reports stored.
QString SpoolBatchKey(const QString &batchPath, int index);

// Settles what a killed filer left behind (main thread, at start, before any filing): a spool file
// whose record is already complete in its folder is removed, a torn record at a folder's end is cut
// off (its spool file is filed again), and half-written "~spool-*.part" files and notes whose spool
// file is gone are removed. A batch file's messages that are not filed yet become spool files of
// their own, which the recovery then offers like any other.
void SettleSpoolFolder();

// Files spool files synchronously in the calling thread, as the store thread does: each touched
// folder file is opened once and flushed to the disk once, then the stored spool files are removed.
// Returns the paths stored; onStored runs for each, after the flush, in the order given.
QStringList StoreSpoolFilesNow(const QStringList &files, TFolderTree *tree, bool sendKind,
                               const std::function<void(const QString &path, TTreeNode *node)> &onStored = {});

// Feeds one store thread batch by batch (the receive run): the thread files each batch with one flush
// per touched folder file and reports which spool files of it are stored. The thread sends the
// end-of-run codes once, after close().
class SpoolFeed
{
public:
    SpoolFeed(TFolderTree *tree, bool sendKind);
    ~SpoolFeed(); // closes the feed and waits for the thread
    SpoolFeed(const SpoolFeed &) = delete;
    SpoolFeed &operator=(const SpoolFeed &) = delete;

    // Queues a batch; its number for waitStored. contents, when given, are the bytes of the files
    // (the writer still has them), so the thread need not read them back.
    int submit(const QStringList &files, const QList<QByteArray> &contents = {});
    // Queues the messages of a batch spool file (written by WriteSpoolBatch); the thread files them
    // from memory, reports them stored by SpoolBatchKey and removes the file once they are on disk.
    int submitBatch(const QString &batchPath, const QList<SpooledMessage> &messages);
    // Waits until the batch is filed and on the disk; the spool files it stored.
    QStringList waitStored(int batch);
    // The same without waiting: false while the batch is still being filed.
    bool tryStored(int batch, QStringList &stored);
    // Once the batch is filed: why a folder file could not be written (in German), or empty.
    QString takeWriteFailure(int batch);
    // No more batches: the thread finishes the queue, sends its codes and ends; waits for that.
    void close();

    struct State;

private:
    std::shared_ptr<State> m_state;
    Platform::WorkerWatch m_watch;
    bool m_closed = false;
};

// The message of a spool or import file as CR LF lines in the system code page (a byte order mark
// selects UTF-8 or UTF-16).
QByteArray SpoolTextToLines(const QByteArray &fileBytes);

// Files spool files in a worker thread. Sends code 132 per stored message (not for the sent folder)
// and, at the end, 129 (REC) or 427 (SEND) once per touched folder, to the main window.
class TLocckFilesThread : public Platform::WorkerThread
{
public:
    TLocckFilesThread(const QStringList &files, TFolderTree *tree, bool sendKind, bool listedOnly);
    // Fed batch by batch (SpoolFeed).
    TLocckFilesThread(std::shared_ptr<SpoolFeed::State> feed, TFolderTree *tree, bool sendKind);
    ~TLocckFilesThread() override;

protected:
    void execute() override;

private:
    QStringList storeBatch(const QStringList &files, const QList<QByteArray> &contents = {});

    QString m_kind;
    QStringList m_files;
    bool m_listedOnly;
    TFolderTree *m_tree;
    QString m_spoolFolder;
    QList<TTreeNode *> m_touched;
    std::shared_ptr<SpoolFeed::State> m_feed;
};

// Creates and starts a store thread; always 1.
int StartSpoolStore(const QStringList &files, TFolderTree *tree, bool sendKind, bool listedOnly);
// Start-up: offers spool files left from the last run (main thread).
void RecoverSpoolFiles(TFolderTree *tree);
// Told how far the filing of import files is (files looked at, of all); false stops it.
using ImportFilingProgress = std::function<bool(int done, int total)>;
// Files every "Import*.txt" of the private temp folder (main thread); those named in readFiles (names
// without folder) are filed as read. When progress answers false, the filing stops after the file it
// is at (what is filed by then is on the disk) and the files not filed yet stay. False when stopped.
// What an import filed where, for the one line said at its end.
struct ImportFilingSummary
{
    QList<QPair<QString, int>> filed; // folder name, messages filed into it, in the order first filed
    int known = 0;                    // messages the folder held already, not filed again
};
bool StoreImportFiles(TFolderTree *tree, const QSet<QString> &readFiles = {}, const ImportFilingProgress &progress = {},
                      ImportFilingSummary *summary = nullptr);
// "12 Nachrichten in den Ordner "MBOX Post" importiert." and the like; shown by the import dialogs.
QString ImportSummaryText(const ImportFilingSummary &summary);
// Whether "Import*.txt" files wait in the private temp folder (left by an import that did not end).
bool ImportFilesLeft();

