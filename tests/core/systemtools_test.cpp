/*
 * Checks the free helper functions for text, file names, waiting, Windows version codes, file
 * sizes and JPEG scaling, by comparing literal calls with literal results. The version cases build
 * on each other: a table fixes how version numbers and a Windows 10 flag become a code, then the
 * registry case shows which stored values switch that flag on. Cases that need files create them
 * in a temporary directory of their own.
 */
#include "core/SystemTools.h"
#include "platform/Registry.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <ctime>
#include <sys/resource.h>

TEST(SystemTools, TextFunctions)
{
    EXPECT_EQ(DeleteFirst(QStringLiteral("abcabc"), QStringLiteral("bc")), QStringLiteral("aabc"));
    EXPECT_EQ(DeleteFirst(QStringLiteral("abc"), QStringLiteral("x")), QStringLiteral("abc"));
    // The bounds come first and the value last; the upper bound itself belongs to the range.
    EXPECT_TRUE(InRangeInt(1, 3, 3));
    EXPECT_FALSE(InRangeInt(1, 3, 4));
    EXPECT_EQ(ScaleByDPI(10, 96), 10);
    // 10 * 144 / 96 is 15 and one is added on top, while at 96 DPI the value above stays 10 with
    // nothing added.
    EXPECT_EQ(ScaleByDPI(10, 144), 16);
    EXPECT_EQ(ScaleByDPI(5, 120), 7); // 6.25 rounds to 6, plus 1
    // Positions count from 1, which leaves 0 free for "not found". Folding must also cover letters
    // outside ASCII, such as Ä.
    EXPECT_EQ(PosNoCase(QStringLiteral("ÄB"), QStringLiteral("xxäb")), 3);
    EXPECT_EQ(PosNoCase(QStringLiteral("q"), QStringLiteral("abc")), 0);
    // The search starts at position 2, so the match at 1 is passed over, yet the result still
    // counts from the start of the text.
    EXPECT_EQ(PosExNoCase(QStringLiteral("a"), QStringLiteral("aXa"), 2), 3);
    EXPECT_EQ(InsertThousandSeparator(QStringLiteral("123"), u'.'), QStringLiteral("123"));
    EXPECT_EQ(InsertThousandSeparator(QStringLiteral("1234"), u'.'), QStringLiteral("1.234"));
    EXPECT_EQ(InsertThousandSeparator(QStringLiteral("1234567"), u'.'), QStringLiteral("1.234.567"));
    // A length divisible by three is the edge case: grouping from the right must not put a
    // separator in front, as in ".123.456".
    EXPECT_EQ(InsertThousandSeparator(QStringLiteral("123456"), u'.'), QStringLiteral("123.456"));
    // The number means extra copies, so 2 gives three, 0 gives the text once and -1 gives nothing.
    EXPECT_EQ(RepeatString(QStringLiteral("ab"), 2), QStringLiteral("ababab"));
    EXPECT_EQ(RepeatString(QStringLiteral("ab"), 0), QStringLiteral("ab"));
    EXPECT_EQ(RepeatString(QStringLiteral("ab"), -1), QString());
    EXPECT_EQ(RemoveChar(u'x', QStringLiteral("axbx")), QStringLiteral("ab"));
    EXPECT_EQ(ReplaceCharAll(QStringLiteral("a.b.c"), u'.', u'/'), QStringLiteral("a/b/c"));
    EXPECT_TRUE(IsNthStep(10, 5));
    EXPECT_FALSE(IsNthStep(10, 0)); // never a division by zero
}

// The letters a to m stand between one each of the twelve characters, so the result shows that
// they are dropped without a substitute.
TEST(SystemTools, MakeValidFileNameRemovesTheTwelveCharacters)
{
    EXPECT_EQ(MakeValidFileName(QStringLiteral("a\\b/c:d*e?f\"g<h>i|j\rk\nl\tm")), QStringLiteral("abcdefghijklm"));
    EXPECT_EQ(MakeValidFileName(QStringLiteral("Re: Bericht?\t")), QStringLiteral("Re Bericht"));
    EXPECT_EQ(MakeValidFileName(QStringLiteral("Ordner (1).ms1")), QStringLiteral("Ordner (1).ms1"));
}

TEST(SystemTools, WaitWithMessagesServesEventsWithoutSpinning)
{
    bool fired = false;
    // The timer can only fire if the wait runs the event loop; a plain sleep would leave the flag
    // false.
    QTimer::singleShot(20, [&] { fired = true; });
    rusage before {}, after {};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer wall;
    wall.start();
    WaitWithMessages(300);
    const qint64 elapsed = wall.elapsed();
    getrusage(RUSAGE_SELF, &after);
    auto micros = [](const rusage &r) {
        return qint64(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000 + r.ru_utime.tv_usec + r.ru_stime.tv_usec;
    };
    EXPECT_TRUE(fired);
    EXPECT_GT(elapsed, 300);
    // Milliseconds times 1000 gives microseconds, and a quarter of that is the limit: a wait of
    // 301 ms may use up to 75250 µs of processor time. Polling in a tight loop would use nearly
    // all of it.
    EXPECT_LT(micros(after) - micros(before), elapsed * 1000 / 4); // far below one busy core
}

TEST(SystemTools, VersionCodes)
{
    using F = SystemVersion::Family;
    // The flag matters for NT 6.2, which gives 9 without it and 10 with it. Pairs outside the
    // known versions, such as NT 6.3 or Win9x 5.0, give 0.
    struct Case {
        F family;
        int major, minor;
        bool win10;
        int code;
    } cases[] = {
        {F::Win9x, 4, 0, false, 1}, {F::Win9x, 4, 10, false, 2}, {F::Win9x, 4, 90, false, 3},
        {F::NT, 4, 0, false, 4},    {F::NT, 3, 51, false, 4},    {F::NT, 5, 0, false, 5},
        {F::NT, 5, 1, false, 6},    {F::NT, 5, 2, false, 6},     {F::NT, 6, 0, false, 7},
        {F::NT, 6, 1, false, 8},    {F::NT, 6, 2, false, 9},     {F::NT, 6, 2, true, 10},
        {F::NT, 6, 3, false, 0},    {F::Win9x, 5, 0, false, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WindowsVersionCode(SystemVersion{c.family, c.major, c.minor}, c.win10), c.code)
            << c.major << "." << c.minor;
    EXPECT_TRUE(IsVistaOrLater());
    EXPECT_TRUE(IsWin7OrLater());
}

TEST(SystemTools, IsWindows10ReadsTheRegistryStore)
{
    ScopedDataFolder data;
    EXPECT_FALSE(IsWindows10());
    // Code 9 is NT 6.2 without the flag, so this check needs a store that does not hold the two
    // values yet.
    EXPECT_EQ(GetWindowsVersionCode(), 9);
    Platform::Registry reg(Platform::RegistryRoot::LocalMachine);
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"), true));
    reg.writeString(QStringLiteral("CurrentVersion"), QStringLiteral("6.3"));
    // The version text alone is not enough; a numeric build number must join it, and text such as
    // "abc" turns the answer back to false.
    EXPECT_FALSE(IsWindows10());
    reg.writeString(QStringLiteral("CurrentBuildNumber"), QStringLiteral("19045"));
    EXPECT_TRUE(IsWindows10());
    EXPECT_EQ(GetWindowsVersionCode(), 10);
    reg.writeString(QStringLiteral("CurrentBuildNumber"), QStringLiteral("abc"));
    EXPECT_FALSE(IsWindows10());
}

TEST(SystemTools, FileSizeAndVersion)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("none"));
    EXPECT_EQ(GetFileSizeInt(missing), -1);
    EXPECT_EQ(GetFileVersionText(missing), QString());
    EXPECT_FALSE(GetExeBaseName().isEmpty());

    // A sparse file just above 4 GB: its size must not be cut to 32 bits.
    const QString big = dir.filePath(QStringLiteral("big.bin"));
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Cut to 32 bits, this size would read as 10.
    const qint64 size = (qint64(1) << 32) + 10;
    if (!f.resize(size))
        GTEST_SKIP() << "no sparse files here";
    f.close();
    EXPECT_EQ(GetFileSizeInt(big), size);
}

TEST(SystemTools, ResizeJPEGFile)
{
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("in.jpg"));
    const QString dst = dir.filePath(QStringLiteral("out.jpg"));
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(src, "JPEG"));
    ResizeJPEGFile(src, dst, 100);
    const QImage out(dst);
    // The width shrinks from 400 to 100, a factor of 4, and the height must follow from 200 to 50.
    EXPECT_EQ(out.size(), QSize(100, 50));
    EXPECT_THROW(ResizeJPEGFile(dir.filePath(QStringLiteral("missing.jpg")), dst, 100), std::runtime_error);
    EXPECT_THROW(LoadJPEGResource(QStringLiteral("NOPE")), std::runtime_error);
}

TEST(SystemTools, ProgramVersionComesFromTheBuild)
{
    // Four numbers, so that the title reads "Tolvar 0.1.0.0(RG..)" and never "Tolvar (RG..)".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(ProgramVersion).hasMatch())
        << ProgramVersion.toStdString();
}
