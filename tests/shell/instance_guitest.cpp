// The single-instance guard with real program starts: each case runs the program in a data and runtime
// folder of its own and reads what the running instance wrote into its log.
#include "support/TestTime.h"
#include "support/Eventually.h"
#include "platform/LocalIpc.h"
#include "platform/MessageNumbers.h"
#include "support/XTestInput.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <atomic>
#include <optional>
#include <thread>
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

    QProcess *start(const QStringList &arguments, const QStringList &wrapper = {},
                    const QString &platform = QStringLiteral("offscreen"))
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TOLVAR_DATA_DIR"), m_dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        // Freed memory is overwritten at once: a use after its release fails where it happens.
        env.insert(QStringLiteral("MALLOC_PERTURB_"), QStringLiteral("165"));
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

// The active window on the X display: its id and its title as the window manager names it.
struct ActiveWindow
{
    QString id, title;
};
ActiveWindow activeWindow()
{
    auto run = [](const QStringList &arguments) {
        QProcess p;
        p.start(QStringLiteral("xprop"), arguments);
        return p.waitForFinished(scaledMs(5000)) ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
    };
    // "_NET_ACTIVE_WINDOW(WINDOW): window id # 0x1a00007"
    ActiveWindow w;
    w.id = run({QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")}).section(u'#', 1).trimmed();
    if (w.id.isEmpty() || w.id == QLatin1String("0x0"))
        return {};
    // "_NET_WM_NAME(UTF8_STRING) = \"Information\""
    w.title = run({QStringLiteral("-id"), w.id, QStringLiteral("_NET_WM_NAME")}).section(u'"', 1, 1);
    return w;
}

} // namespace

// A hand-over whose box is still open when the second start gives up waiting: closing the box later
// leaves the program running and serving the next start. Under X with a window manager only: the box is
// answered with a key, as a person does.
TEST(Instance, ABoxThatOutlivesTheSecondStartLeavesTheProgramRunning)
{
    XTestInput input;
    if (!input.ok() || qEnvironmentVariable("TOLVAR_WINDOW_MANAGER").isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
        GTEST_SKIP() << "needs an X display with a window manager (with_window_manager.sh) and xprop";
    Instances run;
    QProcess *first = run.start({}, {}, QStringLiteral("xcb"));
    EXPECT_EVENTUALLY_WITH_TIMEOUT(Instances::instanceRunning(), 30000);
    // Without an account the start offers the account wizard; that question stays open below.
    QString question;
    ASSERT_TRUE(waitScaled(
        [&] {
            const ActiveWindow a = activeWindow();
            question = a.title == QLatin1String("Information") ? a.id : QString();
            return !question.isEmpty();
        },
        60000, QStringLiteral("the first-start question")));

    // "Neue Mail" without an account: "Es ist noch kein Konto eingerichtet." comes above it and stays open
    // while the second start gives up waiting and ends.
    QProcess *second = run.start({QStringLiteral("/Neue")}, {}, QStringLiteral("xcb"));
    QString box;
    ASSERT_TRUE(waitScaled(
        [&] {
            const ActiveWindow a = activeWindow();
            box = a.title == QLatin1String("Information") && a.id != question ? a.id : QString();
            return !box.isEmpty();
        },
        60000, QStringLiteral("the box of \"Neue Mail\"")));
    ASSERT_TRUE(endsWithin(second, scaledMs(30000)));
    input.keys({"Return"});
    ASSERT_TRUE(waitScaled([&] { return activeWindow().id != box; }, 30000, QStringLiteral("the box closed")));

    // Still there, and answering the next start.
    std::optional<Platform::MessageResult> answer;
    std::atomic<bool> asked{false};
    std::thread next([&] {
        answer = Platform::sendCopyDataToInstance(QStringLiteral("TfmBrisel"), Platform::CD_SECONDINSTANCE, 0,
                                                  QByteArray(2, '\0'), scaledMs(10000));
        asked = true;
    });
    waitScaled([&] { return asked.load(); }, 15000);
    next.join();
    EXPECT_EQ(first->state(), QProcess::Running) << "exit status " << int(first->exitStatus());
    EXPECT_EQ(answer, std::optional<Platform::MessageResult>(1));
}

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
