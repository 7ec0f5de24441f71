#pragma once
// The main window's receive and send actions, its timers, its IMAP results and the new-mail alert,
// wired into the window's actions and message table.
#include "shell/app/MainTimers.h"

#include <QObject>
#include <QString>

#include <memory>

class TfmBrisel;
class THeadersData;
class TTreeNode;

// The status word of a list item after a flag action: 0 unread, 1 read, 2 answered, 3 forwarded (the
// other bits kept), 4 toggles the follow-up bit.
int ApplyFlagKind(int flags, int kind);

class TMailRoad : public QObject
{
    Q_OBJECT
public:
    explicit TMailRoad(TfmBrisel *window);
    ~TMailRoad() override;

    TMainTimers &timers() { return *m_timers; }
    class TImapActions *imapActions() const { return m_imapActions; }
    class TFlagActions *flagActions() const { return m_flagActions; }
    // The options were applied: the timer intervals taken and the automatic receive started.
    void ApplyOptions();
    // The first idle call: reminders and the IMAP IDLE start begin.
    void FirstIdle();
    void StartTimer() { m_timers->StartTimer(); }
    void StopTimer() { m_timers->StopTimer(); }

    // "Alle empfangen", receiving one account, "Alle senden", "Alle empfangen und senden".
    void ReceiveAll();
    void ReceiveOne(const QString &accountName);
    int SendMailOutAll();
    void SendAndReceive();
    // The preview shows a message: the read mark is armed while it is still unread.
    void MailShown(TTreeNode *node, const THeadersData *item);
    // The shown message of the selected folder marked read (the timer's work); other selected
    // messages stay as they are.
    void MarkShownRead();
    // Marks one message read, once: a local one in its folder file, an IMAP one on the server (one flag
    // store; the cache file follows with the store's result). False when it needed no mark.
    bool MarkRead(TTreeNode *folder, THeadersData *item);
    // WM_MAINCOMMAND 128: the receive-one menus (POP3 accounts; the tray's list also IMAP ones) and the
    // IMAP account actions, from the account table. The first build activates the included IMAP accounts.
    void AddPopOneThreadMenu();
    void BuildImapConnectMenu();
    void doActionPopOneThread(const QString &caption);
    void doActionMainIMAP(const QString &caption);

private:
    void installHandlers();
    void installActions();
    bool busy() const;

    TfmBrisel *m_window;
    // The message shown last, by folder and record (list items may be gone by the time the mark comes).
    TTreeNode *m_shownNode = nullptr;
    qint32 m_shownPosition = -1;
    QString m_shownUid;
    bool m_firstImapBuild = true;
    std::unique_ptr<TMainTimers> m_timers;
    std::unique_ptr<class TRoadImapControl> m_imapControl;
    class TImapActions *m_imapActions = nullptr; // a child of the window
    class TFlagActions *m_flagActions = nullptr; // likewise
};
