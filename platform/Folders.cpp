#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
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

QString privateTempFolder()
{
    QMutexLocker lock(&g_mutex);
    if (!g_tempFolder.isEmpty() && isPrivateDir(QFile::encodeName(g_tempFolder)))
        return g_tempFolder;
    const QString base = QDir::tempPath();
    const QString stable = QStringLiteral("%1/tolvar-%2").arg(base).arg(geteuid());
    const QByteArray s = QFile::encodeName(stable);
    if (mkdir(s.constData(), 0700) == 0 || (errno == EEXIST && isPrivateDir(s))) {
        if (isPrivateDir(s)) {
            g_tempFolder = stable;
            return g_tempFolder;
        }
    }
    // Someone else holds the stable name: take a fresh one.
    QByteArray templ = s + "-XXXXXX";
    if (mkdtemp(templ.data())) {
        g_tempFolder = QFile::decodeName(templ);
        return g_tempFolder;
    }
    return QString();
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
