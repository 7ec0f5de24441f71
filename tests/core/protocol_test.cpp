/*
 * Tests the program's logs through a fixture that hands the log module callbacks for file paths,
 * the logging switch, the closing flag and rule lookup. The tests write with WriteLog, read the
 * lines in memory with LogLines, and look into a temporary folder to see what flushing, an error
 * line or FreeLogs put on disk. The logs and their environment are shared by the whole process, so
 * the fixture frees and resets them after each test.
 */
#include "core/Protocol.h"
#include "core/Translation.h"

#include <QCoreApplication>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

class ProgramLogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        LogEnvironment env;
        env.filePath = [this](const QString &name) { return dir.filePath(name); };
        env.loggingOn = [this] { return on.load(); };
        env.shuttingDown = [this] { return closing.load(); };
        // Only rule index 3 is known, and it reports record 17; for another index the false result
        // leaves the rule out of the line.
        env.ruleInfo = [](int index, int *recordNo, QString *description) {
            if (index != 3)
                return false;
            *recordNo = 17;
            *description = QStringLiteral("Werbung weg");
            return true;
        };
        setLogEnvironment(env);
    }
    void TearDown() override
    {
        // Freeing comes first, while the fixture's callbacks are still in place, because it saves
        // the files or, with logging off, deletes them. Clearing the environment then drops the
        // lambdas that hold this fixture's address.
        FreeLogs();
        setLogEnvironment({});
    }
    QString fileText(const char *name) const
    {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        // The marker keeps a file that can't be opened distinct from one that is empty.
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("<missing>");
        return QString::fromLatin1(f.readAll());
    }

    QTemporaryDir dir;
    // Both flags are atomic because the log calls the lambdas that read them from whichever thread
    // is writing, and one test writes from eight.
    std::atomic<bool> on{true};
    std::atomic<bool> closing{false};
};

// Matches a stamp of 19 characters, such as 05.03.2024 09:07:01. The test with several threads
// counts on this width to find the thread number in a line.
const QString kStamp = QStringLiteral("\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d");

TEST_F(ProgramLogs, LineFormats)
{
    WriteLog(LogGeneral, "Compress", "Ordner Posteingang");
    // In the general log a tag of one space gives a blank line and drops the text, and an empty
    // tag gives no line, so three calls leave two lines. In the filter log an empty tag still
    // gives a stamped line.
    WriteLog(LogGeneral, " ", "ignoriert");
    WriteLog(LogGeneral, "", "keine Zeile");
    WriteLog(LogFilter, "Regel", "Betreff: Angebot", 3);
    WriteLog(LogFilter, "Regel", "ohne Regel", 5);
    WriteLog(LogFilter, "", "leerer Tag");
    WriteLog(LogFilter, " ", "leere Zeile");
    WriteLog(LogSpam, "127.0.0.2", "zen.example.org");
    // There is no log with number 7, so this text must turn up in none of the three; the line
    // counts below would show it.
    WriteLog(7, "nie", "nie");

    const QStringList general = LogLines(LogGeneral);
    ASSERT_EQ(general.size(), 2);
    // The tag is padded to 16 characters: "Compress" has 8 and gets 8 blanks.
    EXPECT_TRUE(QRegularExpression("^" + kStamp + " Compress        Ordner Posteingang$").match(general[0]).hasMatch())
        << general[0].toStdString();
    EXPECT_EQ(general[1], QString());

    const QStringList filter = LogLines(LogFilter);
    ASSERT_EQ(filter.size(), 4);
    EXPECT_TRUE(QRegularExpression("^" + kStamp + " Regel           Regel 17 Werbung weg Betreff: Angebot$").match(filter[0]).hasMatch())
        << filter[0].toStdString();
    // Rule 5 is unknown to the lookup, so no rule text appears and the line ends in a blank, which
    // the line with a known rule does not.
    EXPECT_TRUE(QRegularExpression("^" + kStamp + " Regel           ohne Regel $").match(filter[1]).hasMatch())
        << filter[1].toStdString();
    EXPECT_TRUE(QRegularExpression("^" + kStamp + "                 leerer Tag $").match(filter[2]).hasMatch())
        << filter[2].toStdString();
    EXPECT_EQ(filter[3], QString());

    const QStringList spam = LogLines(LogSpam);
    ASSERT_EQ(spam.size(), 1);
    // A spam line has no tag column: it is address, zone and date, joined by commas. The date
    // holds a comma of its own after the weekday, so splitting at commas gives four parts, not
    // three.
    EXPECT_TRUE(QRegularExpression("^127\\.0\\.0\\.2,zen\\.example\\.org,[A-Z][a-z]{2}, \\d{1,2} [A-Z][a-z]{2} \\d{4} "
                                   "\\d\\d:\\d\\d:\\d\\d [+-]\\d{4}$").match(spam[0]).hasMatch())
        << spam[0].toStdString();

    // A short date-time text is padded to 16 characters, a long tag is not cut.
    EXPECT_EQ(InternetDateText(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 1), Qt::OffsetFromUTC, 3600)),
              QStringLiteral("Tue, 5 Mar 2024 09:07:01 +0100"));
    EXPECT_EQ(LogDateTimeText(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 1))), QStringLiteral("05.03.2024 09:07:01"));
}

// The rule line's own word follows the interface language, as the log viewer shows it; the texts the
// callers hand in stay as they come.
TEST_F(ProgramLogs, RuleLineFollowsTheInterfaceLanguage)
{
    SetCatalogueFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/translations"));
    ApplyLanguage(1);
    WriteLog(LogFilter, "Konto", "Betreff: Angebot", 3);
    // The language goes back before anything is read. The first line still says "Rule" afterwards,
    // so the word is settled when the line is written, not when it is shown.
    ApplyLanguage(0);
    SetCatalogueFolder({});
    WriteLog(LogFilter, "Konto", "Betreff: Angebot", 3);
    const QStringList lines = LogLines(LogFilter);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(" Konto           Rule 17 Werbung weg Betreff: Angebot")) << qPrintable(lines[0]);
    EXPECT_TRUE(lines[1].endsWith(" Konto           Regel 17 Werbung weg Betreff: Angebot")) << qPrintable(lines[1]);
}

TEST_F(ProgramLogs, SavedAtEndAndReopened)
{
    // The file exists before the first write, as if left by an earlier run, so the log has to
    // carry its content on instead of replacing it.
    QFile old(dir.filePath("Protocol.log"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("alte Zeile\r\n");
    old.close();

    WriteLog(LogGeneral, "Start", "eins");
    const QString text = OpenLogFiles(LogGeneral);
    EXPECT_TRUE(text.startsWith("alte Zeile\r\n"));
    EXPECT_TRUE(text.contains("eins"));
    WriteLog(LogGeneral, "Start", "zwei");
    EXPECT_TRUE(OpenLogFiles(LogGeneral).contains("zwei")) << "lines of this run, saved or not";
    // Nothing was written to this log and it has no file, which gives an empty text and not an
    // error.
    EXPECT_TRUE(OpenLogFiles(LogSpam).isEmpty());
    FreeLogs();
    const QString onDisk = fileText("Protocol.log");
    EXPECT_TRUE(onDisk.startsWith("alte Zeile\r\n"));
    EXPECT_TRUE(onDisk.contains("eins") && onDisk.contains("zwei"));
    EXPECT_TRUE(onDisk.endsWith("\r\n"));
}

TEST_F(ProgramLogs, ErrorLinesAreWrittenAtOnce)
{
    WriteLog(LogGeneral, "Sync", "gewoehnlich");
    // The error tag writes the log through at once and takes the ordinary line waiting before it
    // along, so the order on disk stays that of the calls.
    WriteLog(LogGeneral, "ERROR RECEIVE", "Can not write file: x");
    const QString onDisk = fileText("Protocol.log");
    EXPECT_TRUE(onDisk.contains("gewoehnlich"));
    EXPECT_TRUE(onDisk.contains("Can not write file: x"));
    WriteLog(LogGeneral, "Sync", "danach");
    FlushLogs();
    EXPECT_TRUE(fileText("Protocol.log").contains("danach"));
    FreeLogs();
    // The log has been saved three times by now, by the error line, FlushLogs and FreeLogs; a save
    // that appended lines already on disk would raise this count.
    EXPECT_EQ(fileText("Protocol.log").count("gewoehnlich"), 1) << "written through once, not twice";
}

TEST_F(ProgramLogs, OffOrClosingWritesNothingAndOffDeletesFiles)
{
    for (const char *name : {"Protocol.log", "Filter.log", "Spam.log"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("alt\r\n");
    }
    closing = true;
    WriteLog(LogGeneral, "Tag", "beim Beenden");
    // Empty although the file already holds "alt"; that line shows up below, once a write has been
    // let through.
    EXPECT_TRUE(LogLines(LogGeneral).isEmpty());
    closing = false;

    WriteLog(LogGeneral, "Tag", "an");
    WriteLog(LogFilter, "Tag", "an");
    WriteLog(LogSpam, "1.2.3.4", "zone");
    // Switching off stops new lines but leaves those in memory until FreeLogs, which then deletes
    // the files, old content included, instead of saving.
    on = false;
    WriteLog(LogGeneral, "Tag", "aus");
    EXPECT_EQ(LogLines(LogGeneral).size(), 2); // "alt" and "an"
    FreeLogs();
    for (const char *name : {"Protocol.log", "Filter.log", "Spam.log"})
        EXPECT_FALSE(QFile::exists(dir.filePath(name))) << name;
}

TEST_F(ProgramLogs, SaveKeepsTheLast131072Characters)
{
    QString full;
    {
        TProtocol log(dir.filePath("Gross.log"));
        // Runs well past the limit so that the save has to cut. The cut counts characters, line
        // ends included, and pays no heed to where a line starts, so the first line kept can be a
        // fragment.
        for (int i = 0; full.size() < 200000; ++i) {
            const QString line = QStringLiteral("Zeile %1 mit etwas Text").arg(i);
            log.append(line);
            full += line + "\r\n";
        }
        ASSERT_TRUE(log.Save());
        EXPECT_EQ(fileText("Gross.log"), full.right(131072));
        EXPECT_EQ(log.text(), full.right(131072)) << "the lines in memory are cut as well";
    }
    // Checked again after the log object is gone, so its destruction must not lengthen the file.
    EXPECT_EQ(fileText("Gross.log").size(), 131072);
}

TEST_F(ProgramLogs, ConcurrentWritersGiveWholeLines)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 1000; ++i)
                WriteLog(LogGeneral, QStringLiteral("T%1").arg(t), QStringLiteral("Zeile %1").arg(i));
        });
    for (auto &th : threads)
        th.join();
    const QStringList lines = LogLines(LogGeneral);
    ASSERT_EQ(lines.size(), 8000);
    // "T0" has 2 characters, so 14 blanks fill the column of 16. A line mixed from two threads
    // would fail this pattern.
    const QRegularExpression whole("^" + kStamp + " T[0-7] {14}Zeile \\d{1,3}$");
    int counts[8] = {};
    for (const QString &line : lines) {
        ASSERT_TRUE(whole.match(line).hasMatch()) << "[" << line.toStdString() << "]";
        // The stamp takes positions 0 to 18, a blank 19 and "T" 20, so the thread's digit is at
        // 21.
        ++counts[line.mid(21, 1).toInt()];
    }
    for (int c : counts)
        EXPECT_EQ(c, 1000);
}

TEST_F(ProgramLogs, UnwritableFileNeverFailsTheCaller)
{
    LogEnvironment env;
    // The folder "fehlt" is never created, so each attempt to write fails. The error tag below
    // forces such an attempt inside WriteLog, and the line must still be kept in memory.
    env.filePath = [this](const QString &name) { return dir.filePath("fehlt/" + name); };
    setLogEnvironment(env);
    WriteLog(LogGeneral, "ERROR", "geht nicht auf die Platte");
    EXPECT_EQ(LogLines(LogGeneral).size(), 1);
    FlushLogs();
    FreeLogs();
    EXPECT_FALSE(QFile::exists(dir.filePath("fehlt/Protocol.log")));
}

} // namespace
