// Burning on a libburn pseudo recorder, the image checked with xorriso.
#include "support/TestTime.h"
#include "StoreFixture.h"
#include "core/FolderTree.h"
#include "store/CDArchive.h"
#include "store/CDBurn.h"
#include "store/MailIndex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// A run that could not start or did not end in time leaves these defaults: no output and exitCode
// -1.
struct Xorriso
{
    QByteArray out;
    int exitCode = -1;
};

Xorriso xorriso(const QStringList &args)
{
    // Listing and messages arrive mixed in one stream; listImage picks the names out by their
    // quotes.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xorriso"), args);
    Xorriso r;
    // False covers a program that could not be started as well as one still running at the limit;
    // QProcess kills the latter when p goes out of scope.
    if (!p.waitForFinished(scaledMs(30000)))
        return r;
    r.out = p.readAll();
    r.exitCode = p.exitCode();
    return r;
}

// The names in the root of the image's last session.
QStringList listImage(const QString &image)
{
    const Xorriso r = xorriso({"-indev", image, "-ls", "/"});
    QStringList names;
    for (const QByteArray &line : r.out.split('\n')) {
        // A listed name stands in single quotes and other lines are skipped: 'sub' has 5
        // characters, so mid(1, 3) gives sub.
        if (line.startsWith('\'') && line.endsWith('\''))
            names << QString::fromUtf8(line.mid(1, line.size() - 2));
    }
    // Sorting gives the tests a fixed order to compare with; capitals come before small letters,
    // so "sub" follows "Tolvar Archive.ini".
    names.sort();
    return names;
}

// The exit code is not looked at: a name that is not on the image shows as empty bytes, provided
// no earlier file lies at the target path.
QByteArray extract(const QString &image, const QString &name, const QString &to)
{
    xorriso({"-osirrox", "on", "-indev", image, "-extract", "/" + name, to});
    QFile f(to);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a void function, and on failure it leaves just this helper; the calling test
// goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(CdBurn, BurnsSessionsThatXorrisoReadsAndKeepsTheDiscAppendable)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xorriso")).isEmpty())
        GTEST_FAIL() << "xorriso is missing (scripts/setup.sh installs it)";
    QTemporaryDir dir;
    const QString image = dir.filePath("disc.iso");
    // The "stdio:" prefix makes libburn treat an ordinary file as the recorder and its disc.
    const QString address = "stdio:" + image;
    const QString first = dir.filePath("first");
    QDir().mkpath(first + "/sub");
    writeFile(first + "/Tolvar Archive.ini", "[FOLDER]\r\nInbox=Posteingang\r\n");
    writeFile(first + "/Inbox.mbx", "From a\r\nx\r\n");
    writeFile(first + "/sub/inner.txt", "drin");
    QStringList lines;
    CdBurn::Options options;
    options.report = [&](const QString &line) { lines << line; };
    // The image file does not exist yet at this point, and the recorder is accepted all the same.
    EXPECT_EQ(CdBurn::CheckRecorder(address), 0);
    ASSERT_EQ(CdBurn::BurnFolder(first, address, options), 0);
    EXPECT_TRUE(lines.contains(QStringLiteral("Dateien werden eingelesen")));
    EXPECT_EQ(listImage(image), (QStringList{"Inbox.mbx", "Tolvar Archive.ini", "sub"}));

    // A second session replaces one file and adds another; the first session's files stay.
    const QString second = dir.filePath("second");
    QDir().mkpath(second);
    writeFile(second + "/Inbox.mbx", "From a\r\nx\r\n\r\n\r\n\r\nFrom b\r\ny\r\n");
    writeFile(second + "/Outbox.mbx", "From c\r\nz\r\n");
    // Called without options, so this also pins the default: the new session takes over what the
    // first one held.
    ASSERT_EQ(CdBurn::BurnFolder(second, address), 0);
    EXPECT_EQ(listImage(image), (QStringList{"Inbox.mbx", "Outbox.mbx", "Tolvar Archive.ini", "sub"}));
    EXPECT_EQ(extract(image, "Inbox.mbx", dir.filePath("out.mbx")), QByteArray("From a\r\nx\r\n\r\n\r\n\r\nFrom b\r\ny\r\n"));
    // The second folder has no "sub", so these bytes can come from the first session alone.
    EXPECT_EQ(extract(image, "sub/inner.txt", dir.filePath("inner.txt")), QByteArray("drin"));

    // The disc's files can be copied back to continue an archive.
    const QString back = dir.filePath("back");
    QDir().mkpath(back);
    // A name that is not on the disc does not make the copy fail; "missing.mbx" is passed over.
    EXPECT_TRUE(CdBurn::CopyFromDisc(address, {"Inbox.mbx", "missing.mbx"}, back));
    QFile copied(back + "/Inbox.mbx");
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("From a\r\nx\r\n\r\n\r\n\r\nFrom b\r\ny\r\n"));

    // Without multi-session the new content does not take the old files over.
    CdBurn::Options single;
    single.multiSession = false;
    ASSERT_EQ(CdBurn::BurnFolder(second, address, single), 0);
    EXPECT_EQ(listImage(image), (QStringList{"Inbox.mbx", "Outbox.mbx"}));
}

TEST(CdBurn, NamesJolietWouldChangeAreRefusedAndCodesKeepTheirTexts)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("f");
    QDir().mkpath(folder);
    // 65 letters and ".mbx" make 69 characters, more than the 64 a Joliet name may have.
    writeFile(folder + "/" + QString(65, u'n') + ".mbx", "x");
    EXPECT_EQ(CdBurn::BurnFolder(folder, "stdio:" + dir.filePath("d.iso")), CdBurn::E_BADJOLIETNAME);
    // The refusal comes before the recorder is written to, so no image file appears.
    EXPECT_FALSE(QFile::exists(dir.filePath("d.iso")));

    EXPECT_EQ(CdBurn::ImapiErrorText(0), QString());
    EXPECT_EQ(CdBurn::ImapiErrorText(-2), QStringLiteral("Unbekannter Fehler (-2)"));
    EXPECT_EQ(CdBurn::ImapiErrorText(CdBurn::E_MEDIUM_NOTPRESENT),
              QStringLiteral("Keine CD im Gerät.\n( IMAPI_E_MEDIUM_NOTPRESENT )"));
    // Written as a plain literal the code is the positive number 2147746342; it must find the same
    // text as the constant.
    EXPECT_EQ(CdBurn::ImapiErrorText(0x80040226), CdBurn::ImapiErrorText(CdBurn::E_MEDIUM_NOTPRESENT));
    // An unknown code is shown as a signed 32-bit number: 2147746560 - 4294967296 = -2147220736.
    EXPECT_EQ(CdBurn::ImapiErrorText(qint64(0x80040300)), QStringLiteral("Unbekannter Fehler (-2147220736)"));
    EXPECT_EQ(CdBurn::CheckRecorder(QStringLiteral("/dev/no-such-recorder")), CdBurn::NoRecorder);
}

class CdArchiveTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // The first body begins with "From x", which in an mbox file would read as the start of a
        // new message; the archive has to quote it.
        writeFolder(QDir(root).filePath("Inbox.ms1"),
                    {{false, "Message-ID: <c1@test>\r\nSubject: eins\r\n\r\nFrom x\r\n", "k", 1},
                     {false, "Message-ID: <c2@test>\r\nSubject: zwei\r\n\r\nzwei\r\n", "k", 0}});
        inbox = addFolder(nullptr, QStringLiteral("Posteingang"), QStringLiteral("Inbox"));
        MailIndexOf(inbox->data());
    }
    TTreeNode *inbox = nullptr;
};

TEST_F(CdArchiveTest, MessagesLeaveTheirFolderOnlyAfterAGoodBurn)
{
    const QString image = dir.filePath("archive.iso");
    const CdArchive::Result result = CdArchive::ArchiveToDisc({inbox}, "stdio:" + image, true);
    EXPECT_EQ(result.burnResult, 0);
    EXPECT_EQ(result.written, 2);
    EXPECT_EQ(result.removed, 2);
    // After a good burn the staging folder is gone and its path empty; a failed burn hands the
    // path back instead.
    EXPECT_TRUE(result.stagingFolder.isEmpty());
    EXPECT_EQ(listImage(image), (QStringList{"Inbox.mbx", "Tolvar Archive.ini", "Tolvar Archive.txt"}));
    // Removed means marked as deleted: the records still stand in the folder file.
    for (const StoredMail &m : readFolder(QDir(root).filePath("Inbox.ms1")))
        EXPECT_TRUE(m.deleted);

    // A later run continues the archive on the disc: only the new message is added.
    writeFolder(QDir(root).filePath("Inbox.ms1"),
                {{false, "Message-ID: <c1@test>\r\nSubject: eins\r\n\r\nFrom x\r\n", "k", 1},
                 {false, "Message-ID: <c3@test>\r\nSubject: drei\r\n\r\ndrei\r\n", "k", 0}});
    // The folder file was replaced without the index knowing, so the index has to be rebuilt
    // before the next run relies on it.
    RebuildFolderIndex(inbox->data());
    const CdArchive::Result again = CdArchive::ArchiveToDisc({inbox}, "stdio:" + image, false);
    EXPECT_EQ(again.burnResult, 0);
    // The folder holds c1 and c3, but c1 is on the disc from the first run, so one message is
    // written.
    EXPECT_EQ(again.written, 1);
    const QByteArray mbx = extract(image, "Inbox.mbx", dir.filePath("Inbox.mbx"));
    EXPECT_EQ(mbx.count("Message-ID: <c1@test>"), 1);
    EXPECT_EQ(mbx.count("Message-ID: <c3@test>"), 1);
    // The line break in front shows that the quoted line still starts a line; a count of 1 shows
    // it was neither doubled nor quoted twice.
    EXPECT_EQ(mbx.count("\r\n>From x\r\n"), 1);
}

TEST_F(CdArchiveTest, ARecorderWithoutMediumKeepsTheStagingFolderAndEveryMessage)
{
    // The directory of the image does not exist, which the recorder reports as a missing medium.
    const CdArchive::Result result = CdArchive::ArchiveToDisc({inbox}, "stdio:" + dir.filePath("no/such/dir.iso"), true);
    EXPECT_EQ(result.burnResult, CdBurn::E_MEDIUM_NOTPRESENT);
    EXPECT_EQ(result.removed, 0);
    // This must stop the test: QDir with an empty path means the current directory, and the
    // removal at the end would then empty that.
    ASSERT_FALSE(result.stagingFolder.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(result.stagingFolder + "Inbox.mbx"));
    for (const StoredMail &m : readFolder(QDir(root).filePath("Inbox.ms1")))
        EXPECT_FALSE(m.deleted);
    const QList<HeadlessServices::Call> boxes = services->callsOf(QStringLiteral("msg"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Keine CD im Gerät.\n( IMAPI_E_MEDIUM_NOTPRESENT )"));
    // The failed run leaves the folder for the user, so the test clears it away itself.
    QDir(result.stagingFolder).removeRecursively();
}
