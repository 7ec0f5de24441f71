/*
 * Runs blocking-style connects, handshakes, reads and writes on a non-blocking socket: each
 * operation is tried first, and only when it cannot go on does poll() wait, up to a deadline.
 * Received bytes, plain or decrypted, enter one buffer through fill(), and the line, block and
 * view readers take them out by advancing a read position. Operations that break off record their
 * reason through fail(), which also closes the connection, so a caller has to connect again.
 * Certificate names and trusted fingerprints must be set before the handshake, since startTls()
 * reads them once. The extra CA path and the host aliases are shared by all streams of the process
 * under one mutex; the rest of the state belongs to one stream.
 */
#include "NetStream.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <netdb.h>
#include <ctime>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform {

namespace {

// The resolver's reason in German: the C library's own text follows the process locale (English
// under C.UTF-8).
QString resolverErrorText(int rc)
{
    switch (rc) {
    case EAI_NONAME: return QStringLiteral("Name unbekannt");
#ifdef EAI_NODATA
    case EAI_NODATA: return QStringLiteral("keine Adresse zu diesem Namen");
#endif
    case EAI_AGAIN: return QStringLiteral("Namensdienst zurzeit nicht erreichbar");
    case EAI_FAIL: return QStringLiteral("Namensdienst meldet einen Fehler");
    case EAI_FAMILY:
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
        return QStringLiteral("keine Adresse der gesuchten Art");
    case EAI_MEMORY: return QStringLiteral("zu wenig Speicher");
    default: return QStringLiteral("Fehler %1 der Namensauflösung").arg(rc);
    }
}


using Clock = std::chrono::steady_clock;

// Guards both extraCa and hostAliases, which streams on different threads read while connecting.
// Hold it only for the copy, not across a lookup or a handshake.
QMutex caMutex;
QString extraCa;
QHash<QString, QString> hostAliases;

QString x509Name(X509_NAME *name)
{
    if (!name)
        return QString();
    BIO *bio = BIO_new(BIO_s_mem());
    // ESC_MSB is taken out of the flags so that letters beyond ASCII come as UTF-8 bytes, which
    // fromUtf8() below expects, and not as backslash escapes.
    X509_NAME_print_ex(bio, name, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
    char *data = nullptr;
    // data points into the BIO's own memory and has no terminating zero, so the length is needed
    // and the text must be copied before BIO_free().
    const long n = BIO_get_mem_data(bio, &data);
    QString text = QString::fromUtf8(data, int(n));
    BIO_free(bio);
    return text;
}

// A certificate's time as local German date and time (OpenSSL's own print is English: "Dec  1 ... GMT").
QString asn1Time(const ASN1_TIME *t)
{
    tm parts{};
    // The null test has to come first: ASN1_TIME_to_tm() takes a null time for the current time
    // and would show a plausible but false date.
    if (!t || ASN1_TIME_to_tm(t, &parts) != 1)
        return QString();
    // tm counts years from 1900 and months from 0: tm_year 125 with tm_mon 11 is December 2025.
    const QDateTime utc(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                        QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC);
    return utc.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

// The certificate's SHA-256 fingerprint as hex pairs joined by ":" (as openssl x509 -fingerprint shows it).
QString sha256Fingerprint(X509 *cert)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (X509_digest(cert, EVP_sha256(), digest, &n) != 1)
        return QString();
    // A digest of 32 bytes gives 64 hex digits and 31 colons, 95 characters. startTls() compares
    // this very form with the stored fingerprints, so a change of format would make saved ones
    // stop matching.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(n)).toHex(':').toUpper());
}

// What the user needs to judge a refused certificate.
QString certificateSummary(X509 *cert)
{
    if (!cert)
        return QString();
    // The arg() with several strings replaces all places in one pass. Chained calls would also
    // replace a "%2" that happens to stand in a certificate's name.
    return QStringLiteral("Zertifikat für: %1\nAusgestellt von: %2\nGültig von %3 bis %4\nSHA-256-Fingerabdruck: %5")
        .arg(x509Name(X509_get_subject_name(cert)), x509Name(X509_get_issuer_name(cert)),
             asn1Time(X509_get0_notBefore(cert)), asn1Time(X509_get0_notAfter(cert)), sha256Fingerprint(cert));
}

// The system's reason in German for the errors a connection meets; others in the system's words,
// quoted after a sentence of their own.
QString osError(int err)
{
    switch (err) {
    case ECONNREFUSED: return QStringLiteral("Der Server nimmt keine Verbindung an.");
    case ECONNRESET: return QStringLiteral("Der Server hat die Verbindung zurückgesetzt.");
    case EPIPE: return QStringLiteral("Der Server hat die Verbindung geschlossen.");
    case ETIMEDOUT: return QStringLiteral("Der Server antwortet nicht.");
    case ENETUNREACH: return QStringLiteral("Das Netz ist nicht erreichbar.");
    case EHOSTUNREACH: return QStringLiteral("Der Rechner ist nicht erreichbar.");
    case EADDRNOTAVAIL: return QStringLiteral("Die Adresse ist nicht verfügbar.");
    default:
        return QStringLiteral("Das System meldet einen Fehler: \"%1\"").arg(QString::fromLocal8Bit(std::strerror(err)));
    }
}

// OpenSSL's reasons (without its error codes), each once.
QString sslErrors()
{
    QStringList parts;
    // ERR_get_error() removes what it returns, so the thread's error queue is empty afterwards.
    // Code that must look at the queue to choose a case has to do so before calling this.
    while (const unsigned long e = ERR_get_error()) {
        const char *reason = ERR_reason_error_string(e);
        const QString text = reason ? QString::fromLatin1(reason) : QStringLiteral("Fehler %1").arg(e, 0, 16);
        if (!parts.contains(text))
            parts << text;
    }
    return parts.join(QStringLiteral("; "));
}

// A TLS failure in German, OpenSSL's own words quoted after it.
QString tlsFailure(const QString &sentence, const QString &detail)
{
    return detail.isEmpty() ? sentence : sentence + QStringLiteral(" OpenSSL meldet: \"%1\"").arg(detail);
}

bool isIpLiteral(const QString &host)
{
    in6_addr a6;
    in_addr a4;
    const QByteArray h = host.toLatin1();
    return inet_pton(AF_INET, h.constData(), &a4) == 1 || inet_pton(AF_INET6, h.constData(), &a6) == 1;
}

} // namespace

struct NetStream::Private
{
    // Atomic because abort() reads it from other threads; -1 means that there is no connection.
    std::atomic<int> fd{-1};
    SSL_CTX *ctx = nullptr;
    SSL *ssl = nullptr;
    QByteArray buffer;
    qsizetype pos = 0; // start of the unread bytes in buffer
    int timeoutMs = 30000;
    qsizetype maxLine = 16 * 1024 * 1024;
    QString host, verifyName;
    quint16 port = 0;
    Error error = Error::None;
    QString errorText;
    QString peerCert; // summary of a refused certificate
    QString peerFingerprint;
    QStringList trusted; // fingerprints trusted although the check refuses them
    std::function<bool()> cancel;
    // The command deadline (startDeadline); cmdMs 0: none.
    Clock::time_point cmdStart;
    qint64 cmdMs = 0;
    qint64 cmdRate = 0;
    qint64 cmdBytes = 0;

    // The earlier of the wait's own time-out and the command deadline; commandFirst tells which.
    Clock::time_point deadline(bool *commandFirst = nullptr) const
    {
        // This limit starts anew with every call, while the command deadline below stays tied to
        // cmdStart. That is why a peer sending single bytes can renew the first but not the
        // second.
        const auto wait = Clock::now() + std::chrono::milliseconds(timeoutMs);
        if (commandFirst)
            *commandFirst = false;
        if (cmdMs <= 0)
            return wait;
        // With cmdMs 30000, cmdRate 1000 and 5000 bytes moved, the allowance is 5000 ms and the
        // command ends 35 s after cmdStart. Bytes written count as well as bytes read.
        const qint64 allowance = cmdRate > 0 ? cmdBytes * 1000 / cmdRate : 0;
        const auto command = cmdStart + std::chrono::milliseconds(cmdMs + allowance);
        if (command < wait) {
            if (commandFirst)
                *commandFirst = true;
            return command;
        }
        return wait;
    }

    qsizetype available() const { return buffer.size() - pos; }
    void compact()
    {
        // A buffer read to its end is simply emptied. Otherwise the read part is cut off only
        // beyond 64 KiB, so that many short lines do not each move the remaining bytes. Either way
        // pos is reset with the buffer, and views handed out by buffered() become invalid.
        if (pos > 0 && pos == buffer.size()) {
            buffer.clear();
            pos = 0;
        } else if (pos > 64 * 1024) {
            buffer.remove(0, pos);
            pos = 0;
        }
    }
    void freeTls()
    {
        // Also clears up a half-made pair when startTls() fails between the two. SSL_set_fd()
        // leaves the descriptor with its caller, so freeing the SSL object does not close the
        // socket; close() does that.
        if (ssl)
            SSL_free(ssl);
        if (ctx)
            SSL_CTX_free(ctx);
        ssl = nullptr;
        ctx = nullptr;
    }
};

NetStream::NetStream() : d(std::make_unique<Private>())
{
    // A peer that closed must show as an error of write(), not end the program.
    static std::once_flag once;
    // The setting holds for the whole process. Plain sends pass MSG_NOSIGNAL themselves, but
    // SSL_write() writes to the socket without it and depends on this.
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

NetStream::~NetStream()
{
    close();
}

double NetStream::ceilingFactor()
{
    bool ok = false;
    const double f = qEnvironmentVariable("TOLVAR_TEST_TIMEOUT_FACTOR").toDouble(&ok);
    // An unset variable, text that is no number, and values outside 1 to 1000 all give 1, so a
    // ceiling can be stretched but not shortened: "0.5" gives 1.
    return ok && f >= 1 && f <= 1000 ? f : 1.0;
}

int NetStream::scaledCeiling(int ms)
{
    // Zero and negative values pass unchanged. Larger ones are multiplied as double and capped, as
    // 3000000 ms times 1000 would not fit into an int.
    if (ms <= 0)
        return ms;
    return int(qMin<double>(double(ms) * ceilingFactor(), std::numeric_limits<int>::max()));
}

void NetStream::setTimeout(int ms)
{
    // Zero or less becomes 1 ms and does not mean "wait without limit".
    d->timeoutMs = ms > 0 ? scaledCeiling(ms) : 1;
}

int NetStream::timeout() const
{
    // This is the value after scaling; passing it back to setTimeout() would apply the factor a
    // second time.
    return d->timeoutMs;
}

void NetStream::setPeerVerifyName(const QString &name)
{
    d->verifyName = name;
}

void NetStream::setMaxLineLength(qsizetype bytes)
{
    d->maxLine = bytes;
}

void NetStream::startDeadline(int ms, qint64 bytesPerSecond)
{
    // Start time and byte count are reset together, so bytes of an earlier command earn the new
    // one no extra time.
    d->cmdStart = Clock::now();
    d->cmdMs = ms > 0 ? scaledCeiling(ms) : 0;
    d->cmdRate = bytesPerSecond > 0 ? bytesPerSecond : 0;
    d->cmdBytes = 0;
}

void NetStream::clearDeadline()
{
    // Clearing cmdMs is enough: deadline() then returns before it looks at the rate or the byte
    // count.
    d->cmdMs = 0;
}

void NetStream::setExtraCaFile(const QString &path)
{
    QMutexLocker lock(&caMutex);
    extraCa = path;
}

QString NetStream::extraCaFile()
{
    QMutexLocker lock(&caMutex);
    // Returned as a copy taken under the lock, so the caller can use the path while another thread
    // sets a new one.
    return extraCa.isEmpty() ? qEnvironmentVariable("TOLVAR_EXTRA_CA") : extraCa;
}

bool NetStream::isOpen() const
{
    return d->fd.load() >= 0;
}

bool NetStream::isEncrypted() const
{
    // True as soon as the SSL object exists, so already while the handshake is under way.
    return d->ssl != nullptr;
}

QString NetStream::host() const
{
    return d->host;
}

quint16 NetStream::port() const
{
    return d->port;
}

QString NetStream::tlsVersion() const
{
    return d->ssl ? QString::fromLatin1(SSL_get_version(d->ssl)) : QString();
}

NetStream::Error NetStream::error() const
{
    return d->error;
}

QString NetStream::errorString() const
{
    return d->errorText;
}

// Remembers the first error and closes the connection: after an error the stream is unusable.
bool NetStream::fail(Error e, const QString &text)
{
    // Callers should read the error before using the stream again: a further read on the closed
    // stream fails as well and puts its own "no connection" error here.
    d->error = e;
    d->errorText = text;
    close();
    return false;
}

void NetStream::close()
{
    // The TLS objects go before the descriptor they work on. exchange() takes the descriptor out,
    // so a second close() finds -1 and does nothing. Unread bytes are dropped, but the error and
    // the refused certificate's details stay until the next connectToHost().
    d->freeTls();
    const int fd = d->fd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
    d->buffer.clear();
    d->pos = 0;
}

void NetStream::abort()
{
    // The flag is set before the shutdown, so that the thread woken by it finds the flag and
    // reports an abort, not a lost connection. The socket is only shut down, not closed: its
    // number could otherwise be reused while the other thread still polls it.
    aborted_ = true;
    const int fd = d->fd.load();
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

// Waits until the socket is ready for events or the deadline passes.
static int waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        // The remaining time is worked out anew on each turn, so a signal that interrupts poll()
        // does not lengthen the wait. The result is 0 for a time-out, positive for ready (a
        // hang-up counts too) and negative for an error.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return 0;
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, int(std::min<long long>(left, 1 << 30)));
        if (r < 0 && errno == EINTR)
            continue;
        return r;
    }
}

void NetStream::setCancelCheck(std::function<bool()> check)
{
    d->cancel = std::move(check);
}

bool NetStream::cancelled() const
{
    // Joins both ways to stop: the flag that abort() sets, and the caller's check, which runs on
    // the thread using the stream.
    return aborted_ || (d->cancel && d->cancel());
}

// waitFor, and -2 once the stream is cancelled. Sliced (or with a cancel check) it wakes every 50 ms
// to ask: needed where abort() has no socket to shut down yet (a connect under way).
int NetStream::wait(int fd, short events, Clock::time_point deadline, bool sliced) const
{
    // One long poll is enough here because the socket is already known to abort(), whose shutdown
    // wakes it.
    if (!sliced && !d->cancel)
        return waitFor(fd, events, deadline);
    for (;;) {
        if (cancelled())
            return -2;
        // With 120 ms left the slices are 50, 50 and 20 ms. Only the last one reaches the
        // deadline, so an empty result from the earlier ones leads to another round and not to a
        // time-out.
        const auto slice = std::min(deadline, Clock::now() + std::chrono::milliseconds(50));
        const int r = waitFor(fd, events, slice);
        if (r != 0 || slice >= deadline)
            return r;
    }
}

bool NetStream::connectToHost(const QString &host, quint16 port, Tls tls)
{
    close();
    // An abort() made before this point is forgotten; one made from here on is noticed.
    aborted_ = false;
    d->error = Error::None;
    d->errorText.clear();
    d->peerCert.clear();
    d->peerFingerprint.clear();
    d->host = host;
    d->port = port;
    // One deadline covers all addresses of the host together. The name lookup blocks for as long
    // as the resolver takes, and that time is missing from the connect waits afterwards.
    const auto deadline = Clock::now() + std::chrono::milliseconds(d->timeoutMs);

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *list = nullptr;
    const QByteArray service = QByteArray::number(port);
    QString target = host;
    {
        QMutexLocker lock(&caMutex);
        // Only the address to look up is replaced. d->host keeps the given name, which the
        // certificate check and the messages use. The lock ends with this block, before the slow
        // lookup.
        target = hostAliases.value(host.toLower(), host);
    }
    const int rc = getaddrinfo(target.toUtf8().constData(), service.constData(), &hints, &list);
    if (rc != 0 || !list)
        return fail(Error::HostNotFound,
                    QStringLiteral("Der Server \"%1\" wurde nicht gefunden (%2).").arg(host, resolverErrorText(rc)));

    QString lastError;
    Error lastKind = Error::Connect;
    // The addresses are tried in the resolver's order. A refused one leads to the next, for
    // example from IPv6 to IPv4, while a time-out ends the loop because the common deadline is
    // used up.
    for (addrinfo *ai = list; ai; ai = ai->ai_next) {
        // Non-blocking from the start, so that connect() returns at once and the wait can be
        // limited; close-on-exec keeps the socket out of programs started meanwhile.
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            lastError = osError(errno);
            continue;
        }
        int r = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
        if (r != 0 && errno == EINPROGRESS) {
            // Sliced, because d->fd is still -1 and abort() therefore has no socket to shut down.
            const int w = wait(fd, POLLOUT, deadline, true);
            if (w == -2) {
                ::close(fd);
                lastKind = Error::Aborted;
                lastError = QStringLiteral("Abgebrochen.");
                break;
            }
            if (w == 0) {
                ::close(fd);
                lastKind = Error::Timeout;
                lastError = QStringLiteral("Der Server hat nicht rechtzeitig geantwortet.");
                break;
            }
            // Writable only means that the attempt has ended. SO_ERROR tells how, and it is copied
            // to errno so that the branch below serves immediate and delayed failures alike.
            int soErr = 0;
            socklen_t len = sizeof soErr;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
            r = soErr == 0 ? 0 : -1;
            errno = soErr;
        }
        if (r != 0) {
            // The text is made before ::close(), which may change errno.
            lastError = osError(errno);
            ::close(fd);
            continue;
        }
        const int one = 1;
        // Short commands go out at once and do not wait for the peer to acknowledge earlier data.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // From here abort() can reach the socket.
        d->fd = fd;
        break;
    }
    freeaddrinfo(list);
    // Catches an abort that came after the last check but before the descriptor was stored, when
    // there was nothing to shut down.
    if (d->fd.load() >= 0 && cancelled())
        return fail(Error::Aborted, QStringLiteral("Abgebrochen."));
    if (d->fd.load() < 0 && lastKind == Error::Aborted)
        return fail(lastKind, lastError);
    if (d->fd.load() < 0)
        return fail(lastKind,
                    QStringLiteral("Keine Verbindung zu %1:%2 möglich. %3").arg(host).arg(port).arg(lastError));
    if (tls == Tls::Implicit)
        return startTls();
    return true;
}

bool NetStream::startTls()
{
    if (!isOpen())
        return fail(Error::Io, QStringLiteral("Keine Verbindung."));
    // A second call on an encrypted stream succeeds without a new handshake.
    if (d->ssl)
        return true;
    // Whatever came in plain before the handshake must not be taken as part of the protected stream.
    d->buffer.clear();
    d->pos = 0;

    ERR_clear_error();
    d->ctx = SSL_CTX_new(TLS_client_method());
    if (!d->ctx)
        return fail(Error::Tls, tlsFailure(QStringLiteral("Die TLS-Verschlüsselung ist fehlgeschlagen."), sslErrors()));
    SSL_CTX_set_min_proto_version(d->ctx, TLS1_2_VERSION);
    SSL_CTX_set_default_verify_paths(d->ctx);
    const QString ca = extraCaFile();
    // A configured CA file that cannot be loaded ends the connection with its own message; going
    // on without it would show up later as a puzzling certificate refusal.
    if (!ca.isEmpty() && SSL_CTX_load_verify_locations(d->ctx, ca.toLocal8Bit().constData(), nullptr) != 1)
        return fail(Error::Certificate,
                    QStringLiteral("Die Zertifizierungsstellen-Datei \"%1\" kann nicht gelesen werden.").arg(ca));
    // With certificates trusted by the user the handshake is let through and its check result judged
    // afterwards, before a byte of the protocol goes out; else the handshake itself refuses.
    SSL_CTX_set_verify(d->ctx, d->trusted.isEmpty() ? SSL_VERIFY_PEER : SSL_VERIFY_NONE, nullptr);

    d->ssl = SSL_new(d->ctx);
    if (!d->ssl || SSL_set_fd(d->ssl, d->fd.load()) != 1)
        return fail(Error::Tls, tlsFailure(QStringLiteral("Die TLS-Verschlüsselung ist fehlgeschlagen."), sslErrors()));
    // The chosen name serves both as the one asked for from the server and as the one its
    // certificate must carry.
    const QString name = d->verifyName.isEmpty() ? d->host : d->verifyName;
    const QByteArray nameBytes = name.toUtf8();
    // Addresses are compared with the certificate's IP entries. They are not announced to the
    // server, as the TLS server name extension carries host names only.
    if (isIpLiteral(name)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(d->ssl), nameBytes.constData());
    } else {
        SSL_set_tlsext_host_name(d->ssl, nameBytes.constData());
        // A wildcard must stand for a whole label: "*.example.org" can match, "w*.example.org"
        // cannot.
        SSL_set_hostflags(d->ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        SSL_set1_host(d->ssl, nameBytes.constData());
    }

    const auto deadline = Clock::now() + std::chrono::milliseconds(d->timeoutMs);
    for (;;) {
        if (cancelled())
            return fail(Error::Aborted, QStringLiteral("Abgebrochen."));
        // SSL_get_error() also looks at the thread's error queue, so an old entry left there would
        // make a mere "try again" look like a failure.
        ERR_clear_error();
        const int r = SSL_connect(d->ssl);
        const int e = r == 1 ? SSL_ERROR_NONE : SSL_get_error(d->ssl, r);
        // Both conditions are needed: when trusted fingerprints are set, the handshake completes
        // even with a certificate that failed the check.
        if (r == 1 && SSL_get_verify_result(d->ssl) == X509_V_OK)
            return true;
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
            // The direction comes from OpenSSL, as a handshake step may need to read or to write.
            // The deadline was fixed before the loop, so many small steps do not extend it.
            const int w = wait(d->fd.load(), e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline, false);
            if (w == -2)
                return fail(Error::Aborted, QStringLiteral("Abgebrochen."));
            if (w == 0)
                return fail(Error::Timeout,
                            QStringLiteral("Zeitüberschreitung beim TLS-Verbindungsaufbau mit %1.").arg(d->host));
            continue;
        }
        const long verify = SSL_get_verify_result(d->ssl);
        if (verify != X509_V_OK) {
            // The chain is kept even when the check refused it; its first entry is the server's own.
            X509 *cert = SSL_get0_peer_certificate(d->ssl);
            if (STACK_OF(X509) *chain = SSL_get_peer_cert_chain(d->ssl); !cert && chain && sk_X509_num(chain) > 0)
                cert = sk_X509_value(chain, 0);
            const QString fingerprint = cert ? sha256Fingerprint(cert) : QString();
            // The fingerprint counts only after a completed handshake, in which the server has
            // proved that it holds the certificate's key. A match overrides whatever reason the
            // check gave, be it an unknown issuer, a wrong name or expiry.
            if (r == 1 && !fingerprint.isEmpty() && d->trusted.contains(fingerprint, Qt::CaseInsensitive))
                return true;
            d->peerCert = certificateSummary(cert);
            d->peerFingerprint = fingerprint;
            QString text = tlsFailure(QStringLiteral("Das Zertifikat des Servers \"%1\" wurde abgelehnt.").arg(name),
                                      QString::fromLatin1(X509_verify_cert_error_string(verify)));
            if (!d->peerCert.isEmpty())
                text += QLatin1Char('\n') + d->peerCert;
            return fail(Error::Certificate, text);
        }
        // The shutdown made by abort() looks like a dropped connection to SSL_connect(), so this
        // is asked before the server is blamed.
        if (cancelled())
            return fail(Error::Aborted, QStringLiteral("Abgebrochen."));
        const QString detail = sslErrors();
        return fail(Error::Tls, detail.isEmpty()
                                    ? QStringLiteral("Die TLS-Verbindung mit \"%1\" kam nicht zustande: Der Server hat die "
                                                     "Verbindung getrennt.").arg(d->host)
                                    : tlsFailure(QStringLiteral("Die TLS-Verbindung mit \"%1\" kam nicht zustande.").arg(d->host), detail));
    }
}

// Reads what is there (at least one byte) into the buffer.
bool NetStream::fill()
{
    const std::atomic<bool> &aborted = aborted_;
    Private *d = this->d.get();
    bool commandFirst = false;
    // Fixed once for the whole call. With a 30 s time-out and a 30 s command begun 28 s ago
    // without an allowance, the command deadline wins and 2 s remain; commandFirst then selects
    // the message.
    const auto deadline = d->deadline(&commandFirst);
    char chunk[16384];
    const QString closed = QStringLiteral("Die Verbindung wurde vom Server %1 getrennt.").arg(d->host);
    for (;;) {
        if (aborted || cancelled())
            return fail(Error::Aborted, QStringLiteral("Abgebrochen."));
        const int fd = d->fd.load();
        if (fd < 0)
            return fail(Error::Io, QStringLiteral("Keine Verbindung."));
        short want = POLLIN;
        if (d->ssl) {
            ERR_clear_error();
            // Reading comes before waiting because OpenSSL may already hold decrypted bytes while
            // the socket itself is quiet; polling first could then wait for nothing.
            const int n = SSL_read(d->ssl, chunk, int(sizeof chunk));
            if (n > 0) {
                // Compacting before the append lets the buffer drop what was read before it grows.
                // pos may change here, so callers must not keep absolute positions across fill().
                d->compact();
                d->buffer.append(chunk, n);
                d->cmdBytes += n;
                return true;
            }
            const int e = SSL_get_error(d->ssl, n);
            if (e == SSL_ERROR_WANT_WRITE)
                want = POLLOUT;
            else if (e == SSL_ERROR_ZERO_RETURN || (e == SSL_ERROR_SYSCALL && ERR_peek_error() == 0))
                return fail(Error::Closed, closed);
            else if (e != SSL_ERROR_WANT_READ) {
                // A peer that drops the connection without TLS's closing message may be reported
                // as a protocol error; it is treated as an ordinary close. The queue is only
                // peeked at, so sslErrors() can still give the details of other failures.
                if (ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING)
                    return fail(Error::Closed, closed);
                return fail(Error::Tls, tlsFailure(QStringLiteral("Die TLS-Verschlüsselung ist fehlgeschlagen."), sslErrors()));
            }
        } else {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                d->compact();
                d->buffer.append(chunk, qsizetype(n));
                d->cmdBytes += n;
                return true;
            }
            // Zero bytes from recv() mean that the peer has ended its side, unlike the negative
            // result for "nothing there yet".
            if (n == 0)
                return fail(Error::Closed, closed);
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return fail(aborted ? Error::Aborted : Error::Io,
                            aborted ? QStringLiteral("Abgebrochen.") : osError(errno));
        }
        const int w = wait(fd, want, deadline, false);
        if (w == -2)
            return fail(Error::Aborted, QStringLiteral("Abgebrochen."));
        if (w == 0)
            return fail(Error::Timeout,
                        commandFirst
                            ? QStringLiteral("Zeitüberschreitung: Der Server %1 hat den Befehl nicht rechtzeitig beantwortet.").arg(d->host)
                            : QStringLiteral("Zeitüberschreitung: Der Server %1 antwortet nicht.").arg(d->host));
    }
}

bool NetStream::readLine(QByteArray &line)
{
    line.clear();
    // Counts from pos, so it stays right when fill() moves the buffer. With "abc" buffered, the
    // next search starts at offset 3; once "\r\n" arrives, the line end is found at offset 4 and
    // the line is "abc".
    qsizetype scanned = 0;
    for (;;) {
        const qsizetype nl = d->buffer.indexOf('\n', d->pos + scanned);
        if (nl >= 0) {
            qsizetype end = nl;
            // The first condition keeps an empty line from looking at a byte before pos, which
            // belongs to something already read.
            if (end > d->pos && d->buffer.at(end - 1) == '\r')
                --end;
            line = d->buffer.mid(d->pos, end - d->pos);
            d->pos = nl + 1;
            d->compact();
            return true;
        }
        scanned = d->available();
        // Checked only while no line end has been found, before more is fetched. This bounds what
        // a peer can make the buffer hold by sending no line end.
        if (scanned > d->maxLine)
            return fail(Error::LineTooLong,
                        QStringLiteral("Der Server %1 sendet eine zu lange Zeile.").arg(d->host));
        if (!fill())
            return false;
    }
}

bool NetStream::readExact(qsizetype n, QByteArray &out)
{
    out.clear();
    if (n > 256 * 1024) {
        // A large block (a message body) goes straight into out, so it is never held twice.
        // Reserved only up to a sane size: an announced length is not yet data.
        out.reserve(qMin<qsizetype>(n, 64 << 20));
        for (;;) {
            // Takes no more than the block still lacks, so bytes after it stay buffered for the
            // next read. For 300000 bytes with 4096 buffered, the first piece is 4096 and the
            // others come from fill(). If a later fill() fails, out keeps the part received so
            // far.
            const qsizetype take = qMin(n - out.size(), d->available());
            out.append(d->buffer.constData() + d->pos, take);
            d->pos += take;
            d->compact();
            if (out.size() == n)
                return true;
            if (!fill())
                return false;
        }
    }
    // A smaller block is gathered in the buffer first and copied once; out stays empty if the
    // connection fails before it is complete.
    while (d->available() < n)
        if (!fill())
            return false;
    out = d->buffer.mid(d->pos, n);
    d->pos += n;
    d->compact();
    return true;
}

QByteArrayView NetStream::buffered() const
{
    return QByteArrayView(d->buffer.constData() + d->pos, d->available());
}

bool NetStream::receiveMore()
{
    return fill();
}

void NetStream::consume(qsizetype n)
{
    // The count is limited to what is unread: with 10 bytes left, 25 drops 10, and a negative
    // count drops nothing.
    d->pos += qBound<qsizetype>(0, n, d->available());
    d->compact();
}

bool NetStream::write(const QByteArray &data)
{
    auto deadline = d->deadline();
    qsizetype done = 0;
    while (done < data.size()) {
        if (cancelled())
            return fail(Error::Aborted, QStringLiteral("Abgebrochen."));
        const int fd = d->fd.load();
        if (fd < 0)
            return fail(Error::Io, QStringLiteral("Keine Verbindung."));
        short want = POLLOUT;
        const qsizetype left = data.size() - done;
        if (d->ssl) {
            ERR_clear_error();
            // The cap keeps the length within the int that SSL_write() takes.
            const int chunk = int(std::min<qsizetype>(left, 1 << 20));
            // After a "want" result OpenSSL expects the same data again; done is unchanged then,
            // so the next turn passes the same pointer and length.
            const int n = SSL_write(d->ssl, data.constData() + done, chunk);
            if (n > 0) {
                done += n;
                d->cmdBytes += n;
                // Progress renews the time-out, so a long send may take longer than one time-out
                // in total as long as bytes keep moving. The command deadline, if set, still
                // applies.
                deadline = d->deadline();
                continue;
            }
            const int e = SSL_get_error(d->ssl, n);
            // Sending may have to wait for incoming TLS data first; polling for writability would
            // then return at once, again and again.
            if (e == SSL_ERROR_WANT_READ)
                want = POLLIN;
            else if (e != SSL_ERROR_WANT_WRITE)
                return fail(Error::Closed,
                            QStringLiteral("Die Verbindung wurde vom Server %1 getrennt.").arg(d->host));
        } else {
            const ssize_t n = ::send(fd, data.constData() + done, size_t(left), MSG_NOSIGNAL);
            if (n > 0) {
                done += n;
                d->cmdBytes += n;
                deadline = d->deadline();
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return fail(errno == EPIPE || errno == ECONNRESET ? Error::Closed : Error::Io,
                            QStringLiteral("Die Verbindung wurde vom Server %1 getrennt. %2").arg(d->host, osError(errno)));
        }
        const int w = wait(fd, want, deadline, false);
        if (w == -2)
            return fail(Error::Aborted, QStringLiteral("Abgebrochen."));
        if (w == 0)
            return fail(Error::Timeout,
                        QStringLiteral("Zeitüberschreitung beim Senden an %1.").arg(d->host));
    }
    return true;
}

QString NetStream::peerCertificateSummary() const
{
    return d->peerCert;
}

QString NetStream::peerCertificateFingerprint() const
{
    return d->peerFingerprint;
}

void NetStream::setTrustedFingerprints(const QStringList &fingerprints)
{
    // An empty list keeps the strict handshake. A change takes effect with the next startTls(),
    // not on a connection already encrypted.
    d->trusted = fingerprints;
}

void NetStream::setHostAliases(const QHash<QString, QString> &aliases)
{
    QMutexLocker lock(&caMutex);
    // The given table replaces the old one completely. Keys are stored in lower case because
    // connectToHost() looks them up that way.
    hostAliases.clear();
    for (auto it = aliases.begin(); it != aliases.end(); ++it)
        hostAliases.insert(it.key().toLower(), it.value());
}

bool NetStream::waitForData(int ms)
{
    if (d->available() > 0)
        return true;
    const int fd = d->fd.load();
    if (fd < 0)
        return false;
    // Bytes already decrypted inside OpenSSL no longer show on the socket, so poll() would miss
    // them.
    if (d->ssl && SSL_pending(d->ssl) > 0)
        return true;
    // Uses ms as given, apart from the stream's time-out and the command deadline. A time-out here
    // is no error and leaves the connection open. A closed peer also counts as ready; the read
    // that follows then reports it.
    return wait(fd, POLLIN, Clock::now() + std::chrono::milliseconds(ms), true) > 0;
}

} // namespace Platform
