#include "store/CopyThreads.h"

#include <csignal>

#include "platform/Durability.h"

#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "platform/WindowMessages.h"
#include "platform/CodePage.h"
#include "core/FolderTree.h"
#include "store/MailFolder.h"
#include "store/MailList.h"
#include "store/MailListModel.h"
#include "store/MailIndex.h"
#include "store/MoveJournal.h"
#include "store/OrdnerFile.h"

#include <QFile>
#include <QtEndian>

#include <functional>
#include <utility>
#include <memory>
#include <algorithm>
#include <cstring>
#include <limits>
#include <unistd.h>

std::atomic<int> CopyThreadRunning{0};
std::vector<qint32> CopyMailPositions;

namespace {

constexpr int kMainRecountFolder = 712;

// The crash tests end the process at a named step of a move (TOLVAR_KILL_AT) to show that no message is
// lost between the steps.
void killPoint(const char *step)
{
    static const QByteArray at = qgetenv("TOLVAR_KILL_AT");
    if (!at.isEmpty() && at == step)
        ::raise(SIGKILL);
}

Platform::WindowHandle mainWindow()
{
    return Platform::findWindow(QStringLiteral("TfmBrisel"));
}

} // namespace

TCopyToDeleteFolderThread::TCopyToDeleteFolderThread(TTreeNode *source, TTreeNode *destination,
                                                     std::vector<qint32> positions, bool move, MovedHandler moved)
    : m_positions(std::move(positions)), m_move(move), m_moved(std::move(moved))
{
    ++CopyThreadRunning;
    m_source.node = source;
    m_source.data = OrdnerDataOf(source);
    m_destination.node = destination;
    m_destination.data = OrdnerDataOf(destination);
    // Passwords are asked for here, in the main thread; the worker only uses what was resolved.
    m_resolved = m_source.data && m_destination.data
        && ResolveOrdnerFile(m_source.data, m_source.encrypted, m_source.path)
        && ResolveOrdnerFile(m_destination.data, m_destination.encrypted, m_destination.path);
    m_sourceGeneration = FolderGeneration(m_source.data);
    m_mailFolder = GetMailRootFolder();
    if (m_resolved) {
        m_source.password = m_source.encrypted ? m_source.data->FolderPassword : QString();
        m_destination.password = m_destination.encrypted ? m_destination.data->FolderPassword : QString();
    }
}

TCopyToDeleteFolderThread::TCopyToDeleteFolderThread(TTreeNode *source, TTreeNode *destination)
    : TCopyToDeleteFolderThread(source, destination, std::exchange(CopyMailPositions, {}))
{
}

TCopyToDeleteFolderThread::~TCopyToDeleteFolderThread()
{
    --CopyThreadRunning;
}

void TCopyToDeleteFolderThread::execute()
{
    // A move's handler hears of every end, also one that moved nothing (it then keeps its originals).
    std::vector<qint32> moved;
    struct Report
    {
        const TCopyToDeleteFolderThread *job;
        std::vector<qint32> &moved;
        ~Report()
        {
            if (!job->m_move || !job->m_moved)
                return;
            const MovedHandler handler = job->m_moved;
            try { // a destructor must not throw
                Platform::callOnMainThread([&]() -> Platform::MessageResult {
                    handler(moved);
                    return 0;
                });
            } catch (...) {
            }
        }
    } report{this, moved};
    if (!m_resolved || m_positions.empty())
        return;
    const bool sameFolder = m_source.data == m_destination.data;
    // One fixed order for the two marks.
    TOrdnerData *first = m_source.data;
    TOrdnerData *second = m_destination.data;
    if (std::less<TOrdnerData *>()(second, first))
        std::swap(first, second);
    OrdnerLock firstLock(first);
    std::unique_ptr<OrdnerLock> secondLock;
    if (!sameFolder)
        secondLock = std::make_unique<OrdnerLock>(second);

    // Positions name records only as long as the folder file was not written anew since the job began.
    if (FolderGeneration(m_source.data) != m_sourceGeneration)
        return;
    TMailIndex *sourceIndex = MailIndexOf(m_source.data);
    TMailIndex *destinationIndex = MailIndexOf(m_destination.data);

    const std::unique_ptr<QFile> source = OpenOrdnerFileForAppend(m_source.path);
    if (!source)
        return;
    std::unique_ptr<QFile> ownDestination;
    QFile *destination = source.get();
    if (!sameFolder) {
        ownDestination = OpenOrdnerFileForAppend(m_destination.path);
        if (!ownDestination)
            return;
        destination = ownDestination.get();
    }
    // An index whose file went missing is built from the folder file before the copies come in.
    if (destinationIndex)
        destinationIndex->RebuildIfFileMissing();

    // Each record is read in one call into the buffer of the copies, which go out in large writes.
    // Where the source index has the entry of a record, the copy's entry is made from it instead of
    // parsing the header again.
    const qint64 sourceSize = source->size();
    const std::vector<TMIdx> known =
        sourceIndex ? sourceIndex->EntriesAtPositions(m_positions) : std::vector<TMIdx>(m_positions.size());

    struct Pending
    {
        qint32 source;
        qint32 sourceLength;
        qint32 position;
        qint32 size;
        int status;
        QByteArray account;
        const TMIdx *entry; // of the source, or null: the header is parsed
        QByteArray text;    // kept only to be parsed
    };
    std::vector<Pending> pending;
    std::vector<TMIdx> entries;
    entries.reserve(m_positions.size());
    std::vector<qint32> copied;
    copied.reserve(m_positions.size());
    QByteArray chunk;
    constexpr qsizetype kChunk = 1 << 20;
    chunk.reserve(kChunk);
    // The copies follow the destination's end, which the job keeps itself (size() would empty the write
    // buffer each time).
    qint64 end = destination->size();
    bool failed = false;
    // A move is journalled from before its first copy until its last mark: after a crash the next start
    // cuts the copies off again or marks the rest of the originals, so no message stays in both folders.
    std::unique_ptr<MoveJournal> journal;
    std::vector<MoveJournal::Copy> journalled;
    if (m_move && MoveJournal::applies(m_mailFolder, m_source.path, m_destination.path)) {
        journal = MoveJournal::begin(m_mailFolder, m_source.path, source->handle(), m_destination.path,
                                     destination->handle(), end, qint64(m_positions.size()));
        if (!journal)
            return; // a mail folder that takes no new file would not take the copies either
        journalled.reserve(m_positions.size());
    }
    // The records of the chunk count as copied only once they are written.
    const auto commit = [&]() {
        if (!chunk.isEmpty()) {
            if (!destination->seek(end) || destination->write(chunk) != chunk.size() || !destination->flush()) {
                destination->resize(end); // no torn record stays behind the last whole one
                chunk.truncate(0);
                pending.clear();
                return false;
            }
            // The disk starts on each block while the next is read, so the one barrier finds little left.
            Platform::startWriteback(destination->handle(), end, chunk.size());
            end += chunk.size();
            chunk.truncate(0);
        }
        for (Pending &p : pending) {
            if (p.entry) {
                TMIdx e = *p.entry;
                e.Position = p.position;
                e.Deleted = 0;
                e.Status = p.status;
                e.Size = p.size;
                e.Mark = 0;
                e.Texts[TMIdx::Account] = p.account;
                e.Texts[TMIdx::Uid].clear();
                e.Texts[TMIdx::Spare].clear();
                entries.push_back(std::move(e));
            } else if (destinationIndex) {
                destinationIndex->UpdateMessage(p.position, m_destination.encrypted, 0, nullptr, p.text, p.size,
                                                p.status, Platform::fromAnsi(p.account));
            }
            copied.push_back(p.source);
            if (journal)
                journalled.push_back({p.source, p.sourceLength, p.position});
        }
        pending.clear();
        return true;
    };
    const bool plain = !m_source.encrypted && !m_destination.encrypted;
    for (size_t i = 0; i < m_positions.size() && !failed; ++i) {
        const qint32 position = m_positions[i];
        if (copied.size() + pending.size() == m_positions.size() / 2) {
            if (!commit())
                break;
            killPoint("copy-half");
        }
        const TMIdx &entry = known[i];
        // A block is written out before the next record would grow it past its reserve: a larger block
        // is new memory, which costs more to touch than the copying itself.
        const qint64 nextLength = entry.Size > 0 ? qint64(entry.Size) + OrdnerFile::kRecordOverhead : 0;
        if (!chunk.isEmpty() && chunk.size() + nextLength > kChunk && !commit()) {
            failed = true;
            break;
        }
        const qint64 newPosition = end + chunk.size();
        // A plain record of the size its entry names is read straight into the buffer and checked there:
        // the start marker, the length and the end marker in place. The copy repeats it byte for byte
        // but for the deleted byte and whatever follows the account name's end.
        if (plain && entry.Position == position && entry.Size > 0
            && position + qint64(entry.Size) + OrdnerFile::kRecordOverhead <= sourceSize
            && newPosition + qint64(entry.Size) + OrdnerFile::kRecordOverhead <= std::numeric_limits<qint32>::max()) {
            const qint64 length = qint64(entry.Size) + OrdnerFile::kRecordOverhead;
            const qsizetype at = chunk.size();
            chunk.resize(at + length);
            char *r = chunk.data() + at;
            if (::pread(source->handle(), r, size_t(length), position) == length
                && qFromLittleEndian<qint32>(r + 1) == entry.Size
                && memcmp(r + 5, OrdnerFile::StartMarker.constData(), size_t(OrdnerFile::StartMarker.size())) == 0
                && memcmp(r + length - OrdnerFile::EndMarker.size(), OrdnerFile::EndMarker.constData(),
                          size_t(OrdnerFile::EndMarker.size())) == 0) {
                r[0] = 0;
                char *name = r + 20;
                const qsizetype nameLength = qsizetype(strnlen(name, OrdnerFile::kAccountNameSize));
                std::fill(name + nameLength, name + OrdnerFile::kAccountNameSize, '\0');
                pending.push_back({position, entry.Size, qint32(newPosition), entry.Size,
                                   quint8(r[OrdnerFile::kStatusOffset]), QByteArray(name, nameLength), &entry,
                                   QByteArray()});
                continue;
            }
            chunk.truncate(at);
        }
        // Any other record: read, deciphered, enciphered and written as a single record is.
        const std::optional<MailRecord> record = ReadMailRecordAt(*source, position, m_source.password);
        if (!record || record->text.isEmpty())
            continue;
        const QByteArray account = Platform::toAnsi(record->accountName).left(OrdnerFile::kAccountNameSize);
        // Enciphered with the password taken when the job began, never the node's current one.
        if (!AppendMailRecordBytes(chunk, newPosition, record->text, record->status, account,
                                   m_destination.encrypted, m_destination.password))
            break; // the copies so far stay; nothing more is moved
        const bool useEntry = entry.Position == position && entry.Size == record->text.size();
        pending.push_back({position, record->length, qint32(newPosition), qint32(record->text.size()), record->status,
                           account, useEntry ? &entry : nullptr, useEntry ? QByteArray() : record->text});
    }
    if (!failed && !commit())
        failed = true;
    if (destinationIndex)
        destinationIndex->AppendEntries(std::move(entries));
    // One notice for the whole batch (the target counts itself again): a waiting call per message
    // made the job wait on the window.
    if (!copied.empty())
        Platform::postMessage(mainWindow(), Platform::WM_MAINCOMMAND, kMainRecountFolder, m_destination.node);
    if (!m_move || copied.empty())
        return;

    // The copies reach the disk before any original is marked deleted.
    if (!destination->flush() || !Platform::syncDescriptor(destination->handle()))
        return;
    killPoint("copy-synced");
    if (journal && !journal->copied(journalled))
        return;
    killPoint("journal-copied");
    // While the marks go in, the index file does not load: after a crash it is built again from the
    // folder file, which never lists a moved message twice.
    if (!source->flush())
        return;
    if (sourceIndex)
        sourceIndex->SuspendFile();
    const int fd = source->handle();
    const qint64 size = source->size();
    for (const qint32 position : copied) {
        if (moved.size() == copied.size() / 2)
            killPoint("mark-half");
        if (position < 0 || position >= size || ::pwrite(fd, "\x01", 1, position) != 1)
            continue;
        moved.push_back(position);
    }
    // The marks reach the index file too, under the lock: a folder file of unchanged size is otherwise listed
    // from the old index after a crash, the moved messages as rows once more.
    if (sourceIndex)
        sourceIndex->ResumeFileWithDeleted(moved);
    killPoint("marked");
    source->close();
    if (ownDestination)
        ownDestination->close();
}

int StartCopyThread(TTreeNode *source, TTreeNode *destination, bool move, std::vector<qint32> positions,
                    TCopyToDeleteFolderThread::MovedHandler moved)
{
    if (positions.empty())
        return 0;
    Platform::WorkerThread::startNew<TCopyToDeleteFolderThread>(source, destination, std::move(positions), move,
                                                                 std::move(moved));
    return 0;
}

TMyCopyThread::TMyCopyThread(TTreeNode *source, TTreeNode *destination, bool move)
    : m_source(source), m_destination(destination), m_move(move)
{
    ++CopyThreadRunning;
}

TMyCopyThread::~TMyCopyThread()
{
    --CopyThreadRunning;
}

void TMyCopyThread::execute()
{
    Platform::callOnMainThread([this]() -> Platform::MessageResult {
        CopySelected(m_source, m_destination, m_move);
        return 0;
    });
}

bool CopySelected(TTreeNode *source, TTreeNode *destination, bool move)
{
    if (!MailList || !source || !destination)
        return false;
    std::vector<qint32> positions;
    for (int row = MailList->count() - 1; row >= 0; --row) {
        if (!MailList->isSelected(row) || (FolderTree && FolderTree->selected() != source))
            continue;
        // The entry's position, without making the row's item data (its subject decoded) for each row.
        const TMIdx *entry = MailList->model().entryAt(row);
        if (!entry || entry->Position < 0)
            continue;
        positions.push_back(entry->Position);
    }
    if (positions.empty())
        return false;
    CopyMailPositions.insert(CopyMailPositions.end(), positions.begin(), positions.end());
    TCopyToDeleteFolderThread::MovedHandler moved;
    if (move) {
        // The originals are marked deleted by the job only after their copies are on disk.
        TOrdnerData *data = OrdnerDataOf(source);
        moved = [source, data](const std::vector<qint32> &done) {
            if (MailList && MailList->folder() == source)
                MailList->removeItemsAt(done);
            if (!done.empty())
                LastDeletedMail = TLastDeletedMail(data, done.back(), FolderGeneration(data));
        };
    }
    Platform::WorkerThread::startNew<TCopyToDeleteFolderThread>(source, destination,
                                                                 std::exchange(CopyMailPositions, {}), move,
                                                                 std::move(moved));
    return true;
}

int StartCopyThread(TTreeNode *source, TTreeNode *destination, bool move)
{
    Platform::WorkerThread::startNew<TMyCopyThread>(source, destination, move);
    return 0;
}
