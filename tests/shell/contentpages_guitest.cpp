#include "ShellRoadFixture.h"
#include "support/TestShots.h"

#include "calendar/CalDM.h"
#include "calendar/notes/TfmMainNotes8.h"
#include "calendar/page/SmallMonthCalendar.h"
#include "calendar/page/TfmMainCalendar.h"
#include "shell/frame/NavBar.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/pages/CalendarPage.h"
#include "shell/pages/NotesPage.h"
#include "shell/pages/ContactsPage.h"
#include "shell/app/TrayIcon.h"
#include "transport/OnlineState.h"
#include "transport/receive/TfmMainReceiptWindow.h"
#include "support/Eventually.h"
#include "core/CoreTestEnv.h"
#include "store/FollowUpReminders.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "calendar/CalExchangeDialogs.h"
#include "calendar/editor/TfmXEDialogCalAdd.h"
#include "support/NextDialog.h"

#include <QTest>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {
// The items of a pop-up menu as shown: "text", checked ones with " ✓", sections as "[text]".
QStringList menuItems(const QMenu *menu)
{
    QStringList items;
    for (QAction *a : menu->actions())
        if (!a->isSeparator() || !a->text().isEmpty())
            items << (a->isSeparator() ? u'[' + a->text() + u']' : a->text() + (a->isChecked() ? QStringLiteral(" ✓") : QString()));
    return items;
}

QToolButton *ribbonButton(TToolbarPager *pager, const QString &page, const QString &caption)
{
    pager->setCurrentPage(pager->pageIndex(page));
    QCoreApplication::processEvents();
    QToolBar *bar = pager->page(pager->pageIndex(page));
    for (QAction *a : bar->actions())
        if (a->text() == caption)
            return qobject_cast<QToolButton *>(bar->widgetForAction(a));
    return nullptr;
}
} // namespace

// The calendar ribbon's "Einstellungen" and "Import und Export" open their choices at a click: the display
// switches (one chosen there takes effect and is kept), the imports and exports (one chosen there runs).
TEST(ContentPages, CalendarRibbonSettingsAndImportExportMenus)
{
    ShellTestEnv env;
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    InstallCalendarPage(w.get());
    w->show();
    w->findChild<QToolButton *>("NavPanel2")->click();
    EXPECT_EVENTUALLY_EQ(w->currentContentPage(), 2);
    ASSERT_NE(fmMainCalendar, nullptr);
    auto *pager = w->findChild<TToolbarPager *>("MenuPagerCalendar");
    ASSERT_NE(pager, nullptr);
    StatesCal.ShowWeeks = true;
    fmMainCalendar->ApplyViewSwitches();

    QToolButton *settings = ribbonButton(pager, "PageStart", "Einstellungen");
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->isVisible());
    QStringList shown;
    onNextDialog<QMenu>([&](QMenu *menu) {
        shown = menuItems(menu);
        QAction *weeks = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == "Woche anzeigen")
                weeks = a;
        ASSERT_TRUE(weeks);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(weeks).center());
    });
    QTest::mouseClick(settings, Qt::LeftButton);
    EXPECT_EVENTUALLY(shown.size() > 0);
    EXPECT_TRUE(shown.contains("Woche anzeigen ✓")) << shown.join(", ").toStdString();
    for (const char *item : {"Tage vor aktuellem Monat anzeigen", "Tage nach aktuellem Monat anzeigen", "Ausgewählten Tag markieren",
                             "Linien anzeigen", "Vorschau Aufgaben in Liste", "Register anzeigen", "Aufgaben in Liste bearbeiten",
                             "Nur aktive Stunden"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(item)) || shown.contains(QString::fromUtf8(item) + " ✓")) << item;
    EXPECT_EVENTUALLY(!StatesCal.ShowWeeks);
    EXPECT_FALSE(fmMainCalendar->action("cShowWeeks")->isChecked());

    // "Import und Export": imports and exports; "In Datei" chosen there asks what to export.
    QToolButton *exchange = ribbonButton(pager, "PageStart", "Import und Export");
    ASSERT_TRUE(exchange);
    shown.clear();
    QString asked;
    onNextDialog<QMenu>([&](QMenu *menu) {
        shown = menuItems(menu);
        onNextDialog<TfmXEDialogCalExportSelect>([&](TfmXEDialogCalExportSelect *d) {
            asked = d->windowTitle();
            d->reject();
        });
        for (QAction *a : menu->actions())
            if (a->text() == "In Datei")
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    });
    QTest::mouseClick(exchange, Qt::LeftButton);
    EXPECT_EVENTUALLY_EQ(asked, QStringLiteral("Kalender Export"));
    EXPECT_EQ(shown, QStringList({"[Import]", "Kalender", "Outlook", "[Export]", "Versenden", "In Datei", "HTML-Export", "BMP-Format"}));

    // "Import" and "Export" of the "Extra" page: the same commands, split.
    for (const auto &[caption, items] : {std::pair{"Import", QStringList{"Kalender", "Outlook"}},
                                         std::pair{"Export", QStringList{"Versenden", "In Datei", "HTML-Export", "BMP-Format"}}}) {
        QToolButton *button = ribbonButton(pager, "PageExtra", caption);
        ASSERT_TRUE(button) << caption;
        EXPECT_TRUE(button->isVisible()) << caption;
        shown.clear();
        onNextDialog<QMenu>([&](QMenu *menu) {
            shown = menuItems(menu);
            menu->close();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EVENTUALLY_EQ(shown, items);
    }
    w->grab().save(TestShots::path(QStringLiteral("tolvar_calendar_ribbon_extra.png")));
    w->close();
    delete fmMainCalendar;
    FreeCalDM();
}

// A user with a task file finds the calendar page made at the start but not shown: the mail page, its
// ribbon and the folder tree stay in front, and "Kalender" then shows that very page. Without the file
// the page is made on first use only.
TEST(ContentPages, ATaskFileMakesTheCalendarPageAtTheStartWithoutShowingIt)
{
    QFile taskFile(QDir::cleanPath(QStringLiteral(TOLVAR_TEST_DATA "/../../store/data/task_before.rb1")));
    ASSERT_TRUE(taskFile.open(QIODevice::ReadOnly));
    const QByteArray tasks = taskFile.readAll();
    for (const bool withTasks : {false, true}) {
        SCOPED_TRACE(withTasks ? "with Task.rb1" : "without Task.rb1");
        CoreTestEnv core;
        EnsureDataModule();
        const QString base = QDir(core.rootPath()).filePath(QStringLiteral("base"));
        ASSERT_TRUE(writeSingleUserRoot(base, "[Hauptbenutzer]\r\nActivate Interval=0\r\n[Backup]\r\nBackup After Days=-1\r\n"));
        UserBaseFolder = base + QLatin1Char('/');
        if (withTasks) {
            QFile f(base + QStringLiteral("/Mails/Task.rb1"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(tasks);
        }
        NkDlg::setTestHook([](const DialogQuestion &q) { return DialogAnswer{q.buttons & mbNo ? int(mrNo) : int(mrCancel), false, {}}; });
        ShuttingDown = false;
        {
            TfmBrisel w;
            ASSERT_EQ(w.FormCreate({}), TfmBrisel::StartResult::Run);
            InstallCalendarPage(&w); // as the program's start installs it, before the first idle call
            w.resize(1100, 720);
            w.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            ASSERT_TRUE(waitScaled([&w] { return w.firstIdleDone(); }, 10000, QStringLiteral("the first idle call")));
            QWidget *page = w.contentPage(2);
            EXPECT_EQ(page != nullptr, withTasks);
            EXPECT_EQ(fmMainCalendar != nullptr, withTasks);
            // Nothing of the calendar is in front.
            EXPECT_EQ(w.currentContentPage(), 0);
            EXPECT_EQ(w.PnlClient->currentWidget(), w.contentPage(0));
            EXPECT_TRUE(w.MenuPager->isVisible());
            EXPECT_TRUE(w.PnlFolder->isVisible());
            auto *calendarPager = w.findChild<TToolbarPager *>(QStringLiteral("MenuPagerCalendar"));
            EXPECT_EQ(calendarPager != nullptr, withTasks);
            if (calendarPager) {
                EXPECT_FALSE(calendarPager->isVisible());
            }
            if (fmMainCalendar) {
                EXPECT_FALSE(fmMainCalendar->PanelLeft->isVisible());
            }
            EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral(" - lokale Ordner"))) << w.windowTitle().toStdString();

            w.findChild<QToolButton *>(QStringLiteral("NavPanel2"))->click();
            EXPECT_EVENTUALLY_EQ(w.currentContentPage(), 2);
            if (page) {
                EXPECT_EQ(w.contentPage(2), page) << "made a second time";
            }
            ASSERT_NE(fmMainCalendar, nullptr);
            EXPECT_TRUE(fmMainCalendar->isVisible());
            EXPECT_TRUE(w.findChild<TToolbarPager *>(QStringLiteral("MenuPagerCalendar"))->isVisible());
            w.findChild<QAction *>(QStringLiteral("cClose"))->trigger();
        }
        EXPECT_EQ(fmMainCalendar, nullptr);
        NkDlg::setTestHook({});
        leaveStartedProgram();
    }
}

// "Alle empfangen" from the tray menu or by "/Alle" while the contacts, the calendar or the notes are
// shown: the run starts and the mail page comes to the front, where its mail arrives.
TEST(ContentPages, ReceiveAllFromTheTrayOrTheCommandLineShowsTheMailPage)
{
    ShellTestEnv env;
    SetSystemOnlineOverride(true);
    NkDlg::setTestHook([](const DialogQuestion &) { return DialogAnswer{mrOk, false, {}}; });
    const auto restore = qScopeGuard([] {
        NkDlg::setTestHook({});
        SetSystemOnlineOverride(std::nullopt);
        Konten.clear();
    });
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    InstallContactsPage(w.get());
    InstallCalendarPage(w.get());
    InstallNotesPage(w.get());
    InstallTrayIcon(w.get());
    w->show();
    // One account whose server takes no connection: the run ends soon with its error.
    TKonto account;
    account.AccountName = QStringLiteral("Arbeit");
    account.Address = QStringLiteral("ich@example.org");
    account.HostPop3 = QStringLiteral("127.0.0.1");
    account.HostPop3Port = QStringLiteral("1");
    account.Password = QStringLiteral("geheim");
    account.Include = true;
    Konten.push_back(account);
    Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 640, 1);
    auto *tray = w->findChild<QMenu *>(QStringLiteral("PMMain"));
    ASSERT_TRUE(tray);
    QAction *fromTray = nullptr;
    for (QAction *a : tray->actions())
        if (a->text() == QStringLiteral("Alle empfangen"))
            fromTray = a;
    ASSERT_TRUE(fromTray);

    const struct
    {
        const char *way;
        std::function<void()> run;
    } ways[] = {{"tray", [fromTray] { fromTray->trigger(); }}, {"/Alle", [&w] { w->SendMailToExecute(QStringLiteral("/Alle")); }}};
    for (const auto &way : ways)
        for (const int page : {1, 2, 3}) {
            SCOPED_TRACE(::testing::Message() << way.way << " on page " << page);
            w->SetContentPage(page);
            ASSERT_EQ(w->PnlClient->currentWidget(), w->contentPage(page));
            way.run();
            EXPECT_EQ(w->PnlClient->currentWidget(), w->PnlMail);
            EXPECT_EQ(w->AdvNavBar1->activePanel(), w->AdvNavBar1->positionOfPage(0));
            ASSERT_NE(fmMainReceiptWindow, nullptr) << "no run started";
            ASSERT_TRUE(waitScaled([] { return fmMainReceiptWindow->state().Ended(); }, 60000, QStringLiteral("the run's end")));
            ASSERT_TRUE(waitScaled([fromTray] { return fromTray->isEnabled(); }, 10000, QStringLiteral("\"Alle empfangen\" again")));
            if (fmMainReceiptWindow->isVisible())
                fmMainReceiptWindow->hide();
        }
    delete fmMainReceiptWindow;
}

// "Kalender ( vcs-Format )" offered a named pipe as its file, typed into the open dialog as a person
// does: the dialog says that this is no file it can open and stays open; nothing is read from the pipe.
TEST(ContentPages, TheCalendarImportTakesNoPipeForItsFile)
{
    ShellTestEnv env;
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    InstallCalendarPage(w.get());
    w->show();
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("termine.vcs"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    States.PathInsertCal = dir.path();
    // A reader that opens the pipe gets one appointment's worth of bytes, so a fault does not hang here.
    std::thread writer([pipe] {
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY);
        if (fd >= 0) {
            const char text[] = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:Aus der Leitung\r\nDTSTART:20261201T100000\r\n"
                                "DTEND:20261201T110000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
            [[maybe_unused]] const auto n = ::write(fd, text, sizeof text - 1);
            ::close(fd);
        }
    });
    const auto release = qScopeGuard([&] {
        // No reader came: the writer is let go by a reader of our own.
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
        writer.join();
        if (fd >= 0)
            ::close(fd);
    });
    QStringList notes;
    bool typed = false, cancelled = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (dialog && !typed) {
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!name)
                return;
            typed = true;
            name->setText(QStringLiteral("termine.vcs"));
            // From the event loop: the note it may bring waits in a loop of its own, where this poll
            // must run again.
            QMetaObject::invokeMethod(name, [name] { QTest::keyClick(name, Qt::Key_Return); }, Qt::QueuedConnection);
        } else if (modal && !dialog) {
            QStringList texts;
            for (QLabel *label : modal->findChildren<QLabel *>())
                if (!label->text().isEmpty())
                    texts << label->text();
            notes << texts.join(u'|');
            modal->close();
        } else if (dialog && !notes.isEmpty() && !cancelled) {
            cancelled = true;
            dialog->reject();
        }
    });
    poll.start();
    w->findChild<QAction *>(QStringLiteral("aCalImportFile"))->trigger();
    poll.stop();
    EXPECT_TRUE(typed);
    ASSERT_EQ(notes.size(), 1) << notes.join(u'/').toStdString();
    EXPECT_TRUE(notes.first().contains(QStringLiteral("\"%1\" ist keine Datei, die geöffnet werden kann.").arg(pipe)))
        << notes.first().toStdString();
    EXPECT_TRUE(cancelled);
}
