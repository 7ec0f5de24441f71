#pragma once
// How an account dialog's worker thread reaches its window: calls queued to the window's thread while
// the window lives, dropped once it has gone (the window detaches in its destructor, under the same
// lock the worker posts under, so nothing is ever queued to a window being destroyed).
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>

#include <functional>
#include <memory>

class TWorkerChannel
{
public:
    explicit TWorkerChannel(QObject *window) : m_window(window) {}

    void post(std::function<void()> fn)
    {
        QMutexLocker lock(&m_mutex);
        if (m_window)
            QMetaObject::invokeMethod(m_window, std::move(fn), Qt::QueuedConnection);
    }
    void detach()
    {
        QMutexLocker lock(&m_mutex);
        m_window = nullptr;
    }

private:
    QMutex m_mutex;
    QObject *m_window;
};
using TWorkerChannelPtr = std::shared_ptr<TWorkerChannel>;
