#pragma once
// Acting on a dialog that a command shows modally: the command blocks its caller, so the action runs
// from the event loop once a visible top-level widget of the type is there. One that does not come
// within the (scaled) ceiling fails the test with what was waited for, and the look ends.
#include "support/TestTime.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

template <typename D>
void onNextDialog(std::function<void(D *)> act, const QString &what = QStringLiteral("the dialog"), int ms = 30000)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    const int ceiling = scaledMs(ms);
    QObject::connect(timer, &QTimer::timeout, [timer, act, what, since, ceiling] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<D *>(w); d && d->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(d);
                return;
            }
        if (since->elapsed() > ceiling) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << qPrintable(timeoutText(ceiling, what));
        }
    });
    timer->start();
}
