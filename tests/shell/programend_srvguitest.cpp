// The program's end once IMAP IDLE runs for an account on the test Dovecot: the real program ended by
// SIGTERM, and the main window closed by "Beenden" or left by "Benutzer wechseln", each followed by the
// process's own exit. Every way ends with exit code 0 and leaves no connection to the server open.
// The connections are counted from /proc by Python, outside the program.
#include "support/TestTime.h"
#include "core/CoreTestEnv.h"
#include "ShellRoadFixture.h"
#include "transport/TestAccounts.h"

#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/base/TfmDataModule.h"
#include "transport/SharpLibrary.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <cstdlib>
#include <unistd.h>

namespace {

// Established TCP connections of that process to the port, and whether the IDLE library is mapped
// into it: "<count> <0|1>".
QString connectionsOf(qint64 pid, quint16 port)
{
    static const QString code = QStringLiteral(R"PY(
import os, sys
pid, port = sys.argv[1], int(sys.argv[2])
inodes = set()
for fd in os.listdir('/proc/%s/fd' % pid):
    try:
        target = os.readlink('/proc/%s/fd/%s' % (pid, fd))
    except OSError:
        continue
    if target.startswith('socket:['):
        inodes.add(target[8:-1])
count = 0
for table in ('tcp', 'tcp6'):
    with open('/proc/%s/net/%s' % (pid, table)) as f:
        for line in f.readlines()[1:]:
            cols = line.split()
            if cols[3] == '01' and int(cols[2].split(':')[1], 16) == port and cols[9] in inodes:
                count += 1
mapped = 'libTolvarIdle.so' in open('/proc/%s/maps' % pid).read()
print(count, int(mapped))
)PY");
    return runPython(code, {QString::number(pid), QString::number(port)});
}

bool idleRunning(qint64 pid, quint16 port)
{
    const QStringList parts = connectionsOf(pid, port).split(u' ');
    return parts.size() == 2 && parts[0].toInt() >= 1 && parts[1] == QLatin1String("1");
}

int connectionCount(qint64 pid, quint16 port)
{
    return connectionsOf(pid, port).section(u' ', 0, 0).toInt();
}

class ProgramEndWithIdle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        srv = useTestServers();
        if (!srv)
            GTEST_SKIP() << "no test servers";
        EnsureDataModule();
        const QString base = QDir(core.rootPath()).filePath(QStringLiteral("base"));
        ASSERT_TRUE(writeSingleUserRoot(base, "[Hauptbenutzer]\r\nActivate Interval=0\r\nAskClose=0\r\n"
                                              "[Backup]\r\nBackup After Days=-1\r\n"));
        UserBaseFolder = base + QLatin1Char('/');
        user = TestServers::reserveUser();
        ASSERT_FALSE(user.isEmpty());
        ASSERT_TRUE(writeNewImapAccount(srv, user, base + QStringLiteral("/Mails/")));
    }

    void TearDown() override { leaveStartedProgram(); }

    CoreTestEnv core;
    const TestServers::Info *srv = nullptr;
    QString user;
};

} // namespace

TEST_F(ProgramEndWithIdle, SigtermEndsTheRealProgramWithExitCodeZero)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tolvar");
    ASSERT_TRUE(QFile::exists(program)) << "build the target tolvar first";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TOLVAR_EXTRA_CA"), srv->caFile);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, {});
    ASSERT_TRUE(p.waitForStarted(scaledMs(5000)));
    // IDLE starts a few seconds after the first idle call.
    const bool idle = waitScaled([&] { return p.state() != QProcess::Running || idleRunning(p.processId(), srv->imap); }, 30000);
    const qint64 pid = p.processId();
    ASSERT_EQ(p.state(), QProcess::Running);
    ASSERT_TRUE(idle) << "no IDLE connection: " << connectionsOf(pid, srv->imap).toStdString();

    p.terminate(); // SIGTERM, as a session end sends it
    ASSERT_TRUE(finishProcess(p, {}, 20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "the program crashed or aborted";
    EXPECT_EQ(p.exitCode(), 0);
}

TEST_F(ProgramEndWithIdle, CloseAndUserChangeEndIdleBeforeTheProcessExits)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // Qt's threads run: the check runs in a new process
    struct Way
    {
        const char *action;
        bool multiUser;
    };
    for (const Way way : {Way{"cClose", false}, Way{"cUserChange", true}}) {
        SCOPED_TRACE(way.action);
        EXPECT_EXIT(
            {
                auto w = std::make_unique<TfmBrisel>();
                if (!startProgram(*w))
                    std::_Exit(2);
                w->setRestartProgram(QStringLiteral("/bin/true"));
                w->setMultiUser(way.multiUser);
                if (!waitScaled([] { return idleRunning(::getpid(), TestServers::servers()->imap); }, 30000))
                    std::_Exit(3);
                w->findChild<QAction *>(QString::fromLatin1(way.action))->trigger();
                w.reset();
                if (IdleLibraryLoaded() || connectionCount(::getpid(), TestServers::servers()->imap) != 0)
                    std::_Exit(4);
                std::exit(0); // the process's own end: its statics go, the IDLE library's with them
            },
            ::testing::ExitedWithCode(0), "");
    }
}
