// "Alle senden" of 200 outbox messages, each to three recipients, to aiosmtpd's sink on loopback: the whole
// run (the library's sends with their send journals, the copies filed into "gesendete Mails", the outbox
// records marked) beside a bare SMTP client sending the same bytes the same way (one connection per
// message, no journal, no filing). Counters: ms_per_message of each, the ratio, and the barriers this
// process issued per message (run it under `strace -f -c -e trace=fsync,fdatasync,syncfs` to count the
// library's too).
#include "core/AccountTable.h"
#include "core/FolderTree.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "platform/Durability.h"
#include "platform/WindowMessages.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/OrdnerFile.h"
#include "transport/IdSMTP1.h"
#include "transport/SharpHandOver.h"
#include "transport/SharpLibrary.h"
#include "transport/SharpSMTPThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

// Sends the same generated mails in two ways to a local SMTP server that each benchmark starts for
// itself. The program's way appends them to an outbox folder in a temporary directory, hands each
// stored text to the sending code with its record position, and pumps messages until the replies
// have emptied the outbox. The bare way opens a client, sends and disconnects, once per message.
// The outbox run points the program's global folder, account and tree variables at local objects
// and must reset them before it returns.
constexpr int kMessages = 200;

// The text depends only on the number and the process id, so both benchmarks send identical bytes
// within one run, while Message-IDs differ between messages.
QByteArray message(int i)
{
    return "From: Bench <bench@example.org>\r\nTo: =?UTF-8?Q?Bob_B=C3=A4cker?= <bob@example.org>\r\nCc: carol@example.org, "
           "dave@example.org\r\nSubject: =?UTF-8?B?w5xiZXJnYWJl?= " + QByteArray::number(i) + "\r\nMessage-ID: <outbox"
        + QByteArray::number(i) + "." + QByteArray::number(QCoreApplication::applicationPid()) + "@example.org>\r\n\r\n"
        + QByteArray("Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln, Zeile f\xc3\xbcr Zeile.\r\n").repeated(60);
}

struct Sink
{
    QProcess server;
    // Derived from the process id so that parallel runs seldom collide: id 12345 gives 32345, id
    // 45000 gives 25000. The result stays between 20000 and 39999.
    quint16 port = quint16(20000 + QCoreApplication::applicationPid() % 20000);
    Sink()
    {
        server.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-m"), QStringLiteral("aiosmtpd"), QStringLiteral("-n"), QStringLiteral("-c"),
                      QStringLiteral("aiosmtpd.handlers.Sink"), QStringLiteral("-l"), QStringLiteral("127.0.0.1:%1").arg(port)});
        server.waitForStarted(5000);
        // A started process is not yet a listening one; the pause gives Python time to load the
        // server and open the port.
        QThread::msleep(1500);
    }
    ~Sink()
    {
        server.kill();
        // The next benchmark's server uses the same port, so this one must be gone first.
        server.waitForFinished(5000);
    }
};

TTreeNode *folderNode(TFolderTree &tree, const QString &name)
{
    TTreeNode *node = tree.addTop(name);
    node->setData(NewOrdnerData());
    node->data()->sFileName = name;
    node->data()->sOrgText = name;
    return node;
}

void BM_OutboxRun(benchmark::State &state)
{
    Sink sink;
    QTemporaryDir dir;
    UserBaseFolder = dir.path() + QStringLiteral("/");
    UserFolderName = QStringLiteral("Mails");
    QDir().mkpath(GetMailRootFolder());
    SetCompanionFolder(QCoreApplication::applicationDirPath());
    TKonto k;
    k.AccountName = QStringLiteral("Bench");
    k.Address = QStringLiteral("bench@example.org");
    k.HostSMTP = QStringLiteral("127.0.0.1");
    k.HostSMTPPort = QString::number(sink.port);
    Konten = {k};
    QStringList temps;
    TempFileList = &temps;
    TFolderTree tree;
    NodeOutbox = folderNode(tree, QStringLiteral("Postausgang"));
    NodeSent = folderNode(tree, QStringLiteral("gesendete Mails"));
    FolderTree = &tree;
    // The sending code reports to this window. Its handler passes on only the outbox replies with
    // wParam 4 and ignores the rest.
    const Platform::WindowHandle window = Platform::registerWindow(
        nullptr,
        [](const Platform::Message &m) -> Platform::MessageResult {
            if (m.id == Platform::WM_COPYDATA && m.code() == kReplyOutbox && m.wParam == 4)
                SMIMEProcessOutboxReply(Platform::fromAnsi(m.bytes()).section(QChar(0), 0, 0));
            return 0;
        },
        QStringLiteral("TfmBrisel"));

    double msPerMessage = 0, syncs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto file = OpenOrdnerFileForAppend(GetFolderFilePath(NodeOutbox));
            for (int i = 0; i < kMessages; ++i)
                WriteMailRecord(*file, NodeOutbox->data(), message(i), 0, "Bench", false);
        }
        // The records were appended directly to the file, so the index held in memory is dropped
        // before it is used again.
        FreeFolderIndex(NodeOutbox->data());
        std::vector<std::pair<qint32, QByteArray>> outbox;
        // Positions and texts are copied first: the replies change the live records during the
        // run, and reading them here stays outside the timing.
        for (const TMailIndex::LiveRecord &r : MailIndexOf(NodeOutbox->data())->liveRecords())
            outbox.emplace_back(r.position, ReadMailTextLocked(NodeOutbox->data(), r.position));
        state.ResumeTiming();
        const quint64 before = Platform::syncCount();
        QElapsedTimer clock;
        clock.start();
        for (const auto &[position, text] : outbox)
            SMIMESendStoredMessage(window, QStringLiteral("Bench"), text, position);
        // Both conditions are needed: a finished thread may still have its reply waiting in the
        // queue, and the record leaves the outbox only when that reply is handled. The wait gives
        // up after ten minutes.
        Platform::waitWithMessages(
            [] { return SharpSMTPThreadRunning.load() == 0 && MailIndexOf(NodeOutbox->data())->liveRecords().empty(); }, 600000);
        // Assigned anew in each iteration, so the counters show the last one. A run of 5000 ms
        // gives 25 ms per message.
        msPerMessage = double(clock.elapsed()) / kMessages;
        syncs = double(Platform::syncCount() - before) / kMessages;
        // Shows whether the wait ended by success: with 3 records still live it is 197 instead of
        // 200.
        state.counters["sent"] = double(kMessages - MailIndexOf(NodeOutbox->data())->liveRecords().size());
    }
    state.counters["ms_per_message"] = msPerMessage;
    state.counters["program_syncs_per_message"] = syncs;
    Platform::unregisterWindow(window);
    // These globals point at locals of this function, or at nodes of the local tree, and would
    // dangle after the return.
    FolderTree = nullptr;
    NodeOutbox = NodeSent = nullptr;
    TempFileList = nullptr;
    Konten.clear();
}

// The same messages by the bare client: the floor the run is measured against.
void BM_BareClient(benchmark::State &state)
{
    Sink sink;
    std::vector<QByteArray> messages;
    for (int i = 0; i < kMessages; ++i)
        messages.push_back(message(i));
    double msPerMessage = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (const QByteArray &raw : messages) {
            // A new client per message, so that each one pays for its own connection.
            TIdSMTP1 smtp;
            smtp.SetupConnection(QString(), QStringLiteral("127.0.0.1"), QString(), QString(), sink.port, false, nullptr, QString());
            smtp.AuthType = satNone;
            if (!smtp.Connect())
                state.SkipWithError("no connection");
            TSmtpMessage msg;
            msg.From = QStringLiteral("bench@example.org");
            // The three envelope recipients match the To and Cc lines in the raw text.
            msg.To = {QStringLiteral("bob@example.org")};
            msg.Cc = {QStringLiteral("carol@example.org"), QStringLiteral("dave@example.org")};
            msg.Raw = raw;
            if (!smtp.SendMessage(msg))
                state.SkipWithError("not taken");
            smtp.Disconnect();
        }
        msPerMessage = double(clock.elapsed()) / kMessages;
    }
    state.counters["ms_per_message"] = msPerMessage;
}

BENCHMARK(BM_BareClient)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OutboxRun)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Has to exist before the benchmarks run, since they use QProcess and the application's
    // directory.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
