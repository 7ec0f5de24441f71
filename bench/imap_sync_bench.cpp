// IMAP synchronisation of a 10,000-message mailbox against the test Dovecot, beside the bare protocol
// clients of floor.py in the same run and on the same server:
//   (a) the first header synchronisation into an empty local folder   vs  floor.py imap-env raw
//   (b) all whole messages into the folder file, durable at the end    vs  floor.py imap-body raw
// Prints wall times (best and median of the runs) and the process's peak memory for (a) and (b).
//
// Runs the servers harness itself; the corpus (gen_corpus.py) is made once under the bench data
// folder. Environment: TOLVAR_BENCH_DATA (data folder), TOLVAR_BENCH_TOOLS (floor.py, gen_corpus.py),
// TOLVAR_BENCH_RUNS (runs of each, default 3), TOLVAR_BENCH_TLS=1 (STARTTLS for us, implicit TLS for
// the floor).
#include "core/UnitMainIni.h"
#include "core/FolderNodes.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "platform/Durability.h"
#include "platform/NetStream.h"
#include "store/MailIndex.h"
#include "transport/OnlineState.h"
#include "transport/imap/IMAPSync.h"
#include "servers/TestServers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Compares the program's own IMAP synchronisation with a bare client on one mailbox. The main
// function prepares corpus, servers and mailbox, then alternates timed runs of the floor script
// with runOurs, which builds a throwaway account and synchronises it in two phases. Account list,
// folder tree and option file are process-wide globals, so runs must follow one another and each
// sets them up anew. Settings come from the environment, where a variable set to an empty string
// counts as unset and gives the default.
QString env(const char *name, const QString &def)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? def : v;
}

// Reads one number from the process status file: for "VmHWM:" and a line "VmHWM:   20480 kB" the
// key is cut off, the rest trimmed and split at the space, giving 20480. Returns -1 if the file
// can't be opened or no line starts with the key.
qint64 procKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Writing 5 to clear_refs makes Linux set the peak resident size (VmHWM) back to the current one.
// Without it the second phase would report the peak of the first. A failed open is ignored, and
// the peak then covers the time before as well.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Waits up to ten minutes for the program and returns true only if it ended in time with exit code
// 0. Its error output goes straight to our stderr; its standard output is handed over only if out
// is given.
bool run(const QString &program, const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "failed: %s %s\n", qPrintable(program), qPrintable(args.join(QLatin1Char(' '))));
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

struct Figures
{
    QList<double> seconds;
    qint64 peakKb = 0;
    void add(double s) { seconds << s; }
    double best() const { return seconds.isEmpty() ? 0 : *std::min_element(seconds.begin(), seconds.end()); }
    // Sorts a copy, so the runs stay in the order they were made. With 3 runs it takes index 1,
    // the true middle; with 4 it takes index 2, the upper of the two middle values.
    double median() const
    {
        QList<double> s = seconds;
        std::sort(s.begin(), s.end());
        return s.isEmpty() ? 0 : s[s.size() / 2];
    }
};

struct Ours
{
    double headers = 0, bodies = 0;
    qint64 headersPeakKb = 0, bodiesPeakKb = 0;
    int entries = 0, stored = 0;
    quint64 headerSyncs = 0, bodySyncs = 0;
};

// One run of ours in a fresh mail folder: headers first, then the whole messages.
bool runOurs(const TestServers::Info &srv, const QString &user, bool tls, Ours &out)
{
    QTemporaryDir dir;
    // Both globals must be set before GetMailRootFolder is called for mkpath. QTemporaryDir gives
    // its path without a trailing slash, so one is added.
    UserBaseFolder = dir.path() + QLatin1Char('/');
    UserFolderName = QStringLiteral("Mails");
    QDir().mkpath(GetMailRootFolder());
    TFolderTree tree;
    FolderTree = &tree;
    // The list is global and would still hold the account of the previous run.
    Konten.clear();
    TKonto k;
    k.AccountName = QStringLiteral("Bench");
    k.HostIMAP = tls ? srv.address : srv.addressNoTls;
    k.HostIMAPPort = QStringLiteral("143");
    k.Username = user;
    k.Password = srv.password;
    k.DoTLS_POP = tls;
    k.ServerType = 1;
    Konten.push_back(k);
    TXMLConfig config(IMAPOptionsFileName());
    IMAPXMLConfig = &config;
    TTreeNode *account = AddAccountFolderNode(&tree, nullptr, k.AccountName, k.AccountName);
    TTreeNode *inbox = AddAccountFolderNode(&tree, account, QStringLiteral("Posteingang"), QStringLiteral("Bench.Posteingang"));
    OrdnerDataOf(inbox)->Mailbox = QStringLiteral("INBOX");
    IMAPWriteMailboxSettings(inbox);
    IMAPEnsureConnection(inbox);
    // The connection was requested for the inbox but is read from the account node above it.
    TIMAPConnection *c = OrdnerDataOf(account)->Connection;

    // Runs one synchronisation of the inbox in the given SyncStatus and returns its seconds, or -1
    // if it could not be started. The sync counter runs on through the whole process, so only the
    // difference between before and after belongs to this phase.
    auto timed = [&](int syncStatus, qint64 &peak, quint64 &syncs) {
        const quint64 syncsBefore = Platform::syncCount();
        OrdnerDataOf(inbox)->SyncStatus = quint8(syncStatus);
        resetPeak();
        QElapsedTimer t;
        t.start();
        if (!IMAPStartSyncFolder(c, inbox, true))
            return -1.0;
        // The synchronisation goes on after the start call returns, so messages are processed here
        // until the connection is no longer busy, or for ten minutes at most.
        Platform::waitWithMessages([c] { return c->BusyCount <= 0; }, 600000);
        const double s = double(t.nsecsElapsed()) / 1e9;
        peak = procKb("VmHWM:");
        syncs = Platform::syncCount() - syncsBefore;
        return s;
    };
    // The order matters: status 0 fills the empty folder with index entries, and status 1 then
    // works on that same folder, so its time doesn't include the first phase.
    out.headers = timed(0, out.headersPeakKb, out.headerSyncs);
    out.entries = MailIndexOf(OrdnerDataOf(inbox))->count();
    out.bodies = timed(1, out.bodiesPeakKb, out.bodySyncs);
    // Only entries with a position of 0 or more count as stored; the comparison adds 1 or 0.
    MailIndexOf(OrdnerDataOf(inbox))->forEachEntry([&](const TMIdx &e) { out.stored += e.Position >= 0; });
    const bool ok = c->Client->ErrorText().isEmpty() || c->Client->Connected();
    IMAPFreeConnection(account);
    FreeFolderIndex(OrdnerDataOf(inbox));
    // Both pointers lead to locals of this function and must not outlive it.
    IMAPXMLConfig = nullptr;
    FolderTree = nullptr;
    return ok && out.headers > 0 && out.bodies > 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString data = env("TOLVAR_BENCH_DATA", QStringLiteral(TOLVAR_BENCH_DEFAULT_DATA));
    const QString tools = env("TOLVAR_BENCH_TOOLS", QStringLiteral(TOLVAR_BENCH_TOOLS_DIR));
    // Text that is not a number becomes 0 and is raised to 1, so at least one run takes place.
    const int runs = qMax(1, env("TOLVAR_BENCH_RUNS", QStringLiteral("3")).toInt());
    const bool tls = qEnvironmentVariable("TOLVAR_BENCH_TLS") == QLatin1String("1");
    const QString python = QStringLiteral("/usr/bin/python3");

    const QString corpus = data + QStringLiteral("/imap-corpus");
    // An existing cur folder is taken as a finished corpus, so later program starts skip the
    // generation.
    if (!QFileInfo::exists(corpus + QStringLiteral("/cur"))) {
        std::printf("making the corpus in %s\n", qPrintable(corpus));
        if (!run(python, {tools + QStringLiteral("/gen_corpus.py"), corpus, QStringLiteral("10000")}))
            return 1;
    }
    const QString info = data + QStringLiteral("/imap-servers");
    if (!run(python, {QStringLiteral(TOLVAR_HARNESS), QStringLiteral("start"), info}))
        return 1;
    qputenv("TOLVAR_TEST_SERVERS", info.toLocal8Bit());
    // The destructor stops the servers on every return from here on, including the early error
    // returns below.
    struct Stop {
        QString info;
        ~Stop() { run(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TOLVAR_HARNESS), QStringLiteral("stop"), info}); }
    } stop{info};
    QString error;
    const TestServers::Info *srv = TestServers::servers(&error);
    if (!srv) {
        std::fprintf(stderr, "no servers: %s\n", qPrintable(error));
        return 1;
    }
    Platform::NetStream::setExtraCaFile(srv->caFile);
    SetSystemOnlineOverride(true);
    const QString user = TestServers::reserveUser();
    const QStringList files = QDir(corpus + QStringLiteral("/cur")).entryList(QDir::Files, QDir::Name);
    qint64 bytes = 0;
    // Each corpus file is uploaded to the reserved user's mailbox, and the sizes add up to the
    // figure printed below.
    for (const QString &name : files) {
        QFile f(corpus + QStringLiteral("/cur/") + name);
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray raw = f.readAll();
        bytes += raw.size();
        if (!TestServers::putMessage(user, raw))
            return 1;
    }
    std::printf("mailbox: %lld messages, %.1f MB; %s\n", qlonglong(files.size()), double(bytes) / 1e6, tls ? "TLS" : "plain");

    const QStringList floorArgs = tls ? QStringList{QStringLiteral("--tls"), QStringLiteral("--host"), srv->address,
                                                    QStringLiteral("--port"), QString::number(srv->imaps), QStringLiteral("--cafile"), srv->caFile}
                                      : QStringList{QStringLiteral("--host"), srv->addressNoTls, QStringLiteral("--port"), QString::number(srv->imap)};
    // The time covers the whole child process, including the start of Python, not just the
    // protocol exchange. A failed run gives -1.
    auto floorRun = [&](const QString &op) {
        QElapsedTimer t;
        t.start();
        QByteArray out;
        if (!run(python, QStringList{tools + QStringLiteral("/floor.py"), op, QStringLiteral("raw")} + floorArgs
                             + QStringList{QStringLiteral("--user"), user, QStringLiteral("--pass"), srv->password}, &out))
            return -1.0;
        return double(t.nsecsElapsed()) / 1e9;
    };
    floorRun(QStringLiteral("imap-env")); // Dovecot indexes the new mailbox on first access

    Figures floorEnv, floorBody, headers, bodies;
    Ours last;
    // Floor and own runs alternate within each round, so a change in the machine's load tends to
    // touch both sides.
    for (int i = 0; i < runs; ++i) {
        floorEnv.add(floorRun(QStringLiteral("imap-env")));
        floorBody.add(floorRun(QStringLiteral("imap-body")));
        Ours o;
        if (!runOurs(*srv, user, tls, o)) {
            std::fprintf(stderr, "our run failed\n");
            return 1;
        }
        headers.add(o.headers);
        bodies.add(o.bodies);
        // Times are kept per run, but for memory only the highest peak of all runs is kept.
        headers.peakKb = qMax(headers.peakKb, o.headersPeakKb);
        bodies.peakKb = qMax(bodies.peakKb, o.bodiesPeakKb);
        last = o;
    }
    std::printf("index entries %d, stored messages %d; barriers counted: (a) %llu, (b) %llu\n", last.entries, last.stored,
                qulonglong(last.headerSyncs), qulonglong(last.bodySyncs));
    std::printf("%-34s %8s %8s %10s\n", "", "best s", "median s", "peak MB");
    std::printf("%-34s %8.2f %8.2f %10s\n", "floor imap-env raw", floorEnv.best(), floorEnv.median(), "-");
    std::printf("%-34s %8.2f %8.2f %10.0f\n", "(a) header sync into empty folder", headers.best(), headers.median(), double(headers.peakKb) / 1024);
    std::printf("%-34s %8.2f %8.2f %10s\n", "floor imap-body raw", floorBody.best(), floorBody.median(), "-");
    std::printf("%-34s %8.2f %8.2f %10.0f\n", "(b) whole messages, durable", bodies.best(), bodies.median(), double(bodies.peakKb) / 1024);
    std::printf("ratios (median): (a) %.2fx  (b) %.2fx\n", headers.median() / floorEnv.median(), bodies.median() / floorBody.median());
    // Exit code 0 needs an index entry and a stored message for every corpus file in the last run;
    // otherwise it is 2, while setup or run failures return 1.
    return last.entries == int(files.size()) && last.stored == int(files.size()) ? 0 : 2;
}
