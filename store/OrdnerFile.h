#pragma once
// Folder files: every local folder keeps its messages as records appended to one file in the mail
// folder, "<name>.ms1" plain or "<name>.msc" encrypted (a 32-byte password check block first, then
// records whose text is enciphered). A record is addressed by its position, the signed 32-bit offset
// of its first byte.
//
// Record layout (little-endian): deleted byte, N (int32), start marker (15), account name (24,
// zero-padded, no terminator when full), status byte, N bytes of text, end marker (15): N + 60 bytes.
//
// The busy mark of a folder (TOrdnerData::Busy) serialises writers: one atomic test-and-set, owned by
// the thread that took it, passed through by work nested in that thread, released by whoever took it.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QFile;
class QIODevice;
class TTreeNode;
class TOrdnerData;

namespace OrdnerFile {
inline constexpr int kRecordOverhead = 60;     // bytes of a record besides its text
inline constexpr int kAfterLength = 55;        // bytes after the length field besides the text
inline constexpr int kCheckBlockSize = 32;
inline constexpr int kAccountNameSize = 24;
inline constexpr int kStatusOffset = 44;
inline constexpr int kMaxPasswordLength = 30;
extern const QByteArray StartMarker;           // CR LF "Brisel----<" CR LF
extern const QByteArray EndMarker;             // CR LF "Brisel---->" CR LF
}

// Status byte bits of a message.
enum MailStatus : quint8 {
    msRead = 0x01,
    msAnswered = 0x02,
    msForwarded = 0x04,
    msAttachments = 0x08,
    msMarked = 0x10,
    msImapDeleted = 0x20,
};
// \Flagged on the IMAP server: a bit of the index's status word only (a record keeps the low byte).
inline constexpr int msImapFlagged = 0x100;

// While set, every operation on an encrypted folder asks for its password again. True at start;
// the prompt's check box sets it.
extern std::atomic<bool> ClearFolderPassword;

// The folder file of a node and whether it is encrypted; asks for the password when needed. False
// when an encrypted folder has no kept password and none right is given (also in a worker thread,
// where no prompt is shown, and for a file name that would lie outside the mail folder).
bool ResolveOrdnerFile(TOrdnerData *data, bool &encrypted, QString &path);
bool ResolveOrdnerFile(TTreeNode *node, bool &encrypted, QString &path);

// The folder password prompt: the entered password and the state of "Passwort nach Operation sofort
// löschen", or nothing when cancelled. Installed by the folder password form; tests replace it.
struct FolderPasswordAnswer
{
    QString password;
    bool clearAfterOperation = true;
};
using FolderPasswordPrompt = std::function<std::optional<FolderPasswordAnswer>()>;
void setFolderPasswordPrompt(FolderPasswordPrompt prompt);

// Shows the prompt; returns the password only when it is right for the file (main thread only).
QString AskFolderPassword(const QString &mscPath);
// The new-password dialog; on OK writes the check block into the file and returns the password.
QString AskNewFolderPassword(const QString &mscPath);

QByteArray FolderPasswordBytes(const QString &password); // system code page, at most 30 characters
bool WritePasswordCheckFile(const QString &path, const QString &password);
bool VerifyPasswordCheckFile(const QString &path, const QString &password);
void EncryptData(QByteArray &text, const QString &password);
void DecryptData(QByteArray &text, const QString &password);

// Busy mark.
struct OrdnerLockResult
{
    int previous = 0;   // the mark on entry: 0 or 1
    bool taken = false; // the caller took the mark and must release it
};
OrdnerLockResult LockOrdnerFile(TOrdnerData *data);
void UnlockOrdnerFile(TOrdnerData *data);

// Takes the mark for a scope and releases it at its end, also when the work fails.
class OrdnerLock
{
public:
    explicit OrdnerLock(TOrdnerData *data) : m_data(data), m_result(LockOrdnerFile(data)) {}
    ~OrdnerLock()
    {
        if (m_result.taken)
            UnlockOrdnerFile(m_data);
    }
    OrdnerLock(const OrdnerLock &) = delete;
    OrdnerLock &operator=(const OrdnerLock &) = delete;
    int previous() const { return m_result.previous; }
    bool taken() const { return m_result.taken; }

private:
    TOrdnerData *m_data;
    OrdnerLockResult m_result;
};

// Waits until the file can be opened exclusively. False at once for a missing file.
bool WaitForFolderFile(const QString &path);

// Creates the file when missing, else opens it for reading and writing, locked against a second
// writer, its torn tail cut off (TrimTornTail). Nothing (and the status text "Fehler beim Schreiben in
// Datei %s") when that fails.
std::unique_ptr<QFile> OpenOrdnerFileForAppend(const QString &path);

// Appends one record at the end of the stream; the text is CR LF lines in the system code page.
// False, with nothing written, when the record would end past the largest position, or when it is to
// be enciphered and there is no password.
bool WriteMailRecord(QIODevice &stream, TOrdnerData *data, const QByteArray &text, int status,
                     const QString &accountName, bool encrypt);
// The same with the text given in pieces, written one after another (no joined copy).
bool WriteMailRecordParts(QIODevice &stream, TOrdnerData *data, const QList<QByteArrayView> &parts, int status,
                          const QString &accountName, bool encrypt);
bool WriteMailRecord(QIODevice &stream, TOrdnerData *data, const QStringList &lines, int status,
                     const QString &accountName, bool encrypt);
// The same with a password taken by the caller (a worker must not read the node's kept password,
// which the main thread may clear meanwhile).
bool WriteMailRecordWith(QIODevice &stream, const QByteArray &text, int status, const QString &accountName,
                         bool encrypt, const QString &password);
// Appends to out the bytes of one record that is to start at position, as WriteMailRecordWith writes it
// (a batch of copies goes out in a few large writes). The account name as the system code page's
// bytes. False, with nothing appended, where WriteMailRecordWith refuses.
bool AppendMailRecordBytes(QByteArray &out, qint64 position, const QByteArray &text, int status,
                           const QByteArray &accountName, bool encrypt, const QString &password);
// Only the record's head (status, length, start marker, account name, status byte) of a plain text of
// that length; the text and the end marker follow it. False, with nothing appended, when the record
// would not fit the folder file.
bool AppendMailRecordHead(QByteArray &out, qint64 position, qint32 textLength, int status,
                          const QByteArray &accountName);
// The same, the text first reduced to the system code page and stored UTF-8 encoded.
bool WriteMailRecordUtf8(QIODevice &stream, TOrdnerData *data, const QStringList &lines, int status,
                         const QString &accountName, bool encrypt);
// Appends a plain record to the stream, or to the file when no stream is given; the position, or -1.
qint32 AppendMailRecord(const QString &path, const QByteArray &text, const QString &accountName,
                        QIODevice *stream, int status);

// Walks the records of a folder file held in memory (mapped), each checked by its length and both of
// its markers. On damage it resynchronises on the next start marker, so a damaged record (a torn
// tail, a changed length byte, a zeroed page) hides only itself. Records whose position would not fit
// the signed 32-bit positions are left out (beyondLimit()).
class FolderRecordScanner
{
public:
    FolderRecordScanner(const uchar *data, qint64 size, qint64 start);
    // The next whole record; false at the end.
    bool next(qint64 &position, qint32 &length);
    // Damaged stretches passed over so far, and where the last one began.
    qint64 skipped() const { return m_skipped; }
    qint64 lastDamage() const { return m_lastDamage; }
    // The end of the last whole record (the start when there was none).
    qint64 validEnd() const { return m_validEnd; }
    bool beyondLimit() const { return m_beyondLimit; }
    // Whether a whole record starts at pos.
    static bool wholeAt(const uchar *data, qint64 size, qint64 pos, qint32 *length = nullptr);

private:
    const uchar *m_data;
    qint64 m_size;
    qint64 m_pos;
    qint64 m_skipped = 0;
    qint64 m_lastDamage = -1;
    qint64 m_validEnd;
    bool m_beyondLimit = false;
};

// Before an append: when the file does not end with a whole record (a write cut short by a crash),
// cuts it back to the end of its last whole record, so that the new record is not placed behind the
// torn one. Logs what it cut. False when the file could not be read or cut.
bool TrimTornTail(QFile &file, qint64 start);

// One record as read from a folder file.
struct MailRecord
{
    qint32 position = -1;
    quint8 deleted = 0;
    qint32 length = 0;
    QByteArray startMarker;
    QString accountName;
    quint8 status = 0;
    QByteArray text;
    qint64 next = -1; // position of the following record
};
// Reads the record at pos. Guarded: only when 0 <= N and N + 55 bytes remain after the length field.
// Unguarded readers get what is there, never more than the file holds. The text of an encrypted
// folder is deciphered when a password is given.
std::optional<MailRecord> ReadMailRecord(QIODevice &file, qint64 pos, bool guarded,
                                         const QString &password = QString());
// For readers that take a position from an index or a list, which may be stale or damaged: the record
// only when one starts at pos (its start marker in place, 0 <= N and the record within the file);
// otherwise nothing, never the bytes that happen to lie there.
std::optional<MailRecord> ReadMailRecordAt(QIODevice &file, qint64 pos, const QString &password = QString());
