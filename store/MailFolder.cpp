/*
 * Reads, appends and changes single mail records inside folder files. A record is known by its
 * byte position, which means nothing once the file is rewritten, so a generation counter per node
 * lets kept positions be refused later. Appends go through appendRecord, and delete marks and
 * answer flags through writeRecordByte; both hold the folder's OrdnerLock while they work, and the
 * index is told after the file has changed. Callers that kept a TMailOrigin first ask live() under
 * the folder-data lock, then pass the origin's generation along.
 */
#include "store/MailFolder.h"

#include <optional>

#include "core/FolderLife.h"
#include "core/Protocol.h"
#include "core/TextHtml.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "store/IdMessage.h"
#include "store/MailIndex.h"
#include "store/MessageParts.h"
#include "store/OrdnerFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>
#include <functional>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>
#include <algorithm>

// Overwritten by each DeleteMailItem that is asked to remember, so it holds just the latest one.
TLastDeletedMail LastDeletedMail;

namespace {

std::mutex s_genMutex;
// Keyed by the node's address: without ForgetFolderGeneration a new node at a reused address would
// inherit the old count. A node with no entry counts as generation 0.
QHash<const TOrdnerData *, quint64> s_generations;

// Null stands for an empty path, a missing file, a failed wait and a failed open alike. Existence
// is tested first, so a missing file is not waited for.
std::unique_ptr<QFile> openRead(const QString &path, bool wait)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return nullptr;
    if (wait && !WaitForFolderFile(path))
        return nullptr;
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return nullptr;
    return file;
}

// Goes by the name of the file that is really opened: ".msc" is the encrypted form, and a plain
// file gets an empty password.
QString passwordFor(const TOrdnerData *node, const QString &path)
{
    return path.endsWith(QStringLiteral(".msc")) ? node->FolderPassword : QString();
}

// True when a whole record starts at the position: its start marker is in place and its length fits.
bool recordStartsAt(QFile &file, qint64 position)
{
    const qint64 size = file.size();
    // An encrypted file begins with a check block, so no record can start inside it.
    const qint64 start = file.fileName().endsWith(QStringLiteral(".msc")) ? OrdnerFile::kCheckBlockSize : 0;
    if (position < start || position + OrdnerFile::kRecordOverhead > size || !file.seek(position))
        return false;
    const QByteArray head = file.read(5 + OrdnerFile::StartMarker.size());
    if (head.size() != 5 + OrdnerFile::StartMarker.size() || head.mid(5) != OrdnerFile::StartMarker)
        return false;
    // A record's head is one byte for the deleted mark, four bytes of little-endian length, then
    // the start marker.
    const qint32 n = qFromLittleEndian<qint32>(head.constData() + 1);
    // What follows the length field must hold n and the fixed tail. With size 1000 and position
    // 900 that is 95 bytes, so n + kAfterLength may be at most 95. The sum is made in 64 bits
    // because a damaged n near the top of 32 bits would overflow.
    return n >= 0 && qint64(n) + OrdnerFile::kAfterLength <= size - position - 5;
}

// One byte at position + offset of the record at position, under the busy mark. The generation must be
// the folder's current one and a record must start at the position; else nothing is written.
enum class ByteWrite { Written, Refused, NoFile };
// Reads the byte, passes it through change and writes the result back. oldValue is filled before
// the write, so it counts only when Written is returned.
ByteWrite writeRecordByte(TOrdnerData *node, qint32 position, quint64 generation, int offset,
                          const std::function<quint8(quint8)> &change, quint8 *oldValue = nullptr)
{
    if (!node || position < 0)
        return ByteWrite::Refused;
    const QString path = FolderFileOf(node);
    if (!QFileInfo::exists(path))
        return ByteWrite::NoFile;
    OrdnerLock mark(node);
    // Compared only once the mark is held; asked earlier, a rewrite could still slip in and move
    // the records before the byte is written.
    if (generation != FolderGeneration(node))
        return ByteWrite::Refused;
    QFile file(path);
    // The lock waits for other holders of an flock on this file and ends when the file is closed
    // on return.
    if (!file.open(QIODevice::ReadWrite) || ::flock(file.handle(), LOCK_EX) != 0)
        return ByteWrite::Refused;
    if (!recordStartsAt(file, position) || !file.seek(position + offset))
        return ByteWrite::Refused;
    const QByteArray old = file.read(1);
    if (old.size() != 1)
        return ByteWrite::Refused;
    if (oldValue)
        *oldValue = quint8(old[0]);
    const char value = char(change(quint8(old[0])));
    // Marked before the byte changes, so a stop in between does not leave an index file that
    // passes for current. An unchanged value needs no mark.
    if (node->MailIndex && value != old[0])
        node->MailIndex->MarkFileStale();
    // The read moved the file position on by one, so it is set back to the same byte.
    if (!file.seek(position + offset) || file.write(&value, 1) != 1)
        return ByteWrite::Refused;
    return ByteWrite::Written;
}

// Shared end of the append functions. The mail comes either as bytes in text or as utf8Lines, a
// negative size is counted here, and the result is the new record's position or -1.
qint32 appendRecord(TOrdnerData *node, const QByteArray &text, const QStringList *utf8Lines, const QString &account,
                    int mark, TIdMessage *msg, qint32 size, int status)
{
    bool encrypted = false;
    QString path;
    if (!ResolveOrdnerFile(node, encrypted, path))
        return -1;
    OrdnerLock lock(node);
    // A rewrite that held the folder meanwhile ("Sperren", "Entsperren") may have put the other form in
    // place: the file is named again under the mark, else the message would go into a file that no
    // longer counts.
    if (!QFileInfo::exists(path)) {
        if (!ResolveOrdnerFile(node, encrypted, path))
            return -1;
    }
    // Taken once: the main thread may clear the kept password while a worker appends.
    const QString password = encrypted ? node->FolderPassword : QString();
    TMailIndex *index = MailIndexOf(node);
    auto file = OpenOrdnerFileForAppend(path);
    if (!file)
        return -1;
    // The record is appended, so the size before writing is where it will start.
    const qint64 position = file->size();
    // Nothing in the sent folder counts as unread: msRead is set whatever the caller passed.
    if (NodeSent && node == OrdnerDataOf(NodeSent))
        status = status == msAttachments ? (msAttachments | msRead) : msRead;
    bool ok;
    if (utf8Lines) {
        QString joined;
        for (const QString &line : *utf8Lines)
            joined += line + QLatin1String("\r\n");
        // The detour through the ANSI code page reduces the stored UTF-8 to characters that code
        // page can hold, so the record agrees with the ANSI lines given to the index below.
        ok = WriteMailRecordWith(*file, Platform::fromAnsi(Platform::toAnsi(joined)).toUtf8(), status, account,
                                 encrypted, password);
    } else {
        ok = WriteMailRecordWith(*file, text, status, account, encrypted, password);
    }
    file.reset();
    if (!ok)
        return -1;
    QByteArray lines = text;
    if (utf8Lines) {
        for (const QString &line : *utf8Lines)
            lines += Platform::toAnsi(line) + "\r\n";
    }
    // Counted in QString units after decoding, not in bytes.
    if (size < 0)
        size = qint32(Platform::fromAnsi(lines).size());
    // Without an index the record is still filed and its position returned.
    if (index)
        index->UpdateMessage(qint32(position), encrypted, mark, msg, lines, size, status, account);
    return qint32(position);
}

} // namespace

quint64 FolderGeneration(const TOrdnerData *node)
{
    std::lock_guard lock(s_genMutex);
    return s_generations.value(node, 0);
}

void AdvanceFolderGeneration(TOrdnerData *node)
{
    std::lock_guard lock(s_genMutex);
    // An unknown node starts at 0, so the first advance gives 1 and positions handed out under
    // generation 0 are refused from then on.
    ++s_generations[node];
}

void ForgetFolderGeneration(const TOrdnerData *node)
{
    std::lock_guard lock(s_genMutex);
    s_generations.remove(node);
}

TLastDeletedMail::TLastDeletedMail(TOrdnerData *node, qint32 position, quint64 generation)
    : Valid(node != nullptr), Position(position), Node(node), Generation(generation)
{
    // Life is kept beside the bare pointer because Node alone cannot tell whether the node still
    // exists.
    if (node)
        Life = node->Life;
}

TMailOrigin MakeMailOrigin(TOrdnerData *node, qint32 position, quint8 answerMode)
{
    TMailOrigin origin;
    origin.Valid = node != nullptr;
    origin.Position = position;
    origin.Node = node;
    origin.AnswerMode = answerMode;
    // Works for a null node too, which is merely looked up as a key and gives 0.
    origin.Generation = FolderGeneration(node);
    if (node) {
        origin.Life = node->Life;
        origin.FolderName = node->sOrgText;
    }
    return origin;
}

QString FolderFileOf(const TOrdnerData *node)
{
    if (!node)
        return {};
    return node->KeptOut ? GetFolderFileName(node) : GetFolderFilePath(node);
}

qint32 AddMailToOrdner(TOrdnerData *node, const QByteArray &lines, const QString &account, int mark,
                       TIdMessage *msg, int status)
{
    QByteArray text = lines;
    if (msg) {
        QByteArray saved;
        SaveMessageToStrings(saved, *msg);
        if (text.isEmpty())
            text = saved;
        // The size comes from msg's own saved form even when the caller's lines are what gets
        // stored.
        const qint32 size = qint32(Platform::fromAnsi(saved).size());
        return appendRecord(node, text, nullptr, account, mark, msg, size, status);
    }
    return appendRecord(node, text, nullptr, account, mark, nullptr, -1, status);
}

// For callers that know the size already; a negative one is counted as usual.
qint32 AddMailToOrdnerSized(TOrdnerData *node, const QByteArray &lines, const QString &account, qint32 size,
                            int status)
{
    return appendRecord(node, lines, nullptr, account, -1, nullptr, size, status);
}

qint32 AddMailListToOrdner(TOrdnerData *node, const QStringList &lines, const QString &account, int status)
{
    return appendRecord(node, QByteArray(), &lines, account, -1, nullptr, -1, status);
}

qint32 AddReceivedMailToOrdner(TOrdnerData *node, const QString &text, const QString &account, bool addHeader)
{
    QStringList lines;
    PrepareMessageLines(Platform::fromAnsi(Platform::toAnsi(text)), lines);
    if (addHeader) {
        // The empty line that the closing "." line brings along is not the text's own.
        const qsizetype empty = lines.indexOf(QString());
        // The first empty line ends the header, so inserting there makes this the last header
        // line. With 10 lines, an empty one at index 8 or 9 is passed over and nothing is added.
        if (empty >= 0 && empty < lines.size() - 2)
            lines.insert(empty, QStringLiteral("X-TOLVAR-RECEIVED: %1").arg(InternetDateText(QDateTime::currentDateTime())));
    }
    return AddMailListToOrdner(node, lines, account, 0);
}

// An empty value means the record could not be read, while a mail without text gives an empty
// array. Records marked deleted are returned as well.
std::optional<QByteArray> ReadMailRecordText(TOrdnerData *node, qint32 position)
{
    if (!node || position < 0)
        return std::nullopt;
    const QString path = FolderFileOf(node);
    auto file = openRead(path, true);
    if (!file)
        return std::nullopt;
    const auto record = ReadMailRecordAt(*file, position, passwordFor(node, path));
    if (!record)
        return std::nullopt;
    return record->text;
}

QByteArray ReadMailTextLocked(TOrdnerData *node, qint32 position)
{
    return ReadMailRecordText(node, position).value_or(QByteArray());
}

QByteArray ReadMailText(TOrdnerData *node, qint32 position)
{
    const auto text = ReadMailRecordText(node, position);
    // An empty mail comes back as the closing line alone, a failed read as nothing at all.
    return text ? *text + ".\r\n" : QByteArray();
}

std::optional<QByteArray> ReadMailToStream(TOrdnerData *node, qint32 position, bool readDeleted)
{
    if (!node)
        return std::nullopt;
    const QString path = GetFolderFilePath(node);
    auto file = openRead(path, true);
    if (!file)
        return std::nullopt;
    // Tested after the open on purpose: no value means the folder file cannot be read, an empty
    // array means it can but has no mail to show at this position.
    if (position < 0)
        return QByteArray();
    const auto record = ReadMailRecordAt(*file, position, passwordFor(node, path));
    if (!record || (record->deleted && !readDeleted))
        return QByteArray();
    return record->text;
}

std::optional<QByteArray> ReadMailToStringStream(TOrdnerData *node, qint32 position, QString &account,
                                                 quint8 &status)
{
    if (!node || position < 0)
        return std::nullopt;
    const QString path = GetFolderFilePath(node);
    auto file = openRead(path, true);
    if (!file)
        return std::nullopt;
    const auto record = ReadMailRecordAt(*file, position, passwordFor(node, path));
    if (!record)
        return std::nullopt;
    // The out parameters are set on success only; on failure the caller's values stay.
    account = record->accountName;
    status = record->status;
    return record->text;
}

bool LoadMessageFromRecord(TOrdnerData *node, qint32 position, TIdMessage &msg)
{
    // Cleared first, so a failed read leaves an empty message and not the one loaded before.
    msg.Clear();
    // The record's text without a closing "." line: a parser that is handed it keeps it in the body.
    const auto record = ReadMailRecordText(node, position);
    if (!record)
        return false;
    QByteArray text = *record;
    // Three bytes are the "." line alone: "Hi\r\n.\r\n" becomes "Hi\r\n" and keeps its own line
    // break.
    if (text.endsWith("\r\n.\r\n"))
        text.chop(3);
    else if (text == ".\r\n")
        text.clear();
    LoadMessageFromStrings(msg, text, 0);
    LoadMessageFromStrings(msg, text, 1);
    return true;
}

// Writes many status bytes under one lock. An entry whose position does not begin a whole record
// is skipped and the rest go on. With indexSet the index is left alone and just the file is
// written.
void WriteMailFlags(TOrdnerData *node, const std::vector<TWriteFlagRec> &flags, bool indexSet)
{
    if (!node)
        return;
    const QString path = FolderFileOf(node);
    if (!QFileInfo::exists(path))
        return;
    OrdnerLock mark(node);
    {
        // The inner block closes the file, and so drops the flock, before the index work; the
        // folder's mark is held to the end.
        QFile file(path);
        if (file.open(QIODevice::ReadWrite) && ::flock(file.handle(), LOCK_EX) == 0) {
            // Straight to the descriptor in file order: thousands of flags are thousands of small reads.
            const int fd = file.handle();
            const qint64 size = file.size();
            const qint64 start = path.endsWith(QStringLiteral(".msc")) ? OrdnerFile::kCheckBlockSize : 0;
            std::vector<const TWriteFlagRec *> order;
            order.reserve(flags.size());
            for (const TWriteFlagRec &f : flags)
                order.push_back(&f);
            // Pointers are sorted, not the entries, so the caller's list keeps its order.
            std::sort(order.begin(), order.end(), [](auto *a, auto *b) { return a->Position < b->Position; });
            if (node->MailIndex && !order.empty())
                node->MailIndex->MarkFileStale();
            const qsizetype headSize = 5 + OrdnerFile::StartMarker.size();
            QByteArray head(headSize, Qt::Uninitialized);
            for (const TWriteFlagRec *f : order) {
                const qint64 position = f->Position;
                // The same test as recordStartsAt; pread takes its offset as an argument and
                // leaves the file position alone.
                if (position < start || position + OrdnerFile::kRecordOverhead > size
                    || ::pread(fd, head.data(), size_t(headSize), position) != headSize
                    || !head.endsWith(OrdnerFile::StartMarker))
                    continue;
                const qint32 n = qFromLittleEndian<qint32>(head.constData() + 1);
                if (n < 0 || qint64(n) + OrdnerFile::kAfterLength > size - position - 5)
                    continue;
                const char value = char(f->Status);
                (void)::pwrite(fd, &value, 1, position + OrdnerFile::kStatusOffset);
            }
        }
    }
    if (indexSet)
        return;
    TMailIndex *index = MailIndexOf(node);
    if (!index)
        return;
    // The record holds a byte; what an entry keeps above it (the server's \Flagged) stays the entry's.
    std::vector<TMailIndex::FlagUpdate> updates;
    updates.reserve(flags.size());
    for (const TWriteFlagRec &f : flags) {
        const TMIdx *e = f.Uid.isEmpty() ? index->FindEntryByPosition(f.Position) : index->FindEntryByUid(f.Uid);
        // An entry with status 0x101 that is given 0x03 becomes 0x100 | 0x03 = 0x103.
        updates.push_back({f.Position, (e ? e->Status & ~0xff : 0) | f.Status, f.Uid});
    }
    index->SetEntryFlagsList(updates);
}

namespace {

bool setAnswerFlag(TOrdnerData *node, qint32 position, quint8 mode, quint64 generation)
{
    if (mode == 0 || !node || position < 0)
        return false;
    // Mode 3 marks the mail as forwarded, any other mode but 0 as answered; 0 was turned away
    // above. The bit is added to the byte, so the other flags stay.
    const quint8 bit = mode == 3 ? msForwarded : msAnswered;
    quint8 old = 0;
    const ByteWrite result =
        writeRecordByte(node, position, generation, OrdnerFile::kStatusOffset, [bit](quint8 v) { return quint8(v | bit); }, &old);
    if (result != ByteWrite::Written)
        return false;
    if (TMailIndex *index = MailIndexOf(node))
        index->SetEntryFlagsByPosition(position, old | bit);
    return true;
}

} // namespace

bool SetMailStatusFlag(const TMailOrigin &origin)
{
    // Held until return, so the node cannot go away between live() and its use.
    const auto life = LockFolderDataLife();
    if (!origin.live())
        return false;
    return setAnswerFlag(origin.Node, origin.Position, origin.AnswerMode, origin.Generation);
}

bool SetMailStatusFlagAt(TOrdnerData *node, qint32 position, quint8 answerMode)
{
    // Takes the generation of this moment, so only a rewrite between here and the lock is noticed;
    // the position itself must be fresh.
    return setAnswerFlag(node, position, answerMode, FolderGeneration(node));
}

bool DeleteMailItem(TOrdnerData *node, qint32 position, bool remember)
{
    // Read before the write and remembered with the position, so an undo is refused once the
    // folder has moved to another generation.
    const quint64 generation = FolderGeneration(node);
    // Only the mark in the record's first byte is set. The text stays in place, which is what
    // makes the undo possible.
    if (writeRecordByte(node, position, generation, 0, [](quint8) { return quint8(1); }) != ByteWrite::Written)
        return false;
    if (TMailIndex *index = MailIndexOf(node))
        index->SetEntryDeleted(position, 1);
    if (remember)
        LastDeletedMail = TLastDeletedMail(node, position, generation);
    return true;
}

bool DeleteMailRecord(const TMailOrigin &origin, TOrdnerData *selected, int oldStatus)
{
    const auto life = LockFolderDataLife();
    if (!origin.live())
        return false;
    if (writeRecordByte(origin.Node, origin.Position, origin.Generation, 0, [](quint8) { return quint8(1); })
        != ByteWrite::Written)
        return false;
    if (TMailIndex *index = MailIndexOf(origin.Node))
        index->SetEntryDeleted(origin.Position, 1);
    // The counters are corrected here for the selected folder alone. An oldStatus of 0 lowers
    // iCount but not iRead, and so does one with msMarked set.
    if (selected && selected == origin.Node) {
        --selected->iCount;
        if (oldStatus != 0 && !(oldStatus & msMarked))
            --selected->iRead;
    }
    return true;
}

bool UndeleteMailRecord(const TLastDeletedMail &record)
{
    if (!record.live())
        return false;
    // Clears the mark under the generation of the delete: after a rewrite another record might
    // start at this position.
    if (writeRecordByte(record.Node, record.Position, record.Generation, 0, [](quint8) { return quint8(0); })
        != ByteWrite::Written)
        return false;
    if (TMailIndex *index = MailIndexOf(record.Node))
        index->SetEntryDeleted(record.Position, 0);
    return true;
}

void DeleteOrdnerFiles(TOrdnerData *node)
{
    if (!node)
        return;
    const QString root = GetMailRootFolder();
    // An empty file name would leave just the bare extensions in the root folder as the files to
    // remove.
    if (root.isEmpty() || node->sFileName.isEmpty())
        return;
    const QString base = root + node->sFileName;
    OrdnerLock mark(node);
    // The loaded index goes before the files, so none is left describing records that no longer
    // exist.
    FreeFolderIndex(node);
    QFile::remove(base + QStringLiteral(".idx"));
    QFile::remove(base + QStringLiteral(".ms1"));
    // Makes positions kept from the removed file invalid, even if a new file later takes its name.
    AdvanceFolderGeneration(node);
}

bool IsMailNew(int status)
{
    // An answered or forwarded mail is not new even without msRead; other bits, such as
    // msAttachments, do not matter.
    return (status & (msRead | msAnswered | msForwarded)) == 0;
}
