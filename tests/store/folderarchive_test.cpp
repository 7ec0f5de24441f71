// Folder archives: incremental writing, removal only after a good write, and the way back.
#include "StoreFixture.h"
#include "core/FolderTree.h"
#include "store/FolderArchive.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <ctime>
#include <limits>
#include <sys/resource.h>

namespace {

// Builds a message with CRLF line ends whose id and subject carry i, so a mix-up between records
// shows in the text. With withId false there is no Message-ID, and the archive has to recognise
// the message by its other headers. The body follows the blank line exactly as given.
QByteArray mail(int i, const QByteArray &body, bool withId = true, const QByteArray &from = "Anna Berg <anna@example.org>")
{
    QByteArray text;
    if (withId)
        text += "Message-ID: <m" + QByteArray::number(i) + "@test>\r\n";
    text += "From: " + from + "\r\nTo: ich@example.org\r\nSubject: S" + QByteArray::number(i)
            + "\r\nDate: Sun, 13 Dec 2026 18:20:01 +0100\r\n\r\n" + body;
    return text;
}

// Bodies that a careless "From " file splits or changes.
const QByteArray bodies[] = {"From x\r\n", "from y\r\n", ">From z\r\n", ">>From\r\n", "Gruss\r\n\r\nFrom\r\n",
                             "Hallo\r\n\r\nFrom the team\r\n"};

// Inbox.ms1 starts with nine records: six with the bodies above, one without Message-ID, one
// deleted and one with a TAB in the sender. Eight are therefore live, which is the count expected
// from archiving the whole folder. source keeps the list as it was written, for comparing with the
// file afterwards.
class FolderArchiveTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // The time zone is fixed so that a date printed in local time carries the +0100 expected
        // below. In POSIX notation CET-1 means one hour east of UTC, here without summer time.
        // tzset makes the C library take over the changed variable.
        savedTz = qgetenv("TZ");
        qputenv("TZ", "CET-1");
        ::tzset();
        archiveDir = dir.filePath("Folder Archive/");
        QList<StoredMail> mails;
        // A braced list is evaluated from left to right, so i % 2 already sees the raised i: m0
        // gets status 1, m1 gets status 0, and so on. That makes m1, m3 and m5 the unread ones.
        int i = 0;
        for (const QByteArray &body : bodies)
            mails.append({false, mail(i++, body), QStringLiteral("konto"), i % 2});
        mails.append({false, mail(i++, "ohne Kennung\r\n", false), QStringLiteral("konto"), 9});
        mails.append({true, mail(i++, "geloescht\r\n"), QStringLiteral("konto"), 0});
        mails.append({false, mail(i++, "Tab im Absender\r\n", true, "Anna\tBerg <a@b>"), QStringLiteral("k"), 1});
        writeFolder(root + "/Inbox.ms1", mails);
        source = mails;
        inbox = addFolder(nullptr, QStringLiteral("Posteingang"), QStringLiteral("Inbox"));
        // An IMAP entry without a stored copy.
        TMIdx imap;
        // No bytes in the folder file belong to this entry, so there is nothing to archive
        // although it has a Message-ID.
        imap.Position = -1;
        imap.Size = -1;
        imap.Texts[TMIdx::MsgId] = "<imap@test>";
        MailIndexOf(inbox->data())->AddEntryCopy(imap);
    }
    void TearDown() override
    {
        // qgetenv returns an empty array for a variable that was not set, so an empty value is put
        // back by removing the variable.
        if (savedTz.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", savedTz);
        ::tzset();
        StoreFixture::TearDown();
    }
    QString mbx() const { return archiveDir + "Inbox.mbx"; }
    QList<QByteArray> liveTexts() const
    {
        QList<QByteArray> texts;
        for (const StoredMail &m : live(source))
            texts << m.text;
        return texts;
    }

    QByteArray savedTz;
    QString archiveDir;
    QList<StoredMail> source;
    TTreeNode *inbox = nullptr;
};

// A file that is missing or cannot be opened gives the same empty array as an empty file, so a
// comparison with QByteArray() accepts both.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(FolderArchiveTest, ArchivesEachMessageOnceAndRestoresItByteForByte)
{
    // No archive exists yet, so the set of ids to skip is loaded from a missing file and has to
    // exclude nothing.
    const FolderArchive::FolderResult first =
        FolderArchive::ArchiveFolder(inbox, archiveDir, FolderArchive::LoadArchivedIds(mbx()), false);
    EXPECT_FALSE(first.failed);
    EXPECT_EQ(first.written, 8); // neither the deleted message nor the IMAP entry
    const QByteArray bytes = fileBytes(mbx());
    EXPECT_TRUE(bytes.startsWith("From Anna Berg <anna@example.org> Sun, 13 Dec 2026 18:20:01 +0100\t<m0@test>\t1\t0\t"
                                 "Posteingang\r\nMessage-ID: <m0@test>\r\n"));
    // Every separator keeps its five fields, a TAB in the sender included.
    int separators = 0;
    // Only separators may begin with "From " in the archive. Left unchanged, the body lines "From
    // x" and "From the team" would raise the count to ten and fail the TAB check. A "From:" header
    // does not match because of its colon.
    for (const QByteArray &line : bytes.split('\n')) {
        if (line.startsWith("From ")) {
            ++separators;
            EXPECT_EQ(line.count('\t'), 4) << line.constData();
        }
    }
    EXPECT_EQ(separators, 8);

    // The second run finds all of them, the one without Message-ID by its header hash.
    const QSet<QString> ids = FolderArchive::LoadArchivedIds(mbx());
    EXPECT_EQ(ids.size(), 8);
    EXPECT_TRUE(ids.contains(QStringLiteral("<m0@test>")));
    const FolderArchive::FolderResult second = FolderArchive::ArchiveFolder(inbox, archiveDir, ids, false);
    EXPECT_EQ(second.written, 0);
    // Equal bytes show that a run with nothing new appends nothing, not even an empty block.
    EXPECT_EQ(fileBytes(mbx()), bytes);

    const QString restored = root + "/restored.ms1";
    const FolderArchive::RestoreResult back = FolderArchive::RestoreArchiveFile(mbx(), restored);
    EXPECT_EQ(back.count, 8);
    EXPECT_TRUE(back.error.isEmpty());
    const QList<StoredMail> records = readFolder(restored);
    ASSERT_EQ(records.size(), 8);
    const QList<StoredMail> expected = live(source);
    for (int i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        // Whatever archiving did to protect body lines must be undone exactly: ">From z" and
        // ">>From" had their marks from the start and must come back with them.
        EXPECT_EQ(records[i].text, expected[i].text);
        EXPECT_EQ(records[i].status, expected[i].status);
    }
    // Status 0 means unread. Among the live records these are m1, m3 and m5, so three; the deleted
    // record also has status 0 but never reached the archive.
    EXPECT_EQ(back.unread, std::count_if(expected.begin(), expected.end(), [](const StoredMail &m) { return m.status == 0; }));
    EXPECT_TRUE(readFolder(root + "/Inbox.ms1") == source); // archiving alone changes nothing
}

TEST_F(FolderArchiveTest, RemovesFromTheSourceOnlyAfterAGoodWrite)
{
    // The last argument asks for removal. Removing only marks a record as deleted, so the file
    // still holds all its records afterwards, and the one that was deleted before is not counted
    // among the eight.
    const FolderArchive::FolderResult result = FolderArchive::ArchiveFolder(inbox, archiveDir, {}, true);
    EXPECT_EQ(result.written, 8);
    EXPECT_EQ(result.removed, 8);
    for (const StoredMail &m : readFolder(root + "/Inbox.ms1"))
        EXPECT_TRUE(m.deleted);
    // The main window gets one notification for the folder, not one for each of the eight
    // messages.
    EXPECT_EQ(services->callsOf(QStringLiteral("main")).size(), 1);
    EXPECT_EQ(services->callsOf(QStringLiteral("main")).value(0).code, 413);

    // The outbox keeps its messages.
    writeFolder(root + "/Outbox.ms1", {{false, mail(50, "raus\r\n"), QStringLiteral("k"), 0}});
    TTreeNode *outbox = addFolder(nullptr, QStringLiteral("Postausgang"), QStringLiteral("Outbox"));
    // NodeOutbox is global and outlives the test, so it is pointed at this node just for the call
    // and then put back. Removal is asked for here too, yet nothing may be marked.
    TTreeNode *saved = NodeOutbox;
    NodeOutbox = outbox;
    EXPECT_EQ(FolderArchive::ArchiveFolder(outbox, archiveDir, {}, true).removed, 0);
    NodeOutbox = saved;
    EXPECT_FALSE(readFolder(root + "/Outbox.ms1").value(0).deleted);
}

// An encrypted folder whose password is not given this time: nothing of it goes into the archive and
// nothing is marked deleted; with the password its messages are archived as plain text. A folder
// rewritten between the archive and the removal keeps its messages.
TEST_F(FolderArchiveTest, EncryptedFolderWithoutItsPasswordIsSkippedAndAChangedFolderKeepsItsMessages)
{
    writeFolder(root + "/Geheim.msc", {{false, mail(70, "vertraulich\r\n"), QStringLiteral("k"), 1}},
                QStringLiteral("geheim"));
    TTreeNode *secret = addFolder(nullptr, QStringLiteral("Geheim"), QStringLiteral("Geheim"));
    secret->data()->FolderPassword = QStringLiteral("geheim");
    ASSERT_EQ(MailIndexOf(secret->data())->count(), 1); // listed while the password was known
    secret->data()->FolderPassword.clear();
    ClearFolderPassword = true;
    // An empty optional stands for a prompt that the user cancelled.
    setFolderPasswordPrompt([] { return std::optional<FolderPasswordAnswer>(); });

    const FolderArchive::FolderResult skipped = FolderArchive::ArchiveFolder(secret, archiveDir, {}, true);
    EXPECT_TRUE(skipped.skipped);
    EXPECT_EQ(skipped.written, 0);
    EXPECT_EQ(skipped.removed, 0);
    EXPECT_EQ(skipped.error, QStringLiteral("Der Ordner \"Geheim\" ist verschlüsselt und wurde ohne sein Passwort "
                                            "nicht archiviert."));
    EXPECT_EQ(fileBytes(archiveDir + "Geheim.mbx"), QByteArray());
    EXPECT_FALSE(readFolder(root + "/Geheim.msc", QStringLiteral("geheim")).value(0).deleted);

    setFolderPasswordPrompt([] { return std::optional<FolderPasswordAnswer>({QStringLiteral("geheim"), false}); });
    // With a list for the positions, ArchiveFolder leaves the removal to the caller although
    // removal is requested: the record is still undeleted after this call. The positions go to
    // RemoveArchived later, together with the generation from the result.
    QList<qint32> positions;
    const FolderArchive::FolderResult done =
        FolderArchive::ArchiveFolder(secret, archiveDir, {}, true, {}, nullptr, &positions);
    EXPECT_EQ(done.written, 1);
    EXPECT_TRUE(fileBytes(archiveDir + "Geheim.mbx").contains("\r\n\r\nvertraulich\r\n"));
    ASSERT_EQ(positions.size(), 1);
    // Rewritten before the removal (as a disc archive waits for its burn): the positions are stale.
    AdvanceFolderGeneration(secret->data());
    // The generation in the result is older than the folder's current one, so no position is used
    // and the count is 0.
    EXPECT_EQ(FolderArchive::RemoveArchived(secret, positions, done.generation), 0);
    EXPECT_FALSE(readFolder(root + "/Geheim.msc", QStringLiteral("geheim")).value(0).deleted);
    // The file itself was not rewritten, only its generation advanced, so the same positions still
    // fit once the current generation is passed.
    EXPECT_EQ(FolderArchive::RemoveArchived(secret, positions, FolderGeneration(secret->data())), 1);
    EXPECT_TRUE(readFolder(root + "/Geheim.msc", QStringLiteral("geheim")).value(0).deleted);
}

TEST_F(FolderArchiveTest, AWriteThatFailsMarksNothingAndLeavesTheOldArchive)
{
    QDir().mkpath(archiveDir);
    {
        QFile old(mbx());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("From old\r\nMessage-ID: <old@test>\r\n\r\nalt\r\n\r\n\r\n\r\n");
    }
    const QByteArray before = fileBytes(mbx());
    // The file may grow by a few hundred bytes, then writes fail.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write fails with an error instead, and ArchiveFolder has to deal with it.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved;
    // Eight messages of more than 140 bytes each cannot fit into 400 bytes, so the write fails
    // partway. Only the soft limit is lowered, because an unprivileged process may raise it again
    // up to the hard limit.
    limit.rlim_cur = rlim_t(before.size() + 400);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const FolderArchive::FolderResult result = FolderArchive::ArchiveFolder(inbox, archiveDir, {}, true);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and handler go back before the checks, since they hold for the whole process and not
    // just for the archive file.
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(result.failed);
    EXPECT_FALSE(result.error.isEmpty());
    // Messages that still fitted do not count either: the archive returns to its old length and
    // content, so nothing may be removed from the source.
    EXPECT_EQ(result.written, 0);
    EXPECT_EQ(result.removed, 0);
    EXPECT_TRUE(readFolder(root + "/Inbox.ms1") == source);
    EXPECT_EQ(fileBytes(mbx()).size(), before.size());
    EXPECT_EQ(fileBytes(mbx()), before);
    EXPECT_TRUE(services->callsOf(QStringLiteral("main")).isEmpty());
}

TEST_F(FolderArchiveTest, RestoreStopsAtTheFolderFileLimitAndSaysHowFar)
{
    FolderArchive::ArchiveFolder(inbox, archiveDir, {}, false);
    // A folder file just below the 2 GB limit (sparse): the first message fits, the second does not.
    const QString target = root + "/big.ms1";
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // This leaves room for the first text plus 80 bytes. A record takes 60 bytes beyond its
        // text, so about 20 remain after the first one, too few for another. resize allocates no
        // real data on a file system with sparse files.
        ASSERT_TRUE(f.resize(qint64(std::numeric_limits<qint32>::max()) - source[0].text.size() - 80));
    }
    const FolderArchive::RestoreResult result = FolderArchive::RestoreArchiveFile(mbx(), target);
    EXPECT_TRUE(result.limitReached);
    EXPECT_EQ(result.count, 1);
}

TEST_F(FolderArchiveTest, RestoredFoldersAreNumberedTemporaryNodes)
{
    FolderArchive::ArchiveFolder(inbox, archiveDir, {}, false);
    ASSERT_TRUE(FolderArchive::RecordFolderName(archiveDir, QStringLiteral("Inbox"), QStringLiteral("Posteingang")));
    QFile other(archiveDir + "Fremd.mbx");
    // Fremd.mbx has no recorded name, so its caption falls back to the file name. An empty file is
    // enough to be listed.
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    // The extension is matched with its case, so x.MBX does not appear in the list.
    QFile notOne(archiveDir + "x.MBX");
    ASSERT_TRUE(notOne.open(QIODevice::WriteOnly));
    notOne.close();

    const QList<FolderArchive::ArchiveEntry> list = FolderArchive::ListArchiveFiles(archiveDir);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].caption, QStringLiteral("Fremd.mbx"));
    EXPECT_EQ(list[1].caption, QStringLiteral("Posteingang"));
    EXPECT_EQ(list[1].fileName, QStringLiteral("Inbox.mbx"));

    TTreeNode *archived = addFolder(nullptr, QStringLiteral("Archiverte Ordner"), QString());
    QStringList temp;
    QStringList *savedTemp = TempFileList;
    TempFileList = &temp;
    TTreeNode *one = FolderArchive::RestoreArchiveToNode(archived, QStringLiteral("Posteingang"), mbx());
    TTreeNode *two = FolderArchive::RestoreArchiveToNode(archived, QStringLiteral("Posteingang"), mbx());
    // The global pointer is put back before the ASSERT, which returns at once on failure and would
    // otherwise leave it pointing to a local list that is gone.
    TempFileList = savedTemp;
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->data()->sFileName, QStringLiteral("_ARCHIVE_Inbox"));
    // The first restore has already taken the plain name, so the second one gets a number and a
    // folder file of its own.
    EXPECT_EQ(two->data()->sFileName, QStringLiteral("_ARCHIVE_Inbox(1)"));
    EXPECT_TRUE(one->data()->ArchivedFolder);
    EXPECT_EQ(readFolder(root + "/_ARCHIVE_Inbox(1).ms1").size(), 8);
    EXPECT_TRUE(temp.contains(QDir(root).filePath("_ARCHIVE_Inbox.ms1")));
    // Each restored folder is shown, then counted.
    QList<int> codes;
    QList<qintptr> nodes;
    for (const HeadlessServices::Call &c : services->callsOf(QStringLiteral("main")))
        codes << c.code, nodes << c.param;
    EXPECT_EQ(codes, (QList<int>{413, 132, 413, 132}));
    EXPECT_EQ(nodes, (QList<qintptr>{qintptr(one), qintptr(one), qintptr(two), qintptr(two)}));
}
