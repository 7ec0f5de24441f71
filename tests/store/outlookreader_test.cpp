// The reader of Outlook data files over the real test files (fetched by tests/store/fetch_pst_fixture.sh):
// every mail of every mail folder with its read state, as readpst counts them; folders of other items
// are not offered. Runs headless, so the sanitizer build reads the files too.
#include "store/OutlookImport.h"
#include "store/OutlookReader.h"

#include "core/CoreTestEnv.h"
#include "core/FileTools.h"

#include "support/TestTime.h"
#include "OutlookStandIn.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <limits>
#include <map>
#include <thread>

#ifndef TOLVAR_PST_FIXTURES
#define TOLVAR_PST_FIXTURES ""
#endif

namespace {

struct FolderCount
{
    const char *name;
    int mails;
    int read;
};

struct ReaderCase
{
    const char *file;
    std::vector<FolderCount> folders; // readpst -M -D: files and "Status: RO" lines per folder
};

TEST(OutlookReader, TakesEveryMailOfTheMailFoldersWithItsReadState)
{
    const ReaderCase cases[] = {
        {"enron.pst",
         {{"MLOKAY (Non-Privileged)", 1, 1}, {"TW-Commercial Group", 14, 14}, {"Systems", 7, 7}, {"Sent Items", 2, 2},
          {"Personal", 47, 47}, {"Deleted Items", 0, 0}, {"lokay-m", 0, 0}}},
        {"pstextractortest@outlook.com.ost",
         {{"Deleted Items", 1, 1}, {"Sync Issues", 1, 0}, {"Sent Items", 2, 2}, {"Inbox", 10, 9}}},
        {"pstextractortestpdf@outlook.com.ost", {{"Inbox", 2, 0}}},
    };
    int read = 0;
    for (const ReaderCase &c : cases) {
        const QString path = QStringLiteral(TOLVAR_PST_FIXTURES "/") + QString::fromLatin1(c.file);
        if (!QFileInfo(path).isFile())
            GTEST_SKIP() << "Outlook test file missing (run tests/store/fetch_pst_fixture.sh): " << qPrintable(path);
        ++read;
        SCOPED_TRACE(c.file);
        Outlook::Reader reader;
        QString error;
        ASSERT_TRUE(reader.open(path, &error)) << qPrintable(error);
        std::map<QString, quint64> ids;
        for (const Outlook::FolderInfo &f : reader.folders())
            ids[f.name] = f.id;
        EXPECT_FALSE(ids.count(QStringLiteral("Calendar")));
        EXPECT_FALSE(ids.count(QStringLiteral("United States holidays")));
        for (const FolderCount &f : c.folders) {
            ASSERT_TRUE(ids.count(QString::fromUtf8(f.name))) << f.name;
            int mails = 0, readMails = 0, unreadable = 0;
            EXPECT_TRUE(reader.forEachMail(ids[QString::fromUtf8(f.name)], [&](const Outlook::MailItem &m) {
                ++mails;
                readMails += m.read ? 1 : 0;
                EXPECT_TRUE(m.message.contains("\r\nMIME-Version: 1.0\r\n")) << f.name;
                return true;
            }, &unreadable));
            EXPECT_EQ(mails, f.mails) << f.name;
            EXPECT_EQ(readMails, f.read) << f.name;
            EXPECT_EQ(unreadable, 0) << f.name;
        }
    }
    EXPECT_EQ(read, 3);
}

// A run larger than the disk holding the temp folder is refused before anything is written.
TEST(OutlookImportSpace, RefusesARunLargerThanTheDisk)
{
    CoreTestEnv env; // the mail folder of the test's own, not beside the test program
    const qint64 free = QStorageInfo(GetTempDir()).bytesAvailable();
    ASSERT_GT(free, 0);
    const QString refusal = OutlookImport::CheckSpace(free);
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Auf dem Datenträger ist nicht genug Platz für den Import."))) << qPrintable(refusal);
    EXPECT_TRUE(refusal.contains(QStringLiteral("\nBenötigt werden etwa "))) << qPrintable(refusal);
    EXPECT_EQ(OutlookImport::CheckSpace(1 << 20), QString());
}

// The space asked for a folder is at least what its messages take once written (measured on the disk),
// and follows their bytes rather than their number: a folder of few large messages asks for more
// than its share of the items, a small one not for its share of the whole file.
TEST(OutlookImportSpace, AsksForWhatTheFoldersMessagesTake)
{
    qint64 checked = 0;
    for (const char *name : {"enron.pst", "pstextractortest@outlook.com.ost", "pstextractortestpdf@outlook.com.ost"}) {
        const QString path = QStringLiteral(TOLVAR_PST_FIXTURES "/") + QString::fromLatin1(name);
        if (!QFileInfo(path).isFile())
            GTEST_SKIP() << "Outlook test file missing (run tests/store/fetch_pst_fixture.sh): " << qPrintable(path);
        Outlook::Reader reader;
        QString error;
        ASSERT_TRUE(reader.open(path, &error)) << qPrintable(error);
        for (const Outlook::FolderInfo &f : reader.folders()) {
            if (f.count == 0)
                continue;
            SCOPED_TRACE(qPrintable(QString::fromLatin1(name) + u' ' + f.path));
            QTemporaryDir spool;
            const OutlookImport::Result result = OutlookImport::ImportFolders(reader, {f.id}, spool.path(), nullptr);
            ASSERT_EQ(result.error, QString());
            qint64 written = 0;
            for (const QFileInfo &file : QDir(spool.path()).entryInfoList(QDir::Files))
                written += file.size();
            ASSERT_GT(written, 0);
            const qint64 asked = OutlookImport::SpaceNeeded(reader.folders(), {f.id});
            EXPECT_GE(asked, written);
            EXPECT_LE(asked, 10 * written + 64 * 1024);
            checked += written;
        }
    }
    EXPECT_GT(checked, 15'000'000); // the large folder of enron.pst among them
}

QByteArray readerFileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Damaged copies of the offline test file that crash the reading library (the first two cut down by
// hand from a mutation run's finds, the others as that run made them). Each ends the reader process;
// the test process lives on, says in German that the file is damaged and keeps no spool file.
TEST(OutlookReaderDamage, ACrashOfTheLibraryEndsOnlyTheReaderProcess)
{
    const QString source = QStringLiteral(TOLVAR_PST_FIXTURES "/pstextractortest@outlook.com.ost");
    if (!QFileInfo(source).isFile())
        GTEST_SKIP() << "Outlook test file missing (run tests/store/fetch_pst_fixture.sh): " << qPrintable(source);
    const QByteArray whole = readerFileBytes(source);
    ASSERT_EQ(whole.mid(0x291700, 10), QByteArray::fromHex("73ab8db0e48a9710823f")) << "not the expected test file";
    const struct
    {
        const char *name;
        qsizetype cut;      // the file ends here, its header says so too (0: whole)
        qsizetype at;       // these bytes replaced
        const char *bytes;  // hex
    } cases[] = {
        {"cut.ost", 2587411, 0, ""},
        {"attachment.ost", 0, 0x291700, "efe63c20cc865dfe8aaa"},
        {"item.ost", 0, 0x17b950, "73"},
        {"heap.ost", 0, 0x22d233, "e903d7b5"}, // the library's heap broken first: glibc aborts
        {"inbox.ost", 0, 0x1b787a, "45"},
    };
    QTemporaryDir work;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.cut ? whole.left(c.cut) : whole;
        if (c.cut) {
            char length[8];
            qToLittleEndian<quint64>(quint64(c.cut), length);
            bytes.replace(0xB8, 8, QByteArray(length, 8));
        }
        const QByteArray patch = QByteArray::fromHex(c.bytes);
        bytes.replace(c.at, patch.size(), patch);
        const QString path = work.filePath(QString::fromLatin1(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        f.close();
        ASSERT_EQ(Outlook::CheckFile(path), QString()); // damage behind a sound header

        const QString spool = work.filePath(QStringLiteral("spool-") + QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkpath(spool));
        Outlook::Reader reader;
        QString error;
        QString said;
        if (!reader.open(path, &error)) {
            said = error;
        } else {
            QList<quint64> all;
            for (const Outlook::FolderInfo &folder : reader.folders())
                all << folder.id;
            const OutlookImport::Result result = OutlookImport::ImportFolders(reader, all, spool, nullptr);
            said = result.error;
            EXPECT_EQ(result.written, 0);
            EXPECT_TRUE(result.files.isEmpty());
            EXPECT_TRUE(result.error.endsWith(QStringLiteral("\nEs wurde nichts aus dieser Datei importiert.")))
                << qPrintable(result.error);
        }
        EXPECT_TRUE(said.startsWith(QStringLiteral("Die Outlook-Datendatei %1 ist beschädigt: ").arg(path))) << qPrintable(said);
        EXPECT_TRUE(QDir(spool).entryList(QDir::Files).isEmpty());
    }
}

// Stand-ins for the reader process show the bounds the program sets: it ends a reader that stays
// silent, refuses a frame larger than its kind allows (without making room for it), and notices one
// that dies; each time the process is collected and the file is called damaged.
TEST(OutlookReaderDamage, TheReaderProcessIsBoundedInTimeMemoryAndFrames)
{
    const QString fixture = QStringLiteral(TOLVAR_PST_FIXTURES "/enron.pst");
    if (!QFileInfo(fixture).isFile())
        GTEST_SKIP() << "Outlook test file missing (run tests/store/fetch_pst_fixture.sh): " << qPrintable(fixture);
    QTemporaryDir work;
    const struct
    {
        const char *name;
        const char *script; // after it has noted its pid and its address-space bound
        const char *said;
    } cases[] = {
        {"silent", "exec sleep 60", "2 Sekunden lang nicht weiter"},
        {"huge-frame", "printf 'F\\377\\377\\377\\177' >&0; exec sleep 60", "unlesbare Daten"},
        {"crash", "kill -SEGV $$", "fehlerhaften Stelle abgebrochen"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString noted = work.filePath(QString::fromLatin1(c.name) + ".txt");
        const QString program = work.filePath(QString::fromLatin1(c.name) + ".sh");
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho $$ $(ulimit -v) > '" + QFile::encodeName(noted) + "'\n" + c.script + "\n");
        f.close();
        ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        Outlook::Limits limits;
        limits.program = program;
        limits.silenceSeconds = 2;
        limits.memoryBytes = 700ull << 20;
        Outlook::Reader reader(limits);
        QString error;
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(reader.open(fixture, &error));
        EXPECT_LT(clock.elapsed(), scaledMs(30000)) << "the reader was not ended";
        EXPECT_TRUE(error.startsWith(QStringLiteral("Die Outlook-Datendatei %1 ist beschädigt: ").arg(fixture)))
            << qPrintable(error);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.said))) << qPrintable(error);

        const QList<QByteArray> note = readerFileBytes(noted).trimmed().split(' ');
        ASSERT_EQ(note.size(), 2) << "the stand-in did not run";
        const pid_t pid = pid_t(note[0].toInt());
        ASSERT_GT(pid, 0);
        errno = 0;
        EXPECT_NE(::kill(pid, 0), 0) << "the reader process still exists";
        EXPECT_EQ(errno, ESRCH);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        EXPECT_EQ(note[1], QByteArray::number(700 * 1024)); // KB, as the shell counts
#endif
    }

    // "Abbrechen" while the reader is silent ends it at once, with nothing to report.
    {
        const QString noted = work.filePath("cancelled.txt");
        const QString program = work.filePath("cancelled.sh");
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho $$ > '" + QFile::encodeName(noted) + "'\nexec sleep 60\n");
        f.close();
        ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        std::atomic<bool> cancel{false};
        Outlook::Limits limits;
        limits.program = program;
        limits.silenceSeconds = 60;
        limits.cancel = &cancel;
        Outlook::Reader reader(limits);
        std::thread user([&] { // once the reader runs
            QElapsedTimer waited;
            waited.start();
            while (QFileInfo(noted).size() == 0 && waited.elapsed() < scaledMs(10000))
                QThread::msleep(20);
            cancel = true;
        });
        QString error = QStringLiteral("unchanged");
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(reader.open(fixture, &error));
        user.join();
        EXPECT_LT(clock.elapsed(), scaledMs(20000)) << "the reader was not ended when cancelled";
        EXPECT_EQ(error, QString());
        const pid_t pid = pid_t(readerFileBytes(noted).trimmed().toInt());
        ASSERT_GT(pid, 0) << "the stand-in did not run";
        errno = 0;
        EXPECT_NE(::kill(pid, 0), 0) << "the reader process still exists";
        EXPECT_EQ(errno, ESRCH);
    }

    // Without its reader the program says what is missing, not that the file is damaged.
    Outlook::Limits missing;
    missing.program = work.filePath("absent");
    Outlook::Reader reader(missing);
    QString error;
    EXPECT_FALSE(reader.open(fixture, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Das Leseprogramm für Outlook-Datendateien fehlt: "))) << qPrintable(error);
}

qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// A reader process that lists folders without end is stopped at a bound of the list (by their number,
// or by the bytes of their names, which the process holds about, not what was sent), and the file is
// called unreadable; nothing of the list is kept.
TEST(OutlookReaderBounds, AFolderListWithoutEndIsRefused)
{
    QTemporaryDir work;
    const QString file = OutlookStandIn::dataFile(work.path());
    ASSERT_FALSE(file.isEmpty());
    const Outlook::Limits defaults;
    ASSERT_EQ(defaults.maxFolders, 100000);
    ASSERT_EQ(defaults.maxFolderBytes, 64 << 20);
    // 110,000 folders; 800 names of 60 KB, some 96 MB as the program keeps names.
    for (const char *name : {"folder-count", "folder-bytes"}) {
        SCOPED_TRACE(name);
        Outlook::Limits limits;
        limits.program = OutlookStandIn::program(work.path(), name);
        Outlook::Reader reader(limits);
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        ASSERT_TRUE(refs.open(QIODevice::WriteOnly) && refs.write("5") == 1); // the peak from here on
        refs.close();
        const qint64 before = statusKb("VmRSS:");
        QString error;
        EXPECT_FALSE(reader.open(file, &error));
        [[maybe_unused]] const qint64 grownMb = (statusKb("VmHWM:") - before) / 1024;
        EXPECT_EQ(error.toStdString(), QStringLiteral("Die Outlook-Datendatei %1 kann nicht gelesen werden: sie nennt mehr "
                                                      "als 100000 Ordner oder mehr als 64 MB an Ordnernamen.")
                                           .arg(file)
                                           .toStdString());
        EXPECT_TRUE(reader.folders().isEmpty());
#if !defined(__SANITIZE_ADDRESS__)
        // Half again for the copies of each frame while its names are read, which the allocator keeps.
        EXPECT_LT(grownMb, 64 * 3 / 2) << "the folder list grew the process by " << grownMb << " MB";
#endif
    }
}

// A reader process that drips its messages, each well within the wait for the next, is ended at the
// bound of the whole run: the file is called unreadable and none of its messages is written.
TEST(OutlookReaderBounds, AReaderThatDripsIsEndedWithTheRun)
{
    QTemporaryDir work;
    const QString file = OutlookStandIn::dataFile(work.path());
    ASSERT_FALSE(file.isEmpty());
    Outlook::Limits limits;
    limits.program = OutlookStandIn::program(work.path(), "drip");
    limits.runSeconds = 2; // it would take 10 s for its 50 messages
    Outlook::Reader reader(limits);
    QString error;
    ASSERT_TRUE(reader.open(file, &error)) << qPrintable(error);
    ASSERT_EQ(reader.folders().size(), 1);
    const QString spool = work.filePath(QStringLiteral("spool"));
    ASSERT_TRUE(QDir().mkpath(spool));
    const OutlookImport::Result result = OutlookImport::ImportFolders(reader, {reader.folders()[0].id}, spool, nullptr);
    EXPECT_EQ(result.error.toStdString(),
              QStringLiteral("Die Outlook-Datendatei %1 kann nicht gelesen werden: das Lesen hat länger als 2 Sekunden "
                             "gedauert und wurde beendet.\nEs wurde nichts aus dieser Datei importiert.")
                  .arg(file)
                  .toStdString());
    EXPECT_EQ(result.written, 0);
    EXPECT_TRUE(QDir(spool).entryList(QDir::Files).isEmpty());
}

// Folder sizes from the reader process may be as large as their numbers go: the space asked for them
// is held at the largest number, never wrapped round to a small one, and no disk has room for it.
TEST(OutlookReaderBounds, HugeFolderSizesAskForMoreThanAnyDisk)
{
    CoreTestEnv env;
    QTemporaryDir work;
    const QString file = OutlookStandIn::dataFile(work.path());
    ASSERT_FALSE(file.isEmpty());
    Outlook::Limits limits;
    limits.program = OutlookStandIn::program(work.path(), "huge-sizes");
    Outlook::Reader reader(limits);
    QString error;
    ASSERT_TRUE(reader.open(file, &error)) << qPrintable(error);
    QList<quint64> all;
    for (const Outlook::FolderInfo &f : reader.folders())
        all << f.id;
    ASSERT_EQ(all.size(), 3);
    const qint64 needed = OutlookImport::SpaceNeeded(reader.folders(), all);
    EXPECT_EQ(needed, std::numeric_limits<qint64>::max());
    EXPECT_TRUE(OutlookImport::CheckSpace(needed).startsWith(QStringLiteral("Auf dem Datenträger ist nicht genug Platz")));
    const QString spool = work.filePath(QStringLiteral("spool"));
    ASSERT_TRUE(QDir().mkpath(spool));
    const OutlookImport::Result result = OutlookImport::ImportFolders(reader, all, spool, nullptr);
    EXPECT_EQ(result.error.toStdString(), "");
    EXPECT_EQ(result.written, 0);
}

} // namespace
