// The receive run over POP3 into the inbox, durable and with the index written, against the test
// Dovecot loaded by receive_pop3.py (which also times the bare protocol client on the same server).
// Settings come from the environment: TOLVAR_BENCH_POP3_HOST, _PORT, _USER, _PASS, _CA, and
// TOLVAR_BENCH_LEAVE=1 for the leave-on-server mode. One iteration: the mailbox is gone afterwards.
// The time runs until the account's row has ended (the mail filed, durable, the DELEs sent); the
// server's removal of the messages at QUIT follows and is not part of it.
#include "bench/BenchFolder.h"
#include "bench/BenchMain.h"

#include "core/FolderTree.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "platform/Durability.h"
#include "platform/NetStream.h"
#include "platform/WindowMessages.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/SpoolStore.h"
#include "transport/HRules.h"
#include "transport/HandleLeaveOnServer.h"
#include "transport/receive/ReceiveRun.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

} // namespace

static void BM_ReceivePop3(benchmark::State &state)
{
    if (env("TOLVAR_BENCH_POP3_HOST").isEmpty()) {
        state.SkipWithError("TOLVAR_BENCH_POP3_HOST not set (run receive_pop3.py)");
        return;
    }
    const bool leave = env("TOLVAR_BENCH_LEAVE") == QLatin1String("1");
    QTemporaryDir dir(Bench::SetUpMailFolder() + QStringLiteral("receive-XXXXXX"));
    UserBaseFolder = dir.path() + u'/';
    UserFolderName = QStringLiteral("Mails");
    States = TStates();
    HRules = std::make_unique<THRules>();
    Platform::NetStream::setExtraCaFile(env("TOLVAR_BENCH_POP3_CA"));

    TFolderTree tree;
    TTreeNode *top = tree.addTop(QStringLiteral("lokale Ordner"));
    auto add = [&](const QString &name) {
        TTreeNode *node = top->addChild(name);
        TOrdnerData *data = NewOrdnerData();
        data->sFileName = data->sOrgText = name;
        node->setData(data);
        return node;
    };
    NodeLocalFolders = top;
    NodeInbox = add(QStringLiteral("Posteingang"));
    NodeDeleted = add(QString::fromUtf8("gelöschte Mails"));
    NodeSent = add(QStringLiteral("gesendete Mails"));

    TKonto k;
    k.AccountName = QStringLiteral("Bench");
    k.HostPop3 = env("TOLVAR_BENCH_POP3_HOST");
    k.HostPop3Port = env("TOLVAR_BENCH_POP3_PORT");
    k.Username = env("TOLVAR_BENCH_POP3_USER");
    k.Password = env("TOLVAR_BENCH_POP3_PASS");
    k.LeaveOnServer = leave;
    Konten = {k};
    TSendReceiptRecord record;
    record.AccountName = k.AccountName;
    record.AccountIndex = 0;

    TReceiptRunState run(0);
    const Platform::WindowHandle receipt = Platform::registerWindow(nullptr, [&](const Platform::Message &m) {
        if (const auto *r = m.payload<TSendReceiptRecord>())
            run.Apply(int(m.wParam), *r);
        return Platform::MessageResult(1);
    });
    const quint64 syncsBefore = Platform::syncCount();
    for (auto _ : state) {
        run.Begin();
        StartReceiveRun(receipt, 0, {record}, &tree);
        Platform::waitWithMessages([&] { return run.Ended(); });
    }
    // The server removes the deleted messages after QUIT, once the row has ended: not measured.
    Platform::waitWithMessages([] { return ReceiveThreadsRunning.load() == 0; });
    const TMailIndex *index = MailIndexOf(OrdnerDataOf(NodeInbox));
    state.counters["messages"] = index->count();
    state.counters["MB"] = double(QFileInfo(GetFolderFilePath(NodeInbox)).size()) / 1e6;
    state.counters["fsyncs"] = double(Platform::syncCount() - syncsBefore);
    state.counters["peakMB"] = Bench::PeakResidentMB();
    if (!run.Rows().empty() && run.Rows()[0].Image != 1)
        state.SkipWithError(run.Rows()[0].StateText.toUtf8().constData());
    Platform::unregisterWindow(receipt);
    FreeFolderIndex(OrdnerDataOf(NodeInbox));
    FreeHandleLeaveOnServer();
    NodeLocalFolders = NodeInbox = NodeDeleted = NodeSent = nullptr;
    Konten.clear();
}
BENCHMARK(BM_ReceivePop3)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

TOLVAR_BENCH_MAIN();
