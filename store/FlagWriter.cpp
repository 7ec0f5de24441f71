/*
 * Writes a batch of status bytes through WriteMailFlags, at once when it is small and otherwise on
 * a worker thread. The worker notes the folder's generation when it is created and compares it
 * under the folder lock before it writes.
 */
#include "store/FlagWriter.h"

#include "platform/WorkerThread.h"
#include "store/CopyThreads.h"
#include "store/OrdnerFile.h"

namespace {

class TFlagWriterThread : public Platform::WorkerThread
{
public:
    TFlagWriterThread(TOrdnerData *node, std::vector<TWriteFlagRec> flags, bool indexSet)
        : m_node(node), m_flags(std::move(flags)), m_indexSet(indexSet), m_generation(FolderGeneration(node))
    {
        // Counted here and not in execute(), so the job is seen as running before the thread has
        // begun.
        ++CopyThreadRunning;
    }
    ~TFlagWriterThread() override { --CopyThreadRunning; }

protected:
    void execute() override
    {
        OrdnerLock mark(m_node); // taken again inside: one holder, no gap for a rewrite
        if (FolderGeneration(m_node) != m_generation)
            return;
        WriteMailFlags(m_node, m_flags, m_indexSet);
    }

private:
    TOrdnerData *m_node;
    std::vector<TWriteFlagRec> m_flags;
    bool m_indexSet;
    quint64 m_generation;
};

} // namespace

void WriteMailFlagsSoon(TOrdnerData *node, std::vector<TWriteFlagRec> flags, bool indexSet)
{
    if (!node || flags.empty())
        return;
    // 999 flags are written before the call returns; 1000 go to the worker.
    if (flags.size() < kBackgroundFlagWrites) {
        WriteMailFlags(node, flags, indexSet);
        return;
    }
    Platform::WorkerThread::startNew<TFlagWriterThread>(node, std::move(flags), indexSet);
}
