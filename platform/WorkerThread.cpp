#include "platform/WorkerThread.h"

#include <QtGlobal>

#include <condition_variable>
#include <exception>
#include <mutex>

namespace Platform {

namespace Detail {
struct WorkerState
{
    std::atomic<bool> terminated{false};
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;

    bool isFinished()
    {
        std::lock_guard lock(mutex);
        return finished;
    }
    void finish()
    {
        {
            std::lock_guard lock(mutex);
            finished = true;
        }
        ended.notify_all();
    }
};
} // namespace Detail

bool WorkerWatch::isFinished() const
{
    return m_state && m_state->isFinished();
}

void WorkerWatch::terminate() const
{
    if (m_state)
        m_state->terminated = true;
}

bool WorkerWatch::waitFor(int timeoutMs) const
{
    if (!m_state)
        return true;
    const std::shared_ptr<Detail::WorkerState> state = m_state;
    return waitWithMessages([state] { return state->isFinished(); }, timeoutMs);
}

WorkerThread::WorkerThread()
    : m_state(std::make_shared<Detail::WorkerState>())
{
}

WorkerThread::~WorkerThread()
{
    // Only a worker that does not free itself has a thread to join here; its owner should have waited
    // with messages flowing. Joining a running one would wait without them, so ask it to stop first.
    if (m_thread.joinable()) {
        m_state->terminated = true;
        if (!m_state->isFinished())
            waitFor();
        m_thread.join();
    }
}

void WorkerThread::start()
{
    if (m_started)
        return;
    m_started = true;
    // Nothing of this object may be touched after the thread exists: it may already have freed itself.
    const bool freesItself = m_freeOnTerminate;
    std::thread thread(&WorkerThread::threadMain, this, m_state);
    if (freesItself)
        thread.detach();
    else
        m_thread = std::move(thread);
}

void WorkerThread::terminate()
{
    m_state->terminated = true;
}

bool WorkerThread::isTerminated() const
{
    return m_state->terminated;
}

bool WorkerThread::isFinished() const
{
    return m_state->isFinished();
}

void WorkerThread::setFreeOnTerminate(bool on)
{
    if (!m_started)
        m_freeOnTerminate = on;
}

void WorkerThread::synchronize(const std::function<void()> &fn)
{
    callOnMainThread([&fn]() -> MessageResult {
        fn();
        return 0;
    });
}

void WorkerThread::threadMain(WorkerThread *self, std::shared_ptr<Detail::WorkerState> state)
{
    try {
        self->execute();
    } catch (const std::exception &e) {
        qWarning("worker thread ended by an exception: %s", e.what());
    } catch (...) {
        qWarning("worker thread ended by an exception");
    }
    if (self->m_freeOnTerminate)
        delete self;
    state->finish();
}

} // namespace Platform
