// Filing an Outlook import of many small folders: N import spool files, one small message each, each
// for a folder of its own that does not exist yet ("Outlook Ordner n"), filed by StoreImportFiles into
// a fresh tree with the seven special folders. Reports the tree writes and disk barriers of the run.
#include "bench/BenchFolder.h"
#include "bench/BenchMain.h"

#include "core/FileTools.h"
#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/unitGlobal.h"
#include "platform/Durability.h"
#include "store/MailImport.h"
#include "store/SpoolStore.h"

#include <QDir>
#include <QFile>

namespace {

// Measures how long StoreImportFiles takes to file spooled messages when every target folder has
// yet to be created. Each round empties the mail folder, builds a small tree of special folders,
// points the global node pointers at it and writes the spool files, all with the clock paused;
// only the filing itself is meant to be timed. The globals refer to a tree local to the loop body,
// so they are cleared before it goes.
TTreeNode *addSpecial(TFolderTree &tree, TTreeNode *parent, const QString &name)
{
    TTreeNode *node = parent ? parent->addChild(name) : tree.addTop(name);
    TOrdnerData *data = NewOrdnerData();
    data->sFileName = name;
    data->sOrgText = name;
    node->setData(data);
    return node;
}

// Removes plain and hidden files directly in the root, not subfolders, and also spool files left
// in the temp folder, which the next filing could otherwise pick up.
void clearMailFolder(const QString &root)
{
    QDir dir(root);
    for (const QString &f : dir.entryList(QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(f));
    QDir temp(GetTempDir());
    for (const QString &f : temp.entryList({QStringLiteral("Import*.txt")}, QDir::Files))
        QFile::remove(temp.filePath(f));
}

void BM_FileImportFolders(benchmark::State &state)
{
    const int folders = int(state.range(0));
    const QString root = Bench::SetUpMailFolder();
    quint64 barriers = 0;
    int made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearMailFolder(root);
        TFolderTree tree;
        FolderTree = &tree;
        TTreeNode *top = addSpecial(tree, nullptr, QStringLiteral("lokale Ordner"));
        NodeLocalFolders = top;
        // The two arrays run in parallel: the pointer at index i receives the node named at index
        // i.
        TTreeNode **special[] = {&NodeInbox, &NodeOutbox, &NodeSent, &NodeDeleted, &NodeDrafts, &NodeAblage};
        const char *names[] = {"Posteingang", "Postausgang", "gesendete Mails", "gelöschte Mails", "Entwurf", "Ablage"};
        for (int i = 0; i < 6; ++i)
            *special[i] = addSpecial(tree, top, QString::fromUtf8(names[i]));
        MailImport::SpoolWriter writer;
        for (int i = 0; i < folders; ++i) {
            const QByteArray message = "From: absender@example.de\r\nTo: empfaenger@example.de\r\nSubject: Nachricht "
                                     + QByteArray::number(i) + "\r\nMessage-ID: <import" + QByteArray::number(i)
                                     + "@example.de>\r\nDate: Mon, 7 Dec 2026 10:00:00 +0100\r\n\r\nHallo\r\n";
            writer.write(QStringLiteral("Outlook Ordner %1").arg(i), message, i);
        }
        // Read after the spool files are written, so their barriers are not counted.
        const quint64 syncsBefore = Platform::syncCount();
        state.ResumeTiming();

        StoreImportFiles(&tree);

        state.PauseTiming();
        barriers = Platform::syncCount() - syncsBefore;
        // The 7 are the top node and its six children: 1007 nodes in the tree mean 1000 new
        // folders.
        made = tree.totalCount() - 7;
        FolderTree = nullptr;
        NodeLocalFolders = NodeInbox = NodeOutbox = NodeSent = NodeDeleted = NodeDrafts = NodeAblage = nullptr;
        // Emptied while the clock is stopped, as the tree's destructor runs only after timing
        // resumes.
        tree.clear();
        state.ResumeTiming();
    }
    state.counters["folders"] = made;
    state.counters["barriers"] = double(barriers);
    clearMailFolder(root);
}

} // namespace

BENCHMARK(BM_FileImportFolders)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(20000)->Unit(benchmark::kSecond)->Iterations(1);

TOLVAR_BENCH_MAIN()
