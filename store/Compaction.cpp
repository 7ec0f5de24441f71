/*
 * Rewrites folder files so that only live records remain, and decides which folders are worth it.
 * CompactFolderFile does the work on a path alone: it copies live records to a part file, sets
 * damaged bytes aside, checks the result and renames it over the old file. CompressFile wraps this
 * for a tree node, holding the folder's lock from the choice of the path until the rewrite has
 * been announced, and does the logging and messages. The two bulk functions pick nodes by file
 * size or by deleted bytes and go through CompressFile, one folder after another.
 */
#include "store/Compaction.h"

#include "core/FolderTree.h"
#include "core/Protocol.h"
#include "core/ServiceHook.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "store/FolderRewrite.h"
#include "store/MailFolder.h"
#include "store/OrdnerFile.h"
#include "platform/PrivateFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtEndian>

namespace {

// The common way out for failures after the file was opened. The outcome comes in by value, so
// figures already gathered, such as oldSize, survive into the returned copy. The part file may not
// exist yet; removing it then simply does nothing.
CompactOutcome fail(CompactOutcome outcome, CompactResult result, const QString &error, const QString &part)
{
    // The folder file stays as it was: a copy of its damaged bytes is not needed then.
    if (!outcome.damagedCopy.isEmpty())
        QFile::remove(outcome.damagedCopy);
    outcome.damagedCopy.clear();
    QFile::remove(part);
    outcome.result = result;
    outcome.error = error;
    return outcome;
}

} // namespace

// The stretches are half-open ranges of offsets from data, which must point at the first byte of
// the folder file and stay mapped during the call.
QString SaveDamagedBytes(const QString &folderFile, const uchar *data, const QList<QPair<qint64, qint64>> &stretches)
{
    const QFileInfo info(folderFile);
    const QString stem = info.dir().filePath(info.completeBaseName() + QStringLiteral("-beschaedigt-")
                                             + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString name;
    // A second copy within the same second gets "-2", and so on up to "-99"; if all are taken, the
    // function gives up instead of overwriting an earlier copy.
    for (int n = 1; n < 100 && name.isEmpty(); ++n) {
        const QString candidate = stem + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + QStringLiteral(".dat");
        // exists() follows links and denies a dangling one, so links are tested separately;
        // otherwise the bytes could be written through it to another place.
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            name = candidate;
    }
    if (name.isEmpty())
        return {};
    FolderRewrite::DamagedBytesFile kept(folderFile, name);
    bool ok = true;
    // After the first failed write the remaining stretches are skipped, and the incomplete file is
    // discarded below.
    for (const auto &[from, to] : stretches)
        ok = ok && kept.keep(reinterpret_cast<const char *>(data + from), to - from);
    if (!ok || !kept.finish()) {
        kept.discard();
        return {};
    }
    FolderRewrite::SyncFolderOf(name);
    return name;
}

CompactOutcome CompactFolderFile(const QString &path, const std::function<void(qint64, qint64)> &progress)
{
    CompactOutcome outcome;
    // Takes off the four characters of ".msc" or ".ms1"; the path must end in such a suffix.
    const QString base = path.left(path.size() - 4);
    // Comes before the file is opened, because what an interrupted rewrite left behind must be
    // settled before a new part file takes the same name.
    if (!FolderRewrite::RecoverFolderLeftoversOf(base)) {
        outcome.result = CompactResult::Failed;
        outcome.error = QStringLiteral("Reste eines früheren Umschreibens");
        return outcome;
    }
    QFile source(path);
    // The outcome still has its initial result, Missing, so a file that exists but cannot be
    // opened is reported as Missing too.
    if (!source.exists() || !source.open(QIODevice::ReadOnly))
        return outcome;
    const qint64 size = source.size();
    outcome.oldSize = size;
    const QString part = path + FolderRewrite::PartSuffix;
    const int header = FolderRewrite::HeaderSize(path);

    // Handled apart from the rest, since an empty file has neither a check block to copy nor bytes
    // to map. newSize stays 0.
    if (size == 0) {
        // An empty folder file is removed.
        source.close();
        if (!QFile::remove(path))
            return fail(outcome, CompactResult::Failed, QStringLiteral("Löschen fehlgeschlagen"), part);
        FolderRewrite::SyncFolderOf(path);
        outcome.result = CompactResult::Done;
        return outcome;
    }
    if (size < header)
        return fail(outcome, CompactResult::Inconsistent, QStringLiteral("Prüfblock unvollständig"), part);

    QFile target(part);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(outcome, CompactResult::Failed, target.errorString(), part);
    // Narrowed to the owner before the first byte is written, so the mail texts are at no time
    // readable by others through the part file.
    target.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray head = source.read(header);
    if (head.size() != header || target.write(head) != header)
        return fail(outcome, CompactResult::Failed, target.errorString(), part);

    // Records are found and copied through this mapping, which has to last until the damaged bytes
    // are saved; every return after that point unmaps it first.
    const uchar *map = source.map(0, size);
    if (!map)
        return fail(outcome, CompactResult::Failed, source.errorString(), part);
    // A damaged stretch is not copied: its bytes go to a file of their own beside the folder (below), so
    // that nothing of it is lost; the whole records around it are kept.
    FolderRecordScanner scan(map, size, header);
    QList<QPair<qint64, qint64>> damaged;
    qint64 written = header;
    qint64 pos = 0;
    qint32 length = 0;
    qint64 expected = header; // where the next record starts when nothing lies between
    bool writeOk = true;
    while (writeOk && scan.next(pos, length)) {
        // A gap between records is damage. If a record ends at 300 and the next one found starts
        // at 340, the stretch {300, 340} is noted, 40 bytes long.
        if (pos != expected) {
            damaged.append({expected, pos});
            WriteLog(LogGeneral, QStringLiteral("Compress"),
                     QStringLiteral("%1: beschädigter Datensatz bei %2 übersprungen").arg(path).arg(expected));
        }
        // Widened before the addition so that a length near the 32-bit limit cannot overflow.
        const qint64 recordSize = qint64(length) + OrdnerFile::kRecordOverhead;
        // Moves on for deleted records as well, otherwise each of them would look like a damaged
        // stretch.
        expected = pos + recordSize;
        // The first byte of a record is its deleted mark, 0 for live. Records without text are
        // dropped along with the deleted ones.
        if (map[pos] == 0 && length > 0) {
            // Copied as stored: encrypted texts stay enciphered.
            writeOk = target.write(reinterpret_cast<const char *>(map + pos), recordSize) == recordSize;
            written += recordSize;
            ++outcome.copied;
        }
        // Called for skipped records too, as it follows the position in the old file and not the
        // bytes written.
        if (progress)
            progress(pos + recordSize, size);
    }
    const bool beyondLimit = scan.beyondLimit();
    // Bytes after the last whole record are damage as well. When the scan stopped at the position
    // limit, the rest was merely not read, so it must not be taken for damage.
    if (writeOk && !beyondLimit && expected < size) {
        damaged.append({expected, size});
        WriteLog(LogGeneral, QStringLiteral("Compress"),
                 QStringLiteral("%1: beschädigter Datensatz bei %2 übersprungen").arg(path).arg(expected));
    }
    if (writeOk && !beyondLimit && !damaged.isEmpty()) {
        // Kept on disk before the folder file is replaced; without the copy the folder stays as it is.
        outcome.damagedCopy = SaveDamagedBytes(path, map, damaged);
        for (const auto &[from, to] : damaged)
            outcome.damagedBytes += to - from;
        if (outcome.damagedCopy.isEmpty()) {
            source.unmap(const_cast<uchar *>(map));
            return fail(outcome, CompactResult::Failed, QStringLiteral("Beschädigte Daten nicht zu sichern"), part);
        }
    }
    source.unmap(const_cast<uchar *>(map));
    // Tested before the limit, so a full disk is reported as a failed write and not as
    // inconsistent data.
    if (!writeOk)
        return fail(outcome, CompactResult::Failed, target.errorString(), part);
    // Records past the largest position cannot be addressed; keeping the folder whole beats losing them.
    if (beyondLimit)
        return fail(outcome, CompactResult::Inconsistent, QStringLiteral("Ordnerdatei größer als 2 GB"), part);
    // Has to precede the rename: otherwise a crash could leave the folder's name on a file whose
    // contents never reached the disk.
    if (!FolderRewrite::SyncFile(target))
        return fail(outcome, CompactResult::Failed, target.errorString(), part);
    target.close();
    // Closing can still bring up a write error, so the state is asked once more afterwards.
    if (target.error() != QFileDevice::NoError)
        return fail(outcome, CompactResult::Failed, target.errorString(), part);

    // The new file must hold exactly the copied records, all of them live.
    const FolderRewrite::Scan check = FolderRewrite::ScanFolderFile(part);
    // The part file is scanned afresh instead of relying on the counters. With three live records
    // copied, it must show records and live both 3, and a size of the header plus those three
    // records.
    if (!check.opened || !check.consistent || check.size != written || check.records != outcome.copied
        || check.live != outcome.copied)
        return fail(outcome, CompactResult::Inconsistent, QStringLiteral("Prüfung der neuen Datei"), part);
    // Up to here the old file is untouched. If the rename fails, fail() also deletes the copy of
    // the damaged bytes, since the old file still contains them.
    if (!FolderRewrite::CommitPart(part, path))
        return fail(outcome, CompactResult::Failed, QStringLiteral("Umbenennen fehlgeschlagen"), part);
    outcome.newSize = written;
    outcome.result = CompactResult::Done;
    return outcome;
}

// The ".ms1" name is returned even when no such file exists, so callers test for the file. An
// empty sFileName would give a path made of the bare suffix, which is why the functions that
// compact check it first.
QString GetNodeFileName(const TTreeNode *node)
{
    const TOrdnerData *data = OrdnerDataOf(node);
    if (!data)
        return {};
    const QString base = GetMailRootFolder() + data->sFileName;
    const QString msc = base + QStringLiteral(".msc");
    return QFileInfo::exists(msc) ? msc : base + QStringLiteral(".ms1");
}

int CountUnDeleteMails(TTreeNode *node)
{
    TOrdnerData *data = OrdnerDataOf(node);
    if (!data)
        return -1;
    // Taken before the path is worked out, so no rewrite under the same lock can replace the file
    // between choosing and scanning it.
    OrdnerLock lock(data);
    const FolderRewrite::Scan scan = FolderRewrite::ScanFolderFile(GetNodeFileName(node));
    // -1 keeps an unreadable folder apart from one with 0 live mails.
    return scan.opened ? int(scan.live) : -1;
}

qint64 DeletedMailsSize(TTreeNode *node)
{
    TOrdnerData *data = OrdnerDataOf(node);
    if (!data)
        return 0;
    OrdnerLock lock(data);
    const FolderRewrite::Scan scan = FolderRewrite::ScanFolderFile(GetNodeFileName(node));
    // 0 for an unreadable file means the background run sees nothing to gain there and leaves the
    // folder alone.
    return scan.opened ? scan.deletedBytes : 0;
}

bool CompressFile(TTreeNode *node, bool report, const std::function<void(qint64, qint64)> &progress)
{
    TOrdnerData *data = OrdnerDataOf(node);
    if (!data || data->sFileName.isEmpty())
        return false;
    // Held to the end of the function, so also while FolderFileRewritten runs and while a message
    // box is open.
    OrdnerLock lock(data);
    const QString path = GetNodeFileName(node);
    if (!QFileInfo::exists(path))
        return false;
    // A deletion can no longer be undone. The undo record belongs to the main thread; a compaction in
    // another thread leaves it alone, and the folder's new generation refuses it anyway.
    if (QCoreApplication *app = QCoreApplication::instance(); app && QThread::currentThread() == app->thread())
        LastDeletedMail.Valid = false;
    WriteLog(LogGeneral, QStringLiteral("Compress"),
             QStringLiteral("Start Mailordner: %1 komprimieren. Dateigrösse: %2")
                 .arg(QFileInfo(path).fileName())
                 .arg(QFileInfo(path).size()));
    const CompactOutcome outcome = CompactFolderFile(path, progress);
    switch (outcome.result) {
    case CompactResult::Done:
        WriteLog(LogGeneral, QStringLiteral("Compress"),
                 QStringLiteral("Ende  Mailordner: %1 komprimiert. neue Dateigrösse: %2")
                     .arg(QFileInfo(path).fileName())
                     .arg(outcome.newSize));
        // Positions taken from the old file no longer name the same records, so the rewrite is
        // announced before the lock is released.
        FolderFileRewritten(data, true);
        if (!outcome.damagedCopy.isEmpty()) {
            // The three values go in through one arg() call, so a folder name that itself contains
            // "%2" is not filled in by a later replacement.
            const QString text = QStringLiteral("Der Ordner %1 enthielt beschädigte Daten (%2 Byte). Sie wurden nicht in den "
                                                "komprimierten Ordner übernommen, aber in der Datei\n%3\ngesichert.")
                                     .arg(data->sOrgText.isEmpty() ? data->sFileName : data->sOrgText,
                                          QString::number(outcome.damagedBytes),
                                          QDir::toNativeSeparators(outcome.damagedCopy));
            WriteLog(LogGeneral, QStringLiteral("Compress"), QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
            // The background run has no dialog: it puts the text on the status line, with the line
            // breaks turned into spaces.
            if (report)
                Services().messageBox(text, MsgKind::Warning, mbOK);
            else
                Services().mainStatusText(106, QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')), false);
        }
        return true;
    // The file was there a moment ago, so this means it vanished or could not be opened; neither
    // log nor message tells of it.
    case CompactResult::Missing:
        return false;
    case CompactResult::Inconsistent:
        WriteLog(LogGeneral, QStringLiteral("Error"), QStringLiteral("Kann Datei %1 nicht komprimieren").arg(path));
        if (report)
            Services().messageBox(
                QStringLiteral("Dieser Ordner %1 \nkann nicht komprimiert werden. Die Daten sind nicht "
                               "konsistent.\nVerschieben Sie die Mails dieses Ordner in einen "
                               "Ablageordner\nund löschen alle Mails in diesem Ordner.")
                    .arg(path),
                MsgKind::Error, mbOK);
        return false;
    case CompactResult::Failed:
        WriteLog(LogGeneral, QStringLiteral("Error"),
                 QStringLiteral("Kann Datei %1 nicht komprimieren").arg(path) + QStringLiteral(": ") + outcome.error);
        if (report)
            Services().messageBox(QStringLiteral("Komprimieren:\nKann Datei %1\nnicht in Datei %2\numbenennen")
                                      .arg(path + FolderRewrite::PartSuffix, path),
                                  MsgKind::Error, mbOK);
        return false;
    }
    return false;
}

// Goes by the size of the whole file, not by how much of it is deleted, so a large folder without
// deleted mails is rewritten too. The result of each folder is ignored and the loop goes on.
void CompressAllFiles(TFolderTree *tree, qint64 thresholdMb, const std::function<void(TTreeNode *)> &showFolder,
                      const std::function<void(qint64, qint64)> &progress)
{
    if (!tree)
        return;
    for (TTreeNode *node = tree->getFirstNode(); node; node = node->getNext()) {
        const TOrdnerData *data = OrdnerDataOf(node);
        if (!data || data->bImap || data->sFileName.isEmpty())
            continue;
        const QFileInfo info(GetNodeFileName(node));
        // The limit itself is not enough: with a threshold of 5, a file of 5242880 bytes is passed
        // over and one byte more is compacted. With 0 every file that is not empty qualifies.
        if (!info.exists() || info.size() <= thresholdMb * 1048576)
            continue;
        if (showFolder)
            showFolder(node);
        CompressFile(node, true, progress);
    }
}

bool ExceedsCompactionThreshold(qint64 deletedBytes, qint64 thresholdKb)
{
    // Strictly greater: for 100 KB, 102400 deleted bytes do not suffice and 102401 do.
    return deletedBytes > thresholdKb * 1024;
}

void CompressFoldersOverThreshold(const QList<TTreeNode *> &nodes, qint64 thresholdKb,
                                  const std::function<bool(TTreeNode *)> &isSelected,
                                  const std::atomic<bool> &keepRunning)
{
    for (TTreeNode *node : nodes) {
        // Looked at only between folders; a compaction that has begun runs to its end.
        if (!keepRunning)
            return;
        // Asked first: the answer also tells whether the node still exists.
        if (isSelected && isSelected(node))
            continue;
        const TOrdnerData *data = OrdnerDataOf(node);
        if (!data || data->bImap || data->ArchivedFolder || data->sFileName.isEmpty())
            continue;
        if (!QFileInfo::exists(GetNodeFileName(node)))
            continue;
        // Takes the folder's lock and releases it again; CompressFile locks anew, so the folder
        // may change in between and the sum is only a reason to start.
        const qint64 deleted = DeletedMailsSize(node);
        if (!ExceedsCompactionThreshold(deleted, thresholdKb))
            continue;
        WriteLog(LogGeneral, QStringLiteral("Remove Compress"),
                 data->sOrgText + QStringLiteral(" size to delete: ") + QString::number(deleted));
        // Asked a second time because scanning a large folder takes a while, in which the user may
        // have opened it or the node may have gone.
        if (!isSelected || !isSelected(node))
            CompressFile(node, false);
    }
}
