/*
 * Exercises the local socket that carries copy-data from one process of the program to another:
 * the frame format, who may connect, where the socket lies, and how the server treats dead, broken
 * and slow peers. A client, on a second thread or in a child process, sends a block and blocks for
 * the answer. The test's own thread holds the server and the window, so it has to keep handling
 * messages through waitWithMessages until the client is done. A recording window stores what
 * arrived, and its answer travels back as the client's result. An empty result means no answer
 * came, which is not the same as the answer 0.
 */
#include "support/TestTime.h"
#include "platform/LocalIpc.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLocalSocket>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <atomic>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Platform;

namespace {

// The block a second start sends: its parameters as zero-terminated UTF-16 strings, then one more zero.
QByteArray secondStartBlock(const QStringList &params)
{
    // With {"-s"} this gives (2 + 1) * 2 = 6 bytes and the closing 2, so 8 bytes; an empty list
    // gives just the 2 zero bytes.
    QByteArray block;
    for (const QString &p : params) {
        // utf16() ends in a zero unit that size() does not count, so the + 1 copies the terminator
        // along with the text.
        block.append(reinterpret_cast<const char *>(p.utf16()), (p.size() + 1) * 2);
    }
    block.append(2, '\0');
    return block;
}

// What the recording window saw: the number of copy-data messages, and the contents of the last
// one, as each message overwrites the fields before it.
struct Received
{
    int count = 0;
    quintptr code = 0;
    quintptr subCode = 0;
    QByteArray data;
};

// A main window of the given class that records what copy-data reaches it and answers resultFor(code).
WindowHandle registerRecordingWindow(QObject *window, const QString &windowClass, Received *received)
{
    // The handler keeps the bare pointer, so the record must outlive the last message. The tests
    // declare it before the server, which is therefore destroyed first.
    return registerWindow(
        window,
        [received](const Message &m) -> MessageResult {
            const CopyData *cd = m.copyData();
            // Other messages are answered with 0 and not counted, so count stands for copy-data
            // alone.
            if (m.id != WM_COPYDATA || !cd)
                return 0;
            ++received->count;
            received->code = cd->code;
            // The sub-code is no part of CopyData; it comes in wParam.
            received->subCode = m.wParam;
            received->data = cd->data;
            // Two different answers, neither of them 0, show that the handler's own result came
            // back and not the 0 of a server without a window.
            return cd->code == CD_SECONDINSTANCE ? 1 : 77;
        },
        windowClass);
}

} // namespace

TEST(LocalIpc, RequestFramesSurviveAnySplitAndBadOnesAreRefused)
{
    // The length is given because the text holds a zero: 7 letters, CR LF, the zero and two high
    // bytes make 12, while a plain C string would end after 9.
    const QByteArray data("Zeile 1\r\n\0\x80\xff", 12);
    const QByteArray frame = encodeCopyDataRequest(CD_SECONDINSTANCE, 3, data);
    ASSERT_EQ(frame.size(), IpcFrameHeaderSize + data.size());

    IpcRequestReader bytewise;
    // The state is checked before each byte, the last one included, so a reader that reports a
    // frame one byte early fails here.
    for (qsizetype i = 0; i < frame.size(); ++i) {
        EXPECT_EQ(bytewise.state(), IpcRequestReader::State::NeedMore);
        bytewise.feed(frame.mid(i, 1));
    }
    quintptr sub = 0;
    // Taking the frame also removes it from the buffer, hence the 0 bytes buffered afterwards.
    std::optional<CopyData> one = bytewise.take(&sub);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->code, quintptr(CD_SECONDINSTANCE));
    EXPECT_EQ(sub, 3u);
    EXPECT_EQ(one->data, data);
    EXPECT_EQ(bytewise.buffered(), 0);

    IpcRequestReader two;
    // Two whole frames and the first 5 bytes of a third arrive at once. Two takes succeed, the
    // third gives nothing, and the rest waits for more input.
    EXPECT_EQ(two.feed(frame + encodeCopyDataRequest(6, 0, QByteArray()) + frame.left(5)),
              IpcRequestReader::State::Ready);
    EXPECT_TRUE(two.take(&sub));
    // A frame without data is still a frame: the result is set and its data is empty.
    std::optional<CopyData> empty = two.take(&sub);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->code, 6u);
    EXPECT_TRUE(empty->data.isEmpty());
    EXPECT_FALSE(two.take(&sub));
    EXPECT_EQ(two.state(), IpcRequestReader::State::NeedMore);

    QByteArray tooLong = encodeCopyDataRequest(1, 0, QByteArray());
    // Bytes 4 to 7 of the header hold the data length, highest byte first, so 0x7f here announces
    // 0x7f000000 bytes. The reader must refuse on the header alone, before any data comes.
    tooLong[4] = char(0x7f); // announces far more than MaxCopyDataSize
    QByteArray atLimit = encodeCopyDataRequest(1, 0, QByteArray());
    const quint32 limit = quint32(MaxCopyDataSize);
    // Writes the limit itself into the length, highest byte first. Exactly MaxCopyDataSize is
    // still allowed, so the reader waits for the data instead of refusing.
    atLimit[4] = char(limit >> 24), atLimit[5] = char(limit >> 16), atLimit[6] = char(limit >> 8), atLimit[7] = char(limit);
    struct Case
    {
        const char *what;
        QByteArray bytes;
        IpcRequestReader::State state;
    };
    // A wrong start is refused at its first byte, while a correct but short one has to wait, since
    // a read may end anywhere.
    const std::vector<Case> cases = {
        {"wrong magic", QByteArray("GET / HTTP/1.0\r\n\r\n"), IpcRequestReader::State::Invalid},
        {"wrong first byte", QByteArray("X"), IpcRequestReader::State::Invalid},
        {"magic begun", QByteArray("TL"), IpcRequestReader::State::NeedMore},
        {"oversized block", tooLong, IpcRequestReader::State::Invalid},
        {"block at the limit", atLimit, IpcRequestReader::State::NeedMore},
    };
    for (const Case &c : cases) {
        IpcRequestReader reader;
        EXPECT_EQ(reader.feed(c.bytes), c.state) << c.what;
        EXPECT_FALSE(reader.take(&sub)) << c.what;
        if (c.state == IpcRequestReader::State::Invalid) {
            // Even a good frame does not revive a refused reader: after bad bytes there is no
            // telling where the next frame would begin.
            EXPECT_EQ(reader.feed(frame), IpcRequestReader::State::Invalid) << c.what << ": stays refused";
        }
    }
}

TEST(LocalIpc, OnlyPeersOfTheOwnUserIdAreAllowed)
{
    EXPECT_TRUE(isPeerAllowed(1000u, 1000u));
    EXPECT_FALSE(isPeerAllowed(1001u, 1000u));
    EXPECT_FALSE(isPeerAllowed(0u, 1000u)); // not even root
    EXPECT_FALSE(isPeerAllowed(65534u, 0u));
    // A peer whose user id could not be found out is refused like a foreign one.
    EXPECT_FALSE(isPeerAllowed(std::nullopt, 1000u));

    int fds[2];
    // Both ends of the pair belong to this process, so the peer's id must be its own effective
    // user id.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    EXPECT_EQ(peerUserId(fds[0]), std::optional<uid_t>(geteuid()));
    close(fds[0]);
    close(fds[1]);
    EXPECT_FALSE(peerUserId(-1));
}

TEST(LocalIpc, ServerSocketLiesInAPrivateRuntimeFolder)
{
    const QString folder = ipcFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                                  | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    EXPECT_EQ(ipcServerPath(QStringLiteral("TfmBrisel")), folder + QStringLiteral("/TfmBrisel"));
    // A bad name yields an empty path. The list covers no name, a way out of the folder, a
    // sub-folder, a leading dot and a blank.
    for (const char *bad : {"", "../TfmBrisel", "a/b", ".hidden", "Tfm Brisel"})
        EXPECT_TRUE(ipcServerPath(QString::fromLatin1(bad)).isEmpty()) << bad;
}

// Without a runtime folder, and with the temp folder's usual name taken by another user, every process
// still meets at one place below the user's own folders, never at a random one.
TEST(LocalIpc, WithoutARuntimeFolderTheSocketStaysAtOneOwnPlace)
{
    QTemporaryDir home, temp;
    // A null value means the variable was not set; for the cache and temp variables the restore
    // below then unsets them instead of leaving them empty.
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR"), savedCache = qgetenv("XDG_CACHE_HOME"),
                     savedHome = qgetenv("HOME"), savedTmp = qgetenv("TMPDIR");
    // Only root may give a folder to another user. For other users the name stays free, and the
    // expected place is the same.
    if (geteuid() == 0) {
        // Another user holds the temp folder's usual name.
        const QString taken = temp.path() + QStringLiteral("/tolvar-%1").arg(geteuid());
        ASSERT_TRUE(QDir().mkdir(taken));
        ASSERT_EQ(::chown(QFile::encodeName(taken).constData(), 65534, 65534), 0);
    }
    // The ASSERTs that can leave the test stand before this first change; from here to the restore
    // nothing returns early, so later tests get their environment back.
    qunsetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_CACHE_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    // Asked twice, because a folder with a random name would pass a single check but differ on the
    // second call.
    const QString first = ipcFolder(), second = ipcFolder();
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    savedCache.isNull() ? qunsetenv("XDG_CACHE_HOME") : qputenv("XDG_CACHE_HOME", savedCache);
    qputenv("HOME", savedHome);
    savedTmp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", savedTmp);
    EXPECT_EQ(first, home.path() + QStringLiteral("/.cache/tolvar-run"));
    EXPECT_EQ(second, first);
    EXPECT_EQ(QFileInfo(first).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                                 | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
}

TEST(LocalIpc, CopyDataFromAnotherThreadReachesTheWindowOfTheClass)
{
    QObject window;
    Received received;
    registerRecordingWindow(&window, QStringLiteral("TfmIpcThread"), &received);
    LocalIpcServer server;
    ASSERT_TRUE(server.listen(QStringLiteral("TfmIpcThread")));
    EXPECT_TRUE(QFileInfo::exists(server.serverPath()));

    // A live instance keeps its place.
    LocalIpcServer second;
    // The refused second server must also leave the first one's socket file alone, or new clients
    // would no longer find the running instance.
    EXPECT_FALSE(second.listen(QStringLiteral("TfmIpcThread")));
    EXPECT_TRUE(QFileInfo::exists(server.serverPath()));

    const QByteArray block = secondStartBlock({QStringLiteral("mailto:jörg@example.org"), QStringLiteral("-s")});
    std::optional<MessageResult> first, other, noServer;
    std::atomic<bool> done{false};
    // The sends block until answered, so they need a thread of their own; on the test's thread
    // nobody would be left to serve them.
    std::thread client([&] {
        first = sendCopyDataToInstance(QStringLiteral("TfmIpcThread"), CD_SECONDINSTANCE, 0, block);
        other = sendCopyDataToInstance(QStringLiteral("TfmIpcThread"), 121, 21, QByteArray("Benutzer\r\nneue Mail"));
        noServer = sendCopyDataToInstance(QStringLiteral("TfmNotRunning"), CD_SECONDINSTANCE, 0, block, 500);
        // Set last, so the test stops handling messages only when all three results are in.
        done = true;
    });
    EXPECT_TRUE(waitWithMessages([&] { return done.load(); }, 10000));
    client.join();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, 1);
    ASSERT_TRUE(other);
    EXPECT_EQ(*other, 77);
    EXPECT_FALSE(noServer);
    // The send to the instance that is not running counts nowhere, and the fields hold the second
    // message, 121 with 21.
    EXPECT_EQ(received.count, 2);
    EXPECT_EQ(received.code, 121u);
    EXPECT_EQ(received.subCode, 21u);
    EXPECT_EQ(received.data, QByteArray("Benutzer\r\nneue Mail"));

    server.close();
    EXPECT_FALSE(QFileInfo::exists(ipcServerPath(QStringLiteral("TfmIpcThread"))));
}

TEST(LocalIpc, AServerWithoutItsWindowAnswersZero)
{
    LocalIpcServer server;
    ASSERT_TRUE(server.listen(QStringLiteral("TfmNoWindow")));
    std::optional<MessageResult> result;
    std::atomic<bool> done{false};
    std::thread client([&] {
        // Two zero bytes are the block of a second start without parameters.
        result = sendCopyDataToInstance(QStringLiteral("TfmNoWindow"), CD_SECONDINSTANCE, 0, QByteArray(2, '\0'));
        done = true;
    });
    EXPECT_TRUE(waitWithMessages([&] { return done.load(); }, 10000));
    client.join();
    ASSERT_TRUE(result);
    // The server took the request but had no window to pass it to: the client gets a 0, not an
    // empty result.
    EXPECT_EQ(*result, 0);
}

TEST(LocalIpc, AMalformedPeerIsCutOffAndTheServerGoesOn)
{
    QObject window;
    Received received;
    registerRecordingWindow(&window, QStringLiteral("TfmIpcGarbage"), &received);
    LocalIpcServer server;
    ASSERT_TRUE(server.listen(QStringLiteral("TfmIpcGarbage")));
    const QString path = server.serverPath();

    bool cutOff = false;
    std::optional<MessageResult> tooLarge, afterwards;
    std::atomic<bool> done{false};
    std::thread client([&] {
        QLocalSocket raw;
        raw.connectToServer(path);
        if (raw.waitForConnected(scaledMs(5000))) {
            raw.write("GET / HTTP/1.0\r\n\r\n");
            raw.waitForBytesWritten(scaledMs(5000));
            // The cut may already have come while the bytes were being written, and
            // waitForDisconnected gives false on a closed socket, so the state is asked first.
            cutOff = raw.state() == QLocalSocket::UnconnectedState || raw.waitForDisconnected(5000);
        }
        // One byte over the limit must fail; the small send after it shows that the server still
        // answers.
        tooLarge = sendCopyDataToServer(path, CD_SECONDINSTANCE, 0, QByteArray(MaxCopyDataSize + 1, 'x'));
        afterwards = sendCopyDataToServer(path, CD_SECONDINSTANCE, 0, QByteArray("ok"));
        done = true;
    });
    EXPECT_TRUE(waitWithMessages([&] { return done.load(); }, 20000));
    client.join();
    EXPECT_TRUE(cutOff);
    EXPECT_FALSE(tooLarge);
    ASSERT_TRUE(afterwards);
    EXPECT_EQ(*afterwards, 1);
    // Only the last send reached the window, neither the garbage nor the oversized block.
    EXPECT_EQ(received.count, 1);
    EXPECT_EQ(received.data, QByteArray("ok"));
}

TEST(LocalIpc, ASocketLeftByACrashedInstanceIsReplaced)
{
    const QString path = ipcServerPath(QStringLiteral("TfmStale"));
    ASSERT_FALSE(path.isEmpty());
    // Bound and closed without unlinking: what a crash leaves behind.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    // The + 1 copies the terminating zero of the path.
    memcpy(addr.sun_path, p.constData(), size_t(p.size()) + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));
    // A socket file alone does not count as a running instance; somebody must be listening on it.
    EXPECT_FALSE(isInstanceRunning(QStringLiteral("TfmStale"), 200));

    LocalIpcServer server;
    // bind fails on a path that exists, so listen has to clear the dead file away first.
    EXPECT_TRUE(server.listen(QStringLiteral("TfmStale")));
    EXPECT_TRUE(isInstanceRunning(QStringLiteral("TfmStale"), 1000));
}

TEST(LocalIpc, CopyDataFromAChildProcess)
{
    QObject window;
    Received received;
    registerRecordingWindow(&window, QStringLiteral("TfmIpcChild"), &received);
    LocalIpcServer server;
    ASSERT_TRUE(server.listen(QStringLiteral("TfmIpcChild")));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable carries the server's path and also switches the child's test on, which
    // otherwise skips itself.
    env.insert(QStringLiteral("TOLVAR_IPC_CHILD_SERVER"), server.serverPath());
    child.setProcessEnvironment(env);
    // gtest reports on standard output; merged with the error channel, it all shows up in the
    // message if the exit code is wrong.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=LocalIpcChild.SendsToTheParent")});
    // The parent is the server, so it must handle messages while the child runs; a plain
    // waitForFinished would leave the child without its answer.
    ASSERT_TRUE(waitWithMessages([&] { return child.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().constData();
    // A skipped child also ends with 0, so only this count proves that it really sent.
    EXPECT_EQ(received.count, 1);
    EXPECT_EQ(received.code, quintptr(CD_DOWNLOADRESULT));
    EXPECT_EQ(received.subCode, 4711u);
    // The bytes e4 f6 fc are not valid UTF-8 here; they arrive unchanged only if the data is never
    // converted as text.
    EXPECT_EQ(received.data, QByteArray("C:\\Downloads\\a.zip\r\n\xe4\xf6\xfc.txt\r\n"));
}

// The child's side of the test above; skipped when run on its own.
TEST(LocalIpcChild, SendsToTheParent)
{
    const QString path = qEnvironmentVariable("TOLVAR_IPC_CHILD_SERVER");
    if (path.isEmpty())
        GTEST_SKIP() << "runs as the child of CopyDataFromAChildProcess";
    const std::optional<MessageResult> result = sendCopyDataToServer(
        path, CD_DOWNLOADRESULT, 4711, QByteArray("C:\\Downloads\\a.zip\r\n\xe4\xf6\xfc.txt\r\n"), 10000);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, 77);
}

// A peer that drips a frame byte by byte is cut off when its frame's time is up, and unfinished frames
// of many peers together never hold more than the bound; the server serves on afterwards.
TEST(LocalIpc, SlowAndHoardingPeersAreCutOff)
{
    QObject window;
    Received received;
    registerRecordingWindow(&window, QStringLiteral("TfmIpcSlow"), &received);
    LocalIpcServer server;
    server.setFrameTimeout(1000);
    ASSERT_TRUE(server.listen(QStringLiteral("TfmIpcSlow")));
    const QString path = server.serverPath();

    std::atomic<int> sentBeforeCut{0};
    std::atomic<int> hoardersCut{0};
    std::atomic<bool> done{false};
    std::optional<MessageResult> afterwards;
    std::thread client([&] {
        {
            // At about 100 ms a byte, the 60 data bytes alone would take 6 seconds, far beyond the
            // frame time of 1000 ms set above.
            const QByteArray frame = encodeCopyDataRequest(CD_SECONDINSTANCE, 0, QByteArray(60, 'x'));
            QLocalSocket drip;
            drip.connectToServer(path);
            if (drip.waitForConnected(scaledMs(5000))) {
                for (const char c : frame) {
                    drip.write(&c, 1);
                    drip.waitForBytesWritten(scaledMs(1000));
                    // Sets the pace and watches for the cut at once: it waits up to 100 ms for the
                    // server to hang up. A byte counts only if the connection outlived that wait.
                    if (drip.waitForDisconnected(100) || drip.state() != QLocalSocket::ConnectedState)
                        break;
                    ++sentBeforeCut;
                }
            }
        }
        {
            // Five peers each start a frame of the largest size and stop short of its end.
            std::vector<std::unique_ptr<QLocalSocket>> peers;
            QByteArray partial = encodeCopyDataRequest(CD_SECONDINSTANCE, 0, QByteArray(MaxCopyDataSize, 'y'));
            // Ten bytes short, the frame never completes, so the server has to hold what it
            // received.
            partial.chop(10);
            for (int i = 0; i < 5; ++i) {
                auto s = std::make_unique<QLocalSocket>();
                s->connectToServer(path);
                if (!s->waitForConnected(scaledMs(5000)))
                    continue;
                s->write(partial);
                // The condition does the work; the loop ends when everything is written or a write
                // fails or stalls, as it may once the server has cut the peer off.
                while (s->bytesToWrite() > 0 && s->waitForBytesWritten(scaledMs(3000))) {
                }
                // The sockets stay open together so that their unfinished frames add up; closing
                // each in turn would never press on the shared bound.
                peers.push_back(std::move(s));
            }
            for (auto &s : peers)
                if (s->state() != QLocalSocket::ConnectedState || s->waitForDisconnected(300))
                    ++hoardersCut;
        }
        afterwards = sendCopyDataToServer(path, CD_SECONDINSTANCE, 0, QByteArray("ok"));
        done = true;
    });
    qint64 most = 0;
    EXPECT_TRUE(waitWithMessages([&] {
        // The server lives on this thread, so its fill can be read between messages without a
        // lock; the highest value seen is checked against the bound below.
        most = qMax(most, server.buffered());
        return done.load();
    }, 30000));
    client.join();
    // With one deadline for the whole frame about 10 bytes get through, and 20 leaves room for a
    // slow machine. A deadline renewed by each byte would let them all pass.
    EXPECT_LT(sentBeforeCut.load(), 20) << "the frame's deadline restarted on single bytes";
    EXPECT_GE(hoardersCut.load(), 1);
    EXPECT_LE(most, MaxIpcBuffered);
    ASSERT_TRUE(afterwards);
    EXPECT_EQ(*afterwards, 1);
    EXPECT_EQ(received.data, QByteArray("ok"));
    // The server may notice the closed peers only after the client is done, so it gets more time
    // to give their bytes back.
    EXPECT_TRUE(waitWithMessages([&] { return server.buffered() == 0; }, 5000));
}
