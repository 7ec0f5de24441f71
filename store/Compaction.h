#pragma once
// Compaction: a folder file rewritten with its live records only. The rewrite goes to a part file
// beside the folder file, is flushed and checked (record count and live-record count), and then takes
// the folder file's name in one rename; the old file stays whole until that moment.
#include <QList>
#include <QPair>
#include <QString>
#include <atomic>
#include <functional>

class TTreeNode;
class TFolderTree;
class TOrdnerData;

enum class CompactResult {
    Done,         // the folder file holds the live records only (or is gone when it was empty)
    Missing,      // no such file
    Inconsistent, // damaged records or a failed check: the folder file is unchanged
    Failed,       // writing or renaming failed: the folder file is unchanged
};

struct CompactOutcome
{
    CompactResult result = CompactResult::Missing;
    qint64 oldSize = 0;
    qint64 newSize = 0;
    qint64 copied = 0;
    QString error; // the reason of a failure, for the log
    // Damaged stretches between whole records are not copied: their bytes are kept in a private file
    // beside the folder file before it is replaced (empty when there were none).
    QString damagedCopy;
    qint64 damagedBytes = 0;
};

// Writes the given stretches of a folder file's bytes, one after the other, to a new private file beside
// it, named after the folder file and the time ("Ablage-beschaedigt-20261217-061502.dat"), flushed to
// disk. The file's path, or empty when it could not be written.
QString SaveDamagedBytes(const QString &folderFile, const uchar *data, const QList<QPair<qint64, qint64>> &stretches);

// Compacts one folder file; the check block of an ".msc" file is kept. No log, no message, no mark:
// the caller holds the folder's busy mark. progress(read, total) follows the old file.
CompactOutcome CompactFolderFile(const QString &path,
                                 const std::function<void(qint64, qint64)> &progress = {});

// Mail root + sFileName + ".msc" when that exists, else ".ms1".
QString GetNodeFileName(const TTreeNode *node);
// The live records of the node's folder file under its busy mark; -1 when there is no file.
int CountUnDeleteMails(TTreeNode *node);
// The sum of the text lengths of the deleted records, under the busy mark; 0 when reading fails.
qint64 DeletedMailsSize(TTreeNode *node);

// Compacts the node's folder under its busy mark, with the log lines; report: messages to the user.
// progress as above. True when the folder file was compacted.
bool CompressFile(TTreeNode *node, bool report, const std::function<void(qint64, qint64)> &progress = {});

// Every local folder file larger than thresholdMb megabytes, in tree order; errors are per folder.
// showFolder(node) is called before each compaction when given (the progress window's caption);
// progress as above, for each folder.
void CompressAllFiles(TFolderTree *tree, qint64 thresholdMb,
                      const std::function<void(TTreeNode *)> &showFolder = {},
                      const std::function<void(qint64, qint64)> &progress = {});

// The background run over a snapshot of the tree's nodes: every folder that is not selected, not an
// account folder and not the archived folders, whose deleted texts sum to more than thresholdKb
// kilobytes, is compacted without messages. isSelected is asked before a node is touched and again
// before its compaction (true skips it). Stops when keepRunning is cleared.
bool ExceedsCompactionThreshold(qint64 deletedBytes, qint64 thresholdKb);
void CompressFoldersOverThreshold(const QList<TTreeNode *> &nodes, qint64 thresholdKb,
                                  const std::function<bool(TTreeNode *)> &isSelected,
                                  const std::atomic<bool> &keepRunning);
