/*
 * Writes messages to disk in one of two ways: as mbox, where one writer fills a temporary file
 * that is renamed to the target name at the end, or as one new file per message. SafeBaseName
 * makes the names from mail text, and CreateUniqueFile claims a free one by creating it. The first
 * error ends the run; files finished before it stay listed in the result.
 */
#include "store/MailExport.h"

#include "core/SystemTools.h"
#include "store/FolderRewrite.h"
#include "store/MboxCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace MailExport {

// Indexed by Format, so the order must follow the enum's values.
const char *const ExportExtensions[3] = {".txt", ".mbx", ".eml"};

namespace {

constexpr int kMaxNameBytes = 255;

bool insideFolder(const QString &dir, const QString &path)
{
    // Compares the folder of path with that of a made-up entry "x" in dir, so both sides are
    // normalised alike. A name such as "a/b" or "../b" gives another folder and fails.
    return QFileInfo(path).absolutePath() == QFileInfo(QDir(dir).absolutePath() + QStringLiteral("/x")).absolutePath();
}

} // namespace

QString SafeBaseName(const QString &subject, int reserveBytes)
{
    QString name = MakeValidFileName(subject);
    QString clean;
    for (QChar c : name) {
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
            clean += c;
    }
    if (clean.trimmed().isEmpty() && subject.trimmed().isEmpty())
        clean = QStringLiteral("Kein Betreff");
    // For ".eml" with room for a number the reserve is 4 + 6 = 10 bytes, which leaves 245 for the
    // base.
    return Utf8Prefix(clean, kMaxNameBytes - reserveBytes);
}

QString CreateUniqueFile(const QString &dir, const QString &base, const QString &ext)
{
    // The number stops at 9999, so "(n)" never needs more than the six bytes ExportMessages
    // reserves for it.
    for (int n = 0; n < 10000; ++n) {
        const QString name = n == 0 ? base + ext : base + QStringLiteral("(%1)").arg(n) + ext;
        const QString path = QDir(dir).filePath(name);
        if (name.contains(u'/') || !insideFolder(dir, path))
            return {};
        QFile file(path);
        // NewOnly tests and creates in one step, so a file that appears between two tries is not
        // overwritten.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        if (file.error() != QFileDevice::OpenError || !QFileInfo::exists(path))
            return {}; // not a taken name but a real failure
    }
    return {};
}

Result ExportMessages(const QList<TMBOXLocalFile> &messages, Format format, const QString &targetDir,
                      const QString &folderName, const Progress &progress)
{
    Result result;
    if (!QDir().mkpath(targetDir)) {
        result.failed = true;
        result.error = QStringLiteral("Das Verzeichnis %1 kann nicht angelegt werden.").arg(targetDir);
        return result;
    }
    const QString ext = QString::fromLatin1(ExportExtensions[format]);
    if (format == Mbx) {
        const QString base = SafeBaseName(folderName, int(ext.size()));
        const QString path = QDir(targetDir).filePath(base + ext);
        // Lies in the target folder because rename works only within one file system.
        QTemporaryFile out(QDir(targetDir).filePath(QStringLiteral(".export-XXXXXX.part")));
        if (!insideFolder(targetDir, path) || !out.open()) {
            result.failed = true;
            result.error = out.errorString();
            return result;
        }
        Mbox::Writer writer(out, Mbox::StandardFormat);
        for (int i = 0; i < messages.size(); ++i) {
            if (progress)
                progress(i + 1, int(messages.size()));
            if (!writer.write("From - " + Mbox::rfc822Date(messages[i].Date), messages[i].Lines))
                break;
        }
        // An export that fails leaves an older file of that name as it was.
        if (writer.failed() || !FolderRewrite::SyncFile(out)) {
            result.failed = true;
            result.error = out.errorString();
            return result;
        }
        const QByteArray from = QFile::encodeName(out.fileName());
        // The plain rename replaces an existing file in one step; QFile::rename would refuse to.
        if (::rename(from.constData(), QFile::encodeName(path).constData()) != 0) {
            result.failed = true;
            result.error = QString::fromLocal8Bit(std::strerror(errno));
            return result;
        }
        // Switched off only after the rename, so each earlier return still removes the temporary
        // file.
        out.setAutoRemove(false);
        FolderRewrite::SyncFolderOf(path);
        result.files << path;
        return result;
    }

    for (int i = 0; i < messages.size(); ++i) {
        if (progress)
            progress(i + 1, int(messages.size()));
        // Room for "(nnnn)" and the extension.
        const QString base = SafeBaseName(messages[i].Subject, int(ext.size()) + 6);
        const QString path = CreateUniqueFile(targetDir, base, ext);
        QFile out(path);
        if (path.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::ExistingOnly)) {
            result.failed = true;
            result.error = QStringLiteral("Die Datei für \"%1\" kann nicht angelegt werden.").arg(messages[i].Subject);
            return result;
        }
        // The flush brings out errors, such as a full disk, that buffered writing would hide until
        // close.
        if (out.write(messages[i].Lines) != messages[i].Lines.size() || !out.flush()) {
            result.failed = true;
            result.error = out.errorString();
            out.close();
            QFile::remove(path); // no half file
            return result;
        }
        out.close();
        result.files << path;
    }
    return result;
}

} // namespace MailExport
