// Appending 10,000 messages to a folder with its index kept up to date, and writing the index.
#include "bench/BenchFolder.h"
#include "bench/BenchMain.h"

#include "core/unitGlobal.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"

#include <QFile>
#include <memory>
#include <vector>

// Measures how fast a folder takes 10,000 synthetic messages appended one by one, with a single
// index flush at the end. The messages are built once, before the loop; each round deletes the
// folder's files with the clock paused, so only the appends and the flush are timed.
static void BM_Append10k(benchmark::State &state)
{
    const QString root = Bench::SetUpMailFolder();
    std::vector<QByteArray> messages;
    for (int i = 0; i < 10000; ++i)
        messages.push_back(Bench::SyntheticMessage(i));
    std::unique_ptr<TOrdnerData> node(NewOrdnerData());
    node->sFileName = QStringLiteral("BenchAppend");
    qint64 bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The index in memory goes first, so the new round can't continue from the old entries.
        FreeFolderIndex(node.get());
        QFile::remove(root + "BenchAppend.ms1");
        QFile::remove(root + "BenchAppend.idx");
        bytes = 0;
        state.ResumeTiming();
        for (const QByteArray &m : messages) {
            AddMailToOrdner(node.get(), m, QStringLiteral("Konto"), -1, nullptr, 0);
            bytes += m.size();
        }
        MailIndexOf(node.get())->Flush();
    }
    state.counters["entries"] = MailIndexOf(node.get())->count();
    // bytes restarts at 0 each round, so it holds one round's total.
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    FreeFolderIndex(node.get());
}
BENCHMARK(BM_Append10k)->Unit(benchmark::kMillisecond)->Iterations(3);

TOLVAR_BENCH_MAIN()
