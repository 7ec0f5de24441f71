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
// The main window shows a folder that took a sent copy as it is now: its count in the tree, and its list
// when it is the folder on screen. From any thread.
void ShowFolderFiled(TOrdnerData *folder);
// What storing a message in the folder wrote: the folder file and the message's send journal (its marks
// written without a barrier).
QStringList StoredMessageFiles(TOrdnerData *folder, const QByteArray &message);
// One round of barriers for these and their folder entries.
bool SyncStoredMessage(TOrdnerData *folder, const QByteArray &message);
// The files a folder's delete marks live in: the record's byte in its folder file, and its index, which a
// start believes over that byte unless the index was marked stale first.
QStringList DeleteMarkFiles(TOrdnerData *folder);
// Removes send journals once the delete marks of their messages are on the disk, with one barrier for
// all of them: a journal gone while a power loss can still bring its record back would let that message
// be sent again. When the barrier fails the journals stay (a start removes those whose message is gone).
void RemoveJournalsAfterMarks(const QStringList &markFiles, const QStringList &journals);
