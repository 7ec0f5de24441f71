// Moves, deletes to "gelöschte Mails", "Entschlüsselt sichern" and compactions of local folders, each run
// by a child window process that the test kills (SIGKILL) at spread times. After every run a fresh child
// starts as the program does (leftovers recovered, lost folders looked for) and opens every folder; the
// Message-IDs of the folder files are then counted by Python: not one message may be lost or left in two
// folders (the start finishes or undoes a move cut short), and the lists show what the files hold.
#include "support/TestTime.h"
#include "ShellTestEnv.h"
#include "ShellRoadFixture.h"

#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/uToolsCompStyle.h"
#include "shell/actions/DecryptedCopy.h"
#include "shell/list/MailListPane.h"
#include "shell/tree/FolderTreePane.h"
#include "store/Compaction.h"
#include "store/CopyThreads.h"
#include "store/FolderConversion.h"
#include "store/FolderTreeFile.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/MailListModel.h"
#include "store/SpoolStore.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTreeView>

#include <iostream>

namespace {

const char *const kKillChildVar = "TOLVAR_ACTIONKILL_CHILD";
constexpr int kKillPlain = 500;
constexpr int kKillEncrypted = 12;

QByteArray killPlainMessage(int i)
{
    return "From: Anna Berg <anna@tolvar.test>\r\nTo: ich@tolvar.test\r\nSubject: Nachricht " + QByteArray::number(i)
        + "\r\nMessage-ID: <p" + QByteArray::number(i) + "@tolvar.test>\r\nDate: Mon, 14 Dec 2026 10:00:00 +0100\r\n\r\n"
        + QByteArray("Text der Nachricht ").repeated(1 + i % 40) + "\r\n";
}

// An S/MIME enveloped message as a sender's program writes it; its body is never really decrypted here.
QByteArray killEncryptedMessage(int i)
{
    QByteArray body;
    for (int k = 0; k < 900; ++k)
        body.append(char((k * 31 + i * 7) & 0xff));
    QByteArray b64 = body.toBase64();
    QByteArray lines;
    for (int k = 0; k < b64.size(); k += 76)
        lines += b64.mid(k, 76) + "\r\n";
    return "From: Bernd <bernd@tolvar.test>\r\nTo: ich@tolvar.test\r\nSubject: Geheim " + QByteArray::number(i)
        + "\r\nMessage-ID: <e" + QByteArray::number(i)
        + "@tolvar.test>\r\nDate: Mon, 14 Dec 2026 11:00:00 +0100\r\nMIME-Version: 1.0\r\n"
          "Content-Type: application/pkcs7-mime; smime-type=enveloped-data; name=\"smime.p7m\"\r\n"
          "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"smime.p7m\"\r\n\r\n"
        + lines;
}

// What Python finds in the folder files of the mail folder: per folder its live records, per Message-ID
// its live records (and for the encrypted ones how many are still encrypted), and records cut short.
struct KillCensus
{
    std::map<QString, int> folderLive;
    std::map<QString, int> live;
    std::map<QString, int> liveEncrypted;
    QStringList torn;
    QStringList tails; // records begun at a file's end and cut short
};

KillCensus killCensus(const QString &root)
{
    static const char *code = R"(
import json, os, re, struct, sys
root = sys.argv[1]
res = {'folders': {}, 'ids': {}, 'enc': {}, 'torn': [], 'tails': []}
for name in sorted(os.listdir(root)):
    if not name.endswith('.ms1'):
        continue
    b = open(os.path.join(root, name), 'rb').read()
    shown = name[:-4].encode('utf-8', 'surrogateescape').decode('utf-8', 'replace')
    pos, live = 0, 0
    marker = b'\r\nBrisel----<\r\n'
    while pos < len(b):
        # A record begun at the file's end and cut short by a kill holds only a copy (a job copies before
        # it marks); the next append cuts it off. Anything else cut short is damage.
        rest = b[pos:]
        begun = rest[0] in (0, 1) and (len(rest) <= 5 or marker.startswith(rest[5:5+len(marker)]))
        n = struct.unpack('<i', rest[1:5])[0] if len(rest) >= 5 else -1
        if len(rest) < 60 or n < 0 or 60 + n > len(rest):
            res['tails' if begun and (len(rest) < 60 or n >= 0) else 'torn'].append('%s@%d' % (shown, pos)); break
        deleted, text = b[pos], b[pos+45:pos+45+n]
        pos += n + 60
        if deleted:
            continue
        live += 1
        head = text.split(b'\r\n\r\n', 1)[0]
        m = re.search(rb'(?im)^message-id:[ \t]*(<[^>\r\n]*>)', head)
        mid = m.group(1).decode('latin-1') if m else '?'
        res['ids'][mid] = res['ids'].get(mid, 0) + 1
        if b'pkcs7-mime' in head.lower():
            res['enc'][mid] = res['enc'].get(mid, 0) + 1
    res['folders'][shown] = live
print(json.dumps(res))
)";
    KillCensus c;
    const QJsonObject o = QJsonDocument::fromJson(ShellTestEnv::python(QString::fromLatin1(code), root).toUtf8()).object();
    const QJsonObject folders = o["folders"].toObject(), ids = o["ids"].toObject(), enc = o["enc"].toObject();
    for (auto it = folders.begin(); it != folders.end(); ++it)
        c.folderLive[it.key()] = it.value().toInt();
    for (auto it = ids.begin(); it != ids.end(); ++it)
        c.live[it.key()] = it.value().toInt();
    for (auto it = enc.begin(); it != enc.end(); ++it)
        c.liveEncrypted[it.key()] = it.value().toInt();
    for (const QJsonValue &v : o["torn"].toArray())
        c.torn << v.toString();
    for (const QJsonValue &v : o["tails"].toArray())
        c.tails << v.toString();
    return c;
}

// The child's window: the user's folders read from the mail folder, every question answered "Ja".
class KillChildWindow
{
public:
    bool open(const QString &base)
    {
        UserBaseFolder = base + u'/';
        UserFolderName = QStringLiteral("Mails");
        QDir().mkpath(GetMailRootFolder());
        NkDlg::setTestHook([](const DialogQuestion &) { return DialogAnswer{mrYes, false, {}}; });
        if (!openWindowOnTree(env, "DoLastNode=0\r\n", w, tree))
            return false;
        // What the program's start does about leftovers of an earlier run.
        RecoverSpoolFiles(tree.get());
        CheckLostFolders(tree.get());
        return NodeInbox && NodeDeleted && NodeAblage;
    }
    ~KillChildWindow()
    {
        waitForCopies();
        detachTree(w.get());
        tree.reset();
        w.reset();
        NkDlg::setTestHook({});
        TDecryptedCopy::setDecryptor({});
    }
    void waitForCopies()
    {
        EXPECT_TRUE(waitScaled([] { return CopyThreadRunning.load() == 0; }, 60000, QStringLiteral("the copies to end")));
        EXPECT_TRUE(waitEventLoopIdle(5000, QStringLiteral("what the copies' end posted to be handled")));
    }
    void selectAll(TTreeNode *node)
    {
        ASSERT_TRUE(w->treePane()->selectNode(node));
        QItemSelectionModel *sel = w->listPane()->view()->selectionModel();
        sel->clearSelection();
        QItemSelection all;
        const int rows = MailList->model().rowCount();
        if (rows == 0)
            return;
        all.select(w->listPane()->proxy()->mapFromSource(MailList->model().index(0, 0)),
                   w->listPane()->proxy()->mapFromSource(MailList->model().index(rows - 1, 0)));
        sel->select(all, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        sel->setCurrentIndex(all.indexes().value(0), QItemSelectionModel::NoUpdate);
    }
    void move(TTreeNode *from, TTreeNode *to)
    {
        selectAll(from);
        if (MailList->count() > 0)
            w->treePane()->MoveMails(from, to, false);
        waitForCopies();
    }
    void deleteAll(TTreeNode *from)
    {
        selectAll(from);
        if (MailList->count() > 0)
            w->findChild<QAction *>(QStringLiteral("cDelete"))->trigger();
        waitForCopies();
    }
    // "Entschlüsselt sichern" on every encrypted message of the folder, one after the other.
    void decryptAll(TTreeNode *node)
    {
        TDecryptedCopy::setDecryptor([](const QByteArray &raw) {
            return raw.contains("pkcs7-mime") ? QByteArray("Content-Type: text/plain; charset=utf-8\r\n\r\nKlartext\r\n")
                                              : QByteArray();
        });
        ASSERT_TRUE(w->treePane()->selectNode(node));
        QList<qint32> encrypted;
        for (int row = 0; row < MailList->model().rowCount(); ++row) {
            const qint32 p = MailList->model().entryAt(row)->Position;
            if (ReadMailTextLocked(OrdnerDataOf(node), p).contains("pkcs7-mime"))
                encrypted << p;
        }
        QAction *a = w->findChild<QAction *>(QStringLiteral("cDecryptMailSaveLocal"));
        ASSERT_TRUE(a);
        for (const qint32 p : encrypted) {
            const int row = MailList->model().rowOfPosition(p);
            if (row < 0)
                continue;
            w->listPane()->view()->selectionModel()->setCurrentIndex(
                w->listPane()->proxy()->mapFromSource(MailList->model().index(row, 0)),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            a->trigger();
            waitForCopies();
        }
    }
    void compactAll()
    {
        for (TTreeNode *n : {NodeInbox, NodeAblage, NodeDeleted})
            CompressFile(n, false);
    }
    // The number of rows each folder's list shows, as "<file base>=<rows>" lines.
    QByteArray listCounts()
    {
        QByteArray out;
        for (TTreeNode *n : {NodeInbox, NodeAblage, NodeDeleted}) {
            EXPECT_TRUE(w->treePane()->selectNode(n));
            // An empty folder hands the list over to "Ablage".
            const int rows = MailList->folder() == n ? MailList->count() : 0;
            out += OrdnerDataOf(n)->sFileName.toUtf8() + '=' + QByteArray::number(rows) + '\n';
        }
        return out;
    }

    ShellTestEnv env;
    std::unique_ptr<TfmBrisel> w;
    std::unique_ptr<TFolderTree> tree;
};

} // namespace

// The child of the killed-step test: one step on the mail folder it is given.
TEST(ActionKillChild, Step)
{
    const QStringList args = qEnvironmentVariable(kKillChildVar).split(u'|');
    if (args.size() != 2)
        GTEST_SKIP() << "started by the killed-step test only";
    // The offscreen platform warns at every window shown; the parent's log should show the counts instead.
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &ctx, const QString &text) {
        if (!text.contains(QLatin1String("propagateSizeHints")) && previous)
            previous(type, ctx, text);
    });
    KillChildWindow c;
    ASSERT_TRUE(c.open(args[0]));
    const QString step = args[1];
    // The parent tells kills in the step from kills in the start by this file.
    if (step != QLatin1String("prepare") && step != QLatin1String("recover"))
        QFile(args[0] + QStringLiteral("/started")).open(QIODevice::WriteOnly);
    if (step == QLatin1String("prepare")) {
        for (int i = 0; i < kKillPlain; ++i)
            ASSERT_GE(AddMailToOrdner(OrdnerDataOf(NodeInbox), killPlainMessage(i), QStringLiteral("K"), 0, nullptr, 1), 0);
        for (int i = 0; i < kKillEncrypted; ++i)
            ASSERT_GE(AddMailToOrdner(OrdnerDataOf(NodeInbox), killEncryptedMessage(i), QStringLiteral("K"), 0, nullptr, 1), 0);
        ASSERT_TRUE(SaveTreeToXml(FolderTree));
    } else if (step == QLatin1String("move-in")) {
        c.move(NodeInbox, NodeAblage);
    } else if (step == QLatin1String("move-back")) {
        c.move(NodeDeleted, NodeInbox);
    } else if (step == QLatin1String("delete")) {
        c.deleteAll(NodeAblage);
    } else if (step == QLatin1String("decrypt")) {
        c.decryptAll(NodeInbox);
    } else if (step == QLatin1String("compact")) {
        c.compactAll();
    } else if (step == QLatin1String("recover")) {
        QFile f(args[0] + QStringLiteral("/listcounts.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.listCounts());
    }
}

// Runs the child on the steps and counts what a recovering start finds after each.
class ActionKillRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path() + QStringLiteral("/Mails/");
        startedFile = dir.path() + QStringLiteral("/started");
        ASSERT_FALSE(runChild(QStringLiteral("prepare"), -1));
        const KillCensus c = killCensus(root);
        ASSERT_EQ(c.live.size(), size_t(kKillPlain + kKillEncrypted)) << "the Python reader sees every message";
        ASSERT_EQ(c.liveEncrypted.size(), size_t(kKillEncrypted));
    }

    // Starts the child on a step; true when it was killed before it ended. The kill delay counts from the
    // child's start, or with fromStep from the moment its step began, so that a slower or faster machine
    // than the one of the whole round still lands kills inside the steps. stepMs gets the step's own time.
    // With killAt the child's move job ends the process itself at that step.
    bool runChild(const QString &step, int killAfterMs, bool fromStep = false, int *stepMs = nullptr,
                  const QString &killAt = QString())
    {
        QFile::remove(startedFile);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kKillChildVar), dir.path() + u'|' + step);
        if (!killAt.isEmpty())
            env.insert(QStringLiteral("TOLVAR_KILL_AT"), killAt);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ActionKillChild.Step")});
        EXPECT_TRUE(child.waitForStarted(scaledMs(30000)));
        QElapsedTimer inStep;
        if (fromStep || stepMs) {
            while (!QFile::exists(startedFile) && !child.waitForFinished(5)) {
            }
            inStep.start();
        }
        if (killAfterMs >= 0 && !child.waitForFinished(killAfterMs)) {
            child.kill();
            child.waitForFinished();
            return true;
        }
        EXPECT_TRUE(child.state() == QProcess::NotRunning || child.waitForFinished(scaledMs(180000))) << step.toStdString();
        if (stepMs)
            *stepMs = int(inStep.elapsed());
        if (!killAt.isEmpty() && child.exitStatus() == QProcess::CrashExit)
            return true;
        const QByteArray out = child.readAllStandardOutput();
        EXPECT_TRUE(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
            << step.toStdString() << " failed:\n" << out.toStdString();
        return false;
    }

    // A recovering start, then the count; what the lists show must be what the files hold.
    void check(const QString &after)
    {
        runChild(QStringLiteral("recover"), -1);
        const KillCensus c = killCensus(root);
        const std::string where = after.toStdString();
        EXPECT_TRUE(c.torn.isEmpty()) << where << ": records cut short: " << c.torn.join(u' ').toStdString();
        tailsSeen += int(c.tails.size());
        int lost = 0, extra = 0;
        for (int i = 0; i < kKillPlain; ++i) {
            const QString id = QStringLiteral("<p%1@tolvar.test>").arg(i);
            const auto it = c.live.find(id);
            const int n = it == c.live.end() ? 0 : it->second;
            lost += n == 0;
            extra += qMax(0, n - 1);
        }
        // An encrypted message may have decrypted copies besides it (each "Entschlüsselt sichern" adds
        // one), but its original lives exactly once.
        int encryptedTwice = 0;
        for (int i = 0; i < kKillEncrypted; ++i) {
            const QString id = QStringLiteral("<e%1@tolvar.test>").arg(i);
            lost += c.live.count(id) == 0;
            const auto it = c.liveEncrypted.find(id);
            encryptedTwice += it != c.liveEncrypted.end() && it->second > 1;
        }
        EXPECT_EQ(lost, 0) << where << ": messages lost";
        EXPECT_EQ(extra, 0) << where << ": messages left in two folders";
        EXPECT_EQ(encryptedTwice, 0) << where << ": encrypted originals left in two folders";
        int total = 0;
        for (const auto &[id, n] : c.live)
            total += n;
        int encryptedLive = 0;
        for (const auto &[id, n] : c.liveEncrypted)
            encryptedLive += n;
        maxExtra = qMax(maxExtra, extra);
        QStringList folders;
        for (const auto &[base, n] : c.folderLive)
            folders << QStringLiteral("%1 %2").arg(base).arg(n);
        if (after.endsWith(QLatin1String("(whole)")) || HasFailure())
            std::cout << "[ActionKill] " << where << ": " << folders.join(QStringLiteral(", ")).toStdString() << "; "
                  << total << " live records, " << extra
                  << " duplicated plain messages, " << encryptedLive << " still encrypted, "
                  << (total - kKillPlain - extra) << " encrypted or decrypted records\n";
        QFile f(dir.path() + QStringLiteral("/listcounts.txt"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        for (const QByteArray &line : f.readAll().split('\n')) {
            const int eq = line.lastIndexOf('=');
            if (eq < 0)
                continue;
            const QString base = QString::fromUtf8(line.left(eq));
            const int shown = line.mid(eq + 1).toInt();
            const int stored = c.folderLive.count(base) ? c.folderLive.at(base) : 0;
            EXPECT_EQ(shown, stored) << where << ": the list of " << base.toStdString() << " shows another count";
        }
    }

    QTemporaryDir dir;
    QString root, startedFile;
    int maxExtra = 0, tailsSeen = 0;
};

// Every step whole, then killed at spread times. The kills need a step's time, so the whole round comes
// first. The kills come in four parts of five, each a test of its own (a test of twenty kills ran past
// ctest's limit on a busy machine): the runs from the parameter on, with their steps and kinds of kill as
// one series of twenty would give them.
class ActionKillTimed : public ActionKillRun, public ::testing::WithParamInterface<int>
{
};

TEST_P(ActionKillTimed, TimedKillsLoseNoMessage)
{
    const int firstRun = GetParam();
    const QStringList steps = {QStringLiteral("decrypt"), QStringLiteral("move-in"), QStringLiteral("compact"),
                               QStringLiteral("delete"),  QStringLiteral("compact"), QStringLiteral("move-back")};
    // One whole round without kills gives each step's time, and a start's.
    QElapsedTimer timer;
    timer.start();
    runChild(QStringLiteral("recover"), -1);
    const int startMs = int(timer.elapsed());
    std::map<QString, int> fullMs, stepOnlyMs;
    for (const QString &step : steps) {
        timer.restart();
        int ms = 0;
        ASSERT_FALSE(runChild(step, -1, false, &ms));
        fullMs[step] = qMax(fullMs[step], int(timer.elapsed()));
        stepOnlyMs[step] = qMax(stepOnlyMs[step], ms);
        check(step + QStringLiteral(" (whole)"));
        if (HasFailure())
            return;
    }
    // Every fourth kill spreads from late in the start to just past the step's end; the others count from
    // the step's own beginning to just past its end.
    QRandomGenerator random(quint32(5151 + firstRun));
    int kills = 0, inStep = 0;
    for (int run = firstRun; inStep < 5 && run < firstRun + 23; ++run) {
        const QString step = steps[run % steps.size()];
        const bool fromStep = run % 4 != 0;
        const int from = fromStep ? 0 : startMs * 3 / 4;
        const int until = fromStep ? stepOnlyMs[step] * 11 / 10 : fullMs[step] * 11 / 10;
        const int delay = from + int(random.bounded(qMax(1, until - from)));
        const bool killed = runChild(step, delay, fromStep);
        const bool started = QFile::exists(dir.path() + QStringLiteral("/started"));
        kills += killed;
        inStep += killed && started;
        check(QStringLiteral("%1 %2 after %3 ms%4")
                  .arg(step, !killed ? QStringLiteral("ended") : started ? QStringLiteral("killed in the step") : QStringLiteral("killed in the start"))
                  .arg(delay)
                  .arg(fromStep ? QStringLiteral(" of the step") : QString()));
        if (HasFailure())
            return;
    }
    EXPECT_GE(inStep, 3);
    std::cout << "[ActionKill] " << kills << " timed kills, " << inStep << " of them in a step; at most " << maxExtra
              << " duplicated messages, " << tailsSeen << " copies cut short at a folder's end\n";
}

INSTANTIATE_TEST_SUITE_P(Parts, ActionKillTimed, ::testing::Values(0, 5, 10, 15),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return "FromRun" + std::to_string(info.param);
                         });

// Timed kills seldom land between a job's copies and its marks: every step of the jobs once more, each
// killed by the job itself at one point between two of its steps (one test per point).
class ActionKillAt : public ActionKillRun, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(ActionKillAt, JobKilledBetweenItsStepsLosesNoMessage)
{
    const char *at = GetParam();
    int namedKills = 0;
    for (const QString &step : {QStringLiteral("decrypt"), QStringLiteral("move-in"), QStringLiteral("delete"),
                                QStringLiteral("move-back")}) {
        const bool killed = runChild(step, -1, false, nullptr, QString::fromLatin1(at));
        namedKills += killed;
        check(QStringLiteral("%1 %2 at %3").arg(step, killed ? QStringLiteral("killed") : QStringLiteral("ended"),
                                                QString::fromLatin1(at)));
        if (HasFailure())
            return;
        // A move undone by the start is run again, so that the next step has messages to move.
        if (killed && QByteArray(at).startsWith("copy")) {
            ASSERT_FALSE(runChild(step, -1));
        }
    }
    EXPECT_EQ(namedKills, 4);
    std::cout << "[ActionKill] " << namedKills << " kills by the jobs themselves at " << at << "; at most " << maxExtra
              << " duplicated messages, " << tailsSeen << " copies cut short at a folder's end\n";
}

INSTANTIATE_TEST_SUITE_P(KillPoints, ActionKillAt,
                         ::testing::Values("copy-half", "copy-synced", "journal-copied", "mark-half"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return QByteArray(info.param).replace('-', '_').toStdString();
                         });
