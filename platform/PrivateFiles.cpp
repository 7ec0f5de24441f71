#include "platform/PrivateFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <map>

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

// Files with more than one name, met during a walk: narrowed at its end when every name was met.
struct SharedFile
{
    QByteArray path;
    nlink_t links = 0;
    nlink_t seen = 0;
};
using SharedFiles = std::map<std::pair<dev_t, ino_t>, SharedFile>;

void tightenBelow(int dirFd, const QByteArray &dirPath, int depth, SharedFiles &shared)
{
    // Deep enough for any mail folder tree; a loop of bind mounts must not run forever.
    if (depth > 64) {
        ::close(dirFd);
        return;
    }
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
            if ((st.st_mode & 077) == 0)
                continue;
            if (st.st_nlink == 1) {
                ::fchmodat(::dirfd(dir), name, st.st_mode & 07700, 0);
                continue;
            }
            SharedFile &file = shared[{st.st_dev, st.st_ino}];
            if (file.path.isEmpty())
                file.path = dirPath + '/' + name;
            file.links = st.st_nlink;
            ++file.seen;
        } else if (S_ISDIR(st.st_mode)) {
            const int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0)
                continue;
            struct stat opened {};
            if (::fstat(child, &opened) == 0 && opened.st_ino == st.st_ino && opened.st_dev == st.st_dev) {
                narrow(child, opened);
                tightenBelow(child, dirPath + '/' + name, depth + 1, shared); // takes the descriptor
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
    const QByteArray clean = QFile::encodeName(QDir::cleanPath(path));
    const int fd = ::open(clean.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != geteuid()) {
        ::close(fd);
        return;
    }
    narrow(fd, st);
    SharedFiles shared;
    tightenBelow(fd, clean, 0, shared);
    for (const auto &[id, file] : shared) {
        if (file.seen != file.links)
            continue;
        const int one = ::open(file.path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (one < 0)
            continue;
        struct stat now {};
        if (::fstat(one, &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == id.first && now.st_ino == id.second
            && now.st_nlink == file.links)
            narrow(one, now);
        ::close(one);
    }
}

StateFileRead readStateFile(const QString &path, qint64 limit, QByteArray *bytes, QString *why)
{
    bytes->clear();
    const auto say = [why](const QString &text) {
        if (why)
            *why = text;
    };
    // Never through a link, and never waiting on a FIFO or a device.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return StateFileRead::Missing;
        say(error == ELOOP ? QStringLiteral("eine Verknüpfung") : QString::fromLocal8Bit(std::strerror(error)));
        return error == ELOOP || error == ENXIO ? StateFileRead::Refused : StateFileRead::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        say(QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        return StateFileRead::Failed;
    }
    QString refusal;
    if (!S_ISREG(st.st_mode))
        refusal = QStringLiteral("keine gewöhnliche Datei");
    else if (st.st_nlink != 1)
        refusal = QStringLiteral("eine Datei mit %1 Namen").arg(qulonglong(st.st_nlink));
    else if (st.st_size > limit)
        refusal = QStringLiteral("größer als %1 Bytes").arg(limit);
    if (!refusal.isEmpty()) {
        ::close(fd);
        say(refusal);
        return StateFileRead::Refused;
    }
    // Read in pieces up to one byte past the bound: a file that grows while it is read stops there.
    QByteArray all;
    all.reserve(qsizetype(qMin<qint64>(st.st_size, limit) + 1));
    char piece[65536];
    while (all.size() <= limit) {
        const ssize_t n = ::read(fd, piece, size_t(qMin<qint64>(sizeof piece, limit + 1 - all.size())));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            say(QString::fromLocal8Bit(std::strerror(errno)));
            ::close(fd);
            return StateFileRead::Failed;
        }
        if (n == 0)
            break;
        all.append(piece, qsizetype(n));
    }
    ::close(fd);
    if (all.size() > limit) {
        say(QStringLiteral("größer als %1 Bytes").arg(limit));
        return StateFileRead::Refused;
    }
    *bytes = all;
    return StateFileRead::Read;
}

QString setStateFileAside(const QString &path)
{
    const QString aside = path + QStringLiteral("-damaged-%1").arg(QDateTime::currentMSecsSinceEpoch());
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
        return {};
    return aside;
}

} // namespace Platform
