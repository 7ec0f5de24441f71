/*
 * Checks that appointments survive the trip through vCalendar 1.0 text, and that import, mail and
 * HTML output keep their rules. One sample item is turned into an event, written as bytes and read
 * back by the program's own parser, by libical and by Python's vobject, so a mistake shared by
 * writer and parser still shows. The import case goes the other way, from handwritten bytes into
 * CalDM, which it sets up and frees itself. The last case feeds damaged copies of the written
 * bytes to the parser.
 */
#include "support/TestTime.h"
#include "calendar/VCalendar.h"

#include "core/CoreTestEnv.h"
#include "core/unitGlobal.h"
#include "platform/WindowMessages.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <libical/ical.h>
#include <libical/vcc.h>
extern "C" {
#include <libical/icalvcal.h>
}

namespace {

// The texts hold what a line-based format has to encode: semicolons, a comma, a line break, an
// umlaut and a euro sign. The start is a Monday and so fits BYDAY=MO,WE; COUNT=4 gives 14, 16, 21
// and 23 December.
TPlannerItem sample()
{
    TPlannerItem item;
    item.Key = "{11111111-2222-3333-4444-555555555555}";
    item.Start = QDateTime(QDate(2026, 12, 14), QTime(9, 30));
    item.End = QDateTime(QDate(2026, 12, 14), QTime(10, 45));
    item.Subject = "Besprechung; Team, Süd";
    item.Notes = "Zeile 1; mit Semikolon\r\nZeile 2, € 5";
    item.Location = "Raum 1";
    item.Recurrency = "RRULE:FREQ=WEEKLY;COUNT=4;BYDAY=MO,WE";
    return item;
}

} // namespace

TEST(VCalendar, RoundTripThroughOurWriterAndLibical)
{
    QList<VCalendarEvent> events;
    const TPlannerItem item = sample();
    ASSERT_TRUE(ParseVCalendar(WriteVCalendar({EventFromItem(item)}), events));
    ASSERT_EQ(events.size(), 1);
    const TPlannerItem back = ItemFromEvent(events[0]);
    EXPECT_EQ(back.Key, item.Key); // the key travels as UID
    EXPECT_EQ(back.Subject, item.Subject);
    EXPECT_EQ(back.Notes, item.Notes);
    EXPECT_EQ(back.Location, item.Location);
    EXPECT_EQ(back.Start, item.Start);
    EXPECT_EQ(back.End, item.End);
    EXPECT_EQ(back.Recurrency, item.Recurrency);

    // libical's own parser takes the whole file as it stands.
    const QByteArray file = WriteVCalendar({EventFromItem(item)});
    VObject *vobj = Parse_MIME(file.constData(), static_cast<unsigned long>(file.size()));
    ASSERT_NE(vobj, nullptr);
    icalcomponent *cal = icalvcal_convert(vobj);
    // The converted component is a tree of its own, so the VObject tree can go before cal is
    // checked and is freed even when the conversion gave null.
    cleanVObjects(vobj);
    ASSERT_NE(cal, nullptr);
    icalcomponent *ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT);
    ASSERT_NE(ev, nullptr);
    EXPECT_STREQ(icalcomponent_get_location(ev), "Raum 1");
    EXPECT_NE(icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY), nullptr);
    icalcomponent_free(cal);
}

// What we write is read by Python's vobject, an outside reader.
TEST(VCalendar, OutsideReaderSeesTheSameEvent)
{
    CoreTestEnv env;
    const QString path = env.rootPath() + "/t.vcs";
    ASSERT_TRUE(ExportVcsFile({sample()}, path));
    QProcess py;
    // Writing bytes to stdout.buffer keeps the locale's encoding and newline translation out of
    // the output. Text mode turns a raw CRLF in the file into LF, so the CRLF expected in the
    // description must come from its encoded form.
    py.start("/usr/bin/python3", {"-c", "import sys, vobject\n"
                                        "c = vobject.readOne(open(sys.argv[1], encoding='utf-8').read())\n"
                                        "e = c.vevent\n"
                                        "out = [c.version.value, e.uid.value, e.summary.value, e.description.value, e.location.value,\n"
                                        "       str(e.dtstart.value), str(e.dtend.value)]\n"
                                        "sys.stdout.buffer.write('|'.join(out).encode())",
                                  path});
    ASSERT_TRUE(finishProcess(py, {}, 30000));
    // str() would add an offset to a zoned datetime; none is expected, so the times must be
    // written as plain wall-clock times.
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()),
              "1.0|{11111111-2222-3333-4444-555555555555}|Besprechung; Team, Süd|Zeile 1; mit Semikolon\r\nZeile 2, € 5|"
              "Raum 1|2026-12-14 09:30:00|2026-12-14 10:45:00")
        << py.readAllStandardError().constData();
}

TEST(VCalendar, ImportUpdatesByUidAndMarksModified)
{
    CoreTestEnv env;
    EnsureCalDM();
    const QString path = env.rootPath() + "/in.vcs";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The second event has no UID, end or summary, so the import has to supply a key and a
    // subject.
    f.write("BEGIN:VCALENDAR\r\nVERSION:1.0\r\n"
            "BEGIN:VEVENT\r\nUID:abc-1\r\nDTSTART:20261214T080000Z\r\nDTEND:20261214T090000Z\r\nSUMMARY:Erster\r\n"
            "AALARM;TYPE=X-EPOCSOUND:20261214T075000Z;;;C:\\\\sound.wav\r\nPALARM:20261214T075000Z;;;C:\\\\evil.exe\r\n"
            "ATTACH;VALUE=URL:http://example.invalid/x\r\nEND:VEVENT\r\n"
            "BEGIN:VEVENT\r\nDTSTART:20261215T100000\r\nDESCRIPTION:Nur Beschreibung\r\nEND:VEVENT\r\n"
            "END:VCALENDAR\r\n");
    f.close();
    QStringList keys;
    ASSERT_EQ(ImportVcsFile(CalDM, path, nullptr, &keys), 2);
    EXPECT_TRUE(CalDM->Modified);
    EXPECT_EQ(keys[0], "abc-1");
    EXPECT_EQ(CalDM->CDSPlanner.rowCount(), 2);
    const TPlannerItem first = CalDM->ReadAppointment(CalDM->FindAppointment("abc-1"));
    EXPECT_EQ(first.Start, QDateTime(QDate(2026, 12, 14), QTime(8, 0), Qt::UTC).toLocalTime());
    EXPECT_FALSE(first.Alarm);
    const TPlannerItem second = CalDM->ReadAppointment(CalDM->FindAppointment(keys[1]));
    EXPECT_EQ(second.Subject, "Nur Beschreibung");
    EXPECT_TRUE(keys[1].startsWith('{'));
    // The same file again updates, never a second row with one key.
    ASSERT_EQ(ImportVcsFile(CalDM, path, nullptr, nullptr), 2);
    // abc-1 is updated in place, while the event without a UID gets a new key on each import: 2
    // rows plus 1 make 3.
    EXPECT_EQ(CalDM->CDSPlanner.rowCount(), 3);
    int withKey = 0;
    for (int r = 0; r < CalDM->CDSPlanner.rowCount(); ++r)
        withKey += CalDM->CDSPlanner.text(r, "KEYFIELD") == "abc-1";
    EXPECT_EQ(withKey, 1);
    FreeCalDM();
}

TEST(VCalendar, TemporaryFilesAreRegisteredAndHtmlIsEscaped)
{
    CoreTestEnv env;
    InitGlobalState();
    QObject mainWindow;
    QString handed;
    Platform::registerWindow(
        &mainWindow,
        [&handed](const Platform::Message &m) {
            if (m.id == Platform::WM_MAINCOMMAND && m.code() == 137)
                handed = m.text();
            return Platform::MessageResult(1);
        },
        "TfmBrisel");
    const QString path = SendAppointmentsByMail({sample()});
    ASSERT_FALSE(path.isEmpty());
    // The message must have arrived before the call returned, since the test runs no event loop in
    // between.
    EXPECT_EQ(handed, path);
    EXPECT_TRUE(path.endsWith("Tolvar Calendar.vcs"));
    EXPECT_TRUE(TempFileList->contains(path));
    TPlannerItem evil = sample();
    evil.Subject = "<script>alert(1)</script> & \"x\"";
    const QString html = AppointmentsToHtml({evil}, "Kalender <b>");
    EXPECT_FALSE(html.contains("<script>"));
    EXPECT_TRUE(html.contains("&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;x&quot;"));
    EXPECT_TRUE(html.contains("Kalender &lt;b&gt;"));
    QFile::remove(path);
}

TEST(VCalendar, FuzzedInput)
{
    const QByteArray seed = WriteVCalendar({EventFromItem(sample())});
    // The fixed seed makes each run produce the same inputs, so a failing round can be repeated.
    QRandomGenerator rng(99);
    for (int round = 0; round < 1500; ++round) {
        QByteArray bytes = seed;
        // The limit is drawn again before each pass: a round makes at least one edit and at most
        // six, and six is rare.
        for (int e = 0; e < 1 + int(rng.bounded(6)); ++e) {
            // The position may equal the size; an insert then appends, and the removal is skipped.
            const int at = int(rng.bounded(bytes.size() + 1));
            switch (rng.bounded(3)) {
            case 0: bytes.insert(at, char(rng.bounded(256))); break;
            case 1: if (at < bytes.size()) bytes.remove(at, 1 + int(rng.bounded(8))); break;
            default: bytes.insert(at, ";:=\r\n"[rng.bounded(5)]); break;
            }
        }
        QList<VCalendarEvent> events;
        // Damaged input may be accepted or refused, so the result is not checked; only a crash or
        // a hang fails the case.
        ParseVCalendar(bytes, events);
    }
    SUCCEED();
}
