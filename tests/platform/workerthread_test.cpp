/*
 * Covers the life of a worker thread: start, waiting, the request to end, exceptions and calls run
 * on the main thread. Small workers defined here do the work, and the tests follow them either
 * directly, with self-deletion switched off, or through a WorkerWatch that remains usable after
 * the worker has deleted itself. A worker that deletes itself must have its watch taken while it
 * is certain to exist, and must not be touched through its own pointer afterwards.
 */
#include "platform/WorkerThread.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace Platform;

namespace {

// Counts the ReportingWorker objects in existence; back at 0 it proves that a worker deleted
// itself. Atomic, so it does not matter which thread runs the destructor.
std::atomic<int> g_alive{0};

// Reports its result to a window by message, as every worker does.
class ReportingWorker : public WorkerThread
{
public:
    ReportingWorker(WindowHandle target, QString text) : m_target(target), m_text(std::move(text)) { ++g_alive; }
    ~ReportingWorker() override { --g_alive; }

protected:
    void execute() override { sendMessage(m_target, WM_MAINCOMMAND, 106, m_text); }

private:
    WindowHandle m_target;
    QString m_text;
};

// Works until it is asked to stop; rounds lets a test see from outside that the loop is really
// running.
class LoopingWorker : public WorkerThread
{
public:
    std::atomic<int> rounds{0};

protected:
    void execute() override
    {
        while (!isTerminated()) {
            ++rounds;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

class ThrowingWorker : public WorkerThread
{
protected:
    void execute() override { throw std::runtime_error("Verbindung verloren"); }
};

} // namespace

TEST(WorkerThread, StartedAtOnceReportsByMessageAndFreesItself)
{
    QObject window;
    QString received;
    const WindowHandle handle = registerWindow(&window, [&](const Message &m) -> MessageResult {
        received = m.text();
        return 1;
    });
    auto *worker = WorkerThread::startNew<ReportingWorker>(handle, QStringLiteral("Empfange Nachricht 1 von 3"));
    EXPECT_TRUE(worker->freeOnTerminate());
    // The pointer may be dangling from here on; a watch taken at once outlives the worker. (The worker
    // is blocked in sendMessage until the main thread processes messages, so it is still there.)
    const WorkerWatch watch = worker->watch();
    ASSERT_TRUE(watch.waitFor(10000));
    EXPECT_TRUE(watch.isFinished());
    EXPECT_EQ(received, QStringLiteral("Empfange Nachricht 1 von 3"));
    // Checked straight after the wait, so the worker has to be deleted by the time its watch
    // reports the end.
    EXPECT_EQ(g_alive.load(), 0);
}

TEST(WorkerThread, CreatedSuspendedRunsOnlyAfterStart)
{
    QObject window;
    int calls = 0;
    const WindowHandle handle = registerWindow(&window, [&](const Message &) -> MessageResult { return ++calls; });
    auto *worker = new ReportingWorker(handle, QStringLiteral("x"));
    const WorkerWatch watch = worker->watch();
    // The worker may still be used through its pointer here because it has not started; after
    // start() only the watch is used.
    EXPECT_FALSE(worker->isStarted());
    EXPECT_FALSE(watch.waitFor(100));
    EXPECT_EQ(calls, 0);
    worker->start();
    ASSERT_TRUE(watch.waitFor(10000));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(g_alive.load(), 0);
}

TEST(WorkerThread, TerminateIsARequestTheWorkSees)
{
    LoopingWorker worker;
    // The worker lives on the stack, so deleting itself at the end would be an error.
    worker.setFreeOnTerminate(false);
    worker.start();
    while (worker.rounds.load() < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(worker.isFinished());
    // Checked before the request, so that the true value after terminate() is known to come from
    // it.
    EXPECT_FALSE(worker.isTerminated());
    worker.terminate();
    EXPECT_TRUE(worker.isTerminated());
    ASSERT_TRUE(worker.waitFor(5000));
    EXPECT_TRUE(worker.isFinished());
}

TEST(WorkerThread, TerminateThroughAWatchAfterTheCreatorForgotTheWorker)
{
    auto *worker = new LoopingWorker;
    const WorkerWatch watch = worker->watch();
    worker->start();
    worker = nullptr;
    // The loop has no end of its own, so a wait without a request must time out; the same watch
    // then passes on the request.
    EXPECT_FALSE(watch.waitFor(30));
    watch.terminate();
    EXPECT_TRUE(watch.waitFor(5000));
}

TEST(WorkerThread, AnExceptionEndsTheWorkQuietly)
{
    auto *worker = new ThrowingWorker;
    const WorkerWatch watch = worker->watch();
    worker->start();
    // The wait succeeds although execute() threw: the exception counts as the end of the work and
    // does not take the process down.
    EXPECT_TRUE(watch.waitFor(5000));
}

TEST(WorkerThread, SynchronizeRunsOnTheMainThread)
{
    class SyncWorker : public WorkerThread
    {
    public:
        QThread *ranOn = nullptr;

    protected:
        void execute() override
        {
            synchronize([this] { ranOn = QThread::currentThread(); });
        }
    };
    SyncWorker worker;
    worker.setFreeOnTerminate(false);
    worker.start();
    // The worker is blocked in synchronize until the main thread runs its call, so this wait has
    // to let such calls through. ranOn is read only after the worker has ended.
    ASSERT_TRUE(worker.waitFor(5000));
    EXPECT_EQ(worker.ranOn, QThread::currentThread());
}
