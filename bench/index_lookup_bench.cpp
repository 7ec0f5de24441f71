// Look-ups of index entries by position, Message-ID and UID in a 100,000-entry index.
#include "bench/BenchFolder.h"
#include "bench/BenchMain.h"

#include "core/unitGlobal.h"
#include "store/MailIndex.h"

#include <memory>
#include <vector>

namespace {

// Builds one index of the big folder on first use and keeps, beside it, the position, Message-ID
// and UID of its entries as ready-made keys. Three benchmarks walk these lists and ask the shared
// index for one key per iteration, so that neither loading nor text conversion is timed. The
// first-look-up benchmark shares nothing: it makes a new index each time.
struct Keys
{
    std::unique_ptr<TMailIndex> index;
    std::vector<qint32> positions;
    std::vector<QString> ids;
    std::vector<QString> uids;
};

Keys &keys()
{
    static Keys k;
    // A set index marks the keys as filled, so later benchmarks reuse them.
    if (k.index)
        return k;
    k.index = std::make_unique<TMailIndex>(Bench::BigFolder(), false);
    k.index->withEntries([&](const auto &entries) {
        int n = 0;
        for (const auto &e : entries) {
            e->Texts[TMIdx::Uid] = QByteArray::number(1000 + n++); // as an IMAP mailbox has them
            k.positions.push_back(e->Position);
            // Entries without a Message-ID are skipped, so ids can be shorter than positions and
            // needs its own size as modulus.
            if (!e->Texts[TMIdx::MsgId].isEmpty())
                k.ids.push_back(QString::fromLatin1(e->Texts[TMIdx::MsgId]));
            k.uids.push_back(QString::fromLatin1(e->Texts[TMIdx::Uid]));
        }
        return 0;
    });
    return k;
}

} // namespace

static void BM_FirstLookupAfterLoad(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        TMailIndex index(Bench::BigFolder(), false);
        state.ResumeTiming();
        benchmark::DoNotOptimize(index.FindEntryByPosition(0)); // makes the look-up maps
    }
}
BENCHMARK(BM_FirstLookupAfterLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_FindByPosition(benchmark::State &state)
{
    Keys &k = keys();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(k.index->FindEntryByPosition(k.positions[i]));
        // The stride scatters the look-ups: with 100,000 keys it goes 0, 7919, 15838 and wraps
        // from 95028 to 2947, reaching every key before one repeats.
        i = (i + 7919) % k.positions.size();
    }
}
BENCHMARK(BM_FindByPosition);

static void BM_FindByMessageId(benchmark::State &state)
{
    Keys &k = keys();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(k.index->FindEntryByMessageId(k.ids[i]));
        i = (i + 7919) % k.ids.size();
    }
}
BENCHMARK(BM_FindByMessageId);

static void BM_FindByUid(benchmark::State &state)
{
    Keys &k = keys();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(k.index->FindEntryByUid(k.uids[i]));
        i = (i + 7919) % k.uids.size();
    }
}
BENCHMARK(BM_FindByUid);

TOLVAR_BENCH_MAIN()
