#pragma once
// The IMAP client the IMAP engine builds its connections on; the account dialogs use it too.
#include "transport/ImapParser.h"
#include "transport/MailClient.h"
#include "transport/RawMessage.h"

#include <QStringList>

struct TImapMailBox
{
    QString Name;
    qint64 TotalMsgs = 0;
    qint64 RecentMsgs = 0;
    quint32 UIDValidity = 0;
    quint32 UIDNext = 0;
    QStringList Flags;
    bool ReadOnly = false;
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

    // Host, port, credentials and TLS mode (993: implicit; other ports: STARTTLS, required); does
    // not connect.
    void SetupConnection(const QString &host, const QString &user, const QString &password, quint16 port, bool tls);

    // Connects, reads the greeting and capabilities, upgrades as the TLS mode says and, when asked, logs in.
    bool Connect(bool autoLogin = true);
    bool Login();
    // LOGOUT and close.
    void Disconnect();

    bool ListMailBoxes(QList<TImapListEntry> &boxes, const QString &reference = QString(), const QString &pattern = QStringLiteral("*"));
    bool SelectMailBox(const QString &name);
    TImapMailBox MailBox;

    // The whole message with this UID, as the server sent it: its lines in list and, when msg is
    // given, its bytes in msg (UID set).
    bool MyRetrieveRawAndMessage(const QString &uid, QList<QByteArray> &list, TRawMessage *msg = nullptr);
    bool UIDRetrieveRaw(const QString &uid, QByteArray &raw);

    // One command with a new tag; the untagged responses that came with it are put into untagged.
    // False when the reply is not OK (LastResponse holds it).
    bool SendCmd(const QByteArray &command, QList<TImapResponse> *untagged = nullptr, const QByteArray &masked = QByteArray());
    TImapResponse LastResponse;

    QStringList Capabilities() const { return FCapabilities; }
    bool HasCapability(const QString &name) const;

private:
    bool readResponse(TImapResponse &r);
    bool readCapabilities();
    void takeCapabilities(const QByteArray &text);
    QByteArray nextTag();
    QStringList FCapabilities;
    int FTag = 0;
};
