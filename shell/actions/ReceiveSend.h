#pragma once
// The main window's way into receiving and sending: the online check that guards every run, the
// records of a receive run, the receive of all or one account, and the send of the outbox through the
// sending library.
#include "platform/WindowMessages.h"

#include <QString>

class QWidget;
class TTreeNode;

// Whether the program may go online now; unless quiet, the offline message is shown.
bool CheckOnline(bool quiet);
// The six lines shown when the computer is not online.
QString OfflineMessageText();

// Fills SendReceiptRecords with the included POP3 accounts and then the included IMAP accounts that
// are not the account of the selected folder; true when a record was added.
bool CollectReceiveRecords(TTreeNode *selected);
// Mode 0: all accounts; mode 2: the named one; other modes do nothing.
void MAIN_RECEIVE(Platform::WindowHandle mainWindow, QWidget *mainWidget, int mode, const QString &accountName);

// Hands every outbox message (from the last to the first) to the sending library; a message whose
// account has no password at hand, or that is handed over already and not yet answered, stays. The
// number handed over.
int SendOutboxItems(Platform::WindowHandle mainWindow, bool all);
// "Alle senden": the outbox sent when it holds messages and the program may go online; a dial-up
// connection the program opened is hung up in every case.
// Whether the outbox holds a message to send.
bool OutboxHasMessages();
int SendMailOutAll(Platform::WindowHandle mainWindow);
// The library's outbox reply (copy-data 101 with sub-code 4): the sent copy filed, the record marked.
void HandleOutboxReply(const QString &text);
