// Loading a 100,000-entry index from its .idx file and making the message list model ready to show:
// rows filtered, sorted by date and the first screen of texts decoded.
#include "bench/BenchFolder.h"
#include "bench/BenchMain.h"

#include "core/unitGlobal.h"
#include "store/MailIndex.h"
#include "store/MailListModel.h"

#include <QFileInfo>

// The same once, first in a fresh process (run the program anew for each figure): nothing of the
// index has been touched before, as at the program's start.
static void BM_FirstLoadInFreshProcess(benchmark::State &state)
{
    TOrdnerData *node = Bench::BigFolder();
    if (!QFileInfo::exists(Bench::SetUpMailFolder() + "Bench100k.idx")) {
        state.SkipWithError("no index file yet: run the program once more");
        delete new TMailIndex(node, false);
        return;
    }
    for (auto _ : state) {
        auto *index = new TMailIndex(node, false);
        TMailListModel model;
        model.fill(index, true, -1, false, false, TMailListModel::DetailForm);
        model.sort(1, Qt::DescendingOrder);
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < 3; ++c)
                benchmark::DoNotOptimize(model.text(r, c));
        state.PauseTiming();
        model.clear();
        delete index;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstLoadInFreshProcess)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_LoadIndexAndList(benchmark::State &state)
{
    TOrdnerData *node = Bench::BigFolder();
    if (!QFileInfo::exists(Bench::SetUpMailFolder() + "Bench100k.idx"))
        delete new TMailIndex(node, false); // rebuilt and written once
    const double before = Bench::ResidentMB();
    double after = 0;
    int rows = 0;
    for (auto _ : state) {
        auto *index = new TMailIndex(node, false);
        if (index->wasRebuilt())
            state.SkipWithError("the index file was not taken");
        TMailListModel model;
        rows = model.fill(index, true, -1, false, false, TMailListModel::DetailForm);
        model.sort(1, Qt::DescendingOrder); // newest first
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < 3; ++c)
                benchmark::DoNotOptimize(model.text(r, c));
        after = Bench::ResidentMB();
        state.PauseTiming();
        model.clear();
        delete index;
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["rss_MB"] = after;
    state.counters["rss_added_MB"] = after - before;
}
BENCHMARK(BM_LoadIndexAndList)->Unit(benchmark::kMillisecond)->Iterations(10);

static void BM_SortBySubject(benchmark::State &state)
{
    auto *index = new TMailIndex(Bench::BigFolder(), false);
    TMailListModel model;
    model.fill(index, true, -1, false, false, TMailListModel::DetailForm);
    for (auto _ : state)
        model.sort(2, Qt::AscendingOrder);
    model.clear();
    delete index;
}
BENCHMARK(BM_SortBySubject)->Unit(benchmark::kMillisecond)->Iterations(5);

TOLVAR_BENCH_MAIN()
