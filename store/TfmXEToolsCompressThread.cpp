/*
 * Runs one compaction pass over the folder tree on a worker thread. StartBackgroundCompaction
 * creates the thread; execute waits out the delay, fetches the node list and hands it to
 * CompressFoldersOverThreshold with a callback that picks folders to skip. Tree access goes
 * through synchronize to the main thread, so StopBackgroundCompaction has to wait in a way that
 * still serves those calls. CompressThreadRunning doubles as the stop request.
 */
#include "store/TfmXEToolsCompressThread.h"

#include "core/FolderTree.h"
#include "core/UnitStates.h"
#include "store/Compaction.h"

#include <chrono>
#include <thread>

std::atomic<bool> CompressThreadRunning{false};
std::atomic<bool> CompressThreadDone{false};

namespace {
Platform::WorkerWatch compressWatch; // main thread only
} // namespace

TfmXEToolsCompressThread::TfmXEToolsCompressThread(Platform::WindowHandle mainWindow, qint64 thresholdKb,
                                                   TFolderTree *tree, int startDelayMs)
    : m_mainWindow(mainWindow), m_thresholdKb(thresholdKb), m_tree(tree), m_startDelayMs(startDelayMs)
{
    // Set here and not in execute, so that a second start is refused even before the new thread
    // gets to run.
    CompressThreadRunning = true;
}

TfmXEToolsCompressThread::~TfmXEToolsCompressThread()
{
    CompressThreadRunning = false;
    CompressThreadDone = true;
}

void TfmXEToolsCompressThread::execute()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    // The pause is cut short when the program closes meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_startDelayMs);
    // The delay is slept in slices of 50 ms, so a stop request is noticed within about one slice
    // and not after the full delay.
    while (std::chrono::steady_clock::now() < until) {
        if (!CompressThreadRunning || isTerminated())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!CompressThreadRunning || !m_tree)
        return;
    QList<TTreeNode *> nodes;
    synchronize([&] { nodes = nodesInTreeOrder(); });
    CompressFoldersOverThreshold(
        nodes, m_thresholdKb,
        [this](TTreeNode *node) {
            // The compaction loop watches only the flag, so a termination request is passed on
            // through it.
            if (isTerminated())
                CompressThreadRunning = false;
            bool skip = true;
            synchronize([&] { skip = selectedOrGone(node); });
            return skip;
        },
        CompressThreadRunning);
}

QList<TTreeNode *> TfmXEToolsCompressThread::nodesInTreeOrder()
{
    QList<TTreeNode *> nodes;
    for (TTreeNode *node = m_tree->getFirstNode(); node; node = node->getNext())
        nodes.append(node);
    return nodes;
}

bool TfmXEToolsCompressThread::selectedOrGone(TTreeNode *node)
{
    // The pointer is only compared, here and below, since the node behind it may be gone already.
    if (m_tree->selected() == node)
        return true;
    // A folder deleted since the list was taken is skipped, never touched.
    for (TTreeNode *n = m_tree->getFirstNode(); n; n = n->getNext())
        if (n == node)
            return false;
    return true;
}

bool StartBackgroundCompaction(Platform::WindowHandle mainWindow, TFolderTree *tree, int startDelayMs)
{
    if (!States.Compress_kb_active || CompressThreadDone || CompressThreadRunning)
        return false;
    auto *thread = new TfmXEToolsCompressThread(mainWindow, States.Compress_kb, tree, startDelayMs);
    // The watch is taken before the start: the thread frees itself when it ends, so the pointer
    // may be dead right after start().
    compressWatch = thread->watch();
    thread->start();
    return true;
}

void StopBackgroundCompaction()
{
    if (!compressWatch.isValid())
        return;
    // The flag must fall before the wait, or the wait would last for the whole remaining run.
    CompressThreadRunning = false;
    compressWatch.waitFor();
    compressWatch = {};
}
