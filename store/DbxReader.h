#pragma once
// Reader of the older mail program's ".dbx" files: the folder list of "folders.dbx" and the message
// entries and texts of a folder file. The files are outside input: every count, length and offset is
// checked against the file and the object that holds it, every chain and tree is walked with a
// visited set and a bound, and a text without its NUL end stops at its object's end.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>

namespace Dbx {

struct FolderInfo // Toe5_FolderInfo
{
    quint32 id = 0;        // field 0x80
    quint32 parentId = 0;  // field 0x81
    QString name;          // field 0x02
    QString fileName;      // field 0x03, reduced to a plain file name
};

struct MessageInfo // Toe5_MessageInfo
{
    quint32 index = 0;     // 0x80
    quint32 flags = 0;     // 0x01 (three bytes) or 0x81
    QString text1B, text1A;
    QString messageId;     // 0x07
    qint64 date = 0;       // 0x02, file time
    qint64 received = 0;   // 0x12, file time
    QString subject;       // 0x08
    QString senderName;    // 0x0D
    QString text09;
    QString recipient;     // 0x13
    QString text0E, text0A, text0B;
    quint32 size = 0;      // 0x91
    quint32 address = 0;   // 0x04 (in the data area) or 0x84
    quint32 objectOffset = 0;
};

struct Limits
{
    int maxNodes = 1 << 20;    // index nodes walked
    int maxEntries = 1 << 20;  // entries read
};

// Reads the entries of an index file in index order: folder objects for folders = true, else
// message objects. False with an error text when the file cannot be opened or read.
bool ReadIndex(const QString &path, bool folders, QList<FolderInfo> *folderList, QList<MessageInfo> *messageList,
               QString *error = nullptr, const Limits &limits = {});

// The message text from its first block at address; each block is read once. progress(position of
// the next block, file size) is called after every block; cancel stops between blocks.
using BlockProgress = std::function<void(qint64 next, qint64 fileSize)>;
QByteArray ReadMessage(const QString &path, qint64 address, const std::atomic<bool> *cancel = nullptr,
                       const BlockProgress &progress = {}, QString *error = nullptr);

// A file time (100 ns since 1601) as a local date-time; invalid for 0 and out-of-range values.
QDateTime FileTimeToLocalDateTime(qint64 fileTime);

// A name from the file as a plain file name inside the store folder: its last path component, empty
// for "", "." and "..".
QString SafeDbxFileName(const QString &name);

} // namespace Dbx
