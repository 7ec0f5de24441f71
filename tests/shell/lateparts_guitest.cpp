// The parts on sound, speech and CD burning come from libtolvar_media.so, loaded at their first use: the
// real program's start must not load it, and once asked it must give every part (its references resolve
// into the program, which a test program linking the parts itself would not show).
#include "support/Eventually.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

// The detail of the first logged line of that event ("<event> <ns> <detail>"), or null when none.
QString latePartsLogged(const QString &log, const char *event)
{
    QFile f(log);
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith(QByteArray(event) + ' '))
            {
                const QString detail = QString::fromUtf8(line).section(QLatin1Char(' '), 2);
                return detail.isNull() ? QStringLiteral("") : detail;
            }
    return {};
}

TEST(LatePartsStart, ModuleLoadsAtFirstUseWithEveryPart)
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
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tolvar"), {});
    ASSERT_TRUE(program.waitForStarted(10000));

    // Not loaded when the list has painted.
    EXPECT_EVENTUALLY_WITH_TIMEOUT(!latePartsLogged(log, "late-parts").isNull() || program.state() == QProcess::NotRunning,
                                   60000);
    EXPECT_EQ(latePartsLogged(log, "late-parts"), QStringLiteral("unloaded"));
    program.write("parts\n");
    EXPECT_EVENTUALLY_WITH_TIMEOUT(!latePartsLogged(log, "parts").isNull() || program.state() == QProcess::NotRunning, 30000);
    EXPECT_EQ(latePartsLogged(log, "parts"), QStringLiteral("CdBurnBackend SystemSpeechEngine PlaySoundEffect"));

    ::kill(pid_t(program.processId()), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
}

} // namespace
