// The real program's start: the browser parts come from their module after the list has painted (sound,
// speech and CD burning from theirs at first use); the first message is shown at once by the interim text
// view, and by the browser preview once it is up.
// The program runs in a data and runtime folder of its own, with its timing log switched on.
#include "support/TestTime.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

QString programFile()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tolvar");
}

// The events of the log in their order ("<event> <ns> [detail]" lines).
QStringList loggedEvents(const QString &log)
{
    QFile f(log);
    QStringList events;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.isEmpty())
                events << QString::fromUtf8(line.left(line.indexOf(' ')));
    return events;
}

// Starts the built program in a data, runtime and settings folder of its own under dir, offscreen, with
// its timing log switched on (dir/timing.log) and its standard input open for commands.
bool startRealProgram(const QTemporaryDir &dir, QProcess &program)
{
    for (const char *sub : {"data", "run", "config", "cache"})
        if (!QDir(dir.path()).mkpath(QString::fromLatin1(sub)))
            return false;
    QFile::setPermissions(dir.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TOLVAR_DATA_DIR"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("TOLVAR_TIMING_LOG"), dir.filePath(QStringLiteral("timing.log")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(programFile(), {});
    return program.waitForStarted(scaledMs(10000));
}

// The detail of the first logged line of that event ("<event> <ns> <detail>"), or null when none.
QString loggedDetail(const QString &log, const char *event)
{
    QFile f(log);
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith(QByteArray(event) + ' ')) {
                const QString detail = QString::fromUtf8(line).section(QLatin1Char(' '), 2);
                return detail.isNull() ? QStringLiteral("") : detail;
            }
    return {};
}

TEST(WebModuleStart, EngineLibrariesAreNotLinkedIntoTheProgram)
{
    // The dynamic section names what the loader maps before main(): the engine must not be among it.
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), programFile()});
    ASSERT_TRUE(finishProcess(readelf, {}, 30000));
    const QByteArray dynamic = readelf.readAllStandardOutput();
    ASSERT_TRUE(dynamic.contains("libQt6Widgets")) << dynamic.constData();
    // Nor sound, speech and CD burning: they come with libtolvar_media.so when first used.
    for (const char *late : {"WebEngine", "libQt6Quick", "libQt6Multimedia", "libQt6TextToSpeech", "libburn", "libisofs"})
        EXPECT_FALSE(dynamic.contains(late)) << late << "\n" << dynamic.constData();
    for (const char *module : {"/libtolvar_web.so", "/libtolvar_media.so"})
        EXPECT_TRUE(QFile::exists(QCoreApplication::applicationDirPath() + QLatin1String(module))) << module;
}

TEST(WebModuleStart, FirstStartShowsTheGreetingInThePreviewAfterTheListPainted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess program;
    ASSERT_TRUE(startRealProgram(dir, program));
    const QString log = dir.filePath(QStringLiteral("timing.log"));

    // A new user's inbox holds the greeting: the interim text view shows it at once, the browser preview
    // takes over once the engine is up.
    EXPECT_EVENTUALLY_WITH_TIMEOUT(loggedEvents(log).contains(QStringLiteral("preview-engine"))
                                       || program.state() == QProcess::NotRunning,
                                   90000);
    const QStringList events = loggedEvents(log);
    EXPECT_EQ(program.state(), QProcess::Running) << events.join(QLatin1Char(' ')).toStdString();
    const qsizetype painted = events.indexOf(QStringLiteral("list-painted"));
    const qsizetype loaded = events.indexOf(QStringLiteral("web-loaded"));
    const qsizetype started = events.indexOf(QStringLiteral("engine-started"));
    const qsizetype preview = events.indexOf(QStringLiteral("preview-painted"));
    const qsizetype engine = events.indexOf(QStringLiteral("preview-engine"));
    ASSERT_GE(painted, 0) << events.join(QLatin1Char(' ')).toStdString();
    EXPECT_GT(loaded, painted);
    EXPECT_GT(started, loaded);
    EXPECT_GT(preview, painted) << events.join(QLatin1Char(' ')).toStdString();
    EXPECT_GT(engine, started);
    EXPECT_GT(engine, preview);

    program.terminate(); // SIGTERM, and nothing once the program has ended (its number may be another's)
    EXPECT_TRUE(finishProcess(program, {}, 30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
}

// Sound, speech and CD burning come from libtolvar_media.so, loaded at their first use: the start must
// not load it, and once asked it must give every part (its references resolve into the program, which a
// test program linking the parts itself would not show).
TEST(LatePartsStart, ModuleLoadsAtFirstUseWithEveryPart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess program;
    ASSERT_TRUE(startRealProgram(dir, program));
    const QString log = dir.filePath(QStringLiteral("timing.log"));

    // Not loaded when the list has painted.
    EXPECT_EVENTUALLY_WITH_TIMEOUT(!loggedDetail(log, "late-parts").isNull() || program.state() == QProcess::NotRunning,
                                   60000);
    EXPECT_EQ(loggedDetail(log, "late-parts"), QStringLiteral("unloaded"));
    program.write("parts\n");
    EXPECT_EVENTUALLY_WITH_TIMEOUT(!loggedDetail(log, "parts").isNull() || program.state() == QProcess::NotRunning, 30000);
    EXPECT_EQ(loggedDetail(log, "parts"), QStringLiteral("CdBurnBackend SystemSpeechEngine PlaySoundEffect"));

    program.terminate(); // SIGTERM, and nothing once the program has ended (its number may be another's)
    EXPECT_TRUE(finishProcess(program, {}, 30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
}

} // namespace
