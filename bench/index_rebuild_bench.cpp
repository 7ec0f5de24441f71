// Rebuilding the index of a 100,000-message folder (about 7 KB a message) from the folder file's
// header blocks.
#include "bench/BenchFolder.h"
#include "bench/BenchMain.h"

#include "core/unitGlobal.h"
#include "store/MailIndex.h"

#include <QFileInfo>

static void BM_RebuildIndex(benchmark::State &state)
{
    TOrdnerData *node = Bench::BigFolder();
    TMailIndex index(node, false);
    const qint64 bytes = QFileInfo(index.folderFilePath()).size();
    int count = 0;
    for (auto _ : state)
        count = index.Rebuild();
    state.counters["messages"] = count;
    state.counters["folder_MB"] = double(bytes) / 1048576.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_RebuildIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

TOLVAR_BENCH_MAIN()
