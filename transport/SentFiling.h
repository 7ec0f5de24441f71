#pragma once
// Filing of sent messages: into "gesendete Mails", or where a sent-message rule says (copy: there as
// well; move: there instead). Safe to call from a worker: the rule is copied under the rule engine's lock,
// and the rule's folder is looked up and held (it cannot be deleted meanwhile) on the main thread.
#include <QByteArray>
#include <QString>
#include <QStringList>

class TOrdnerData;

// Stores the sent message; false when a folder it goes to could not be written.
bool FileSentMessage(const QByteArray &message, const QString &accountName);
// The same, keeping the message byte for byte as the record's text (the editor's sent copy); status is
// the record's status byte (8: has attachments).
bool FileSentMessageBytes(const QByteArray &message, const QString &accountName, int status);
// What storing a message in the folder wrote: the folder file and the message's send journal (its marks
// written without a barrier).
QStringList StoredMessageFiles(TOrdnerData *folder, const QByteArray &message);
// One round of barriers for these and their folder entries.
bool SyncStoredMessage(TOrdnerData *folder, const QByteArray &message);
