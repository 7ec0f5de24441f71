#include "ShellTestEnv.h"
#include "support/TestShots.h"

#include "calendar/CalDM.h"
#include "calendar/notes/TfmMainNotes8.h"
#include "calendar/page/SmallMonthCalendar.h"
#include "calendar/page/TfmMainCalendar.h"
#include "shell/frame/NavBar.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/pages/CalendarPage.h"
#include "shell/pages/NotesPage.h"
#include "support/Eventually.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "calendar/editor/TfmXEDialogCalAdd.h"

// The calendar and the notes page reached from the navigation bar, each with its own pager and left
// panel in place of the mail page's, and the calendar's entry on the main ribbon.
TEST(ContentPages, CalendarAndNotesFromTheNavigationBar)
{
    ShellTestEnv env;
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    InstallCalendarPage(w.get());
    InstallNotesPage(w.get());
    w->show();
    QStringList captions;
    for (int i = 0; i < w->AdvNavBar1->panelCount(); ++i)
        captions << w->AdvNavBar1->panelCaption(i);
    EXPECT_EQ(captions, QStringList({"Nachrichten", "Kalender", "Notizen"}));

    w->findChild<QToolButton *>("NavPanel2")->click();
    EXPECT_EVENTUALLY_EQ(w->currentContentPage(), 2);
    ASSERT_NE(fmMainCalendar, nullptr);
    EXPECT_EQ(w->PnlClient->currentWidget(), fmMainCalendar);
    auto *calendarPager = w->findChild<TToolbarPager *>("MenuPagerCalendar");
    ASSERT_NE(calendarPager, nullptr);
    EXPECT_TRUE(calendarPager->isVisible());
    EXPECT_FALSE(w->MenuPager->isVisible());
    EXPECT_TRUE(fmMainCalendar->PanelLeft->isVisible());
    EXPECT_FALSE(w->PnlFolder->isVisible());
    // The small calendar is whole: its day names ("Mo.", not "…") and its Sunday column.
    QCoreApplication::processEvents();
    EXPECT_GE(fmMainCalendar->PlannerCalendar->width(), fmMainCalendar->PlannerCalendar->minimumSizeHint().width());
    QStringList pages;
    for (int i = 0; i < calendarPager->pageCount(); ++i)
        pages << calendarPager->page(i)->objectName();
    EXPECT_EQ(pages, QStringList({"PageStart", "PageCalendar", "PageToDo", "PageView", "PageExtra"}));
    QDir().mkpath(TestShots::path(QStringLiteral("tolvar_shots")));
    w->grab().save(TestShots::path(QStringLiteral("tolvar_shots/window_calendar.png")));
    auto *remember = qobject_cast<QToolButton *>(
        calendarPager->page(0)->widgetForAction(fmMainCalendar->findChild<QAction *>("cCalRemember")));
    ASSERT_TRUE(remember);
    EXPECT_EQ(remember->toolTip(), QStringLiteral("Fenster Erinnerung zeigen"));

    w->findChild<QToolButton *>("NavPanel3")->click();
    EXPECT_EVENTUALLY_EQ(w->currentContentPage(), 3);
    ASSERT_NE(fmMainNotes8, nullptr);
    EXPECT_FALSE(calendarPager->isVisible());
    EXPECT_TRUE(w->findChild<TToolbarPager *>("MenuPagerNotes")->isVisible());
    EXPECT_TRUE(fmMainNotes8->PanelLeft->isVisible());
    QCoreApplication::processEvents();
    EXPECT_GE(fmMainNotes8->MonthCalendar1->width(), fmMainNotes8->MonthCalendar1->minimumSizeHint().width());
    EXPECT_FALSE(fmMainCalendar->PanelLeft->isVisible());
    w->grab().save(TestShots::path(QStringLiteral("tolvar_shots/window_notes.png")));
    // The notes' "Datei" page: the formats as one choice "Speichern als ..." with its own names, then
    // "Datei Öffnen"; every button in sight.
    auto *notesPager = w->findChild<TToolbarPager *>("MenuPagerNotes");
    notesPager->setCurrentPage(notesPager->pageIndex(QStringLiteral("PageFile")));
    QToolBar *fileBar = notesPager->page(notesPager->pageIndex(QStringLiteral("PageFile")));
    QCoreApplication::processEvents();
    QStringList buttons;
    QToolButton *saveAs = nullptr;
    for (QAction *a : fileBar->actions())
        if (auto *b = qobject_cast<QToolButton *>(fileBar->widgetForAction(a))) {
            EXPECT_TRUE(b->isVisible()) << qPrintable(a->text()); // not behind the bar's overflow
            buttons << a->text();
            if (a->menu())
                saveAs = b;
        }
    EXPECT_EQ(buttons, QStringList({"Speichern als ...", "Datei Öffnen"}));
    ASSERT_TRUE(saveAs && saveAs->defaultAction() && saveAs->defaultAction()->menu());
    EXPECT_EQ(saveAs->popupMode(), QToolButton::InstantPopup);
    QStringList items;
    for (QAction *a : saveAs->defaultAction()->menu()->actions())
        items << a->text();
    EXPECT_EQ(items, QStringList({"reiner Text", "RTE Format", "HTML Format", "RTF Format", "PDF Format"}));

    w->findChild<QToolButton *>("NavPanel0")->click();
    EXPECT_EVENTUALLY_EQ(w->currentContentPage(), 0);
    EXPECT_TRUE(w->MenuPager->isVisible());
    EXPECT_TRUE(w->PnlFolder->isVisible());
    EXPECT_FALSE(fmMainNotes8->PanelLeft->isVisible());

    // "Neuer Kalendereintrag" on the main ribbon opens the appointment editor of the calendar page.
    QAction *newEntry = w->findChild<QAction *>("aNewCalendar");
    ASSERT_NE(newEntry, nullptr);
    int editors = 0;
    fmMainCalendar->beforeEditor = [&](TfmXEDialogCalAdd &e) {
        ++editors;
        QTimer::singleShot(0, &e, [&e] { e.reject(); });
    };
    newEntry->trigger();
    EXPECT_EQ(editors, 1);
    w->close();
    delete fmMainNotes8;
    delete fmMainCalendar;
    FreeCalDM();
}
