#include "platform/Durability.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Platform {

namespace {

std::atomic<quint64> s_count{0};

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
#ifdef __linux__
    const bool ok = ::syncfs(fd) == 0;
#else
    ::sync();
    const bool ok = true;
#endif
    ::close(fd);
    return ok;
}

quint64 syncCount()
{
    return s_count.load();
}

bool writeWhole(int fd, const char *data, qint64 size)
{
    for (qint64 done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace Platform
