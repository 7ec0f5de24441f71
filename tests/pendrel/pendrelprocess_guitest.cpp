// The real program: commanded over the user's local socket, reporting to a listening main window.
#include "support/TestTime.h"
#include "HttpFixture.h"
#include "platform/LocalIpc.h"
#include "platform/WindowMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

// One copy-data message as it arrived, its bytes kept whole so that a test can compare the closing
// zero byte too.
struct Report
{
    quintptr code = 0;
    quintptr sender = 0;
    QByteArray data;
};

// Stands in for the mail client's main window.
class MainWindowStandIn
{
public:
    MainWindowStandIn()
    {
        m_listening = m_server.listen(QStringLiteral("TfmBrisel"));
        m_handle = Platform::registerWindow(
            &m_window,
            [this](const Platform::Message &m) -> Platform::MessageResult {
                // Other messages, and copy-data without a payload, get the same answer 0 but leave
                // no entry, so the size of reports counts real reports.
                if (m.id == Platform::WM_COPYDATA && m.copyData())
                    reports.push_back({m.copyData()->code, m.wParam, m.copyData()->data});
                return 0;
            },
            QStringLiteral("TfmBrisel"));
    }
    // The callback holds this object's address, so it is taken out before reports and the other
    // members are destroyed.
    ~MainWindowStandIn() { Platform::unregisterWindow(m_handle); }
    bool listening() const { return m_listening; }
    std::vector<Report> reports;

private:
    Platform::LocalIpcServer m_server;
    QObject m_window;
    Platform::WindowHandle m_handle = 0;
    bool m_listening = false;
};

// Runs the real executable for the length of a scope. Starting it does not wait for it, so
// waitReady() has to succeed before the first send().
class PendrelProcess
{
public:
    PendrelProcess()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Qt's offscreen platform needs no display; the rest of the environment is passed on as it
        // is.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/pendrel"));
        m_process.start();
    }
    ~PendrelProcess()
    {
        // A failed ASSERT leaves the test with the program still running; without the kill it
        // could go on answering under the same instance name in the next test.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            finishProcess(m_process, {}, 5000);
        }
    }
    bool waitReady()
    {
        return waitScaled(
            [] { return Platform::isInstanceRunning(QStringLiteral("TfmWebCopyMain"), 200); }, 10000);
    }
    std::optional<Platform::MessageResult> send(quintptr code, quintptr sender, const QByteArray &text)
    {
        // The zero byte ends the text, so even an empty text goes out as one byte.
        return Platform::sendCopyDataToInstance(QStringLiteral("TfmWebCopyMain"), code, sender, text + '\0');
    }
    bool waitFinished()
    {
        return waitScaled([this] { return m_process.state() == QProcess::NotRunning; }, 20000);
    }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
};

} // namespace

TEST(PendrelProgram, DownloadsOnCommandAndReportsToTheMainWindowWhenDone)
{
    HttpServer http;
    ASSERT_TRUE(http.ok());
    MainWindowStandIn mainWindow;
    ASSERT_TRUE(mainWindow.listening());
    QTemporaryDir dir;
    // The closing slash matters: a folder command is cut after its last slash, so without it the
    // temporary folder's own name would be lost.
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';

    PendrelProcess pendrel;
    ASSERT_TRUE(pendrel.waitReady());
    EXPECT_EQ(pendrel.send(1, 77, "german"), std::optional<Platform::MessageResult>(1));
    // The folder goes before the list, because list entries take the folder known at that moment.
    EXPECT_EQ(pendrel.send(3, 77, folder), std::optional<Platform::MessageResult>(1));
    EXPECT_EQ(pendrel.send(2, 77, http.url("/f/eins.txt").toLatin1() + "\r\n" + http.url("/f/zwei.txt").toLatin1()),
              std::optional<Platform::MessageResult>(1));
    EXPECT_EQ(pendrel.send(5, 77, {}), std::optional<Platform::MessageResult>(1));

    ASSERT_TRUE(pendrel.waitFinished()); // no error: the window closes and the program ends
    EXPECT_EQ(pendrel.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(pendrel.process().exitCode(), 0);
    // The process can be gone before this side has handled its message, so the report is waited
    // for separately.
    ASSERT_TRUE(waitScaled([&] { return !mainWindow.reports.empty(); }, 5000));
    ASSERT_EQ(mainWindow.reports.size(), 1u);
    EXPECT_EQ(mainWindow.reports[0].code, 6u);
    EXPECT_EQ(mainWindow.reports[0].sender, 77u);
    // Each path ends in a line break and the whole in one zero byte. The byte is built by count
    // because appending the literal "\0" would add nothing.
    EXPECT_EQ(mainWindow.reports[0].data, folder + "eins.txt\r\n" + folder + "zwei.txt\r\n" + QByteArray(1, '\0'));
    // Hidden files are listed as well, so a partial file left under a dotted name would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"eins.txt", "zwei.txt"}));
}

TEST(PendrelProgram, StartsHiddenAndEndsCleanlyWhenClosed)
{
    MainWindowStandIn mainWindow;
    ASSERT_TRUE(mainWindow.listening());
    {
        // Without any command: no report.
        PendrelProcess pendrel;
        ASSERT_TRUE(pendrel.waitReady());
        pendrel.process().terminate();
        ASSERT_TRUE(pendrel.waitFinished());
        EXPECT_EQ(pendrel.process().exitCode(), 0);
    }
    // The condition never holds, so this waits out its full time and lets a late report show up.
    waitScaled([] { return false; }, 200);
    EXPECT_TRUE(mainWindow.reports.empty());

    PendrelProcess pendrel;
    ASSERT_TRUE(pendrel.waitReady());
    // One command is enough to make the sender known: the close that follows is reported to 55
    // although nothing was fetched, as an empty list made of the zero byte alone.
    EXPECT_EQ(pendrel.send(1, 55, "english"), std::optional<Platform::MessageResult>(1));
    pendrel.process().terminate();
    ASSERT_TRUE(pendrel.waitFinished());
    EXPECT_EQ(pendrel.process().exitCode(), 0);
    ASSERT_TRUE(waitScaled([&] { return !mainWindow.reports.empty(); }, 5000));
    EXPECT_EQ(mainWindow.reports[0].sender, 55u);
    EXPECT_EQ(mainWindow.reports[0].data, QByteArray(1, '\0'));
}

TEST(PendrelProgram, APeerOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    PendrelProcess pendrel;
    ASSERT_TRUE(pendrel.waitReady());
    const QString path = Platform::ipcServerPath(QStringLiteral("TfmWebCopyMain"));
    // An outside client as user nobody sends a start command frame and waits for an answer.
    QProcess peer;
    peer.setProgram(QStringLiteral("/usr/bin/python3"));
    // The group is changed before the user, since nobody may no longer change it. The frame has 25
    // bytes: four letters, 4 + 8 + 8 bytes of big-endian numbers and a zero byte. A failed
    // connect, a timeout and a connection closed without an answer all print "refused".
    peer.setArguments({QStringLiteral("-c"), QStringLiteral(R"(
import os, socket, struct, sys
os.setgid(65534); os.setuid(65534)
try:
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.settimeout(3)
    s.connect(sys.argv[1])
    s.sendall(b"TLVQ" + struct.pack(">IQQ", 1, 5, 9) + b"\0")
    answer = s.recv(16)
    print("answered" if answer else "refused")
except OSError:
    print("refused")
)"),
                       path});
    peer.start();
    ASSERT_TRUE(finishProcess(peer, {}, 10000));
    // If the script fails to start, or dies outside its try block, the output is empty and the
    // test fails instead of passing as a refusal.
    EXPECT_EQ(peer.readAllStandardOutput().trimmed(), QByteArray("refused"));
    // The program still serves its own user.
    EXPECT_EQ(pendrel.send(0, 1, "3"), std::optional<Platform::MessageResult>(1));
}
