/*
 * Carries requests from the lower layers to the main window or to a dialog. ScopedShellServices
 * puts a TShellServices behind the message-box adapter and registers the adapter as the service
 * hook; its destructor brings the earlier hook back. Status texts and commands travel as
 * WM_MAINCOMMAND messages, sent when the caller needs the answer and posted otherwise.
 */
#include "shell/app/ShellServices.h"
#include "shell/settings/SupportInfo.h"

#include "transport/accounts/TfmAccountCheck.h"

#include "core/DataFilePaths.h"
#include "core/Protocol.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/IniFile.h"
#include "platform/WindowMessages.h"
#include "shell/settings/PasswordDialogs.h"
#include "shell/settings/TfmXEDialogUserSelect.h"
#include "transport/HRules.h"

#include <QApplication>
#include <QDir>

#include <unistd.h>

using namespace Platform;

namespace {
// Looked up for each message, so no handle is kept here that could outlive the window.
WindowHandle mainWindow()
{
    return findWindow(QStringLiteral("TfmBrisel"));
}

// A restored rules, junk or white list file is read again before the next receive run.
void installDataFileReloads(bool on)
{
    // With false the handler becomes an empty function, which takes the earlier one out of all
    // three file kinds.
    const std::function<void()> rules = on ? std::function<void()>([] { RulesChanged = true; }) : nullptr;
    for (DataFiles::Kind kind : {DataFiles::Rules, DataFiles::JunkList, DataFiles::WhiteList})
        DataFiles::SetReloadHandler(kind, rules);
}
} // namespace

TShellServices::TShellServices(ServiceHook *previous) : m_previous(previous) {}

qintptr TShellServices::mainStatusText(int code, const QString &text, bool send)
{
    // A sent message returns the window's own answer. A posted one has no answer yet, so the
    // result is a fixed 1 here and 0 in mainCommand.
    if (send)
        return sendMessage(mainWindow(), WM_MAINCOMMAND, quintptr(code), text);
    postMessage(mainWindow(), WM_MAINCOMMAND, quintptr(code), text);
    return 1;
}

void TShellServices::statusProgress(quint64 run, const QString &text)
{
    // Posted, so the reporting thread does not wait for the window; run number and text travel
    // together in one note.
    postMessage(mainWindow(), WM_MAINCOMMAND, 106, StatusProgressNote{run, text});
}

int TShellServices::messageBox(const QString &text, MsgKind kind, MsgButtons buttons, int helpContext, QWidget *owner)
{
    return NkDlg::Msg(text, kind, buttons, helpContext, owner);
}

QString TShellServices::askPassword()
{
    return AskPassword();
}

std::optional<QString> TShellServices::askAccountPassword(const QString &label)
{
    // Stays null when no top-level window has this object name, and the prompt is then given no
    // owner.
    QWidget *main = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("fmBrisel"))
            main = w;
    return AskAccountPassword(label, main);
}

void TShellServices::testAccount(const AccountTest &t)
{
    TAccountCheckParams p;
    p.smtpHost = t.smtpHost;
    p.username = t.username;
    p.password = t.password;
    p.imap = t.imap;
    p.tlsReceive = t.tlsReceive;
    p.tlsSmtp = t.tlsSmtp;
    p.auth = t.auth;
    p.apop = t.apop;
    p.receivePort = t.receivePort;
    p.smtpPort = t.smtpPort;
    p.receiveHost = t.receiveHost;
    p.address = t.address;
    ShowAccountCheck(p);
}

std::optional<QString> TShellServices::askNewPassword()
{
    return AskNewPassword();
}

bool TShellServices::chooseUser()
{
    // The dialog is built inside the lambda because widgets belong to the GUI thread. The lambda
    // writes to this local by reference and it is read straight afterwards, so the call must not
    // return before the dialog has closed.
    MessageResult chosen = 0;
    callOnMainThread([&] {
        TfmXEDialogUserSelect dialog;
        chosen = dialog.exec() == QDialog::Accepted ? 1 : 0;
        return chosen;
    });
    return chosen == 1;
}

qintptr TShellServices::mainCommand(int code, qintptr param, bool send)
{
    if (send)
        return sendMessage(mainWindow(), WM_MAINCOMMAND, quintptr(code), param);
    postMessage(mainWindow(), WM_MAINCOMMAND, quintptr(code), param);
    return 0;
}

void TShellServices::fatalStop(const QString &text)
{
    // The box has to come first: _exit ends the process without running destructors or atexit
    // handlers.
    NkDlg::Msg(text, MsgDlgType::Error, mbOK);
    ::_exit(1); // at once: nothing may be written into a mail folder that cannot be there
}

// m_previous is declared before m_shell, so it already holds the hook in force when m_shell is
// built from it.
ScopedShellServices::ScopedShellServices() : m_previous(&Services()), m_shell(m_previous)
{
    m_adapter = std::make_unique<NkDlgServiceHook>(&m_shell);
    SetServiceHook(m_adapter.get());
    // "Tolvar Mailclient" in every box's footer, with the maker's two pages.
    NkDlg::setFooterLinks(MakerHomepage(), MakerHomepage() + QStringLiteral("/faq"));
    installDataFileReloads(true);
    // A settings file that cannot be written (a full disk) keeps its old content; the person hears of it.
    IniFile::setSaveFailureReporter([](const QString &file, const QString &reason) {
        const QString text = QStringLiteral("Die Einstellungen konnten nicht in %1 gespeichert werden: %2")
                                 .arg(QDir::toNativeSeparators(file), reason);
        ShowStatusText(0, text, false);
        WriteLog(LogGeneral, QStringLiteral("ERROR"), text);
    });
}

ScopedShellServices::~ScopedShellServices()
{
    // The global registrations are undone while the members still exist; m_adapter, destroyed
    // right after this body, is then no longer the registered hook.
    IniFile::setSaveFailureReporter({});
    NkDlg::setFooterLinks({}, {});
    installDataFileReloads(false);
    SetServiceHook(m_previous);
}
