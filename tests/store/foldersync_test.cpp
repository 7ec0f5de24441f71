// Folder synchronisation from a second mail folder into the live one.
#include "StoreFixture.h"
#include "core/FolderNodes.h"
#include "core/MsgDlgTypes.h"
#include "store/FolderSync.h"
#include "store/MailIndex.h"

#include <QDir>
#include <QtEndian>

#include <csignal>
#include <sys/resource.h>

namespace {

// A null id gives a mail without a Message-ID line, which the synchronisation can recognise by its
// headers only.
QByteArray mail(const char *id, const char *subject)
{
    QByteArray text;
    if (id)
        text += QByteArray("Message-ID: ") + id + "\r\n";
    return text + "From: a@example.org\r\nSubject: " + subject + "\r\n\r\nText\r\n";
}

// A record whose length field is negative, written by hand.
QByteArray negativeLengthRecord()
{
    // Laid out like a real record: deleted flag, 4 length bytes, marker line, then 25 zero bytes
    // for account name and status. Only the length of -100 is wrong, so a reader that trusted it
    // would step backwards in the file.
    QByteArray bytes(1, '\0');
    qint32 length = qToLittleEndian<qint32>(-100);
    bytes.append(reinterpret_cast<const char *>(&length), 4);
    bytes += "\r\nBrisel----<\r\n";
    bytes += QByteArray(25, '\0');
    bytes += "kaputt";
    return bytes;
}

// Sets up a source folder and a live mail folder below the same temporary root. The live tree has
// one folder whose file name is "ablage" in lower case, while the source file is "Ablage.ms1", so
// the two must be matched without regard to case.
class FolderSyncTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        FolderTree = &tree;
        ASSERT_TRUE(QDir().mkpath(source));
        addFolder(nullptr, "lokale Ordner", "lokale Ordner");
        live = addFolder(tree.getFirstNode(), "Ablage", "ablage");
    }
    void TearDown() override
    {
        // The index is freed through the node's folder data, so this comes before the tree is let
        // go.
        FreeFolderIndex(live->data());
        FolderTree = nullptr;
        StoreFixture::TearDown();
    }

    // Runs one synchronisation over three source names and returns the report lines, followed by
    // one more line with the names asked about, joined by commas. That last line is there even if
    // nothing was asked, so the list is one longer than the number of reports. Answers are used up
    // in order; after that each question gets a yes.
    QStringList run(QList<int> answers = {}, bool *ok = nullptr)
    {
        TFolderSync sync;
        // A test need not create all three files. The first one leaves out Leer.ms1 and expects
        // neither a report nor a question for it.
        sync.SourceFiles = {source + "Ablage.ms1", source + "Neu.ms1", source + "Leer.ms1"};
        sync.DestFolder = root;
        QStringList asked, lines;
        sync.AskCreate = [&](const QString &name) {
            asked << name;
            return answers.isEmpty() ? int(mrYes) : answers.takeFirst();
        };
        sync.Report = [&](const QString &line) { lines << line; };
        const bool result = sync.Run();
        if (ok)
            *ok = result;
        lines << asked.join(',');
        return lines;
    }

    QString source = mailRoot.dir.path() + "/Stick/Mails/";
    TTreeNode *live = nullptr;
};

} // namespace

TEST_F(FolderSyncTest, CopiesWhatTheLiveFolderLacksOnceAndKeepsItsIndex)
{
    // Source: a known message (other case of its ID), one known by header hash, a deleted one, one
    // that is no message, a record with a negative length, then two new ones.
    writeFolder(source + "Ablage.ms1", {{false, mail("<Known@x>", "bekannt"), "quelle", 1},
                                         {false, mail(nullptr, "ohne Kennung"), "quelle", 1},
                                         {true, mail("<gone@x>", "geloescht"), "quelle", 0},
                                         {false, "kein Kopf und keine Zeile\r\n", "quelle", 0}});
    {
        QFile file(source + "Ablage.ms1");
        ASSERT_TRUE(file.open(QIODevice::Append));
        // Written raw, since the record is meant to be broken.
        file.write(negativeLengthRecord());
    }
    {
        QFile file(source + "Ablage.ms1");
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // These two stand behind the broken record, so they are copied only if the reader finds
        // its way past the negative length.
        ASSERT_TRUE(WriteMailRecord(file, nullptr, mail("<new1@x>", "neu eins"), 3, "quelle", false));
        ASSERT_TRUE(WriteMailRecord(file, nullptr, mail(nullptr, "neu ohne Kennung"), 3, "quelle", false));
    }
    writeFolder(source + "Neu.ms1", {{false, mail("<n@x>", "im neuen Ordner"), "quelle", 0}});
    writeFolder(root + "ablage.ms1", {{false, mail("<known@x>", "bekannt"), "hier", 1},
                                       {false, mail(nullptr, "ohne Kennung"), "hier", 1}});
    // Opens the live index before the run, so that the run has to add to an index already in use.
    ASSERT_EQ(MailIndexOf(live->data())->count(), 2);

    const QStringList first = run();
    ASSERT_EQ(first.size(), 3);
    // Seven records are in the source and five are passed over: two already known, one deleted,
    // one without headers and one with the bad length.
    EXPECT_EQ(first[0], QStringLiteral("   2 Nachrichten von Ordner Ablage.ms1 synchronisiert"));
    EXPECT_EQ(first[1], QStringLiteral("   1 Nachrichten von Ordner Neu.ms1 synchronisiert"));
    EXPECT_EQ(first[2], QStringLiteral("Neu.ms1")); // only the file the destination lacks is asked for
    EXPECT_FALSE(QFile::exists(root + "Ablage.ms1")); // written under the destination's own name
    const QList<StoredMail> stored = readFolder(root + "ablage.ms1");
    ASSERT_EQ(stored.size(), 4);
    // A copy does not keep the source's account or status: "quelle" and 3 have become "Sync" and
    // 0.
    EXPECT_EQ(stored[2], (StoredMail{false, mail("<new1@x>", "neu eins"), "Sync", 0}));
    EXPECT_EQ(stored[3], (StoredMail{false, mail(nullptr, "neu ohne Kennung"), "Sync", 0}));
    EXPECT_EQ(readFolder(root + "Neu.ms1"), (QList<StoredMail>{{false, mail("<n@x>", "im neuen Ordner"), "Sync", 0}}));

    // The live index took the new entries; closed and opened again it still shows them all.
    EXPECT_EQ(MailIndexOf(live->data())->count(), 4);
    FreeFolderIndex(live->data());
    TMailIndex *reopened = MailIndexOf(live->data());
    // Without this check the count of 4 would prove little, as an index rebuilt from the folder
    // file would show four entries as well.
    EXPECT_FALSE(reopened->wasRebuilt());
    ASSERT_EQ(reopened->count(), 4);
    EXPECT_TRUE(reopened->FindEntryByMessageId(QStringLiteral("<new1@x>")));

    const QStringList second = run();
    // Neu.ms1 exists by now, so no question is asked and the third line is empty.
    ASSERT_EQ(second.size(), 3);
    EXPECT_EQ(second[0], QStringLiteral("   0 Nachrichten von Ordner Ablage.ms1 synchronisiert"));
    EXPECT_EQ(second[1], QStringLiteral("   0 Nachrichten von Ordner Neu.ms1 synchronisiert"));
    EXPECT_EQ(readFolder(root + "ablage.ms1").size(), 4);
}

TEST_F(FolderSyncTest, DeletedDestinationCopiesAreCopiedAgainAndCancelStopsTheRest)
{
    writeFolder(source + "Ablage.ms1", {{false, mail("<a@x>", "eins"), "q", 0}});
    writeFolder(source + "Neu.ms1", {{false, mail("<n@x>", "neu"), "q", 0}});
    writeFolder(source + "Leer.ms1", {{false, mail("<l@x>", "leer"), "q", 0}});
    writeFolder(root + "ablage.ms1", {{true, mail("<a@x>", "eins"), "hier", 0}});
    // The single answer cancels at Neu.ms1. Had the run gone on, Leer.ms1 would have got the
    // default yes and been created, which the checks below rule out.
    const QStringList lines = run({mrCancel});
    ASSERT_EQ(lines.size(), 2);
    // The destination has this message only as a deleted record, and that does not count as having
    // it.
    EXPECT_EQ(lines[0], QStringLiteral("   1 Nachrichten von Ordner Ablage.ms1 synchronisiert"));
    EXPECT_EQ(lines[1], QStringLiteral("Neu.ms1"));
    EXPECT_FALSE(QFile::exists(root + "Neu.ms1"));
    EXPECT_FALSE(QFile::exists(root + "Leer.ms1"));
    const QStringList log = LogLines(LogGeneral);
    ASSERT_FALSE(log.isEmpty());
    // The closing log line is written after a cancel too.
    EXPECT_TRUE(log.last().contains(QStringLiteral("End   -----------------------------------"))) << log.last().toStdString();
}

TEST_F(FolderSyncTest, AFileThatCannotBeWrittenEndsTheRunWithAnError)
{
    writeFolder(source + "Ablage.ms1", {{false, mail("<a@x>", "eins"), "q", 0}});
    ASSERT_TRUE(QDir().mkpath(root + "Neu.ms1")); // a folder where the file should be
    writeFolder(source + "Neu.ms1", {{false, mail("<n@x>", "neu"), "q", 0}});
    // Starts as true, so the false checked below must come from the run.
    bool ok = true;
    run({}, &ok);
    EXPECT_FALSE(ok);
}

TEST_F(FolderSyncTest, AWriteErrorPartWayIsReportedAndNeverDone)
{
    // A full disk, in small: the destination may grow by a few kilobytes only.
    const QByteArray big = "Message-ID: <big@x>\r\nFrom: a@example.org\r\nSubject: gross\r\n\r\n" + QByteArray(256 * 1024, 'x') + "\r\n";
    writeFolder(source + "Ablage.ms1", {{false, mail("<a@x>", "eins"), "q", 0}, {false, big, "q", 0}});
    // This sync sets no AskCreate handler, so the destination is written beforehand.
    writeFolder(root + "ablage.ms1", {});
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error the code can report.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Room for 16 KB more: the first mail fits, the second with its 256 KB does not. Only the soft
    // limit is lowered, so it can be raised again afterwards.
    small.rlim_cur = rlim_t(QFileInfo(root + "ablage.ms1").size() + 16 * 1024);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    TFolderSync sync;
    sync.SourceFiles = {source + "Ablage.ms1"};
    sync.DestFolder = root;
    QStringList lines;
    sync.Report = [&](const QString &line) { lines << line; };
    QString error;
    const bool ok = sync.Run(&error);
    // The limit holds for the whole process, so it is lifted right after the run and before any
    // check. An ASSERT in between would return early and leave it in force.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(root + "ablage.ms1"));
    // The first mail did fit, yet no line may claim a number of synchronised messages for a file
    // that failed.
    EXPECT_TRUE(lines.isEmpty()) << lines.join('|').toStdString();
    EXPECT_LE(QFileInfo(root + "ablage.ms1").size(), qint64(small.rlim_cur));
}
