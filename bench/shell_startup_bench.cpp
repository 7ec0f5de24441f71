// From the main window's creation to its first idle call being done, with 100 folders in the tree and
// 10 accounts: user, accounts, settings, frame, tree read, spool recovery and lost-folder check.
#include "core/AccountsFile.h"
#include "core/FolderTree.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "platform/WindowMessages.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/base/TfmDataModule.h"
#include "store/FolderTreeFile.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// Goes through the global Konten only to write the accounts file, then empties it, so the accounts
// the window shows have to come from disk. The tree is likewise a local one that lives on only in
// its saved XML.
static void makeUser()
{
    for (int i = 0; i < 10; ++i) {
        TKonto k;
        k.AccountName = QStringLiteral("Konto %1").arg(i);
        k.Address = QStringLiteral("k%1@example.org").arg(i);
        k.HostPop3 = QStringLiteral("pop.example.org");
        Konten.push_back(k);
    }
    SaveAccountsXML();
    Konten.clear();
    TFolderTree tree;
    TTreeNode *root = tree.addTop(QStringLiteral("lokale Ordner"));
    root->setData(NewOrdnerData());
    root->data()->sFileName = QStringLiteral("lokale Ordner");
    for (int i = 0; i < 99; ++i) {
        // Folders 0 to 5 go directly below the root and must exist first, since the later ones
        // hang below them: 6 goes under "Ordner 0", 17 under "Ordner 5". With the root this makes
        // 100 nodes.
        TTreeNode *n = (i < 6 ? root : root->item(i % 6))->addChild(QStringLiteral("Ordner %1").arg(i));
        n->setData(NewOrdnerData());
        n->data()->sFileName = QStringLiteral("Ordner %1").arg(i);
    }
    SaveTreeToXml(&tree);
}

static void BM_StartToFirstIdle(benchmark::State &state)
{
    QTemporaryDir data;
    // Must be set before the settings are read and the user is written, so that both use the
    // temporary folder.
    qputenv("TOLVAR_DATA_DIR", QFile::encodeName(data.path()));
    ResetMainIniCache();
    ReadUserSettings();
    makeUser();
    EnsureDataModule();
    int nodes = 0;
    for (auto _ : state) {
        {
            TfmBrisel w;
            if (w.FormCreate({}) != TfmBrisel::StartResult::Run)
                state.SkipWithError("start failed");
            w.show();
            Platform::waitWithMessages([&] { return w.firstIdleDone(); }, 10000);
            nodes = w.folderTree()->totalCount();
            // The timer stops before the window closes and stays stopped past the end of this
            // block, so the window's destruction is not measured either.
            state.PauseTiming();
            w.SkipCloseConfirm = true;
            w.close();
        }
        // Each round starts with an empty account list, as the first did.
        Konten.clear();
        state.ResumeTiming();
    }
    state.counters["folders"] = nodes;
}
BENCHMARK(BM_StartToFirstIdle)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so the default has to be set
    // before; a value from outside wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
