#include "MailClient.h"

#include <nettle/md5.h>

TMailClient::TMailClient() : FStream(std::make_unique<Platform::NetStream>()) {}

TMailClient::~TMailClient() = default;

bool TMailClient::Connected() const
{
    return FStream->isOpen();
}

bool TMailClient::IsEncrypted() const
{
    return FStream->isEncrypted();
}

void TMailClient::CloseConnection()
{
    if (FStream->isOpen() && FLog)
        FLog->Status(QStringLiteral("Getrennt."));
    FStream->close();
}

void TMailClient::Abort()
{
    FStream->abort();
}

void TMailClient::SetCancelCheck(std::function<bool()> check)
{
    FStream->setCancelCheck(std::move(check));
}

bool TMailClient::setError(const QString &text)
{
    FError = text;
    if (FLog)
        FLog->Status(text);
    return false;
}

namespace {

// A refusal: POP3 "-ERR", IMAP "NO", "BAD" or "BYE" (tagged or not), an SMTP code from 400 on.
bool isRefusal(const QByteArray &reply, int code)
{
    if (code >= 400)
        return true;
    QByteArray r = reply.trimmed();
    if (r.startsWith("-ERR"))
        return true;
    const QList<QByteArray> words = r.split(' ');
    for (int i = 0; i < qMin<qsizetype>(2, words.size()); ++i)
        if (words[i] == "NO" || words[i] == "BAD" || words[i] == "BYE")
            return true;
    return false;
}

} // namespace

QString TMailClient::FailureText(const QString &fallback) const
{
    const QString reply = QString::fromUtf8(FLastReply).trimmed();
    const bool refused = FStream->error() == Platform::NetStream::Error::None && !reply.isEmpty()
        && isRefusal(FLastReply, FLastCode);
    QString text = FError.isEmpty() && !refused ? fallback : FError;
    if (!refused || text.contains(reply))
        return text.isEmpty() ? fallback : text;
    if (text.isEmpty())
        text = QStringLiteral("Der Server %1 hat abgelehnt.").arg(Host);
    return text + QStringLiteral(" Antwort des Servers: \"%1\"").arg(reply);
}

bool TMailClient::streamError()
{
    return setError(FStream->errorString());
}

bool TMailClient::limitError(const QString &text)
{
    setError(text);
    CloseConnection();
    return false;
}

void TMailClient::beginCommand()
{
    FUntagged = 0;
    FStream->startDeadline(Limits.CommandTimeout > 0 ? Limits.CommandTimeout : ReadTimeout, Limits.MinRate);
}

bool TMailClient::openStream()
{
    FError.clear();
    FLastReply.clear();
    FLastCode = 0;
    FStream->setTimeout(ConnectTimeout);
    FStream->setTrustedFingerprints(TrustedCertificates);
    if (FLog)
        FLog->Status(QStringLiteral("Verbinde mit %1:%2").arg(Host).arg(Port));
    const bool implicit = UseTLS == utUseImplicitTLS;
    if (!FStream->connectToHost(Host, Port, implicit ? Platform::NetStream::Tls::Implicit : Platform::NetStream::Tls::None))
        return streamError();
    if (FLog) {
        FLog->Status(QStringLiteral("Verbunden."));
        if (implicit)
            FLog->TlsStatus(FStream->tlsVersion());
    }
    FFoundImplicit = false;
    if ((UseTLS == utUseRequireTLS || UseTLS == utUseExplicitTLS) && !handshakeOnSilence())
        return false;
    FStream->setTimeout(ReadTimeout);
    beginCommand(); // the greeting
    return true;
}

namespace {

// Ports on which a server greets in plain text first: there a long silence is only a slow server (or
// one that pauses on purpose and punishes a client that talks first).
bool greetsInPlain(quint16 port)
{
    return port == 25 || port == 587 || port == 143 || port == 110;
}

// The ports of implicit TLS: there the server waits for the client's handshake, so none is awaited.
bool handshakesFirst(quint16 port)
{
    return port == 993 || port == 995 || port == 465;
}

} // namespace

// A STARTTLS connection to a server that says nothing: an implicit-TLS server waits for the client's
// handshake, and would let the wait for a greeting run into the time-out. After a short silence (on the
// ports of implicit TLS at once) the handshake is tried on the same connection; taken, the connection stays implicit TLS. A server that
// answers in plain after all gets a fresh connection and STARTTLS as asked: never plain text.
bool TMailClient::handshakeOnSilence()
{
    if (greetsInPlain(Port) || SilentGreetingWait <= 0)
        return true;
    if (handshakesFirst(Port)) {
        if (FLog)
            FLog->Status(QStringLiteral("Port %1 ist ein Port für SSL/TLS: versuche TLS ohne STARTTLS.").arg(Port));
    } else {
        if (FStream->waitForData(SilentGreetingWait))
            return true;
        if (FLog)
            FLog->Status(QStringLiteral("Keine Begrüßung vom Server %1: versuche TLS ohne STARTTLS.").arg(Host));
    }
    FStream->setTimeout(ConnectTimeout);
    if (FStream->startTls()) {
        UseTLS = utUseImplicitTLS;
        FFoundImplicit = true;
        if (FLog)
            FLog->TlsStatus(FStream->tlsVersion());
        return true;
    }
    using E = Platform::NetStream::Error;
    const E e = FStream->error();
    // A refused certificate, a server silent to the handshake too, a cancel: that is the answer.
    if (e != E::Tls && e != E::Closed)
        return streamError();
    if (FLog)
        FLog->Status(QStringLiteral("Der Server %1 spricht kein TLS ohne STARTTLS; neue Verbindung.").arg(Host));
    if (!FStream->connectToHost(Host, Port, Platform::NetStream::Tls::None))
        return streamError();
    return true;
}

bool TMailClient::startTls()
{
    FStream->setTimeout(ConnectTimeout);
    const bool ok = FStream->startTls();
    FStream->setTimeout(ReadTimeout);
    if (!ok)
        return streamError();
    if (FLog)
        FLog->TlsStatus(FStream->tlsVersion());
    return true;
}

bool TMailClient::writeLine(const QByteArray &line, const QByteArray &masked)
{
    const QByteArray data = line + "\r\n";
    beginCommand();
    if (FLog)
        FLog->Sent(data, masked.isEmpty() ? QByteArray() : masked + "\r\n");
    return FStream->write(data) || streamError();
}

bool TMailClient::writeRaw(const QByteArray &data)
{
    beginCommand();
    if (FLog)
        FLog->Sent(data);
    return FStream->write(data) || streamError();
}

bool TMailClient::readLine(QByteArray &line, bool log)
{
    if (!FStream->readLine(line))
        return streamError();
    if (FLog && log)
        FLog->Received(line + "\r\n");
    return true;
}

bool TMailClient::readExact(qsizetype n, QByteArray &out)
{
    return FStream->readExact(n, out) || streamError();
}

TIdUseTLS TlsFromMode(bool tls, const QString &mode, bool implicitPort)
{
    if (!tls)
        return utNoTLSSupport;
    if (mode == kTlsModeImplicit)
        return utUseImplicitTLS;
    if (mode == kTlsModeStartTls)
        return utUseRequireTLS;
    return implicitPort ? utUseImplicitTLS : utUseRequireTLS;
}

QString TlsModeName(TIdUseTLS mode)
{
    switch (mode) {
    case utUseImplicitTLS:
        return kTlsModeImplicit;
    case utUseRequireTLS:
    case utUseExplicitTLS:
        return kTlsModeStartTls;
    case utNoTLSSupport:
        break;
    }
    return QString();
}

QString UsualTlsMode(quint16 port)
{
    return port == 993 || port == 995 || port == 465 ? kTlsModeImplicit : kTlsModeStartTls;
}

QByteArray md5Hex(const QByteArray &data)
{
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, size_t(data.size()), reinterpret_cast<const uint8_t *>(data.constData()));
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
    return QByteArray(reinterpret_cast<const char *>(digest), MD5_DIGEST_SIZE).toHex();
}
