/*
 * Checks the file helpers against real files in temporary folders: numbered backup copies, unique
 * and temporary names, copying, moving and deleting, autostart entries and the start of other
 * programs. Each test builds its files with writeFile, calls a helper, then looks at the disk
 * through readFile or QFile::exists, so results are judged by what is on disk as well as by return
 * values. Helpers that may ask or warn run under a DialogRecorder, which answers in place of a
 * user. Many steps rest on files left by the step before, so the order inside a test matters.
 */
#include "support/TestTime.h"
#include "core/FileTools.h"
#include "core/uToolsCompStyle.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

namespace {

// WriteOnly empties an existing file first, so a second call replaces the content. The QFile
// destructor flushes and closes, so the bytes are on disk when this returns. The function must
// return void because ASSERT_TRUE leaves it with a plain return; a failed open is reported but
// does not stop the calling test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The marker text keeps a file that cannot be opened apart from an empty one, which gives an empty
// array.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Records every dialog asked and answers with a fixed result.
struct DialogRecorder {
    QList<DialogQuestion> asked;
    // Read when the question arrives, not when the hook is set, so a test can change the answer
    // between two calls.
    int result = mrYes;
    DialogRecorder()
    {
        // The lambda holds a pointer to this recorder, so the hook is valid only while the
        // recorder lives at the same address.
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            asked << q;
            return DialogAnswer{result, false, QString()};
        });
    }
    // Without this reset the next dialog in a later test would write into a destroyed list.
    ~DialogRecorder() { NkDlg::setTestHook(nullptr); }
};

} // namespace

TEST(FileTools, NumberedNames)
{
    EXPECT_EQ(NumberedNameFormat, QStringLiteral("%s(%d)%s"));
    EXPECT_EQ(NumberedFileName(QStringLiteral("/a/Folder7.xml"), 3), QStringLiteral("/a/Folder7(3).xml"));
    // Without an extension the number simply goes to the end.
    EXPECT_EQ(NumberedFileName(QStringLiteral("x"), 1), QStringLiteral("x(1)"));
    EXPECT_EQ(NumberedFileName(QStringLiteral("/a.b/x"), 2), QStringLiteral("/a.b/x(2)")); // dot in the folder
    EXPECT_EQ(NumberedFileName(QStringLiteral("mail.tar.xml"), 2), QStringLiteral("mail.tar(2).xml"));
    // Percent signs in the path are part of the name, never places to fill.
    EXPECT_EQ(NumberedFileName(QStringLiteral("u/100%3/Folder7.xml"), 1), QStringLiteral("u/100%3/Folder7(1).xml"));
    // A path passed through QString::arg as a pattern would have its own %1, %2 and %3 filled in.
    // Here they survive, and only "(4)" is added before the last dot.
    EXPECT_EQ(NumberedFileName(QStringLiteral("u/%2%1/x%3.txt"), 4), QStringLiteral("u/%2%1/x%3(4).txt"));
}

TEST(FileTools, RotateAndDeleteNumberedCopies)
{
    QTemporaryDir dir;
    const QString x = dir.filePath(QStringLiteral("x.xml"));
    writeFile(x, "0");
    writeFile(NumberedFileName(x, 1), "1");
    writeFile(NumberedFileName(x, 2), "2");
    // Works from the highest number down: copy 2 goes to 3, copy 1 to 2, and x itself to 1. The
    // other order would overwrite "1" and "2" before they were passed on.
    RotateNumberedFiles(x, 2);
    EXPECT_EQ(readFile(x), "0");
    EXPECT_EQ(readFile(NumberedFileName(x, 1)), "0"); // the newest copy
    EXPECT_EQ(readFile(NumberedFileName(x, 2)), "1");
    // The limit of 2 names the highest copy that is moved up, so a copy 3 still comes into being.
    EXPECT_EQ(readFile(NumberedFileName(x, 3)), "2");
    // Removes copies 1 to 2 and leaves both the base file and copy 3 alone.
    DeleteNumberedFiles(x, 2);
    EXPECT_FALSE(QFile::exists(NumberedFileName(x, 1)));
    EXPECT_FALSE(QFile::exists(NumberedFileName(x, 2)));
    EXPECT_TRUE(QFile::exists(NumberedFileName(x, 3)));
    EXPECT_TRUE(QFile::exists(x));

    // A gap: copy 1 missing, copy 2 present.
    const QString y = dir.filePath(QStringLiteral("y.dat"));
    writeFile(y, "new");
    writeFile(NumberedFileName(y, 2), "old");
    RotateNumberedFiles(y, 2);
    EXPECT_EQ(readFile(NumberedFileName(y, 1)), "new");
    EXPECT_EQ(readFile(NumberedFileName(y, 2)), "old"); // copy 2 was not overwritten by a missing copy 1
    // Copy 2 is still there after going to 3, so a rotation copies files and does not rename them.
    EXPECT_EQ(readFile(NumberedFileName(y, 3)), "old");
}

TEST(FileTools, UniqueFileNames)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.txt"));
    EXPECT_EQ(UniqueFileName(a), a);
    writeFile(a, "");
    writeFile(dir.filePath(QStringLiteral("a(1).txt")), "");
    // "a.txt" and "a(1).txt" are taken, so counting stops at 2, the first free number.
    EXPECT_EQ(UniqueFileName(a), dir.filePath(QStringLiteral("a(2).txt")));
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    // A folder occupies a name just as a file does.
    EXPECT_EQ(UniqueFileName(dir.filePath(QStringLiteral("sub"))), dir.filePath(QStringLiteral("sub(1)")));
}

TEST(FileTools, TextHelpers)
{
    // The last argument is the number of cuts, so the result has one item more. With 1 cut, the
    // second item keeps its delimiter: "b;c".
    EXPECT_EQ(SplitAtDelimiters(QStringLiteral("a;b;c"), QStringLiteral(";"), 1),
              (QStringList{QStringLiteral("a"), QStringLiteral("b;c")}));
    // Each character of the delimiter text cuts by itself. Five cuts call for six items; the text
    // yields three, and empty ones fill the rest, so callers can index up to the limit.
    EXPECT_EQ(SplitAtDelimiters(QStringLiteral("a;b,c"), QStringLiteral(";,"), 5),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), {}, {}, {}}));
    // Empty input is the exception to the padding: the list has no items, so its size must be
    // checked before indexing.
    EXPECT_TRUE(SplitAtDelimiters(QString(), QStringLiteral(";"), 2).isEmpty());
    EXPECT_EQ(PowerBroadcastText(99), QStringLiteral("Unknown Message \"99\""));
    // 536 is 0x218, the Windows message number of WM_POWERBROADCAST.
    EXPECT_EQ(PowerBroadcastText(536), QStringLiteral("WM_POWERBROADCAST"));
    EXPECT_EQ(BoolToText(true), QStringLiteral("true"));
    const QString guid = NewGuidText();
    // 32 hex digits, 4 hyphens and 2 braces make 38 characters.
    EXPECT_EQ(guid.size(), 38);
    EXPECT_TRUE(guid.startsWith(u'{') && guid.endsWith(u'}'));
    EXPECT_NE(guid, NewGuidText());
    // The position counts: a question mark passes as the last character but fails in the middle of
    // the name.
    EXPECT_TRUE(FileNameCharsValid(QStringLiteral("abc?")));
    EXPECT_FALSE(FileNameCharsValid(QStringLiteral("a?c")));
    EXPECT_TRUE(FileNameCharsValid(QStringLiteral("/x:y/abc"))); // only the name part counts
    EXPECT_TRUE(IsImageFile(QStringLiteral("Bild.JPEG")));
    EXPECT_TRUE(IsImageFile(QStringLiteral("bild.jpegx"))); // only the first five characters count
    // The first five characters are ".gifs", which is not a known extension, while ".jpegx" is cut
    // to ".jpeg" and passes.
    EXPECT_FALSE(IsImageFile(QStringLiteral("bild.gifs")));
    // A bare "jpg" has no dot and therefore no extension.
    EXPECT_FALSE(IsImageFile(QStringLiteral("jpg")));
}

TEST(FileTools, ContentTypes)
{
    // No file is created in this test, so the type has to come from the name alone. Unknown and
    // absent extensions share the general binary type, and case does not matter.
    EXPECT_EQ(GetContentTypeOfFile(QStringLiteral("datei.xyzunbekannt")), QStringLiteral("application/octet-stream"));
    EXPECT_EQ(GetContentTypeOfFile(QStringLiteral("ohne")), QStringLiteral("application/octet-stream"));
    EXPECT_EQ(GetContentTypeOfFile(QStringLiteral("/x/Bild.PNG")), QStringLiteral("image/png"));
    EXPECT_EQ(GetContentTypeOfFile(QStringLiteral("brief.pdf")), QStringLiteral("application/pdf"));
}

TEST(FileTools, TempNamesStayInThePrivateFolder)
{
    const QString dir = GetTempDir();
    ASSERT_FALSE(dir.isEmpty());
    // The trailing slash is part of the result, so callers can append a file name directly.
    EXPECT_EQ(dir, Platform::privateTempFolder() + u'/');
    const QString a = GetTempFileNameExt(QStringLiteral("eml"));
    const QString b = GetTempFileNameExt(QStringLiteral("eml"));
    EXPECT_NE(a, b); // two calls in one millisecond still differ
    EXPECT_TRUE(a.startsWith(dir + QStringLiteral("Tlv")));
    EXPECT_TRUE(a.endsWith(QStringLiteral(".eml")));
    // GetTempFileNameExt only makes up a name; NewTempFileName below also creates the file.
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_TRUE(GetTempFileNameExt().endsWith(QStringLiteral(".tmp")));
    // Skips the three letters "Tlv"; what remains must be at least eight characters long, with no
    // lower-case letters.
    const QString hex = QFileInfo(a).completeBaseName().mid(3);
    EXPECT_GE(hex.size(), 8);
    EXPECT_EQ(hex, hex.toUpper());

    const QString made = NewTempFileName(QStringLiteral("Tlvxyz"));
    EXPECT_TRUE(QFileInfo(made).isFile());
    EXPECT_TRUE(QFileInfo(made).fileName().startsWith(QStringLiteral("Tlv")));
    EXPECT_TRUE(made.startsWith(dir));
    QTemporaryDir own;
    // A folder given as second argument takes the place of the private one.
    const QString inOwn = NewTempFileName(QStringLiteral("Tlv"), own.path());
    EXPECT_TRUE(QFileInfo(inOwn).isFile());
    EXPECT_EQ(QFileInfo(inOwn).absolutePath(), QFileInfo(own.path()).absoluteFilePath());
}

TEST(FileTools, FileFacts)
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("f.txt"));
    // A missing file also reports 0, so the size cannot tell it from an empty file.
    EXPECT_EQ(GetFileSize(f), 0);
    EXPECT_TRUE(IsFileLocked(f)); // cannot be opened: missing
    // An empty path counts as not locked, unlike a path that names a missing file.
    EXPECT_FALSE(IsFileLocked(QString()));
    writeFile(f, "hello");
    EXPECT_EQ(GetFileSize(f), 5);
    EXPECT_FALSE(IsFileLocked(f));
    EXPECT_TRUE(IsDirectory(dir.path()));
    EXPECT_FALSE(IsDirectory(f));
    // File times come in steps of two seconds, so an odd second never appears.
    EXPECT_EQ(GetFileDateTime(f).time().second() % 2, 0);
    // A missing file gets the current time. Two seconds of tolerance cover the rounding and the
    // time between the two calls.
    EXPECT_LE(qAbs(GetFileDateTime(dir.filePath(QStringLiteral("none"))).secsTo(QDateTime::currentDateTime())), 2);
    EXPECT_EQ(ReadUTF8File(f), QStringLiteral("hello"));

    const QString big = dir.filePath(QStringLiteral("big"));
    QFile b(big);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    // One byte more than 4 GiB: a size cut to 32 bits would come out as 1. If the file system
    // refuses such a length, the check is skipped.
    if (b.resize((qint64(1) << 32) + 1)) {
        b.close();
        EXPECT_EQ(GetFileSize(big), (qint64(1) << 32) + 1);
    }

    const QString copy = dir.filePath(QStringLiteral("copy.txt"));
    EXPECT_TRUE(CopyFileChecked(f, copy, true));
    // The copy now exists, and true as last argument forbids replacing it. With false it is
    // overwritten, but a missing source throws in either case.
    EXPECT_THROW(CopyFileChecked(f, copy, true), std::runtime_error);
    EXPECT_TRUE(CopyFileChecked(f, copy, false));
    EXPECT_THROW(CopyFileChecked(dir.filePath(QStringLiteral("none")), copy, false), std::runtime_error);
}

TEST(FileTools, AutostartEntryComesAndGoes)
{
    QTemporaryDir config;
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    // Must come before the first SetAutostart, so that the entry lands in the temporary folder and
    // not in the autostart folder of the user running the tests.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QString program = QStringLiteral("/opt/Tolvar Mail/tolvar$1");
    ASSERT_TRUE(SetAutostart(program, QStringLiteral("Tolvar 9"), true));
    // The space becomes a hyphen in the file name only; the Name line keeps "Tolvar 9" as given.
    const QString entry = config.path() + QStringLiteral("/autostart/Tolvar-9.desktop");
    EXPECT_EQ(AutostartFile(QStringLiteral("Tolvar 9")), entry);
    const QByteArray text = readFile(entry);
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nName=Tolvar 9\n"));
    // The space in the path calls for quotes. Inside them a desktop entry escapes the dollar sign
    // with a backslash, and that backslash is doubled again as part of a string value, so the file
    // holds two backslashes before "$1".
    EXPECT_TRUE(text.contains("\nExec=\"/opt/Tolvar Mail/tolvar\\\\$1\"\n")) << text.constData();
    ASSERT_TRUE(SetAutostart(program, QStringLiteral("Tolvar 9"), false));
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_TRUE(SetAutostart(program, QStringLiteral("Tolvar 9"), false)); // off twice is fine
    // A name cannot lead out of the autostart folder.
    EXPECT_TRUE(AutostartFile(QStringLiteral("../../x")).startsWith(config.path() + QStringLiteral("/autostart/")));
    qputenv("XDG_CONFIG_HOME", previous);
}

TEST(FileTools, DiskSpaceWarning)
{
    DialogRecorder dialogs;
    QTemporaryDir dir;
    CheckDiskSpace(0, dir.path());
    EXPECT_TRUE(dialogs.asked.isEmpty());
    // No volume has this much room, so the warning is certain on any machine. The path names a
    // file that was never created.
    CheckDiskSpace(std::numeric_limits<qint64>::max(), dir.filePath(QStringLiteral("Options9.ini")));
    // ASSERT, not EXPECT, because the next line indexes the list.
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].text, QStringLiteral("Der freie Plattenspeicher ist sehr klein."));
}

TEST(FileTools, FolderOperations)
{
    DialogRecorder dialogs;
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src"));
    QDir().mkpath(src + QStringLiteral("/inner"));
    writeFile(src + QStringLiteral("/inner/a.txt"), "a");

    // The target comes before the source in the argument list. A missing source gives false.
    EXPECT_FALSE(ShellFileOperation(QStringLiteral("COPY"), false, true, dir.filePath(QStringLiteral("t")),
                                    dir.filePath(QStringLiteral("missing")), false, true));
    // The operation word is matched without regard to case. As the target does not exist yet, it
    // becomes the copy itself: src/inner/a.txt turns into copy/inner/a.txt.
    EXPECT_TRUE(ShellFileOperation(QStringLiteral("copy"), false, true, dir.filePath(QStringLiteral("copy")), src, false, true));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("copy/inner/a.txt"))), "a");
    // Into an existing folder, and with rename on collision a second time.
    QDir().mkpath(dir.filePath(QStringLiteral("into")));
    EXPECT_TRUE(ShellFileOperation(QStringLiteral("COPY"), true, true, dir.filePath(QStringLiteral("into")), src, false, true));
    // The existing folder receives "src" inside it, so the second run meets a taken name and makes
    // "src(1)".
    EXPECT_TRUE(ShellFileOperation(QStringLiteral("COPY"), true, true, dir.filePath(QStringLiteral("into")), src, false, true));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("into/src/inner/a.txt"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("into/src(1)/inner/a.txt"))));
    // Never into itself.
    EXPECT_FALSE(ShellFileOperation(QStringLiteral("COPY"), false, true, src + QStringLiteral("/inner"), src, false, true));

    EXPECT_TRUE(ShellFileOperation(QStringLiteral("RENAME"), false, true, dir.filePath(QStringLiteral("renamed")),
                                   dir.filePath(QStringLiteral("copy")), false, true));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("renamed/inner/a.txt"))));
    EXPECT_TRUE(ShellFileOperation(QStringLiteral("MOVE"), false, true, dir.filePath(QStringLiteral("moved")),
                                   dir.filePath(QStringLiteral("renamed")), false, true));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("renamed"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("moved/inner/a.txt"))));

    // Deleting asks first unless told not to, and goes to the trash.
    dialogs.result = mrNo;
    // Answering No gives false and leaves the folder in place, after exactly one question.
    EXPECT_FALSE(ShellFileOperation(QStringLiteral("DELETE"), false, false, QString(), dir.filePath(QStringLiteral("moved")),
                                    false, false));
    EXPECT_EQ(dialogs.asked.size(), 1);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("moved"))));
    EXPECT_FALSE(DeleteFolder(QString()));
    // A trailing slash is accepted, while the empty path above is refused.
    EXPECT_TRUE(DeleteFolder(dir.filePath(QStringLiteral("moved/"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("moved"))));

    // File lists.
    const QString f1 = dir.filePath(QStringLiteral("f1.txt"));
    writeFile(f1, "1");
    QDir().mkpath(dir.filePath(QStringLiteral("target")));
    // Code 2 copies, 1 moves and 3 deletes; 0 means success. The copy has to leave f1 in place for
    // the move after it, which in turn finds an f1.txt already in the target and still succeeds.
    EXPECT_EQ(ShellFileOperationList({f1}, dir.filePath(QStringLiteral("target")), 2), 0);
    EXPECT_EQ(ShellFileOperationList({f1}, dir.filePath(QStringLiteral("target")), 1), 0);
    EXPECT_FALSE(QFile::exists(f1));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("target/f1.txt"))), "1");
    EXPECT_EQ(ShellFileOperationList({dir.filePath(QStringLiteral("target/f1.txt"))}, QString(), 3), 0);
    // f1 was moved away above, so there is nothing to delete and the result is not 0.
    EXPECT_NE(ShellFileOperationList({f1}, QString(), 3), 0);
}

TEST(FileTools, StartProgramPassesArgumentsWithoutAShell)
{
    DialogRecorder dialogs;
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("echo.sh"));
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    // The script writes its first two arguments, joined by a bar, to the file named by the third,
    // which shows exactly what the program received.
    writeFile(script, "#!/bin/sh\nprintf '%s|%s' \"$1\" \"$2\" > \"$3\"\n");
    // A newly written file has no execute right, and without it the script could not be started
    // directly.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A shell would end the command at the semicolon and run "touch", creating the file checked
    // for below.
    const QString hostile = QStringLiteral("a b; touch ") + dir.filePath(QStringLiteral("pwned"));
    // Results from 32 upwards mean the program was started, lower ones that it was not.
    EXPECT_GE(StartProgram(script, QStringList{hostile, QStringLiteral("$HOME"), out}), 32);
    QElapsedTimer t;
    t.start();
    // StartProgram does not wait for the program to end, so the test polls until the output has
    // content or the scaled time limit runs out.
    while (!QFileInfo(out).size() && t.elapsed() < scaledMs(5000))
        QThread::msleep(20);
    EXPECT_EQ(readFile(out), (hostile + QStringLiteral("|$HOME")).toUtf8());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pwned"))));
    EXPECT_TRUE(dialogs.asked.isEmpty());

    // A failed start returns a value below 32 and also shows one warning naming the program.
    EXPECT_LT(StartProgram(dir.filePath(QStringLiteral("missing")), QString()), 32);
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].title, QStringLiteral("Warnung"));
    EXPECT_EQ(dialogs.asked[0].text,
              QStringLiteral("Kann Programm %1 nicht starten.").arg(dir.filePath(QStringLiteral("missing"))));
}
