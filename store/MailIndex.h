#pragma once
// The folder index: one entry per record of a folder file with the header values the message list
// shows, held in memory by the folder node and on disk as "<folder file>.idx", a cache that is rebuilt
// from the folder file whenever it is missing, unreadable or stale.
//
// .idx entry (little-endian, no file header): "FIDX2" ("FIDXC" when the texts are enciphered), position (int32), deleted (byte), status
// (int32), size (int32), mark (int32), date (double, days since 30 Dec 1899), then nine strings
// (Message-ID, account, subject, from, to, cc, header hash, UID, spare), each an int32 byte count and
// the bytes in the system code page.
//
// Threads: the entries are guarded by a read/write lock of the index; every member takes it itself.
// Entry pointers stay valid until the entry is removed or the index is rebuilt or freed. A worker
// must not hold the lock while it waits for the main thread: the members never do.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <memory>
#include <shared_mutex>
#include <vector>

class BlowfishCipher;
class QFile;
class TOrdnerData;
class TIdMessage;

// One index entry. Strings are 8-bit text in the system code page; those of a loaded index share the
// file image of their index (no copy per entry).
struct TMIdx
{
    enum Text { MsgId, Account, Subject, From, To, Cc, HashId, Uid, Spare, TextCount };

    qint32 Position = -1; // record position; -1 = no stored record (IMAP)
    quint8 Deleted = 0;
    qint32 Status = 0;
    qint32 Size = 0;      // -1 shows no size
    qint32 Mark = 0;      // 0 none, 1..6 colour mark, -1 has a note
    double Date = 0;      // days since 30 Dec 1899, local time
    std::array<QByteArray, TextCount> Texts;

    const QByteArray &text(Text t) const { return Texts[t]; }
    // The Message-ID, or the header hash for a message without one: the key of marks and notes.
    const QByteArray &markKey() const { return Texts[MsgId].isEmpty() ? Texts[HashId] : Texts[MsgId]; }
    QString textString(Text t) const; // system code page to text
    // What a person reads of a stored header value (subject, sender, recipients): encoded words
    // decoded, 8-bit bytes read as UTF-8 where they form it, else in the code page.
    QString headerText(Text t) const;
};

// Entries loaded from an index file are made together in blocks that the index owns; the others each
// on their own. The deleter knows which is which.
struct TMIdxDelete
{
    bool inBlock = false;
    TMIdxDelete() = default;
    TMIdxDelete(const std::default_delete<TMIdx> &) {}
    void operator()(TMIdx *e) const
    {
        if (inBlock)
            e->~TMIdx();
        else
            delete e;
    }
};
using TMIdxPtr = std::unique_ptr<TMIdx, TMIdxDelete>;

namespace MailIndexFormat {
inline constexpr int kFixedSize = 30;             // tag to date
inline constexpr qint32 kMaxStringBytes = 1 << 20; // a longer count marks a damaged file
inline constexpr int kMaxStoredText = 64 * 1024;   // longer header values are cut when indexed
}

// The entries of an index image, made in one block run by run (8,192 entries a run). Any number of
// threads may call work() side by side; each takes the next run left. The image is scanned at
// construction; it must outlive the entries.
class TIndexImageParse
{
public:
    explicit TIndexImageParse(const QByteArray &image);
    TIndexImageParse(const TIndexImageParse &) = delete;
    TIndexImageParse &operator=(const TIndexImageParse &) = delete;

    const QByteArray &image() const { return m_image; }
    bool ok() const { return m_ok; } // false: a damaged entry, nothing of the image is taken
    size_t runs() const { return m_starts.size(); }
    // How many threads a load of this image would take, the caller's included.
    size_t threads() const;
    void work();
    bool runsLeft() const { return m_next.load() < runs(); }
    // work(), then waits until the runs other threads took are made too.
    void finish();
    // Makes every run left, on this thread and as many helpers as threads() allows.
    void makeAll();
    // After finish(): the block and its entries (the entries first in the vector's order of freeing).
    std::vector<std::unique_ptr<std::byte[]>> takeBlocks() { return std::move(m_blocks); }
    std::vector<TMIdxPtr> takeEntries() { return std::move(m_entries); }

private:
    QByteArray m_image;
    std::vector<qsizetype> m_starts;
    size_t m_count = 0;
    bool m_ok = false;
    std::vector<std::unique_ptr<std::byte[]>> m_blocks; // declared first: freed after the entries
    std::vector<TMIdxPtr> m_entries;
    std::atomic<size_t> m_next{0};
    std::mutex m_doneMutex;
    std::condition_variable m_doneChanged;
    size_t m_done = 0;
};

// Days since 30 Dec 1899 (local time) and back.
double DateTimeToDays(const QDateTime &dt);
QDateTime DaysToDateTime(double days);

// The notes table answers, once per rebuild, which mark keys have a note. Installed by the notes
// code; without one no message has a note.
using NoteKeysProvider = std::function<QSet<QByteArray>()>;
void SetNoteKeysProvider(NoteKeysProvider provider);

class TMailIndex
{
public:
    // Loads the .idx file (deleted first when deleteOld), or rebuilds it when missing, unreadable or
    // stale; a rebuild is written at once. A null node gives an empty index without files. The index of
    // a not-saved node without a folder file (a search result) is taken as it stands.
    TMailIndex(TOrdnerData *node, bool deleteOld);
    // A new index of the node built from its folder file (the old .idx file deleted), with the marks and
    // dates that SaveColourMarks kept in carry (an index of the old file).
    TMailIndex(TOrdnerData *node, const TMailIndex &carry);
    ~TMailIndex(); // writes the file when changed
    TMailIndex(const TMailIndex &) = delete;
    TMailIndex &operator=(const TMailIndex &) = delete;

    TOrdnerData *node() const { return m_node; }
    const QString &folderFilePath() const { return m_folderPath; }
    const QString &indexFilePath() const { return m_indexPath; }
    bool encrypted() const { return m_encrypted; }
    void setEncrypted(bool encrypted) { m_encrypted = encrypted; }
    bool changed() const { return m_changed; }
    void setChanged() { m_changed = true; }
    // Changes that must not reach the file (a file that goes with its folder): freeing writes nothing.
    void ForgetChanges() { m_changed = false; }
    // Whether the last construction rebuilt the index (missing, damaged or stale file).
    bool wasRebuilt() const { return m_rebuilt; }
    // Damaged stretches of the folder file that the last rebuild passed over (logged when above 0).
    qint64 SkippedRecords() const { return m_skipped; }

    // Writes all entries atomically (temporary file, then rename) when changed. False on a write error.
    bool Flush();
    // Before a read or deleted mark goes into the folder file: until the next Flush, a load of the index
    // file (after a crash) takes those bytes from the folder file again. Cheap: one small write per flush.
    void MarkFileStale();
    // Removes the index file until the next Flush: marks written to the folder file meanwhile cannot be
    // read back through an old index after a crash, the next load rebuilds from the folder file.
    void DropFileUntilFlush();
    QByteArray SaveToStream() const;
    // Replaces the entries by those of the image; false (entries cleared) when the image is damaged.
    bool LoadFromStream(const QByteArray &image);
    // The same with the entries made already (parse.finish() called): takes its block and entries.
    bool LoadFromParse(TIndexImageParse &parse);
    // The entries fit the folder file: every stored position lies inside it, a whole record (both
    // markers) stands at the largest one, and no whole record follows it. unindexedTail: where the
    // records begin that follow the last indexed one when only they spoil the fit, else -1.
    bool MatchesFolderFile(qint64 *unindexedTail = nullptr) const;
    // Builds the entries from the folder file's headers; -1 when there is no folder file.
    int Rebuild();

    // Marks kept across a rebuild, and the dates given to messages that name none.
    void SaveColourMarks();
    int LookupColourMark(const QByteArray &key) const;
    double LookupKeptDate(const QByteArray &key) const; // 0 when none was kept
    void ForgetKeptDates() { m_savedDates.clear(); }    // once the rebuild has used them

    // The texts of an enciphered folder's index file are enciphered with the folder's key (its
    // password), set by the constructors from the node; an index made without a node (a job on the
    // file alone) takes it here before it loads. Without it such a file's texts stay as they are.
    void setTextKey(const QString &folderPassword);
    // An enciphered folder's index made without its password: empty, its file untouched.
    bool waitsForKey() const { return m_encrypted && m_node && m_textKey.isEmpty(); }

    // Entries.
    void UpdateMessage(qint32 position, bool encrypted, int mark, const TIdMessage *msg, const QByteArray &lines,
                       qint32 size, int status, const QString &account);
    void StoreMessage(qint32 position, int mark, const TIdMessage *msg, const QByteArray &lines, qint32 size,
                      int status, const QString &account);
    TMIdx *AddMessage(qint32 position, quint8 deleted, int mark, qint32 size, const TIdMessage &msg, int status,
                      const QString &account);
    // The rebuild's form, from the raw header block of a record: values as they stand, not decoded.
    TMIdx *AddRawEntry(qint32 position, quint8 deleted, qint32 length, const QByteArray &header, int status,
                       const QString &account);
    TMIdx *AddIfMissing(const QString &account, const TIdMessage &msg, qint32 size);
    // A mailbox listing's entry, made apart from any index (on the listing's thread) as AddIfMissing
    // makes it; the kept date and the colour mark are looked up when it is added.
    static std::unique_ptr<TMIdx> ListedEntry(const QString &account, const TIdMessage &msg, qint32 size);
    // What such an entry takes in memory once it is in an index, with its places in the look-up maps.
    static qint64 ListedEntryBytes(const TMIdx &entry);
    // Takes a listed entry as it is unless an entry has its UID: null when added, else the entry found.
    TMIdx *AddListedIfMissing(std::unique_ptr<TMIdx> entry);
    TMIdx *AddEntryCopy(const TMIdx &entry);
    // The entry of the UID now has a stored record (an IMAP cache fill; status -1 keeps the entry's);
    // null when no entry has it.
    TMIdx *SetEntryPosition(const QString &uid, qint32 position, qint32 size, int status);
    bool RemoveEntry(TMIdx *entry); // kept alive until the index goes (list items may still point at it)
    void SetEntryDeleted(qint32 position, quint8 value);
    // Removes the entries of records at or past position (copies cut off the folder file's end); how many.
    int RemoveEntriesFrom(qint64 position);
    void SetEntryFlagsByPosition(qint32 position, int status);
    void SetEntryMark(TMIdx *entry, int mark); // the entry must belong to this index
    void SetEntryStatus(TMIdx *entry, int status); // likewise
    struct FlagUpdate { qint32 position; int status; QString uid; };
    void SetEntryFlagsList(const std::vector<FlagUpdate> &updates);

    // Builds the entries from the folder file and writes them when the index file is missing.
    void RebuildIfFileMissing();
    // Batch work of a copy or move (one pass over the entries each; no look-up maps are made).
    // Copies of the first entry at each of the positions, in their order; Position -1 where none is.
    std::vector<TMIdx> EntriesAtPositions(const std::vector<qint32> &positions) const;
    // Adds the entries, whose texts must be their own (as EntriesAtPositions gives them, not shared with
    // another index's file). When the file held every entry before, they are appended to it instead of
    // the file being written anew later.
    void AppendEntries(std::vector<TMIdx> entries);
    // Before marks go into the folder file: the index file stops loading, so a crash meanwhile makes
    // the next load rebuild from the folder file. In place when the file holds the entries as they
    // are, else the file is removed.
    void SuspendFile();
    // After the marks: the first entry at each position is marked deleted, and the file loads again,
    // its deleted bytes written in place when it was suspended so and nothing else changed
    // meanwhile, else written anew. False on a write error.
    bool ResumeFileWithDeleted(const std::vector<qint32> &positions);
    // Whether the file was removed or could not be suspended in place (then it is written anew).
    bool fileSuspendedInPlace() const { return m_suspended; }

    // Look-ups: the first match in entry order, or null.
    TMIdx *FindEntryByPosition(qint32 position) const;
    TMIdx *FindEntryByUid(const QString &uid) const;
    TMIdx *FindEntryByMessageId(const QString &id) const;
    TMIdx *FindByUid(const TIdMessage &msg) const;
    qint64 GetHighestUid() const;

    int count() const;
    TMIdx *entry(int i) const;
    // Runs fn with the entries under the read lock (no waiting for the main thread inside).
    void forEachEntry(const std::function<void(const TMIdx &)> &fn) const;
    // The records still in the folder (not deleted), with their account, in entry order: a copy, so that
    // the caller may read the folder file without holding the lock.
    struct LiveRecord
    {
        qint32 position;
        QString account;
    };
    std::vector<LiveRecord> liveRecords() const;
    template<typename Fn> auto withEntries(Fn fn) const
    {
        std::shared_lock lock(m_lock);
        return fn(m_entries);
    }

private:
    TMIdx *addEntry(std::unique_ptr<TMIdx> entry);
    void addToMapsLocked(TMIdx *e);
    qint64 fileBytesLocked() const;
    // The file's bytes, handed to write in pieces (under the read lock).
    bool writeEntries(const std::function<bool(const char *, qint64)> &write) const;
    double keptOrNow(const QByteArray &key) const;
    void invalidateMapsLocked();
    void movePositionLocked(TMIdx *e, qint32 oldPosition, qint32 newPosition);
    void ensureMapsLocked() const;
    void rebuildAndFlush();
    void refreshMarksFromFolderFile();
    int rebuildLocked(const QSet<QByteArray> &noteKeys);
    static QSet<QByteArray> currentNoteKeys();
    // The entry of the record at pos (text length n), as a rebuild makes it; null for an empty text.
    TMIdxPtr entryFromRecord(const uchar *map, qint64 pos, qint32 n, const QString &password,
                             const QSet<QByteArray> &noteKeys) const;
    // Adds the records from that position on; an IMAP copy takes the place of its listed entry.
    bool addUnindexedRecords(qint64 from);

    bool textsEnciphered() const;
    const char *entryTag() const;
    std::unique_ptr<BlowfishCipher> newTextCipher() const; // null when the texts go out as they are

    TOrdnerData *m_node = nullptr;
    QByteArray m_textKey;      // the folder's password bytes while its texts are enciphered on disk
    bool m_textsOpaque = false; // texts loaded enciphered, without the key: written back as they are
    QString m_folderPath;
    QString m_indexPath;
    bool m_encrypted = false;
    std::atomic<bool> m_changed{false};
    bool m_rebuilt = false;
    bool m_staleMarked = false; // the file's first tag says it may lack marks of the folder file
    bool m_suspended = false; // the file's first length field is made invalid (SuspendFile)
    qint64 m_skipped = 0;
    QByteArray m_image; // the loaded file; entry strings point into it
    std::unique_ptr<QFile> m_mapped; // the mapped index file behind m_image
    std::vector<std::unique_ptr<std::byte[]>> m_blocks; // outlives the entries made in it
    std::vector<TMIdxPtr> m_entries;
    std::vector<TMIdxPtr> m_removed;
    QHash<QByteArray, int> m_savedMarks; // lower-case mark key -> mark
    QHash<QByteArray, double> m_savedDates; // mark key -> date

    mutable std::shared_mutex m_lock;
    // Look-up maps, made on the first look-up after a change; they hold the first entry of each key.
    mutable bool m_mapsValid = false;
    mutable std::mutex m_mapsMutex;
    mutable QHash<qint32, TMIdx *> m_byPosition;
    size_t m_moveHint = 0; // where movePositionLocked found its last entry
    mutable QHash<QByteArray, TMIdx *> m_byUid;
    mutable QHash<QByteArray, TMIdx *> m_byMessageId;
};

// The node's index, created when it has none (without deleting an old file).
TMailIndex *MailIndexOf(TOrdnerData *node);
// The keys (TMIdx::markKey) of the folder's live messages, its index made when it has none. Every import
// files a message only when its key is not among those the target folder held before the import.
QSet<QByteArray> LiveMessageKeys(TOrdnerData *node);
// Frees the node's index and makes a new one from the folder file (marks other than notes are lost).
void RecreateFolderIndex(TOrdnerData *node);
// Keeps the marks, rebuilds the node's index from the folder file and writes it.
void RebuildFolderIndex(TOrdnerData *node, bool rebuild = true);
// Frees the node's index after writing it.
void FreeFolderIndex(TOrdnerData *node);
// After the folder file was written anew: a loaded index is rebuilt (keepMarks) or made anew; for one
// that is not loaded the .idx file is built anew from the new file, with the marks of the old file when
// keepMarks. An encrypted folder without a kept password only loses its .idx (built when next opened).
void RenewFolderIndexFile(TOrdnerData *node, bool keepMarks);

// The date, subject, sender and recipients of a header block, values as they stand (unfolded).
struct RawHeaderFields
{
    QByteArray msgId, subject, from, to, cc, date;
    QByteArray received, tolvarReceived; // the first Received and X-TOLVAR-RECEIVED lines
    QByteArray uid; // X-TOLVAR-UID, the UID of a mailbox's copy, when it is the header's last line
    qsizetype headerEnd = 0; // bytes of the header block, without the empty line
};
RawHeaderFields ParseRawHeader(const QByteArray &text);
// The key an index entry of this message text gets (TMIdx::markKey): its Message-ID, else its header hash.
QByteArray MessageMarkKey(const QByteArray &text);
// The message's date (RFC 2822) as days, or the time of indexing when it has none.
double ParseMailDateDays(const QByteArray &value);
// The date a message names: its Date line, else the date of its first Received line, else the time of
// its X-TOLVAR-RECEIVED line; 0 when it names none (the caller keeps one it gave before, or takes now).
double HeaderDateDays(const QByteArray &date, const QByteArray &received, const QByteArray &tolvarReceived);
