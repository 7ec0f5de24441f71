#pragma once
// The send journal of one message (`sendjournal-<key>.sdj` in the mail folder, owner-only): every
// recipient of the message with whether the server took the copy for it. It is written before the
// first byte goes to a server and marked in place after each copy the server acknowledged, so that a
// send cut short (a kill, a lost connection, a full disk) never hands a copy over twice. It lives as
// long as its message does: it goes when the sent copy is filed and the stored one is gone, and a start
// removes those whose message is no longer in "Postausgang" or "Entwurf".
//
// One line per recipient, "+ address" (taken) or "- address" (not yet); a line without the mark is
// taken (the older form).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// The Message-ID of a raw message as "<id>" (the header's value between its angle brackets), empty
// when it has none.
QByteArray SendJournalMessageId(const QByteArray &raw);
// The journal of a message in the mail folder, keyed by its Message-ID (every message the program builds
// has one). Empty when the folder is empty or the message has no Message-ID: then it is sent unjournalled.
QString SendJournalPath(const QString &mailFolder, const QByteArray &raw);
// The same by a Message-ID ("<id>" or "id").
QString SendJournalPathForId(const QString &mailFolder, const QByteArray &messageId);
// True when the journal of the message lists recipients and the server took the message for each.
bool SendJournalComplete(const QString &path);
// The journals in a mail folder.
QStringList SendJournalFiles(const QString &mailFolder);

class TSendJournal
{
public:
    explicit TSendJournal(QString path);
    const QString &path() const { return m_path; }
    // Recipients (lower case) the server took the message for.
    QStringList delivered() const;
    bool complete() const;
    // Lists every recipient given that is not listed yet, as not taken, durably (the whole file written
    // anew beside and renamed). False with error set when it cannot be written: then nothing may be sent.
    bool ensure(const QStringList &recipients, QString *error);
    // Marks the recipients taken, in place (no new room on the disk is needed), and makes that durable.
    bool markDelivered(const QStringList &recipients, QString *error);

private:
    struct Entry
    {
        QString address;
        bool delivered = false;
        qint64 markOffset = -1; // the byte of "+"/"-"; -1 for a line of the older form
    };
    void read();
    QString m_path;
    std::vector<Entry> m_entries;
};
