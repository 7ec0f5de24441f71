#include "shell/app/AppEvents.h"

#include "core/AccountsFile.h"
#include "core/Protocol.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/IniFile.h"
#include "platform/MessageNumbers.h"
#include "platform/ModalStacking.h"
#include "platform/WindowPlacement.h"
#include "platform/WindowMessages.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/app/MainTimers.h"
#include "shell/app/MessageHub.h"
#include "shell/app/TrayIcon.h"

#include <QApplication>
#include <QEvent>
#include <QScopeGuard>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <memory>
#include <utility>

TAppEvents::TAppEvents(TfmBrisel *window) : QObject(window), m_window(window)
{
    m_check = [] { return LoadKonten(); };
    m_dialog = [this](const QString &text) { NkDlg::Msg(text, MsgDlgType::Error, mbOK, 0, m_window); };
    window->installEventFilter(this);
    Platform::keepModalWindowsOnTop();
    Platform::keepWindowsOnScreen();
}

TAppEvents::~TAppEvents()
{
    if (m_lock)
        Platform::setProgramLocked(false, false);
}

void TAppEvents::Minimize()
{
    if (!MasterPassword.isEmpty()) {
        m_lock = true;
        Platform::setProgramLocked(true);
        if (!States.MinimizeToTray) {
            States.MinimizeToTray = true;
            if (OptionsIni) {
                OptionsIni->writeBool(CurrentUser, QStringLiteral("MinimizeToTray"), true);
                OptionsIni->updateFile();
            }
        }
    }
    if (!m_lock)
        return;
    // Nothing of the user's mail stays on the screen: editors, message windows, dialogs.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w == m_window || !w->isVisible() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
            continue;
        m_hidden << w;
        w->hide();
    }
    // Without a tray the minimised window is the only way back: it stays.
    if (States.ShowTrayIcon && TTrayIcon::trayAvailable())
        m_window->hide();
}

bool TAppEvents::CheckRestore()
{
    // One question: the one open already answers for every caller.
    if (m_checking)
        return false;
    bool unlocked = false;
    if (m_lock) {
        m_checking = true;
        const auto asked = qScopeGuard([this] { m_checking = false; });
        MasterPassword.clear();
        // The task bar may have brought the window back already: its mail stays covered until the
        // password is right.
        std::unique_ptr<QWidget> cover;
        if (m_window->isVisible() && !m_window->isMinimized()) {
            cover = std::make_unique<QWidget>(m_window);
            cover->setObjectName(QStringLiteral("LockCover"));
            cover->setAutoFillBackground(true);
            cover->setGeometry(m_window->rect());
            cover->raise();
            cover->show();
        }
        const bool right = m_check();
        cover.reset();
        if (!right) {
            m_afterCheck.clear();
            m_dialog(QStringLiteral("Sie haben das falsche Passwort eingegeben.\nDas Programm wird nicht geöffnet."));
            return false;
        }
        m_lock = false;
        for (const QPointer<QWidget> &w : std::as_const(m_hidden))
            if (w)
                w->show();
        m_hidden.clear();
        unlocked = true;
    }
    m_restoring = true;
    m_window->RestoreWindow();
    m_restoring = false;
    if (unlocked)
        Platform::setProgramLocked(false); // the reminders that fell due meanwhile, in front of the window
    // What waited for this answer (a hand-over that came while the password was asked), in its order.
    for (const std::function<void()> &work : std::exchange(m_afterCheck, {}))
        work();
    return true;
}

void TAppEvents::WhenOpen(std::function<void()> work)
{
    // In order behind what waits already; run by the answer (this call's or the open question's).
    m_afterCheck << std::move(work);
    if (!m_checking)
        CheckRestore();
}

void TAppEvents::HandleException(const QString &className, const QString &message)
{
    QApplication::restoreOverrideCursor();
    WriteLog(LogGeneral, QString(), className + QStringLiteral(": ") + message);
    if (message == QLatin1String("Not Connected") || message == QLatin1String("Disconnected.")
        || message.contains(QStringLiteral("Connection reset by peer."))) {
        Platform::postMessage(m_window->handle(), Platform::WM_MAINCOMMAND, 106, message); // status text
        return;
    }
    // Opened after the failing handler has returned, never inside it.
    QPointer<TAppEvents> self(this);
    QTimer::singleShot(0, this, [self, message] {
        if (!self)
            return;
        self->m_window->raise();
        self->m_dialog(message);
    });
}

bool TAppEvents::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::WindowStateChange && !m_restoring) {
        auto *change = static_cast<QWindowStateChangeEvent *>(event);
        const bool wasMinimized = change->oldState() & Qt::WindowMinimized;
        if (m_window->isMinimized() && !wasMinimized) {
            QTimer::singleShot(0, this, [this] {
                if (!m_window->isMinimized())
                    return;
                Minimize();
                // Minimised, the program works on by itself: an automatic receive that a refused close
                // or an offline "Nein" stopped runs again.
                if (TMainTimers *timers = m_window->timers(); timers && !timers->TimerInterval.enabled())
                    timers->StartTimer();
            });
        } else if (wasMinimized && !m_window->isMinimized() && m_lock) {
            // Brought back by the task bar or the tray: only with the password.
            QTimer::singleShot(0, this, [this] {
                if (m_checking)
                    return; // the password is being asked already
                if (!CheckRestore() && m_window->isVisible())
                    m_window->showMinimized();
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

TAppEvents *InstallAppEvents(TfmBrisel *window)
{
    auto *events = new TAppEvents(window);
    QPointer<TAppEvents> guard(events);
    window->setRestoreCheck([guard, window] {
        if (guard)
            return guard->CheckRestore();
        window->RestoreWindow();
        return true;
    });
    window->setWhenOpen([guard, window](std::function<void()> work) {
        if (guard) {
            guard->WhenOpen(std::move(work));
            return;
        }
        window->RestoreWindow();
        work();
    });
    TMessageHub::setExceptionHook([guard](const QString &className, const QString &message) {
        if (guard)
            guard->HandleException(className, message);
    });
    QObject::connect(events, &QObject::destroyed, [] { TMessageHub::setExceptionHook({}); });
    return events;
}
