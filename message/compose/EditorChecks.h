#pragma once
// The checks the editor runs before storing or sending, with their German questions and messages
// (through the service hook), headless: the window calls them in the order its actions need.
#include "message/compose/MailDocument.h"
#include "platform/WindowMessages.h"

#include <QString>

// Every attachment is opened for reading; each that fails is warned about and logged; false when any
// failed (all are tried).
bool CheckAttachmentsReadable(const TMailDocument &doc);
// The first attachment that does not exist is named; false then.
bool CheckAttachmentsExist(const TMailDocument &doc);
// A To text with an entry whose address is malformed, or whose name holds "," without double quotes.
bool HasBadAddress(const QString &text);

enum class TRecipientCheck {
    Ok,
    NoRecipient,   // "Empfänger fehlt." shown; focus the To field when it is empty
    CorrectAddress, // the user wants to correct the To field
    NoSubject,      // the user wants to enter a subject
};
// askSubject: ask when the subject is empty and subjectOption (the option "Subject") is on; forOutbox
// chooses the question's end. Cc and Bcc addresses are not questioned.
TRecipientCheck CheckRecipients(const TMailDocument &doc, bool askSubject, bool forOutbox, bool subjectOption = true);

enum class TOnlineCheck { Online, StoreInOutbox, Cancel };
// Asks the main window (WM_MAINCOMMAND 425); offline: whether to store the message in the outbox.
TOnlineCheck CheckOnline(Platform::WindowHandle mainWindow);
