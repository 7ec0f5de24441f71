#pragma once
// Rewriting a whole folder file without ever putting mail at risk: the new file is written beside the
// old one as "<file>.part", flushed to disk, read back and checked, and only then renamed over the
// folder's name in one step. A conversion between the plain and the encrypted form first renames the
// old file to "<file>.old", so that after a crash exactly one of the two forms counts.
//
// States a crash can leave, and how RecoverFolderLeftovers resolves them at start:
//   "<f>.part" alone               unfinished new file; the old file is intact: the part is deleted.
//   "<f>.old" and the other form   the conversion had finished: the old file is deleted.
//   "<f>.old" without it           the conversion had not finished: the old file is put back.
#include <QString>
#include <QStringList>
#include <functional>

class QFile;
class TOrdnerData;

namespace FolderRewrite {

inline const QString PartSuffix = QStringLiteral(".part");
inline const QString OldSuffix = QStringLiteral(".old");

// The bytes before the first record: the password check block of an encrypted (".msc") file.
int HeaderSize(const QString &folderFile);

// The result of walking a folder file record by record.
struct Scan
{
    bool opened = false;
    bool consistent = true;    // every record is whole (both markers, inside the file), none past 2 GB
    qint64 records = 0;
    qint64 live = 0;           // records whose deleted byte is 0
    qint64 deletedBytes = 0;   // sum of the text lengths of the deleted records
    qint64 size = 0;
    qint64 badPosition = -1;   // where the first damaged data lies
};
// Counts the whole records; a damaged one is passed over (the count goes on behind it).
Scan ScanFolderFile(const QString &path);

// Flushes the file's data to the disk.
bool SyncFile(QFile &file);
// Makes a rename inside the folder durable.
void SyncFolderOf(const QString &path);

// Renames the checked part file over the target in one step, then makes the rename durable.
bool CommitPart(const QString &part, const QString &target);

// Resolves what an interrupted rewrite left in the mail folder; returns a line for every file it
// touched (for the log).
QStringList RecoverFolderLeftovers(const QString &mailRoot);
// The same for the files of one folder (base path without extension); false when a leftover could
// not be resolved, in which case no rewrite of that folder may start.
bool RecoverFolderLeftoversOf(const QString &basePath, QStringList *log = nullptr);

// The bytes of damaged stretches of a folder file, kept unchanged in a private file beside it
// ("<file>.damaged", numbered when the name is taken) when a rewrite passes them over, so that
// nothing is lost and the user can be told where they are. The file is made at the first stretch.
class DamagedBytesFile
{
public:
    // The bytes go to "<folder file>.damaged" (numbered when taken), or to the name given.
    explicit DamagedBytesFile(const QString &folderFile, const QString &name = QString())
        : m_folderFile(folderFile), m_name(name)
    {
    }
    ~DamagedBytesFile();
    DamagedBytesFile(const DamagedBytesFile &) = delete;
    DamagedBytesFile &operator=(const DamagedBytesFile &) = delete;
    bool keep(const char *data, qint64 size);
    // Makes the kept bytes durable; false when they could not be written.
    bool finish();
    // Removes what was kept (the rewrite failed and the folder file stays as it was).
    void discard();
    qint64 stretches() const { return m_stretches; }
    QString path() const;

private:
    QString m_folderFile;
    QString m_name;
    QFile *m_file = nullptr;
    qint64 m_stretches = 0;
    bool m_failed = false;
};

} // namespace FolderRewrite

// After a folder file was written anew: its generation advances (stale positions are refused) and its
// index, loaded or only on disk, is rebuilt (keeping the marks) or made anew (RenewFolderIndexFile). A
// handler, when installed (tests), replaces the index work.
using FolderRewrittenHandler = std::function<void(TOrdnerData *data, bool keepMarks)>;
void SetFolderRewrittenHandler(FolderRewrittenHandler handler);
void FolderFileRewritten(TOrdnerData *data, bool keepMarks);
