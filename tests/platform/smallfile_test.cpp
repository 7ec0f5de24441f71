// Small files of the user's or other programs' that may be anything: a FIFO or a device is refused at once
// instead of blocking, a file over the limit is refused, a plain file (also through a link) is read.
#include "platform/DesktopApps.h"
#include "platform/IniFile.h"
#include "platform/SmallFile.h"
#include "support/TestTime.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>

namespace {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Runs call on a thread; a call still blocked after the ceiling fails the test, and a writer opened on the
// FIFO lets the blocked reader go so that the test can end.
template <typename Call>
void expectReturnsSoon(const QString &fifo, Call call, const char *what)
{
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::milliseconds(scaledMs(5000))) == std::future_status::ready)
        return;
    ADD_FAILURE() << what << " still blocked on the FIFO after the ceiling";
    const int w = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (w >= 0)
        ::close(w);
    done.wait();
}

} // namespace

TEST(SmallFile, ReadsOnlyRegularFilesWithinTheLimit)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    writeBytes(plain, "sync_dir = \"~/Ablage\"\n");
    const QString big = dir.filePath(QStringLiteral("big.txt"));
    writeBytes(big, QByteArray(4097, 'x'));
    const QString exact = dir.filePath(QStringLiteral("exact.txt"));
    writeBytes(exact, QByteArray(4096, 'y'));
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(plain, link));
    const QString devLink = dir.filePath(QStringLiteral("zero"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), devLink));

    const struct
    {
        QString path;
        bool ok;
        qsizetype size;
    } cases[] = {
        {plain, true, 22},       {exact, true, 4096},    {big, false, 0},    {fifo, false, 0},
        {link, true, 22},        {devLink, false, 0},    {dir.path(), false, 0},
        {dir.filePath(QStringLiteral("missing")), false, 0},
    };
    for (const auto &c : cases) {
        QByteArray bytes("old");
        bool ok = false;
        expectReturnsSoon(fifo, [&] { ok = Platform::readSmallFile(c.path, 4096, bytes); }, "readSmallFile");
        EXPECT_EQ(ok, c.ok) << c.path.toStdString();
        EXPECT_EQ(bytes.size(), c.size) << c.path.toStdString();
    }
}

TEST(SmallFile, AFifoAsAssociationListDoesNotStopTheLookUp)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config"));
    const QString system = dir.filePath(QStringLiteral("system"));
    QDir().mkpath(config);
    QDir().mkpath(system);
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/share/mime"), system + QStringLiteral("/mime")));
    writeBytes(system + QStringLiteral("/applications/texter.desktop"),
               "[Desktop Entry]\nType=Application\nName=X\nExec=x %f\nMimeType=text/plain;\n");
    const QString fifo = config + QStringLiteral("/mimeapps.list");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME"), oldData = qgetenv("XDG_DATA_DIRS"),
                     oldHome = qgetenv("XDG_DATA_HOME"), oldDirs = qgetenv("XDG_CONFIG_DIRS");
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    qputenv("XDG_CONFIG_DIRS", dir.filePath(QStringLiteral("none")).toUtf8());
    qputenv("XDG_DATA_DIRS", system.toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("nohome")).toUtf8());
    QString app;
    expectReturnsSoon(fifo, [&] { app = Platform::DefaultApplicationFor(dir.filePath(QStringLiteral("brief.txt"))); },
                      "DefaultApplicationFor");
    qputenv("XDG_CONFIG_HOME", oldConfig);
    qputenv("XDG_CONFIG_DIRS", oldDirs);
    qputenv("XDG_DATA_DIRS", oldData);
    qputenv("XDG_DATA_HOME", oldHome);
    EXPECT_EQ(app, QStringLiteral("texter.desktop"));
}

// An ini file of the installation or the system is read the same way: a FIFO, a device or a file over
// the limit reads as empty at once; a plain file (also through a link) is read.
TEST(SmallFile, InstalledIniFileReadsOnlyRegularFilesWithinTheLimit)
{
    QTemporaryDir dir;
    const QByteArray text = "[HelpContext]\r\n4060=konten.htm\r\n";
    const QString plain = dir.filePath(QStringLiteral("help9.ini"));
    writeBytes(plain, text);
    // The entry is there, but behind more than the limit allows.
    const QString big = dir.filePath(QStringLiteral("big.ini"));
    writeBytes(big, text + ";" + QByteArray(5000, 'x') + "\r\n");
    const QString fifo = dir.filePath(QStringLiteral("fifo.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = dir.filePath(QStringLiteral("link.ini"));
    ASSERT_TRUE(QFile::link(plain, link));
    const QString devLink = dir.filePath(QStringLiteral("zero.ini"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), devLink));
    const struct
    {
        QString path;
        const char *value;
    } cases[] = {{plain, "konten.htm"}, {link, "konten.htm"}, {big, ""}, {fifo, ""}, {devLink, ""}};
    for (const auto &c : cases) {
        QString value = QStringLiteral("unread");
        expectReturnsSoon(fifo, [&] {
            const Platform::IniFile ini(c.path, 4096);
            value = ini.readString(QStringLiteral("HelpContext"), QStringLiteral("4060"));
        }, "IniFile");
        EXPECT_EQ(value, QString::fromLatin1(c.value)) << c.path.toStdString();
    }
}
