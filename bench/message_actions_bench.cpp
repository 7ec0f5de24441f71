// The message actions of an offscreen main window on a copy of the 100,000-message folder with 10,000
// messages selected: "Gelesen", "Beantwortet", moving them to another folder and "Löschen" to
// "gelöschte Mails", each until its rows have left the list and its job has ended. Counters: the
// barriers (fsync) of the run, the longest stall of the event loop, the rows left.
#include "bench/BenchFolder.h"

#include "core/FolderTree.h"
#include "core/ListViewGroups.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/Durability.h"
#include "platform/IniFile.h"
#include "platform/WindowMessages.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/base/TfmDataModule.h"
#include "shell/list/MailListPane.h"
#include "shell/tree/FolderTreePane.h"
#include "store/CopyThreads.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/MailListModel.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QTimer>
#include <QTreeView>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <unistd.h>

namespace {

constexpr int kSelected = 10000;

// A fresh copy of the big folder below "Ablage" in an offscreen window, with a second folder to move to.
struct Window
{
    std::unique_ptr<Platform::IniFile> options;
    std::unique_ptr<TfmBrisel> w;
    std::unique_ptr<TFolderTree> tree;
    TTreeNode *folder = nullptr;
    TTreeNode *target = nullptr;

    Window()
    {
        Bench::BigFolder();
        const QString root = Bench::SetUpMailFolder();
        for (const char *name : {"ActionsCopy.ms1", "ActionsCopy.idx", "ActionsTarget.ms1", "ActionsTarget.idx",
                                 "gelöschte Mails.ms1", "gelöschte Mails.idx"})
            QFile::remove(root + QString::fromUtf8(name));
        QFile::copy(root + QStringLiteral("Bench100k.ms1"), root + QStringLiteral("ActionsCopy.ms1"));
        options = std::make_unique<Platform::IniFile>(root + QStringLiteral("Options9.ini"));
        OptionsIni = options.get();
        LoadStates(*options);
        States.AskDelete = false;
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
        for (auto [node, name] : {std::pair{&folder, "ActionsCopy"}, std::pair{&target, "ActionsTarget"}}) {
            *node = NodeAblage->addChild(QString::fromLatin1(name));
            TOrdnerData *d = NewOrdnerData();
            d->sFileName = d->sOrgText = QString::fromLatin1(name);
            (*node)->setData(d);
        }
        pane->selectNode(folder);
        QCoreApplication::processEvents();
        // The copy of the big folder is on the disk before the clock starts: its write-back would
        // otherwise throttle the action's own writes.
        ::sync();
    }
    ~Window()
    {
        Platform::waitWithMessages([] { return CopyThreadRunning.load() == 0; }, 120000);
        w->listPane()->model().clear();
        w->treePane()->setTree(nullptr);
        FolderTree = nullptr;
        tree.reset();
        w.reset();
        OptionsIni = nullptr;
    }
    // Every tenth row of the list selected in one selection change.
    void selectTenth()
    {
        TMailListPane *list = w->listPane();
        QItemSelection selection;
        int taken = 0;
        for (int row = 0; row < MailList->count() && taken < kSelected; row += 10, ++taken) {
            const QModelIndex idx = list->proxy()->mapFromSource(MailList->model().index(row, 0));
            selection.select(idx, idx);
        }
        list->view()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    QAction *action(const char *name) { return w->findChild<QAction *>(QString::fromLatin1(name)); }
};

// The longest gap between two ticks of a 5 ms timer while the work runs.
struct StallWatch
{
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0, worst = 0;
    StallWatch()
    {
        clock.start();
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
        timer.start();
    }
};

template <class Work> void runAction(benchmark::State &state, Work work)
{
    double best = 1e9;
    quint64 syncs = 0;
    qint64 stall = 0;
    int rows = 0;
    for (auto _ : state) {
        Window win;
        win.selectTenth();
        // What the setting up left posted (the columns' widths saved after the first layout) runs now.
        QCoreApplication::processEvents();
        const quint64 before = Platform::syncCount();
        QElapsedTimer clock;
        clock.start();
        StallWatch watch;
        work(win);
        Platform::waitWithMessages([] { return CopyThreadRunning.load() == 0; }, 120000);
        QCoreApplication::processEvents();
        const double ms = clock.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        best = std::min(best, ms);
        syncs = Platform::syncCount() - before;
        stall = watch.worst;
        rows = MailList->count();
    }
    state.counters["best_ms"] = best;
    state.counters["fsyncs"] = double(syncs);
    state.counters["worst_stall_ms"] = double(stall);
    state.counters["rows_left"] = rows;
}

void BM_MarkRead(benchmark::State &state)
{
    runAction(state, [](Window &w) { w.action("cSetFlagRead")->trigger(); });
}
void BM_MarkAnswered(benchmark::State &state)
{
    runAction(state, [](Window &w) { w.action("CSetFlagAnswer")->trigger(); });
}
void BM_MoveToFolder(benchmark::State &state)
{
    runAction(state, [](Window &w) { w.w->treePane()->MoveMails(w.folder, w.target, false); });
}
void BM_DeleteToTrash(benchmark::State &state)
{
    runAction(state, [](Window &w) { w.action("cDelete")->trigger(); });
}

BENCHMARK(BM_MarkRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MarkAnswered)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MoveToFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DeleteToTrash)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    NkDlg::setTestHook([](const DialogQuestion &) { return DialogAnswer{mrYes, false, {}}; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
