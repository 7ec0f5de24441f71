// The default mail program on the desktop: the entry passes desktop-file-validate, xdg-mime names it
// for mailto links and message files, and unregistering gives the earlier handler back. All XDG
// folders are temporary.
#include "support/TestTime.h"
#include "core/CoreTestEnv.h"
#include "platform/IniFile.h"
#include "shell/settings/DefaultMailClient.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Drives the registration as default mail program with the real xdg-mime and
// desktop-file-validate, and the lookup of removable drives with a made-up sysfs tree. XdgFolders
// points the environment at temporary folders, and run() starts the tools as child processes that
// inherit it, so the tools and the code under test read and write the same files. The first test
// is one chain: another handler is set, ours takes over, ours is withdrawn, and each step builds
// on the state the step before left behind.
class XdgFolders
{
public:
    XdgFolders()
    {
        // The desktop variables are cleared as well, because xdg-mime chooses its way of working
        // by the desktop it detects; with them set, the answers would depend on the session the
        // tests run in.
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS",
                                 "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"}) {
            // qgetenv gives a null array for an unset variable and an empty, non-null one for a
            // variable set to nothing; the destructor relies on that difference. The names are
            // string literals, so keeping the bare pointers is enough.
            m_saved.append({name, qgetenv(name)});
            qunsetenv(name);
        }
        qputenv("XDG_DATA_HOME", (m_root.path() + QStringLiteral("/data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_root.path() + QStringLiteral("/config")).toLocal8Bit());
        qputenv("XDG_DATA_DIRS", (m_root.path() + QStringLiteral("/system")).toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", (m_root.path() + QStringLiteral("/sysconfig")).toLocal8Bit());
        // QFile::open creates no missing folders, so the place for the desktop files has to exist
        // before a test writes one there.
        QDir().mkpath(m_root.path() + QStringLiteral("/data/applications"));
        QDir().mkpath(m_root.path() + QStringLiteral("/config"));
    }
    ~XdgFolders()
    {
        // The body runs before the members are destroyed, so the environment is back to its old
        // values before m_root removes the folders it pointed to.
        for (const auto &[name, value] : m_saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    QString path(const QString &relative) const { return m_root.path() + QLatin1Char('/') + relative; }

private:
    QTemporaryDir m_root;
    QList<QPair<const char *, QByteArray>> m_saved;
};

QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess p;
    // Error output is merged into the result, so an empty string means the tool printed nothing on
    // either channel.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    finishProcess(p, {}, 30000);
    if (exitCode)
        *exitCode = p.exitCode();
    // The tools end their answer with a line break; without trimming, a comparison with a bare
    // file name would fail.
    return QString::fromLocal8Bit(p.readAll()).trimmed();
}

} // namespace

TEST(DefaultMailClient, RegisterValidatesAndRestoresTheEarlierHandler)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty())
        GTEST_SKIP() << "xdg-utils or desktop-file-utils missing (scripts/setup.sh installs them)";
    CoreTestEnv env;
    XdgFolders xdg;
    {
        // The inner block closes the file, and so flushes it, before xdg-mime reads it.
        QFile other(xdg.path(QStringLiteral("data/applications/other.desktop")));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("[Desktop Entry]\nType=Application\nName=Other\nExec=other %u\nMimeType=x-scheme-handler/mailto;\n");
    }
    int code = -1;
    run(QStringLiteral("xdg-mime"), {QStringLiteral("default"), QStringLiteral("other.desktop"),
                                     QStringLiteral("x-scheme-handler/mailto")}, &code);
    ASSERT_EQ(code, 0);
    EXPECT_FALSE(IsRegisteredMailClient());

    // xdg-mime takes an entry only when its program exists.
    const QString program = xdg.path(QStringLiteral("bin/tolvar"));
    QDir().mkpath(QFileInfo(program).path());
    {
        QFile exe(program);
        ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
        exe.write("#!/bin/sh\n");
        // The executable bit matters too: a plain file of that name would not count as a program.
        exe.setPermissions(exe.permissions() | QFileDevice::ExeOwner);
    }
    QString error;
    ASSERT_TRUE(RegisterDefaultMailClient(program, &error)) << error.toStdString();
    const QString entry = xdg.path(QStringLiteral("data/applications/tolvar.desktop"));
    ASSERT_EQ(MailClientDesktopFile(), entry);
    QString validation = run(QStringLiteral("desktop-file-validate"), {entry}, &code);
    EXPECT_EQ(code, 0) << validation.toStdString();
    // The validator can print warnings and still exit with 0, so the output is checked besides the
    // exit code.
    EXPECT_TRUE(validation.isEmpty()) << validation.toStdString();
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains(("Exec=" + program + " %u\n").toUtf8())) << text.toStdString();
    EXPECT_TRUE(text.contains("MimeType=x-scheme-handler/mailto;message/rfc822;\n"));
    EXPECT_TRUE(text.contains("Categories=Network;Email;\n"));

    // A program path with blanks, a quote and a percent sign is quoted as the desktop rules ask.
    const QString odd = xdg.path(QStringLiteral("odd.desktop"));
    {
        QFile oddFile(odd);
        ASSERT_TRUE(oddFile.open(QIODevice::WriteOnly));
        oddFile.write(MailClientDesktopEntry(QStringLiteral("/opt/Tol var/\"t%l\"")).toUtf8());
    }
    validation = run(QStringLiteral("desktop-file-validate"), {odd}, &code);
    EXPECT_EQ(code, 0) << validation.toStdString();
    EXPECT_TRUE(validation.isEmpty()) << validation.toStdString();
    // In the file the line reads Exec="/opt/Tol var/\\"t%%l\\"" %u. The blank forces the outer
    // quotes, an inner quote gets a backslash that is doubled again because the value is itself an
    // escaped string, and the percent sign is doubled so that %l is not taken for a field code.
    EXPECT_TRUE(MailClientDesktopEntry(QStringLiteral("/opt/Tol var/\"t%l\""))
                    .contains(QStringLiteral("Exec=\"/opt/Tol var/\\\\\"t%%l\\\\\"\" %u\n")));

    for (const char *type : {"x-scheme-handler/mailto", "message/rfc822"})
        EXPECT_EQ(run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), QString::fromLatin1(type)}),
                  QStringLiteral("tolvar.desktop"))
            << type;
    EXPECT_TRUE(IsRegisteredMailClient());

    // A second registration keeps the handler of before ours, not ours.
    ASSERT_TRUE(RegisterDefaultMailClient(program, &error)) << error.toStdString();

    ASSERT_TRUE(UnregisterMailClient(&error)) << error.toStdString();
    EXPECT_EQ(run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto")}),
              QStringLiteral("other.desktop"));
    // Nothing handled message files before ours, so here the earlier state is no handler at all.
    EXPECT_EQ(run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("message/rfc822")}),
              QString());
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_FALSE(IsRegisteredMailClient());
}

TEST(DefaultMailClient, AMissingXdgMimeIsReportedAndChangesNothing)
{
    CoreTestEnv env;
    XdgFolders xdg;
    SetXdgMimeProgram(xdg.path(QStringLiteral("no-such-xdg-mime")));
    QString error;
    EXPECT_FALSE(RegisterDefaultMailClient(QStringLiteral("/opt/tolvar"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(MailClientDesktopFile()));
    // The program name is not held by env or xdg and would carry over into later tests. The checks
    // above are EXPECTs, which go on after a failure, so this line is still reached.
    SetXdgMimeProgram(QString());
}

// The kernel's word on removable disks, read from a sysfs tree written by hand: a USB stick's partition
// and the stick itself are removable, a fixed disk's partition is not, unknown names are not.
TEST(DefaultMailClient, RemovableDrivesAsSysfsReportsThem)
{
    QTemporaryDir sys;
    auto put = [&sys](const QString &path, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(sys.filePath(path)).path());
        QFile f(sys.filePath(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // Only the whole disks get a "removable" file. The answer for sdb1 has to come from sdb, the
    // folder above it, and that for sda2 from sda.
    put(QStringLiteral("devices/usb/block/sdb/removable"), "1\n");
    put(QStringLiteral("devices/usb/block/sdb/sdb1/partition"), "1\n");
    put(QStringLiteral("devices/pci/block/sda/removable"), "0\n");
    put(QStringLiteral("devices/pci/block/sda/sda2/partition"), "2\n");
    QDir().mkpath(sys.filePath(QStringLiteral("class/block")));
    // As in the real sysfs, class/block holds links by device name, and the parent disk can be
    // found only by following them.
    const QStringList links[] = {{"sdb", "devices/usb/block/sdb"}, {"sdb1", "devices/usb/block/sdb/sdb1"},
                                 {"sda2", "devices/pci/block/sda/sda2"}};
    for (const QStringList &l : links)
        ASSERT_TRUE(QFile::link(sys.filePath(l[1]), sys.filePath(QStringLiteral("class/block/") + l[0])));
    EXPECT_TRUE(IsRemovableBlockDevice(QStringLiteral("sdb1"), sys.path()));
    EXPECT_TRUE(IsRemovableBlockDevice(QStringLiteral("sdb"), sys.path()));
    EXPECT_FALSE(IsRemovableBlockDevice(QStringLiteral("sda2"), sys.path()));
    EXPECT_FALSE(IsRemovableBlockDevice(QStringLiteral("sdc"), sys.path()));
    // Appended to class/block, this name would lead to sdb's real folder, where "removable" holds
    // 1. False shows that a name with path parts is not followed.
    EXPECT_FALSE(IsRemovableBlockDevice(QStringLiteral("../../devices/usb/block/sdb"), sys.path()));
    // The machine's own program folder lies on no removable drive here.
    EXPECT_FALSE(IsOnRemovableDrive(QCoreApplication::applicationFilePath()));
}
