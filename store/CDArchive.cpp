/*
 * Archives folders to disc in two halves with the burn between them. StageArchive copies the
 * disc's archive files into a fresh staging folder, appends the messages not yet in them and notes
 * which ones may leave their folders. FinishBurn takes that note and removes the messages if the
 * burn returned 0; ArchiveToDisc runs the whole sequence. The halves share a map in memory keyed
 * by the staging path, so FinishBurn must be called in the same program run and with the same
 * folder.
 */
#include "store/CDArchive.h"

#include "core/FileTools.h"
#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/ServiceHook.h"
#include "core/unitGlobal.h"
#include "platform/Folders.h"
#include "store/FolderArchive.h"
#include "platform/PrivateFiles.h"

#include <QDateTime>
#include <QDir>
#include <QSet>
#include <QFileInfo>

#include <map>
#include <utility>
#include <vector>

namespace CdArchive {

// An existing name gets a counter: at 09:00:00.000 the folder is "Tolvar Archive32400000", then
// "Tolvar Archive32400000-1" and so on. The result ends in a slash.
QString NewStagingFolder()
{
    const QString base = QDir(Platform::privateTempFolder()).filePath(
        QStringLiteral("Tolvar Archive%1").arg(QTime::currentTime().msecsSinceStartOfDay()));
    QString folder = base;
    for (int n = 1; QFileInfo::exists(folder); ++n)
        folder = base + QStringLiteral("-%1").arg(n);
    Platform::makePrivateFolder(folder);
    return folder + u'/';
}

namespace {

// Messages waiting for the burn of their staging folder. The folder is found again by its file name:
// the tree may change while the burn dialog runs.
struct PendingRemoval
{
    TFolderTree *tree;
    QString fileName;
    QList<qint32> positions;
    // As ArchiveFolder returned it with the positions; RemoveArchived needs the two together.
    quint64 generation;
};

std::map<QString, std::vector<PendingRemoval>> &pendingRemovals()
{
    static std::map<QString, std::vector<PendingRemoval>> pending;
    return pending;
}

// Cleaning the path drops the trailing slash, so a caller may pass the staging folder with or
// without it and still find the note.
QString stagingKey(const QString &folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

} // namespace

Result StageArchive(const QList<TTreeNode *> &nodes, const QString &address, bool removeFromSource,
                    const std::atomic<bool> *cancel, const StageReport &report)
{
    Result result;
    result.stagingFolder = NewStagingFolder();
    const QString &staging = result.stagingFolder;

    // Continue the archive that is on the disc.
    QStringList names{FolderArchive::IniName, FolderArchive::ProtocolName};
    for (TTreeNode *node : nodes) {
        if (node && node->data())
            names << node->data()->sFileName + QStringLiteral(".mbx");
    }
    // Must come before the loop: LoadArchivedIds reads these copies to learn which messages the
    // disc already holds.
    CdBurn::CopyFromDisc(address, names, staging);

    std::vector<PendingRemoval> pending;
    // The run's protocol as the wizard shows it: date and time, the folder and what became of it.
    QString protocol;
    // The date fills its 16 characters exactly; names are padded to 30 and longer ones are not
    // cut.
    const auto line = [&protocol](const QString &name, const QString &text) {
        protocol += QStringLiteral("%1 %2 %3\n")
                        .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm")).rightJustified(16),
                             name.leftJustified(30), text);
    };
    // The protocol line is written even when no report is given, so the disc gets a protocol in
    // that case too.
    const auto status = [&](int folder, const QString &text, int image) {
        if (report.status)
            report.status(folder, text, image);
        if (folder >= 0 && folder < nodes.size() && nodes[folder])
            line(FolderDisplayName(nodes[folder]), text);
    };
    const auto stopped = [cancel] { return cancel && cancel->load(); };
    for (int i = 0; i < nodes.size(); ++i) {
        TTreeNode *node = nodes[i];
        if (!node || !node->data())
            continue;
        if (stopped()) {
            result.aborted = true;
            break;
        }
        if (report.started)
            report.started(i);
        FolderArchive::RecordFolderName(staging, node->data()->sFileName, FolderDisplayName(node));
        status(i, QStringLiteral("analysiere"), 0);
        const QString mbx = FolderArchive::ArchiveFileOf(staging, node->data());
        const QSet<QString> ids = FolderArchive::LoadArchivedIds(mbx, cancel);
        // LoadArchivedIds also heeds cancel, so after a stop its set may be incomplete and must
        // not decide what gets archived.
        if (stopped()) {
            result.aborted = true;
            break;
        }
        status(i, ids.isEmpty() ? QStringLiteral("archiviere") : QStringLiteral("%1 vorhanden").arg(ids.size()), 0);
        QList<qint32> positions;
        const FolderArchive::FolderResult r =
            FolderArchive::ArchiveFolder(node, staging, ids, removeFromSource, report.progress, cancel, &positions);
        // A skipped folder does not fail the run: result.error stays empty, and the other folders
        // are still archived and burnt.
        if (r.skipped) {
            Services().messageBox(r.error, MsgKind::Information, mbOK);
            status(i, r.error, 1);
            continue;
        }
        for (const QString &subject : r.unreadable)
            status(i, QStringLiteral("Kann Mail \"%1\" nicht lesen").arg(subject), -1);
        // Returning here drops the local pending list, so folders archived earlier in this run
        // keep their messages too.
        if (r.failed) {
            result.error = QStringLiteral("Fehler. Archivierung unvollständig\n%1").arg(r.error);
            Services().messageBox(result.error, MsgKind::Error, mbOK);
            return result; // nothing burnt, nothing removed; the staging folder stays
        }
        if (r.aborted || stopped()) {
            result.aborted = true;
            break;
        }
        result.written += r.written;
        status(i, QStringLiteral("%1 geschrieben").arg(r.written), 1);
        // Positions are noted rather than removed at once, because the staged copy is not yet on
        // the disc.
        if (!positions.isEmpty())
            pending.push_back({node->tree(), node->data()->sFileName, positions, r.generation});
    }
    if (result.aborted) {
        // Nothing of a stopped run goes to the disc: no folder is archived, and every row says so.
        for (int i = 0; i < nodes.size(); ++i)
            status(i, QStringLiteral("Fehler. Archivierung unvollständig"), 1);
        return result;
    }
    // The disc keeps the protocol the window shows (the wizard hands its own text).
    const QString text = report.protocol ? report.protocol()
                                         : (line(QString(), QStringLiteral("Archivierung beendet")), protocol);
    // Without a report.protocol the comma expression above first adds the closing line and then
    // yields the run's own text. A newline is added only if the text lacks one, so the 70 dashes
    // start on their own line.
    FolderArchive::AppendProtocol(staging, text + (text.endsWith(u'\n') ? QString() : QStringLiteral("\n")) + QString(70, u'-'));
    if (!pending.empty())
        pendingRemovals()[stagingKey(staging)] = std::move(pending);
    return result;
}

// Returns 0 for a folder without a note, which includes a second call for the same folder.
int FinishBurn(const QString &stagingFolder, qint64 burnResult)
{
    auto &all = pendingRemovals();
    const auto it = all.find(stagingKey(stagingFolder));
    if (it == all.end())
        return 0;
    // The note is taken out before the result is looked at, so after a failed burn a later call
    // cannot remove anything.
    const std::vector<PendingRemoval> pending = std::move(it->second);
    all.erase(it);
    if (burnResult != 0)
        return 0;
    int removed = 0;
    for (const PendingRemoval &p : pending) {
        // A folder that is no longer in the tree is passed over, and the rest are still handled.
        if (TTreeNode *node = FindNodeByFileName(p.tree, p.fileName, false))
            removed += FolderArchive::RemoveArchived(node, p.positions, p.generation);
    }
    return removed;
}

// An error or a stop while staging returns before the burn, with burnResult still 0; callers must
// therefore look at error and aborted as well.
Result ArchiveToDisc(const QList<TTreeNode *> &nodes, const QString &address, bool removeFromSource,
                     const CdBurn::Options &options, bool deleteStaging)
{
    Result result = StageArchive(nodes, address, removeFromSource, options.cancel);
    if (!result.error.isEmpty() || result.aborted)
        return result;
    result.burnResult = CdBurn::BurnFolder(result.stagingFolder, address, options);
    // Called after a failed burn too, since it also clears the note.
    result.removed = FinishBurn(result.stagingFolder, result.burnResult);
    if (result.burnResult != 0) {
        result.error = result.burnResult == CdBurn::NoRecorder ? QStringLiteral("Keinen Recorder gefunden")
                                                               : CdBurn::ImapiErrorText(result.burnResult);
        Services().messageBox(result.error, MsgKind::Information, mbOK);
        return result;
    }
    // Reached only after a good burn. The path is emptied so that the result does not name a
    // deleted folder.
    if (deleteStaging) {
        DeleteFolder(result.stagingFolder);
        result.stagingFolder.clear();
    }
    return result;
}

} // namespace CdArchive
