#pragma once
// Folder synchronisation: copies the messages of chosen folder files of a source mail folder into the
// folder files of the same name in a destination mail folder, only those the destination does not
// hold yet (by Message-ID, or by header hash for a message without one). Never deletes, never copies
// back. When the destination is the live mail folder, a folder the tree holds is appended to through
// the store, under its busy mark and with its index kept up to date. Main thread; window messages are
// processed between records so that the run can be cancelled.
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

struct TSync
{
    QString HashId; // set only when the message has no Message-ID
    QString MsgId;
    qint32 Position = -1;
};
using TSyncList = std::vector<TSync>;

// The keys of the live records of a folder file (empty when it does not exist), read with the store's
// checked record walk: a damaged record hides only itself. Records that do not parse are left out.
TSyncList ReadSyncKeys(const QString &folderFile, const std::atomic<bool> *cancel = nullptr,
                       const std::function<void()> &processEvents = {});
// Removes every source key that a destination key matches (both compares ignore case).
void DropKnownRecords(TSyncList &source, const TSyncList &destination);

class TFolderSync
{
public:
    QStringList SourceFiles; // full paths of the chosen ".ms1" files
    QString DestFolder;
    std::atomic<bool> Cancel{false};
    // "neu angelegt" question for a file the destination lacks: mrYes, mrNo or mrCancel.
    std::function<int(const QString &fileName)> AskCreate;
    // One report line per folder.
    std::function<void(const QString &line)> Report;
    std::function<void()> ProcessEvents;

    // Runs the synchronisation; false (with the reason) when an error ended it.
    bool Run(QString *error = nullptr);
    // Copies the records of the keys from the source file to the end of the destination file; the
    // number really stored, or -1 (with the reason) when a file could not be opened or written.
    int CopyMissingRecords(const QString &sourceFile, const TSyncList &keys, const QString &destFile,
                           QString *error);

private:
    bool liveDestination() const;
};
