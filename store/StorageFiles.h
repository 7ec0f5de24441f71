#pragma once
// Storage files: single messages of a folder set aside in "<folder file base>.mbx" of a storage
// directory, and read back into a folder later. Only messages that are in the synced file may be
// offered for removal from the folder.
#include <QList>
#include <QSet>
#include <QString>
#include <functional>

class TOrdnerData;
class TTreeNode;

namespace StorageFiles {

using Progress = std::function<void(int done, int total)>;

// The mail folder's "storage" sub folder (created when missing), with a trailing delimiter.
QString DefaultStorageDir();
QString StorageFileOf(const QString &dir, const TOrdnerData *data);

// The ids of the messages in a storage file.
QSet<QString> LoadStorageIds(const QString &path);

struct WriteResult
{
    int written = 0;
    bool failed = false;
    QString error;
    QList<qint32> removable; // positions whose message is in the file (written now or before)
    quint64 generation = 0;  // the folder's generation those positions belong to
};
// Appends the messages at positions of the node's folder that are not in ids.
WriteResult WriteStorageFile(TTreeNode *node, const QList<qint32> &positions, const QString &storageFile,
                             const QSet<QString> &ids, const Progress &progress = {});

// After a good write: asks "Die Nachrichten wurden erfolgreich ... entfernen?" and on Yes marks the
// removable messages deleted. Returns how many were removed. A failed write shows its error instead.
int OfferRemoval(TTreeNode *node, const WriteResult &result, const QString &storageFile);
// Its two steps for a caller that removes the messages itself: the error or the question (true on Yes),
// and whether the positions still name the folder's messages (else says so).
bool AskRemoval(TTreeNode *node, const WriteResult &result, const QString &storageFile);
bool StillTheWrittenFolder(TTreeNode *node, const WriteResult &result);

struct StorageEntry
{
    QString caption;  // the folder name of the first separator
    QString fileName;
};
QList<StorageEntry> ListStorageFiles(const QString &dir);

struct RestoreResult
{
    int count = 0;
    bool limitReached = false;
    QString error;
};
// Appends every message of the file to the target folder (status 8 with attachments, else 0); stops
// with a message at the folder file's size limit. The file is not changed.
RestoreResult RestoreStorageFile(const QString &path, TOrdnerData *target);

} // namespace StorageFiles
