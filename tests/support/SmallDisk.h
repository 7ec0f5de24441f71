#pragma once
// A small tmpfs mounted on a folder for the object's lifetime: a real file system that fills up. Needs
// the right to mount: root, or an ordinary user in the private mount namespace the test command gives it
// (tests/servers/private-net.sh); mounted() says whether it worked and reason() why not, so that a test
// can skip with a clear word. fillLeaving() takes all but a few bytes with a filler file, release() gives
// them back.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

class SmallDisk
{
public:
    SmallDisk(const QString &folder, qint64 bytes) : m_folder(QDir::cleanPath(folder))
    {
        QDir().mkpath(m_folder);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", 0, options.constData()) == 0)
            m_mounted = true;
        else
            m_reason = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString reason() const { return m_reason; }

    qint64 freeBytes() const
    {
        struct statvfs s {};
        if (::statvfs(QFile::encodeName(m_folder).constData(), &s) != 0)
            return -1;
        return qint64(s.f_bavail) * qint64(s.f_frsize);
    }

    // Writes a filler file until the disk refuses, then gives back `leave` bytes (whole pages).
    bool fillLeaving(qint64 leave)
    {
        const QByteArray path = QFile::encodeName(m_folder + QStringLiteral("/.filler"));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'f');
        while (::write(fd, block.constData(), size_t(block.size())) == block.size()) {
        }
        const off_t size = ::lseek(fd, 0, SEEK_END);
        const off_t cut = std::max<off_t>(0, size - off_t((leave + 4095) / 4096 * 4096));
        const bool ok = ::ftruncate(fd, cut) == 0;
        ::close(fd);
        return ok;
    }
    void release() { QFile::remove(m_folder + QStringLiteral("/.filler")); }

private:
    QString m_folder;
    QString m_reason;
    bool m_mounted = false;
};
