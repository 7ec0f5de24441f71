#include "platform/Durability.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Platform {

namespace {

std::atomic<quint64> s_count{0};
std::atomic<quint64> s_fileSystemCount{0};
std::atomic<int> s_continuingCalls{0};

// The crash tests end the process between two calls of one long write (TOLVAR_KILL_AT=write-call-N:
// before the N-th call that goes on with a write an earlier call began, counted while the variable is
// set). Read at each such call, so that a forked child can set it.
void continuingCallKillPoint()
{
    const QByteArray at = qgetenv("TOLVAR_KILL_AT");
    if (at.startsWith("write-call-") && ++s_continuingCalls == at.mid(11).toInt())
        ::raise(SIGKILL);
}

bool syncOpened(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = syncDescriptor(fd);
    ::close(fd);
    return ok;
}

} // namespace

bool syncDescriptor(int fd)
{
    ++s_count;
    if (fd < 0)
        return false;
    int rc;
    do // a signal may interrupt it
        rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool syncDescriptorData(int fd)
{
    ++s_count;
    if (fd < 0)
        return false;
    int rc;
    do
        rc = ::fdatasync(fd);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

void startWriteback(int fd, qint64 offset, qint64 length)
{
#ifdef __linux__
    if (fd >= 0 && length > 0)
        ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(fd) Q_UNUSED(offset) Q_UNUSED(length)
#endif
}

bool syncFilePath(const QString &path)
{
    return syncOpened(path, O_RDONLY);
}

bool syncFolder(const QString &folder)
{
    return syncOpened(folder, O_RDONLY | O_DIRECTORY);
}

bool syncFileSystemOf(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ++s_count;
    ++s_fileSystemCount;
#ifdef __linux__
    const bool ok = ::syncfs(fd) == 0;
#else
    ::sync();
    const bool ok = true;
#endif
    ::close(fd);
    return ok;
}

bool syncFilesAndFolders(const QStringList &files)
{
    // Each barrier of the round: the descriptor and whether its data alone is owed (a file) or its entries
    // too (a folder).
    struct Barrier
    {
        int fd = -1;
        bool data = true;
        int error = 0; // errno of a failed barrier
    };
    std::vector<Barrier> barriers;
    QStringList folders;
    bool ok = true;
    int error = 0;
    const auto failed = [&](int code) {
        if (ok) {
            ok = false;
            error = code;
        }
    };
    for (const QString &path : files) {
        if (path.isEmpty())
            continue;
        // Never through a link: only the entry the step wrote.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT)
                failed(errno);
            continue;
        }
        struct stat st = {};
        if (::fstat(fd, &st) == 0)
            startWriteback(fd, 0, st.st_size);
        barriers.push_back({fd, true});
        const qsizetype slash = path.lastIndexOf(u'/');
        const QString folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
        if (!folders.contains(folder))
            folders << folder;
    }
    for (const QString &folder : std::as_const(folders)) {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            failed(errno);
            continue;
        }
        barriers.push_back({fd, false});
    }
    // The barriers of the round wait side by side: the file system takes them into one commit of its
    // journal and one flush of the disk's cache, where one after another each would flush it again.
    const auto run = [&barriers](std::size_t i) {
        Barrier &b = barriers[i];
        if (!(b.data ? syncDescriptorData(b.fd) : syncDescriptor(b.fd)))
            b.error = errno ? errno : EIO;
    };
    std::vector<std::thread> helpers;
    for (std::size_t i = 1; i < barriers.size(); ++i) {
        try {
            helpers.emplace_back(run, i);
        } catch (const std::system_error &) {
            run(i); // no thread to be had: this one waits for it
        }
    }
    if (!barriers.empty())
        run(0);
    for (std::thread &t : helpers)
        t.join();
    for (const Barrier &b : barriers) {
        if (b.error)
            failed(b.error);
        ::close(b.fd);
    }
    if (!ok)
        errno = error;
    return ok;
}

quint64 syncCount()
{
    return s_count.load();
}

quint64 fileSystemSyncCount()
{
    return s_fileSystemCount.load();
}

bool writeWhole(int fd, const char *data, qint64 size)
{
    for (qint64 done = 0; done < size;) {
        if (done > 0)
            continuingCallKillPoint();
        const ssize_t n = ::write(fd, data + done, size_t(std::min<qint64>(size - done, kBytesPerCall)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

qint64 readBlocks(QIODevice &device, char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 n = device.read(data + done, std::min<qint64>(size - done, kBytesPerCall));
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

QByteArray readAllBlocks(QIODevice &device)
{
    QByteArray bytes;
    const qint64 size = device.size() - device.pos();
    if (device.isSequential() || size <= 0 || size >= qint64(INT_MAX))
        return device.readAll();
    bytes.resize(qsizetype(size));
    bytes.resize(qsizetype(readBlocks(device, bytes.data(), size)));
    // A file that grew meanwhile: the rest as readAll would take it.
    if (bytes.size() == size)
        bytes += device.readAll();
    return bytes;
}

bool writeWholeAt(int fd, const QList<QByteArrayView> &pieces, qint64 offset)
{
    std::vector<iovec> vectors;
    vectors.reserve(size_t(pieces.size()));
    for (const QByteArrayView &p : pieces)
        if (!p.isEmpty())
            vectors.push_back({const_cast<char *>(p.data()), size_t(p.size())});
    return writeWholeVectors(fd, vectors, offset);
}

bool writeWholeVectors(int fd, std::vector<iovec> &vectors, qint64 offset)
{
    std::size_t first = 0;
    for (bool begun = false; first < vectors.size(); begun = true) {
        if (begun)
            continuingCallKillPoint();
        // At most kBytesPerCall a call: the last vector taken is cut for the call and whole again after.
        int count = 0;
        std::size_t taken = 0;
        while (first + std::size_t(count) < vectors.size() && count < IOV_MAX && taken < std::size_t(kBytesPerCall))
            taken += vectors[first + std::size_t(count++)].iov_len;
        iovec &last = vectors[first + std::size_t(count) - 1];
        const std::size_t lastLength = last.iov_len;
        if (taken > std::size_t(kBytesPerCall))
            last.iov_len -= taken - std::size_t(kBytesPerCall);
        const ssize_t n = offset < 0 ? ::writev(fd, vectors.data() + first, count)
                                     : ::pwritev(fd, vectors.data() + first, count, off_t(offset));
        last.iov_len = lastLength;
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC; // nothing taken and no reason given: the disk has no room
        if (n <= 0)
            return false;
        if (offset >= 0)
            offset += n;
        // Skip what was written; a partly written vector keeps its rest.
        size_t left = size_t(n);
        while (first < vectors.size() && left >= vectors[first].iov_len)
            left -= vectors[first++].iov_len;
        if (left > 0) {
            vectors[first].iov_base = static_cast<char *>(vectors[first].iov_base) + left;
            vectors[first].iov_len -= left;
        }
    }
    return true;
}

QString writeErrorText(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Auf dem Datenträger ist nicht genug Platz frei.");
    case EFBIG:
        return QStringLiteral("Die Datei hat die größte erlaubte Größe erreicht.");
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("Die Datei darf nicht geschrieben werden.");
    case EIO:
        return QStringLiteral("Der Datenträger meldet einen Schreibfehler.");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

} // namespace Platform
