#pragma once
// Every flush to the disk goes through here, so the count of barriers can be checked: receiving and
// filing make a whole batch durable with one barrier, never one per message.
#include <QByteArrayView>
#include <QIODevice>
#include <QList>
#include <QStringList>
#include <QString>
#include <QtGlobal>

#include <sys/uio.h>
#include <vector>

namespace Platform {

// fsync of an open descriptor. False on an error.
bool syncDescriptor(int fd);
// fdatasync of an open descriptor: the data and what is needed to read it back (the size of an
// appended file), without the time stamps. False on an error.
bool syncDescriptorData(int fd);
// Starts writing a range of a file to the disk and returns without waiting: a later barrier then
// has less left to wait for. No barrier itself (nothing is durable by it), so not counted.
void startWriteback(int fd, qint64 offset, qint64 length);
// fsync of a file by path.
bool syncFilePath(const QString &path);
// fsync of a folder, which makes its entries (new names, renames, removals) durable.
bool syncFolder(const QString &folder);
// One barrier for everything written to the file system the path lies on (syncfs); falls back to a
// global sync where syncfs is missing.
bool syncFileSystemOf(const QString &path);
// One round of barriers for the files a step wrote: each file's data (fdatasync; a file that is not
// there is skipped) and each folder that holds one of them (fsync, each folder once), so that new names
// and renames are durable too; the barriers wait side by side, each on a thread of its own. Nothing else
// on the disk is waited for. False when a barrier failed (errno set).
bool syncFilesAndFolders(const QStringList &files);

// The most one read or write call of the functions below moves. This kernel takes a thread that is
// inside a system call off its core only where the call itself yields: one call that copies tens of
// megabytes into or out of the page cache keeps a window's thread queued behind it on that core for
// hundreds of milliseconds on a busy machine; between calls it is taken off at once.
inline constexpr qint64 kBytesPerCall = 1 << 20;

// Reads up to size bytes into data in calls of at most kBytesPerCall; what was read (less at the end of
// the device or on an error).
qint64 readBlocks(QIODevice &device, char *data, qint64 size);
// QIODevice::readAll of a file in calls of at most kBytesPerCall.
QByteArray readAllBlocks(QIODevice &device);

// Writes all bytes at the descriptor's offset (short writes and EINTR taken care of), in calls of at most
// kBytesPerCall. False on an error; what was written so far stays.
bool writeWhole(int fd, const char *data, qint64 size);

// Writes the pieces one after another from offset (pwritev of at most kBytesPerCall a call; short writes
// and EINTR taken care of).
// False on an error, with errno set; what was written so far stays.
bool writeWholeAt(int fd, const QList<QByteArrayView> &pieces, qint64 offset);
// The same for vectors, at the offset or, with -1, where the descriptor stands; the vectors are used up.
bool writeWholeVectors(int fd, std::vector<iovec> &vectors, qint64 offset = -1);

// The reason a write failed, in German, for a message that names the file (a full disk, a size limit,
// no right to write, or the system's own text).
QString writeErrorText(int error);

// Barriers issued in this process so far (each call above counts one).
quint64 syncCount();
// Of these, the barriers for a whole file system (syncFileSystemOf).
quint64 fileSystemSyncCount();

} // namespace Platform
