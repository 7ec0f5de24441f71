/*
 * Finds a mail server by connecting to candidate hosts and ports over TLS, and checks a login on
 * request. Detect walks the candidates and calls Probe, which tries implicit TLS and then perhaps
 * STARTTLS through ProbeMode; that opens one client connection and fills a TProbeResult.
 * VerifyLogin comes afterwards and needs a found result, whose host, port and TLS kind it reuses.
 * The time-out, trusted fingerprints, log and cancel flag are shared by all connections, so they
 * should be set before a run starts.
 */
#include "transport/accounts/ServerDetection.h"

#include "core/unitGlobal.h"
#include "transport/IdIMAP5.h"
#include "transport/IdPOP4.h"
#include "transport/IdSMTP1.h"

#include <QtMath>

namespace {

// Returns the part of the error text from the certificate summary on, without the line break
// before it, or an empty string when there is none. The rest of the code takes a non-empty result
// as the sign of a refused certificate, so the marker must match the clients' error wording.
QString certificateOf(const QString &error)
{
    const qsizetype at = error.indexOf(QStringLiteral("\nZertifikat für: "));
    return at < 0 ? QString() : error.mid(at + 1);
}

// Applies the shared settings to a fresh client before it connects. The cancel flag is captured by
// reference, so a cancel from another thread is seen during a connection; the flag must therefore
// outlive the client.
template <class Client> void prepare(Client &c, int timeout, std::atomic<bool> &cancel, TProtocolLog *log, const QStringList &trusted)
{
    c.TrustedCertificates = trusted;
    c.ConnectTimeout = timeout;
    c.ReadTimeout = timeout;
    c.SetCancelCheck([&cancel] { return cancel.load(); });
    c.SetIntercept(log);
}

} // namespace

QString CertificateRefusalText(const QString &kindName, const TProbeResult &r)
{
    // The first line of the error is the reason; the summary follows it.
    QString reason = r.error.section(QLatin1Char('\n'), 0, 0);
    // Keeps only what follows the marker: "X wurde abgelehnt: abgelaufen" becomes "abgelaufen".
    // The 1 is subtracted because sizeof also counts the literal's closing zero. Without the
    // marker the whole first line is the reason.
    const qsizetype colon = reason.indexOf(QStringLiteral(" wurde abgelehnt: "));
    if (colon >= 0)
        reason = reason.mid(colon + int(sizeof(" wurde abgelehnt: ")) - 1);
    // Each arg call fills the lowest-numbered places left, so the order of the calls matters.
    // Reason and certificate go in together, which keeps a percent sequence in the reason from
    // being taken for the certificate's place.
    return QStringLiteral("%1-Server %2, Port %3 gefunden, aber sein Zertifikat wurde abgelehnt (%4).\n%5\n\n"
                          "Wenn Sie diesem Zertifikat vertrauen, können Sie es gleich für dieses Konto annehmen, oder Sie "
                          "nehmen es (oder das seiner Zertifizierungsstelle) in die Zertifikate des Systems auf (unter Debian: "
                          "als .crt-Datei nach /usr/local/share/ca-certificates kopieren und update-ca-certificates aufrufen) "
                          "und prüfen erneut.")
        .arg(kindName, r.host)
        .arg(r.port)
        .arg(reason, r.certificate);
}

TServerDetection::TServerDetection(LineSink progress) : FProgress(std::move(progress)) {}

QList<quint16> TServerDetection::Ports(TServerKind kind)
{
    switch (kind) {
    case TServerKind::Imap:
        return {993, 143};
    case TServerKind::Pop3:
        return {995, 110};
    case TServerKind::Smtp:
        return {465, 587, 25};
    }
    return {};
}

// "mx." names the domain's receiving relay, not a mailbox server: never asked.
QStringList TServerDetection::Prefixes(TServerKind kind)
{
    switch (kind) {
    case TServerKind::Imap:
        return {QStringLiteral("imap."), QStringLiteral("mail.")};
    case TServerKind::Pop3:
        return {QStringLiteral("pop3."), QStringLiteral("pop."), QStringLiteral("mail.")};
    case TServerKind::Smtp:
        return {QStringLiteral("smtp."), QStringLiteral("mail.")};
    }
    return {};
}

QString TServerDetection::KindName(TServerKind kind)
{
    // The order must follow the values of TServerKind, which index this table directly.
    static const char *const names[] = {"IMAP", "POP3", "SMTP"};
    return QString::fromLatin1(names[int(kind)]);
}

int TServerDetection::TimeoutSeconds() const
{
    // Rounds up and never reports less than 1: a scaled ceiling of 2500 ms is shown as 3 s.
    return qMax(1, qCeil(Platform::NetStream::scaledCeiling(FTimeout) / 1000.0));
}

void TServerDetection::progress(const QString &text)
{
    if (FProgress)
        FProgress(text);
}

TProbeResult TServerDetection::Probe(TServerKind kind, const QString &host, quint16 port)
{
    TProbeResult r = ProbeMode(kind, host, port, kTlsModeImplicit);
    // Only a server that answered, but not with TLS, is asked for STARTTLS: not a host that is not
    // there, nor one whose certificate was refused.
    if (!r.found && !FCancel && r.certificate.isEmpty() && r.reachable) {
        // The first result is kept because the second try overwrites r, and its time-out may still
        // be the better report.
        const TProbeResult implicit = r;
        r = ProbeMode(kind, host, port, kTlsModeStartTls);
        // Silent to the first kind (a plain server would have greeted into the handshake): whatever the
        // second try meets (silence, a host gone, a connection reset), the time-out is what is known of it.
        if (!r.found && implicit.timedOut && r.certificate.isEmpty())
            r = implicit;
    }
    return r;
}

TProbeResult TServerDetection::ProbeMode(TServerKind kind, const QString &host, quint16 port, const QString &tlsMode)
{
    TProbeResult r;
    r.host = host;
    r.port = port;
    r.tlsMode = tlsMode;
    // A cancel before the connection opens nothing and leaves reachable false, so callers do not
    // take this for a server that answered.
    if (FCancel) {
        r.error = QStringLiteral("Abgebrochen.");
        return r;
    }
    const bool implicit = tlsMode == kTlsModeImplicit;
    QString spoken = tlsMode; // a silent server turns STARTTLS into implicit TLS
    progress(QStringLiteral("Prüfe Hostname %1, Port %2. Bitte warten...").arg(host).arg(port));
    // Sorts the stream's last error into the two flags. A time-out counts as reachable too, which
    // is what lets Probe go on to STARTTLS after a silent implicit try. Called before Disconnect
    // in each branch, while the client still holds the state of the attempt.
    auto reached = [&r](const TMailClient &c) {
        const auto e = c.StreamError();
        r.reachable = e != Platform::NetStream::Error::HostNotFound && e != Platform::NetStream::Error::Connect
            && e != Platform::NetStream::Error::Aborted;
        r.timedOut = e == Platform::NetStream::Error::Timeout;
    };
    switch (kind) {
    case TServerKind::Imap: {
        TIdIMAP5 c;
        prepare(c, FTimeout, FCancel, FLog, FTrusted);
        // User and password stay empty and Connect gets false, so a probe has no credentials to
        // give away.
        c.SetupConnection(host, QString(), QString(), port, true, tlsMode);
        r.found = c.Connect(false);
        // Read after Connect, since the client may have changed the kind of TLS while connecting.
        spoken = TlsModeName(c.UseTLS);
        r.fingerprint = c.RefusedFingerprint();
        r.capabilities = c.Capabilities();
        r.error = c.ErrorText();
        reached(c);
        c.Disconnect();
        break;
    }
    case TServerKind::Pop3: {
        TIdPOP4 c;
        prepare(c, FTimeout, FCancel, FLog, FTrusted);
        c.SetupConnection(host, QString(), QString(), port, false, FLog);
        // This client's SetupConnection takes no TLS kind, so it is set here, after the setup and
        // before Connect. Both values demand TLS.
        c.UseTLS = implicit ? utUseImplicitTLS : utUseRequireTLS;
        r.found = c.Connect(false);
        spoken = TlsModeName(c.UseTLS);
        r.fingerprint = c.RefusedFingerprint();
        QList<QByteArray> caps;
        if (r.found && c.Capabilities(caps))
            for (const QByteArray &line : caps)
                r.capabilities << QString::fromUtf8(line);
        r.error = c.ErrorText();
        reached(c);
        c.Disconnect();
        break;
    }
    case TServerKind::Smtp: {
        TIdSMTP1 c;
        prepare(c, FTimeout, FCancel, FLog, FTrusted);
        c.SetupConnection(GetTitleText(), host, QString(), QString(), port, true, FLog, tlsMode);
        r.found = c.Connect();
        spoken = TlsModeName(c.UseTLS);
        r.fingerprint = c.RefusedFingerprint();
        r.capabilities = c.Capabilities();
        r.error = c.ErrorText();
        reached(c);
        c.Disconnect();
        break;
    }
    }
    // A cancel during the connection overrides even a successful one, so a cancelled probe never
    // counts as found.
    if (FCancel) {
        r.found = false;
        r.error = QStringLiteral("Abgebrochen.");
    }
    // Otherwise tlsMode stays the kind that was asked for.
    if (r.found)
        r.tlsMode = spoken;
    // A time-out met after the connection succeeded, for instance while asking for capabilities,
    // does not spoil a found server.
    r.timedOut = r.timedOut && !r.found;
    // A slow server is no missing one: the report says how long it was given.
    if (r.timedOut)
        r.error = QStringLiteral("%1-Server %2, Port %3 antwortet nicht innerhalb von %4 s.")
                      .arg(KindName(kind), host)
                      .arg(port)
                      .arg(TimeoutSeconds());
    // The time-out text has already replaced the client's error here, so a result that timed out
    // carries no certificate.
    if (!r.found)
        r.certificate = certificateOf(r.error);
    // A fingerprint is reported only together with its certificate, so the two fields are either
    // both usable or the fingerprint is empty.
    if (r.certificate.isEmpty())
        r.fingerprint.clear();
    return r;
}

// Returns at the first server found. If none is, the most telling failure wins: a refused
// certificate, then a given host that answered, then a guessed host that timed out, then the last
// try.
TProbeResult TServerDetection::Detect(TServerKind kind, const QString &domain, const QString &host, quint16 port)
{
    TProbeResult last;
    // The given host answered without a usable TLS (none offered, say): why it is not taken is told
    // rather than a later "not found" of the guessed names.
    TProbeResult answered;
    if (!host.trimmed().isEmpty()) {
        const QList<quint16> ports = port ? QList<quint16>{port} : Ports(kind);
        for (quint16 p : ports) {
            last = Probe(kind, host.trimmed(), p);
            if (last.found || FCancel)
                return last;
            // Only the first such answer is kept; later ports of the given host do not replace it.
            if (last.reachable && last.certificate.isEmpty() && !last.error.isEmpty() && !answered.reachable)
                answered = last;
        }
    }
    // A refused certificate is kept for the report: it tells the user more than a later "not found".
    TProbeResult refused = last.certificate.isEmpty() ? TProbeResult{} : last;
    // So is a host that took the connection but did not answer in time.
    TProbeResult slow = answered.timedOut ? answered : TProbeResult{};
    if (!domain.isEmpty()) {
        // Ports form the outer loop, so every prefix is tried on the preferred port first. For
        // IMAP that is imap. and mail. on 993, then both on 143: four probes, each with up to two
        // connections.
        for (quint16 p : Ports(kind)) {
            for (const QString &prefix : Prefixes(kind)) {
                if (FCancel)
                    return last;
                const QString name = prefix + domain;
                // Skips what the first loop has already probed. If the given host equals the
                // guessed name and no port was given, all its ports are done; if 143 was given,
                // only 143 is skipped and 993 is still tried.
                if (name.compare(host.trimmed(), Qt::CaseInsensitive) == 0 && (!port || port == p))
                    continue;
                last = Probe(kind, name, p);
                if (last.found)
                    return last;
                if (!last.certificate.isEmpty() && refused.certificate.isEmpty())
                    refused = last;
                if (last.timedOut && !slow.timedOut)
                    slow = last;
            }
        }
    }
    if (!refused.certificate.isEmpty()) {
        refused.found = false;
        return refused;
    }
    // A time-out of the given host is in answered as well and is returned by the last line; this
    // one serves the guessed names.
    if (slow.timedOut && !answered.reachable)
        return slow;
    return answered.reachable ? answered : last;
}

// Opens a new connection for one login, with the TLS kind the probe found. SMTP matches neither
// branch and gives false. The error pointer is written without a check, so it must not be null.
bool TServerDetection::login(TServerKind kind, const TProbeResult &server, const QString &user, const QString &password,
                             QString *error)
{
    bool ok = false;
    if (kind == TServerKind::Imap) {
        TIdIMAP5 c;
        prepare(c, FTimeout, FCancel, FLog, FTrusted);
        c.SetupConnection(server.host, user, password, server.port, true, server.tlsMode);
        ok = c.Connect(true);
        *error = c.ErrorText();
        c.Disconnect();
    } else if (kind == TServerKind::Pop3) {
        TIdPOP4 c;
        prepare(c, FTimeout, FCancel, FLog, FTrusted);
        c.SetupConnection(server.host, user, password, server.port, false, FLog);
        // Any kind other than implicit becomes required STLS, so the password does not go out over
        // a plain connection.
        c.UseTLS = server.tlsMode == kTlsModeImplicit ? utUseImplicitTLS : utUseRequireTLS;
        ok = c.Connect(true);
        *error = c.ErrorText();
        c.Disconnect();
    }
    // A login that succeeded just as the user cancelled counts as failed.
    return ok && !FCancel;
}

bool TServerDetection::VerifyLogin(TServerKind kind, const TProbeResult &server, const QString &user, const QString &password,
                                   QString *workingUser, QString *error)
{
    QString why;
    // These cases open no connection. Unless cancelled, the error is empty, so the caller sees
    // false without a reason.
    if (!server.found || FCancel || kind == TServerKind::Smtp) {
        if (error)
            *error = FCancel ? QStringLiteral("Abgebrochen.") : QString();
        return false;
    }
    bool ok = login(kind, server, user, password, &why);
    QString used = user;
    // For user@domain the second login uses "user". Its error replaces the first one, so after two
    // failures the caller gets the reason of the second.
    if (!ok && !FCancel && user.contains(QLatin1Char('@'))) {
        used = user.section(QLatin1Char('@'), 0, 0);
        ok = login(kind, server, used, password, &why);
    }
    // The caller's name is left untouched when no login worked.
    if (ok && workingUser)
        *workingUser = used;
    if (error)
        *error = ok ? QString() : why;
    return ok;
}
