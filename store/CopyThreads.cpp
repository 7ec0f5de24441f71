#include "store/CopyThreads.h"

#include <csignal>

#include "platform/Durability.h"

#include "core/unitGlobal.h"
#include "platform/WindowMessages.h"
#include "platform/CodePage.h"
#include "core/FolderTree.h"
#include "store/MailFolder.h"
#include "store/MailList.h"
#include "store/MailIndex.h"
#include "store/OrdnerFile.h"

#include <QFile>

#include <functional>
#include <utility>
#include <memory>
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

    std::vector<qint32> copied;
    // Into another file the end is followed by the writes: size() empties the write buffer each time.
    qint64 end = destination->size();
    if (!sameFolder && !destination->seek(end))
        return;
    for (const qint32 position : m_positions) {
        const std::optional<MailRecord> record = ReadMailRecordAt(*source, position, m_source.password);
        if (!record || record->text.isEmpty())
            continue;
        const qint64 newPosition = sameFolder ? destination->size() : end;
        // Enciphered with the password taken when the job began, never the node's current one.
        if (!WriteMailRecordWith(*destination, record->text, record->status, record->accountName,
                                 m_destination.encrypted, m_destination.password))
            break; // the copies so far stay; nothing more is moved
        if (!sameFolder)
            end = destination->pos();
        if (copied.size() == m_positions.size() / 2) {
            destination->flush();
            killPoint("copy-half");
        }
        if (destinationIndex)
            destinationIndex->UpdateMessage(qint32(newPosition), m_destination.encrypted, 0, nullptr, record->text,
                                            qint32(record->text.size()), record->status,
                                            record->accountName);
        copied.push_back(position);
    }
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
    if (sourceIndex)
        sourceIndex->DropFileUntilFlush();
    for (const qint32 position : copied) {
        if (moved.size() == copied.size() / 2) {
            source->flush();
            killPoint("mark-half");
        }
        if (position < 0 || position >= source->size() || !source->seek(position) || source->write("\x01", 1) != 1)
            continue;
        if (sourceIndex)
            sourceIndex->SetEntryDeleted(position, 1);
        moved.push_back(position);
    }
    source->flush();
    // The marks reach the index file too, under the lock: a folder file of unchanged size is otherwise listed
    // from the old index after a crash, the moved messages as rows once more.
    if (sourceIndex && !moved.empty())
        sourceIndex->Flush();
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
        THeadersData *item = MailList->item(row);
        if (!item || item->Position < 0)
            continue;
        positions.push_back(item->Position);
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
                LastDeletedMail = {true, done.back(), data, FolderGeneration(data)};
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
