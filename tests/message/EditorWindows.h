#pragma once
// What the editor-window tests share: closing the editors a test left open, and acting on a modal dialog
// once it is the active window.
#include "support/TestTime.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "message/write/web/TfmMainWrite7.h"
#include "platform/MessageNumbers.h"
#include "platform/WindowMessages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// Closes every editor window still open, unmodified, so that no close question waits for an answer.
inline void closeEditorWindows()
{
    for (int n = 1; n <= TfmMainWrite7::MailWriteCount; ++n)
        if (TfmMainWrite7 *e = TfmMainWrite7::FindMailWriteWindow(n)) {
            e->SetModified(false);
            e->close();
        }
    EXPECT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the closed editors to go")));
}

// The editor's settings as its tests start from (text and HTML, no address history) and one standard
// account "Privat" <ich@example.org>, the only one; signOn is its sender name.
inline void resetEditorSettings(const QString &signOn = QString())
{
    States = TStates{};
    States.SendformatIndex = 1;
    States.HistoryTo = false;
    TKonto k;
    k.AccountName = QStringLiteral("Privat");
    k.Address = QStringLiteral("ich@example.org");
    k.SignOn = signOn;
    k.Standard = true;
    Konten = {k};
}

// A stand-in main window that answers the editor's online question (425) with "online".
inline Platform::WindowHandle registerOnlineMainWindow()
{
    return Platform::registerWindow(
        nullptr,
        [](const Platform::Message &m) -> Platform::MessageResult {
            return m.id == Platform::WM_MAINCOMMAND && m.code() == 425 ? 1 : 0;
        },
        QStringLiteral("TfmBrisel"));
}

// Runs act on the next modal dialog of type T as soon as it is the active one. One that does not come
// within the (scaled) ceiling fails the test, and the look ends.
template <class T> void whenModal(std::function<void(T *)> act, int ms = 30000)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    const int ceiling = scaledMs(ms);
    QObject::connect(timer, &QTimer::timeout, [timer, act, since, ceiling] {
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(d);
        } else if (since->elapsed() > ceiling) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << qPrintable(timeoutText(ceiling, QStringLiteral("the modal dialog ")
                                                                 + QString::fromLatin1(T::staticMetaObject.className())));
        }
    });
    timer->start();
}
