#pragma once
// Sending through the companion library: the worker that calls it, the send of one stored outbox
// message, and the library's outbox reply, which files the sent message into "gesendete Mails" and marks
// the outbox record deleted.
#include "platform/WorkerThread.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <vector>

class TOrdnerData;
struct TMailOrigin;

// A send's failure in the main window's status field (main thread). It stays until a later send succeeds
// (SendSucceededInStatus), which hands the field back to what it showed before, unless another text took
// it meanwhile.
void ShowSendProblemInStatus(const QString &text);
void SendSucceededInStatus();

// Worker threads alive that send: the close guard asks before ending the program while it is above 0.
extern std::atomic<int> SharpSMTPThreadRunning;

class TSharpSMTPThread : public Platform::WorkerThread
{
public:
    enum Mode { EditorSend = 0, OutboxSend = 1 };
    // Takes the two temporary names (connection file, then message file), both on the clean-up list.
    TSharpSMTPThread();
    ~TSharpSMTPThread() override;

    Mode FMode = EditorSend;
    QString FConnectionFile;
    QString FMessageFile;
    // The window that gets the tray and progress notices (the main window); 0: none.
    Platform::WindowHandle FMainWindow = 0;

protected:
    void execute() override;
};

// Sends one stored outbox message of the account: its bytes go to a temporary ".eml" copy, the library
// gets it with the record position. Shows "Kann Konto: %s nicht finden" for an unknown account. False
// when nothing was handed over (also while the same record is still being sent).
bool SMIMESendStoredMessage(Platform::WindowHandle mainWindow, const QString &accountName, const QByteArray &message,
                            qint32 position);
// The library's reply 101 with sub-code 4: "file\nuser\nposition". The copy is appended to "gesendete
// Mails"; its round of barriers is made by the send thread once the library has returned, beside the next
// send, and only then does the outbox record go (at once when no send thread waits for the reply).
void SMIMEProcessOutboxReply(const QString &text);
// The library's reply 101 with sub-code 12: the error is shown and logged, the record stays.
void SMIMEProcessOutboxError(const QString &text);
// Marks one outbox record deleted (sent), when a record still starts at the position in the folder
// generation it was handed over in, and its Message-ID is the one handed over. Its send journal stays:
// the caller removes it once the mark is durable.
bool SMIMEMarkOutboxMessage(TOrdnerData *outbox, qint32 position);
// Records handed over and not yet answered.
bool OutboxSendPending(qint32 position);
// A message the server took for every recipient (its send journal says so) whose answer was never
// handled: filed into "gesendete Mails" and its record in the outbox or drafts deleted; its journal goes
// once that delete mark is durable (into journalsOwed instead, for the caller's one barrier of a batch).
// When it cannot be filed the person is told and the record stays (it is not sent again).
bool SettleSentOutboxRecord(TOrdnerData *folder, qint32 position, const QByteArray &message, const QString &accountName,
                            QStringList *journalsOwed = nullptr);
// The same for the draft a send stored, once that send has ended without anyone to hear its reply (the
// editor was closed): filed when its journal shows it sent to every recipient, else left for the start.
void SettleSentDraft(const TMailOrigin &draft, const QString &accountName);
// The Message-ID ("<id>") of a stored record as its folder's index holds it; empty when none.
QByteArray StoredMessageId(TOrdnerData *folder, qint32 position);
// A message of "Postausgang" or "Entwurf" that a send reached in part or not at all: whom it reached and
// whom not yet, by its journal.
struct TOwedSend
{
    TOrdnerData *folder = nullptr;
    qint32 position = -1;
    QByteArray messageId;
    QStringList delivered, notDelivered;
};
// At the start: messages of "Postausgang" and "Entwurf" that their journals show sent to every recipient
// they name are filed (once); the journals of messages that are in no local folder any more are removed,
// and a journal that could not be read is reported. The messages still owed to some recipients.
std::vector<TOwedSend> SettleSendJournals();
// A "Senden" cut short before its message was stored, as the last SettleSendJournals found it (its journal
// is gone then): whom it was for, and the folder ("sOrgText") where the message's earlier copy, which
// that send was to replace, still lies (empty when none does).
struct TUnstoredSend
{
    QStringList readers;
    QString earlierFolder;
};
const std::vector<TUnstoredSend> &SendsCutBeforeStored();
