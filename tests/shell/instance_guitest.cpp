// The single-instance guard with real program starts: each case runs the program in a data and runtime
// folder of its own and reads what the running instance wrote into its log.
#include "support/TestTime.h"
#include "support/Eventually.h"
#include "platform/LocalIpc.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>

namespace {

class Instances
{
public:
    Instances()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("data"));
        QDir(m_dir.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The test itself looks for the instance in the same runtime folder.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("run"))));
    }
    ~Instances()
    {
        for (auto &p : m_processes)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                finishProcess(*p, {}, 3000);
            }
    }

    static QString program() { return QCoreApplication::applicationDirPath() + QStringLiteral("/tolvar"); }

    QProcess *start(const QStringList &arguments, const QStringList &wrapper = {})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TOLVAR_DATA_DIR"), m_dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (wrapper.isEmpty())
            p->start(program(), arguments);
        else
            p->start(wrapper.first(), wrapper.mid(1) + QStringList{program()} + arguments);
        p->waitForStarted(scaledMs(5000));
        m_processes.push_back(std::move(p));
        return m_processes.back().get();
    }

    static bool instanceRunning() { return Platform::isInstanceRunning(QStringLiteral("TfmBrisel"), 500); }

    QByteArray log() const
    {
        QDirIterator it(m_dir.filePath(QStringLiteral("data")), {QStringLiteral("Protocol.log")}, QDir::Files,
                        QDirIterator::Subdirectories);
        QByteArray all;
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                all += f.readAll();
        }
        return all;
    }

private:
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

// A hand-over is written to the log once the window has had its first idle call: the whole start of a
// program with its browser engine, long on a busy machine.
constexpr int kFirstIdleMs = 90000;

bool endsWithin(QProcess *p, int ms)
{
    return p->state() == QProcess::NotRunning || p->waitForFinished(ms);
}

} // namespace

TEST(Instance, SecondStartHandsOverAndEnds)
{
    ASSERT_TRUE(QFile::exists(Instances::program())) << "build the target tolvar first";
    Instances run;
    QProcess *first = run.start({});
    EXPECT_EVENTUALLY_WITH_TIMEOUT(Instances::instanceRunning(), 30000);

    QProcess *second = run.start({QStringLiteral("mailto:zweiter@example.org")});
    ASSERT_TRUE(endsWithin(second, 30000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EVENTUALLY_WITH_TIMEOUT(run.log().contains("mailto:zweiter@example.org"), kFirstIdleMs);
    EXPECT_EQ(first->state(), QProcess::Running);

    // A start without parameters only brings the first one forward.
    QProcess *third = run.start({});
    ASSERT_TRUE(endsWithin(third, 30000));
    EXPECT_EQ(third->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST(Instance, AfterACrashTheNextStartRuns)
{
    Instances run;
    QProcess *first = run.start({});
    EXPECT_EVENTUALLY_WITH_TIMEOUT(Instances::instanceRunning(), 30000);
    first->kill(); // SIGKILL: lock file and socket stay behind
    ASSERT_TRUE(finishProcess(*first, {}, 5000));

    QProcess *next = run.start({});
    EXPECT_EVENTUALLY_WITH_TIMEOUT(Instances::instanceRunning(), 30000);
    QTest::qWait(scaledMs(300));
    EXPECT_EQ(next->state(), QProcess::Running);
    QProcess *handOver = run.start({QStringLiteral("mailto:nach-absturz@example.org")});
    ASSERT_TRUE(endsWithin(handOver, 30000));
    EXPECT_EVENTUALLY_WITH_TIMEOUT(run.log().contains("nach-absturz@example.org"), kFirstIdleMs);
}

TEST(Instance, StartAppWaitsForTheOldInstance)
{
    Instances run;
    QProcess *old = run.start({});
    EXPECT_EVENTUALLY_WITH_TIMEOUT(Instances::instanceRunning(), 30000);

    QProcess *switched = run.start({QStringLiteral("-StartApp")});
    QTest::qWait(scaledMs(1500));
    EXPECT_EQ(switched->state(), QProcess::Running); // waiting, not ended
    // While the old one lives it still gets the hand-overs.
    QProcess *early = run.start({QStringLiteral("mailto:noch-alt@example.org")});
    ASSERT_TRUE(endsWithin(early, 30000));
    EXPECT_EVENTUALLY_WITH_TIMEOUT(run.log().contains("noch-alt@example.org"), kFirstIdleMs);

    old->kill();
    ASSERT_TRUE(finishProcess(*old, {}, 5000));
    EXPECT_EVENTUALLY_WITH_TIMEOUT(Instances::instanceRunning(), 15000);
    QProcess *third = run.start({QStringLiteral("mailto:dritter@example.org")});
    ASSERT_TRUE(endsWithin(third, 30000));
    EXPECT_EQ(third->exitCode(), 0);
    // The waiting start takes over now and starts its whole window: slow on a loaded machine.
    EXPECT_EVENTUALLY_WITH_TIMEOUT(run.log().contains("dritter@example.org"), kFirstIdleMs);
    EXPECT_EQ(switched->state(), QProcess::Running);
}

TEST(Instance, AnotherUserCannotHandOver)
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (geteuid() != 0 || setpriv.isEmpty())
        GTEST_SKIP() << "needs root and setpriv to start a process of another user";
    Instances run;
    QProcess *first = run.start({});
    EXPECT_EVENTUALLY_WITH_TIMEOUT(Instances::instanceRunning(), 30000);
    QProcess *stranger = run.start({QStringLiteral("mailto:fremd@example.org")},
                                   {setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                    QStringLiteral("--clear-groups")});
    endsWithin(stranger, 5000);
    QTest::qWait(scaledMs(500));
    EXPECT_FALSE(run.log().contains("fremd@example.org"));
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST(Instance, SessionEndBySigterm)
{
    Instances run;
    QProcess *first = run.start({});
    EXPECT_EVENTUALLY_WITH_TIMEOUT(Instances::instanceRunning(), 30000);
    // The window is there once a hand-over has been taken (the socket listens long before on a busy machine).
    ASSERT_TRUE(endsWithin(run.start({QStringLiteral("mailto:bereit@example.org")}), 30000));
    EXPECT_EVENTUALLY_WITH_TIMEOUT(run.log().contains("bereit@example.org"), kFirstIdleMs);
    first->terminate(); // SIGTERM
    ASSERT_TRUE(finishProcess(*first, {}, 30000));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_TRUE(run.log().contains("abnormal terminate Tolvar"));
    // The lock went with it: the next start runs.
    run.start({});
    EXPECT_EVENTUALLY_WITH_TIMEOUT(Instances::instanceRunning(), 30000);
}
