#include "store/CDArchive.h"

#include "core/FileTools.h"
#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/ServiceHook.h"
#include "core/unitGlobal.h"
#include "platform/Folders.h"
#include "store/FolderArchive.h"

#include <QDateTime>
#include <QDir>

#include <utility>
#include <vector>

namespace CdArchive {

QString NewStagingFolder()
{
    const QString base = QDir(Platform::privateTempFolder()).filePath(
        QStringLiteral("Tolvar Archive%1").arg(QTime::currentTime().msecsSinceStartOfDay()));
    QString folder = base;
    for (int n = 1; QFileInfo::exists(folder); ++n)
        folder = base + QStringLiteral("-%1").arg(n);
    QDir().mkpath(folder);
    return folder + u'/';
}

Result ArchiveToDisc(const QList<TTreeNode *> &nodes, const QString &address, bool removeFromSource,
                     const CdBurn::Options &options, bool deleteStaging)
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
    CdBurn::CopyFromDisc(address, names, staging);

    struct Pending
    {
        TTreeNode *node;
        QList<qint32> positions;
        quint64 generation;
    };
    std::vector<Pending> pending;
    QString protocol;
    for (TTreeNode *node : nodes) {
        if (!node || !node->data())
            continue;
        FolderArchive::RecordFolderName(staging, node->data()->sFileName, FolderDisplayName(node));
        const QString mbx = FolderArchive::ArchiveFileOf(staging, node->data());
        QList<qint32> positions;
        const FolderArchive::FolderResult r = FolderArchive::ArchiveFolder(
            node, staging, FolderArchive::LoadArchivedIds(mbx), removeFromSource, {}, options.cancel, &positions);
        if (r.skipped) {
            Services().messageBox(r.error, MsgKind::Information, mbOK);
            protocol += r.error + u'\n';
            continue;
        }
        if (r.failed) {
            result.error = QStringLiteral("Fehler. Archivierung unvollständig\n%1").arg(r.error);
            Services().messageBox(result.error, MsgKind::Error, mbOK);
            return result; // nothing burnt, nothing removed; the staging folder stays
        }
        result.written += r.written;
        protocol += QStringLiteral("%1 %2 geschrieben\n").arg(FolderDisplayName(node)).arg(r.written);
        pending.push_back({node, positions, r.generation});
    }
    FolderArchive::AppendProtocol(staging, protocol + QStringLiteral("Archivierung beendet\n") + QString(70, u'-'));

    result.burnResult = CdBurn::BurnFolder(staging, address, options);
    if (result.burnResult != 0) {
        result.error = result.burnResult == CdBurn::NoRecorder ? QStringLiteral("Keinen Recorder gefunden")
                                                               : CdBurn::ImapiErrorText(result.burnResult);
        Services().messageBox(result.error, MsgKind::Information, mbOK);
        return result;
    }
    for (const Pending &p : pending)
        result.removed += FolderArchive::RemoveArchived(p.node, p.positions, p.generation);
    if (deleteStaging) {
        DeleteFolder(staging);
        result.stagingFolder.clear();
    }
    return result;
}

} // namespace CdArchive
