#include "store/OutlookImport.h"

#include "core/UnitMainIni.h"
#include "platform/Folders.h"
#include "store/MailImport.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

namespace OutlookImport {

QString TargetFolderName(const QString &sourceFolder)
{
    return QStringLiteral("Outlook ") + sourceFolder;
}

QString CheckSpace(qint64 bytes)
{
    // The spool files are written first; the filing removes them batch by batch while the folder files
    // grow, so each disk needs about the run's size once, with a tenth to spare.
    const qint64 needed = bytes + bytes / 10;
    for (const QString &place : {Platform::privateTempFolder(), GetMailRootFolder()}) {
        const QStorageInfo disk(place.isEmpty() ? QStringLiteral("/") : place);
        if (!disk.isValid())
            continue;
        const qint64 free = disk.bytesAvailable();
        if (free >= 0 && free < needed)
            return QStringLiteral("Auf dem Datenträger ist nicht genug Platz für den Import.\n"
                                  "Benötigt werden etwa %1 MB, frei sind %2 MB.")
                .arg((needed + 999999) / 1000000)
                .arg(free / 1000000);
    }
    return {};
}

Result ImportFolders(Outlook::Reader &reader, const QList<quint64> &folders, const QString &spoolFolder,
                     const std::atomic<bool> *cancel, const std::function<void(int, int)> &progress)
{
    Result result;
    MailImport::SpoolWriter writer(spoolFolder);
    int total = 0;
    for (const Outlook::FolderInfo &f : reader.folders())
        if (folders.contains(f.id))
            total += f.count;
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
        if (!complete)
            break;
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
    Outlook::Reader reader;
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
        qint64 share = QFileInfo(m_file).size();
        int all = 0, chosen = 0;
        for (const Outlook::FolderInfo &f : reader.folders()) {
            all += f.count;
            if (m_folders.contains(f.id))
                chosen += f.count;
        }
        if (all > 0)
            share = share * chosen / all;
        // Base64 makes attachments a third larger than the file holds them.
        result->error = CheckSpace(share + share / 2);
        if (result->error.isEmpty())
            *result = ImportFolders(reader, m_folders, QString(), m_cancel.get(), [this](int done, int total) {
                Platform::postMessage(m_window, m_message, Progress, std::make_shared<ProgressInfo>(ProgressInfo{done, total}));
            });
    }
    Platform::postMessage(m_window, m_message, Finished, result);
}

} // namespace OutlookImport
