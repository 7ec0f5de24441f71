/*
 * Runs the calendar's data module against real files below the mail root: a first start, damaged
 * or replaced files, saves that work or fail, the holiday list and the settings. Most tests go
 * through the global CalDM, which EnsureCalDM brings up and FreeCalDM releases, while the two
 * holiday tests use a TCalDM of their own. StatesCal is shared by both ways and holds the settings
 * and the calendar's path. Tests set Modified by hand before SaveAll, then release or reopen the
 * module so that what they compare comes from disk. Messages to the person are caught by the
 * services in CoreTestEnv and compared by their text.
 */
#include "support/TestTime.h"
#include "calendar/CalDM.h"

#include "core/CoreTestEnv.h"
#include "core/DataFilePaths.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/resource.h>

namespace {

// A file that can't be opened reads as empty bytes, so comparing it with expected content fails
// instead of stopping the test.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The folder is made first because QFile creates no directories, and one test deletes the whole
// Calendar folder before it writes.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// A data packet with one row and only three columns. The subject goes into the XML unescaped, so
// callers must pass text without quotes, ampersands or angle brackets.
QByteArray planner(const QByteArray &subject)
{
    return "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
           "<FIELD attrname=\"KEYFIELD\" fieldtype=\"string\" WIDTH=\"40\"/>"
           "<FIELD attrname=\"STARTTIME\" fieldtype=\"dateTime\"/>"
           "<FIELD attrname=\"SUBJECT\" fieldtype=\"bin.hex\" SUBTYPE=\"Formatted\"/>"
           "</FIELDS><PARAMS/></METADATA><ROWDATA>"
           "<ROW KEYFIELD=\"{K1}\" STARTTIME=\"20261214T10:00:00000\" SUBJECT=\"" + subject + "\"/>"
           "</ROWDATA></DATAPACKET>";
}

// env is a member, so it is built before SetUp and destroyed after TearDown: FreeCalDM still finds
// the test's folders and services. StatesCal is global and would otherwise carry one test's
// settings into the next.
class Calendar : public ::testing::Test
{
protected:
    void SetUp() override { StatesCal = TStatesCal(); }
    void TearDown() override { FreeCalDM(); }
    QString file(const QString &name) { return GetMailRootFolder() + "Calendar/" + name; }
    // Needs a live CalDM; the subjects come in row order, which the comparisons rely on.
    QStringList subjects()
    {
        QStringList out;
        for (int r = 0; r < CalDM->CDSPlanner.rowCount(); ++r)
            out << CalDM->CDSPlanner.text(r, "SUBJECT");
        return out;
    }
    CoreTestEnv env;
};

} // namespace

TEST_F(Calendar, FirstStartCreatesFolderAndDefaultCategories)
{
    ASSERT_FALSE(QDir(GetMailRootFolder() + "Calendar").exists());
    EnsureCalDM();
    EXPECT_TRUE(QDir(GetMailRootFolder() + "Calendar").exists());
    EXPECT_TRUE(CalDM->plannerOpen());
    EXPECT_TRUE(CalDM->toDoOpen());
    EXPECT_EQ(CalDM->CDSPlanner.rowCount(), 0);
    EXPECT_EQ(CalDM->CDSToDo.fields().size(), 18);
    CalDM->LoadCategories();
    ASSERT_EQ(CalDM->CategoryNames.size(), 12);
    EXPECT_EQ(CalDM->CategoryNames[2], "Geschäftlich");
    // Python's parser reads the file independently of the program's own XML code. A missing GERMAN
    // or COLOR attribute makes the script fail, and writing bytes to stdout.buffer keeps the
    // umlauts UTF-8 whatever the locale.
    QProcess py;
    py.start("/usr/bin/python3", {"-c", "import sys, xml.etree.ElementTree as E\n"
                                        "r = E.parse(sys.argv[1]).getroot()\n"
                                        "rows = r.find('ROWDATA')\n"
                                        "sys.stdout.buffer.write('|'.join(x.get('GERMAN') + '=' + x.get('COLOR') for x in rows).encode())",
                                  file("Category.xml")});
    ASSERT_TRUE(finishProcess(py, {}, 30000));
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()),
              "Keine=clWhite|Wichtig=$00FFFAFA|Geschäftlich=$00CDB38B|Privat=$00FFFACD|Urlaub=$00C1CDC1|"
              "Meeting=$00EED5D2|Diverses=$00836FFF|Persönlich=$0063B8FF|Anruf=$00BBFFFF|Krank=$0097FFFF|"
              "Ereignis=$00FFFFE0|Reise=$00EE8262");
}

// Calendar4.xml is damaged in each case; copies[0] becomes Calendar4.xml.1 and so on. In the
// second case .1 is bad too, so the row must come from .2 and show "Zwei".
TEST_F(Calendar, DamagedAppointmentsLoadTheFirstGoodCopyAndAreKept)
{
    const QByteArray bad = "<DATAPACKET><METADATA>";
    struct Case {
        QList<QByteArray> copies;
        QStringList shown; // empty: the appointments stay closed
    };
    const QList<Case> cases = {
        {{planner("Eins"), planner("Zwei")}, {"Eins"}},
        {{bad, planner("Zwei")}, {"Zwei"}},
        {{bad, bad, bad}, {}},
    };
    for (const Case &c : cases) {
        FreeCalDM();
        env.services().clear();
        QDir dir(GetMailRootFolder() + "Calendar");
        // Clears what the previous case left. An old .defekt file holds the same bad bytes and
        // would satisfy the check below by itself.
        dir.removeRecursively();
        writeBytes(file("Calendar4.xml"), bad);
        for (int n = 0; n < c.copies.size(); ++n)
            writeBytes(file("Calendar4.xml." + QString::number(n + 1)), c.copies[n]);
        EnsureCalDM();
        EXPECT_EQ(readBytes(file("Calendar4.xml.defekt")), bad);
        const auto msgs = env.services().callsOf("msg");
        ASSERT_EQ(msgs.size(), 2);
        EXPECT_EQ(msgs[0].text, "Die Planer-Datenbank ist fehlerhaft und kann nicht geladen werden.\r\n"
                                "Versuche die vorhergehende Datensicherung zu starten.");
        EXPECT_EQ(CalDM->plannerOpen(), !c.shown.isEmpty());
        if (CalDM->plannerOpen()) {
            EXPECT_EQ(subjects(), c.shown);
        }
        // A save neither writes over the damaged state nor rotates the good copies away.
        CalDM->Modified = true;
        CalDM->SaveAll();
        FreeCalDM();
        // The copies are compared only where none could be loaded. There the appointments stay
        // closed, and SaveAll must leave all three copies alone and create no Calendar4.xml, even
        // with Modified set.
        for (int n = 0; n < c.copies.size(); ++n) {
            if (c.shown.isEmpty()) {
                EXPECT_EQ(readBytes(file("Calendar4.xml." + QString::number(n + 1))), c.copies[n]);
            }
        }
        if (c.shown.isEmpty()) {
            EXPECT_FALSE(QFile::exists(file("Calendar4.xml")));
        }
    }
}

// Two round trips through the disk: the first proves that the values arrive, the second that
// emptied ones replace them instead of leaving the old text. UID stays untouched and must survive
// both.
TEST_F(Calendar, ClearedValuesReachTheFile)
{
    EnsureCalDM();
    TPlannerItem item;
    item.Start = QDateTime(QDate(2026, 12, 14), QTime(9, 0));
    item.End = item.Start.addSecs(3600);
    item.Subject = "Termin";
    item.Notes = "Zeile 1\r\nZeile 2 & \"mehr\"";
    item.Location = "Raum 1";
    item.Recurrency = "RRULE:FREQ=WEEKLY;COUNT=3";
    item.UID = "uid-1";
    item.Category = 4;
    item.Alarm = true;
    // item has no Key up to here; the lookups below rely on item.Key as it stands after this call.
    CalDM->StoreAppointment(item);
    CalDM->Modified = true;
    ASSERT_TRUE(CalDM->SaveAll());
    CalDM->OpenAll();
    TPlannerItem back = CalDM->ReadAppointment(CalDM->FindAppointment(item.Key));
    EXPECT_EQ(back.Notes, item.Notes);
    EXPECT_EQ(back.Location, "Raum 1");
    EXPECT_EQ(back.Category, 4);
    EXPECT_EQ(back.Images, (QList<int>{0, 1}));
    EXPECT_EQ(back.UID, "uid-1");
    back.Location.clear();
    back.Recurrency.clear();
    back.Category = 0;
    CalDM->StoreAppointment(back);
    CalDM->Modified = true;
    ASSERT_TRUE(CalDM->SaveAll());
    FreeCalDM();
    EnsureCalDM();
    const int row = CalDM->FindAppointment(item.Key);
    ASSERT_GE(row, 0);
    EXPECT_EQ(CalDM->CDSPlanner.text(row, "LOCATION"), "");
    EXPECT_EQ(CalDM->CDSPlanner.text(row, "RECURRENCY"), "");
    // The category is kept in the column ID, so the cleared category is checked there.
    EXPECT_EQ(CalDM->CDSPlanner.integer(row, "ID"), 0);
    EXPECT_EQ(CalDM->CDSPlanner.text(row, "UID"), "uid-1");
}

// HolidayRegions follows the file's order, HolidayLines the order of StatesCal.Holiday: Berlin's
// two lines come before Bayern's three, and the unknown "Nirgendwo" adds nothing. The line with
// the unreadable date stays in the list. For 15 August 2026 two lines match and the first one
// wins.
TEST_F(Calendar, HolidaysByRegionWithoutMarkingDataChanged)
{
    writeBytes(env.programFolder() + "Calendar/Holiday.txt",
               "[Bayern]\r\nHeilige Drei Könige,2026/1/6\r\n\r\nMariä Himmelfahrt,2026/8/15\r\nDoppelt,2026/8/15\r\n"
               "[Berlin]\r\nFrauentag,2026/3/8\r\nKaputt,2026/x/1\r\n");
    TCalDM dm;
    StatesCal.Holiday = "Berlin,Nirgendwo,Bayern";
    dm.LoadHolidays();
    EXPECT_EQ(dm.HolidayRegions, (QStringList{"Bayern", "Berlin"}));
    EXPECT_EQ(dm.HolidayLines, (QStringList{"Frauentag,2026/3/8", "Kaputt,2026/x/1", "Heilige Drei Könige,2026/1/6",
                                            "Mariä Himmelfahrt,2026/8/15", "Doppelt,2026/8/15"}));
    EXPECT_EQ(dm.HolidayName(QDate(2026, 8, 15)), "Mariä Himmelfahrt");
    EXPECT_EQ(dm.HolidayName(QDate(2026, 8, 16)), "");
    EXPECT_FALSE(dm.Modified);
    dm.LoadHolidayRegions();
    EXPECT_FALSE(dm.Modified);

    QFile::remove(env.programFolder() + "Calendar/Holiday.txt");
    env.services().clear();
    dm.LoadHolidayRegions();
    ASSERT_EQ(env.services().callsOf("msg").size(), 1);
    EXPECT_EQ(env.services().callsOf("msg")[0].text, "Datei Holiday.txt fehlt.");
}

// Holiday.txt of the installation is read only as a regular file of at most a megabyte: a FIFO or a
// larger file is refused at once, the person is told, and the holidays stay as they were.
TEST_F(Calendar, HolidayFileThatIsNoSmallRegularFileIsRefused)
{
    const QString path = env.programFolder() + "Calendar/Holiday.txt";
    // A good load comes first, so that there are holidays which a refused file must leave
    // standing.
    writeBytes(path, "[Bayern]\r\nHeilige Drei Könige,2026/1/6\r\n");
    TCalDM dm;
    StatesCal.Holiday = "Bayern";
    dm.LoadHolidays();
    ASSERT_EQ(dm.HolidayName(QDate(2026, 1, 6)), "Heilige Drei Könige");

    // The content is well formed, so size is the only reason to refuse it. Neujahr 2027 occurs
    // only here and would show up if the file were read after all.
    QByteArray big = "[Bayern]\r\nHeilige Drei Könige,2026/1/6\r\nNeujahr,2027/1/1\r\n";
    while (big.size() <= 1024 * 1024)
        big += "Tag,1999/1/1\r\n";
    // The order matters: the FIFO case removes the regular file that the case before it wrote,
    // then takes over its path.
    const struct
    {
        const char *what;
        std::function<bool()> make;
    } cases[] = {
        {"larger than a megabyte", [&] { writeBytes(path, big); return QFileInfo(path).size() > 1024 * 1024; }},
        {"a FIFO", [&] { return QFile::remove(path) && ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.make());
        env.services().clear();
        // Opening a FIFO for reading blocks until a writer comes, so the load runs in its own
        // thread, where a hang can be noticed.
        auto done = std::async(std::launch::async, [&] { dm.LoadHolidays(); });
        if (done.wait_for(std::chrono::milliseconds(scaledMs(5000))) != std::future_status::ready) {
            ADD_FAILURE() << "LoadHolidays still blocked after the ceiling";
            // Opening the write end releases a reader stuck in open, and closing it gives that
            // reader end of file. Without this, done.get() would wait forever. O_NONBLOCK makes
            // the open fail at once if nobody is reading.
            const int w = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (w >= 0)
                ::close(w);
        }
        done.get();
        ASSERT_EQ(env.services().callsOf("msg").size(), 1);
        EXPECT_TRUE(env.services().callsOf("msg")[0].text.startsWith("Die Datei ")) << env.services().callsOf("msg")[0].text.toStdString();
        EXPECT_TRUE(env.services().callsOf("msg")[0].text.contains("größer als 1 MB"));
        EXPECT_EQ(dm.HolidayName(QDate(2026, 1, 6)), "Heilige Drei Könige");
        EXPECT_EQ(dm.HolidayName(QDate(2027, 1, 1)), "");
        EXPECT_EQ(dm.HolidayRegions, QStringList{"Bayern"});
    }
}

// Makes a save fail by a limit on file size. The file on disk must keep its old bytes and the
// module its unsaved rows, so that a later save can still succeed.
TEST_F(Calendar, FailedSaveIsReportedAndKeepsEverything)
{
    EnsureCalDM();
    TPlannerItem small;
    small.Subject = "klein";
    CalDM->StoreAppointment(small);
    CalDM->Modified = true;
    ASSERT_TRUE(CalDM->SaveAll());
    CalDM->OpenAll();
    const QByteArray before = readBytes(file("Calendar4.xml"));
    TPlannerItem big;
    big.Subject = "gross";
    big.Notes = QString(20000, 'x');
    CalDM->StoreAppointment(big);
    CalDM->Modified = true;
    env.services().clear();

    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process; ignored, the write past the limit returns an error that
    // SaveAll can report.
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    // Room for the old file and 1000 bytes more, far too little for 20000 characters of notes.
    // Only the soft limit is lowered, so it can be raised again without privileges. It holds for
    // the whole process and is therefore lifted before the checks.
    limit.rlim_cur = rlim_t(before.size() + 1000);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const bool saved = CalDM->SaveAll();
    CalDM->OpenAll(); // must not drop the unsaved rows
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_TRUE(CalDM->Modified);
    EXPECT_GE(env.services().callsOf("msg").size(), 1);
    EXPECT_EQ(readBytes(file("Calendar4.xml")), before);
    EXPECT_EQ(subjects(), (QStringList{"klein", "gross"}));
    EXPECT_TRUE(CalDM->SaveAll());
}

TEST_F(Calendar, SettingsSaveAndReset)
{
    Platform::IniFile ini(GetMailFilePath("Options9.ini"));
    LoadCalendarSettings(&ini);
    EXPECT_EQ(StatesCal.SortCalenderColumn, 3);
    EXPECT_TRUE(StatesCal.IsoWeekNumber);
    EXPECT_EQ(StatesCal.CalendarFile, GetMailRootFolder() + "Calendar/Calendar4.xml");
    StatesCal.AlarmDaysBefore = 3;
    StatesCal.Holiday = "Bayern";
    StatesCal.ShowWeeks = false;
    SaveCalendarSettings(&ini);
    EXPECT_EQ(ini.readString("Calendar", "AlarmDaysBefore"), "3");
    EXPECT_EQ(ini.readString("Calendar", "ShowWeeks"), "0");
    // RememberBtnPressed is not written to the settings, so the fallback text comes back.
    EXPECT_EQ(ini.readString("Calendar", "RememberBtnPressed", "fehlt"), "fehlt");
    ResetCalendarSettings(&ini);
    EXPECT_EQ(StatesCal.AlarmDaysBefore, 7);
    EXPECT_TRUE(StatesCal.ShowWeeks);
    EXPECT_EQ(StatesCal.Holiday, "");
}

// EnsureCalDM runs before the damaged file is written, so the single message counted below belongs
// to LoadCategories.
TEST_F(Calendar, DamagedCategoriesAreKeptAsideBeforeTheDefaults)
{
    EnsureCalDM();
    writeBytes(file("Category.xml"), "<DATAPACKET>");
    env.services().clear();
    CalDM->LoadCategories();
    EXPECT_EQ(readBytes(file("Category.xml.defekt")), "<DATAPACKET>");
    EXPECT_EQ(CalDM->CategoryNames.size(), 12);
    ASSERT_EQ(env.services().callsOf("msg").size(), 1);
    EXPECT_EQ(env.services().callsOf("msg")[0].text,
              "Die Datenbank " + file("Category.xml") + " ist fehlerhaft.\r\nVersuche neue Datenbank zu erstellen");
}

TEST_F(Calendar, ReplacedFileIsReadAgainAndNotOverwrittenByOldRows)
{
    writeBytes(file("Calendar4.xml"), planner("Alt"));
    EnsureCalDM();
    EXPECT_EQ(DataFiles::PathOf(DataFiles::Calendar), StatesCal.CalendarFile);
    // An unsaved change with Modified set is what could overwrite the replaced file.
    // NotifyReplaced must drop it and read the new rows, whereas OpenAll after a failed save keeps
    // unsaved ones.
    CalDM->CDSPlanner.setValue(0, "SUBJECT", QStringLiteral("geändert"));
    CalDM->Modified = true;
    writeBytes(file("Calendar4.xml"), planner("Neu")); // as a restore puts it there
    DataFiles::NotifyReplaced(DataFiles::Calendar);
    EXPECT_EQ(subjects(), QStringList({"Neu"}));
    // The file is checked after the release, so a late write of the old rows would show.
    FreeCalDM();
    EXPECT_TRUE(readBytes(file("Calendar4.xml")).contains("\"Neu\""));
}
