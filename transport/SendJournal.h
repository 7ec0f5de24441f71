#pragma once
// The send journal of one message (`sendjournal-<key>.sdj` in the mail folder, owner-only): every
// recipient of the message with whether the server took the copy for it. It is written before the
// message is stored for its send and marked in place when a copy's text has gone to the server and after
// each copy the server acknowledged, so that a send cut short (a kill, a lost connection, a full disk)
// never hands a copy over twice unsaid. It lives as long as its message does: it goes when the sent copy
// is filed and the stored one is gone, and a start removes those whose message is in no local folder any
// more.
//
// One line per recipient, "+ address" (taken), "- address" (not yet) or "? address" (the copy's text
// went to the server, whose answer never came: it may have taken it); a line without the mark is taken
// (the older form). A line "= position message-id folder" names the stored copy the message replaces,
// which goes once the message is stored. A line "stored 0", written by a send before its message is
// stored, becomes "stored 1" in place once the message is on the disk: a journal whose message is in no
// folder and that still says "stored 0" is a send cut short before its text was kept. Only a whole line (ended by its line break) counts: NUL bytes,
// garbage and a torn last line serve nobody. The journal is read and written only as a regular file of
// the mail folder with no other name (never through a link, never blocking on a FIFO) of bounded size;
// anything else is set aside under another name, and then the message counts as not yet sent.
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
// The bare addresses of an address header value, as written (groups flattened).
QStringList AddressFieldMailboxes(const QByteArray &value);
// The bare addresses (lower case, each once) of a raw message's To, Cc and Bcc fields: whom it goes to.
QStringList SendJournalRecipients(const QByteArray &raw);
// True when the journal lists recipients and the server took the message for each it lists (not whether
// these are all the message's recipients: see TSendJournal::notDelivered).
bool SendJournalComplete(const QString &path);
// The barrier for a journal's marks written without one: its data and its folder entry.
bool SendJournalBarrier(const QString &journalPath);
// The journals in a mail folder.
QStringList SendJournalFiles(const QString &mailFolder);

// The stored copy a message replaces: its folder's file name in the mail folder, the record's position
// and its Message-ID ("<id>", empty when it had none).
struct TReplacedCopy
{
    QString folderFile;
    qint32 position = -1;
    QByteArray messageId;
    bool valid() const { return position >= 0 && !folderFile.isEmpty(); }
};

class TSendJournal
{
public:
    explicit TSendJournal(QString path);
    const QString &path() const { return m_path; }
    // Recipients (lower case) the server took the message for.
    QStringList delivered() const;
    // Recipients (lower case) whose copy's text went to the server without its answer coming back.
    QStringList handedOver() const;
    using Replaced = TReplacedCopy;
    const Replaced &replaced() const { return m_replaced; }
    // Every recipient listed (lower case, each once), taken or not.
    QStringList listed() const;
    // Written by a send before its message was stored, and the message's storing never marked.
    bool unstored() const { return m_storedOffset >= 0 && !m_stored; }
    // Those of the recipients given (each once, lower case) the server has not taken the message for.
    QStringList notDelivered(const QStringList &recipients) const;
    bool complete() const;
    // What was wrong with the file when it was read (set aside, unreadable, damaged lines), in German;
    // empty when it was whole or missing.
    const QString &problem() const { return m_problem; }
    // Lists every recipient given that is not listed yet, as not taken, and with replaced given names
    // that copy (the whole file written anew beside and renamed). beforeStore: the message is not stored
    // yet (markStored follows once it is). False with error set when it cannot be written: then nothing
    // may be sent.
    bool ensure(const QStringList &recipients, QString *error, const Replaced &replaced = {}, bool beforeStore = false);
    // The message is stored now: one byte written in place, no barrier (lost, the stored message still
    // owns the journal).
    bool markStored(QString *error);
    // Marks that the copy's text for these recipients went to the server and its answer is owed (one
    // write, no barrier: it is for a kill, which leaves what was written).
    bool markHandedOver(const QStringList &recipients, QString *error);
    // Takes that mark back: the server answered that it did not take the copy.
    bool markNotHandedOver(const QStringList &recipients, QString *error);
    // Marks the recipients taken, in place and with one write (a kill leaves all of them marked or none),
    // and, with durable, makes that durable with one barrier. Without, the caller owes the barrier: the one
    // that files the sent copy on the same disk, or SendJournalBarrier.
    bool markDelivered(const QStringList &recipients, QString *error, bool durable = true);

private:
    struct Entry
    {
        QString address;
        bool delivered = false;
        bool handedOver = false; // "?": delivered is false
        qint64 markOffset = -1; // the byte of "+"/"-"/"?"; -1 for a line of the older form
    };
    void read();
    void setAside(const QString &why);
    // Writes the mark for those recipients whose entry is in one of the states from (one write).
    bool writeMarks(const QStringList &recipients, char mark, const QByteArray &from, bool durable, QString *error);
    QString m_path;
    std::vector<Entry> m_entries;
    QByteArray m_bytes; // the file as read or last written
    bool m_exists = false;
    bool m_unusable = false; // could not be read, and is still there
    bool m_damaged = false;  // lines that count for nobody
    bool m_entryUnsynced = true; // its folder entry may not be on the disk yet
    Replaced m_replaced;
    qint64 m_storedOffset = -1; // the "0"/"1" of the line "stored", -1 without one
    bool m_stored = true;
    QString m_problem;
};
