// Clearing a log while another thread writes to it: every line that is in the file afterwards is
// whole, and nothing written before the last clear comes back.
#include "core/Protocol.h"

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

TEST(ClearLogWhileWriting, LinesStayWholeAndClearedLinesStayGone)
{
    QTemporaryDir dir;
    LogEnvironment env;
    env.filePath = [&dir](const QString &name) { return dir.filePath(name); };
    env.loggingOn = [] { return true; };
    env.shuttingDown = [] { return false; };
    setLogEnvironment(env);

    std::atomic<bool> stop = false;
    std::thread writer([&stop] {
        for (int i = 0; !stop; ++i)
            WriteLog(LogGeneral, QStringLiteral("Test"), QStringLiteral("Zeile %1 Ende").arg(i));
    });
    for (int i = 0; i < 200; ++i) {
        ClearLog(LogGeneral);
        if (i % 20 == 0)
            FlushLogs();
    }
    stop = true;
    writer.join();
    ClearLog(LogGeneral);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Protocol.log"))));

    WriteLog(LogGeneral, QStringLiteral("Test"), QStringLiteral("nach dem Leeren"));
    FreeLogs();
    QFile f(dir.filePath(QStringLiteral("Protocol.log")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("nach dem Leeren"));
    EXPECT_FALSE(text.contains("Zeile")) << text.left(200).toStdString();
    setLogEnvironment({});
}
