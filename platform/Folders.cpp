#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {
QMutex g_mutex;
QString g_dataFolder;
QString g_tempFolder;

// A directory we made ourselves, not a link, owned by us and closed to others.
bool isPrivateDir(const QByteArray &path)
{
    struct stat st {};
    if (lstat(path.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}
} // namespace

QString programFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
}

QString commonDataFolder()
{
    const QString env = qEnvironmentVariable("TOLVAR_DATA_DIR");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    {
        QMutexLocker lock(&g_mutex);
        if (!g_dataFolder.isEmpty())
            return g_dataFolder;
    }
    return defaultCommonDataFolder();
}

QString defaultCommonDataFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/Tolvar"));
}

void setCommonDataFolder(const QString &folder)
{
    QMutexLocker lock(&g_mutex);
    g_dataFolder = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

namespace {

// Below the user's folder each run has one of its own, locked while the run lives: what a killed run
// left (hand-over files, copies of messages, editor folders) is told apart from a living run's files
// and removed at the next start, also when another instance runs at the same time.
bool lockHeldElsewhere(const QByteArray &folder)
{
    const int fd = ::open((folder + "/.lock").constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd); // also lets go of a lock just taken
    return held;
}

QString runFolderIn(const QString &base)
{
    const QString own = QStringLiteral("%1/run-%2").arg(base).arg(QCoreApplication::applicationPid());
    const QByteArray o = QFile::encodeName(own);
    static int lockFd = -1; // held until the process ends
    if (lockFd < 0 && isPrivateDir(o) && !lockHeldElsewhere(o))
        QDir(own).removeRecursively(); // a dead run that had our process number
    if (!isPrivateDir(o)) {
        // Made and locked under a passing name, then renamed: a folder named run-* is always locked
        // while its run lives.
        QByteArray prep = QFile::encodeName(base) + "/prep-XXXXXX";
        if (!mkdtemp(prep.data()))
            return QString();
        const int fd = ::open((prep + "/.lock").constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(prep.constData(), o.constData()) != 0) {
            if (fd >= 0)
                ::close(fd);
            QDir(QFile::decodeName(prep)).removeRecursively();
            if (!isPrivateDir(o))
                return QString();
        } else {
            lockFd = fd;
        }
    }
    // A second copy of this code in the same process (a companion library) finds the folder made and
    // locked, and uses it as it is.
    // What earlier runs left: the folders of runs whose lock nobody holds, and loose entries of older
    // versions, which kept every run's files side by side in this folder. The spool of an import that a
    // kill ended ("Import*.txt") is mail not yet filed: it moves into this run's folder, which files it.
    const auto keepSpool = [&own](const QFileInfo &file) {
        if (!file.isFile() || file.isSymLink() || !file.fileName().startsWith(QLatin1String("Import"))
            || !file.fileName().endsWith(QLatin1String(".txt")))
            return false;
        const QByteArray target = QFile::encodeName(own + u'/' + file.fileName());
        // Never over a spool file of the same name: then the old one stays where it is.
        return ::link(QFile::encodeName(file.filePath()).constData(), target.constData()) == 0;
    };
    const QDir dir(base);
    const QDateTime old = QDateTime::currentDateTime().addSecs(-600);
    for (const QFileInfo &entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString name = entry.fileName();
        const QByteArray path = QFile::encodeName(entry.filePath());
        if (name == QFileInfo(own).fileName())
            continue;
        if (entry.isSymLink() || !entry.isDir()) {
            const bool spool = entry.fileName().startsWith(QLatin1String("Import")) && entry.fileName().endsWith(QLatin1String(".txt"));
            if (!spool || keepSpool(entry))
                ::unlink(path.constData());
            continue;
        }
        if (name.startsWith(QLatin1String("run-")) && lockHeldElsewhere(path))
            continue;
        if (name.startsWith(QLatin1String("prep-")) && (entry.lastModified() > old || lockHeldElsewhere(path)))
            continue; // another run is making its folder
        bool spoolLeft = false;
        for (const QFileInfo &file : QDir(entry.filePath()).entryInfoList({QStringLiteral("Import*.txt")}, QDir::Files | QDir::Hidden))
            if (keepSpool(file))
                ::unlink(QFile::encodeName(file.filePath()).constData());
            else
                spoolLeft = true;
        if (!spoolLeft)
            QDir(entry.filePath()).removeRecursively();
    }
    return own;
}

} // namespace

QString privateTempFolder()
{
    QMutexLocker lock(&g_mutex);
    if (!g_tempFolder.isEmpty() && isPrivateDir(QFile::encodeName(g_tempFolder)))
        return g_tempFolder;
    const QString base = QDir::tempPath();
    const QString stable = QStringLiteral("%1/tolvar-%2").arg(base).arg(geteuid());
    const QByteArray s = QFile::encodeName(stable);
    QString user;
    if ((mkdir(s.constData(), 0700) == 0 || errno == EEXIST) && isPrivateDir(s)) {
        user = stable;
    } else {
        // Someone else holds the stable name: take a fresh one.
        QByteArray templ = s + "-XXXXXX";
        if (mkdtemp(templ.data()))
            user = QFile::decodeName(templ);
    }
    if (!user.isEmpty())
        g_tempFolder = runFolderIn(user);
    return g_tempFolder;
}

QString createTempFile(const QString &prefix, const QString &suffix)
{
    const QString folder = privateTempFolder();
    if (folder.isEmpty())
        return QString();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral("%1/%2%3%4")
                                 .arg(folder, prefix)
                                 .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
                                 .arg(suffix);
        const int fd = ::open(QFile::encodeName(name).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

bool isInsideFolder(const QString &path, const QString &folder)
{
    auto resolve = [](const QString &p) {
        // Resolve the longest existing prefix through links, keep the rest cleaned.
        QString clean = QDir::cleanPath(QDir::isAbsolutePath(p) ? p : QDir::current().absoluteFilePath(p));
        QString rest;
        QString head = clean;
        while (!head.isEmpty() && !QFileInfo::exists(head)) {
            const qsizetype slash = head.lastIndexOf(u'/');
            if (slash < 0)
                break;
            rest = head.mid(slash) + rest;
            head = head.left(slash);
        }
        const QString canon = QFileInfo(head.isEmpty() ? QStringLiteral("/") : head).canonicalFilePath();
        return QDir::cleanPath((canon.isEmpty() ? head : canon) + rest);
    };
    const QString p = resolve(path);
    const QString f = resolve(folder);
    return p == f || p.startsWith(f.endsWith(u'/') ? f : f + u'/');
}

} // namespace Platform
