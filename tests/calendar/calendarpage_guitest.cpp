/*
 * Drives the calendar page through its actions, dialogs, mouse and keys, then checks the stored
 * records, the exported files, the drawn pixels and the recorded messages. The fixture builds a
 * page in the Berlin time zone for each test and tears down page, data module and hooks
 * afterwards. Tests set page->beforeEditor, onNextDialog or the NkDlg hook before they trigger an
 * action, because the action itself opens the dialog they answer. Appointments come in through the
 * editor, an import or a direct CalDM store; after a direct store a test calls RefreshAll when it
 * goes on to look at the page's views.
 */
#include "support/TestTime.h"
#include "support/TestShots.h"
#include "support/NextDialog.h"
#include "calendar/CalendarCaptions.h"
#include "calendar/TfmXEDialogCalAlarm.h"
#include "calendar/CalExchangeDialogs.h"
#include "calendar/editor/AppointmentEditing.h"
#include "calendar/VCalendar.h"
#include "calendar/editor/RecurrenceDialog.h"
#include "calendar/editor/TfmXEDialogCalAdd.h"
#include "calendar/online/TfmXEDialogCalSync.h"
#include "calendar/page/CalendarPageLogic.h"
#include "calendar/page/PlannerViews.h"
#include "calendar/page/SmallMonthCalendar.h"
#include "calendar/page/TfmMainCalendar.h"

#include "core/CoreTestEnv.h"
#include "core/Translation.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <optional>

namespace {

// A zone with clock changes for these tests; the other files of this test program keep theirs.
class BerlinTime
{
public:
    // hadZone is kept beside the saved text because qgetenv gives an empty array both for an unset
    // variable and for an empty one, and the two must be put back differently.
    BerlinTime() : hadZone(qEnvironmentVariableIsSet("TZ")), saved(qgetenv("TZ"))
    {
        qputenv("TZ", "Europe/Berlin");
        // The C library keeps the zone it has read, so a changed TZ counts only after tzset; the
        // destructor calls it again for the same reason.
        tzset();
    }
    ~BerlinTime()
    {
        // With TZ set before, its old text returns. Without it the variable is removed, since an
        // empty TZ would be a different setting from none.
        if (hadZone)
            qputenv("TZ", saved);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool hadZone;
    QByteArray saved;
};

// Gives local time in the zone in force when it is called, so the expected values of these tests
// are Berlin wall-clock times. The time defaults to midnight, which makes a bare date usable as
// the start or end of a range.
QDateTime pageAt(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// Reads an exported file with Python's vobject and returns one line per event:
// subject|start|end|rule|exceptions, the last two empty when absent. The rows are sorted, so the
// order in which appointments were stored does not affect a comparison.
QString vobjectEvents(const QString &path)
{
    QByteArray err;
    // path becomes sys.argv[1] of the script. The doubled backslash reaches Python as an escaped
    // line break that joins the rows.
    const QByteArray out = runPythonOracle("import sys, vobject\n"
                    "c = vobject.readOne(open(sys.argv[1], encoding='utf-8').read())\n"
                    "rows = []\n"
                    "for e in c.vevent_list:\n"
                    "    ex = e.contents.get('exdate')\n"
                    "    rr = e.contents.get('rrule')\n"
                    "    rows.append('|'.join([e.summary.value, str(e.dtstart.value), str(e.dtend.value),\n"
                    "        rr[0].value if rr else '', ','.join(str(x.value) for x in ex) if ex else '']))\n"
                    "sys.stdout.buffer.write('\\n'.join(sorted(rows)).encode())",
                                           {path}, {}, 30000, nullptr, &err);
    // The error output is appended, so a script that fails or warns makes the comparison fail and
    // shows its text in the failure message.
    return QString::fromUtf8(out) + QString::fromUtf8(err);
}

// Members are destroyed in reverse order of declaration: berlin goes first and restores TZ while
// env, declared first, still stands. The page is a plain pointer and is freed in TearDown, before
// both.
class CalendarPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The zone has to be set before ShowCalendar, so that the page is built under the same
        // zone in which the tests work out their times.
        berlin.emplace();
        // Deleting then asks no question, which would need an answer in the test that removes
        // three rows at once.
        States.AskDelete = false;
        States.PathInsertCal = env.rootPath(); // file dialogs open here, not in a finished test's folder
        page = ShowCalendar();
        // A fatal failure here skips the test body but not TearDown, which copes with a null page
        // because deleting a null pointer does nothing.
        ASSERT_NE(page, nullptr);
        // A fixed size keeps the layout alike in each test, which matters where rectangles are
        // measured, pixels counted or the mouse is aimed.
        page->resize(1100, 720);
        // Replaces the question "series or this date". The lambda reads answer when the page asks,
        // so a test sets answer just before MoveItem: mrYes moves the series, mrNo the single
        // date, mrCancel nothing.
        page->askSeriesOrDate = [this] { return answer; };
    }
    void TearDown() override
    {
        // The hook may hold references to locals of the test that has just ended, so it is emptied
        // before the windows are destroyed.
        NkDlg::setTestHook({});
        delete fmXEDialogCalAlarm;
        // The page goes before the data module, so no view is left standing over data that has
        // been freed.
        delete page;
        FreeCalDM();
        // The handler is global and outlives the page, so it is cleared here and does not pass
        // from one test to the next.
        CalAlarmOpenHandler = nullptr;
    }

    // "Neuer Termin" filled like a user: subject, date, from and to entries, then OK.
    void newAppointment(const QString &subject, const QDate &date, int from, int to, const QString &rule = QString())
    {
        page->SetDate(QDateTime(date, QTime(9, 0)));
        // Capturing by reference works because the trigger below returns only after the editor has
        // been answered. It also means the callback must not outlive this call.
        page->beforeEditor = [&](TfmXEDialogCalAdd &e) {
            QTest::keyClicks(e.EdSubject, subject);
            e.DTPBegin->setDate(date);
            e.cbFromTime->setCurrentIndex(from);
            e.cbToTime->setCurrentIndex(to);
            if (!rule.isEmpty()) {
                // Stands in for the recurrence dialog: the click on cRecurrency gets the rule
                // straight back. The rule is captured by value, so the stored function does not
                // depend on this method's parameter.
                e.editRecurrence = [rule](const QString &, const QDateTime &) { return std::optional<QString>(rule); };
                e.cRecurrency->click();
            }
            // The callback runs before the editor waits for input, so the click is queued and
            // arrives once the editor's event loop runs. With e as context the timer is dropped if
            // the editor is destroyed first.
            QTimer::singleShot(0, &e, [&e] { e.aOk->click(); });
        };
        page->action("cCalNewLong")->trigger();
        // Left in place, the callback would refer to parameters that are gone when the next editor
        // opens.
        page->beforeEditor = nullptr;
    }

    // Writes each item of the page's query to one vCalendar file and returns it as the outside
    // reader sees it. A series counts as one item, so it gives one row with its rule. A failed
    // write is reported, and the read still follows to show what is there.
    QString exportAll()
    {
        QList<TPlannerItem> items;
        for (int i = 0; i < page->query().count(); ++i)
            items << page->query().item(i);
        const QString path = env.rootPath() + "/alle.vcs";
        EXPECT_TRUE(ExportVcsFile(items, path));
        return vobjectEvents(path);
    }

    CoreTestEnv env;
    TfmMainCalendar *page = nullptr;
    int answer = mrNo;
    std::optional<BerlinTime> berlin;
};

} // namespace

// Made in the editor, saved, exported and read by an outside reader: wall-clock times also on the day
// the clocks go forward, and an end at "00:00" is the following midnight.
TEST_F(CalendarPage, EditorAppointmentsInTheExportedFile)
{
    // In Berlin the clocks jump from 02:00 to 03:00 on this day, so the appointment lasts two real
    // hours but must still be stored as 01:00 to 04:00. Adding a duration of three hours to the
    // start would end at 05:00.
    newAppointment("Umstellung", QDate(2026, 3, 29), 4, 16);  // 01:00 to 04:00, over the skipped hour
    // Entry 96 is 96 / 4 = 24 hours after midnight, hence 25 October 00:00 in the export. Taken as
    // 00:00 of the same date, the end would lie before the start.
    newAppointment("Nacht", QDate(2026, 10, 24), 88, 96);     // 22:00 to the end of the day
    ASSERT_EQ(CalDM->CDSPlanner.rowCount(), 2);
    EXPECT_FALSE(CalDM->Modified); // written at once
    QFile file(StatesCal.CalendarFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Umstellung"));
    // The rows are sorted by subject, so "Nacht" comes before "Umstellung" although it was made
    // later. The two trailing bars are the empty rule and the empty exceptions.
    EXPECT_EQ(exportAll(), "Nacht|2026-10-24 22:00:00|2026-10-25 00:00:00||\n"
                           "Umstellung|2026-03-29 01:00:00|2026-03-29 04:00:00||");
    // The day planner draws the night appointment to the bottom of its day.
    page->SetDate(pageAt(2026, 10, 24));
    page->action("cModeDay")->trigger();
    ASSERT_EQ(page->MainPlanner->dayOccurrences(0).size(), 1);
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height, so 1 is
    // added before comparing with the full height of the day.
    EXPECT_EQ(page->MainPlanner->itemRect(0, 0).bottom() + 1, page->MainPlanner->scale().height());
}

// A daily series made in the editor, one date moved to another time: that date leaves the series and
// stands alone; then moving a date with "series" shifts every date.
TEST_F(CalendarPage, SeriesWithOneMovedDate)
{
    newAppointment("Stand-up", QDate(2026, 12, 7), 40, 41, "RRULE:FREQ=DAILY;COUNT=5"); // 10:00 to 10:15
    page->SetDate(pageAt(2026, 12, 9));
    page->action("cModeDay")->trigger();
    ASSERT_EQ(page->MainPlanner->dayOccurrences(0).size(), 1);
    // Taken as a copy, because the view's list is built anew once the move has changed the data.
    const TOccurrence third = page->MainPlanner->dayOccurrences(0)[0];
    EXPECT_TRUE(third.recurring);
    answer = mrNo;
    page->MoveItem(third, pageAt(2026, 12, 9, 12));
    // "D1 #5" is the vCalendar 1.0 form of the daily rule: an interval of one day, five times. The
    // series keeps its count of 5 and gains an exception at the old time, 9 December 10:00, while
    // the moved date is a record of its own without a rule.
    EXPECT_EQ(exportAll(), "Stand-up|2026-12-07 10:00:00|2026-12-07 10:15:00|D1 #5|[datetime.datetime(2026, 12, 9, 10, 0)]\n"
                           "Stand-up|2026-12-09 12:00:00|2026-12-09 12:15:00||");
    ASSERT_EQ(page->MainPlanner->dayOccurrences(0).size(), 1);
    EXPECT_FALSE(page->MainPlanner->dayOccurrences(0)[0].recurring);
    EXPECT_EQ(page->MainPlanner->dayOccurrences(0)[0].start, pageAt(2026, 12, 9, 12));

    // The fourth date moved by an hour with "the series": all dates move, the excepted one stays out.
    page->SetDate(pageAt(2026, 12, 10));
    const TOccurrence fourth = page->MainPlanner->dayOccurrences(0)[0];
    answer = mrYes;
    page->MoveItem(fourth, pageAt(2026, 12, 10, 11));
    // The series ran on 7 to 11 December at 10:00. The move by an hour gives 11:00, and the
    // exception has to shift with it: left at 10:00 it would no longer match, and 9 December would
    // show 11:00 beside the separate 12:00.
    const QList<TOccurrence> week = page->query().occurrences(pageAt(2026, 12, 7), pageAt(2026, 12, 14));
    QStringList times;
    for (const TOccurrence &o : week)
        times << o.start.toString("dd HH:mm");
    EXPECT_EQ(times, QStringList({"07 11:00", "08 11:00", "09 12:00", "10 11:00", "11 11:00"}));
    // Cancelled: nothing moves.
    answer = mrCancel;
    // The test of mrCancel needs a target that differs from the present time, 15:00 against 11:00;
    // otherwise a move that went through could not be told from none.
    page->MoveItem(page->MainPlanner->dayOccurrences(0)[0], pageAt(2026, 12, 10, 15));
    EXPECT_EQ(page->query().occurrences(pageAt(2026, 12, 10), pageAt(2026, 12, 11))[0].start, pageAt(2026, 12, 10, 11));
}

// The reminder code fires for an appointment made on the page; "Öffnen" brings it into the editor
// as opened from a reminder, whose OK switches the reminder off.
TEST_F(CalendarPage, ReminderFiresAndOpensTheAppointment)
{
    StatesCal.CalendarSoundPlay = 0;
    StatesCal.NoAlarmWindow = false;
    // The appointment begins in ten minutes and its reminder is set fifteen minutes ahead, so the
    // reminder time passed about five minutes ago and is due at once.
    const QDateTime start = QDateTime::currentDateTime().addSecs(600);
    TPlannerItem item;
    item.Subject = "Telefonat";
    // Seconds are dropped by building the time from hour and minute. Taking the date from start
    // rather than from today keeps this right just before midnight, when ten minutes later is
    // already tomorrow.
    item.Start = QDateTime(start.date(), QTime(start.time().hour(), start.time().minute()));
    item.End = item.Start.addSecs(1800);
    item.Alarm = true;
    item.AlarmTime = item.Start.addSecs(-900);
    CalDM->StoreAppointment(item);
    // StoreAppointment works on the data alone. Modified marks the change as unsaved, and
    // RefreshAll brings it into the page, steps the editor takes care of in newAppointment.
    CalDM->Modified = true;
    page->RefreshAll();
    ASSERT_TRUE(CheckAlarms(*CalDM));
    ASSERT_NE(fmXEDialogCalAlarm, nullptr);
    EXPECT_TRUE(fmXEDialogCalAlarm->isVisible());
    ASSERT_EQ(fmXEDialogCalAlarm->LV->topLevelItemCount(), 1);
    EXPECT_TRUE(fmXEDialogCalAlarm->LV->topLevelItem(0)->text(0).contains("Telefonat")
                || fmXEDialogCalAlarm->LV->topLevelItem(0)->text(1).contains("Telefonat"));
    // "Öffnen" acts on the current row of the window, so one is selected before cOpenExecute runs.
    fmXEDialogCalAlarm->LV->setCurrentItem(fmXEDialogCalAlarm->LV->topLevelItem(0));
    // Starts as true so that the later check for false also fails when the editor never opened.
    bool alarmShown = true;
    page->beforeEditor = [&](TfmXEDialogCalAdd &e) {
        alarmShown = e.cbAlarmChecked->isChecked();
        QTimer::singleShot(0, &e, [&e] { e.aOk->click(); });
    };
    fmXEDialogCalAlarm->cOpenExecute();
    EXPECT_FALSE(alarmShown);
    // Read again from the data module by key, because the local item still holds Alarm as true.
    // Together with the unchecked box above this shows that OK stored the switched-off reminder.
    EXPECT_FALSE(CalDM->ReadAppointment(CalDM->FindAppointment(item.Key)).Alarm);
    EXPECT_EQ(page->AOP->currentIndex(), 0);
}

// Day modes, the month grid, the list and the to-dos as a user sees them; screenshots for a look.
TEST_F(CalendarPage, ViewsShowTheAppointments)
{
    CalDM->HolidayLines = {"3. Advent,2026/12/13"};
    // Two appointments on 14 December overlap, one subject holds angle brackets, and two are
    // series. Mittag runs daily from 14 to 23 December; Sport falls on 1, 3, 8, 10, 15, 17, 22, 24
    // and 29 December. The counts below follow from these dates.
    const struct { const char *subject; QDateTime start; int minutes; const char *rule; } seed[] = {
        {"Team-Besprechung", pageAt(2026, 12, 14, 9), 90, ""},
        {"Kunde Müller <Angebot>", pageAt(2026, 12, 14, 10), 60, ""},
        {"Mittag", pageAt(2026, 12, 14, 12), 60, "RRULE:FREQ=DAILY;COUNT=10"},
        {"Zahnarzt", pageAt(2026, 12, 16, 15, 30), 45, ""},
        {"Sport", pageAt(2026, 12, 1, 18), 90, "RRULE:FREQ=WEEKLY;BYDAY=TU,TH;COUNT=9"},
        {"Weihnachtsfeier", pageAt(2026, 12, 18, 17), 240, ""},
    };
    for (const auto &s : seed) {
        TPlannerItem it;
        it.Subject = QString::fromUtf8(s.subject);
        it.Start = s.start;
        it.End = s.start.addSecs(s.minutes * 60);
        it.Recurrency = QString::fromLatin1(s.rule);
        it.Color = s.start.date().day() == 14 ? 0xCDB38B : 0xFFFACD;
        CalDM->StoreAppointment(it);
    }
    // The three to-dos are due on 10, 15 and 20 December, 0, 30 and 60 percent done, with
    // priorities 1 to 3.
    for (int i = 0; i < 3; ++i) {
        TToDoItem t;
        t.Subject = QStringList{"Steuererklärung", "Reifen wechseln", "Geschenke kaufen"}[i];
        t.DueDate = QDateTime(QDate(2026, 12, 10 + 5 * i), QTime(0, 0));
        t.Creation = pageAt(2026, 12, 1);
        t.Completion = 30 * i;
        t.Priority = i + 1;
        t.Notes = "Notiz " + QString::number(i);
        StoreToDo(*CalDM, t);
    }
    CalDM->Modified = true;
    page->RefreshAll();
    page->show();
    const QString shots = TestShots::path(QStringLiteral("tolvar_shots")); // outside the test's own folders, to look at
    QDir().mkpath(shots);

    page->SetDate(pageAt(2026, 12, 14));
    StatesCal.ActiveHoursOnly = true;
    page->ApplyActiveHours();
    page->action("cModeDay")->trigger();
    EXPECT_EQ(page->MainPlanner->dayCount(), 1);
    ASSERT_EQ(page->MainPlanner->dayOccurrences(0).size(), 3);
    EXPECT_EQ(page->MainPlanner->dayOccurrences(0)[1].columns, 2); // 9:00-10:30 and 10:00-11:00 side by side
    page->grab().save(shots + "/day.png");
    page->SetDate(pageAt(2026, 12, 14));
    page->action("cModeWeek")->trigger();
    EXPECT_EQ(page->MainPlanner->dayCount(), 7);
    // The week of 14 to 20 December: three entries on Monday, six more of Mittag, the dentist,
    // Sport on the 15th and 17th, and the party, 13 in total.
    EXPECT_EQ(page->MainPlanner->itemCount(), 3 + 6 + 1 + 2 + 1);
    page->grab().save(shots + "/week.png");
    page->SetDayMode(3);
    EXPECT_EQ(page->MainPlanner->dayCount(), 3);
    page->action("cModeMonth")->trigger();
    EXPECT_EQ(page->AOP->currentIndex(), 1);
    EXPECT_EQ(page->PlannerMonthView->dayItems(QDate(2026, 12, 17)).size(), 2); // Mittag and Sport
    page->grab().save(shots + "/month.png");
    page->action("cModeList")->trigger();
    // The filter is set before FillList, which reads it. Entry 6 is the one without a period, so
    // the list reaches beyond the week or month in view.
    page->cbAppointment->setCurrentIndex(6);
    page->FillList();
    // The list has a row for each date of a series, not for each record: four single appointments,
    // ten of Mittag and nine of Sport make 23 rows from six records.
    EXPECT_EQ(page->ListView->topLevelItemCount(), 3 + 10 + 9 + 1);
    page->AOP->setCurrentIndex(3);
    EXPECT_EQ(page->ToDoModel->rowCount(), 3);
    EXPECT_EQ(page->ToDoModel->item(0, 3)->text(), "Steuererklärung");
    page->grab().save(shots + "/todo.png");

    // A key on the to-do list is the list's own, never a new appointment.
    int editors = 0;
    // If the key did open an editor, this callback counts it and cancels it, so the test would
    // fail on the count and not hang in an open dialog.
    page->beforeEditor = [&](TfmXEDialogCalAdd &e) {
        ++editors;
        QTimer::singleShot(0, &e, [&e] { e.aCancel->click(); });
    };
    page->TodoListNormal->setFocus();
    QTest::keyClick(page->TodoListNormal, Qt::Key_A);
    EXPECT_EQ(editors, 0);

    // Three rows of the list deleted at once.
    page->AOP->setCurrentIndex(2);
    page->cbAppointment->setCurrentIndex(6);
    page->FillList();
    // Counts records, not list rows. The three subjects picked below belong to single
    // appointments, so three rows mean three records, and the question about a whole series does
    // not come up.
    const int before = CalDM->CDSPlanner.rowCount();
    int picked = 0;
    for (int i = 0; i < page->ListView->topLevelItemCount() && picked < 3; ++i) {
        QTreeWidgetItem *row = page->ListView->topLevelItem(i);
        // Column 3 of the list holds the subject. Rows are found by text because their positions
        // depend on the dates of the two series.
        const QString subject = row->text(3);
        if (subject == "Team-Besprechung" || subject == "Zahnarzt" || subject == "Weihnachtsfeier") {
            row->setSelected(true);
            ++picked;
        }
    }
    page->action("cCalDelete")->trigger();
    EXPECT_EQ(CalDM->CDSPlanner.rowCount(), before - 3);
}

// A vCalendar attachment taken over: the editor shows the event's own times (also off the list's
// steps), and after OK and "Ja" it is an appointment.
TEST_F(CalendarPage, VcsAttachmentIntoTheCalendar)
{
    const QString path = env.rootPath() + "/einladung.vcs";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 09:10 and 09:50 are not on the quarter-hour steps of the editor's lists. An editor that
    // chose the nearest step would show, and then store, a different time.
    f.write("BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nDTSTART:20270112T091000\r\nDTEND:20270112T095000\r\n"
            "SUMMARY:Einladung <Workshop>\r\nLOCATION:Raum 4\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    f.close();
    QString shownFrom, shownTo;
    page->beforeEditor = [&](TfmXEDialogCalAdd &e) {
        shownFrom = e.cbFromTime->currentText();
        shownTo = e.cbToTime->currentText();
        QTimer::singleShot(0, &e, [&e] { e.aOk->click(); });
    };
    // The answer "Ja" is queued before the import starts, because the question is put while
    // ImportVcsToCalendar is still running.
    env.services().addMessageAnswer(mrYes);
    ASSERT_TRUE(ImportVcsToCalendar(path));
    EXPECT_EQ(shownFrom, "09:10");
    EXPECT_EQ(shownTo, "09:50");
    ASSERT_EQ(CalDM->CDSPlanner.rowCount(), 1);
    const TPlannerItem it = CalDM->ReadAppointment(0);
    EXPECT_EQ(it.Start, pageAt(2027, 1, 12, 9, 10));
    EXPECT_EQ(it.End, pageAt(2027, 1, 12, 9, 50));
    EXPECT_EQ(it.Location, "Raum 4");

    // Printed and exported views escape subjects and holiday names.
    CalDM->HolidayLines = {"<i>Feiertag</i> & Co,2027/1/12"};
    const QString html = DayViewHtml(page->query(), QDate(2027, 1, 12), 1, CalDM);
    EXPECT_TRUE(html.contains("Einladung &lt;Workshop&gt;"));
    EXPECT_TRUE(html.contains("(&lt;i&gt;Feiertag&lt;/i&gt; &amp; Co)"));
    // The escaped form being present does not rule out a second, raw copy elsewhere in the page;
    // this check does.
    EXPECT_FALSE(html.contains("<Workshop>"));
}

namespace {

// Pixels of the widget's area that differ from its top-left corner's colour: something is drawn there.
int inkIn(QWidget *w, const QRect &area)
{
    const QImage image = w->grab(area).toImage();
    const QRgb ground = image.pixel(0, 0);
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += image.pixel(x, y) != ground;
    return ink;
}

} // namespace

// The small month calendar speaks the page's words: the day names and "Wo" over the week column (also
// drawn in the month view), the month arrows' hints, a year back and forth, and the today line.
TEST_F(CalendarPage, SmallCalendarAndMonthViewCaptions)
{
    StatesCal.ShowWeeks = true;
    StatesCal.MonthStartDay = 0; // "Montag", as the options page stores it
    page->ApplyViewSwitches();
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    TSmallMonthCalendar *cal = page->PlannerCalendar;
    QTableView *grid = cal->grid();
    ASSERT_TRUE(grid);
    // Reads the header row through cellText, the text the calendar shows, each time it is called.
    // The column count is taken anew too, since the week column comes and goes: eight columns with
    // it, seven without.
    const auto header = [&] {
        QStringList texts;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            texts << cal->cellText(grid->model()->index(0, c));
        return texts;
    };
    EXPECT_EQ(header(), (QStringList{"Wo", "Mon", "Die", "Mit", "Don", "Fre", "Sam", "Son"}));
    // The today line below takes no room from the grid: its last week shows whole.
    const QModelIndex lastWeek = grid->model()->index(grid->model()->rowCount() - 1, 1);
    // visualRect is in viewport coordinates, whose last visible row is height - 1.
    EXPECT_LE(grid->visualRect(lastWeek).bottom(), grid->viewport()->height() - 1) << "the last week cut";
    EXPECT_GT(inkIn(grid->viewport(), grid->visualRect(grid->model()->index(0, 0))), 0) << "\"Wo\" is drawn";
    // Sunday first, no week column.
    StatesCal.ShowWeeks = false;
    // 0 above puts Monday first, and 7 here puts Sunday first, as 1 does in the test of the
    // display switches.
    StatesCal.MonthStartDay = 7;
    page->ApplyViewSwitches();
    EXPECT_EQ(header(), (QStringList{"Son", "Mon", "Die", "Mit", "Don", "Fre", "Sam"}));

    // These are the object names Qt gives to the month arrows inside its calendar widget. The year
    // buttons are the calendar's own and have accessors.
    const auto hint = [&](const char *name) { return cal->findChild<QToolButton *>(QLatin1String(name))->toolTip(); };
    EXPECT_EQ(hint("qt_calendar_prevmonth"), QStringLiteral("Monat zurück"));
    EXPECT_EQ(hint("qt_calendar_nextmonth"), QStringLiteral("Monat vor"));
    EXPECT_EQ(cal->previousYearButton()->toolTip(), QStringLiteral("Jahr zurück"));
    EXPECT_EQ(cal->nextYearButton()->toolTip(), QStringLiteral("Jahr vor"));
    const int year = cal->yearShown();
    cal->nextYearButton()->click();
    EXPECT_EQ(cal->yearShown(), year + 1);
    cal->previousYearButton()->click();
    EXPECT_EQ(cal->yearShown(), year);

    const QDate today = QDate::currentDate();
    // QDate::dayOfWeek() counts from Monday as 1 to Sunday as 7, so 1 is subtracted to index the
    // array.
    const char *days[] = {"Mon", "Die", "Mit", "Don", "Fre", "Sam", "Son"};
    EXPECT_TRUE(cal->todayLine()->isVisible());
    // Day and month are padded to two digits, so 4 March 2026, a Wednesday, would read "Heute Mit
    // 04.03.2026".
    EXPECT_EQ(cal->todayLine()->text(), QStringLiteral("Heute %1 %2.%3.%4")
                                            .arg(QLatin1String(days[today.dayOfWeek() - 1]))
                                            .arg(today.day(), 2, 10, QLatin1Char('0'))
                                            .arg(today.month(), 2, 10, QLatin1Char('0'))
                                            .arg(today.year()));
    // In English the line names the whole date too.
    const std::optional<MonthViewCaptions> english = MonthCaptions(1);
    ASSERT_TRUE(english);
    // A fixed date is formatted directly, because the visible line follows the clock and the
    // page's language. 4 March also tells day from month: 04/03, not 03/04.
    EXPECT_EQ(TSmallMonthCalendar::formatToday(english->todayFormat, QDate(2026, 3, 4), english->dayNames),
              "Today We 04/03/2026");

    // The month view's week column has its heading; the small calendar's comes back with it.
    StatesCal.ShowWeeks = true;
    page->ApplyViewSwitches();
    EXPECT_EQ(header().value(0), QStringLiteral("Wo"));
    EXPECT_GT(inkIn(grid->viewport(), grid->visualRect(grid->model()->index(0, 0))), 0) << "\"Wo\" is drawn again";
    page->AOP->setCurrentIndex(1);
    // The switched page gets its layout and painting through events, so they are run before its
    // pixels are counted.
    QApplication::processEvents();
    EXPECT_GT(inkIn(page->PlannerMonthView, QRect(0, 0, 28, 22)), 0) << "\"Wo\" over the week numbers";
    if (qEnvironmentVariableIsSet("TOLVAR_SHOTS")) {
        cal->grab().save(qEnvironmentVariable("TOLVAR_SHOTS") + "/smallcalendar.png");
        page->PlannerMonthView->grab().save(qEnvironmentVariable("TOLVAR_SHOTS") + "/monthview.png");
    }
}

// The small calendar and the month view give a week one number (Sunday first: the row of Sunday
// 29 November 2026 is ISO week 49), and the small calendar follows the page's display switches.
TEST_F(CalendarPage, SmallCalendarFollowsTheDisplaySwitches)
{
    StatesCal.ShowWeeks = true;
    StatesCal.MonthStartDay = 1; // Sunday first, as stored by default
    page->ApplyViewSwitches();
    page->SetDate(QDateTime(QDate(2026, 12, 10), QTime(9, 0)));
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    TSmallMonthCalendar *cal = page->PlannerCalendar;
    QTableView *grid = cal->grid();
    ASSERT_EQ(cal->monthShown(), 12);
    QStringList small, month;
    for (int row = 1; row < grid->model()->rowCount(); ++row) {
        small << cal->cellText(grid->model()->index(row, 0));
        // Row 0 of the small calendar's grid is the header, while weekOfRow counts weeks from 0;
        // row - 1 lines the two up.
        month << QString::number(page->PlannerMonthView->weekOfRow(row - 1));
    }
    // Sunday 29 November itself still belongs to ISO week 48, but the other six days of its row
    // are in week 49, which gives the row its number. In the same way the row from 27 December is
    // week 53, and the row from 3 January is week 1.
    EXPECT_EQ(small, (QStringList{"49", "50", "51", "52", "53", "1"}));
    EXPECT_EQ(month, small);

    // Days of November and January: shown, then left empty and not to be picked.
    const auto cellOf = [&](const QDate &day) {
        for (int r = 1; r < grid->model()->rowCount(); ++r)
            for (int c = 1; c < grid->model()->columnCount(); ++c)
                if (cal->dateAt(grid->model()->index(r, c)) == day)
                    return grid->model()->index(r, c);
        return QModelIndex();
    };
    const QModelIndex november = cellOf(QDate(2026, 11, 30)), january = cellOf(QDate(2027, 1, 2));
    ASSERT_TRUE(november.isValid() && january.isValid());
    EXPECT_EQ(november.data().toString(), "30");
    EXPECT_GT(inkIn(grid->viewport(), grid->visualRect(november)), 0);
    // Both switches are on when the test begins, so triggering each action once turns it off.
    page->action("cShowDaysBefore")->trigger();
    page->action("cShowDaysAfter")->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(StatesCal.ShowDaysBefore);
    EXPECT_EQ(inkIn(grid->viewport(), grid->visualRect(november)), 0);
    EXPECT_EQ(inkIn(grid->viewport(), grid->visualRect(january)), 0);
    // The emptied cell still lies in the grid and takes clicks, so the click is aimed at it and
    // the selection must stay on 10 December.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(november).center());
    EXPECT_EQ(cal->selectedDate(), QDate(2026, 12, 10));

    // "Heute markieren" frames today in red; "Ausgewählten Tag markieren" off paints the picked day plain.
    const auto redIn = [&](const QModelIndex &cell) {
        const QImage image = grid->viewport()->grab(grid->visualRect(cell)).toImage();
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                red += image.pixel(x, y) == qRgb(255, 0, 0);
        return red;
    };
    page->SetDate(QDateTime(QDate::currentDate(), QTime(9, 0)));
    // Picks a neighbour of today, so today's frame and the selection lie in different cells. The
    // neighbour is in the same month on any date, 30 for 31 and 2 for 1, and today therefore stays
    // in the grid.
    page->SetDate(QDateTime(QDate::currentDate().addDays(QDate::currentDate().day() > 15 ? -1 : 1), QTime(9, 0)));
    const QModelIndex today = cellOf(QDate::currentDate());
    ASSERT_TRUE(today.isValid());
    EXPECT_GT(redIn(today), 0);
    page->action("cShowToday")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(redIn(today), 0);
    const QModelIndex picked = cellOf(cal->selectedDate());
    // Looks for one pixel in the palette's highlight colour. Both the active and the inactive
    // colour are accepted, because a window in a test run does not reliably hold the focus.
    const auto highlighted = [&] {
        const QImage cell = grid->viewport()->grab(grid->visualRect(picked)).toImage();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            for (int y = 0; y < cell.height(); ++y)
                for (int x = 0; x < cell.width(); ++x)
                    if (cell.pixelColor(x, y) == grid->palette().color(group, QPalette::Highlight))
                        return true;
        return false;
    };
    grid->setFocus();
    EXPECT_TRUE(highlighted());
    page->action("cShowSelection")->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(highlighted());

    // "\"Heute\" anzeigen" shows and hides the today line.
    EXPECT_TRUE(cal->todayLine()->isVisible());
    page->action("cShowGotoToday")->trigger();
    EXPECT_FALSE(cal->todayLine()->isVisible());
}

namespace {

// The program's file dialogs answer with the path (once).
void chooseFile(const QString &path)
{
    auto answered = std::make_shared<bool>(false);
    NkDlg::setTestHook([path, answered](const DialogQuestion &q) {
        DialogAnswer a;
        if ((q.kind == DialogQuestion::Kind::OpenFile || q.kind == DialogQuestion::Kind::SaveFile) && !*answered) {
            a.text = path;
            *answered = true;
        }
        return a;
    });
}

} // namespace

// "Kalender" imports an iCalendar file: its weekly series on every date and its to-do in the to-do list.
TEST_F(CalendarPage, IcsImportKeepsTheSeriesAndTheToDo)
{
    const QString path = env.rootPath() + "/team.ics";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The series starts on Monday 7 December and has four dates, 7, 14, 21 and 28; the exception
    // removes the 14th. The to-do carries whole dates, a priority and a percentage, so each of
    // these fields can be checked after the import.
    f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Andere//DE\r\n"
            "BEGIN:VEVENT\r\nUID:serie-1@andere\r\nDTSTART;TZID=Europe/Berlin:20261207T090000\r\n"
            "DTEND;TZID=Europe/Berlin:20261207T093000\r\nSUMMARY:Teamrunde\r\n"
            "RRULE:FREQ=WEEKLY;COUNT=4;BYDAY=MO\r\nEXDATE;TZID=Europe/Berlin:20261214T090000\r\nEND:VEVENT\r\n"
            "BEGIN:VTODO\r\nUID:aufgabe-1@andere\r\nDTSTART;VALUE=DATE:20261201\r\nDUE;VALUE=DATE:20261231\r\n"
            "SUMMARY:Steuererkl\xc3\xa4rung abgeben\r\nPRIORITY:1\r\nPERCENT-COMPLETE:40\r\nEND:VTODO\r\n"
            "END:VCALENDAR\r\n");
    f.close();
    chooseFile(path);
    page->AOP->setCurrentIndex(0);
    // Forgets the calls recorded so far, so the count below covers this import alone.
    env.services().clear();
    page->action("cImportFile")->trigger();
    // No appointment opens for two entries: one line says what arrived.
    const QList<HeadlessServices::Call> said = env.services().callsOf("msg");
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said.first().text, "Aus der Datei \"team.ics\": 1 Termin und 1 Aufgabe neu im Kalender.");

    page->SetDate(QDateTime(QDate(2026, 12, 10), QTime(9, 0)));
    QStringList days;
    // 42 days are the six weeks of the month view, spill days included. A date of the series
    // wrongly placed in the last days of November or the first of January would be noticed too.
    for (int d = 0; d < 42; ++d) {
        const QDate day = page->PlannerMonthView->firstShownDay().addDays(d);
        if (!page->PlannerMonthView->dayItems(day).isEmpty())
            days << day.toString(Qt::ISODate);
    }
    EXPECT_EQ(days, (QStringList{"2026-12-07", "2026-12-21", "2026-12-28"}));

    ASSERT_EQ(page->ToDoModel->rowCount(), 1);
    EXPECT_EQ(page->ToDoModel->item(0, 3)->text(), QStringLiteral("Steuererklärung abgeben"));
    EXPECT_EQ(page->ToDoModel->horizontalHeaderItem(4)->text(), "Start");
    ASSERT_TRUE(CalDM->toDoOpen());
    const TToDoItem todo = ReadToDo(*CalDM, 0);
    EXPECT_EQ(todo.DueDate.date(), QDate(2026, 12, 31));
    // iCalendar counts priority down from 1 as the highest, while the stored scale counts up, so 1
    // in the file arrives as 4.
    EXPECT_EQ(todo.Priority, 4); // "sehr hoch"
    EXPECT_EQ(todo.Completion, 40);
    // The to-do list's pop-up menu.
    page->AOP->setCurrentIndex(3);
    // The event is built by hand and sent to the viewport, where a right click on the list would
    // arrive. sendEvent handles it before returning, so the menu can be checked in the next line.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(10, 10));
    QApplication::sendEvent(page->TodoListNormal->viewport(), &click);
    EXPECT_TRUE(page->AdvPMTodo->isVisible());
    QStringList items;
    for (QAction *a : page->AdvPMTodo->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{"Neue Aufgabe", "Aufgabe bearbeiten", "Aufgabe löschen"}));
    // The open pop-up is closed so that it does not stand over the page while the test goes on.
    page->AdvPMTodo->hide();

    // The same file again updates, it adds nothing, and says so (from the day view: "Kalender" is off on
    // the to-do page).
    page->AOP->setCurrentIndex(0);
    ASSERT_TRUE(page->action("cImportFile")->isEnabled());
    // The hook has given its one answer already, so the same path is set up again.
    chooseFile(path);
    env.services().clear();
    page->action("cImportFile")->trigger();
    // The entries carry the UIDs of the first import, so they meet their earlier records; the row
    // counts must stay at one each.
    EXPECT_EQ(page->ToDoModel->rowCount(), 1);
    EXPECT_EQ(CalDM->CDSPlanner.rowCount(), 1);
    const QList<HeadlessServices::Call> again = env.services().callsOf("msg");
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again.first().text,
              "Aus der Datei \"team.ics\": 1 Termin und 1 Aufgabe schon im Kalender, mit den Angaben der Datei aktualisiert.");
}

// "Drucken" of the to-do page asks for the printer and prints every column under its heading;
// "Vorschau" shows Qt's preview. The other program's calendar import says its success once.
TEST_F(CalendarPage, ToDosPrintThroughThePrinterDialogAndCsvImportSaysItOnce)
{
    ASSERT_TRUE(CalDM->toDoOpen() || CalDM->OpenToDo());
    TToDoItem todo;
    todo.Subject = QStringLiteral("Bericht");
    todo.Creation = QDateTime(QDate(2026, 12, 1), QTime(8, 0));
    todo.DueDate = QDateTime(QDate(2026, 12, 18), QTime(8, 0));
    ASSERT_GE(StoreToDo(*CalDM, todo), 0);
    CalDM->Modified = true;
    page->RefreshAll();
    page->AOP->setCurrentIndex(3);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));

    const QString pdf = env.rootPath() + "/aufgaben.pdf";
    bool asked = false;
    // Registered before the print action runs, because that action waits in the dialog. The output
    // is set to a PDF before the dialog closes, since printing starts right after it and takes the
    // printer as it stands then.
    onNextDialog<QPrintDialog>([&](QPrintDialog *d) {
        asked = true;
        d->printer()->setOutputFormat(QPrinter::PdfFormat);
        d->printer()->setOutputFileName(pdf);
        d->done(QDialog::Accepted);
    });
    page->action("cPrint")->trigger();
    // Without the dialog there is no PDF, and the text checks below would fail with a misleading
    // reason, so the test ends here.
    ASSERT_TRUE(asked);
    QProcess text;
    // The final "-" sends the text to standard output, and -layout keeps the columns side by side
    // as on the page.
    text.start("pdftotext", {"-layout", pdf, "-"});
    finishProcess(text, {}, 30000);
    // NFKC: the PDF's "ff" ligature reads as two letters.
    const QString printed = QString::fromUtf8(text.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    for (const char *heading : {"Fertig", "Priorität", "Betreff", "Start", "Fällig", "Fertig %", "Notizen"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(heading))) << heading << "\n" << printed.toStdString();
    EXPECT_TRUE(printed.contains("Bericht"));

    // Stays 0 when the preview does not open or holds no preview widget, so the check for at least
    // one page covers these cases as well.
    int pages = 0;
    onNextDialog<QPrintPreviewDialog>([&](QPrintPreviewDialog *d) {
        if (auto *w = d->findChild<QPrintPreviewWidget *>())
            pages = w->pageCount();
        d->reject();
    });
    page->action("cPrintPreview")->trigger();
    EXPECT_GE(pages, 1);

    const QString csv = env.rootPath() + "/kalender.csv";
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\"Betreff\",\"Beginnt am\",\"Beginnt um\",\"Endet am\",\"Endet um\",\"Beschreibung\",\"Ort\"\r\n"
            "\"Eins\",\"14.12.2026\",\"09:00:00\",\"14.12.2026\",\"10:30:00\",\"\",\"\"\r\n");
    f.close();
    // The import belongs to the calendar menu, which is off on the to-do page, so the day view
    // comes forward first.
    page->AOP->setCurrentIndex(0);
    chooseFile(csv);
    // The import asks twice, first for the file and then in its own view of the columns. Both
    // answers must be ready before the action is triggered.
    onNextDialog<TfmXECalDialogImportView>([](TfmXECalDialogImportView *d) { d->aOk->click(); });
    env.services().clear();
    page->action("cImportOutlook")->trigger();
    EXPECT_EQ(env.services().callsOf("msg").size(), 1);
    EXPECT_EQ(CalDM->CDSPlanner.rowCount(), 1);
}

// "Terminliste": an appointment with its reminder on carries the mark; "BMP-Format" writes the list.
TEST_F(CalendarPage, AppointmentListMarksRemindersAndExportsABitmap)
{
    TPlannerItem with, without;
    with.Subject = QStringLiteral("Mit Erinnerung");
    with.Start = QDateTime(QDate::currentDate().addDays(2), QTime(10, 0));
    with.End = with.Start.addSecs(3600);
    with.Alarm = true;
    with.AlarmTime = with.Start.addSecs(-900);
    // The two appointments differ in subject and Alarm alone. The second even keeps its reminder
    // time, so the mark has to follow the switch and not the presence of a time.
    without = with;
    without.Subject = QStringLiteral("Ohne");
    without.Alarm = false;
    ASSERT_GE(CalDM->StoreAppointment(with), 0);
    ASSERT_GE(CalDM->StoreAppointment(without), 0);
    CalDM->Modified = true;
    page->RefreshAll();
    page->AOP->setCurrentIndex(2);
    page->cbAppointment->setCurrentIndex(6); // "Alle Termine"
    page->FillList();
    QStringList marked;
    for (int i = 0; i < page->ListView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = page->ListView->topLevelItem(i);
        // The reminder mark is an icon in column 0. Adding it to the subject as " *" lets one
        // comparison check both rows.
        marked << item->text(3) + (item->icon(0).isNull() ? "" : " *");
    }
    // Both appointments begin at the same moment, so their order in the list is not fixed by time.
    marked.sort();
    EXPECT_EQ(marked, (QStringList{"Mit Erinnerung *", "Ohne"}));

    // Brings the actions' enabled state up to date for the list now showing. Triggering a disabled
    // action does nothing, hence the check before the trigger.
    page->UpdateActions();
    QAction *bmp = page->action("cExportBMP");
    ASSERT_TRUE(bmp->isEnabled());
    const QString file = env.rootPath() + "/liste.bmp";
    chooseFile(file);
    bmp->trigger();
    // QImage is null for a missing file and for one it cannot read as a picture, so this asks for
    // more than that a file exists.
    EXPECT_FALSE(QImage(file).isNull());
}

// "HTML-Export" and "In Datei" ask in the program's save dialog; a file that cannot be written is said,
// not passed over in silence.
TEST_F(CalendarPage, ExportsAskInTheSaveDialogAndSayWhatCouldNotBeWritten)
{
    newAppointment("Zahnarzt", QDate(2026, 12, 9), 40, 44);
    page->SetDate(pageAt(2026, 12, 9));
    page->action("cModeDay")->trigger();
    page->AOP->setCurrentIndex(0);
    page->UpdateActions();
    const QString html = env.rootPath() + "/tag.html";
    chooseFile(html);
    env.services().clear();
    page->action("cExportHTML")->trigger();
    QFile written(html);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("Zahnarzt"));
    EXPECT_TRUE(env.services().callsOf("msg").isEmpty());

    // The folder "fehlt" does not exist, so the file cannot be created there.
    const QString nowhere = env.rootPath() + "/fehlt/tag.html";
    chooseFile(nowhere);
    page->action("cExportHTML")->trigger();
    const QList<HeadlessServices::Call> said = env.services().callsOf("msg");
    // The recorded calls were not cleared after the export that worked, which left none. The one
    // message counted here therefore comes from the failed export.
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said.first().text, "Die Datei " + QDir::toNativeSeparators(nowhere) + " konnte nicht geschrieben werden.");
    EXPECT_EQ(States.PathInsertCal, env.rootPath()) << "the export folder follows a file that was not written";

    // "In Datei" with "Alle Einträge".
    const QString vcs = env.rootPath() + "/alle.vcs";
    onNextDialog<TfmXEDialogCalExportSelect>([](TfmXEDialogCalExportSelect *d) {
        d->rbAll->setChecked(true);
        d->aOk->click();
    });
    // "In Datei" first opens its selection dialog and then asks for the file; the hook and the
    // dialog callback are independent of each other, so both can be set beforehand.
    chooseFile(vcs);
    page->action("cExportExchange")->trigger();
    EXPECT_EQ(vobjectEvents(vcs), "Zahnarzt|2026-12-09 10:00:00|2026-12-09 11:00:00||");
}

// "Kalender Synchronisieren" in the direction "Exportieren" lists the period's local appointments; one
// with its reminder on carries the reminder mark, as in the appointment list.
TEST_F(CalendarPage, SyncDialogMarksAppointmentsWithAReminder)
{
    TPlannerItem with;
    with.Subject = QStringLiteral("Mit Erinnerung");
    with.Start = QDateTime(QDate::currentDate().addDays(2), QTime(10, 0));
    with.End = with.Start.addSecs(3600);
    with.Alarm = true;
    with.AlarmTime = with.Start.addSecs(-900);
    TPlannerItem without = with;
    without.Subject = QStringLiteral("Ohne");
    without.Alarm = false;
    ASSERT_GE(CalDM->StoreAppointment(with), 0);
    ASSERT_GE(CalDM->StoreAppointment(without), 0);
    // The dialog lives on the stack with the page as its parent. It is destroyed at the end of the
    // test and leaves the page's children then, so deleting the page in TearDown does not free it
    // a second time.
    TfmXEDialogCalSync dialog(1, page);
    QAbstractButton *exporting = dialog.RadioGroup1->button(1);
    ASSERT_TRUE(exporting);
    // A real click is sent because it also gives the button's clicked signal; setting the checked
    // state from code would not.
    QTest::mouseClick(exporting, Qt::LeftButton);
    QStringList marked;
    for (int i = 0; i < dialog.lvLocal->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = dialog.lvLocal->topLevelItem(i);
        marked << row->text(3) + (row->icon(0).isNull() ? "" : " *");
    }
    marked.sort();
    EXPECT_EQ(marked, (QStringList{"Mit Erinnerung *", "Ohne"}));
}

// The lower edge of an appointment in the day view, dragged down by the mouse, makes it longer.
TEST_F(CalendarPage, DayViewAppointmentResizedByTheMouse)
{
    newAppointment("Besprechung", QDate(2026, 12, 9), 40, 44); // 10:00 to 11:00
    page->SetDate(pageAt(2026, 12, 9));
    page->action("cModeDay")->trigger();
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    ASSERT_EQ(page->MainPlanner->dayOccurrences(0).size(), 1);
    QWidget *canvas = page->MainPlanner->canvas();
    const QRect item = page->MainPlanner->itemRect(0, 0);
    // At this window height the time of the appointment may lie outside the visible part, so its
    // lower edge is scrolled into view before the mouse goes there.
    page->MainPlanner->scrollArea()->ensureVisible(item.center().x(), item.bottom(), 10, 200);
    const TTimeScale scale = page->MainPlanner->scale();
    // One pixel above the last row of the item, inside the narrow strip in which its edge can be
    // gripped.
    const QPoint edge(item.center().x(), item.bottom() - 1);
    // Moving without a button is what changes the cursor. The size cursor shows that the point is
    // on the edge, so the press that follows starts a resize and not a move of the appointment.
    QMouseEvent hover(QEvent::MouseMove, edge, canvas->mapToGlobal(edge), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &hover);
    EXPECT_EQ(canvas->cursor().shape(), Qt::SizeVerCursor);
    QTest::mousePress(canvas, Qt::LeftButton, {}, edge);
    const QPoint lower = edge + QPoint(0, 2 * scale.slotHeight);
    // A move has no button of its own, hence NoButton. The held left button goes into the next
    // argument, and this is what tells a drag from the hover above.
    QMouseEvent drag(QEvent::MouseMove, lower, canvas->mapToGlobal(lower), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &drag);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, lower);
    ASSERT_EQ(page->MainPlanner->dayOccurrences(0).size(), 1);
    const TOccurrence o = page->MainPlanner->dayOccurrences(0)[0];
    EXPECT_EQ(o.start, pageAt(2026, 12, 9, 10));
    // Two slots further down means two slot lengths more, in seconds. With slots of 15 minutes
    // this would be 2 * 60 * 15 = 1800 seconds, an end at 11:30. The start must not change.
    EXPECT_EQ(o.end, pageAt(2026, 12, 9, 11).addSecs(2 * 60 * scale.slotMinutes));
    // Compares only up to the first digit of the end hour, since the rest depends on the slot
    // length in use.
    EXPECT_TRUE(exportAll().contains("Besprechung|2026-12-09 10:00:00|2026-12-09 1")) << exportAll().toStdString();
}

// "Wiederholung" chosen in its dialog: monthly on the first Monday, one date left out under "Ausnahme";
// hourly is offered too.
TEST_F(CalendarPage, RecurrenceDialogFirstMondayWithAnException)
{
    QStringList frequencies;
    page->SetDate(pageAt(2027, 1, 4, 9));
    page->beforeEditor = [&](TfmXEDialogCalAdd &e) {
        QTest::keyClicks(e.EdSubject, "Monatsrunde");
        e.DTPBegin->setDate(QDate(2027, 1, 4)); // a first Monday
        e.cbFromTime->setCurrentIndex(36);     // 09:00
        e.cbToTime->setCurrentIndex(38);
        // Registered before cRecurrency is clicked, as that click opens the dialog and returns
        // only when it is closed.
        onNextDialog<TRecurrenceDialog>([&](TRecurrenceDialog *d) {
            for (int i = 0; i < d->cbFrequency->count(); ++i)
                frequencies << d->cbFrequency->itemText(i);
            d->cbFrequency->setCurrentIndex(d->cbFrequency->findText("monatlich"));
            d->cbMonthWeek->setCurrentIndex(d->cbMonthWeek->findText("erste"));
            d->cbMonthWeekday->setCurrentIndex(d->cbMonthWeekday->findText("Montag"));
            d->rbTimes->setChecked(true);
            d->spCount->setValue(4);
            // The exception's date field and button are on the second page, which has to be in
            // front before the mouse can click there.
            d->Pages->setCurrentIndex(1); // "Ausnahme"
            d->deException->setDate(QDate(2027, 2, 1));
            QTest::mouseClick(d->aAddException, Qt::LeftButton);
            QTest::mouseClick(d->aOk, Qt::LeftButton);
        });
        QTest::mouseClick(e.cRecurrency, Qt::LeftButton);
        // Queued after the recurrence dialog has closed. Queued before it, the click would fire in
        // that dialog's event loop and press OK in the editor too early.
        QTimer::singleShot(0, &e, [&e] { e.aOk->click(); });
    };
    page->action("cCalNewLong")->trigger();
    page->beforeEditor = nullptr;
    EXPECT_EQ(frequencies, (QStringList{"nie", "stündlich", "täglich", "wöchentlich", "monatlich", "jährlich"}));
    QStringList days;
    for (const TOccurrence &o : page->query().occurrences(pageAt(2027, 1, 1), pageAt(2027, 6, 1)))
        days << o.start.toString("yyyy-MM-dd HH:mm");
    // The first Mondays are 4 January, 1 February, 1 March and 5 April. The excepted February date
    // counts towards the four, so three remain and no May date fills the gap.
    EXPECT_EQ(days, (QStringList{"2027-01-04 09:00", "2027-03-01 09:00", "2027-04-05 09:00"}));
}

// "Jeden Wochentag", "letzte" and "Wochenende" chosen in "Wiederholung": the rule stored, the dates the
// month view shows over month ends and a leap day, and the choice shown again when the series is reopened.
TEST_F(CalendarPage, RecurrenceDialogEveryWeekdayLastFridayAndWeekend)
{
    struct Case {
        const char *subject;
        QDate start;
        std::function<void(TRecurrenceDialog *)> choose;
        QString stored;
        QStringList shown; // from the start's month to the last month named here
        QString reopened;  // frequency, daily choice, position and day as the dialog shows them again
    };
    // ASSERT_GE returns from this lambda only, not from the test, and needs it to return nothing.
    // An unknown text is reported and the box stays as it was.
    const auto pick = [](QComboBox *box, const QString &text) {
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
    };
    // A pattern by position and day; count 0 is endless, a date ends the series on it.
    const auto positioned = [&](const char *frequency, const char *position, const char *day, int count, QDate until = {}) {
        // The returned function runs long after positioned has ended, so the parameters are copied
        // into it. pick is the exception: it is a local of the test and outlives the cases.
        return [=, &pick](TRecurrenceDialog *d) {
            pick(d->cbFrequency, QString::fromUtf8(frequency));
            pick(d->cbMonthWeek, position);
            pick(d->cbMonthWeekday, day);
            (count ? d->rbTimes : until.isValid() ? d->rbUntil : d->rbInfinite)->setChecked(true);
            // For count 0 the box gets 1, which has no effect, as rbTimes is not chosen then and
            // the rule carries no COUNT.
            d->spCount->setValue(std::max(count, 1));
            if (until.isValid())
                d->deUntil->setDate(until);
        };
    };
    // The dates are chosen for their borders. From Friday 25 February 2028 the working days run
    // over a weekend and the leap day to 6 March. 1 August 2026 is a Saturday and 1 November a
    // Sunday, so the first working day is the 3rd and then the 2nd.
    const QList<Case> cases = {
        {"Frühdienst", QDate(2028, 2, 25), [&](TRecurrenceDialog *d) {
             pick(d->cbFrequency, "täglich");
             // An interval is set before the weekday choice, which must disable the box and keep
             // INTERVAL out of the stored rule; otherwise working days would be combined with
             // every third day.
             d->spInterval->setValue(3);
             QTest::mouseClick(d->rbWeekdays, Qt::LeftButton);
             EXPECT_FALSE(d->spInterval->isEnabled());
             d->rbTimes->setChecked(true);
             d->spCount->setValue(7);
         },
         "RRULE:FREQ=DAILY;COUNT=7;BYDAY=MO,TU,WE,TH,FR",
         {"2028-02-25", "2028-02-28", "2028-02-29", "2028-03-01", "2028-03-02", "2028-03-03", "2028-03-06"},
         "täglich|Jeden Wochentag|"},
        {"Monatsabschluss", QDate(2027, 1, 29), positioned("monatlich", "letzte", "Freitag", 0),
         "RRULE:FREQ=MONTHLY;BYDAY=-1FR",
         {"2027-01-29", "2027-02-26", "2027-03-26", "2027-04-30", "2027-05-28", "2027-06-25"},
         "monatlich||letzte|Freitag"},
        {"Flohmarkt", QDate(2028, 1, 30), [&](TRecurrenceDialog *d) {
             // The last weekend day is one date out of the Saturdays and Sundays of the month,
             // hence BYSETPOS=-1 over both. A -1 on each day would give two dates a month. In
             // January 2028 the last one is Sunday the 30th, as the 31st is a Monday.
             positioned("monatlich", "letzte", "Wochenende", 4)(d);
             d->grab().save(TestShots::path("tolvar_recurrence_last_weekend_day.png"));
         },
         "RRULE:FREQ=MONTHLY;COUNT=4;BYDAY=SA,SU;BYSETPOS=-1",
         {"2028-01-30", "2028-02-27", "2028-03-26", "2028-04-30"},
         "monatlich||letzte|Wochenende"},
        {"Kassenprüfung", QDate(2026, 8, 3), positioned("monatlich", "erste", "Tag der Woche", 4),
         "RRULE:FREQ=MONTHLY;COUNT=4;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=1",
         {"2026-08-03", "2026-09-01", "2026-10-01", "2026-11-02"},
         "monatlich||erste|Tag der Woche"},
        {"Jahresfeier", QDate(2027, 2, 26), [&](TRecurrenceDialog *d) {
             // The month of a yearly rule comes from the start date, February, and is stored as
             // BYMONTH=2. The end date is stored with its last second, so a date on 31 December
             // 2030 would still belong to the series.
             positioned("jährlich", "letzte", "Freitag", 0, QDate(2030, 12, 31))(d);
             EXPECT_EQ(d->cbMonthWeek->itemText(0), "Jeden Tag im Jahr");
         },
         "RRULE:FREQ=YEARLY;UNTIL=20301231T235959;BYMONTH=2;BYDAY=-1FR",
         {"2027-02-26", "2028-02-25", "2029-02-23", "2030-02-22"},
         "jährlich||letzte|Freitag"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.subject);
        page->SetDate(QDateTime(c.start, QTime(9, 0)));
        page->beforeEditor = [&](TfmXEDialogCalAdd &e) {
            e.EdSubject->insert(QString::fromUtf8(c.subject)); // typed keys know no umlauts
            e.DTPBegin->setDate(c.start);
            e.cbFromTime->setCurrentIndex(36); // 09:00
            e.cbToTime->setCurrentIndex(40);
            onNextDialog<TRecurrenceDialog>([&](TRecurrenceDialog *d) {
                c.choose(d);
                QTest::mouseClick(d->aOk, Qt::LeftButton);
            });
            QTest::mouseClick(e.cRecurrency, Qt::LeftButton);
            QTimer::singleShot(0, &e, [&e] { e.aOk->click(); });
        };
        page->action("cCalNewLong")->trigger();
        page->beforeEditor = nullptr;
        TPlannerItem stored;
        for (int row = 0; row < CalDM->CDSPlanner.rowCount(); ++row)
            if (CalDM->ReadAppointment(row).Subject == QString::fromUtf8(c.subject))
                stored = CalDM->ReadAppointment(row);
        // stored keeps its empty key when no record has the subject. The checks below look for
        // that key and would then compare nothing.
        ASSERT_FALSE(stored.Key.isEmpty());
        EXPECT_EQ(stored.Recurrency, c.stored);

        // The month view, month by month.
        QStringList shown;
        page->action("cModeMonth")->trigger();
        const QDate last = QDate::fromString(c.shown.last(), "yyyy-MM-dd");
        // Starts at the first of the month, so comparing with the last expected date includes that
        // date's month. In the yearly case the loop also passes the months between, which must add
        // nothing.
        for (QDate month(c.start.year(), c.start.month(), 1); month <= last; month = month.addMonths(1)) {
            page->SetDate(QDateTime(month, QTime(0, 0)));
            // Days of neighbouring months are left out, since their own turn comes and they would
            // be counted twice. The key filters out the series of earlier cases, which stay in the
            // calendar, one of them without end.
            for (QDate day = month; day.month() == month.month(); day = day.addDays(1))
                for (const TOccurrence &o : page->PlannerMonthView->dayItems(day))
                    if (page->query().item(o.item).Key == stored.Key) {
                        shown << day.toString("yyyy-MM-dd");
                        EXPECT_EQ(o.start.time(), QTime(9, 0));
                    }
        }
        EXPECT_EQ(shown, c.shown);

        // Opened again: the dialog shows the choice that was made.
        QString reopened;
        page->beforeEditor = [&](TfmXEDialogCalAdd &e) {
            onNextDialog<TRecurrenceDialog>([&](TRecurrenceDialog *d) {
                // The value behind the text is used: 1 is daily, and 3 and above are monthly and
                // yearly, the two that show a position and a day.
                const int frequency = d->cbFrequency->currentData().toInt();
                reopened = d->cbFrequency->currentText() + u'|'
                           + (frequency == 1 ? (d->rbWeekdays->isChecked() ? d->rbWeekdays : d->rbEveryDay)->text() : QString())
                           + u'|' + (frequency >= 3 ? d->cbMonthWeek->currentText() + u'|' + d->cbMonthWeekday->currentText() : QString());
                // Both this dialog and the editor are cancelled, so looking at the series does not
                // store it again.
                QTest::mouseClick(d->aCancel, Qt::LeftButton);
            });
            QTest::mouseClick(e.cRecurrency, Qt::LeftButton);
            QTimer::singleShot(0, &e, [&e] { e.aCancel->click(); });
        };
        page->EditAppointment(stored.Key, stored.Start, 1);
        page->beforeEditor = nullptr;
        EXPECT_EQ(reopened, c.reopened);
    }
    // Far on, an endless series still falls on the right dates: the last Friday of December 2031.
    QStringList far;
    // No filter by key is needed here: three of the other series end by their count and the yearly
    // one ends in 2030, so the last-Friday series is the one left in December 2031.
    for (const TOccurrence &o : page->query().occurrences(pageAt(2031, 12, 1), pageAt(2032, 1, 1)))
        far << o.start.toString("yyyy-MM-dd");
    EXPECT_EQ(far, QStringList{"2031-12-26"});
}

// "HTML-Export" and "In Datei" ask through the program's own save dialog (German, in the export folder);
// a file that cannot be written is said, not passed over.
TEST_F(CalendarPage, ExportsAskThroughTheProgramsSaveDialog)
{
    newAppointment("Zahnarzt Maier", QDate(2026, 12, 9), 40, 44);
    page->SetDate(pageAt(2026, 12, 9));
    page->action("cModeDay")->trigger();
    // Any other file dialog would wait for a person: it is closed and counted.
    int otherDialogs = 0;
    QTimer guard;
    // The timer also runs inside the event loop of an open dialog, so it can close a dialog the
    // export is waiting in. Without it a stray file dialog would block the test rather than fail
    // it.
    QObject::connect(&guard, &QTimer::timeout, [&otherDialogs] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible()) {
                ++otherDialogs;
                d->reject();
            }
    });
    guard.start(20);
    QStringList asked;
    // Unlike chooseFile, this answers each save question until it is replaced and notes the
    // dialog's title, so the titles can be compared at the end, in order.
    const auto answerWith = [&asked](const QString &path) {
        NkDlg::setTestHook([&asked, path](const DialogQuestion &q) {
            DialogAnswer a;
            if (q.kind == DialogQuestion::Kind::SaveFile) {
                asked << q.title;
                a.text = path;
            }
            return a;
        });
    };
    const QString html = env.rootPath() + "/tag.html";
    answerWith(html);
    page->action("cExportHTML")->trigger();
    QFile written(html);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(written.readAll()).contains("Zahnarzt Maier"));

    const QString vcs = env.rootPath() + "/alle-termine.vcs";
    answerWith(vcs);
    onNextDialog<TfmXEDialogCalExportSelect>([](TfmXEDialogCalExportSelect *d) {
        d->rbAll->setChecked(true);
        d->accept();
    });
    page->action("cExportExchange")->trigger();
    EXPECT_EQ(vobjectEvents(vcs), "Zahnarzt Maier|2026-12-09 10:00:00|2026-12-09 11:00:00||");

    // A folder in the file's place.
    const QString blocked = env.rootPath() + "/belegt.html";
    // The path exists but is a folder, so opening it for writing fails even though its parent
    // folder is there. The other export test covers the missing parent.
    ASSERT_TRUE(QDir().mkpath(blocked));
    answerWith(blocked);
    env.services().clear();
    page->action("cExportHTML")->trigger();
    const auto errors = env.services().callsOf("msg");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].text, QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.").arg(QDir::toNativeSeparators(blocked)));
    // The third title shows that the failed export did ask for its file as well, and that no
    // export asked twice.
    EXPECT_EQ(asked, QStringList({"HTML-Export", "In Datei", "HTML-Export"}));
    EXPECT_EQ(otherDialogs, 0);
}

// The month view's caption bar names the month and steps a month or a year back and on, with its hints;
// the page and the small calendar follow. Switched to English, the names and hints change at once.
TEST_F(CalendarPage, MonthViewCaptionStepsByMonthAndYear)
{
    page->SetDate(pageAt(2026, 12, 9));
    page->action("cModeMonth")->trigger();
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    TPlannerMonthView *view = page->PlannerMonthView;
    const auto button = [view](const char *name) { return view->findChild<QToolButton *>(name); };
    ASSERT_TRUE(button("btnPrevYear") && button("btnPrevMonth") && button("btnNextMonth") && button("btnNextYear"));
    EXPECT_EQ(view->captionText(), "Dezember 2026");
    EXPECT_EQ(button("btnPrevYear")->toolTip(), "Jahr zurück");
    EXPECT_EQ(button("btnPrevMonth")->toolTip(), "Monat zurück");
    EXPECT_EQ(button("btnNextMonth")->toolTip(), "Monat vor");
    EXPECT_EQ(button("btnNextYear")->toolTip(), "Jahr vor");
    EXPECT_TRUE(button("btnNextMonth")->isVisible());

    QTest::mouseClick(button("btnNextMonth"), Qt::LeftButton);
    EXPECT_EQ(view->captionText(), "Januar 2027");
    // Stepping a month keeps the day: 9 December becomes 9 January, also across the turn of the
    // year.
    EXPECT_EQ(page->currentDate(), QDate(2027, 1, 9));
    EXPECT_EQ(page->PlannerCalendar->selectedDate(), QDate(2027, 1, 9));
    QTest::mouseClick(button("btnPrevYear"), Qt::LeftButton);
    EXPECT_EQ(view->captionText(), "Januar 2026");
    EXPECT_EQ(page->currentDate(), QDate(2026, 1, 9));
    // The cells lie below the bar: 9 January 2026 is clicked where it is drawn.
    EXPECT_GE(view->dayRect(QDate(2026, 1, 1)).top(), button("btnNextMonth")->geometry().bottom());

    struct German { ~German() { LanguageIndex = 0; } } german; // also when a check above stops the test
    // The language is a program-wide variable. It is set before the message goes out, because the
    // page takes up its words while it handles that message, and the hints are checked right
    // after.
    LanguageIndex = 1;
    Platform::sendMessage(page->handle(), Platform::WM_CALENDARCOMMAND, 402);
    EXPECT_EQ(button("btnNextMonth")->toolTip(), "Next Month");
    EXPECT_EQ(button("btnPrevYear")->toolTip(), "Previous Year");
    QTest::mouseClick(button("btnNextMonth"), Qt::LeftButton);
    QTest::mouseClick(button("btnNextMonth"), Qt::LeftButton);
    // The steps start from January 2026, where the year button left the view. Switching back to
    // German below must rename the same month and not move it.
    EXPECT_EQ(view->captionText(), "March 2026");
    LanguageIndex = 0;
    Platform::sendMessage(page->handle(), Platform::WM_CALENDARCOMMAND, 402);
    EXPECT_EQ(view->captionText(), "März 2026");
    view->grab().save(TestShots::path("tolvar_calendar_month_caption.png"));
}

// "Wiederholung" on its two pages "Einstellung" and "Ausnahme": a daily series on the working days only
// ("Jeden Wochentag") meets Monday to Friday and comes back chosen when the editor is opened again.
TEST_F(CalendarPage, RecurrenceDialogDailyOnWorkingDays)
{
    QStringList pages, daily, firstChoice;
    QString interval;
    page->SetDate(pageAt(2027, 1, 4, 9));
    page->beforeEditor = [&](TfmXEDialogCalAdd &e) {
        QTest::keyClicks(e.EdSubject, "Stand-up");
        e.DTPBegin->setDate(QDate(2027, 1, 6)); // a Wednesday
        e.cbFromTime->setCurrentIndex(36);     // 09:00
        e.cbToTime->setCurrentIndex(37);
        onNextDialog<TRecurrenceDialog>([&](TRecurrenceDialog *d) {
            for (int i = 0; i < d->Pages->count(); ++i)
                pages << d->Pages->tabText(i);
            // Goes through the yearly and monthly choices first to read how the first entry of the
            // position box changes with them, then settles on daily, the frequency in force when
            // OK is clicked.
            for (const char *f : {"jährlich", "monatlich"}) {
                d->cbFrequency->setCurrentIndex(d->cbFrequency->findText(QString::fromUtf8(f)));
                firstChoice << d->cbMonthWeek->itemText(0);
            }
            d->cbFrequency->setCurrentIndex(d->cbFrequency->findText(QStringLiteral("täglich")));
            // A disabled button would add " (aus)" to its text, so the comparison of the three
            // texts also shows that the buttons can be used.
            for (QRadioButton *b : {d->rbEveryDay, d->rbWeekdays, d->rbWeekend})
                daily << b->text() + (b->isEnabled() ? QString() : QStringLiteral(" (aus)"));
            interval = d->spInterval->text();
            QTest::mouseClick(d->rbWeekdays, Qt::LeftButton);
            QTest::mouseClick(d->aOk, Qt::LeftButton);
        });
        QTest::mouseClick(e.cRecurrency, Qt::LeftButton);
        QTimer::singleShot(0, &e, [&e] { e.aOk->click(); });
    };
    page->action("cCalNewLong")->trigger();
    page->beforeEditor = nullptr;
    EXPECT_EQ(pages, (QStringList{"Einstellung", "Ausnahme"}));
    EXPECT_EQ(firstChoice, (QStringList{"Jeden Tag im Jahr", "Jeden Tag im Monat"}));
    EXPECT_EQ(daily, (QStringList{"Jeden Tag", "Jeden Wochentag", "Wochenende"}));
    EXPECT_EQ(interval, QStringLiteral("Immer 1"));
    QStringList days;
    QString rule;
    // 6 January 2027 is a Wednesday. The range ends with the start of the 13th, so it holds 6, 7,
    // 8, 11 and 12 January; the 9th and 10th are the weekend.
    for (const TOccurrence &o : page->query().occurrences(pageAt(2027, 1, 6), pageAt(2027, 1, 13))) {
        days << o.start.toString("ddd dd.MM.");
        rule = page->query().item(o.item).Recurrency;
    }
    const QLocale c = QLocale::c();
    QStringList expected;
    // The expected day names come from the C locale, so this list does not change with the
    // language of the machine.
    for (int d : {6, 7, 8, 11, 12})
        expected << c.toString(QDate(2027, 1, d), "ddd dd.MM.");
    EXPECT_EQ(days, expected);
    // Built from the stored rule alone, without the editor, so the choice shown has to come from
    // reading the rule text back.
    TRecurrenceDialog again(rule, pageAt(2027, 1, 6, 9));
    EXPECT_TRUE(again.rbWeekdays->isChecked()) << rule.toStdString();
    EXPECT_EQ(again.cbFrequency->currentText(), QStringLiteral("täglich"));
}

// "Entfernen" in the reminder window takes the appointment's reminder mark off "Terminliste" at once.
TEST_F(CalendarPage, RemovingAReminderTakesItsMarkOffTheAppointmentList)
{
    TPlannerItem with;
    with.Subject = QStringLiteral("Mit Erinnerung");
    with.Start = QDateTime(QDate::currentDate().addDays(2), QTime(10, 0));
    with.End = with.Start.addSecs(3600);
    with.Alarm = true;
    with.AlarmTime = with.Start.addSecs(-900);
    ASSERT_GE(CalDM->StoreAppointment(with), 0);
    CalDM->Modified = true;
    page->RefreshAll();
    page->AOP->setCurrentIndex(2);
    page->cbAppointment->setCurrentIndex(6); // "Alle Termine"
    page->FillList();
    // Looks the row up again on each call, as the list may have been rebuilt in between. A missing
    // row is reported by ADD_FAILURE, because the fatal checks cannot be used in a lambda that
    // returns a value.
    auto marked = [&] {
        for (int i = 0; i < page->ListView->topLevelItemCount(); ++i)
            if (page->ListView->topLevelItem(i)->text(3) == "Mit Erinnerung")
                return !page->ListView->topLevelItem(i)->icon(0).isNull();
        ADD_FAILURE() << "the appointment is not in the list";
        return false;
    };
    ASSERT_TRUE(marked());

    StatesCal.NoAlarmWindow = false;
    // The reminder time is nearly two days ahead here, and the checks below still expect the
    // window to open and list the appointment.
    CheckAlarms(*CalDM);
    TfmXEDialogCalAlarm *w = fmXEDialogCalAlarm;
    ASSERT_TRUE(w && w->isVisible());
    QTreeWidgetItem *row = nullptr;
    for (int i = 0; i < w->LV->topLevelItemCount(); ++i)
        if (w->LV->topLevelItem(i)->text(0) == "Mit Erinnerung")
            row = w->LV->topLevelItem(i);
    ASSERT_NE(row, nullptr);
    w->LV->setCurrentItem(row);
    w->cRemove->click();
    // Nothing refreshes the list between the click and this check, so removing the reminder must
    // have updated the page by itself.
    EXPECT_FALSE(marked());
}
