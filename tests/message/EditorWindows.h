#pragma once
// What the editor-window tests share: closing the editors a test left open, and acting on a modal dialog
// once it is the active window.
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "message/write/web/TfmMainWrite7.h"
#include "platform/MessageNumbers.h"
#include "platform/WindowMessages.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>

// Closes every editor window still open, unmodified, so that no close question waits for an answer.
inline void closeEditorWindows()
{
    for (int n = 1; n <= TfmMainWrite7::MailWriteCount; ++n)
        if (TfmMainWrite7 *e = TfmMainWrite7::FindMailWriteWindow(n)) {
            e->SetModified(false);
            e->close();
        }
    QTest::qWait(20);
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

// Runs act on the next modal dialog of type T as soon as it is the active one.
template <class T> void whenModal(std::function<void(T *)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(d);
        }
    });
    timer->start();
}
