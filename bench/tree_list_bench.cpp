// The folder tree and the message list in an offscreen main window, on the 100,000-message folder:
// the first open of the folder in a fresh process (selection in the tree until the list is shown
// sorted newest first), re-sorting it, and 10,000 new messages arriving in it in batches of 500.
#include "bench/BenchFolder.h"

#include "core/FolderTree.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "platform/IniFile.h"
#include "platform/WindowMessages.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/base/TfmDataModule.h"
#include "shell/list/MailListPane.h"
#include "shell/actions/QuickSearch.h"
#include "core/uToolsCompStyle.h"
#include "shell/tree/FolderTreePane.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <QTreeView>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <time.h>

namespace {

// A main window with the default folders and the named big folder below "Ablage".
struct Window
{
    std::unique_ptr<Platform::IniFile> options;
    std::unique_ptr<TfmBrisel> w;
    std::unique_ptr<TFolderTree> tree;
    TTreeNode *folder = nullptr;

    explicit Window(const QString &fileBase)
    {
        const QString root = Bench::SetUpMailFolder();
        options = std::make_unique<Platform::IniFile>(root + QStringLiteral("Options9.ini"));
        OptionsIni = options.get();
        LoadStates(*options);
        EnsureDataModule();
        w = std::make_unique<TfmBrisel>();
        w->resize(1100, 700);
        w->InitFrame();
        w->show();
        tree = std::make_unique<TFolderTree>();
        FolderTree = tree.get();
        TFolderTreePane *pane = w->treePane();
        pane->setTree(tree.get());
        pane->CreateDefaultFolderTree();
        pane->FindSpecialFolderNodes();
        pane->FixTreeNodes();
        folder = NodeAblage->addChild(fileBase);
        TOrdnerData *d = NewOrdnerData();
        d->sFileName = d->sOrgText = fileBase;
        folder->setData(d);
        // As after the start: the tree has shown its first folder.
        pane->selectNode(NodeInbox);
        QCoreApplication::processEvents();
    }
    ~Window()
    {
        w->listPane()->model().clear();
        w->treePane()->setTree(nullptr);
        FolderTree = nullptr;
        tree.reset();
        w.reset();
        OptionsIni = nullptr;
    }
    // Selects the folder and lets the window paint the list.
    void open()
    {
        w->treePane()->selectNode(folder);
        w->listPane()->view()->viewport()->repaint();
    }
};

void ensureBigFolder()
{
    Bench::BigFolder();
    const QString root = Bench::SetUpMailFolder();
    if (!QFileInfo::exists(root + QStringLiteral("Bench100k.idx")))
        delete new TMailIndex(Bench::BigFolder(), false); // rebuilt and written once
}

// The child run: one cold open, printed as "milliseconds peak-MB rows".
int coldChild()
{
    ensureBigFolder();
    Window win(QStringLiteral("Bench100k"));
    QElapsedTimer clock;
    timespec cpu0{}, cpu1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
    clock.start();
    if (qEnvironmentVariableIsSet("BENCH_BREAKDOWN")) {
        TOrdnerData *data = OrdnerDataOf(win.folder);
        MailIndexOf(data);
        std::fprintf(stderr, "index %.1f\n", clock.nsecsElapsed() / 1e6);
        FolderTree->setSelected(win.folder);
        LoadOrdnerMailList(win.folder, true, -1);
        std::fprintf(stderr, "fill %.1f\n", clock.nsecsElapsed() / 1e6);
        win.w->listPane()->SortMailList();
        std::fprintf(stderr, "sort+group %.1f\n", clock.nsecsElapsed() / 1e6);
        win.w->listPane()->view()->viewport()->repaint();
        std::fprintf(stderr, "paint %.1f\n", clock.nsecsElapsed() / 1e6);
        return 0;
    }
    win.open();
    const double ms = clock.nsecsElapsed() / 1e6;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
    const double cpuMs = (cpu1.tv_sec - cpu0.tv_sec) * 1e3 + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e6;
    std::printf("%.2f %.1f %d %.2f\n", ms, Bench::PeakResidentMB(), win.w->listPane()->list().count(), cpuMs);
    return 0;
}

void BM_ColdOpenInFreshProcess(benchmark::State &state)
{
    ensureBigFolder();
    double worst = 0, peak = 0, best = 1e9, bestCpu = 1e9;
    int rows = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--cold-child")});
        child.waitForFinished(120000);
        const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
        if (parts.size() != 4) {
            state.SkipWithError("the child run failed");
            break;
        }
        const double ms = parts[0].toDouble();
        state.SetIterationTime(ms / 1000.0);
        worst = std::max(worst, ms);
        peak = std::max(peak, parts[1].toDouble());
        rows = parts[2].toInt();
        bestCpu = std::min(bestCpu, parts[3].toDouble());
        best = std::min(best, ms);
    }
    state.counters["best_ms"] = best;
    state.counters["best_cpu_ms"] = bestCpu;
    state.counters["worst_ms"] = worst;
    state.counters["peak_MB"] = peak;
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ColdOpenInFreshProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ResortBySubject(benchmark::State &state)
{
    ensureBigFolder();
    Window win(QStringLiteral("Bench100k"));
    win.open();
    double first = -1;
    for (auto _ : state) {
        // The list is read again and sorted by subject; the first time also makes the collation keys.
        QElapsedTimer clock;
        clock.start();
        win.w->listPane()->SetSortKind(skSubject);
        win.w->listPane()->view()->viewport()->repaint();
        if (first < 0)
            first = clock.nsecsElapsed() / 1e6;
        state.PauseTiming();
        win.w->listPane()->SetSortKind(skDate);
        state.ResumeTiming();
    }
    state.counters["rows"] = win.w->listPane()->list().count();
    state.counters["first_ms"] = first;
}
BENCHMARK(BM_ResortBySubject)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FlipDirection(benchmark::State &state)
{
    ensureBigFolder();
    Window win(QStringLiteral("Bench100k"));
    win.open();
    for (auto _ : state) {
        win.w->listPane()->MailsColumnClick(1);
        win.w->listPane()->view()->viewport()->repaint();
    }
}
BENCHMARK(BM_FlipDirection)->Unit(benchmark::kMillisecond)->Iterations(6);

// The quick search box over the 100,000-message folder: from Enter until the hit is selected and
// scrolled to, or until "Text in Liste nicht gefunden" would show. Arg 0: "Köln", which no message holds
// (every row read, encoded subjects and names with umlauts decoded); 1: a sender name with an umlaut;
// 2: an ASCII text no message holds.
void BM_QuickSearch(benchmark::State &state)
{
    ensureBigFolder();
    Window win(QStringLiteral("Bench100k"));
    win.open();
    const QString texts[] = {QStringLiteral("Köln"), QStringLiteral("jörg richter"), QStringLiteral("Zzyzx")};
    const QString text = texts[state.range(0)];
    int boxes = 0;
    NkDlg::setTestHook([&boxes](const DialogQuestion &) {
        ++boxes;
        return DialogAnswer{1, false, {}};
    });
    QLineEdit *box = win.w->EditBtnSearch;
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        win.w->listPane()->SelectMailItem(win.w->listPane()->shownRows().constFirst());
        box->setText(text);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        emit box->returnPressed();
        win.w->listPane()->view()->viewport()->repaint();
        worst = std::max(worst, clock.nsecsElapsed() / 1e6);
    }
    NkDlg::setTestHook({});
    state.counters["worst_ms"] = worst;
    state.counters["not_found_boxes"] = boxes;
    state.counters["rows"] = win.w->listPane()->list().count();
}
BENCHMARK(BM_QuickSearch)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

// 10,000 new messages in batches of 500 into the shown 100,000-message folder: a worker appends each
// batch, sends 132 for every message and 129 for the batch; the longest gap between two turns of the
// event loop is the stall the user would feel.
void BM_NewMailInBatches(benchmark::State &state)
{
    ensureBigFolder();
    const QString root = Bench::SetUpMailFolder();
    double worstStall = 0;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const char *ext : {".ms1", ".idx"}) {
            QFile::remove(root + QStringLiteral("BenchNew") + QLatin1String(ext));
            QFile::copy(root + QStringLiteral("Bench100k") + QLatin1String(ext),
                        root + QStringLiteral("BenchNew") + QLatin1String(ext));
        }
        Window win(QStringLiteral("BenchNew"));
        win.open();
        TOrdnerData *data = OrdnerDataOf(win.folder);
        std::vector<QByteArray> messages;
        for (int i = 0; i < 10000; ++i)
            messages.push_back(Bench::SyntheticMessage(200000 + i));
        state.ResumeTiming();

        std::atomic<bool> done{false};
        QElapsedTimer gap;
        gap.start();
        double stall = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            stall = std::max(stall, gap.nsecsElapsed() / 1e6);
            gap.restart();
        });
        tick.start();
        const Platform::WindowHandle handle = win.w->handle();
        TTreeNode *node = win.folder;
        std::thread worker([&] {
            for (int batch = 0; batch < 20; ++batch) {
                for (int i = 0; i < 500; ++i) {
                    AddMailToOrdner(data, messages[size_t(batch * 500 + i)], QStringLiteral("Konto 1"), 0, nullptr, 0);
                    Platform::sendMessage(handle, Platform::WM_MAINCOMMAND, 132, node);
                }
                Platform::sendMessage(handle, Platform::WM_MAINCOMMAND, 129, node);
            }
            done = true;
        });
        Platform::waitWithMessages([&] { return done.load(); }, 600000);
        worker.join();
        Platform::waitWithMessages([&] { return win.w->listPane()->list().count() >= 110000; }, 10000);
        tick.stop();
        worstStall = std::max(worstStall, stall);
        rows = win.w->listPane()->list().count();
    }
    state.counters["worst_stall_ms"] = worstStall;
    state.counters["rows"] = rows;
}
BENCHMARK(BM_NewMailInBatches)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--cold-child") == 0)
            return coldChild();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
