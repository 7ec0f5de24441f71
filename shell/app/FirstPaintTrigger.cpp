/*
 * Starts the work from whichever timer ends first: the limit set in watch(), or the zero timer
 * that eventFilter() starts at a counted paint.
 */
#include "shell/app/FirstPaintTrigger.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

TFirstPaintTrigger::TFirstPaintTrigger(QObject *owner, std::function<void()> work)
    : QObject(owner), m_work(std::move(work))
{
}

void TFirstPaintTrigger::watch(QWidget *widget, int limitMs, std::function<bool()> ready)
{
    m_widget = widget;
    m_ready = std::move(ready);
    if (widget)
        widget->installEventFilter(this);
    QTimer::singleShot(limitMs, this, [this] { fire(); });
}

bool TFirstPaintTrigger::eventFilter(QObject *watched, QEvent *event)
{
    // m_armed keeps later paints from queuing further timers.
    if (watched == m_widget && event->type() == QEvent::Paint && !m_armed && (!m_ready || m_ready())) {
        m_armed = true;
        // After the paint has been flushed: the work may block the thread for a while.
        QTimer::singleShot(0, this, [this] { fire(); });
    }
    return false;
}

void TFirstPaintTrigger::fire()
{
    if (m_done)
        return;
    // Set before m_work runs, so the other timer, firing in an event loop nested in the work,
    // returns at once.
    m_done = true;
    if (m_widget)
        m_widget->removeEventFilter(this);
    m_work();
}
