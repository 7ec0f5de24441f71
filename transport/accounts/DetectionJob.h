#pragma once
// The detailed wizard's detection run on a worker thread: for each kind asked, the servers are
// sought without credentials (TServerDetection); then one login on the incoming server chosen. The
// results come back to the window through its channel; cancel stops the running probe at once.
#include "transport/ProtocolLog.h"
#include "transport/accounts/ServerDetection.h"
#include "transport/accounts/WorkerChannel.h"

#include <QList>

#include <memory>

struct TDetectionRequest
{
    QString domain;
    QString user, password;
    QList<TServerKind> kinds;
    QString hosts[3];  // prefilled host of each kind (may be empty)
    quint16 ports[3] = {0, 0, 0};
    bool verifyLogin = true;
    QStringList trusted; // fingerprints of certificates the user trusts for the account
    QString logName;     // what the wizard's own log lines name (the address)
};

struct TDetectionOutcome
{
    TProbeResult results[3];
    bool asked[3] = {false, false, false};
    bool loginTried = false;
    bool loginOk = false;
    TServerKind loginKind = TServerKind::Imap;
    QString workingUser;
    QString loginError;
    bool cancelled = false;
};

class TDetectionJob
{
public:
    // progress and done run on the window's thread; nothing runs once the channel is detached.
    using Progress = std::function<void(int kind, const QString &line)>;
    using Done = std::function<void(const TDetectionOutcome &)>;

    static std::shared_ptr<TDetectionJob> Start(const TDetectionRequest &request, TWorkerChannelPtr channel,
                                                std::shared_ptr<TProtocolLog> log, Progress progress, Done done);
    void Cancel() { FDetection.Cancel(); }

    // The whole run, blocking (the worker's body; tests call it directly).
    static TDetectionOutcome Run(TServerDetection &detection, const TDetectionRequest &request,
                                 const std::function<void(int, const QString &)> &progress);

private:
    TDetectionJob() = default;
    TServerDetection FDetection;
};
