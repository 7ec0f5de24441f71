#pragma once
// What the three protocol clients share: the connection settings, the stream (plain or TLS), the
// attached protocol log, and the last reply of the server.
#include "platform/NetStream.h"
#include "transport/ProtocolLog.h"

#include <QByteArray>
#include <QString>

#include <memory>

enum TIdUseTLS {
    utNoTLSSupport = 0,
    utUseImplicitTLS = 1,
    utUseRequireTLS = 2, // STARTTLS; no connection when the server cannot do it
    utUseExplicitTLS = 3, // STARTTLS; here also required (see TIdSMTP1)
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

    // The protocol log the client writes to (may be none); not owned.
    void SetIntercept(TProtocolLog *log) { FLog = log; }
    TProtocolLog *Intercept() const { return FLog; }

    bool Connected() const;
    bool IsEncrypted() const;
    // Closes the connection without a goodbye to the server.
    void CloseConnection();
    // Ends a blocked call from another thread.
    void Abort();

    // The last reply line of the server (numeric code for SMTP, else 0) and the last error text.
    int LastReplyCode() const { return FLastCode; }
    QByteArray LastReply() const { return FLastReply; }
    QString ErrorText() const { return FError; }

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

    Platform::NetStream &stream() { return *FStream; }

    QByteArray FLastReply;
    int FLastCode = 0;
    QString FError;

private:
    std::unique_ptr<Platform::NetStream> FStream;
    TProtocolLog *FLog = nullptr;
};

// The MD5 digest as lower-case hex.
QByteArray md5Hex(const QByteArray &data);
