#pragma once
// Filing of sent messages: into "gesendete Mails", or where a sent-message rule says (copy: there as
// well; move: there instead).
#include <QByteArray>
#include <QString>

class TTreeNode;

// Stores the sent message; false when a folder it goes to could not be written.
bool FileSentMessage(const QByteArray &message, const QString &accountName);
// The same, keeping the message byte for byte as the record's text (the editor's sent copy); status is
// the record's status byte (8: has attachments).
bool FileSentMessageBytes(const QByteArray &message, const QString &accountName, int status);
// The folder a sent-message rule chooses, and its action; nullptr when no rule applies.
TTreeNode *FindSentRuleFolder(const QByteArray &message, const QString &accountName, int &action);
