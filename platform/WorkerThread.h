#pragma once
// The base of every worker thread. A worker is created suspended and runs execute() once start() is
// called (startNew creates and starts in one go). It never touches widgets: it reports by window
// messages (Platform::postMessage / sendMessage) or, where needed, by a call synchronised with the main
// thread. terminate() only asks the work to stop; the work checks isTerminated() and ends itself. With
// freeOnTerminate (the default) the object deletes itself when execute() has returned, so its creator
// forgets the pointer after start() and keeps a WorkerWatch when it needs to wait or to stop it.
#include "platform/WindowMessages.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace Platform {

namespace Detail {
struct WorkerState;
}

// Outlives the worker: whether it has ended, a stop request, and a wait for its end.
class WorkerWatch
{
public:
    WorkerWatch() = default;
    bool isValid() const { return m_state != nullptr; }
    bool isFinished() const;
    void terminate() const;
    // Waits until the work has ended, processing events and messages meanwhile (so the worker's
    // sendMessage to this thread goes through). Returns false on time-out.
    bool waitFor(int timeoutMs = -1) const;

private:
    friend class WorkerThread;
    explicit WorkerWatch(std::shared_ptr<Detail::WorkerState> state) : m_state(std::move(state)) {}
    std::shared_ptr<Detail::WorkerState> m_state;
};

class WorkerThread
{
public:
    WorkerThread(); // suspended
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;

    // Creates a worker and starts it at once, after its constructors have all run.
    template <class T, class... Args> static T *startNew(Args &&...args)
    {
        T *worker = new T(std::forward<Args>(args)...);
        worker->start();
        return worker;
    }

    // Starts the work; a second call does nothing. With freeOnTerminate the object may be gone when
    // this returns.
    void start();
    void terminate();
    bool isTerminated() const;
    bool isStarted() const { return m_started; }
    bool isFinished() const;

    bool freeOnTerminate() const { return m_freeOnTerminate; }
    void setFreeOnTerminate(bool on); // before start()

    WorkerWatch watch() const { return WorkerWatch(m_state); }
    // See WorkerWatch::waitFor. Only for a worker that does not free itself, or through a watch.
    bool waitFor(int timeoutMs = -1) const { return watch().waitFor(timeoutMs); }

protected:
    virtual void execute() = 0;
    // Runs fn on the main thread and waits for it.
    void synchronize(const std::function<void()> &fn);

private:
    static void threadMain(WorkerThread *self, std::shared_ptr<Detail::WorkerState> state);

    std::shared_ptr<Detail::WorkerState> m_state;
    std::thread m_thread;
    bool m_started = false;
    bool m_freeOnTerminate = true;
};

} // namespace Platform
