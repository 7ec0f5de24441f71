#pragma once
// The background compaction: once per program run, a few seconds after the start, every local folder
// whose deleted messages exceed the set size is compacted, without windows or messages. The main window
// starts it and, when it closes meanwhile, stops it between two folders and waits for its end.
#include "platform/WindowMessages.h"
#include "platform/WorkerThread.h"

#include <QList>
#include <atomic>
#include <mutex>

class TFolderTree;
class TTreeNode;

// Set while the thread exists; clearing it ends the thread at the next folder.
extern std::atomic<bool> CompressThreadRunning;
// Set when the thread has ended; the thread then is not started again in this run.
extern std::atomic<bool> CompressThreadDone;

class TfmXEToolsCompressThread : public Platform::WorkerThread
{
public:
    // Frees itself when it ends. startDelayMs is the pause before the first folder.
    TfmXEToolsCompressThread(Platform::WindowHandle mainWindow, qint64 thresholdKb, TFolderTree *tree,
                             int startDelayMs = 5000);
    ~TfmXEToolsCompressThread() override;

protected:
    void execute() override;

private:
    // Both run on the main thread: the tree belongs to it.
    QList<TTreeNode *> nodesInTreeOrder();
    bool selectedOrGone(TTreeNode *node);

    Platform::WindowHandle m_mainWindow;
    qint64 m_thresholdKb;
    TFolderTree *m_tree;
    int m_startDelayMs;
    std::mutex m_lock;
};

// Starts the thread when "Compress_kb_active" is set and it has not run yet in this program run.
bool StartBackgroundCompaction(Platform::WindowHandle mainWindow, TFolderTree *tree, int startDelayMs = 5000);
// At closing: lets a running compaction end its folder, then waits for the thread, handling window
// messages meanwhile (the thread asks the main thread about the tree).
void StopBackgroundCompaction();
