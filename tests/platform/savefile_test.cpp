#include "platform/Durability.h"
#include "platform/IniFile.h"
#include "platform/SaveFile.h"

#include "support/FileSizeLimit.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <thread>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Platform;

namespace {

QByteArray savedBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString &path, const QByteArray &bytes, mode_t mode)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

mode_t modeOf(const QString &path)
{
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

QByteArray pattern(qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char('a' + i % 26);
    return out;
}

} // namespace

// Under a 1,000-byte file-size limit: what fits replaces the file, what does not leaves the old file whole,
// keeps its mode, reports why, and leaves no temporary file behind.
TEST(SaveFile, ACutWriteKeepsTheOldFile)
{
    const QByteArray old = "[Allgemein]\r\nName=alt\r\n";
    const struct {
        qsizetype size;
        bool fits;
    } cases[] = {{999, true}, {1000, true}, {1001, false}, {6000, false}};
    for (const auto &c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("Liste.ini");
        writeBytes(path, old, 0640);
        const QByteArray bytes = pattern(c.size);
        bool saved = false;
        QString error;
        {
            FileSizeLimit limit(1000);
            ASSERT_TRUE(limit.active());
            saved = saveFileAtomically(path, bytes, {}, &error);
        }
        EXPECT_EQ(saved, c.fits) << c.size;
        EXPECT_EQ(savedBytes(path), c.fits ? bytes : old) << c.size;
        EXPECT_EQ(modeOf(path), mode_t(0640)) << c.size;
        EXPECT_EQ(error.isEmpty(), c.fits) << c.size << error.toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Liste.ini"}) << c.size;
    }

    // No old file: a cut write leaves none either.
    QTemporaryDir dir;
    const QString path = dir.filePath("neu.dat");
    bool saved = true;
    {
        FileSizeLimit limit(1000);
        saved = saveFileAtomically(path, pattern(6000), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    EXPECT_FALSE(saved);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(SaveFile, ModesAndSync)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    // A new owner-only file, an existing file that keeps its mode, one that is narrowed to the owner.
    const QString fresh = dir.filePath("Konten.xml");
    const quint64 syncsBefore = syncCount();
    ASSERT_TRUE(saveFileAtomically(fresh, "<Accounts/>\n", ownerOnly));
    EXPECT_EQ(syncCount() - syncsBefore, 1u) << "one sync per save";
    EXPECT_EQ(savedBytes(fresh), QByteArray("<Accounts/>\n"));
    EXPECT_EQ(modeOf(fresh), mode_t(0600));

    const QString kept = dir.filePath("kept.ini");
    writeBytes(kept, "a=1\r\n", 0640);
    ASSERT_TRUE(saveFileAtomically(kept, "a=2\r\n"));
    EXPECT_EQ(savedBytes(kept), QByteArray("a=2\r\n"));
    EXPECT_EQ(modeOf(kept), mode_t(0640));

    // Without rights asked for, a new file is the user's alone whatever the umask.
    const QString plain = dir.filePath("Options9.ini");
    const mode_t umaskBefore = ::umask(022);
    const bool plainSaved = saveFileAtomically(plain, "[Backup]\r\n");
    ::umask(umaskBefore);
    ASSERT_TRUE(plainSaved);
    EXPECT_EQ(modeOf(plain), mode_t(0600));

    const QString narrowed = dir.filePath("log.txt");
    writeBytes(narrowed, "alt", 0644);
    ASSERT_TRUE(saveFileAtomically(narrowed, QByteArray(), ownerOnly));
    EXPECT_EQ(savedBytes(narrowed), QByteArray());
    EXPECT_EQ(modeOf(narrowed), mode_t(0600));

    // Nowhere to write: false with a reason.
    QString error;
    EXPECT_FALSE(saveFileAtomically(dir.filePath("fehlt/x.ini"), "x", {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

// One round for the files a step wrote: each file once and each of their folders once, a file that is not
// there skipped; a name that is a link is refused, never followed.
TEST(Durability, ARoundSyncsTheFilesAndTheirFoldersOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("unten")));
    const QString a = dir.filePath("a.ms1"), b = dir.filePath("a.idx"), c = dir.filePath("unten/j.sdj");
    for (const QString &f : {a, b, c})
        writeBytes(f, "x", 0600);
    const quint64 before = syncCount(), wide = fileSystemSyncCount();
    EXPECT_TRUE(syncFilesAndFolders({a, b, dir.filePath("fehlt.sdj"), c}));
    EXPECT_EQ(syncCount() - before, 5u) << "three files and two folders";
    EXPECT_EQ(fileSystemSyncCount(), wide);

    const QString link = dir.filePath("link.sdj");
    ASSERT_TRUE(QFile::link(a, link));
    EXPECT_FALSE(syncFilesAndFolders({link}));
}

// A settings file that does not fit keeps its old bytes, the reporter hears which file and why, and the
// change stays in memory until a later save has room.
TEST(SaveFile, ARefusedIniSaveIsReportedAndKeptForTheNextTry)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Options9.ini");
    const QByteArray old = "[Allgemein]\r\nName=alt\r\n";
    writeBytes(path, old, 0600);
    QStringList told;
    IniFile::setSaveFailureReporter([&](const QString &file, const QString &reason) { told << file << reason; });
    {
        IniFile ini(path);
        ini.writeString(QStringLiteral("Allgemein"), QStringLiteral("Langer Wert"), QString(200, u'ä'));
        bool saved = true;
        {
            FileSizeLimit limit(100);
            ASSERT_TRUE(limit.active());
            saved = ini.updateFile();
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(savedBytes(path), old);
        ASSERT_EQ(told.size(), 2);
        EXPECT_EQ(told[0], path);
        EXPECT_TRUE(told[1].contains(QStringLiteral("größte erlaubte Größe"))) << told[1].toStdString();
        EXPECT_TRUE(ini.updateFile());
    }
    IniFile::setSaveFailureReporter({});
    EXPECT_TRUE(savedBytes(path).contains("Langer Wert="));
    EXPECT_TRUE(savedBytes(path).contains("Name=alt"));
}

// Large writes and reads go a megabyte a call; pieces cut at those bounds still land whole and in order.
TEST(Durability, LargeWritesAndReadsInBlocksKeepEveryByte)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("blocks.bin"));
    writeBytes(path, QByteArray("ABCDEFG"), 0600);
    QByteArray big(int(2.5 * 1024 * 1024), '\0'), other(1536 * 1024, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char('a' + i % 23);
    for (qsizetype i = 0; i < other.size(); ++i)
        other[i] = char('0' + i % 7);
    const QByteArray head("head"), middle(100, '#');
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(writeWholeAt(fd, {head, big, middle, other}, 7));
    EXPECT_TRUE(writeWhole(fd, other.constData(), other.size())); // at the descriptor's offset: the start
    ::close(fd);
    const QByteArray expected = other + (QByteArray("ABCDEFG") + head + big + middle + other).mid(other.size());
    EXPECT_TRUE(savedBytes(path) == expected);

    // A device that counts what each call asks for.
    class Counting : public QIODevice
    {
    public:
        QByteArray data;
        qint64 largest = 0;
        bool isSequential() const override { return false; }
        qint64 size() const override { return data.size(); }

    protected:
        qint64 readData(char *to, qint64 max) override
        {
            largest = std::max(largest, max);
            const qint64 n = std::min<qint64>(max, data.size() - pos());
            memcpy(to, data.constData() + pos(), size_t(n));
            return n;
        }
        qint64 writeData(const char *, qint64) override { return -1; }
    } device;
    device.data = big;
    ASSERT_TRUE(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    EXPECT_TRUE(readAllBlocks(device) == big);
    EXPECT_LE(device.largest, 1 << 20);
}

// A write into a pipe that a signal interrupts again and again, while a reader takes a few kB at a time:
// a call cut off after some bytes returns them as a short write, one cut off before any fails with EINTR.
// Every byte arrives once and in order, by the plain write and by the vectors cut at the megabyte bounds.
TEST(Durability, InterruptedAndShortWritesGoOnWhereTheyStopped)
{
    struct sigaction quiet = {}, old = {};
    quiet.sa_handler = [](int) {};
    sigemptyset(&quiet.sa_mask);
    quiet.sa_flags = 0; // no SA_RESTART: a blocked write comes back early
    ASSERT_EQ(::sigaction(SIGUSR2, &quiet, &old), 0);
    QByteArray big(3 * 1024 * 1024 + 123, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 7 + i / 4093) % 251);
    const QByteArray head("Kopf"), tail(70000, 't');
    for (const bool vectors : {false, true}) {
        SCOPED_TRACE(vectors ? "vectors" : "write");
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        QByteArray received;
        std::atomic<bool> done{false};
        std::atomic<int> sent{0};
        // Each read only after one more signal: the writer waits on the full pipe when the signal comes.
        std::thread reader([&] {
            char buffer[3000];
            for (int seen = 0;;) {
                while (sent.load() == seen)
                    std::this_thread::yield();
                seen = sent.load();
                const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
                if (n > 0)
                    received.append(buffer, n);
                else if (n == 0 || errno != EINTR)
                    break;
            }
        });
        const pthread_t writer = ::pthread_self();
        std::thread interrupter([&] {
            while (!done) {
                ::pthread_kill(writer, SIGUSR2);
                ++sent;
                std::this_thread::yield();
            }
        });
        bool ok = false;
        if (vectors) {
            std::vector<iovec> v = {{const_cast<char *>(head.constData()), size_t(head.size())},
                                    {const_cast<char *>(big.constData()), size_t(big.size())},
                                    {const_cast<char *>(tail.constData()), size_t(tail.size())}};
            ok = writeWholeVectors(fds[1], v);
        } else {
            ok = writeWhole(fds[1], big.constData(), big.size());
        }
        const int error = errno;
        ::close(fds[1]);
        reader.join();
        done = true;
        interrupter.join();
        ::close(fds[0]);
        EXPECT_TRUE(ok) << std::strerror(error);
        const QByteArray expected = vectors ? head + big + tail : big;
        EXPECT_EQ(received.size(), expected.size());
        EXPECT_TRUE(received == expected);
    }
    ::sigaction(SIGUSR2, &old, nullptr);
}

// A disk that fills in the middle of a write of several megabytes at an offset: the call that finds the
// last free bytes writes them (a short write), the next is refused with ENOSPC. What was written stays,
// each byte where it belongs.
TEST(Durability, AWriteThatFillsTheDiskStopsShortWithItsBytesInPlace)
{
    QTemporaryDir dir;
    SmallDisk disk(dir.filePath(QStringLiteral("klein")), 3 * 1024 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (" << disk.reason().toStdString() << ")";
    const QString path = dir.filePath(QStringLiteral("klein/ordner.bin"));
    writeBytes(path, QByteArray("ABCDEFG"), 0600);
    QByteArray big(5 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 13 + i / 65521) % 253);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    errno = 0;
    EXPECT_FALSE(writeWholeAt(fd, {QByteArrayView("head"), QByteArrayView(big)}, 7));
    EXPECT_EQ(errno, ENOSPC);
    ::close(fd);
    const QByteArray left = savedBytes(path);
    const QByteArray whole = QByteArray("ABCDEFG") + "head" + big;
    EXPECT_GT(left.size(), 2 * 1024 * 1024) << "the disk took less than it had free";
    EXPECT_LT(left.size(), whole.size());
    EXPECT_TRUE(left == whole.left(left.size())) << "a byte out of place among the " << left.size() << " written";
}
