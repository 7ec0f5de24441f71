#include "platform/Folders.h"
#include "support/TestFolders.h"

#include "support/TestTime.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

using namespace Platform;

TEST(Folders, DataFolderFollowsTheOverride)
{
    ScopedDataFolder data;
    EXPECT_EQ(commonDataFolder(), QDir::cleanPath(data.path()));
    qunsetenv("TOLVAR_DATA_DIR");
    EXPECT_EQ(commonDataFolder(), QDir::cleanPath(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Tolvar")));
}

TEST(Folders, PrivateTempFolderIsClosedToOthers)
{
    const QString dir = privateTempFolder();
    ASSERT_FALSE(dir.isEmpty());
    struct stat st {};
    ASSERT_EQ(lstat(QFile::encodeName(dir).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const QString a = createTempFile(QStringLiteral("x"), QStringLiteral(".eml"));
    const QString b = createTempFile(QStringLiteral("x"), QStringLiteral(".eml"));
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(dir + u'/'));
    EXPECT_TRUE(a.endsWith(QStringLiteral(".eml")));
    EXPECT_EQ(QFileInfo(a).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

TEST(Folders, InsideFolder)
{
    const QString base = privateTempFolder();
    EXPECT_TRUE(isInsideFolder(base + QStringLiteral("/a/b.txt"), base));
    EXPECT_FALSE(isInsideFolder(base + QStringLiteral("/../x"), base));
    EXPECT_FALSE(isInsideFolder(base + QStringLiteral("x/y"), base));
    QDir(base).mkpath(QStringLiteral("sub"));
    QFile::link(QStringLiteral("/etc"), base + QStringLiteral("/sub/out"));
    EXPECT_FALSE(isInsideFolder(base + QStringLiteral("/sub/out/passwd"), base));
}

namespace {
const char *const kTempChildVar = "TOLVAR_TEMPFOLDER_CHILD";
const char *const kNextStartVar = "TOLVAR_TEMPFOLDER_NEXT";

// A run of the program on the temp folder given: it makes a file there, says where, and waits to be
// killed. A next start only takes its own temp folder, says which, and ends.
QProcess *startTempRun(const QString &tmp, bool nextStart = false)
{
    auto *p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kTempChildVar), tmp);
    if (nextStart)
        env.insert(QString::fromLatin1(kNextStartVar), QStringLiteral("1"));
    p->setProcessEnvironment(env);
    p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=Folders.TempRunChild")});
    return p;
}
} // namespace

TEST(Folders, TempRunChild)
{
    const QString tmp = qEnvironmentVariable(kTempChildVar);
    if (tmp.isEmpty())
        GTEST_SKIP() << "started by LeftoversOfAKilledRunGoAtTheNextStart only";
    qputenv("TMPDIR", QFile::encodeName(tmp));
    if (!qEnvironmentVariableIsEmpty(kNextStartVar)) {
        printf("Ordner: %s\n", QFile::encodeName(privateTempFolder()).constData());
        fflush(stdout);
        return;
    }
    const QString file = createTempFile(QStringLiteral("Tlv"), QStringLiteral(".tmp"));
    ASSERT_FALSE(file.isEmpty());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<ipassword>geheim</ipassword>");
    f.close();
    // The spool of an import under way: mail not filed yet.
    QFile spool(QFileInfo(file).absolutePath() + QStringLiteral("/Import0.txt"));
    ASSERT_TRUE(spool.open(QIODevice::WriteOnly));
    spool.write("From: a@example.org\r\n\r\nx\r\n");
    spool.close();
    printf("Datei: %s\n", QFile::encodeName(file).constData());
    fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

// A run killed with its temp files on the disk leaves them to the next start, which removes them (but
// takes over the spool of an import, which it files); the files of a run that still lives stay.
TEST(Folders, LeftoversOfAKilledRunGoAtTheNextStart)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // The line that names the file or folder (gtest writes its own lines before it).
    auto started = [&](QProcess *p, const QByteArray &head = "Datei: ") {
        QString named;
        EXPECT_TRUE(waitScaled(
            [&] {
                while (p->canReadLine()) {
                    const QByteArray line = p->readLine().trimmed();
                    if (line.startsWith(head))
                        named = QFile::decodeName(line.mid(head.size()));
                }
                return !named.isEmpty() || p->state() == QProcess::NotRunning;
            },
            30000, QStringLiteral("the temp folder run to make its file")));
        return named;
    };
    std::unique_ptr<QProcess> killed(startTempRun(tmp.path())), living(startTempRun(tmp.path()));
    const QString killedFile = started(killed.get()), livingFile = started(living.get());
    ASSERT_TRUE(QFileInfo::exists(killedFile));
    ASSERT_TRUE(QFileInfo::exists(livingFile));
    ::kill(pid_t(killed->processId()), SIGKILL);
    ASSERT_TRUE(killed->waitForFinished(int(scaledMs(30000))));
    // A loose file an older version left beside the runs' folders.
    const QString user = QFileInfo(QFileInfo(killedFile).absolutePath()).absolutePath();
    QFile loose(user + QStringLiteral("/Tlv0123456789abcdef.tmp"));
    ASSERT_TRUE(loose.open(QIODevice::WriteOnly));
    loose.close();

    // The next start is a process of its own: this one may have taken its temp folder already.
    std::unique_ptr<QProcess> next(startTempRun(tmp.path(), true));
    const QString own = started(next.get(), "Ordner: ");
    // It may have ended already (waitForFinished then says false).
    ASSERT_TRUE(next->state() == QProcess::NotRunning || next->waitForFinished(int(scaledMs(30000))));
    EXPECT_TRUE(own.startsWith(user + u'/')) << own.toStdString();
    EXPECT_FALSE(QFileInfo::exists(killedFile));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(killedFile).absolutePath()));
    EXPECT_FALSE(loose.exists());
    EXPECT_EQ(QFileInfo(own + QStringLiteral("/Import0.txt")).size(), 26);
    EXPECT_TRUE(QFileInfo::exists(livingFile));
    living->kill();
    living->waitForFinished(int(scaledMs(30000)));
}
