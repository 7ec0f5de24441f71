/*
 * Seeks the servers of each requested kind in turn, then tries a login on the incoming server
 * found, and gathers everything in one outcome. Run does this work on the calling thread. Start
 * wraps it in a worker thread and hands progress lines and the outcome back through the channel.
 * The returned job shares its detection object with the worker, which is how a cancel reaches a
 * running probe.
 */
#include "transport/accounts/DetectionJob.h"

#include <QThread>

TDetectionOutcome TDetectionJob::Run(TServerDetection &detection, const TDetectionRequest &request,
                                     const std::function<void(int, const QString &)> &progress)
{
    TDetectionOutcome out;
    detection.SetTrusted(request.trusted);
    for (TServerKind kind : request.kinds) {
        // The enum value doubles as the index into hosts, ports, results and asked: IMAP 0, POP3
        // 1, SMTP 2.
        const int i = int(kind);
        out.asked[i] = true;
        // "Prüfe Hostname ..." lines belong to the kind being sought.
        detection.SetProgress([&progress, i](const QString &line) { progress(i, line); });
        out.results[i] = detection.Detect(kind, request.domain, request.hosts[i], request.ports[i]);
        const QString name = TServerDetection::KindName(kind);
        const TProbeResult &r = out.results[i];
        if (r.found)
            progress(i, QStringLiteral("Kontoeinstellungen %1 erfolgreich geprüft").arg(name));
        else if (r.timedOut)
            progress(i, QStringLiteral("Kontoeinstellungen %1: %2").arg(name, r.error));
        else if (!r.certificate.isEmpty())
            progress(i, QStringLiteral("Kontoeinstellungen %1: Server gefunden, sein Zertifikat wurde abgelehnt").arg(name));
        else
            progress(i, QStringLiteral("Kontoeinstellungen %1 nicht gefunden. Bitte manuell eingeben").arg(name));
        // Why a server that answered was not taken (its certificate, no encryption) stands last.
        if (!r.found && !r.timedOut && (!r.certificate.isEmpty() || (r.reachable && !r.error.isEmpty())))
            progress(i, r.error);
        // Tested after the result is stored, so the interrupted kind keeps its entry while the
        // kinds after it stay unasked.
        if (detection.Cancelled())
            break;
    }
    // One login, over TLS, on the incoming server that will be used.
    if (request.verifyLogin && !detection.Cancelled()) {
        // IMAP comes first: when both kinds were found, only IMAP is logged in to, and the break
        // keeps POP3 from being tried even if that login fails.
        for (TServerKind kind : {TServerKind::Imap, TServerKind::Pop3}) {
            if (!out.asked[int(kind)] || !out.results[int(kind)].found)
                continue;
            out.loginTried = true;
            out.loginKind = kind;
            out.loginOk = detection.VerifyLogin(kind, out.results[int(kind)], request.user, request.password, &out.workingUser,
                                                &out.loginError);
            progress(int(kind), out.loginOk ? QStringLiteral("Anmeldung als %1 erfolgreich").arg(out.workingUser)
                                            : QStringLiteral("Anmeldung fehlgeschlagen: %1").arg(out.loginError));
            break;
        }
    }
    // The sink holds a reference to the caller's progress function, and the detection object can
    // outlive this call, so the sink is emptied before returning.
    detection.SetProgress({});
    out.cancelled = detection.Cancelled();
    return out;
}

std::shared_ptr<TDetectionJob> TDetectionJob::Start(const TDetectionRequest &request, TWorkerChannelPtr channel,
                                                    std::shared_ptr<TProtocolLog> log, Progress progress, Done done)
{
    std::shared_ptr<TDetectionJob> job(new TDetectionJob);
    // A progress line goes into the log where it happens, between the probes' own lines; the window
    // shows it once the main thread gets to it.
    auto *copy = dynamic_cast<TIdLogCopyData *>(log.get());
    // The raw log pointer in here stays valid because the worker's function also holds the shared
    // log.
    auto post = [channel, progress, copy, name = request.logName](int kind, const QString &line) {
        if (copy)
            copy->LogWrite(name, line);
        channel->post([progress, kind, line] { progress(kind, line); });
    };
    job->FDetection.SetLog(log.get());
    // Capturing the job by value keeps the detection object alive until the run ends, even if the
    // window lets go of its own pointer.
    QThread *worker = QThread::create([job, request, channel, log, post, done] {
        const TDetectionOutcome out = Run(job->FDetection, request, post);
        channel->post([done, out] { done(out); });
    });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    return job;
}
