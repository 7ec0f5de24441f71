// Program files and folders under umask 022, their modes read with lstat: made 0600 and 0700, found
// wider and narrowed, never widened, and never reached through a link or opened when not a regular file.
#include "platform/PrivateFiles.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace Platform;

namespace {

// Uses lstat, so a link reports its own mode and not its target's. The mask drops the file type
// and keeps the permission, set-id and sticky bits; a missing path gives -1, which no real mode
// equals.
int modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// chmod sets the bits exactly, whatever the umask, but it follows links, so pass real files and
// folders only. A failed ASSERT leaves just this helper: the calling test is marked failed and
// runs on.
void setMode(const QString &path, int mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
}

class PrivateFiles : public ::testing::Test
{
protected:
    // The umask belongs to the whole process, so TearDown must put the old one back. Under 022 a
    // plainly created file gets 0666 & ~022 = 0644 and a folder 0755, so 0600 and 0700 in the
    // tests do not come about by themselves.
    void SetUp() override { before = ::umask(022); }
    void TearDown() override { ::umask(before); }
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir;
    mode_t before = 0;
};

} // namespace

TEST_F(PrivateFiles, FilesAreMadeAndNarrowedToTheUserButNeverWidened)
{
    // The checks after the loop reuse the files that open-append and new-only leave behind, so
    // those rows must stay.
    const struct {
        const char *name;
        int before; // -1: not there
        QIODevice::OpenMode mode;
        int after;
    } cases[] = {
        {"new-write", -1, QIODevice::WriteOnly, 0600},
        {"new-append", -1, QIODevice::WriteOnly | QIODevice::Append, 0600},
        {"new-only", -1, QIODevice::WriteOnly | QIODevice::NewOnly, 0600},
        {"open-append", 0644, QIODevice::WriteOnly | QIODevice::Append, 0600},
        {"open-read", 0664, QIODevice::ReadOnly, 0600},
        {"owner-read-only", 0400, QIODevice::ReadOnly, 0400},
    };
    for (const auto &c : cases) {
        if (c.before >= 0) {
            QFile f(path(c.name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("alt\n");
            f.close();
            // Set only after the content is written and the file closed: with 0400 in place an
            // ordinary user could not open it for writing.
            setMode(path(c.name), c.before);
        }
        QFile file(path(c.name));
        ASSERT_TRUE(openPrivateFile(file, c.mode)) << c.name;
        EXPECT_EQ(file.fileName(), path(c.name)) << "the writers rename and remove it by its name";
        if (c.mode & QIODevice::WriteOnly) {
            EXPECT_EQ(file.write("neu\n"), 4) << c.name;
        }
        file.close();
        EXPECT_EQ(modeOf(path(c.name)), c.after) << c.name;
    }
    // Appending keeps what was there, writing alone starts afresh, as QFile does.
    QFile appended(path("open-append"));
    // The seed and the one write in the loop give 4 + 4 bytes; a truncating open would leave only
    // the second four.
    ASSERT_TRUE(appended.open(QIODevice::ReadOnly));
    EXPECT_EQ(appended.readAll(), QByteArray("alt\nneu\n"));
    QFile existing(path("new-only"));
    EXPECT_FALSE(openPrivateFile(existing, QIODevice::WriteOnly | QIODevice::NewOnly)) << "NewOnly on an existing file";
}

TEST_F(PrivateFiles, ALinkOrAFifoInTheFilesPlaceIsRefused)
{
    const QString target = path("elsewhere");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Wide on purpose: had the open gone through the link and narrowed the target, its mode would
    // read 0600.
    setMode(target, 0644);
    ASSERT_TRUE(QFile::link(target, path("link")));
    QFile viaLink(path("link"));
    EXPECT_FALSE(openPrivateFile(viaLink, QIODevice::WriteOnly | QIODevice::Append));
    EXPECT_EQ(modeOf(target), 0644) << "the link's target is left as it was";
    EXPECT_EQ(QFileInfo(target).size(), 0);

    // Opening a FIFO for reading normally waits until a writer comes, so a regression here hangs
    // the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    QFile fifo(path("fifo"));
    QString why;
    EXPECT_FALSE(openPrivateFile(fifo, QIODevice::ReadOnly, &why)) << "a FIFO with no writer must neither block nor open";
    EXPECT_FALSE(why.isEmpty());
}

TEST_F(PrivateFiles, FoldersAreMadePrivateAndATreeIsTightenedWithoutFollowingLinks)
{
    // Made: every missing level 0700; one that was there keeps its rights (the user may have chosen it).
    const QString chosen = path("gewählt");
    ASSERT_TRUE(QDir().mkpath(chosen));
    setMode(chosen, 0755);
    ASSERT_TRUE(makePrivateFolder(chosen + QStringLiteral("/a/b")));
    EXPECT_EQ(modeOf(chosen), 0755);
    EXPECT_EQ(modeOf(chosen + QStringLiteral("/a")), 0700);
    EXPECT_EQ(modeOf(chosen + QStringLiteral("/a/b")), 0700);
    EXPECT_TRUE(makePrivateFolder(chosen + QStringLiteral("/a/b"))) << "already there";

    // Tightened: what an earlier version left open is closed, nothing is opened, a link is not followed.
    const QString root = path("Mails");
    const QString outside = path("fremd");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Archiv")));
    ASSERT_TRUE(QDir().mkpath(outside));
    for (const QString &file : {root + QStringLiteral("/Posteingang.ms1"), root + QStringLiteral("/Archiv/Alt.mbx"),
                                root + QStringLiteral("/nur-lesen.txt"), outside + QStringLiteral("/fremd.txt")}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Each expected result is the old mode masked with 0700 for a folder or 0600 for a file: 0775
    // becomes 0700, 0666 becomes 0600, and 0400 stays 0400.
    setMode(root, 0755);
    setMode(root + QStringLiteral("/Archiv"), 0775);
    setMode(root + QStringLiteral("/Posteingang.ms1"), 0644);
    setMode(root + QStringLiteral("/Archiv/Alt.mbx"), 0666);
    setMode(root + QStringLiteral("/nur-lesen.txt"), 0400);
    setMode(outside, 0755);
    setMode(outside + QStringLiteral("/fremd.txt"), 0644);
    // One link to a folder and one to a file, since descending and narrowing could each follow a
    // link. Followed, the targets would turn 0700 and 0600.
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/verweis")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/fremd.txt"), root + QStringLiteral("/verweis.txt")));

    tightenFolderTree(root);
    EXPECT_EQ(modeOf(root), 0700);
    EXPECT_EQ(modeOf(root + QStringLiteral("/Archiv")), 0700);
    EXPECT_EQ(modeOf(root + QStringLiteral("/Posteingang.ms1")), 0600);
    EXPECT_EQ(modeOf(root + QStringLiteral("/Archiv/Alt.mbx")), 0600);
    EXPECT_EQ(modeOf(root + QStringLiteral("/nur-lesen.txt")), 0400) << "never widened";
    EXPECT_EQ(modeOf(outside), 0755) << "a link is not followed";
    EXPECT_EQ(modeOf(outside + QStringLiteral("/fremd.txt")), 0644) << "a link is not followed";

    // A link given as the root is not followed either.
    tightenFolderTree(root + QStringLiteral("/verweis"));
    EXPECT_EQ(modeOf(outside), 0755);

    // A file with two names: narrowed when both lie below the folder (a file and its numbered copy), left
    // as it is when the other name lies elsewhere.
    for (const QString &file : {root + QStringLiteral("/Options9.ini"), outside + QStringLiteral("/zweiter.txt")}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        setMode(file, 0644);
    }
    // Hard links: both names share one inode and so one mode. This file and zweiter.txt each have
    // a link count of 2, so the count alone cannot tell the two cases apart; what matters is
    // whether the second name lies in the tree too.
    ASSERT_EQ(::link(QFile::encodeName(root + QStringLiteral("/Options9.ini")).constData(),
                     QFile::encodeName(root + QStringLiteral("/Archiv/Options9(1).ini")).constData()),
              0);
    ASSERT_EQ(::link(QFile::encodeName(outside + QStringLiteral("/zweiter.txt")).constData(),
                     QFile::encodeName(root + QStringLiteral("/zweiter.txt")).constData()),
              0);
    tightenFolderTree(root);
    EXPECT_EQ(modeOf(root + QStringLiteral("/Options9.ini")), 0600);
    EXPECT_EQ(modeOf(outside + QStringLiteral("/zweiter.txt")), 0644) << "the name outside keeps its rights";
}
