#pragma once
// The IMAP client the IMAP engine builds its connections on; the account dialogs use it too.
#include "transport/ImapParser.h"
#include "transport/MailClient.h"
#include "transport/RawMessage.h"

#include <QStringList>

#include <functional>

struct TImapMailBox
{
    QString Name;
    qint64 TotalMsgs = 0;
    qint64 RecentMsgs = 0;
    quint32 UIDValidity = 0;
    quint32 UIDNext = 0;
    QStringList Flags;
    bool ReadOnly = false;
    qint64 UnseenMsgs = 0; // from STATUS
};

// One untagged FETCH response as it arrives: its sequence number and its data items (name, value,
// name, value ...). The handler may move a value out (a literal body) instead of copying it.
struct TImapFetch
{
    qint64 Seq = 0;
    QList<TImapToken> *Items = nullptr;

    // The value after the item name (e.g. "UID", "BODY[]", "ENVELOPE"), or null.
    TImapToken *item(const char *name) const;
    QByteArray uid() const;
};

struct TImapListEntry
{
    QString Name;        // decoded
    QByteArray RawName;  // as the server wrote it (modified UTF-7)
    QString Delimiter;   // empty when the server has none
    QStringList Flags;
};

class TIdIMAP5 : public TMailClient
{
public:
    ~TIdIMAP5() override;

    bool UseBodyPeek = false; // fetch without setting \Seen

    // Host, port, credentials and TLS: with tls set, tlsMode decides (see TlsFromMode; without one,
    // 993 implicit, other ports STARTTLS, required); does not connect.
    void SetupConnection(const QString &host, const QString &user, const QString &password, quint16 port, bool tls,
                         const QString &tlsMode = QString());

    // Connects, reads the greeting and capabilities, upgrades as the TLS mode says and, when asked, logs in.
    bool Connect(bool autoLogin = true);
    bool Login();
    bool Capability() { return readCapabilities(); }
    // LOGOUT and close.
    void Disconnect();

    bool ListMailBoxes(QList<TImapListEntry> &boxes, const QString &reference = QString(), const QString &pattern = QStringLiteral("*"));
    bool SelectMailBox(const QString &name);
    TImapMailBox MailBox;
    // STATUS with MESSAGES RECENT UIDNEXT UIDVALIDITY UNSEEN into status (its name set).
    bool StatusMailBox(const QString &name, TImapMailBox &status);
    bool CreateMailBox(const QString &name);
    bool RenameMailBox(const QString &oldName, const QString &newName);
    bool DeleteMailBox(const QString &name);
    // APPEND of the message bytes (a synchronising literal); flags like "(\\Seen)" or empty.
    bool AppendMsg(const QString &mailbox, const QByteArray &message, const QByteArray &flags = QByteArray());
    // UID STORE set op flags, op e.g. "+FLAGS.SILENT"; set is a UID sequence set.
    bool UIDStoreFlags(const QByteArray &uidSet, const QByteArray &op, const QByteArray &flags);
    bool Expunge();
    bool UIDExpunge(const QByteArray &uidSet); // needs UIDPLUS

    // UID FETCH set (items): each FETCH response goes to the handler as soon as it has been read, so
    // memory holds one response (one message body) at a time, however many the set names.
    using FetchHandler = std::function<void(TImapFetch &)>;
    bool UIDFetch(const QByteArray &uidSet, const QByteArray &items, const FetchHandler &handler);
    // The same by sequence numbers.
    bool Fetch(const QByteArray &seqSet, const QByteArray &items, const FetchHandler &handler);

    // 0 not connected, 1 not authenticated, 2 authenticated, 3 a mailbox selected.
    int ConnectionState() const;
    static QString ConnectionStateText(int state);

    // The whole message with this UID, as the server sent it: its lines in list and, when msg is
    // given, its bytes in msg (UID set).
    bool MyRetrieveRawAndMessage(const QString &uid, QList<QByteArray> &list, TRawMessage *msg = nullptr);
    bool UIDRetrieveRaw(const QString &uid, QByteArray &raw);

    // One command with a new tag; the untagged responses that came with it are put into untagged, up
    // to Limits.MaxKept bytes in memory (more fails the command). False when the reply is not OK
    // (LastResponse holds it).
    bool SendCmd(const QByteArray &command, QList<TImapResponse> *untagged = nullptr, const QByteArray &masked = QByteArray());
    TImapResponse LastResponse;
    // The same with every untagged response handed to the handler as it arrives, none kept.
    using ResponseHandler = std::function<void(TImapResponse &)>;
    bool SendCmdStream(const QByteArray &command, const ResponseHandler &handler, const QByteArray &masked = QByteArray());

    // Adds more bytes to what a caller keeps of the server's answers (kept: its running total, which may
    // span several commands). Past Limits.MaxKept the running command fails, the connection is dropped
    // and the result is false: the caller keeps nothing more.
    bool Keep(qint64 &kept, qint64 more);

    // The error reporter leaves its text as the last reply when the server gave none.
    void SetLastReply(const QByteArray &text) { FLastReply = text; }

    // The server ended the connection with BYE while a command waited for its answer (a restart, an
    // administrator's kick): a connection lost, not a refusal. Cleared by the next connect.
    bool EndedByServer() const { return FEndedByServer; }

    QStringList Capabilities() const { return FCapabilities; }
    bool HasCapability(const QString &name) const;

private:
    bool readResponse(TImapResponse &r);
    bool readTagged(const QByteArray &tag, const ResponseHandler &handler);
    bool fetchCommand(const QByteArray &command, const FetchHandler &handler);
    bool readCapabilities();
    bool FKeptTooMuch = false;
    void takeCapabilities(const QByteArray &text);
    QByteArray nextTag();
    QStringList FCapabilities;
    int FTag = 0;
    int FState = 0;
    bool FLoggingOut = false;
    bool FEndedByServer = false;
};

// "1:5,7,9:10" for a list of numbers (sorted, duplicates dropped).
QByteArray imapSequenceSet(QList<quint32> numbers);
