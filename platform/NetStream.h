#pragma once
// A TCP connection with optional TLS (implicit, or upgraded in place by STARTTLS), read and written
// with blocking calls that end after a time-out. Meant for worker threads: no event loop needed.
//
// Certificates are checked against the system store plus an extra CA file (setExtraCaFile(), else
// the environment variable TOLVAR_EXTRA_CA), and the certificate must be made out for the host name
// or address connected to. A failed check ends the connection with an error; there is no fallback
// to plain text.
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>

#include <atomic>
#include <functional>
#include <memory>

namespace Platform {

class NetStream
{
public:
    enum class Tls { None, Implicit };
    enum class Error { None, HostNotFound, Connect, Timeout, Closed, Tls, Certificate, Io, LineTooLong, Aborted };

    NetStream();
    ~NetStream();
    NetStream(const NetStream &) = delete;
    NetStream &operator=(const NetStream &) = delete;

    // Time-out in milliseconds for connecting, for the TLS handshake and for each read or write.
    // Every ceiling of the stream is multiplied by ceilingFactor().
    void setTimeout(int ms);
    int timeout() const;
    // The name the certificate must be made out for; default: the host given to connectToHost().
    void setPeerVerifyName(const QString &name);

    bool connectToHost(const QString &host, quint16 port, Tls tls = Tls::None);
    // Turns the open plain connection into a TLS one (after the protocol's STARTTLS/STLS reply).
    bool startTls();
    void close();
    // May be called from any thread: makes a blocked read or write of this stream end at once.
    void abort();
    // Asked while connecting, shaking hands, reading and writing (at least every 50 ms while waiting):
    // once it holds, the call ends with Error::Aborted. Unlike abort() it also stops a connect begun
    // after the request, as the caller's own flag survives the reset a new connect makes.
    void setCancelCheck(std::function<bool()> check);

    bool isOpen() const;
    bool isEncrypted() const;
    QString host() const;
    quint16 port() const;
    QString tlsVersion() const; // e.g. "TLSv1.3", empty when plain

    // One line, without its line end (CRLF or LF). The peer closing before the line end is an error.
    bool readLine(QByteArray &line);
    // Exactly n bytes.
    bool readExact(qsizetype n, QByteArray &out);
    // For parsers that scan what has arrived themselves: the received bytes not yet read (valid until
    // the next call on the stream), more of them (waits for at least one byte), and dropping the
    // first n of them once parsed.
    QByteArrayView buffered() const;
    bool receiveMore();
    void consume(qsizetype n);
    bool write(const QByteArray &data);
    // True when data can be read within ms milliseconds (or is already buffered); false at once
    // once the stream is cancelled.
    bool waitForData(int ms);

    void setMaxLineLength(qsizetype bytes);

    // One overall deadline for a command, so a peer that drips a byte now and then cannot hold it
    // open: reads and writes fail with Timeout once ms have passed since this call, plus one second
    // for every bytesPerSecond bytes read since (a large message on a slow line still gets through).
    // bytesPerSecond 0: no allowance. Replaced by the next call; clearDeadline() ends it.
    void startDeadline(int ms, qint64 bytesPerSecond = 0);
    void clearDeadline();

    Error error() const;
    QString errorString() const;

    // The extra CA file (PEM) trusted besides the system store; empty: the environment variable
    // TOLVAR_EXTRA_CA, if set.
    static void setExtraCaFile(const QString &path);

    // The factor the network ceilings are stretched by on a machine the tests load: the environment
    // variable TOLVAR_TEST_TIMEOUT_FACTOR when it is a number of at least 1, else 1. The same factor
    // scales the tests' own waits.
    static double ceilingFactor();
    static int scaledCeiling(int ms);
    static QString extraCaFile();

    // Names connected to at another address, the name still being the one the certificate must
    // carry (keys compared ignoring case). For test set-ups that give loopback servers host names.
    static void setHostAliases(const QHash<QString, QString> &aliases);

    // After a refused certificate: its subject, issuer, validity and SHA-256 fingerprint, one per line
    // (empty otherwise), and the fingerprint alone.
    QString peerCertificateSummary() const;
    QString peerCertificateFingerprint() const;

    // Certificates the user trusts for this connection although the check refuses them (a server's
    // own, self-signed one), by their SHA-256 fingerprint as peerCertificateFingerprint() gives it.
    // Exactly the server's own certificate must match; anything else is still refused.
    void setTrustedFingerprints(const QStringList &fingerprints);

private:
    bool fail(Error e, const QString &text);
    bool cancelled() const;
    int wait(int fd, short events, std::chrono::steady_clock::time_point deadline, bool sliced) const;
    bool fill();

    struct Private;
    std::unique_ptr<Private> d;
    std::atomic<bool> aborted_{false};
};

} // namespace Platform
