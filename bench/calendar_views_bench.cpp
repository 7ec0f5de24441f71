// The calendar page on 5,000 appointments, a tenth of them series (daily, weekly, monthly, some
// started years ago, some ended): opening the page in a fresh data module (the file read, the views
// built and painted) and switching between the one-day, week and month views, each switch painted.
// Targets: opening below 300 ms, each switch below 50 ms.
#include "calendar/CalDM.h"
#include "calendar/page/PlannerViews.h"
#include "calendar/page/TfmMainCalendar.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {

constexpr int Appointments = 5000;

QTemporaryDir *dataDir = nullptr;

void writeCalendar()
{
    dataDir = new QTemporaryDir;
    QDir().mkpath(dataDir->path() + QStringLiteral("/Mails"));
    UserBaseFolder = dataDir->path() + QStringLiteral("/");
    UserFolderName = QStringLiteral("Mails");
    EnsureCalDM();
    QRandomGenerator rng(42);
    const QDate today = QDate::currentDate();
    // Per twenty series: birthdays and other yearly dates, monthly and weekly meetings, courses of
    // a fixed number of days, endless daily ones and rules that have ended.
    const char *rules[] = {"RRULE:FREQ=YEARLY", "RRULE:FREQ=YEARLY", "RRULE:FREQ=YEARLY", "RRULE:FREQ=YEARLY",
                           "RRULE:FREQ=YEARLY", "RRULE:FREQ=YEARLY", "RRULE:FREQ=MONTHLY", "RRULE:FREQ=MONTHLY",
                           "RRULE:FREQ=MONTHLY", "RRULE:FREQ=MONTHLY", "RRULE:FREQ=WEEKLY", "RRULE:FREQ=WEEKLY;BYDAY=MO,WE",
                           "RRULE:FREQ=WEEKLY;INTERVAL=2", "RRULE:FREQ=WEEKLY", "RRULE:FREQ=WEEKLY;BYDAY=TU,TH",
                           "RRULE:FREQ=DAILY;COUNT=10", "RRULE:FREQ=DAILY;COUNT=30", "RRULE:FREQ=DAILY",
                           "RRULE:FREQ=DAILY;UNTIL=20200101T000000", "RRULE:FREQ=WEEKLY;COUNT=12"};
    for (int i = 0; i < Appointments; ++i) {
        TPlannerItem it;
        const bool series = i % 10 == 0;
        // Series start up to ten years back; single appointments within a year either side.
        const int dayOffset = series ? -int(rng.bounded(3650)) : int(rng.bounded(730)) - 365;
        it.Start = QDateTime(today.addDays(dayOffset), QTime(7 + int(rng.bounded(12)), int(rng.bounded(4)) * 15));
        it.End = it.Start.addSecs(qint64(15 + rng.bounded(8) * 15) * 60);
        it.Subject = QStringLiteral("Termin %1").arg(i);
        it.Notes = QStringLiteral("Notiz zu Termin %1\nzweite Zeile").arg(i);
        it.Alarm = i % 7 == 0;
        it.AlarmTime = it.Start.addSecs(-900);
        if (series)
            it.Recurrency = QString::fromLatin1(rules[(i / 10) % 20]);
        CalDM->StoreAppointment(it);
    }
    CalDM->Modified = true;
    CalDM->SaveAll();
    FreeCalDM();
}

void paintNow(QWidget *w)
{
    w->repaint();
    QApplication::processEvents();
}

// The page made when the data module is open already (the reminder timer opens it after the start),
// and cold, with the appointment file read first.
void openBench(benchmark::State &state, bool cold)
{
    for (auto _ : state) {
        state.PauseTiming();
        delete fmMainCalendar;
        if (cold)
            FreeCalDM();
        else
            EnsureCalDM();
        state.ResumeTiming();
        TfmMainCalendar *page = ShowCalendar();
        page->resize(1200, 800);
        page->show();
        paintNow(page);
    }
}

// Switches to the view from another one, one week further on each time, and paints it.
void switchBench(benchmark::State &state, int view)
{
    TfmMainCalendar *page = ShowCalendar();
    page->resize(1200, 800);
    page->show();
    QDate date = QDate::currentDate();
    for (auto _ : state) {
        state.PauseTiming();
        date = date.addDays(7);
        page->SetDate(QDateTime(date, QTime(0, 0)));
        if (view == 1)
            page->action(QStringLiteral("cModeMonth"))->trigger();
        else
            page->action(QStringLiteral("cModeDay"))->trigger();
        paintNow(page);
        state.ResumeTiming();
        switch (view) {
        case 0: page->action(QStringLiteral("cModeDay"))->trigger(); break;
        case 7: page->action(QStringLiteral("cModeWeek"))->trigger(); break;
        case 2: page->action(QStringLiteral("cModeList"))->trigger(); break;
        default: page->action(QStringLiteral("cModeMonth"))->trigger(); break;
        }
        paintNow(page);
    }
    state.counters["items"] = view == 2    ? double(page->ListView->topLevelItemCount())
                              : view == 30 ? double(page->PlannerMonthView->dayItems(date).size())
                                           : double(page->MainPlanner->itemCount());
}

void BM_OpenCalendarPage(benchmark::State &state) { openBench(state, false); }
void BM_OpenCalendarPageCold(benchmark::State &state) { openBench(state, true); }
void BM_SwitchToDay(benchmark::State &state) { switchBench(state, 0); }
void BM_SwitchToWeek(benchmark::State &state) { switchBench(state, 7); }
void BM_SwitchToMonth(benchmark::State &state) { switchBench(state, 30); }
// The list of all appointments (the default period), series listed up to a year from today.
void BM_SwitchToList(benchmark::State &state) { switchBench(state, 2); }

} // namespace

BENCHMARK(BM_OpenCalendarPage)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_OpenCalendarPageCold)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SwitchToDay)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_SwitchToWeek)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_SwitchToMonth)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_SwitchToList)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    writeCalendar();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete fmMainCalendar;
    FreeCalDM();
    delete dataDir;
    return 0;
}
