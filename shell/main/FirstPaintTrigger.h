#pragma once
// Runs a piece of work once, one event-loop turn after a widget has first painted (and its paint has
// reached the screen), or after a time limit when it never paints.
#include <QObject>

#include <functional>

class QWidget;

class TFirstPaintTrigger : public QObject
{
public:
    TFirstPaintTrigger(QObject *owner, std::function<void()> work);
    // Starts watching; the work runs at the latest limitMs after this call.
    void watch(QWidget *widget, int limitMs);
    bool done() const { return m_done; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fire();

    std::function<void()> m_work;
    QWidget *m_widget = nullptr;
    bool m_done = false;
    bool m_armed = false;
};
