// The whole road of a receive run through the main window, against the test Dovecot loaded by
// receive_pop3.py --road: the window starts as the program does on a fresh user whose accounts file
// holds one POP3 account, the inbox is shown, and the time runs from "Alle empfangen" until the run
// has ended and the inbox's list shows every message. Settings as in receive_pop3_bench.cpp
// (TOLVAR_BENCH_POP3_HOST, _PORT, _USER, _PASS, _CA) plus TOLVAR_BENCH_MESSAGES, the count expected.
#include "bench/BenchFolder.h"

#include "core/AccountsFile.h"
#include "core/FolderTree.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "platform/NetStream.h"
#include "platform/WindowMessages.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/base/TfmDataModule.h"
#include "shell/list/MailListPane.h"
#include "transport/receive/ReceiveRun.h"
#include "shell/tree/FolderTreePane.h"
#include "store/MailListModel.h"
#include "transport/receive/TfmMainReceiptWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

static void BM_RoadReceivePop3(benchmark::State &state)
{
    const QString host = qEnvironmentVariable("TOLVAR_BENCH_POP3_HOST");
    if (host.isEmpty()) {
        state.SkipWithError("TOLVAR_BENCH_POP3_HOST not set (run receive_pop3.py --road)");
        return;
    }
    const int expected = qEnvironmentVariableIntValue("TOLVAR_BENCH_MESSAGES");
    QTemporaryDir data(Bench::SetUpMailFolder() + QStringLiteral("road-XXXXXX"));
    qputenv("TOLVAR_DATA_DIR", QFile::encodeName(data.path()));
    ResetMainIniCache();
    ReadUserSettings();
    Platform::NetStream::setExtraCaFile(qEnvironmentVariable("TOLVAR_BENCH_POP3_CA"));
    TKonto k;
    k.AccountName = QStringLiteral("Bench");
    k.HostPop3 = host;
    k.HostPop3Port = qEnvironmentVariable("TOLVAR_BENCH_POP3_PORT");
    k.Username = qEnvironmentVariable("TOLVAR_BENCH_POP3_USER");
    k.Password = qEnvironmentVariable("TOLVAR_BENCH_POP3_PASS");
    k.Include = true;
    Konten = {k};
    SaveAccountsXML();
    Konten.clear();
    EnsureDataModule();

    TfmBrisel w;
    if (w.FormCreate({}) != TfmBrisel::StartResult::Run) {
        state.SkipWithError("start failed");
        return;
    }
    w.show();
    Platform::waitWithMessages([&] { return w.firstIdleDone() && NodeInbox; }, 30000);
    // A fresh user's inbox is empty, and an empty folder gives way to "Ablage": the user opens the
    // inbox once the run has ended, which is timed with it.
    QAction *receive = w.findChild<QAction *>(QStringLiteral("cPopThread"));
    if (!NodeInbox || !receive || !Platform::waitWithMessages([&] { return receive->isEnabled(); }, 10000)) {
        state.SkipWithError("no inbox or no receive action");
        return;
    }
    const TMailListModel &list = w.listPane()->model();
    bool shown = false;
    double endedSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        receive->trigger();
        shown = fmMainReceiptWindow
            && Platform::waitWithMessages([&] { return fmMainReceiptWindow->state().Ended(); }, 600000);
        endedSeconds = double(clock.nsecsElapsed()) / 1e9;
        shown = shown && w.treePane()->selectNode(NodeInbox)
            && Platform::waitWithMessages([&] { return list.rowCount() >= expected; }, 60000);
    }
    state.counters["messages"] = list.rowCount();
    state.counters["endedSeconds"] = endedSeconds; // the run's end, before the list is read
    state.counters["peakMB"] = Bench::PeakResidentMB();
    if (!shown)
        state.SkipWithError(QStringLiteral("the list shows %1 rows, the run %2")
                                .arg(list.rowCount())
                                .arg(fmMainReceiptWindow && fmMainReceiptWindow->state().Ended() ? "ended" : "not ended")
                                .append(w.folderTree()->selected() == NodeInbox ? " inbox" : " other")
                                .toUtf8()
                                .constData());
    else if (!fmMainReceiptWindow->state().Rows().empty() && fmMainReceiptWindow->state().Rows()[0].Image != 1)
        state.SkipWithError(fmMainReceiptWindow->state().Rows()[0].StateText.toUtf8().constData());
    // The worker ends its row before the server has answered its QUIT (the server removes the messages
    // then), and the window does not close while a receive worker is there: not timed.
    Platform::waitWithMessages([] { return ReceiveThreadsRunning.load() == 0; }, 120000);
    w.SkipCloseConfirm = true;
    w.close();
}
BENCHMARK(BM_RoadReceivePop3)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
