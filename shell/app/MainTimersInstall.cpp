// The window's timers wired to what they start: the hooks reach the action groups through the window,
// looked up when due, so a group made after the timers (or missing in a test) is no fault.
#include "shell/app/MainTimers.h"

#include "calendar/CalDM.h"
#include "calendar/TfmXEDialogCalAlarm.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "shell/actions/FlagActions.h"
#include "shell/actions/ReceiveSendActions.h"
#include "shell/app/MessageHub.h"
#include "shell/app/TrayIcon.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/list/MailListPane.h"
#include "shell/tree/FolderTreePane.h"
#include "store/TfmXEDialogMarkRememb.h"
#include "transport/OnlineState.h"
#include "transport/SharpIDLEThread.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTreeView>

using namespace Platform;

std::unique_ptr<TMainTimers> InstallMainTimers(TfmBrisel *window)
{
    TTimerHooks h;
    h.busy = [window] {
        const auto waiting = [](QWidget *w) { return w && w->cursor().shape() == Qt::WaitCursor; };
        return waiting(window->Ordner) && waiting(window->Mails);
    };
    h.appActive = [] { return QApplication::activeWindow() != nullptr; };
    h.receiveAllEnabled = [window] {
        QAction *a = window->findChild<QAction *>(QStringLiteral("cPopThread"));
        return a && a->isEnabled();
    };
    h.autoReceiveChecked = [window] {
        QAction *a = window->findChild<QAction *>(QStringLiteral("aToggleTrayMenuOnline"));
        return !a || a->isChecked();
    };
    h.online = [] { return IsOnline(false); };
    h.askReactivate = [window] {
        window->RestoreWindow();
        return NkDlg::Msg(QStringLiteral("Status ist Offline.\nDer automatische Empfang ist deaktiviert.\nSoll der "
                                         "automtische Empfang wieder aktiviert werden?"),
                          MsgDlgType::Information, mbYesNo)
            == mrYes;
    };
    h.startReceive = [window] {
        if (TReceiveSendActions *receive = window->receiveSend())
            receive->ReceiveAll();
    };
    // The tray icon is made after the window (and not in every test): looked up when due.
    h.refreshTray = [window] {
        if (auto *tray = window->findChild<TTrayIcon *>(QStringLiteral("TrayIcon1"), Qt::FindDirectChildrenOnly))
            tray->Refresh();
    };
    h.markShownRead = [window] {
        if (TFlagActions *flags = window->flagActions())
            flags->MarkShownRead();
    };
    h.remindersExist = [window] {
        const QString file = window->mailFile(QStringLiteral("remember.rb1"));
        return !file.isEmpty() && QFile::exists(file);
    };
    h.checkDueReminders = [window] { CheckDueReminders(window); };
    // "Öffnen" of a reminder changes the folder as a click on it does.
    SetReminderFolderSelect([guard = QPointer<TfmBrisel>(window)](TTreeNode *node) {
        return guard && guard->treePane() && guard->treePane()->selectNode(node);
    });
    SetReminderRowSelect([guard = QPointer<TfmBrisel>(window)](int row) {
        if (guard && guard->listPane())
            guard->listPane()->SelectMailItem(row);
    });
    h.terminating = [] { return ShuttingDown.load(); };
    // The calendar page does not exist yet: its data opened without a page.
    h.ensureCalendar = [] { EnsureCalDM(); };
    h.checkCalAlarms = [] {
        if (CalDM)
            CheckAlarms(*CalDM);
    };
    h.startImapIdle = [window] { CheckImapIdle(window->handle()); };
    auto timers = std::make_unique<TMainTimers>(window, std::move(h));

    TMessageHub *hub = window->hub();
    hub->on(WM_MAINCOMMAND, 639, [window](const Message &) {
        if (TMainTimers *t = window->timers())
            t->StartTimer();
        return 0;
    });
    hub->on(WM_MAINCOMMAND, 406, [window](const Message &) {
        if (TMainTimers *t = window->timers())
            t->StopCalendarReminders();
        return 0;
    });
    return timers;
}
