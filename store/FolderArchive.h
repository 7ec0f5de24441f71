#pragma once
// Folder archives: each local folder appended to "<folder file base>.mbx" in an archive directory,
// with "Tolvar Archive.ini" naming the folders and "Tolvar Archive.txt" keeping the protocol of all
// runs; and the way back, an archive file turned into a folder file of its own.
//
// A message leaves its source folder only after the archive file holding it was synced and closed
// without error; a failed write cuts the archive file back to where this run began.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

class TOrdnerData;
class TTreeNode;

namespace FolderArchive {

inline const QString IniName = QStringLiteral("Tolvar Archive.ini");
inline const QString ProtocolName = QStringLiteral("Tolvar Archive.txt");
inline const QString IniSection = QStringLiteral("FOLDER");

// done of total messages; called between messages.
using Progress = std::function<void(int done, int total)>;

// The archive file of a folder in dir (dir ends with a delimiter or not).
QString ArchiveFileOf(const QString &dir, const TOrdnerData *data);

// The ids of the messages already in an archive file; reading stops when abort is set.
QSet<QString> LoadArchivedIds(const QString &mbxPath, const std::atomic<bool> *abort = nullptr);

struct FolderResult
{
    int written = 0;
    bool aborted = false;
    bool failed = false;     // the archive file could not be written: nothing was removed
    QString error;
    QStringList unreadable;  // subjects of messages whose record could not be read
    int removed = 0;         // messages marked deleted in the source folder
    bool skipped = false;    // an encrypted folder without its password: nothing written (error says so)
    quint64 generation = 0;  // the folder's generation the positions belong to
};

// Appends the folder's messages that are not in ids (not deleted, with a stored copy) to its archive
// file in dir; with removeFromSource (ignored for the outbox and drafts) marks them deleted in the
// folder afterwards and asks the main window to list the folder again.
// With deferredRemoval the positions to remove are handed back instead (a disc archive removes them
// only after the burn succeeded, through RemoveArchived).
FolderResult ArchiveFolder(TTreeNode *node, const QString &dir, const QSet<QString> &ids, bool removeFromSource,
                           const Progress &progress = {}, const std::atomic<bool> *abort = nullptr,
                           QList<qint32> *deferredRemoval = nullptr);
// Marks the archived messages deleted and has the main window list the folder again; the count.
// Nothing is removed when the folder was rewritten since its generation was taken (the positions
// would name other messages).
int RemoveArchived(TTreeNode *node, const QList<qint32> &positions, quint64 generation);

// Names the folder in the archive's ini file.
bool RecordFolderName(const QString &dir, const QString &baseName, const QString &displayName);
// Adds a run's protocol text to "Tolvar Archive.txt" (written anew through a temporary file).
bool AppendProtocol(const QString &dir, const QString &text);

// One archive file of a directory, as the restore lists it.
struct ArchiveEntry
{
    QString caption;  // the folder's name from the ini file, else the file name
    QString fileName;
    qint64 size = 0;
};
QList<ArchiveEntry> ListArchiveFiles(const QString &dir);

struct RestoreResult
{
    int count = 0;       // messages written
    int unread = 0;      // of them with status 0
    bool limitReached = false; // the folder file reached its size limit; the rest was not restored
    QString error;
};
// Writes every message of the archive file as a record of folderFile (appended; created when
// missing), with the status of its separator and the attachment bit when it has attachments.
RestoreResult RestoreArchiveFile(const QString &mbxPath, const QString &folderFile,
                                 const std::atomic<bool> *abort = nullptr);
// The restore of one archive file as the wizard does it: a new folder file "_ARCHIVE_<name>.ms1" in
// the mail folder (numbered when taken) registered for deletion at the end, and a node for it below
// parent captioned caption. Shows a message when the size limit stopped it. Null when nothing was made.
TTreeNode *RestoreArchiveToNode(TTreeNode *parent, const QString &caption, const QString &mbxPath,
                                RestoreResult *result = nullptr, const std::atomic<bool> *abort = nullptr);

} // namespace FolderArchive
