#pragma once
// The account test: a whole test message from the account's address to itself through its SMTP
// server, and a login on its incoming server (IMAP or POP3). Runs blocking on a worker thread; each
// test passes only when it got through to the end, so a cancel, a refusal or a missing TLS upgrade is
// a failure, never a pass.
#include "transport/ProtocolLog.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

struct TAccountCheckParams
{
    QString smtpHost;
    QString username;
    QString password;
    bool imap = false;
    bool tlsReceive = false;
    bool tlsSmtp = false; // the test logs in, so it always upgrades (implicit TLS on 465)
    bool auth = true;
    bool apop = false;
    int receivePort = 0;
    int smtpPort = 0;
    QString receiveHost;
    QString address;
    // The stored kinds of TLS (TKonto::TLSModeIn, TLSModeSMTP); empty: by the port, as before.
    QString tlsModeReceive;
    QString tlsModeSmtp;
    int readTimeout = 30000; // ms, each wait for a server
    // Fingerprints of certificates the user trusts for the account (TKonto::TrustedCertificates).
    QStringList trustedCertificates;
    QString accountName; // for the question whether to trust a refused certificate
};

struct TAccountCheckResult
{
    bool smtpPassed = false;
    bool incomingPassed = false;
    bool cancelled = false;
    QString smtpError;     // "SMTP fehlgeschlagen: ..." when the send failed
    int smtpCode = 0;      // the SMTP server's last reply code
    QString smtpReply;     // and its text
    QString incomingError; // "POP3 fehlgeschlagen: ..." or "IMAP fehlgeschlagen: ..."
    // The kind of TLS each server spoke when its test passed (empty: plain, or not passed). When the
    // stored kind found no TLS there, the other kind is tried (never plain) and, working, reported here.
    QString incomingTlsMode;
    QString smtpTlsMode;
    // A certificate the check refused: its subject, issuer, validity and fingerprint, and the
    // fingerprint alone (empty when none was refused).
    QString smtpCertificate, smtpFingerprint;
    QString incomingCertificate, incomingFingerprint;
    // Fingerprints the user chose to trust in the test window (the account should keep them).
    QStringList trusted;
    bool passed() const { return smtpPassed && incomingPassed && !cancelled; }
};

// The kinds of TLS a passed test found go into the account; true when it changed.
struct TKonto;
bool TakeFoundTlsModes(TKonto &account, const TAccountCheckResult &result);

// The protocol lines of the test window: "<time> < data", "<time> > data", "<time> * status".
class TAccountCheckLog : public TProtocolLog
{
public:
    using LineSink = std::function<void(const QString &line)>;
    explicit TAccountCheckLog(LineSink sink);
    ~TAccountCheckLog() override;
    void Line(const QString &text); // a line of the test itself, with the time

protected:
    bool OpenLog() override { return true; }
    void CloseLog() override {}
    void LogReceivedData(const QString &time, const QString &data) override;
    void LogSentData(const QString &time, const QString &data) override;
    void LogStatus(const QString &text) override;
    void LogTlsStatus(const QString &text) override;

private:
    LineSink FSink;
};

class TAccountCheckRun
{
public:
    TAccountCheckRun(const TAccountCheckParams &params, TAccountCheckLog::LineSink sink);
    ~TAccountCheckRun();

    // Both tests in the order of the account's kind (IMAP: incoming first); blocking.
    TAccountCheckResult Run();
    // From any thread: the running command ends at once, the tests not yet begun are skipped.
    void Cancel();
    bool Cancelled() const { return FCancel; }

    // The report lines shown after the tests.
    static QString SmtpLine(const TAccountCheckResult &r);
    static QString IncomingLine(const TAccountCheckParams &p, const TAccountCheckResult &r);

private:
    void checkSmtp(TAccountCheckResult &r);
    void checkIncoming(TAccountCheckResult &r);

    TAccountCheckParams FParams;
    TAccountCheckLog FLog;
    std::atomic<bool> FCancel{false};
};
