#include "store/OutlookImport.h"

#include "core/UnitMainIni.h"
#include "platform/Folders.h"
#include "store/MailImport.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <limits>

namespace OutlookImport {

QString TargetFolderName(const QString &sourceFolder)
{
    return QStringLiteral("Outlook ") + sourceFolder;
}

QString CheckSpace(qint64 bytes)
{
    // The spool files are written first; the filing removes them batch by batch while the folder files
    // grow, so each disk needs about the run's size once, with a tenth to spare.
    const qint64 needed = bytes > std::numeric_limits<qint64>::max() / 11 * 10 ? std::numeric_limits<qint64>::max()
                                                                                : bytes + bytes / 10;
    for (const QString &place : {Platform::privateTempFolder(), GetMailRootFolder()}) {
        const QStorageInfo disk(place.isEmpty() ? QStringLiteral("/") : place);
        if (!disk.isValid())
            continue;
        const qint64 free = disk.bytesAvailable();
        if (free >= 0 && free < needed)
            return QStringLiteral("Auf dem Datenträger ist nicht genug Platz für den Import.\n"
                                  "Benötigt werden etwa %1 MB, frei sind %2 MB.")
                .arg(needed / 1000000 + (needed % 1000000 != 0))
                .arg(free / 1000000);
    }
    return {};
}

qint64 SpaceNeeded(const QList<Outlook::FolderInfo> &folders, const QList<quint64> &chosen)
{
    // Sizes come from the file: summed wide and held at the largest number, so that no sum wraps
    // around to a small one that the disk seems to take.
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    __int128 bytes = 0;
    for (const Outlook::FolderInfo &f : folders)
        if (chosen.contains(f.id)) { // Base64 in lines of 76 makes attachments 37 % larger; each message gets a header
            bytes += __int128(qMax<qint64>(0, f.bytes)) * 7 / 5 + __int128(qMax(0, f.count)) * 2048;
            if (bytes >= most)
                return most;
        }
    return qint64(bytes);
}

Result ImportFolders(Outlook::Reader &reader, const QList<quint64> &folders, const QString &spoolFolder,
                     const std::atomic<bool> *cancel, const std::function<void(int, int)> &progress)
{
    Result result;
    MailImport::SpoolWriter writer(spoolFolder);
    qint64 counted = 0;
    for (const Outlook::FolderInfo &f : reader.folders())
        if (folders.contains(f.id))
            counted += qMax(0, f.count);
    const int total = int(qMin<qint64>(counted, std::numeric_limits<int>::max()));
    for (const Outlook::FolderInfo &f : reader.folders()) {
        if (!folders.contains(f.id))
            continue;
        const QString target = TargetFolderName(f.name);
        const bool complete = reader.forEachMail(
            f.id,
            [&](const Outlook::MailItem &mail) {
                if (cancel && cancel->load()) {
                    result.cancelled = true;
                    return false;
                }
                const QString path = writer.write(target, mail.message, result.written, mail.read);
                if (path.isEmpty()) {
                    result.error = QStringLiteral("Die Nachrichten konnten nicht in den temporären Ordner geschrieben "
                                                  "werden (%1).\nIst der Datenträger voll? Es wurde nichts importiert.")
                                       .arg(writer.error());
                    return false;
                }
                result.files << path;
                if (mail.read)
                    result.readFiles << QFileInfo(path).fileName();
                ++result.written;
                if (progress)
                    progress(result.written, qMax(total, result.written));
                return true;
            },
            &result.unreadable);
        if (!complete) {
            if (cancel && cancel->load())
                result.cancelled = true;
            // Stopped by the reader, not by us: the file is damaged, and what came before may be too.
            if (!result.cancelled && result.error.isEmpty() && !reader.failure().isEmpty())
                result.error = reader.failure() + QStringLiteral("\nEs wurde nichts aus dieser Datei importiert.");
            break;
        }
    }
    if (!result.error.isEmpty()) { // none of a failed run is filed: every folder stays as it was
        for (const QString &path : std::as_const(result.files))
            QFile::remove(path);
        result.files.clear();
        result.readFiles.clear();
        result.written = 0;
    }
    return result;
}

TOutlookImportThread::TOutlookImportThread(Platform::WindowHandle window, unsigned message, const QString &file,
                                           const QList<quint64> &folders, bool import,
                                           std::shared_ptr<std::atomic<bool>> cancel)
    : m_window(window), m_message(message), m_file(file), m_folders(folders), m_import(import), m_cancel(std::move(cancel))
{
}

void TOutlookImportThread::execute()
{
    Outlook::Limits limits;
    limits.cancel = m_cancel.get(); // "Abbrechen" ends a reader that is stuck in a damaged file
    Outlook::Reader reader(limits);
    QString error;
    const bool opened = reader.open(m_file, &error);
    if (!m_import) {
        auto list = std::make_shared<FolderList>();
        list->error = error;
        if (opened)
            list->folders = reader.folders();
        Platform::postMessage(m_window, m_message, FoldersRead, list);
        return;
    }
    auto result = std::make_shared<Result>();
    if (!opened) {
        result->error = error;
    } else {
        result->error = CheckSpace(SpaceNeeded(reader.folders(), m_folders));
        if (result->error.isEmpty())
            *result = ImportFolders(reader, m_folders, QString(), m_cancel.get(), [this](int done, int total) {
                Platform::postMessage(m_window, m_message, Progress, std::make_shared<ProgressInfo>(ProgressInfo{done, total}));
            });
    }
    Platform::postMessage(m_window, m_message, Finished, result);
}

} // namespace OutlookImport
