// Which desktop program opens a file, from desktop files and association lists in XDG folders of the
// test's own (hand-written, as a desktop would install them).
#include "platform/DesktopApps.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv() { m_had ? qputenv(m_name, m_old) : qunsetenv(m_name); }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

TEST(DesktopApps, TypesFindTheirProgramsByDesktopFilesAndLists)
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString system = dir.filePath(QStringLiteral("system"));
    const QString config = dir.filePath(QStringLiteral("config"));
    ScopedEnv h("XDG_DATA_HOME", home.toUtf8());
    ScopedEnv d("XDG_DATA_DIRS", system.toUtf8());
    ScopedEnv c("XDG_CONFIG_HOME", config.toUtf8());
    ScopedEnv cd("XDG_CONFIG_DIRS", dir.filePath(QStringLiteral("noconfig")).toUtf8());
    // The type database of the system, beside programs of the test's own.
    QDir().mkpath(system);
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/share/mime"), system + QStringLiteral("/mime")));
    const QByteArray app = "[Desktop Entry]\nType=Application\nName=X\nExec=x %f\n";
    writeFile(system + QStringLiteral("/applications/texter.desktop"), app + "MimeType=text/plain;\n");
    writeFile(system + QStringLiteral("/applications/viewer.desktop"), app + "MimeType=application/pdf;\n");
    writeFile(home + QStringLiteral("/applications/other.desktop"), app);
    writeFile(system + QStringLiteral("/applications/hidden.desktop"), app + "Hidden=true\nMimeType=image/png;\n");
    writeFile(system + QStringLiteral("/applications/kde/nested.desktop"), app + "MimeType=image/jpeg;\n");
    writeFile(system + QStringLiteral("/applications/bytes.desktop"), app + "MimeType=application/octet-stream;\n");
    writeFile(system + QStringLiteral("/applications/noexec.desktop"),
              "[Desktop Entry]\nType=Application\nName=Y\nMimeType=application/zip;\n");
    writeFile(config + QStringLiteral("/mimeapps.list"),
              "[Default Applications]\napplication/pdf=other.desktop;\ntext/html=missing.desktop;\n"
              "[Removed Associations]\ntext/plain=texter.desktop;\n");
    writeFile(system + QStringLiteral("/applications/mimeapps.list"), "[Added Associations]\ntext/plain=texter.desktop;\n");

    const struct
    {
        const char *name;
        QByteArray content;
        const char *program;
    } cases[] = {
        {"brief.pdf", "%PDF-1.4\n", "other.desktop"},    // the user's default before any program of the type
        {"notiz.txt", "Hallo\n", ""},                   // the user removed the only association
        {"bild.png", "\x89PNG\r\n\x1a\n", ""},           // its only program is hidden
        {"foto.jpg", "\xff\xd8\xff\xe0", "kde-nested.desktop"}, // the id of a desktop file in a sub-folder
        {"archiv.zip", "PK\x03\x04", ""},                // a program without a command line does not count
        {"daten.xyzq", QByteArray("\x00\x01\x02\x03", 4), "bytes.desktop"}, // raw bytes, a raw-byte program
        {"seite.html", "<html></html>", ""},             // a default that is not installed
    };
    for (const auto &t : cases) {
        const QString file = dir.filePath(QString::fromLatin1(t.name));
        writeFile(file, t.content);
        EXPECT_EQ(Platform::DefaultApplicationFor(file), QString::fromLatin1(t.program)) << t.name;
    }
    // A program for raw bytes is no program for a type of its own; a derived type finds its parent's.
    writeFile(system + QStringLiteral("/applications/mimeapps.list"), QByteArray());
    writeFile(config + QStringLiteral("/mimeapps.list"), QByteArray());
    const QString source = dir.filePath(QStringLiteral("quelle.c"));
    writeFile(source, "int main(void) { return 0; }\n");
    EXPECT_EQ(Platform::DefaultApplicationFor(source), QStringLiteral("texter.desktop"));
    QFile::remove(system + QStringLiteral("/applications/texter.desktop"));
    EXPECT_EQ(Platform::DefaultApplicationFor(source), QString());
}

// A program that runs in a terminal opens nothing on a desktop without one, and an entry whose TryExec
// program is missing is not installed: the system's opener would fail on both without a word.
TEST(DesktopApps, TerminalProgramsNeedATerminalAndTryExecItsProgram)
{
    QTemporaryDir dir;
    const QString system = dir.filePath(QStringLiteral("system"));
    const QString bin = dir.filePath(QStringLiteral("bin"));
    ScopedEnv h("XDG_DATA_HOME", dir.filePath(QStringLiteral("home")).toUtf8());
    ScopedEnv d("XDG_DATA_DIRS", system.toUtf8());
    ScopedEnv c("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    ScopedEnv cd("XDG_CONFIG_DIRS", dir.filePath(QStringLiteral("noconfig")).toUtf8());
    ScopedEnv path("PATH", bin.toUtf8());
    ScopedEnv terminal("TERMINAL", QByteArray());
    QDir().mkpath(system);
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/share/mime"), system + QStringLiteral("/mime")));
    const auto program = [&](const char *name) {
        writeFile(bin + QLatin1Char('/') + QLatin1String(name), "#!/bin/sh\n");
        QFile::setPermissions(bin + QLatin1Char('/') + QLatin1String(name), QFile::ReadOwner | QFile::ExeOwner);
    };
    program("vim");
    // As Debian installs vim: a terminal program for plain text.
    writeFile(system + QStringLiteral("/applications/vim.desktop"),
              "[Desktop Entry]\nType=Application\nName=Vim\nTryExec=vim\nExec=vim %F\nTerminal=true\nMimeType=text/plain;\n");
    writeFile(system + QStringLiteral("/applications/gone.desktop"),
              "[Desktop Entry]\nType=Application\nName=Gone\nTryExec=gone-viewer\nExec=gone-viewer %f\nMimeType=application/pdf;\n");
    const QString text = dir.filePath(QStringLiteral("notiz.txt"));
    const QString pdf = dir.filePath(QStringLiteral("brief.pdf"));
    writeFile(text, "Hallo\n");
    writeFile(pdf, "%PDF-1.4\n");

    EXPECT_EQ(Platform::DefaultApplicationFor(text), QString()); // no terminal anywhere
    EXPECT_EQ(Platform::DefaultApplicationFor(pdf), QString());  // its program is not installed
    program("x-terminal-emulator");
    EXPECT_EQ(Platform::DefaultApplicationFor(text), QStringLiteral("vim.desktop"));
    QFile::remove(bin + QStringLiteral("/x-terminal-emulator"));
    {
        ScopedEnv named("TERMINAL", "kitty --single-instance");
        EXPECT_EQ(Platform::DefaultApplicationFor(text), QString());
        program("kitty");
        EXPECT_EQ(Platform::DefaultApplicationFor(text), QStringLiteral("vim.desktop"));
    }
    program("gone-viewer");
    EXPECT_EQ(Platform::DefaultApplicationFor(pdf), QStringLiteral("gone.desktop"));
}
