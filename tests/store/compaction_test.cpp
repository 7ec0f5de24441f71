/*
 * Tests compaction, which rewrites a folder file without its deleted records, and the clearing up
 * after a rewrite that was cut off. The tests write a folder file with known records, compact it
 * through CompressFile, the runs over several folders or CompactFolderFile, and compare what is
 * left byte by byte or record by record. Write errors and kills are provoked in a forked child, so
 * that the test process survives to look at the files. After a kill, RecoverFolderLeftovers has to
 * run before the folder is read.
 */
#include "store/Compaction.h"
#include "store/FolderRewrite.h"
#include "store/MailFolder.h"

#include "StoreFixture.h"

#include <cerrno>
#include <cstring>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Gives each test one node "Ablage" and the path of its plain folder file, which does not exist
// until the test writes it.
class Compaction : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        node = addFolder(nullptr, "Ablage", "Ablage");
        path = root + "Ablage.ms1";
    }
    // Looks for a part of a line, so callers can leave out whatever else the log puts on it.
    bool logHas(const QString &part) const
    {
        for (const QString &line : LogLines(LogGeneral))
            if (line.contains(part))
                return true;
        return false;
    }
    // A missing file and an empty one both give empty bytes; tests that must tell them apart ask
    // QFileInfo.
    QByteArray fileBytes(const QString &file) const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TTreeNode *node = nullptr;
    QString path;
};

TEST_F(Compaction, KeepsLiveRecordsAndDropsDeletedOnes)
{
    QList<StoredMail> mails = sampleMails(9);
    // The sample comes with some records already deleted; the first half of the test needs all
    // nine live.
    for (StoredMail &mail : mails)
        mail.deleted = false;
    writeFolder(path, mails);
    const QByteArray before = fileBytes(path);
    int rewritten = 0;
    // One sum checks two things: 1 means a single call that keeps the marks, 2 would be two such
    // calls and 100 a call without the marks.
    SetFolderRewrittenHandler([&](TOrdnerData *, bool keepMarks) { rewritten += keepMarks ? 1 : 100; });

    EXPECT_EQ(CountUnDeleteMails(node), 9);
    const quint64 generation = FolderGeneration(node->data());
    // Remembers position 0 under the present generation; compaction can shift records, so it has
    // to invalidate this even when nothing moved.
    LastDeletedMail = TLastDeletedMail(node->data(), 0, generation);
    ASSERT_TRUE(CompressFile(node, true));
    EXPECT_GT(FolderGeneration(node->data()), generation) << "old positions are refused";
    EXPECT_FALSE(LastDeletedMail.Valid);
    EXPECT_EQ(fileBytes(path), before) << "nothing deleted: same content and size";
    EXPECT_EQ(rewritten, 1) << "the index is rebuilt keeping the marks";
    EXPECT_TRUE(logHas(QStringLiteral("Start Mailordner: Ablage.ms1 komprimieren. Dateigrösse: %1").arg(before.size())));
    EXPECT_TRUE(logHas(QStringLiteral("Ende  Mailordner: Ablage.ms1 komprimiert. neue Dateigrösse: %1").arg(before.size())));

    mails[2].deleted = mails[5].deleted = true;
    writeFolder(path, mails);
    ASSERT_TRUE(CompressFile(node, false));
    EXPECT_EQ(readFolder(path), live(mails));
    // Nine records less the two marked above.
    EXPECT_EQ(CountUnDeleteMails(node), 7);
    // The rewrite leaves no part file or other helper file beside the folder.
    EXPECT_EQ(folderFiles(), QStringList{"Ablage.ms1"});
    // The handler refers to the local counter, so it is taken off before the counter goes.
    SetFolderRewrittenHandler({});
}

TEST_F(Compaction, AllDeletedAndEmptyFiles)
{
    QList<StoredMail> mails = sampleMails(4);
    for (StoredMail &mail : mails)
        mail.deleted = true;
    writeFolder(path, mails);
    ASSERT_TRUE(CompressFile(node, false));
    EXPECT_EQ(QFileInfo(path).size(), 0);

    // A 0-byte folder file disappears.
    ASSERT_TRUE(CompressFile(node, false));
    EXPECT_FALSE(QFileInfo::exists(path));
    // -1 stands for a folder without a file, as distinct from a count of 0.
    EXPECT_EQ(CountUnDeleteMails(node), -1);

    // Encrypted: only the check block remains, and the skip follows the ".msc" file.
    const QString msc = root + "Ablage.msc";
    node->data()->bEnCrypted = false; // a flag that disagrees with the file must not matter
    writeFolder(msc, mails, "geheim");
    // An encrypted folder begins with a 32-byte check block, and the records follow it.
    const QByteArray check = fileBytes(msc).left(32);
    ASSERT_TRUE(CompressFile(node, false));
    EXPECT_EQ(fileBytes(msc), check);

    QList<StoredMail> some = sampleMails(5);
    writeFolder(msc, some, "geheim");
    ASSERT_TRUE(CompressFile(node, false));
    EXPECT_EQ(readFolder(msc, "geheim"), live(some));
}

// A damaged record is not copied, but its bytes are kept in a private file beside the folder, and the
// person is told where; the folder is compacted around it.
TEST_F(Compaction, DamagedRecordIsSkippedNotTheFolder)
{
    const QList<StoredMail> mails = sampleMails(5);
    // A record is 60 bytes of header plus its text. Doubling the first record's size takes the
    // second text as equally long; the marker check below proves that the offset is right.
    const qint64 third = 2 * (60 + mails[0].text.size());
    const qint64 thirdSize = 60 + mails[2].text.size();
    QDir dir(root);
    // Byte 9 lies inside the start marker, which covers bytes 5 to 19 of a record; byte 1 belongs
    // to the length.
    for (const int offset : {9, 1}) { // a start marker byte; the length field
        SCOPED_TRACE(offset);
        // Files saved in the round before would spoil the count of exactly one further down.
        for (const QString &old : dir.entryList({"Ablage-beschaedigt-*"}, QDir::Files))
            dir.remove(old);
        services->clear();
        writeFolder(path, mails);
        QByteArray bytes = fileBytes(path);
        ASSERT_EQ(bytes.mid(third + 5, 15), OrdnerFile::StartMarker);
        bytes[third + offset] = char(bytes[third + offset] + 1);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        QList<StoredMail> expected = mails;
        expected.removeAt(2);
        EXPECT_EQ(CountUnDeleteMails(node), live(expected).size()) << "the count stops at the damage";
        EXPECT_TRUE(CompressFile(node, true));
        EXPECT_EQ(readFolder(path), live(expected));
        // The logged position is the record's offset in the old file, before anything was moved.
        EXPECT_TRUE(logHas(QStringLiteral("beschädigter Datensatz bei %1 übersprungen").arg(third)));

        // The damaged record's bytes, exactly as they lay in the folder file.
        const QStringList saved = dir.entryList({"Ablage-beschaedigt-*.dat"}, QDir::Files);
        ASSERT_EQ(saved.size(), 1) << saved.join(' ').toStdString();
        const QString copy = dir.filePath(saved.first());
        // The saved piece is the whole record, header included, with the changed byte as it was
        // found.
        EXPECT_EQ(fileBytes(copy), bytes.mid(third, thirdSize));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &st), 0);
        // The bytes are somebody's mail, so the owner alone may read the file.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        const auto shown = services->callsOf("msg");
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].text.contains(copy)) << shown[0].text.toStdString();
        EXPECT_TRUE(shown[0].text.contains(QStringLiteral("beschädigte Daten (%1 Byte)").arg(thirdSize)));
    }

    // Without the report flag (the background run) the status bar says it; no box.
    services->clear();
    writeFolder(path, mails);
    QByteArray bytes = fileBytes(path);
    // A tail that is no whole record, as an append that was cut off would leave it.
    bytes.append("Rest eines abgebrochenen Schreibens");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    EXPECT_TRUE(CompressFile(node, false));
    EXPECT_TRUE(services->callsOf("msg").isEmpty());
    const auto status = services->callsOf("status");
    ASSERT_EQ(status.size(), 1);
    EXPECT_TRUE(status[0].text.contains("beschaedigt")) << status[0].text.toStdString();
    // The damage lies behind the last record, so every live record survives.
    EXPECT_EQ(readFolder(path), live(mails));
}

TEST_F(Compaction, ThresholdIsStrictlyGreater)
{
    // The limit is in KB: 1024 bytes are exactly 1 KB and do not exceed it, 1025 do.
    EXPECT_FALSE(ExceedsCompactionThreshold(1024, 1));
    EXPECT_TRUE(ExceedsCompactionThreshold(1025, 1));

    // Two folders whose deleted texts sum to exactly 1 KB and to one byte more.
    TTreeNode *exact = addFolder(nullptr, "Genau", "Genau");
    TTreeNode *over = addFolder(nullptr, "Darueber", "Darueber");
    TTreeNode *imap = addFolder(nullptr, "Konto", "Konto");
    imap->data()->bImap = true;
    // One deleted and one live record: two records on reading back mean the folder was left alone,
    // one means it was compacted.
    auto withDeleted = [](qint64 bytes) {
        return QList<StoredMail>{{true, QByteArray(bytes, 'x'), "a", 0}, {false, "Subject: bleibt\r\n", "a", 1}};
    };
    writeFolder(root + "Genau.ms1", withDeleted(1024));
    writeFolder(root + "Darueber.ms1", withDeleted(1025));
    writeFolder(root + "Konto.ms1", withDeleted(5000));
    writeFolder(path, withDeleted(5000));
    // Deleted texts are counted without their headers; with the 60 header bytes it would be 1085.
    EXPECT_EQ(DeletedMailsSize(over), 1025);

    std::atomic<bool> running{true};
    // Both node and imap hold 5000 deleted bytes, far above the limit, so only the rules for
    // selected and account folders can spare them.
    CompressFoldersOverThreshold({node, exact, over, imap}, 1, [&](TTreeNode *n) { return n == node; }, running);
    EXPECT_EQ(readFolder(root + "Genau.ms1").size(), 2);
    EXPECT_EQ(readFolder(root + "Darueber.ms1").size(), 1);
    EXPECT_EQ(readFolder(root + "Konto.ms1").size(), 2) << "account folders are left alone";
    EXPECT_EQ(readFolder(path).size(), 2) << "the selected folder is left alone";
    EXPECT_TRUE(logHas("Darueber size to delete: 1025"));
}

TEST_F(Compaction, AllFilesSkipsAccountsAndEmptyFiles)
{
    TTreeNode *imap = addFolder(nullptr, "Konto", "Konto");
    imap->data()->bImap = true;
    TTreeNode *empty = addFolder(nullptr, "Leer", "Leer");
    writeFolder(root + "Konto.ms1", sampleMails(3));
    writeFolder(path, sampleMails(3));
    // CompressFile would delete a 0-byte file, as shown above; the run over all folders must not
    // get that far, so the file still exists at the end.
    QFile(root + "Leer.ms1").open(QIODevice::WriteOnly);
    QList<TTreeNode *> shown;
    CompressAllFiles(&tree, 0, [&](TTreeNode *n) { shown.append(n); });
    EXPECT_EQ(shown, QList<TTreeNode *>{node});
    EXPECT_EQ(readFolder(root + "Konto.ms1").size(), 3);
    // One of the three sample records is deleted.
    EXPECT_EQ(readFolder(path).size(), 2);
    EXPECT_TRUE(QFileInfo::exists(root + "Leer.ms1"));
    Q_UNUSED(empty);
}

// A child process compacts; the test checks what it left.
int compactInChild(const QString &path, rlim_t fileSizeLimit, int killAfterUs)
{
    // The size limit and the kill act on the child alone, while the parent goes on and inspects
    // the files.
    const pid_t pid = ::fork();
    if (pid < 0) { // no child: a kill of -1 would reach every process we may signal
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return -1;
    }
    if (pid == 0) {
        // A limit of 0 means none. Ignoring SIGXFSZ turns a write beyond the limit into an
        // ordinary error that the compaction has to handle; by default the signal would end the
        // child.
        if (fileSizeLimit) {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // The result travels back as the exit code. _exit skips exit handlers and destructors, so
        // the child does not tear down the fixture or its temporary folder.
        const CompactOutcome outcome = CompactFolderFile(path);
        ::_exit(int(outcome.result));
    }
    // A negative delay lets the child finish; 0 kills it at once. A child that has already ended
    // is not reaped until waitpid, so its pid cannot belong to another process yet.
    if (killAfterUs >= 0) {
        ::usleep(useconds_t(killAfterUs));
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // -1 tells that a signal ended the child; if it finished before the kill, its own result comes
    // back.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Compaction, WriteFailureKeepsFolder)
{
    const QList<StoredMail> mails = sampleMails(60, 4000);
    writeFolder(path, mails);
    const QByteArray before = fileBytes(path);
    // The live records need more than a third of the old size, so writing fails part of the way
    // through.
    EXPECT_EQ(compactInChild(path, rlim_t(before.size() / 3), -1), int(CompactResult::Failed));
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(folderFiles(), QStringList{"Ablage.ms1"});
}

TEST_F(Compaction, KilledCompactionLosesNothing)
{
    const QList<StoredMail> mails = sampleMails(200, 6000);
    writeFolder(path, mails);
    const QByteArray original = fileBytes(path);
    const QList<StoredMail> expected = live(mails);

    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(compactInChild(path, 0, -1), int(CompactResult::Done));
    // The length of a full run sets the scale for the kills below; at least 1000 us, so that the
    // range of delays does not shrink to nothing.
    const qint64 fullRunUs = qMax<qint64>(timer.nsecsElapsed() / 1000, 1000);
    ASSERT_EQ(readFolder(path), expected);

    // The fixed seed repeats the same sequence of random numbers; the delays still scale with the
    // measured run.
    QRandomGenerator random(4711);
    int interrupted = 0;
    for (int run = 0; run < 20; ++run) {
        {
            // A round may have finished the compaction, so each one starts again from the original
            // bytes.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(original);
        }
        // The range reaches a fifth past the full run: with 10000 us the delays go from 0 to
        // 11999, so late kills and completed runs occur too.
        const int delay = int(random.bounded(qint64(fullRunUs * 12 / 10)));
        if (compactInChild(path, 0, delay) == -1)
            ++interrupted;
        const QStringList recovered = FolderRewrite::RecoverFolderLeftovers(root);
        const QList<StoredMail> after = readFolder(path);
        ASSERT_EQ(live(after), expected) << "run " << run << " delay " << delay << "us";
        // Either the old file with all records or the new one with just the live ones; a mixture
        // would give some other size.
        ASSERT_TRUE(after.size() == mails.size() || after.size() == expected.size());
        ASSERT_EQ(folderFiles(), QStringList{"Ablage.ms1"}) << "run " << run;
    }
    // If every child had finished in time, the rounds above would have proved nothing about kills.
    EXPECT_GT(interrupted, 0) << "no run was cut off";
}

TEST_F(Compaction, LeftoversOfAConversionAreResolved)
{
    const QList<StoredMail> mails = sampleMails(3);
    // Cut off before the new form took its name: the old form comes back.
    writeFolder(root + "A.ms1.old", mails);
    writeFolder(root + "A.msc.part", mails);
    // Cut off after: the old form goes.
    writeFolder(root + "B.ms1.old", mails);
    writeFolder(root + "B.msc", mails);
    // An unfinished compaction.
    writeFolder(root + "C.ms1", mails);
    // An empty part file beside the full folder: the complete file has to win.
    QFile(root + "C.ms1.part").open(QIODevice::WriteOnly);
    const QStringList log = FolderRewrite::RecoverFolderLeftovers(root);
    // Four leftover files were laid out, A.ms1.old, A.msc.part, B.ms1.old and C.ms1.part, and the
    // log has as many lines.
    EXPECT_EQ(log.size(), 4);
    EXPECT_EQ(folderFiles(), (QStringList{"A.ms1", "B.msc", "C.ms1"}));
    EXPECT_EQ(readFolder(root + "A.ms1"), mails);
}

} // namespace
