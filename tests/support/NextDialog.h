#pragma once
// Acting on a dialog that a command shows modally: the command blocks its caller, so the action runs
// from the event loop once a visible top-level widget of the type is there.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

template <typename D>
void onNextDialog(std::function<void(D *)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<D *>(w); d && d->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(d);
                return;
            }
    });
    timer->start();
}
