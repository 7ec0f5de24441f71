/*
 * Exercises the checks made before a message's pictures and attachments are shown: which addresses
 * count as web bugs, which extensions and ZIP contents are dangerous, and how the files inside a
 * winmail.dat get their names. Inputs are built at run time, ZIP files through a Python child
 * process and TNEF streams byte by byte, so each test knows exactly what went in. Several
 * functions read global folders or lists, so those tests first point them at a temporary place or
 * initialise the global state.
 */
#include "message/render/DisplayGuards.h"
#include "message/render/MessageAttachments.h"
#include "message/render/TnefReader.h"

#include "MessageFixtures.h"
#include "core/FileTools.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "platform/Folders.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

using namespace fixtures;

namespace {

// A ZIP archive written by Python's zipfile: entries (name, content), no files on disk.
bool writeZip(const QString &path, const QStringList &names)
{
    // With -c, sys.argv[0] is "-c" itself, so the archive path is argv[1] and the entry names
    // start at argv[2]. Passing a ZipInfo instead of adding files keeps a name such as "../../x"
    // exactly as given.
    QStringList args = {QStringLiteral("-c"),
                        QStringLiteral("import sys, zipfile\n"
                                       "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                       "    for n in sys.argv[2:]:\n"
                                       "        z.writestr(zipfile.ZipInfo(n), b'data of ' + n.encode())\n"),
                        path};
    args += names;
    return QProcess::execute(QStringLiteral("/usr/bin/python3"), args) == 0;
}

// Hidden and system files are included so that nothing left behind escapes the comparison. The
// iterator promises no order, hence the sort: two calls on an unchanged folder give equal lists.
QStringList filesBelow(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

// TNEF as the format lays it out: signature, key, then attributes (level, id, length, data, checksum).
QByteArray tnefAttribute(quint8 level, quint32 id, const QByteArray &data)
{
    // One attribute takes 15 bytes plus its data: 1 level, 4 id, 4 length, the data, 2 checksum.
    // The integers are turned to little endian before their raw bytes are appended.
    QByteArray out(1, char(level));
    quint32 v = qToLittleEndian(id);
    out.append(reinterpret_cast<const char *>(&v), 4);
    v = qToLittleEndian(quint32(data.size()));
    out.append(reinterpret_cast<const char *>(&v), 4);
    out += data;
    quint16 sum = 0;
    // The checksum is the byte sum modulo 65536. The cast to uchar matters because a signed char
    // would make 0xff count as -1. The version data 00 00 01 00 sums to 1 and is stored as 01 00.
    for (char c : data)
        sum = quint16(sum + uchar(c));
    sum = qToLittleEndian(sum);
    out.append(reinterpret_cast<const char *>(&sum), 2);
    return out;
}

// Each file takes three level 2 attributes in a fixed order: a 14-byte block, the zero-terminated
// name, then the content. Literals holding zero bytes are given with their length, since they
// would otherwise end at the first zero.
QByteArray tnefStream(const QList<QPair<QByteArray, QByteArray>> &files)
{
    QByteArray out("\x78\x9f\x3e\x22\x00\x00", 6);
    out += tnefAttribute(1, 0x00089006, QByteArray("\x00\x00\x01\x00", 4)); // version
    for (const auto &f : files) {
        out += tnefAttribute(2, 0x00069002, QByteArray("\x01\x00\xff\xff\xff\xff\xff\xff\xff\xff\x00\x00\x00\x00", 14));
        out += tnefAttribute(2, 0x00018010, f.first + QByteArray(1, '\0'));
        out += tnefAttribute(2, 0x0006800F, f.second);
    }
    return out;
}

} // namespace

TEST(DisplayGuards, WebBugAddresses)
{
    // The second value is the expected answer. "pic.JPEG" passes in upper case, but "pic.tiff?x"
    // and "logo.png?v=2" are web bugs although their paths end in a picture extension: a query can
    // carry an identifier.
    const QList<QPair<const char *, bool>> cases = {
        {"http://t.example/pic.gif", false},    {"http://t.example/pic.JPEG", false},
        {"http://t.example/track?id=5", true},  {"http://t.example/open.php", true},
        {"http://t.example/pic.tiff?x", true},  {"cid:part1@x", false},
        {"http://t.example/CID:abc", false},    {"http://t.example/", true},
        // What follows the path only looks like a picture or an inline part.
        {"http://t.example/img/trick.php?x=.png", true}, {"http://t.example/img/trick2.php#.png", true},
        {"http://t.example/img/track3?u=42&ref=cid:x", true}, {"http://t.example/img/logo.png?v=2", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsWebBugAddress(QString::fromLatin1(c.first), true), c.second) << c.first;
    // The same address gives true in the table above, so the second argument alone changes the
    // answer.
    EXPECT_FALSE(IsWebBugAddress(QStringLiteral("http://t.example/track?id=5"), false));
}

TEST(DisplayGuards, WhiteListSurvivesARestart)
{
    // The list's file is located through the global UserBaseFolder, so it is moved to a temporary
    // folder and put back at the end. path() has no trailing slash, therefore one is added.
    QTemporaryDir base;
    const QString savedBase = UserBaseFolder;
    UserBaseFolder = base.path() + u'/';
    ResetWebBugWhiteList();
    EXPECT_FALSE(IsWebBugWhiteListed(QStringLiteral("Anna <anna@example.org>")));
    AddWebBugWhiteList(QStringLiteral("Anna <anna@example.org>"));
    // This is the address already added, now without the display name. The file must still hold
    // one line afterwards, so entries are compared by the bare address.
    AddWebBugWhiteList(QStringLiteral("anna@example.org"));
    ResetWebBugWhiteList(); // as after a new start
    // The reset dropped what was in memory, so a hit here must come from the file. The upper case
    // shows that the comparison ignores case.
    EXPECT_TRUE(IsWebBugWhiteListed(QStringLiteral("ANNA@example.org")));
    QFile file(GetMailFilePath(QStringLiteral("WebBugWhiteList.ini")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("anna@example.org\r\n"));
    UserBaseFolder = savedBase;
    ResetWebBugWhiteList();
}

TEST(DisplayGuards, DangerousExtensions)
{
    ScopedDataFolder data;
    // Extensions are passed with their leading dot. A class id in braces counts as an extension
    // too, and an empty one is harmless.
    for (const char *ext : {".exe", ".EXE", ".Exe", ".scr", ".desktop", ".sh", ".jar", ".AppImage",
                            ".{3050f4d8-98b5-11cf-bb82-00aa00bdce0b}"})
        EXPECT_TRUE(IsDangerousExtension(QString::fromLatin1(ext))) << ext;
    for (const char *ext : {".pdf", ".txt", ".zip", ""})
        EXPECT_FALSE(IsDangerousExtension(QString::fromLatin1(ext))) << ext;

    // A list of its own replaces the built-in one, whatever case it is written in.
    QFile list(GetDataFolder(QStringLiteral("Tolvar"), true) + QStringLiteral("PotVirExt.ini"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("exe=1\r\nPdf=1\r\nnovalue\r\n");
    // Closing writes out the buffered text, so the checks below see the complete list.
    list.close();
    EXPECT_TRUE(IsDangerousExtension(QStringLiteral(".EXE")));
    EXPECT_TRUE(IsDangerousExtension(QStringLiteral(".pdf")));
    // ".scr" was dangerous under the built-in list a few lines earlier; now it is not, because the
    // new list doesn't name it. "novalue" has no "=" and so adds nothing.
    EXPECT_FALSE(IsDangerousExtension(QStringLiteral(".scr")));
    EXPECT_FALSE(IsDangerousExtension(QStringLiteral(".novalue")));
}

TEST(DisplayGuards, ZipEntriesAreListedNotExtracted)
{
    ScopedDataFolder data;
    QTemporaryDir dir;
    // The files are called .bin on disk on purpose: the attachment name in the second argument
    // decides whether the content is examined.
    const QString safe = dir.filePath(QStringLiteral("safe.bin"));
    const QString slip = dir.filePath(QStringLiteral("slip.bin"));
    const QString exe = dir.filePath(QStringLiteral("exe.bin"));
    ASSERT_TRUE(writeZip(safe, {QStringLiteral("docs/a.txt"), QStringLiteral("b.pdf")}));
    ASSERT_TRUE(writeZip(slip, {QStringLiteral("../../x"), QStringLiteral("ok.txt")}));
    ASSERT_TRUE(writeZip(exe, {QStringLiteral("readme.txt"), QStringLiteral("tools/setup.EXE")}));
    const QStringList tempBefore = filesBelow(Platform::privateTempFolder());

    QStringList names;
    ASSERT_TRUE(ListZipEntryNames(slip, names));
    EXPECT_EQ(names, QStringList({QStringLiteral("../../x"), QStringLiteral("ok.txt")}));
    EXPECT_FALSE(CheckZipForDangerous(safe, QStringLiteral("Archiv.ZIP")));
    // Neither entry has a dangerous extension, so the path climbing out with "../" is enough for a
    // hit. In the next archive it is the upper case ".EXE" inside a subfolder.
    EXPECT_TRUE(CheckZipForDangerous(slip, QStringLiteral("Archiv.zip")));
    EXPECT_TRUE(CheckZipForDangerous(exe, QStringLiteral("Archiv.zip")));
    EXPECT_FALSE(CheckZipForDangerous(exe, QStringLiteral("Archiv.dat"))); // only ZIP attachments are opened up
    // The archive's content is harmless here; the attachment's own name suffices.
    EXPECT_TRUE(IsDangerousAttachment(safe, QStringLiteral("setup.exe")));
    EXPECT_FALSE(CheckZipForDangerous(dir.filePath(QStringLiteral("missing.zip")), QStringLiteral("a.zip")));

    // Sorted lists taken before and after must match, which shows that listing the entries left no
    // file in the private temp folder. The next two checks look where "../../x" could have landed.
    EXPECT_EQ(filesBelow(Platform::privateTempFolder()), tempBefore);
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).absoluteFilePath(QStringLiteral("../../x"))));
    EXPECT_FALSE(QFileInfo::exists(QDir::tempPath() + QStringLiteral("/x")));
}

TEST(DisplayGuards, WebBugPlaceholdersAreNumbered)
{
    InitGlobalState();
    const QString a = NewWebBugPlaceholderFile();
    const QString b = NewWebBugPlaceholderFile();
    ASSERT_FALSE(a.isEmpty());
    EXPECT_EQ(QFileInfo(a).fileName(), QStringLiteral("webbug3.jpg"));
    // The second file is requested while the first still exists, so it gets a counter instead of
    // overwriting it.
    EXPECT_EQ(QFileInfo(b).fileName(), QStringLiteral("webbug3(1).jpg"));
    EXPECT_TRUE(TempFileList->contains(a) && TempFileList->contains(b));
    QFile f(a);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(3) == QByteArray("\xff\xd8\xff")); // a JPEG
    f.close();
    DeleteListedFiles(*TempFileList);
    EXPECT_FALSE(QFileInfo::exists(a));
}

TEST(Attachments, WinmailContentsAreListedWithSafeNames)
{
    // The second name climbs two folders up with backslashes. Below it must come out as plain
    // "evil.txt".
    const QByteArray tnef = tnefStream({{"bericht.txt", "Hallo aus TNEF"}, {"..\\..\\evil.txt", "boese"}});
    const QList<TTnefFile> files = ReadTnefFiles(tnef);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files.at(0).Name, QStringLiteral("bericht.txt"));
    EXPECT_EQ(files.at(0).Data, QByteArray("Hallo aus TNEF"));
    EXPECT_TRUE(ReadTnefFiles("kein tnef").isEmpty());

    const QByteArray raw = multipart(
        "mixed", {part("Content-Type: text/plain\r\n", "siehe Anhang\r\n"),
                  base64Part("Content-Type: application/ms-tnef; name=\"winmail.dat\"\r\n"
                             "Content-Disposition: attachment; filename=\"winmail.dat\"\r\n",
                             tnef)});
    TMessageAttachments att(raw);
    // The container stays in the list and its two files follow it, giving 1 + 2 = 3 entries; the
    // text part is not counted.
    ASSERT_EQ(att.entries().size(), size_t(3));
    EXPECT_EQ(att.entries()[0].DisplayName, QStringLiteral("winmail.dat"));
    EXPECT_EQ(att.entries()[1].DisplayName, QStringLiteral("bericht.txt"));
    EXPECT_EQ(att.entries()[2].DisplayName, QStringLiteral("evil.txt"));
    QFile file(att.storedFile(2));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("boese"));
    // The content was stored under a cleaned name, and the path must still lie inside the
    // attachments' own folder.
    EXPECT_TRUE(Platform::isInsideFolder(file.fileName(), att.files().folder()));
    EXPECT_TRUE(IsTnefFileName(QStringLiteral("ATT00012.DAT")));
    EXPECT_FALSE(IsTnefFileName(QStringLiteral("attx.dat")));
}
