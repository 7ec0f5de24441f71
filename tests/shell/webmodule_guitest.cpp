// The real program's start: the browser parts come from their module after the list has painted; the
// first message is shown at once by the interim text view, and by the browser preview once it is up.
// The program runs in a data and runtime folder of its own, with its timing log switched on.
#include "support/Eventually.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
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

TEST(WebModuleStart, EngineLibrariesAreNotLinkedIntoTheProgram)
{
    // The dynamic section names what the loader maps before main(): the engine must not be among it.
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), programFile()});
    ASSERT_TRUE(readelf.waitForFinished(30000));
    const QByteArray dynamic = readelf.readAllStandardOutput();
    ASSERT_TRUE(dynamic.contains("libQt6Widgets")) << dynamic.constData();
    EXPECT_FALSE(dynamic.contains("WebEngine")) << dynamic.constData();
    EXPECT_FALSE(dynamic.contains("libQt6Quick")) << dynamic.constData();
    EXPECT_TRUE(QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/libtolvar_web.so")));
}

TEST(WebModuleStart, FirstStartShowsTheGreetingInThePreviewAfterTheListPainted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *sub : {"data", "run", "config", "cache"})
        ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromLatin1(sub)));
    QFile::setPermissions(dir.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString log = dir.filePath(QStringLiteral("timing.log"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TOLVAR_DATA_DIR"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("TOLVAR_TIMING_LOG"), log);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(programFile(), {});
    ASSERT_TRUE(program.waitForStarted(10000));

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

    ::kill(pid_t(program.processId()), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
}

} // namespace
