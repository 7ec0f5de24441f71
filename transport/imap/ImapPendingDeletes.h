#pragma once
// Server deletes still owed after a move or delete out of an IMAP mailbox: once the local copies are
// on disk the UIDs are written to a file in the mail folder, and removed from it when the server has
// expunged them. A run cut short in between (a crash) leaves the file; the next connection to that
// mailbox under the same UIDVALIDITY expunges them, so the messages do not stay in both places.
//
// "imapdel-<pid>-<n>.imd", text lines:
//   Tolvar imap delete 2
//   account <account name>
//   mailbox <mailbox name on the server>
//   uidvalidity <n>
//   <uid> <Message-ID, or - for a message without one>    one line per message
//   check <SHA-256 of the lines above, hex>
// Before the expunge each UID's Message-ID is read from the server: a damaged byte (a UID, a separator)
// costs at most the message of its line, which stays on the server. Files of the earlier format (one
// UID set, "Tolvar imap delete 1") cannot be checked: they delete nothing and are said in the log.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

#include <memory>

class TIdIMAP5;

class ImapPendingDeletes
{
public:
    // Writes the file durably (one barrier); null when it cannot be written. The messages are their UIDs
    // with their Message-IDs (empty when a message has none).
    static std::unique_ptr<ImapPendingDeletes> record(const QString &mailFolder, const QString &account,
                                                      const QString &mailbox, quint32 uidValidity,
                                                      const QList<QPair<quint32, QByteArray>> &messages);
    // A move into another account's mailbox, written before the target is asked to store anything:
    // the source UIDs with their Message-IDs and the target. Once the target holds them, record() of
    // their source UIDs replaces it. "imapmove-<pid>-<n>.imm", text lines:
    //   Tolvar imap move 1
    //   account, mailbox, uidvalidity (the source) as above
    //   target <account name>
    //   targetbox <mailbox name on the server>
    //   <uid> <Message-ID>     one line per message
    static std::unique_ptr<ImapPendingDeletes> recordMove(const QString &mailFolder, const QString &account,
                                                          const QString &mailbox, quint32 uidValidity,
                                                          const QString &targetAccount, const QString &targetMailbox,
                                                          const QList<QPair<quint32, QByteArray>> &messages);
    ~ImapPendingDeletes(); // keeps the file unless done() was called
    ImapPendingDeletes(const ImapPendingDeletes &) = delete;
    ImapPendingDeletes &operator=(const ImapPendingDeletes &) = delete;
    // The server has expunged the UIDs (the move's deletes are recorded): the file goes.
    void done();

private:
    explicit ImapPendingDeletes(QString path);
    static std::unique_ptr<ImapPendingDeletes> write(const QString &mailFolder, const char *stem,
                                                     const char *extension, const QByteArray &text);
    QString m_path;
    bool m_done = false;
};

// After the mailbox was selected (its UIDVALIDITY known): expunges the UIDs that earlier runs left
// owed for it. Under another UIDVALIDITY the UIDs name other messages: the file is dropped and nothing
// is deleted. The number of files finished or dropped.
int FinishPendingImapDeletes(TIdIMAP5 *client, const QString &mailFolder, const QString &account,
                             const QString &mailbox, quint32 uidValidity);
// After a target mailbox was selected: the moves into it that a run cut short between the target's
// copy and the source's delete. Each message the target holds (found by its Message-ID) becomes an owed
// delete of its source, finished at the source's next connection; the rest stays in the source only.
// The number of files settled.
int FinishPendingImapMoves(TIdIMAP5 *client, const QString &mailFolder, const QString &account,
                           const QString &mailbox);

// The Message-ID field of a message's or header's bytes, without its angle brackets; empty when none.
QByteArray messageIdOfMessage(const QByteArray &text);
