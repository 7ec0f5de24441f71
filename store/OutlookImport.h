#pragma once
// The import of an Outlook data file: the chosen folders' mails written as import spool files for the
// local folders "Outlook " + folder name, which StoreImportFiles files afterwards. The file is read in a
// worker that reports to a window by messages, so the window stays alive on large files.
#include "platform/WorkerThread.h"
#include "store/OutlookReader.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

namespace OutlookImport {

QString TargetFolderName(const QString &sourceFolder); // "Outlook " + name

struct Result
{
    int written = 0;
    int unreadable = 0; // items the file holds but that could not be read
    bool cancelled = false;
    QString error;         // set: nothing of this run is left to be filed
    QStringList files;     // the spool files written, in order
    QStringList readFiles; // the names (without folder) of those whose message was read in the file
};

// Free space for a run that writes about bytes (spool files, then the folder files): a German text
// when the disk holding the temp folder or the mail folder has too little, else empty.
QString CheckSpace(qint64 bytes);
// What importing the chosen folders writes, about, from the sizes of their items in the file.
qint64 SpaceNeeded(const QList<Outlook::FolderInfo> &folders, const QList<quint64> &chosen);

// Writes every mail of the folders (ids of Reader::folders) as a spool file into spoolFolder (empty:
// the private temp folder). Stops between messages when cancel is set; whole messages only. On a
// write failure, or when the reader fails on a damaged file, the files of this run are removed again
// and error says why: nothing of the file is filed. progress(done, total).
Result ImportFolders(Outlook::Reader &reader, const QList<quint64> &folders, const QString &spoolFolder,
                     const std::atomic<bool> *cancel, const std::function<void(int, int)> &progress = {});

// What the worker reports: WParam is the kind, LParam a shared_ptr of the record below.
enum Report : quintptr { FoldersRead = 1, Progress = 2, Finished = 3 };
struct FolderList
{
    QString error;
    QList<Outlook::FolderInfo> folders;
};
struct ProgressInfo
{
    int done = 0;
    int total = 0;
};

// Lists the file's folders (folders empty) or imports them; reports to window under message.
class TOutlookImportThread : public Platform::WorkerThread
{
public:
    TOutlookImportThread(Platform::WindowHandle window, unsigned message, const QString &file,
                         const QList<quint64> &folders, bool import, std::shared_ptr<std::atomic<bool>> cancel);

protected:
    void execute() override;

private:
    Platform::WindowHandle m_window;
    unsigned m_message;
    QString m_file;
    QList<quint64> m_folders;
    bool m_import;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};

} // namespace OutlookImport
