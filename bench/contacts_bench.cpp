// The address book with 10,000 generated contacts in 50 groups: loading the book and filling the
// contacts page's model (sorted), deleting 1,000 selected contacts (one load, one save), importing
// 10,000 vCards (one save) and a prefix search over the book. Targets: load and fill below 150 ms and
// within 1.2x the book's load alone, prefix search below 20 ms.
#include "contacts/AddrDataBase.h"
#include "contacts/ContactFill.h"
#include "contacts/ContactGroups.h"
#include "contacts/VCard.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

const QStringList FirstNames{"Anna", "Bernd", "Carla", "Dieter", "Eva", "Frank", "Gisela", "Hans", "Ines", "Jörg",
                             "Karin", "Lutz", "Maria", "Norbert", "Olga", "Peter", "Ruth", "Stefan", "Tanja", "Uwe"};
const QStringList FamilyNames{"Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner", "Becker",
                              "Schulz", "Hoffmann", "Schäfer", "Koch", "Bauer", "Richter", "Klein", "Wolf",
                              "Schröder", "Neumann", "Schwarz", "Zimmermann", "Braun", "Krüger", "Hofmann", "Öztürk"};

// The first name changes with each number and the family name every 20, so number 21 is Bernd
// Schmidt. The 480 pairs then repeat, and only the number in the address and the phone numbers
// keep contacts apart.
TAddrItem generated(int i)
{
    TAddrItem item;
    item.FIRSTNAME = FirstNames[i % FirstNames.size()];
    item.N = FamilyNames[(i / FirstNames.size()) % FamilyNames.size()];
    item.FN = item.FIRSTNAME + u' ' + item.N;
    item.SAVEAS = item.N + u' ' + item.FIRSTNAME;
    item.EMAIL1 = QStringLiteral("%1.%2.%3@beispiel.de").arg(item.FIRSTNAME.toLower(), item.N.toLower()).arg(i);
    if (i % 4 == 0)
        item.EMAIL2 = QStringLiteral("k%1@firma.de").arg(i);
    item.HOMEVOICE = QStringLiteral("030 %1").arg(100000 + i * 7);
    item.HOMECELL = QStringLiteral("0171 %1").arg(200000 + i * 3);
    item.HOMETOWN = QStringLiteral("Berlin");
    // Two digits with a leading zero, "Gruppe 00" to "Gruppe 49". 10,000 contacts put 200 into
    // each group.
    item.GROUP = QStringLiteral("Gruppe %1").arg(i % 50, 2, 10, QLatin1Char('0'));
    return item;
}

// A data folder of its own with the generated book; the book file is kept as a template to restore.
struct Book
{
    QTemporaryDir dir;
    QString file, templ;
    // The folders, user and address book choice must be set before EnsureAddressBook, so that the
    // book is made in the temporary folder. The template is copied last, once all contacts are in
    // the file.
    Book()
    {
        qputenv("TOLVAR_DATA_DIR", QFile::encodeName(dir.path() + "/data"));
        QDir().mkpath(dir.path() + "/program");
        SetProgramFolder(dir.path() + "/program/");
        ResetMainIniCache();
        CurrentUser = QStringLiteral("Hauptbenutzer");
        UserFolderName = QStringLiteral("Mails");
        States.GlobalAddressBook = false;
        EnsureAddressBook();
        file = GetOwnContactsFile();
        QList<TAddrItem> items;
        for (int i = 0; i < 10000; ++i)
            items << generated(i);
        AppendContacts(AddrDataBase, items);
        templ = file + ".template";
        QFile::copy(file, templ);
    }
    // Puts the full book back after a benchmark has changed it. The table is closed before its
    // file is swapped, and the old file is removed first because QFile::copy does not overwrite.
    void restore()
    {
        AddrDataBase->closeTable();
        QFile::remove(file);
        QFile::copy(templ, file);
    }
};

// Built on the first call and shared by all benchmarks. Each calls it ahead of its timing loop, so
// generating the contacts is not measured.
Book &book()
{
    static Book b;
    return b;
}

// CPU time of the whole process, summed over its threads, so it can exceed the wall time.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Sorts its own copy. With 21 values it returns the eleventh, with an even count the upper of the
// middle two, and 0 for none.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The fill, timed by turns with the book's load alone (open and close of the table) in the same run,
// so the machine's load cancels out of the ratios. A fill frees the rows it replaces on a pool thread;
// each turn starts once that is done, so neither figure pays for the other's frees.
void BM_LoadAndFillPage(benchmark::State &state)
{
    book();
    TContactListModel model(TContactLayout::PageList);
    std::vector<double> fillWall, fillCpu, loadWall, loadCpu;
    for (auto _ : state) {
        QThreadPool::globalInstance()->waitForDone();
        QElapsedTimer t;
        t.start();
        double c = cpuMs();
        AddrDataBase->openTable();
        benchmark::DoNotOptimize(AddrDataBase->table().rowCount());
        AddrDataBase->closeTable();
        loadCpu.push_back(cpuMs() - c);
        loadWall.push_back(double(t.nsecsElapsed()) / 1e6);
        QThreadPool::globalInstance()->waitForDone();
        t.restart();
        c = cpuMs();
        model.fill(AddrDataBase, {}, 0, Qt::AscendingOrder, true);
        benchmark::DoNotOptimize(model.rowCount());
        fillCpu.push_back(cpuMs() - c);
        fillWall.push_back(double(t.nsecsElapsed()) / 1e6);
        // Only the fill is reported as the iteration's time, in seconds. The load measured in the
        // same turn appears in the counters alone.
        state.SetIterationTime(fillWall.back() / 1000.0);
    }
    state.counters["rows"] = model.rowCount();
    state.counters["groups"] = model.groups().size();
    state.counters["fill_ms"] = median(fillWall);
    state.counters["load_ms"] = median(loadWall);
    state.counters["fill_cpu_ms"] = median(fillCpu);
    state.counters["load_cpu_ms"] = median(loadCpu);
    // The lower bound keeps the division defined if the load measures as 0. A fill of 120 ms
    // against a load of 100 ms gives 1.2.
    state.counters["ratio"] = median(fillWall) / std::max(0.001, median(loadWall));
    state.counters["ratio_cpu"] = median(fillCpu) / std::max(0.001, median(loadCpu));
}
BENCHMARK(BM_LoadAndFillPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

// The table's own load, for comparison with the fills.
void BM_LoadBookOnly(benchmark::State &state)
{
    book();
    for (auto _ : state) {
        AddrDataBase->openTable();
        benchmark::DoNotOptimize(AddrDataBase->table().rowCount());
        AddrDataBase->closeTable();
    }
    state.counters["bytes"] = QFileInfo(book().file).size();
}
BENCHMARK(BM_LoadBookOnly)->Unit(benchmark::kMillisecond);

void BM_ReadRowsUnsorted(benchmark::State &state)
{
    book();
    TContactListModel model(TContactLayout::PageList);
    for (auto _ : state) {
        model.fill(AddrDataBase, {}, -1, Qt::AscendingOrder, false);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_ReadRowsUnsorted)->Unit(benchmark::kMillisecond);

// The filter is the lower-case form of "Gruppe 07", the group of contacts 7, 57, 107 and so on.
void BM_FillOneGroup(benchmark::State &state)
{
    book();
    TContactListModel model(TContactLayout::PageList);
    for (auto _ : state)
        model.fill(AddrDataBase, QStringLiteral("gruppe 07"), 0, Qt::AscendingOrder, true);
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_FillOneGroup)->Unit(benchmark::kMillisecond);

void BM_Delete1000Selected(benchmark::State &state)
{
    Book &b = book();
    QList<qint32> ids;
    // Ids 1, 11, 21 up to 9991, so the deletions are spread over the book instead of forming one
    // block.
    for (int i = 0; i < 1000; ++i)
        ids << 1 + i * 10;
    for (auto _ : state) {
        state.PauseTiming();
        // Each round needs the full book again, since the ids deleted in the round before would no
        // longer be found. The pause keeps the file copy out of the time.
        b.restore();
        state.ResumeTiming();
        const TDeleteResult r = DeleteContactsByIds(AddrDataBase, ids);
        if (r.deleted != 1000 || !r.saved)
            state.SkipWithError("delete failed");
    }
    // The book is shared, so later benchmarks must find all 10,000 contacts again.
    b.restore();
}
BENCHMARK(BM_Delete1000Selected)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Import10000VCards(benchmark::State &state)
{
    Book &b = book();
    QList<QByteArray> cards;
    // The cards are serialised ahead of the loop, which leaves parsing, conversion and the append
    // as the measured work.
    for (int i = 0; i < 10000; ++i)
        cards << CardFromContact(generated(i)).SaveToBytes();
    for (auto _ : state) {
        state.PauseTiming();
        b.restore();
        state.ResumeTiming();
        QList<TAddrItem> items;
        items.reserve(cards.size());
        for (const QByteArray &bytes : cards) {
            TmsVCard card;
            card.LoadFromBytes(bytes);
            items << ContactFromCard(card, QStringLiteral("vCard"));
        }
        // The restored book already holds these same contacts, and the import must still report
        // all 10,000 as added.
        if (AppendContacts(AddrDataBase, items) != 10000)
            state.SkipWithError("import failed");
    }
    b.restore();
}
BENCHMARK(BM_Import10000VCards)->Unit(benchmark::kMillisecond)->Iterations(3);

// The index is built before the loop, so only lookups are timed, two per iteration.
void BM_PrefixSearch(benchmark::State &state)
{
    book();
    TBookSearchIndex index;
    index.rebuild(BookEntries(AddrDataBase));
    int found = 0;
    for (auto _ : state) {
        found = int(index.find(QStringLiteral("schä"), 50).size()) + int(index.find(QStringLiteral("zimmermann.9"), 50).size());
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_PrefixSearch)->Unit(benchmark::kMillisecond);

// Reading the entries from the book and freeing the index both count towards the time.
void BM_SearchIndexBuild(benchmark::State &state)
{
    book();
    for (auto _ : state) {
        TBookSearchIndex index;
        index.rebuild(BookEntries(AddrDataBase));
        benchmark::DoNotOptimize(index.entries().size());
    }
}
BENCHMARK(BM_SearchIndexBuild)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Releases the address book while its temporary folder still exists. The folder goes later,
    // when the static Book is destroyed after main.
    FreeAddressBook();
    return 0;
}
