#pragma once
// Runs a piece of work once, one event-loop turn after a widget has first painted while ready (and its
// paint has reached the screen), or after a time limit when that never happens.
#include <QObject>

#include <functional>

class QWidget;

class TFirstPaintTrigger : public QObject
{
public:
    TFirstPaintTrigger(QObject *owner, std::function<void()> work);
    // Starts watching; the work runs at the latest limitMs after this call. Paints while ready() is
    // false (an empty list before its folder is read) do not count.
    void watch(QWidget *widget, int limitMs, std::function<bool()> ready = {});
    bool done() const { return m_done; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fire();

    std::function<void()> m_work;
    std::function<bool()> m_ready;
    QWidget *m_widget = nullptr;
    bool m_done = false;
    bool m_armed = false;
};
