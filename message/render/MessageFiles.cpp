#include "message/render/MessageFiles.h"

#include "core/UrlFunctions.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "store/MessageParts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUtf8StringView>

namespace {

// A display file is a cache of the message's part, made again when missing: written whole under a
// passing name and renamed, so a reader never sees half of it, but not synced to the disk (twenty
// inline pictures cost twenty syncs per display). When another display wrote it first, that one stays.
bool writeDisplayFile(const QString &folder, const QString &path, const QByteArray &bytes)
{
    QTemporaryFile part(folder + QStringLiteral("/.part-XXXXXX"));
    if (!part.open() || part.write(bytes) != bytes.size() || !part.flush())
        return false;
    part.close();
    if (QFile::rename(part.fileName(), path)) {
        part.setAutoRemove(false);
        return true;
    }
    return QFileInfo(path).isFile() && !QFileInfo(path).isSymLink();
}

} // namespace

QString AttachmentDisplayName(const QString &mailName)
{
    QString decoded;
    decoded.reserve(mailName.size());
    qsizetype i = 0;
    const qsizetype n = mailName.size();
    while (i < n) {
        QByteArray run;
        while (i + 2 < n && mailName.at(i) == u'%' && HexDigitValue(mailName.at(i + 1)) >= 0
               && HexDigitValue(mailName.at(i + 2)) >= 0) {
            run += char(HexDigitValue(mailName.at(i + 1)) * 16 + HexDigitValue(mailName.at(i + 2)));
            i += 3;
        }
        if (!run.isEmpty()) {
            decoded += QUtf8StringView(run).isValidUtf8() ? QString::fromUtf8(run) : Platform::fromAnsi(run);
            continue;
        }
        decoded += mailName.at(i++);
    }
    return SafeAttachmentFileName(decoded);
}

TMessageFiles::TMessageFiles(const QByteArray &rawMessage)
{
    const QString temp = Platform::privateTempFolder();
    if (temp.isEmpty())
        return;
    const QByteArray hash = QCryptographicHash::hash(rawMessage, QCryptographicHash::Sha1).toHex().left(24);
    const QString folder = temp + QStringLiteral("/view-") + QString::fromLatin1(hash);
    if (QDir().mkpath(folder))
        m_folder = folder + u'/';
}

QString TMessageFiles::file(int slot, const QString &name, const std::function<QByteArray()> &data)
{
    if (m_folder.isEmpty())
        return QString();
    const QString sub = m_folder + QString::number(slot);
    const QString path = sub + u'/' + AttachmentDisplayName(name);
    if (!Platform::isInsideFolder(path, m_folder))
        return QString();
    if (QFileInfo(path).isFile() && !QFileInfo(path).isSymLink())
        return path;
    if (!QDir().mkpath(sub))
        return QString();
    if (!writeDisplayFile(sub, path, data ? data() : QByteArray()))
        return QString();
    // Read-only: a program the user opens it with cannot change what the next display shows.
    QFile::setPermissions(path, QFile::ReadOwner);
    ++m_written;
    if (TempFileList)
        TempFileList->append(path);
    return path;
}
