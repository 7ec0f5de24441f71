#pragma once
// The receive and send actions around the run itself: "Alle empfangen", "Alle senden", "Alle empfangen
// und senden", "Einzeln senden" and the enabled states that follow the outbox, the list and the receive
// window; "Autom. Empfang"; the receive-one menus; the receive actions switched by a run (code 640); the
// sending library's outbox results; the progress bar that brings the receive window back; the greeting
// message of a first start (code 512).
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class TfmBrisel;

// The greeting message for the interface language (English when english), CR LF lines dated now.
QByteArray GreetingMailText(bool english);

class TReceiveSendActions : public QObject
{
    Q_OBJECT
public:
    // Creates the send actions, "Autom. Empfang" and the receive-one menus, puts them on the ribbon's
    // start page and into the main menu, and takes codes 512, 640, 710 and the outbox results of the hub.
    explicit TReceiveSendActions(TfmBrisel *window);

    // "Alle empfangen", receiving one account, "Alle senden", "Alle empfangen und senden".
    void ReceiveAll();
    void ReceiveOne(const QString &accountName);
    int SendMailOutAll();
    void SendAndReceive();
    // "Autom. Empfang" checked as the options have it.
    void ApplyOptions();
    // The receive-one menus (POP3 accounts; the tray's list also IMAP ones) from the account table.
    void AddPopOneThreadMenu();
    void doActionPopOneThread(const QString &caption);

    // "Einzeln senden" may run: the receive window exists and is hidden, "Postausgang" is selected and
    // a message in it.
    bool SendMailOutAllowed() const;
    void UpdateSendActions();
    // "Einzeln senden": every outbox message handed to the sending library, without refill or
    // hang-up; the number handed over.
    int SendMailOut();
    // Code 640: "Alle empfangen" and the receive-one button on or off, the cursor reset.
    void EnableReceiveActions(bool on);
    // Code 512: on a first start (no account, no inbox file) the greeting lands in the inbox and is
    // shown; true when it was added.
    bool MakeGreetingMail();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void installReceiveActions();
    void watchReceiveWindow();

    TfmBrisel *m_window;
    const QObject *m_progressBar = nullptr;
    QAction *m_sendOne = nullptr;
    QAction *m_sendAll = nullptr;
    QAction *m_sendAndReceive = nullptr;
    QPointer<QWidget> m_watchedReceiveWindow;
};
