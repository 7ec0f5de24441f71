#include "store/MoveJournal.h"

#include "core/Protocol.h"
#include "platform/Durability.h"
#include "platform/Folders.h"
#include "platform/PrivateFiles.h"
#include "platform/SaveFile.h"
#include "store/MailIndex.h"
#include "store/OrdnerFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kHeadLine = "Tolvar move 1";
constexpr qint64 kMaxJournalBytes = 256 << 20; // a line a copy: far above any job

// Journals of jobs running in this process: a recovery must not touch them.
std::mutex activeLock;
QSet<QString> &activeJournals()
{
    static QSet<QString> set;
    return set;
}

quint64 inodeOf(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? quint64(st.st_ino) : 0;
}

void log(const QString &text)
{
    WriteLog(LogGeneral, QStringLiteral("Verschieben"), text);
}

// A folder file named by a journal: relative, inside the mail folder, nothing that leads out of it.
QString folderFileIn(const QString &mailFolder, const QByteArray &name)
{
    const QString relative = QString::fromUtf8(name);
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.split(u'/').contains(QStringLiteral("..")))
        return {};
    const QString path = QDir(mailFolder).filePath(relative);
    return Platform::isInsideFolder(path, mailFolder) ? path : QString();
}

QString indexPathOf(const QString &folderPath)
{
    return folderPath.left(folderPath.lastIndexOf(u'.')) + QStringLiteral(".idx");
}

// Applies change to the index file of the folder file as it stands on disk; a file that does not load
// (suspended by a job or damaged) is removed and built again at the next open.
void changeIndexFile(const QString &folderPath, const std::function<bool(TMailIndex &)> &change)
{
    const QString path = indexPathOf(folderPath);
    QFile file(path);
    if (!file.exists())
        return;
    TMailIndex index(nullptr, false);
    if (!file.open(QIODevice::ReadOnly) || !index.LoadFromStream(file.readAll())) {
        file.close();
        QFile::remove(path);
        return;
    }
    file.close();
    if (change(index)
        && !Platform::saveFileAtomically(path, index.SaveToStream(), QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        QFile::remove(path);
}

// Whether the bytes are the beginning of a record cut short: a deleted byte, maybe part of the length
// and of the start marker, no end.
bool begunRecord(const uchar *p, qint64 length)
{
    if (length <= 0 || (p[0] != 0 && p[0] != 1))
        return false;
    const QByteArrayView marker(OrdnerFile::StartMarker);
    const qint64 markerBytes = qBound<qint64>(0, length - 5, marker.size());
    if (markerBytes > 0
        && QByteArrayView(reinterpret_cast<const char *>(p + 5), markerBytes) != marker.first(markerBytes))
        return false;
    if (length < 5)
        return true;
    const qint32 n = qFromLittleEndian<qint32>(p + 1);
    return n >= 0 && qint64(n) + OrdnerFile::kRecordOverhead > length;
}

struct PendingMove
{
    QString source;
    QString target;
    quint64 sourceInode = 0;
    quint64 targetInode = 0;
    qint64 targetLength = -1;
    qint64 records = -1;
    bool copied = false;
    bool closed = false; // a closing line is there, whole or not
    std::vector<MoveJournal::Copy> copies;
};

// False when the head is not whole: the job died before its first copy.
bool parsePendingMove(const QString &mailFolder, const QByteArray &bytes, PendingMove &j)
{
    const QList<QByteArray> lines = bytes.split('\n');
    // Only lines ended by a line break count: the last element is what follows the last one.
    const qsizetype whole = lines.size() - 1;
    if (whole < 7 || lines[0] != kHeadLine || lines[6] != "begun")
        return false;
    auto value = [&](int i, const char *key) -> QByteArray {
        const QByteArray prefix = QByteArray(key) + ' ';
        return lines[i].startsWith(prefix) ? lines[i].mid(prefix.size()) : QByteArray();
    };
    j.source = folderFileIn(mailFolder, value(1, "source"));
    j.target = folderFileIn(mailFolder, value(2, "target"));
    const QList<QByteArray> inodes = value(3, "inodes").split(' ');
    bool ok1 = false, ok2 = false, ok3 = false, ok4 = false;
    if (inodes.size() == 2) {
        j.sourceInode = inodes[0].toULongLong(&ok1);
        j.targetInode = inodes[1].toULongLong(&ok2);
    }
    j.targetLength = value(4, "target-length").toLongLong(&ok3);
    j.records = value(5, "records").toLongLong(&ok4);
    if (j.source.isEmpty() || j.target.isEmpty() || !ok1 || !ok2 || !ok3 || !ok4 || j.targetLength < 0 || j.records < 0)
        return false;
    // The closing line is the last thing written: when it is the last whole line, the section was written
    // whole. It counts when it names every line before it and each of them reads.
    j.closed = whole > 7 && lines[whole - 1].startsWith("copied ");
    if (!j.closed)
        return true;
    bool ok = false;
    const qint64 count = lines[whole - 1].mid(7).toLongLong(&ok);
    j.copied = ok && count == whole - 8;
    for (qsizetype i = 7; j.copied && i < whole - 1; ++i) {
        const QList<QByteArray> f = lines[i].split(' ');
        bool a = false, b = false, c = false;
        MoveJournal::Copy copy{-1, -1, -1};
        if (f.size() == 3)
            copy = {f[0].toInt(&a), f[1].toInt(&b), f[2].toInt(&c)};
        j.copied = a && b && c && copy.source >= 0 && copy.sourceLength >= 0 && copy.copy >= 0;
        j.copies.push_back(copy);
    }
    if (!j.copied)
        j.copies.clear();
    return true;
}

// The copies cut off the target, when past its old length it holds nothing but at most the job's number
// of whole records and perhaps one begun at its end.
bool undoMove(const PendingMove &j, MoveRecovery &r)
{
    QFile file(j.target);
    if (!file.open(QIODevice::ReadWrite) || inodeOf(file.handle()) != j.targetInode)
        return false;
    const qint64 size = file.size();
    if (size < j.targetLength)
        return false;
    if (size > j.targetLength) {
        uchar *tail = file.map(j.targetLength, size - j.targetLength);
        if (!tail)
            return false;
        const qint64 length = size - j.targetLength;
        FolderRecordScanner scan(tail, length, 0);
        qint64 pos = 0;
        qint32 n = 0;
        qint64 count = 0;
        bool foreign = false;
        while (scan.next(pos, n)) {
            if (scan.skipped() > 0)
                foreign = true; // damage between records: not what an append leaves
            ++count;
        }
        const qint64 end = scan.validEnd();
        if (end < length && !begunRecord(tail + end, length - end))
            foreign = true;
        file.unmap(tail);
        if (foreign || count > j.records)
            return false;
        if (!file.resize(j.targetLength) || !Platform::syncDescriptorData(file.handle()))
            return false;
        log(QStringLiteral("%1: %2 Bytes einer abgebrochenen Verschiebung abgeschnitten")
                .arg(j.target)
                .arg(size - j.targetLength));
    }
    file.close();
    changeIndexFile(j.target, [&](TMailIndex &index) { return index.RemoveEntriesFrom(j.targetLength) > 0; });
    ++r.undone;
    return true;
}

// The originals of the copies that stand whole in the target are marked deleted.
bool finishMove(const PendingMove &j, MoveRecovery &r)
{
    QFile source(j.source), target(j.target);
    if (!source.open(QIODevice::ReadWrite) || inodeOf(source.handle()) != j.sourceInode)
        return false;
    const bool same = j.source == j.target;
    if (!same && (!target.open(QIODevice::ReadOnly) || inodeOf(target.handle()) != j.targetInode))
        return false;
    if (same && j.sourceInode != j.targetInode)
        return false;
    const qint64 sourceSize = source.size();
    const qint64 targetSize = same ? sourceSize : target.size();
    if (sourceSize <= 0 || targetSize <= 0)
        return false;
    uchar *s = source.map(0, sourceSize);
    uchar *t = same ? s : target.map(0, targetSize);
    if (!s || !t)
        return false;
    std::vector<qint32> marked;
    qint64 written = 0, unchecked = 0;
    bool failed = false;
    for (const MoveJournal::Copy &c : j.copies) {
        qint32 n = -1;
        if (!FolderRecordScanner::wholeAt(t, targetSize, c.copy)
            || !FolderRecordScanner::wholeAt(s, sourceSize, c.source, &n) || n != c.sourceLength) {
            ++unchecked;
            continue;
        }
        if (s[c.source] != 1) {
            if (::pwrite(source.handle(), "\x01", 1, c.source) != 1) {
                failed = true;
                continue;
            }
            ++written;
        }
        marked.push_back(c.source);
    }
    source.unmap(s);
    if (!same)
        target.unmap(t);
    if (written > 0 && !Platform::syncDescriptorData(source.handle()))
        failed = true;
    source.close();
    changeIndexFile(j.source, [&](TMailIndex &index) {
        for (const qint32 p : marked)
            index.SetEntryDeleted(p, 1);
        return !marked.empty();
    });
    if (written > 0 || unchecked > 0)
        log(QStringLiteral("%1: Verschiebung nach %2 beendet, %3 Originale gelöscht markiert, %4 nicht geprüft")
                .arg(j.source, j.target)
                .arg(written)
                .arg(unchecked));
    r.marked += written;
    ++r.finished;
    return !failed;
}

} // namespace

bool MoveJournal::applies(const QString &mailFolder, const QString &sourcePath, const QString &targetPath)
{
    return !mailFolder.isEmpty() && Platform::isInsideFolder(sourcePath, mailFolder)
        && Platform::isInsideFolder(targetPath, mailFolder);
}

std::unique_ptr<MoveJournal> MoveJournal::begin(const QString &mailFolder, const QString &sourcePath, int sourceFd,
                                                const QString &targetPath, int targetFd, qint64 targetLength,
                                                qint64 records)
{
    if (!applies(mailFolder, sourcePath, targetPath))
        return nullptr;
    static std::atomic<quint64> counter{0};
    const QDir dir(mailFolder);
    const QString path =
        dir.filePath(QStringLiteral("move-%1-%2.mvj").arg(::getpid()).arg(counter.fetch_add(1) + 1));
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    {
        std::lock_guard lock(activeLock);
        activeJournals().insert(QFileInfo(path).fileName());
    }
    std::unique_ptr<MoveJournal> journal(new MoveJournal(path, fd));
    const QByteArray head = kHeadLine + "\nsource " + dir.relativeFilePath(sourcePath).toUtf8() + "\ntarget "
        + dir.relativeFilePath(targetPath).toUtf8() + "\ninodes " + QByteArray::number(inodeOf(sourceFd)) + ' '
        + QByteArray::number(inodeOf(targetFd)) + "\ntarget-length " + QByteArray::number(targetLength)
        + "\nrecords " + QByteArray::number(records) + "\nbegun\n";
    // No barrier here: until the target's barrier nothing depends on the journal surviving a power loss
    // (without it both copies stay), and after it the one barrier of copied() covers the whole file.
    if (!Platform::writeWhole(fd, head.constData(), head.size()))
        return nullptr;
    return journal;
}

MoveJournal::MoveJournal(QString path, int fd) : m_path(std::move(path)), m_fd(fd)
{
}

MoveJournal::~MoveJournal()
{
    ::close(m_fd);
    QFile::remove(m_path);
    std::lock_guard lock(activeLock);
    activeJournals().remove(QFileInfo(m_path).fileName());
}

bool MoveJournal::copied(const std::vector<Copy> &copies)
{
    QByteArray text;
    text.reserve(qsizetype(copies.size()) * 28 + 24);
    for (const Copy &c : copies) {
        text += QByteArray::number(c.source);
        text += ' ';
        text += QByteArray::number(c.sourceLength);
        text += ' ';
        text += QByteArray::number(c.copy);
        text += '\n';
    }
    text += "copied " + QByteArray::number(qint64(copies.size())) + '\n';
    return Platform::writeWhole(m_fd, text.constData(), text.size()) && Platform::syncDescriptorData(m_fd);
}

MoveRecovery RecoverMoveJournals(const QString &mailFolder)
{
    MoveRecovery r;
    if (mailFolder.isEmpty())
        return r;
    const QDir dir(mailFolder);
    // Links and devices are listed too: they are set aside, not passed over at every start.
    for (const QString &name : dir.entryList({QStringLiteral("*.mvj")}, QDir::Files | QDir::System, QDir::Name)) {
        {
            std::lock_guard lock(activeLock);
            if (activeJournals().contains(name))
                continue;
        }
        const QString path = dir.filePath(name);
        QByteArray bytes;
        QString why;
        const Platform::StateFileRead read = Platform::readStateFile(path, kMaxJournalBytes, &bytes, &why);
        if (read == Platform::StateFileRead::Refused || read == Platform::StateFileRead::Failed) {
            // Not a journal this program wrote, or one it cannot read: neither folder is touched.
            const QString aside = read == Platform::StateFileRead::Refused ? Platform::setStateFileAside(path) : QString();
            ++r.left;
            log(QStringLiteral("%1: Verschiebejournal nicht gelesen (%2)%3, beide Ordner bleiben, wie sie sind")
                    .arg(name, why, aside.isEmpty() ? QString() : QStringLiteral(", beiseitegelegt als ") + QFileInfo(aside).fileName()));
            ++r.journals;
            continue;
        }
        PendingMove j;
        bool handled = true;
        if (!parsePendingMove(mailFolder, bytes, j)) {
            // A journal that is not whole was written before the job's first copy: nothing to do.
        } else if (j.copied) {
            handled = finishMove(j, r);
        } else if (j.closed) {
            // A whole section that does not read (damage, not a kill): marks may have begun, so the copies
            // must not be cut.
            handled = false;
        } else {
            handled = undoMove(j, r);
        }
        if (!handled) {
            ++r.left;
            log(QStringLiteral("%1: abgebrochene Verschiebung von %2 nach %3 nicht bearbeitet, beide Ordner bleiben, "
                               "wie sie sind")
                    .arg(name, j.source, j.target));
        }
        QFile::remove(path);
        ++r.journals;
    }
    return r;
}
