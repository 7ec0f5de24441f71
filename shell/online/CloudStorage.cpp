#include "shell/online/CloudStorage.h"

#include "core/FileTools.h"
#include "core/UnitMainIni.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QByteArray fileMd5(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return {};
    return hash.result();
}

} // namespace

QString CloudProviderName(int id)
{
    switch (id) {
    case kCloudDropBox: return QStringLiteral("DropBox");
    case kCloudGoogleDrive: return QStringLiteral("Google Drive");
    case kCloudSkyDrive: return QStringLiteral("SkyDrive/OneDrive");
    case kCloudBox: return QStringLiteral("BoxNet");
    case kCloudLocalFolder: return QStringLiteral("lokales Verzeichnis");
    default: return QString();
    }
}

QString GetTempCloudFolder()
{
    const QString folder = QDir(GetMailRootFolder()).filePath(QStringLiteral("Temp Cloud"));
    QDir().mkpath(folder);
    return folder;
}

QStringList CopyToTempCloud(const QList<QPair<QString, QString>> &files)
{
    QStringList copies;
    const QString folder = GetTempCloudFolder();
    for (const auto &[stored, shown] : files) {
        // The shown name comes from the message: only its last part is used as a file name.
        QString name = QFileInfo(QString(shown).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
        if (name.isEmpty() || name == QLatin1String("..") || name == QLatin1String("."))
            name = QStringLiteral("Anhang");
        const QString target = UniqueFileName(QDir(folder).filePath(name));
        if (QFile::copy(stored, target))
            copies << target;
    }
    return copies;
}

QString CleanCloudServerFolder(const QString &folder)
{
    QStringList parts;
    for (const QString &part : QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'))) {
        const QString p = part.trimmed();
        if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String(".."))
            continue;
        parts << p;
    }
    return parts.join(QLatin1Char('/'));
}

QString GetDropBoxFolder()
{
    // The client's host.db: the first line without "00" is the sync folder in Base64.
    QFile file(QDir::home().filePath(QStringLiteral(".dropbox/host.db")));
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024)
        return QString();
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.isEmpty() || l.contains("00"))
            continue;
        const QString path = QString::fromLatin1(QByteArray::fromBase64(l));
        return QFileInfo(path).isDir() ? path : QString();
    }
    return QString();
}

int DetectCloudId()
{
    return GetDropBoxFolder().isEmpty() ? -1 : kCloudDropBox;
}

TCloudTransferResult MoveCloudFiles(const QString &source, const QString &target)
{
    TCloudTransferResult result;
    if (target.isEmpty() || !QDir().mkpath(target))
        return result;
    result.hasTarget = true;
    const QFileInfoList files = QDir(source).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &file : files) {
        ++result.total;
        const QString dest = QDir(target).filePath(file.fileName());
        if (QFileInfo::exists(dest) || QFileInfo(dest).isSymLink()) {
            const QByteArray sum = fileMd5(file.filePath());
            if (QFileInfo(dest).isFile() && !sum.isEmpty() && sum == fileMd5(dest))
                ++result.transferred;
            else
                result.failed << file.fileName();
            continue;
        }
        // A move across file systems copies first and removes the source only after the copy.
        if (QFile::rename(file.filePath(), dest))
            ++result.transferred;
        else
            result.failed << file.fileName();
    }
    return result;
}

QString CloudResultText(const TCloudTransferResult &result)
{
    if (!result.hasTarget)
        return QStringLiteral("Kein Zielverzeichnis für die Übertragung gefunden");
    QString text = QStringLiteral("%1 von %2 Datei(en) erfolgreich übertragen").arg(result.transferred).arg(result.total);
    if (!result.failed.isEmpty())
        text += QStringLiteral(", nicht übertragen: %1").arg(result.failed.join(QStringLiteral(", ")));
    return text;
}
