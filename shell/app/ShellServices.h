#pragma once
// What the shell answers to the lower layers' service hook: status texts and commands go to the main
// window as window messages; the message box is the adapter's; prompts and the user choice are the
// shell's dialogs, shown on the GUI thread whichever thread asks.
#include "core/ServiceHook.h"

class TShellServices : public ServiceHook
{
public:
    explicit TShellServices(ServiceHook *previous);

    qintptr mainStatusText(int code, const QString &text, bool send) override;
    void statusProgress(quint64 run, const QString &text) override;
    int messageBox(const QString &text, MsgKind kind, MsgButtons buttons, int helpContext = 0,
                   QWidget *owner = nullptr) override;
    QString askPassword() override;
    std::optional<QString> askAccountPassword(const QString &label) override;
    std::optional<QString> askNewPassword() override;
    bool chooseUser() override;
    qintptr mainCommand(int code, qintptr param, bool send) override;
    void testAccount(const AccountTest &test) override;
    void fatalStop(const QString &text) override;

private:
    ServiceHook *m_previous;
};

// Installs the shell's hook behind the message-box adapter for the scope (the program's lifetime).
class ScopedShellServices
{
public:
    ScopedShellServices();
    ~ScopedShellServices();

private:
    ServiceHook *m_previous;
    TShellServices m_shell;
    std::unique_ptr<ServiceHook> m_adapter;
};
