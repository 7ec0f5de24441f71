#include "transport/accounts/AccountCheck.h"

#include "core/Protocol.h"
#include "core/unitGlobal.h"
#include "transport/IdIMAP5.h"
#include "transport/IdPOP4.h"
#include "transport/IdSMTP1.h"

#include <QDateTime>
#include <QLocale>
#include <QUuid>

namespace {

constexpr int kConnectTimeout = 10000;

QString timeText()
{
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') + locale.toString(now.time(), QLocale::LongFormat);
}

QString stamp()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

QByteArray testMessage(const QString &address, const QString &when)
{
    const QByteArray from = address.toUtf8();
    QByteArray raw;
    raw += "From: " + from + "\r\n";
    raw += "To: " + from + "\r\n";
    raw += "Subject: Test mail Tolvar account check " + when.toUtf8() + "\r\n";
    // A numeric zone: RFC 5322 knows no zone names beyond the old US ones.
    raw += "Date: " + InternetDateText(QDateTime::currentDateTime()).toLatin1() + "\r\n";
    const QString domain = address.section(QLatin1Char('@'), 1);
    raw += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() + '@'
           + (domain.isEmpty() ? QByteArray("tolvar") : domain.toUtf8()) + ">\r\n";
    raw += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n";
    raw += "X-Mailer: " + GetTitleText().toUtf8() + "\r\n\r\n";
    raw += "Tolvar account check " + when.toUtf8() + "\r\n";
    return raw;
}

QString oneLine(QByteArray text)
{
    text.replace("\r\n", ",");
    text.replace('\n', ',');
    return QString::fromUtf8(text);
}

} // namespace

// ---------------------------------------------------------------------------------------------------

TAccountCheckLog::TAccountCheckLog(LineSink sink) : FSink(std::move(sink))
{
    SetTimestamps(false);
}

TAccountCheckLog::~TAccountCheckLog()
{
    Close();
}

void TAccountCheckLog::Line(const QString &text)
{
    if (FSink && !text.isEmpty())
        FSink(stamp() + QStringLiteral(" ") + text);
}

void TAccountCheckLog::LogReceivedData(const QString &, const QString &data)
{
    if (FSink && !data.isEmpty())
        FSink(stamp() + QStringLiteral(" < ") + data);
}

// Secrets never get here: the clients hand their masked text for every block that carries one.
void TAccountCheckLog::LogSentData(const QString &, const QString &data)
{
    if (FSink && !data.isEmpty())
        FSink(stamp() + QStringLiteral(" > ") + data);
}

void TAccountCheckLog::LogStatus(const QString &text)
{
    if (FSink && !text.isEmpty())
        FSink(stamp() + QStringLiteral(" * ") + text);
}

void TAccountCheckLog::LogTlsStatus(const QString &text)
{
    if (FSink && !text.isEmpty())
        FSink(stamp() + QStringLiteral(" < ") + text);
}

// ---------------------------------------------------------------------------------------------------

TAccountCheckRun::TAccountCheckRun(const TAccountCheckParams &params, TAccountCheckLog::LineSink sink)
    : FParams(params), FLog(std::move(sink))
{
    FLog.Open();
}

TAccountCheckRun::~TAccountCheckRun() = default;

void TAccountCheckRun::Cancel()
{
    FCancel = true;
}

TAccountCheckResult TAccountCheckRun::Run()
{
    TAccountCheckResult r;
    FLog.Line(QStringLiteral("Starte Check. Der Check kann einige Minuten dauern..."));
    if (FParams.imap) {
        checkIncoming(r);
        FLog.Line(QStringLiteral("--------------------------------"));
        checkSmtp(r);
    } else {
        checkSmtp(r);
        FLog.Line(QStringLiteral("--------------------------------"));
        checkIncoming(r);
    }
    if (FCancel) {
        r.cancelled = true;
        r.smtpPassed = r.incomingPassed = false;
    }
    return r;
}

namespace {

// Worth trying the other kind of TLS: the server answered, but not in the kind of TLS asked for (a
// plain greeting to a handshake, no greeting before one, no STARTTLS offered). Not for a host that is
// not there, a refused certificate or a refused login: those say nothing about the kind.
bool otherTlsKindMayWork(const TMailClient &c, bool tls, bool refusedCommand)
{
    using E = Platform::NetStream::Error;
    const E e = c.StreamError();
    return tls && (e == E::Tls || e == E::Closed || e == E::Timeout || (e == E::None && refusedCommand));
}

} // namespace

namespace {

struct TlsAttempt
{
    bool passed = false;
    bool otherMayWork = false;
    QString error; // "... ERROR: ..." text
    QString mode;  // the kind of TLS the connection ended with (a silent server turns STARTTLS implicit)
    QString certificate, fingerprint; // a refused certificate
};

template <class Client> void noteCertificate(const Client &c, TlsAttempt &a)
{
    if (c.StreamError() == Platform::NetStream::Error::Certificate) {
        a.certificate = c.RefusedCertificate();
        a.fingerprint = c.RefusedFingerprint();
    }
}

// The kinds of TLS to try, in order, and the one whose failure is reported. A stored kind is tried
// first; without one, implicit TLS first (a server that greets in plain refuses that at once, where
// a wait for a greeting that an implicit-TLS server never sends would last the whole time-out), the
// report naming the failure of the kind the port stood for.
QStringList tlsOrder(const QString &stored)
{
    if (stored.isEmpty() || stored == kTlsModeImplicit)
        return {kTlsModeImplicit, kTlsModeStartTls};
    return {kTlsModeStartTls, kTlsModeImplicit};
}

void runAttempts(const QStringList &modes, const QString &reported, const std::atomic<bool> &cancel, TAccountCheckLog &log,
                 const std::function<TlsAttempt(const QString &mode)> &attempt, bool *passed, QString *passedMode, QString *error,
                 QString *certificate, QString *fingerprint)
{
    *passed = false;
    error->clear();
    certificate->clear();
    fingerprint->clear();
    for (qsizetype i = 0; i < modes.size() && !cancel; ++i) {
        if (i > 0)
            log.Line(QStringLiteral("Versuche TLS-Art %1").arg(modes[i] == kTlsModeImplicit ? QStringLiteral("SSL/TLS") : QStringLiteral("STARTTLS")));
        const TlsAttempt a = attempt(modes[i]);
        if (a.passed) {
            *passed = true;
            *passedMode = a.mode.isEmpty() ? modes[i] : a.mode;
            error->clear();
            return;
        }
        // A refused certificate is what the user must judge: it is reported whatever the kind.
        if (!a.certificate.isEmpty()) {
            *certificate = a.certificate;
            *fingerprint = a.fingerprint;
            *error = a.error;
        } else if (certificate->isEmpty() && (error->isEmpty() || modes[i] == reported)) {
            *error = a.error;
        }
        if (!a.otherMayWork)
            return;
    }
}

} // namespace

void TAccountCheckRun::checkSmtp(TAccountCheckResult &r)
{
    r.smtpPassed = false;
    if (FCancel)
        return;
    const quint16 port = FParams.smtpPort > 0 && FParams.smtpPort <= 65535 ? quint16(FParams.smtpPort) : quint16(25);
    const QString reported = !FParams.tlsModeSmtp.isEmpty() ? FParams.tlsModeSmtp : port == 465 ? kTlsModeImplicit : kTlsModeStartTls;
    int code = 0;
    QString reply;
    auto attempt = [&](const QString &mode) {
        TlsAttempt a;
        TIdSMTP1 smtp;
        smtp.SetCancelCheck([this] { return FCancel.load(); });
        // The test always logs in, so it always asks for TLS: no password and no mail go out in clear.
        smtp.SetupConnection(GetTitleText(), FParams.smtpHost, FParams.username, FParams.password, port, true, &FLog, mode);
        smtp.TrustedCertificates = FParams.trustedCertificates;
        smtp.ConnectTimeout = kConnectTimeout;
        smtp.ReadTimeout = FParams.readTimeout;
        const QString when = timeText();
        TSmtpMessage msg;
        msg.From = msg.Sender = FParams.address;
        msg.To = QStringList{FParams.address};
        msg.Raw = testMessage(FParams.address, when);
        const bool connected = smtp.Connect();
        a.mode = TlsModeName(smtp.UseTLS);
        a.passed = connected && smtp.Authenticate() && smtp.SendMessage(msg);
        if (a.passed || mode == reported || code == 0) {
            code = smtp.LastReplyCode();
            reply = oneLine(smtp.LastReply());
        }
        if (!a.passed) {
            // The client has logged its error already; only a failure without one is said here.
            const QString error = smtp.ErrorText();
            if (error.isEmpty())
                FLog.Status(QStringLiteral("Not Connected"));
            a.error = QStringLiteral("SMTP fehlgeschlagen: ") + smtp.FailureText(QStringLiteral("Keine Verbindung zum SMTP-Server."));
            a.otherMayWork = !connected && otherTlsKindMayWork(smtp, true, error.contains(QLatin1String("(STARTTLS)")));
            noteCertificate(smtp, a);
        }
        smtp.Disconnect();
        return a;
    };
    bool passed = false;
    runAttempts(tlsOrder(FParams.tlsModeSmtp), reported, FCancel, FLog, attempt, &passed, &r.smtpTlsMode, &r.smtpError,
                &r.smtpCertificate, &r.smtpFingerprint);
    r.smtpCode = code;
    r.smtpReply = reply;
    r.smtpPassed = passed && !FCancel;
}

void TAccountCheckRun::checkIncoming(TAccountCheckResult &r)
{
    r.incomingPassed = false;
    if (FCancel)
        return;
    const QString stored = FParams.tlsModeReceive;
    const quint16 port = FParams.receivePort > 0 && FParams.receivePort <= 65535 ? quint16(FParams.receivePort)
                                                                                  : quint16(FParams.imap ? 143 : 110);
    // Without a stored kind, as before: IMAP with TLS implicit on 993; POP3 implicit on any port above 110.
    const bool legacyImplicit = FParams.imap ? port == 993 : port > 110;
    const bool tls = FParams.tlsReceive || (stored.isEmpty() && legacyImplicit);
    const QString reported = !stored.isEmpty() ? stored : legacyImplicit ? kTlsModeImplicit : kTlsModeStartTls;
    auto attempt = [&](const QString &mode) {
        TlsAttempt a;
        if (FParams.imap) {
            TIdIMAP5 imap;
            imap.SetCancelCheck([this] { return FCancel.load(); });
            imap.SetupConnection(FParams.receiveHost, FParams.username, FParams.password, port, tls, mode);
            imap.SetIntercept(&FLog);
            imap.TrustedCertificates = FParams.trustedCertificates;
            imap.ConnectTimeout = kConnectTimeout;
            imap.ReadTimeout = FParams.readTimeout;
            a.passed = imap.Connect(true);
            a.mode = TlsModeName(imap.UseTLS);
            if (!a.passed) {
                // The client has logged its error already; only a failure without one is said here.
                const QString error = imap.ErrorText();
                if (error.isEmpty())
                    FLog.Status(QStringLiteral("Not Connected"));
                a.error = QStringLiteral("IMAP fehlgeschlagen: ") + imap.FailureText(QStringLiteral("Keine Verbindung zum IMAP-Server."));
                a.otherMayWork = otherTlsKindMayWork(imap, tls, error.contains(QLatin1String("(STARTTLS)")));
                noteCertificate(imap, a);
            }
            imap.Disconnect();
            return a;
        }
        TIdPOP4 pop;
        pop.SetCancelCheck([this] { return FCancel.load(); });
        pop.SetupConnection(FParams.receiveHost, FParams.username, FParams.password, port, FParams.apop, &FLog);
        pop.UseTLS = TlsFromMode(tls, mode, false);
        if (pop.UseTLS == utUseImplicitTLS)
            pop.AuthType = patUserPass;
        pop.TrustedCertificates = FParams.trustedCertificates;
        pop.ConnectTimeout = kConnectTimeout;
        pop.ReadTimeout = FParams.readTimeout;
        a.passed = pop.Connect() && pop.CheckMessages() >= 0;
        a.mode = TlsModeName(pop.UseTLS);
        if (!a.passed) {
            // The client has logged its error already; only a failure without one is said here.
            const QString error = pop.ErrorText();
            if (error.isEmpty())
                FLog.Status(QStringLiteral("Not Connected"));
            a.error = QStringLiteral("POP3 fehlgeschlagen: ") + pop.FailureText(QStringLiteral("Keine Verbindung zum POP3-Server."));
            a.otherMayWork = otherTlsKindMayWork(pop, tls, error.contains(QLatin1String("(STLS)")));
            noteCertificate(pop, a);
        }
        pop.Disconnect();
        return a;
    };
    bool passed = false;
    const QStringList modes = tls ? tlsOrder(stored) : QStringList{QString()};
    runAttempts(modes, reported, FCancel, FLog, attempt, &passed, &r.incomingTlsMode, &r.incomingError, &r.incomingCertificate,
                &r.incomingFingerprint);
    r.incomingPassed = passed && !FCancel;
}

namespace {

// A refused certificate stands in full (reason, subject, issuer, fingerprint) in the protocol's lines
// above the report; the report names the refusal by its first sentence.
QString reportedError(const QString &error, const QString &refusedCertificate)
{
    if (refusedCertificate.isEmpty())
        return error;
    const qsizetype end = error.indexOf(QLatin1String(" wurde abgelehnt."));
    return end < 0 ? error.section(u'\n', 0, 0) : error.left(end + qsizetype(sizeof(" wurde abgelehnt.")) - 1);
}

} // namespace

QString TAccountCheckRun::SmtpLine(const TAccountCheckResult &r)
{
    if (r.smtpPassed)
        return timeText() + QStringLiteral(" SMTP OKAY");
    if (r.cancelled && r.smtpError.isEmpty())
        return timeText() + QStringLiteral(" SMTP Abgebrochen");
    // The error names the server's reply once (its code leads it), in quotes after a German sentence.
    return timeText() + QLatin1Char(' ') + reportedError(r.smtpError, r.smtpCertificate);
}

QString TAccountCheckRun::IncomingLine(const TAccountCheckParams &p, const TAccountCheckResult &r)
{
    const QString kind = p.imap ? QStringLiteral("IMAP") : QStringLiteral("POP3");
    if (r.incomingPassed)
        return timeText() + QLatin1Char(' ') + kind + QStringLiteral(" OKAY");
    if (r.cancelled && r.incomingError.isEmpty())
        return timeText() + QLatin1Char(' ') + kind + QStringLiteral(" Abgebrochen");
    return timeText() + QLatin1Char(' ') + reportedError(r.incomingError, r.incomingCertificate);
}

bool TakeFoundTlsModes(TKonto &k, const TAccountCheckResult &r)
{
    bool changed = false;
    // Only what a passed test found: the kind of TLS a server spoke while it took the login.
    if (r.incomingPassed && !r.incomingTlsMode.isEmpty() && r.incomingTlsMode != k.TLSModeIn) {
        k.TLSModeIn = r.incomingTlsMode;
        k.DoTLS_POP = true;
        changed = true;
    }
    if (r.smtpPassed && !r.smtpTlsMode.isEmpty() && r.smtpTlsMode != k.TLSModeSMTP) {
        k.TLSModeSMTP = r.smtpTlsMode;
        changed = true;
    }
    return changed;
}
