#pragma once
// The journal of a running move between two folder files, so that a move cut short by a crash is
// finished or undone at the next start instead of leaving its messages in both folders.
//
// One file a job in the mail folder, "move-<pid>-<n>.mvj", text lines:
//   Tolvar move 1
//   source <folder file, relative to the mail folder>
//   target <folder file, likewise>
//   inodes <source inode> <target inode>
//   target-length <the target's length before the copies>
//   records <how many records the job copies at most>
//   begun
// and once every copy is on disk (after the target's barrier, before the first original is marked):
//   <source position> <source text length> <copy position>     one line a copy
//   copied <number of those lines>
// The job removes the file after the marks. At the next start a journal without a whole "copied"
// section has its copies cut off the target; one with it has the rest of its originals marked deleted.
// Each side is touched only while it is still the same file (inode) and holds what the journal says
// (whole records at the named places); otherwise the journal is dropped and both copies stay.
#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

class MoveJournal
{
public:
    struct Copy
    {
        qint32 source;       // the original's position
        qint32 sourceLength; // its text length N
        qint32 copy;         // the copy's position in the target
    };

    // Writes the journal before the first copy; null when it cannot be written. Both folder files must
    // lie in mailFolder (applies()).
    static std::unique_ptr<MoveJournal> begin(const QString &mailFolder, const QString &sourcePath, int sourceFd,
                                              const QString &targetPath, int targetFd, qint64 targetLength,
                                              qint64 records);
    // Whether a move between the two files can be journalled (both inside the mail folder).
    static bool applies(const QString &mailFolder, const QString &sourcePath, const QString &targetPath);
    ~MoveJournal(); // removes the file: a job that ends, also early, leaves nothing to recover
    MoveJournal(const MoveJournal &) = delete;
    MoveJournal &operator=(const MoveJournal &) = delete;

    // After the copies' barrier: the list of copies and the phase, durable (one barrier) before any
    // original is marked. False when that failed: then no original may be marked.
    bool copied(const std::vector<Copy> &copies);
    const QString &path() const { return m_path; }

private:
    MoveJournal(QString path, int fd);
    QString m_path;
    int m_fd;
};

// What the start's recovery did.
struct MoveRecovery
{
    int journals = 0;   // journals found and removed
    int undone = 0;     // moves whose copies were cut off their target
    int finished = 0;   // moves whose remaining originals were marked deleted
    int left = 0;       // journals dropped with both sides left as they were (a side changed meanwhile)
    qint64 marked = 0;  // originals marked deleted by the recovery
};

// Start-up, before any folder of the mail folder is opened: finishes or undoes the moves whose journals
// lie in mailFolder, fixes their index files and removes the journals. Journals of jobs running in this
// process are left alone.
MoveRecovery RecoverMoveJournals(const QString &mailFolder);
