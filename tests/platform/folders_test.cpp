#include "platform/Folders.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>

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
