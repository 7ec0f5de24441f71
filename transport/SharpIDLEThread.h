#pragma once
// IMAP IDLE through the companion library: started once per run with one hand-over file per IMAP
// account that takes part; the library's notices name the account's user, and the main window shows
// the new-mail alert and synchronises the account's inbox.
#include "platform/WorkerThread.h"

#include <QString>
#include <QStringList>

#include <functional>

class TTreeNode;

class TSharpIDLEThread : public Platform::WorkerThread
{
public:
    QString FFiles; // hand-over files joined with ";"

protected:
    void execute() override;
};

// Whether an account's server offers IDLE; without one, the IMAP settings' CanIdle (written by each
// mailbox listing from the server's capabilities, true when never written).
using CanIdleFn = std::function<bool(const QString &accountName)>;

// Starts IDLE unless the library is loaded already; the files name mainWindow for the notices.
void CheckImapIdle(Platform::WindowHandle mainWindow, const CanIdleFn &canIdle = {});
// Writes one IDLE file per IMAP account node that takes part and starts the thread; true. The paths
// written are returned through files (for the caller's records).
bool StartImapIdle(Platform::WindowHandle mainWindow, const CanIdleFn &canIdle = {}, QStringList *files = nullptr);

// After an account change: when IDLE runs, its connections end and start anew with the accounts as
// they are now.
void RestartImapIdle(Platform::WindowHandle mainWindow, const CanIdleFn &canIdle = {});
// A notice of the library ("user\ntext"): the account's inbox node, with the account name and the notice
// text; nullptr when the user or the inbox is unknown. The caller (main window, while active) shows the
// alert and posts WM_IMAPCOMMAND 213 with the node.
TTreeNode *HandleImapIdleMessage(const QString &text, QString *accountName = nullptr, QString *notice = nullptr);
