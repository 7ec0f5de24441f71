#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// The flags of the first open, which makes the file and looks at it: never truncating (QFile does that
// once it is sure of the file), never blocking on a FIFO.
int firstOpenFlags(QIODevice::OpenMode mode)
{
    int flags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    const bool write = mode.testFlag(QIODevice::WriteOnly) || mode.testFlag(QIODevice::Append);
    flags |= write ? O_WRONLY : O_RDONLY;
    if (write && !mode.testFlag(QIODevice::ExistingOnly))
        flags |= O_CREAT;
    if (write && mode.testFlag(QIODevice::NewOnly))
        flags |= O_EXCL;
    return flags;
}

// Group and other rights off, owner rights as they were.
void narrow(int fd, const struct stat &st)
{
    if ((st.st_mode & 077) != 0 && st.st_uid == geteuid())
        ::fchmod(fd, st.st_mode & 07700);
}

void tightenBelow(int dirFd, int depth)
{
    // Deep enough for any mail folder tree; a loop of bind mounts must not run forever.
    if (depth > 64)
        return;
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    while (dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != geteuid())
            continue;
        if (S_ISREG(st.st_mode)) {
            if ((st.st_mode & 077) != 0)
                ::fchmodat(::dirfd(dir), name, st.st_mode & 07700, 0);
        } else if (S_ISDIR(st.st_mode)) {
            const int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0)
                continue;
            struct stat opened {};
            if (::fstat(child, &opened) == 0 && opened.st_ino == st.st_ino && opened.st_dev == st.st_dev) {
                narrow(child, opened);
                tightenBelow(child, depth + 1); // takes the descriptor
            } else {
                ::close(child);
            }
        }
    }
    ::closedir(dir);
}

} // namespace

bool openPrivateFile(QFile &file, QIODevice::OpenMode mode, QString *errorText)
{
    const auto fail = [&](int error) {
        if (errorText)
            *errorText = QString::fromLocal8Bit(std::strerror(error));
        return false;
    };
    // Made (or found) and narrowed through a descriptor that cannot have followed a link; QFile then
    // opens that very file by its name (it keeps the name only so), checked by its inode.
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(), firstOpenFlags(mode), 0600);
    if (fd < 0)
        return fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISREG(st.st_mode) ? errno : EINVAL;
        ::close(fd);
        return fail(error);
    }
    narrow(fd, st);
    ::close(fd);
    if (!file.open(mode & ~QIODevice::NewOnly)) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    struct stat opened {};
    if (::fstat(file.handle(), &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev) {
        file.close();
        return fail(EAGAIN);
    }
    return true;
}

bool makePrivateFolder(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    if (clean.isEmpty())
        return false;
    QStringList missing;
    QString head = clean;
    while (!head.isEmpty() && !QFileInfo::exists(head)) {
        missing.prepend(head);
        const qsizetype slash = head.lastIndexOf(u'/');
        if (slash <= 0)
            break;
        head.truncate(slash);
    }
    for (const QString &folder : std::as_const(missing)) {
        const QByteArray name = QFile::encodeName(folder);
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        // The umask can only have taken rights away; one that took the owner's must not lock us out.
        struct stat st {};
        if (::lstat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 07777) != 0700
            && st.st_uid == geteuid())
            ::chmod(name.constData(), 0700);
    }
    return QFileInfo(clean).isDir();
}

void tightenFolderTree(const QString &path)
{
    const int fd = ::open(QFile::encodeName(QDir::cleanPath(path)).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != geteuid()) {
        ::close(fd);
        return;
    }
    narrow(fd, st);
    tightenBelow(fd, 0);
}

} // namespace Platform
