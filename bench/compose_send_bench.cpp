// "Senden" of a mail with a 20 MB attachment: how long the window's event loop stalls from the click to
// the library's answer (the draft's store and the build run in the send thread), and the peak memory the
// send adds against the message size. The message goes to aiosmtpd's sink handler on loopback (started
// here; without it the connection is refused and only the build and the library's reading are measured).
// Counters: max_stall_ms, added_peak_mb, message_mb, sent (1 when the server accepted it).
#include "core/FolderTree.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "message/compose/EditorStore.h"
#include "platform/WindowMessages.h"
#include "transport/SharpHandOver.h"
#include "transport/SharpLibrary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <optional>

namespace {

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_SendTwentyMegabytes(benchmark::State &state)
{
    QTemporaryDir dir;
    UserBaseFolder = dir.path() + QStringLiteral("/");
    UserFolderName = QStringLiteral("Mails");
    SetCompanionFolder(QCoreApplication::applicationDirPath());
    const QString attachment = dir.filePath(QStringLiteral("Daten.bin"));
    {
        QFile f(attachment);
        f.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, '\0');
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 7919) >> 3);
        for (int i = 0; i < 20; ++i)
            f.write(block);
    }
    TKonto k;
    k.AccountName = QStringLiteral("Bench");
    k.Address = QStringLiteral("bench@example.org");
    const quint16 port = quint16(20000 + QCoreApplication::applicationPid() % 20000);
    QProcess server;
    server.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-m"), QStringLiteral("aiosmtpd"), QStringLiteral("-n"),
                                                     QStringLiteral("-c"), QStringLiteral("aiosmtpd.handlers.Sink"),
                                                     QStringLiteral("-s"), QStringLiteral("0"),
                                                     QStringLiteral("-l"), QStringLiteral("127.0.0.1:%1").arg(port)});
    server.waitForStarted(5000);
    QThread::msleep(1500);
    k.HostSMTP = QStringLiteral("127.0.0.1");
    k.HostSMTPPort = QString::number(port);
    k.Password = QStringLiteral("x");
    Konten = {k};
    // The local folders with a sent folder for the filed copy; "Entwurf", where the send stores the
    // message first, is made by the send as a missing standard folder is.
    TFolderTree tree;
    NodeLocalFolders = tree.addTop(QStringLiteral("lokale Ordner"));
    NodeLocalFolders->setData(NewOrdnerData());
    NodeLocalFolders->data()->sFileName = QStringLiteral("lokale Ordner");
    NodeSent = NodeLocalFolders->addChild(QStringLiteral("gesendete Mails"));
    NodeSent->setData(NewOrdnerData());
    NodeSent->data()->sFileName = QStringLiteral("gesendete Mails");
    QStringList temps;
    TempFileList = &temps;

    TMailDocument doc;
    doc.accountIndex = 0;
    doc.to = QStringLiteral("bob@example.org");
    doc.subject = QStringLiteral("Große Anlage");
    doc.html = QStringLiteral("<html><body><p>Anbei die Daten.</p></body></html>");
    doc.plainText = QStringLiteral("Anbei die Daten.");
    doc.attachments = {TMailAttachment{attachment, {}, false, {}}};

    const double baseline = peakRssMb();
    double maxStall = 0;
    int sent = 0;
    for (auto _ : state) {
        TEditorStore *store = nullptr;
        const Platform::WindowHandle editor = Platform::registerWindow(
            nullptr,
            [&](const Platform::Message &m) -> Platform::MessageResult {
                if (m.id == Platform::WM_COPYDATA && m.code() == kReplyWriteSend && store) {
                    sent += m.wParam == 1;
                    store->HandleSendResult(int(m.wParam), m.bytes());
                }
                return 1;
            },
            QStringLiteral("TfmMainWrite7"));
        TEditorStore s(editor, 0);
        store = &s;
        std::optional<TSendReplyAction> ended;
        s.onSendEnded = [&](TSendReplyAction a) { ended = a; };
        QElapsedTimer tick;
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            maxStall = std::max(maxStall, double(tick.restart()));
        });
        tick.start();
        timer.start();
        s.StartSend(doc);
        maxStall = std::max(maxStall, double(tick.restart()));
        Platform::waitWithMessages([&] { return ended.has_value() && EditorFilingRunning == 0; }, 120000);
        timer.stop();
        Platform::unregisterWindow(editor);
    }
    state.counters["max_stall_ms"] = maxStall;
    state.counters["peak_rss_mb"] = peakRssMb();
    state.counters["added_peak_mb"] = peakRssMb() - baseline;
    state.counters["message_mb"] = 20.0 * 4 / 3;
    state.counters["sent"] = sent;
    server.kill();
    server.waitForFinished(5000);
    for (const QString &t : temps)
        QFile::remove(t);
    TempFileList = nullptr;
    Konten.clear();
    NodeSent = NodeDrafts = NodeLocalFolders = nullptr;
}
// The build alone, into the file the library reads.
void BM_BuildTwentyMegabytesToFile(benchmark::State &state)
{
    QTemporaryDir dir;
    UserBaseFolder = dir.path() + QStringLiteral("/");
    UserFolderName = QStringLiteral("Mails");
    const QString attachment = dir.filePath(QStringLiteral("Daten.bin"));
    {
        QFile f(attachment);
        f.open(QIODevice::WriteOnly);
        const QByteArray block(1 << 20, 'x');
        for (int i = 0; i < 20; ++i)
            f.write(block);
    }
    TMailDocument doc;
    doc.from = QStringLiteral("bench@example.org");
    doc.to = QStringLiteral("bob@example.org");
    doc.html = QStringLiteral("<html><body><p>Anbei.</p></body></html>");
    doc.plainText = QStringLiteral("Anbei.");
    doc.attachments = {TMailAttachment{attachment, {}, false, {}}};
    const double baseline = peakRssMb();
    for (auto _ : state)
        TWriteToMsg().BuildMessageToFile(doc, TBuildTarget::Send, dir.filePath(QStringLiteral("out.eml")));
    state.counters["added_peak_mb"] = peakRssMb() - baseline;
}
BENCHMARK(BM_BuildTwentyMegabytesToFile)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK(BM_SendTwentyMegabytes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
