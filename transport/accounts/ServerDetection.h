#pragma once
// Finding an address's mail servers without handing out the password: each guessed host is only
// greeted and asked for its capabilities, over TLS (implicit TLS first, as a server of the other kind
// refuses that at once; then STARTTLS/STLS, upgraded before anything else; never plain), with the
// certificate checked. The kind that worked is kept for the account. The
// one login happens afterwards, on the host chosen, over TLS. Blocking; meant for a worker thread,
// cancelled from any thread.
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class TProtocolLog;

enum class TServerKind { Imap = 0, Pop3 = 1, Smtp = 2 };

struct TProbeResult
{
    bool found = false;
    QString host;
    quint16 port = 0;
    QStringList capabilities;
    QString tlsMode;     // the kind of TLS the server spoke (kTlsModeImplicit, kTlsModeStartTls)
    QString error;       // why the last host tried was not taken
    QString certificate; // subject, issuer, validity and fingerprint of a refused certificate
    QString fingerprint; // and its fingerprint alone
    bool reachable = false; // something answered on the port
    bool timedOut = false;  // the host took the connection but did not answer within the ceiling
};

// The report of a server found whose certificate was refused: host, port, reason and the certificate's
// subject, issuer, validity and fingerprint, and how a user comes to trust it.
QString CertificateRefusalText(const QString &kindName, const TProbeResult &result);

class TServerDetection
{
public:
    using LineSink = std::function<void(const QString &line)>;
    explicit TServerDetection(LineSink progress = {});

    // The ports tried, TLS ports first, and the host prefixes, in order.
    static QList<quint16> Ports(TServerKind kind);
    static QStringList Prefixes(TServerKind kind);
    static QString KindName(TServerKind kind);

    void SetProgress(LineSink progress) { FProgress = std::move(progress); }
    void SetLog(TProtocolLog *log) { FLog = log; }
    void SetTimeout(int ms) { FTimeout = ms; }
    // The ceiling of each wait as it holds on this machine, in whole seconds.
    int TimeoutSeconds() const;
    // Certificates the user trusts for the account although the check refuses them.
    void SetTrusted(const QStringList &fingerprints) { FTrusted = fingerprints; }
    void Cancel() { FCancel = true; }
    bool Cancelled() const { return FCancel; }

    // Greeting and capabilities of one host and port, no login: implicit TLS, then STARTTLS/STLS.
    TProbeResult Probe(TServerKind kind, const QString &host, quint16 port);
    // The same with one kind of TLS only (kTlsModeImplicit or kTlsModeStartTls).
    TProbeResult ProbeMode(TServerKind kind, const QString &host, quint16 port, const QString &tlsMode);
    // The given host (and port, else the kind's ports) first; then each port of the kind on each
    // prefix + domain. Not found: the last combination tried, with its error.
    TProbeResult Detect(TServerKind kind, const QString &domain, const QString &host = QString(), quint16 port = 0);
    // One login on a found incoming server (IMAP or POP3), over TLS; when the server refuses a user
    // name with "@", once more with the part before it. workingUser gets the name that worked.
    bool VerifyLogin(TServerKind kind, const TProbeResult &server, const QString &user, const QString &password,
                     QString *workingUser, QString *error);

private:
    void progress(const QString &text);
    bool login(TServerKind kind, const TProbeResult &server, const QString &user, const QString &password, QString *error);

    LineSink FProgress;
    TProtocolLog *FLog = nullptr;
    int FTimeout = 10000;
    QStringList FTrusted;
    std::atomic<bool> FCancel{false};
};
