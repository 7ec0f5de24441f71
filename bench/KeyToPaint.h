#pragma once
// A key typed into a field until the field has painted it, for the editor's benchmark and its floor
// alike: the paint and the window's flush happen in one pass of the event loop.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <QWidget>

namespace BenchKeys {

class PaintSeen : public QObject {
public:
    bool seen = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            seen = true;
        return false;
    }
};

// Milliseconds from the key to the field's paint (at most 5 s).
inline double keyToPaint(QWidget *field)
{
    PaintSeen watch;
    field->installEventFilter(&watch);
    QElapsedTimer t;
    t.start();
    QTest::keyClicks(field, QStringLiteral("a"));
    while (!watch.seen && t.elapsed() < 5000)
        QCoreApplication::processEvents();
    field->removeEventFilter(&watch);
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace BenchKeys
