#pragma once
// Copying and moving records between two folder files in a worker thread (deleted messages into the
// deleted-items folder, selected messages into "Archivordner").
//
// Every job carries its own list of record positions, so a second job started while one runs neither
// joins nor empties the first. Both folders are resolved (and their passwords asked for) in the main
// thread before the worker starts; the worker never opens a dialog. The two busy marks are always
// taken in one fixed order, so two jobs between the same folders in opposite directions cannot block
// each other. When moving, a source record is marked deleted only after its copy is on disk, and the
// move keeps a journal (store/MoveJournal.h) from its first copy to its last mark, so that the next start
// finishes or undoes a move cut short.
#include "platform/WorkerThread.h"

#include <QString>
#include <atomic>
#include <functional>
#include <vector>

class TTreeNode;
class TOrdnerData;

// Copy jobs that have not ended; the main window does not close while it is above 0.
extern std::atomic<int> CopyThreadRunning;
// Record positions collected for the next job (main thread); the job takes them over when created.
extern std::vector<qint32> CopyMailPositions;

class TCopyToDeleteFolderThread : public Platform::WorkerThread
{
public:
    // Runs on the main thread at the end of a move, with the source positions that were marked deleted
    // (the caller takes their items out of its list); fewer than asked when copies failed, none when
    // nothing could be copied.
    using MovedHandler = std::function<void(const std::vector<qint32> &positions)>;

    // Main thread: resolves both folders (may ask for a folder password). Counts as a running job
    // from here to its end.
    TCopyToDeleteFolderThread(TTreeNode *source, TTreeNode *destination, std::vector<qint32> positions,
                              bool move = false, MovedHandler moved = {});
    // A copy of the records listed in CopyMailPositions, which it empties.
    TCopyToDeleteFolderThread(TTreeNode *source, TTreeNode *destination);
    ~TCopyToDeleteFolderThread() override;

    bool resolved() const { return m_resolved; }

protected:
    void execute() override;

private:
    struct Side
    {
        TTreeNode *node = nullptr;
        TOrdnerData *data = nullptr;
        QString path;
        bool encrypted = false;
        QString password;
    };
    Side m_source;
    Side m_destination;
    std::vector<qint32> m_positions;
    bool m_move;
    MovedHandler m_moved;
    bool m_resolved = false;
    quint64 m_sourceGeneration = 0;
    QString m_mailFolder; // where the move's journal goes
};

// Starts a copy (or, with move, a move) of the given records of source into destination; the
// positions in the order their copies are to be appended. Nothing starts for an empty list. 0.
int StartCopyThread(TTreeNode *source, TTreeNode *destination, bool move, std::vector<qint32> positions,
                    TCopyToDeleteFolderThread::MovedHandler moved = {});

// Collects the selected items of MailList for a copy or move and starts the copy job (CopySelected, run
// on the main thread). A move takes the items out of the list once their copies are on disk, and the
// last of them can be undone like a deletion.
class TMyCopyThread : public Platform::WorkerThread
{
public:
    TMyCopyThread(TTreeNode *source, TTreeNode *destination, bool move); // counts as a running job
    ~TMyCopyThread() override;

protected:
    void execute() override;

private:
    TTreeNode *m_source;
    TTreeNode *m_destination;
    bool m_move;
};
// Main thread: starts a job for the selected items' positions, last item first; false when none qualified.
bool CopySelected(TTreeNode *source, TTreeNode *destination, bool move);
// The selected items of MailList, through a TMyCopyThread. 0.
int StartCopyThread(TTreeNode *source, TTreeNode *destination, bool move);
