// A walk with the arrow keys through a real folder of 1,000 messages (the synthetic mix: plain text,
// alternatives, inline pictures, attachments) in the main window's preview, offscreen: from the key
// press in the list to both views' load finished. The second walk goes back over the same messages and
// must leave no new temporary file.
#include "core/FolderTree.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "platform/Folders.h"
#include "platform/web/WebView.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/base/TfmDataModule.h"
#include "shell/list/MailListPane.h"
#include "shell/preview/web/PreviewPane.h"
#include "shell/frame/web/PreviewInstall.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/MailListModel.h"

#include "bench/BenchFolder.h"

#include "platform/MemoryTuning.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Drives a real main window by simulated key presses and times each one until the preview has
// settled. One window, made by whichever benchmark runs first, is shared, so the walk up starts at
// the row where the walk down ended. Each step goes through the list's key handling, then pumps
// events until the pane and both views are idle; the times are gathered for the percentiles, and
// temporary files are counted before and after.
constexpr int kMessages = 1000;

struct Walk {
    TFolderTree tree;
    TTreeNode *node = nullptr;
    // Declared after the tree, so that the window would go first even without the explicit reset
    // in the destructor.
    std::unique_ptr<TfmBrisel> window;
    TPreviewPane *pane = nullptr;

    Walk()
    {
        const QString root = Bench::SetUpMailFolder();
        const QString path = root + QStringLiteral("Walk1000.ms1");
        // An index left by an earlier run would describe the old file, so it goes before the new
        // folder is written.
        QFile::remove(root + QStringLiteral("Walk1000.idx"));
        Bench::WriteSyntheticFolder(path, kMessages);
        node = tree.addTop(QStringLiteral("Walk1000"));
        node->setData(NewOrdnerData());
        node->data()->sFileName = QStringLiteral("Walk1000");
        FolderTree = &tree;
        tree.setSelected(node); // the list shows the selected folder
        EnsureDataModule();
        window = std::make_unique<TfmBrisel>();
        window->resize(1280, 860);
        window->InitFrame();
        pane = InstallPreviewPane(window.get());
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("window not exposed");
        LoadOrdnerMailList(node, true, -1);
        // The window's own list pane drives the preview.
        TMailListPane *listPane = window->listPane();
        listPane->ensureModel();
        window->Mails->setFocus();
        // Selects the first shown row, or -1 if the list is empty.
        listPane->SelectMailItem(listPane->shownRows().value(0, -1));
        // The first message is displayed completely here, so its cost does not fall into the first
        // timed step.
        waitIdle();
    }
    ~Walk()
    {
        // The order matters: the model is emptied while the window still exists, the window goes
        // next, and only then is the folder's index freed and the globals cleared.
        window->listPane()->model().clear();
        window.reset();
        FreeFolderIndex(node->data());
        MailList = nullptr;
        FolderTree = nullptr;
    }
    bool waitIdle()
    {
        QElapsedTimer t;
        t.start();
        // Events are processed at least once before the check. Directly after a key press the pane
        // may still look idle, because the work it causes has not begun.
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // The pane can be done while a view is still loading, so all three must be at rest.
            if (pane->isIdle() && !pane->EWBMSHTML->isLoading() && !pane->EWBText->isLoading())
                return true;
        } while (t.elapsed() < 30000);
        // After 30 seconds the wait gives up; the step then counts with about that time.
        return false;
    }
    // One key press to the finished display; milliseconds.
    double step(Qt::Key key)
    {
        QElapsedTimer t;
        t.start();
        QTest::keyClick(window->Mails, key);
        waitIdle();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        // The time is already taken, so the trace output does not lengthen the step it describes.
        if (qEnvironmentVariableIsSet("TOLVAR_WALK_TRACE"))
            fprintf(stderr, "row %d: %.1f ms\n", window->Mails->currentIndex().row(), ms);
        return ms;
    }
};

std::unique_ptr<Walk> g_walk;

int tempFiles()
{
    int n = 0;
    QDirIterator it(Platform::privateTempFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

// Takes the times by value, as sorting must not disturb the caller's order.
void report(benchmark::State &state, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    if (times.empty())
        return;
    state.counters["median_ms"] = times[times.size() / 2];
    // With 999 times, the median is the sorted element 499 and this one is 999 * 95 / 100 = 949,
    // rounded down.
    state.counters["p95_ms"] = times[times.size() * 95 / 100];
    state.counters["max_ms"] = times.back();
    state.counters["over_300ms"] = double(std::count_if(times.begin(), times.end(), [](double t) { return t >= 300; }));
}

void BM_ArrowDownThrough1000(benchmark::State &state)
{
    if (!g_walk)
        g_walk = std::make_unique<Walk>();
    // Counted after the window is set up, so files from the first display are not charged to the
    // walk.
    const int before = tempFiles();
    std::vector<double> times;
    for (auto _ : state) {
        const double ms = g_walk->step(Qt::Key_Down);
        times.push_back(ms);
        // The library expects seconds: a step of 12 ms is passed as 0.012.
        state.SetIterationTime(ms / 1000.0);
    }
    report(state, times);
    state.counters["temp_files_added"] = tempFiles() - before;
}
// One step fewer than there are messages, since the first is already shown: 999 presses lead from
// the first row to the last.
BENCHMARK(BM_ArrowDownThrough1000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kMessages - 1);

void BM_ArrowUpOverTheSameMessages(benchmark::State &state)
{
    if (!g_walk)
        g_walk = std::make_unique<Walk>();
    const int before = tempFiles();
    std::vector<double> times;
    for (auto _ : state) {
        const double ms = g_walk->step(Qt::Key_Up);
        // Going back over messages shown before, a step measures a repeated display.
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    report(state, times);
    state.counters["temp_files_added"] = tempFiles() - before;
}
BENCHMARK(BM_ArrowUpOverTheSameMessages)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kMessages - 1);

} // namespace

int main(int argc, char **argv)
{
    Platform::keepLargeBlocksInHeap(); // as the program does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu --disable-background-networking");
    // Like the environment above, this has to be set before the application object is made.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    States.HTMLImage = true;
    States.ThumbNails = true;
    States.WebBugInfo = true;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_walk.reset(); // before the engine's profile goes with the application
    return 0;
}
