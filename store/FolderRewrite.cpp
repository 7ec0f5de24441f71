/*
 * Supplies the steps for replacing a whole folder file: checking it record by record, forcing it
 * to disk, renaming it into place, setting damaged bytes aside and announcing the result. A part
 * file is to be synced and scanned before CommitPart, and FolderFileRewritten called afterwards,
 * so that old positions and the old index go out of use. Recovery has no journal: it judges how
 * far a rewrite got from the file names present, and so depends on the suffixes and on the order
 * of the renames.
 */
#include "store/FolderRewrite.h"

#include "platform/Durability.h"
#include "platform/PrivateFiles.h"

#include "core/FileTools.h"
#include "core/unitGlobal.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/OrdnerFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>
#include <cstdio>
#include <limits>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace FolderRewrite {

int HeaderSize(const QString &folderFile)
{
    // Decided by the file itself: only an ".msc" file starts with the check block (also while it is
    // being written or set aside).
    QString name = folderFile;
    // Both working suffixes are stripped first, so "Inbox.msc.part" is judged as "Inbox.msc" and
    // gets the check block size, while "Inbox.ms1.old" gets 0.
    for (const QString &suffix : {PartSuffix, OldSuffix})
        if (name.endsWith(suffix))
            name.chop(suffix.size());
    return name.endsWith(QLatin1String(".msc"), Qt::CaseInsensitive) ? OrdnerFile::kCheckBlockSize : 0;
}

Scan ScanFolderFile(const QString &path)
{
    Scan scan;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return scan;
    scan.opened = true;
    scan.size = file.size();
    const qint64 start = HeaderSize(path);
    // An encrypted file too short for its check block is damaged, whereas an empty file of either
    // form passes as consistent with no records.
    if (scan.size > 0 && scan.size < start) {
        scan.consistent = false;
        scan.badPosition = 0;
        return scan;
    }
    if (scan.size <= start)
        return scan;
    const uchar *map = file.map(0, scan.size);
    if (!map) {
        scan.consistent = false;
        scan.badPosition = start;
        return scan;
    }
    // Whole records only (both markers); the count goes on behind a damaged one.
    FolderRecordScanner records(map, scan.size, start);
    qint64 pos = 0;
    qint32 length = 0;
    while (records.next(pos, length)) {
        // The test on badPosition keeps the first damage found; later damage does not move it.
        if (records.skipped() > 0 && scan.badPosition < 0)
            scan.badPosition = records.lastDamage();
        ++scan.records;
        if (map[pos] == 0)
            ++scan.live;
        else
            scan.deletedBytes += length;
    }
    // Damage behind the last whole record shows only once next() has returned false, so it is
    // looked for again here.
    if (records.skipped() > 0 && scan.badPosition < 0)
        scan.badPosition = records.lastDamage();
    // A file that goes past the limit counts as inconsistent even without damage; the largest
    // qint32 then serves as the position.
    if (records.beyondLimit() && scan.badPosition < 0)
        scan.badPosition = std::numeric_limits<qint32>::max();
    scan.consistent = scan.badPosition < 0;
    file.unmap(const_cast<uchar *>(map));
    return scan;
}

bool SyncFile(QFile &file)
{
    // flush() hands Qt's own buffer to the system first; a sync alone would miss bytes still held
    // in the QFile.
    return file.flush() && Platform::syncDescriptor(file.handle());
}

void SyncFolderOf(const QString &path)
{
    Platform::syncFolder(QFileInfo(path).absolutePath());
}

bool CommitPart(const QString &part, const QString &target)
{
    // The POSIX rename replaces an existing target in one step, where QFile::rename would refuse
    // it. Part and target must lie on the same file system.
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    SyncFolderOf(target);
    return true;
}

bool RecoverFolderLeftoversOf(const QString &basePath, QStringList *log)
{
    bool resolved = true;
    auto note = [&](const QString &line) {
        if (log)
            log->append(line);
    };
    const QString forms[2] = {QStringLiteral(".ms1"), QStringLiteral(".msc")};
    for (int i = 0; i < 2; ++i) {
        const QString file = basePath + forms[i];
        const QString old = file + OldSuffix;
        if (!QFileInfo::exists(old))
            continue;
        const QString other = basePath + forms[1 - i];
        if (QFileInfo::exists(other)) {
            // The conversion had put the new form in place; the old form is no longer needed.
            if (QFile::remove(old))
                note(QStringLiteral("%1 entfernt (Umwandlung war abgeschlossen)").arg(old));
            else
                resolved = false;
        } else if (!QFileInfo::exists(file)) {
            if (CommitPart(old, file))
                note(QStringLiteral("%1 wiederhergestellt").arg(file));
            else
                resolved = false;
        } else {
            // Both hold data: nothing is deleted, and no rewrite may touch the folder.
            note(QStringLiteral("%1 und %2 bestehen beide; bitte prüfen").arg(file, old));
            resolved = false;
        }
    }
    // This pass comes second because a conversion stopped between its two renames leaves, say,
    // "a.ms1.old" and "a.msc.part": the first pass puts "a.ms1" back, and then the part can go.
    for (const QString &form : forms) {
        const QString part = basePath + form + PartSuffix;
        if (!QFileInfo::exists(part))
            continue;
        // The folder file is still the full copy: the rename is the last step of every rewrite.
        if (QFile::remove(part))
            note(QStringLiteral("%1 entfernt (unvollständig)").arg(part));
        else
            resolved = false;
    }
    return resolved;
}

DamagedBytesFile::~DamagedBytesFile()
{
    delete m_file;
}

bool DamagedBytesFile::keep(const char *data, qint64 size)
{
    if (size <= 0)
        return !m_failed;
    ++m_stretches;
    // A failure sticks: after a failed open or a short write nothing more is written, though
    // stretches are still counted, and finish() reports it.
    if (!m_file && !m_failed) {
        m_file = new QFile(m_name.isEmpty() ? UniqueFileName(m_folderFile + QStringLiteral(".damaged")) : m_name);
        if (!Platform::openPrivateFile(*m_file, QIODevice::WriteOnly | QIODevice::NewOnly))
            m_failed = true;
    }
    if (!m_failed && m_file->write(data, size) != size)
        m_failed = true;
    return !m_failed;
}

bool DamagedBytesFile::finish()
{
    if (!m_file || m_failed)
        return !m_failed;
    if (!SyncFile(*m_file))
        m_failed = true;
    m_file->close();
    return !m_failed;
}

void DamagedBytesFile::discard()
{
    if (!m_file)
        return;
    m_file->close();
    QFile::remove(m_file->fileName());
    delete m_file;
    m_file = nullptr;
    m_stretches = 0;
}

QString DamagedBytesFile::path() const
{
    return m_file ? m_file->fileName() : QString();
}

QStringList RecoverFolderLeftovers(const QString &mailRoot)
{
    QStringList log;
    const QDir dir(mailRoot);
    const QStringList leftovers = dir.entryList({QStringLiteral("*.ms1.part"), QStringLiteral("*.msc.part"),
                                                 QStringLiteral("*.ms1.old"), QStringLiteral("*.msc.old")},
                                                QDir::Files | QDir::Hidden);
    QSet<QString> done;
    for (const QString &name : leftovers) {
        // In "Inbox.ms1.part" the last dot is at index 9; minus the 4 characters of ".ms1" leaves
        // 5, hence "Inbox".
        const QString base = name.left(name.lastIndexOf(QLatin1Char('.')) - 4);
        // One folder can leave several files, such as an ".old" and a ".part"; a single call deals
        // with them together.
        if (done.contains(base))
            continue;
        done.insert(base);
        RecoverFolderLeftoversOf(dir.filePath(base), &log);
    }
    return log;
}

} // namespace FolderRewrite

namespace {
std::mutex s_handlerMutex;
FolderRewrittenHandler s_handler;
} // namespace

void SetFolderRewrittenHandler(FolderRewrittenHandler handler)
{
    std::lock_guard lock(s_handlerMutex);
    s_handler = std::move(handler);
}

void FolderFileRewritten(TOrdnerData *data, bool keepMarks)
{
    FolderRewrittenHandler handler;
    {
        // The handler is copied under the lock and called outside it, so a handler may itself
        // install another one without a deadlock.
        std::lock_guard lock(s_handlerMutex);
        handler = s_handler;
    }
    if (!data)
        return;
    // Positions taken before the rewrite are refused from now on.
    AdvanceFolderGeneration(data);
    if (handler)
        handler(data, keepMarks);
    else
        RenewFolderIndexFile(data, keepMarks); // also when not loaded: the old .idx names old positions
}
