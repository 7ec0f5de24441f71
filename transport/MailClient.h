#pragma once
// What the three protocol clients share: the connection settings, the stream (plain or TLS), the
// attached protocol log, and the last reply of the server.
#include "platform/NetStream.h"
#include "transport/ProtocolLog.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

enum TIdUseTLS {
    utNoTLSSupport = 0,
    utUseImplicitTLS = 1,
    utUseRequireTLS = 2, // STARTTLS; no connection when the server cannot do it
    utUseExplicitTLS = 3, // STARTTLS; here also required (see TIdSMTP1)
};

// The stored kinds of TLS of an account (TKonto::TLSModeIn, TLSModeSMTP).
inline const QString kTlsModeImplicit = QStringLiteral("implicit");
inline const QString kTlsModeStartTls = QStringLiteral("starttls");
// The TLS of a connection: with the TLS flag off none; on, the stored kind, or where none is stored
// (files of older versions) implicit on the port that implicitPort names, else STARTTLS, required.
TIdUseTLS TlsFromMode(bool tls, const QString &mode, bool implicitPort);
// The stored kind for a mode (empty for none).
QString TlsModeName(TIdUseTLS mode);
// The usual kind for a port the wizards propose: 993, 995 and 465 implicit, any other STARTTLS.
QString UsualTlsMode(quint16 port);

// What a server may send, far above any real mail and far below the machine's memory. Going over one
// fails the command with an error and drops the connection.
struct TClientLimits
{
    qint64 MaxLiteral = qint64(1) << 30;                    // one IMAP literal: a whole message
    qint64 MaxResponse = (qint64(1) << 30) + (64 << 20);    // one response with its literals; one POP3 multi-line answer
    int MaxUntagged = 1000000;                              // untagged IMAP responses during one command
    qint64 MaxKept = qint64(512) << 20;                     // what one command keeps of them once parsed, in memory
    int MaxReplyLines = 1000;                               // lines of one SMTP reply
    qint64 MaxReply = 1 << 20;                              // bytes of one SMTP reply
    int CommandTimeout = 0;                                 // ms for one whole command; 0: ReadTimeout
    qint64 MinRate = 16 * 1024;                             // bytes a second that extend the command's time
};

class TMailClient
{
public:
    TMailClient();
    virtual ~TMailClient();
    TMailClient(const TMailClient &) = delete;
    TMailClient &operator=(const TMailClient &) = delete;

    QString Host;
    quint16 Port = 0;
    QString Username;
    QString Password;
    TIdUseTLS UseTLS = utNoTLSSupport;
    int ConnectTimeout = 30000; // ms, connecting and the TLS handshake
    int ReadTimeout = 60000;    // ms, each wait for the server
    // ms a STARTTLS client waits for the plain greeting on a port that does not promise one (not
    // 25, 587, 143, 110) before it takes the server's silence for a wait for a TLS handshake; on the
    // ports of implicit TLS (993, 995, 465) it does not wait.
    int SilentGreetingWait = 3000;
    // SHA-256 fingerprints of certificates the user trusts for this account although the check refuses
    // them (see Platform::NetStream::setTrustedFingerprints).
    QStringList TrustedCertificates;
    TClientLimits Limits;

    // The protocol log the client writes to (may be none); not owned.
    void SetIntercept(TProtocolLog *log) { FLog = log; }
    TProtocolLog *Intercept() const { return FLog; }

    bool Connected() const;
    bool IsEncrypted() const;
    // Closes the connection without a goodbye to the server.
    void CloseConnection();
    // Ends a blocked call, from any thread: the running command fails and the connection is closed.
    void Abort();
    // Asked by every wait of the stream, connecting included; once it holds, the call fails (see
    // Platform::NetStream::setCancelCheck). Empty: none.
    void SetCancelCheck(std::function<bool()> check);

    // The last connect met a server that said nothing and answered a TLS handshake: UseTLS became
    // utUseImplicitTLS. What the account should keep (see RememberTlsMode).
    bool FoundImplicitTls() const { return FFoundImplicit; }

    // The last reply line of the server (numeric code for SMTP, else 0) and the last error text.
    int LastReplyCode() const { return FLastCode; }
    QByteArray LastReply() const { return FLastReply; }
    QString ErrorText() const { return FError; }
    // What went wrong on the connection itself (None when the server refused a command).
    Platform::NetStream::Error StreamError() const { return FStream->error(); }
    // The failure as a person reads it: the German reason, and when the server refused, its own words
    // in quotes after a sentence of their own. A reply that agreed (the go-ahead of STARTTLS before a
    // refused certificate) is no reason and is left out. fallback: the reason when nothing is known.
    QString FailureText(const QString &fallback = QString()) const;
    // After a refused certificate: its subject, issuer, validity and fingerprint, and the fingerprint.
    QString RefusedCertificate() const { return FStream->peerCertificateSummary(); }
    QString RefusedFingerprint() const { return FStream->peerCertificateFingerprint(); }

protected:
    // Connects and, for implicit TLS, shakes hands.
    bool openStream();
    bool startTls();
    bool writeLine(const QByteArray &line, const QByteArray &masked = QByteArray());
    bool writeRaw(const QByteArray &data);
    bool readLine(QByteArray &line, bool log = true);
    bool readExact(qsizetype n, QByteArray &out);
    bool setError(const QString &text);
    bool streamError();
    // A bound of Limits was passed: the error, and the connection is dropped (the rest of the
    // answer is unread).
    bool limitError(const QString &text);
    // Starts the overall deadline of the next command and its count of untagged responses.
    void beginCommand();
    int FUntagged = 0;

    Platform::NetStream &stream() { return *FStream; }

    QByteArray FLastReply;
    int FLastCode = 0;
    QString FError;

private:
    bool handshakeOnSilence();

    std::unique_ptr<Platform::NetStream> FStream;
    TProtocolLog *FLog = nullptr;
    bool FFoundImplicit = false;
};

// The MD5 digest as lower-case hex.
QByteArray md5Hex(const QByteArray &data);
