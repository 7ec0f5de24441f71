#pragma once
// Outlook data files (".pst", and ".ost" as far as the reader library reads them): the folder list
// with the message counts the file keeps, and each mail of a folder as a message of its own, built
// from the properties the file holds (its transport header where it has one, the text and HTML
// bodies, the attachments byte for byte) with its read state.
//
// The reading library is not hardened against damaged files: the file is read in a process of its own
// (tolvar-outlook-reader beside the program, store/outlookreader/), bounded in memory and in the time
// it may stay silent. A crash, a hang or runaway memory there ends that process only; the reader then
// reports the file as damaged. Messages come over one by one, never the whole file at once. The
// process also ends with the thread that opened the reader: open and read in the same thread.
#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace Outlook {

struct FolderInfo
{
    quint64 id = 0;
    QString name;  // without control characters, as in path
    QString path;  // the names from the top, joined by "/"
    int depth = 0; // 0 for a folder at the top
    int count = 0; // the number of items the file counts in it
    qint64 bytes = 0; // what its items (with their attachments) take in the file, from its descriptors
};

struct MailItem
{
    QByteArray message; // CR LF lines
    bool read = false;
};

// Why a file cannot be read, as a German text for the user; empty when the header looks readable.
// Checks the kind of file, its format version, its cipher and whether it is complete.
QString CheckFile(const QString &path);

// The bounds of the reader process.
struct Limits
{
    QString program;              // empty: tolvar-outlook-reader beside the program
    int silenceSeconds = 120;     // the longest wait for the next frame (the folder list, one message)
    // The whole run, from the reader's start to its last message; 0: ten minutes and a second for
    // each 256 KB of the file, far more than reading it takes, but an end for a reader that drips.
    qint64 runSeconds = 0;
    int maxFolders = 100000;           // folders in the list
    qint64 maxFolderBytes = 64 << 20;  // what the folder list holds in memory
    quint64 memoryBytes = 3ull << 30; // its address space
    const std::atomic<bool> *cancel = nullptr; // set: the process is ended at once, without a failure
};

class Reader
{
public:
    explicit Reader(const Limits &limits = Limits());
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // Opens the file and reads its folder list; false with a German text in error (empty when cancelled).
    bool open(const QString &path, QString *error);
    const QList<FolderInfo> &folders() const;

    // Calls fn for every mail of the folder, in the file's order, until it returns false. Items that
    // cannot be read are counted in unreadable. Returns false when fn stopped it or the reader failed
    // (failure() then says why); the reader is closed after either.
    bool forEachMail(quint64 folderId, const std::function<bool(const MailItem &)> &fn, int *unreadable = nullptr);

    // Why the reader process ended before its work was done (a damaged file), as a German text; empty
    // while it works.
    QString failure() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace Outlook
