#pragma once
// The SMTP client of the account test and the account dialogs.
#include "transport/MailClient.h"

#include <QStringList>

#include <functional>

enum TIdSMTPAuthenticationType { satNone = 0, satDefault = 1, satSASL = 2 };

// What SendMessage needs of a message: the address fields (as written in the header, "Name <addr>"
// or a bare address) and the finished message bytes, sent as they are.
struct TSmtpMessage
{
    QString Sender;
    QString From;
    QStringList To, Cc, Bcc;
    QByteArray Raw;
    // Called with false once the whole text went out and before the final dot, with true once the dot
    // went and before the server's answer: from here on the server may have taken the message.
    std::function<void(bool dotSent)> OnFinalDot;
};

class TIdSMTP1 : public TMailClient
{
public:
    ~TIdSMTP1() override;

    QString MailAgent; // the X-Mailer text; the message builder writes it into the header
    QString HeloName = QStringLiteral("localhost");
    TIdSMTPAuthenticationType AuthType = satDefault;
    bool PipeLine = false;

    // Host, port, credentials and TLS mode; does not connect.
    void SetupConnection(const QString &mailAgent, const QString &host, const QString &user, const QString &password,
                         quint16 port, bool tls, TProtocolLog *log, const QString &tlsMode = QString());

    // Connects, greets (EHLO, else HELO) and, as the TLS mode says, upgrades with STARTTLS.
    bool Connect();
    // Logs in with the user name and password (AUTH LOGIN, or PLAIN when only that is offered);
    // nothing to do without a user name or with satNone.
    bool Authenticate();
    bool SendMessage(const TSmtpMessage &msg);
    // The server answered the final dot of the last SendMessage (taken or refused); false when the
    // connection ended before its answer, so that it may have taken the message or not.
    bool DataAnswered() const { return FDataAnswered; }
    void Disconnect();

    QStringList Capabilities() const { return FCapabilities; }
    bool HasCapability(const QString &name) const;

    // The bare address of "Name <addr>" or "addr", trimmed.
    static QString ExtractAddress(const QString &text);
    // Line ends made CRLF and leading dots doubled; ends with CRLF.
    static QByteArray DotStuff(const QByteArray &raw);

private:
    bool readReply();
    bool expect(int code, const QByteArray &cmd, const QByteArray &masked = QByteArray());
    // The server's last answer as the error; false.
    bool refused();
    bool ehlo();
    QStringList FCapabilities;
    bool FAuthenticating = false; // a 535 then is a refused login
    bool FDataAnswered = false;
};
