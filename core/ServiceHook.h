#pragma once
// What the lower code asks of the shell without including it: status texts for the main window, the
// program's message box, the password prompts, the user choice and the one fatal stop. The shell
// installs its implementation at start-up; until then (and in tests) a headless stand-in answers.
//
// Calls may come from worker threads (status texts); an implementation must hand them to the GUI
// thread itself. Dialog calls come from the main thread.
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

#include "core/MsgDlgTypes.h"

class QWidget;

// The result a box gives when its first button is taken as it stands (the default button).
int FirstButtonResult(MsgButtons buttons);

// What statusProgress hands to the main window with code 106 in place of a plain text.
struct StatusProgressNote
{
    quint64 run = 0;
    QString text; // empty: the run ended
};

class ServiceHook
{
public:
    virtual ~ServiceHook();

    // A text for the main window's status bar: code 106 the left text, 107 the second, 108 the
    // information text (no handler; answers 0). send: deliver at once and return the handler's answer;
    // else queue it and return 1. The text is copied.
    virtual qintptr mainStatusText(int code, const QString &text, bool send) = 0;
    // The progress text of one piece of work (run, see StatusProgress) in the left status field, queued;
    // an empty text ends the run. Default: the text as a queued code 106 text; the end does nothing.
    virtual void statusProgress(quint64 run, const QString &text);

    // The program's message box (NkDlg.Msg): returns the number of the pressed button.
    virtual int messageBox(const QString &text, MsgKind kind, MsgButtons buttons, int helpContext = 0,
                           QWidget *owner = nullptr) = 0;

    // "Passwort eingeben": the entered text after OK, else empty (AskPassword).
    virtual QString askPassword() = 0;
    // "Passwort für das Konto" with the caller's label text: the entry after OK, else nothing.
    virtual std::optional<QString> askAccountPassword(const QString &label) = 0;
    // "Passworteingabe" (new password twice): the new password after OK, else nothing.
    virtual std::optional<QString> askNewPassword() = 0;

    // The user dialog at start when no user was given on the command line: sets CurrentUser,
    // UserFolderName and UserBaseFolder; false when the user cancelled.
    virtual bool chooseUser() = 0;

    // A command to the main window (WM_MAINCOMMAND, 1153) with a value or a node as its argument;
    // send: wait for the handler and return its answer. Until the window messages of the platform
    // layer carry it, the shell routes it here. Default: nothing happens, answer 0.
    virtual qintptr mainCommand(int code, qintptr param, bool send);

    // The interactive account test of the account dialogs, started with one account's values.
    struct AccountTest {
        QString smtpHost;
        QString username;
        QString password;
        bool imap = false;
        bool tlsReceive = false;
        bool tlsSmtp = false;
        bool auth = false;
        bool apop = false;
        int receivePort = 0;
        int smtpPort = 0;
        QString receiveHost;
        QString address;
    };
    // Default: nothing happens.
    virtual void testAccount(const AccountTest &test);

    // The mail folder cannot be created: show the text in the message box and end the program at once
    // without clean-up. The shell's implementation does not return; the headless one does, and the
    // caller then carries on with an empty result.
    virtual void fatalStop(const QString &text) = 0;
};

// The installed hook; never null (a silent headless stand-in until the shell installs its own).
ServiceHook &Services();
// Installs a hook (not owned); nullptr goes back to the built-in stand-in.
void SetServiceHook(ServiceHook *hook);

// Headless stand-in for tests: records every call and answers from scripted answers (first in, first
// out); without a scripted answer a box gives its first button, prompts are cancelled.
class HeadlessServices : public ServiceHook
{
public:
    struct Call {
        QString what;  // "status", "msg", "askPassword", "askAccountPassword", "askNewPassword",
                       // "chooseUser", "fatal", "main", "testAccount"
        QString text;
        int code = 0;  // status or main-command code, or message kind
        unsigned buttons = 0;
        qintptr param = 0; // main command: its argument
    };

    qintptr mainStatusText(int code, const QString &text, bool send) override;
    int messageBox(const QString &text, MsgKind kind, MsgButtons buttons, int helpContext = 0,
                   QWidget *owner = nullptr) override;
    QString askPassword() override;
    std::optional<QString> askAccountPassword(const QString &label) override;
    std::optional<QString> askNewPassword() override;
    bool chooseUser() override;
    void fatalStop(const QString &text) override;
    qintptr mainCommand(int code, qintptr param, bool send) override;
    void testAccount(const AccountTest &test) override;

    // Scripted answers.
    void addMessageAnswer(int result);
    void addPasswordAnswer(std::optional<QString> password); // for all three prompts, in order
    void addUserChoice(bool chosen);
    void setStatusAnswer(qintptr answer); // what a sent status text answers (default 1)

    QList<Call> calls() const;
    QList<AccountTest> accountTests() const;
    QList<Call> callsOf(const QString &what) const;
    void clear();

private:
    std::optional<QString> nextPassword();

    mutable QMutex m_mutex;
    QList<Call> m_calls;
    std::deque<int> m_messageAnswers;
    std::deque<std::optional<QString>> m_passwords;
    std::deque<bool> m_userChoices;
    QList<AccountTest> m_accountTests;
    qintptr m_statusAnswer = 1;
};

// Installs a HeadlessServices for a scope (tests) and restores the previous hook after it.
class ScopedHeadlessServices
{
public:
    ScopedHeadlessServices();
    ~ScopedHeadlessServices();
    HeadlessServices &operator*() { return m_services; }
    HeadlessServices *operator->() { return &m_services; }

private:
    HeadlessServices m_services;
    ServiceHook *m_previous;
};
