/*
 * Ties the calendar page to the main window: it registers how the page is built and which
 * messages, menu actions and reminder calls lead to it. The page is made on first need and then
 * reached through the global fmMainCalendar. Handlers that only need its functions make it without
 * showing it, while the file imports and the reminder switch to it. The work itself is passed on
 * as numbered calendar commands, as direct calls or by triggering the page's actions by name.
 */
#include "shell/pages/CalendarPage.h"

#include "calendar/CalDM.h"
#include "calendar/TfmXEDialogCalAlarm.h"
#include "calendar/page/TfmMainCalendar.h"
#include "core/ServiceHook.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/app/MessageHub.h"
#include "shell/pages/PageDocking.h"

#include <QAction>
#include <QApplication>
#include <QToolBar>

namespace {

constexpr int CalendarPageNumber = 2;

// The page made (not shown) and docked once.
TfmMainCalendar *ensurePage(TfmBrisel *window)
{
    // The creator registered below does the building. The global may still be null afterwards, so
    // callers test the result before using it.
    window->CreateContentPage(CalendarPageNumber);
    return fmMainCalendar;
}

// Switches to the page first, which also makes it when missing. A to-do goes by its key even if a
// moment is given; an appointment with a valid moment opens for that moment, and one without is
// passed on by key alone.
void openFromReminder(TfmBrisel *window, const QString &key, bool toDo, const QDateTime &moment)
{
    window->SetContentPage(CalendarPageNumber);
    if (!fmMainCalendar)
        return;
    if (toDo)
        Platform::sendMessage(fmMainCalendar->handle(), Platform::WM_CALENDARCOMMAND, 409, key);
    else if (moment.isValid())
        fmMainCalendar->EditAppointment(key, moment, 2);
    else
        Platform::sendMessage(fmMainCalendar->handle(), Platform::WM_CALENDARCOMMAND, 400, key);
}

} // namespace

// Call it once per window, after its hub and menu pager exist; a second call would add the menu
// actions again.
void InstallCalendarPage(TfmBrisel *window)
{
    // Only stored here; the body runs when the window first needs the page.
    window->setPageCreator(CalendarPageNumber, [window](const TContentContainers &) -> QWidget * {
        TfmMainCalendar *page = ShowCalendar();
        QList<TPagerPage> pages;
        for (const auto &p : page->ribbonPages())
            pages << TPagerPage{p.name, p.caption, p.actions};
        DockPagePager(window, page, QStringLiteral("Calendar"), pages, page->mainMenu(), CalendarPageNumber)
            ->setHelpAction(page->findChild<QAction *>(QStringLiteral("cHelp")));
        DockNavPanel(window, page->PanelLeft, CalendarPageNumber);
        // If a calendar already exists at installation, the assignment further down is skipped,
        // and this one directs reminders to the window once it builds its page.
        CalAlarmOpenHandler = [window](const QString &key, bool toDo, const QDateTime &moment) {
            openFromReminder(window, key, toDo, moment);
        };
        return page;
    });
    // Runs on each switch to the calendar, but not for a page that was made without being shown.
    QObject::connect(window, &TfmBrisel::contentPageChanged, window, [](int n) {
        if (n == CalendarPageNumber && fmMainCalendar)
            Platform::postMessage(fmMainCalendar->handle(), Platform::WM_CALENDARCOMMAND, 418, StatesCal.AppointmentListEvents);
    });
    // Before the page exists the reminder window opens it.
    if (!fmMainCalendar)
        CalAlarmOpenHandler = [window](const QString &key, bool toDo, const QDateTime &moment) {
            openFromReminder(window, key, toDo, moment);
        };

    // A vCalendar attachment.
    window->hub()->on(Platform::WM_MAINCOMMAND, 411, [window](const Platform::Message &m) -> Platform::MessageResult {
        ensurePage(window);
        return ImportVcsToCalendar(m.text()) ? 1 : 0;
    });

    // The main window's online calendar actions run the page's own, the page made but not shown.
    for (auto [code, name] : {std::pair{679, "cSyncGoogle"}, std::pair{680, "cSyncWindowsLive"}})
        window->hub()->on(Platform::WM_SHOWPAGE, quintptr(code), [window, name = QString::fromLatin1(name)](const Platform::Message &) -> Platform::MessageResult {
            TfmMainCalendar *page = ensurePage(window);
            QAction *action = page ? page->action(name) : nullptr;
            if (!action)
                return 0;
            // Triggering a disabled action does nothing, so its tooltip is shown as the reason and
            // 0 is returned.
            if (!action->isEnabled()) {
                Services().messageBox(action->toolTip(), MsgKind::Warning, mbOK);
                return 0;
            }
            // The 1 says that the action was triggered, not that the synchronisation succeeded.
            action->trigger();
            return 1;
        });

    // A new calendar entry asked for by another window (the editor's "Kalendereintrag").
    window->hub()->on(Platform::WM_SHOWPAGE, 150, [window](const Platform::Message &) -> Platform::MessageResult {
        TfmMainCalendar *page = ensurePage(window);
        if (!page)
            return 0;
        Platform::sendMessage(page->handle(), Platform::WM_CALENDARCOMMAND, 407);
        return 1;
    });

    // The main window's calendar actions.
    auto *newEntry = new QAction(QStringLiteral("Neuer Kalendereintrag"), window);
    newEntry->setObjectName(QStringLiteral("aNewCalendar"));
    QObject::connect(newEntry, &QAction::triggered, window, [window] {
        if (TfmMainCalendar *page = ensurePage(window))
            Platform::sendMessage(page->handle(), Platform::WM_CALENDARCOMMAND, 407);
    });
    auto *importVcs = new QAction(QStringLiteral("Kalender ( vcs-Format )"), window);
    importVcs->setObjectName(QStringLiteral("aCalImportFile"));
    auto *importOutlook = new QAction(QStringLiteral("Kalender Outlook"), window);
    importOutlook->setObjectName(QStringLiteral("aCalImportOutLook"));
    // The name is copied into each handler as a QString, so one loop body serves both imports.
    for (auto [a, name] : {std::pair{importVcs, "cImportFile"}, std::pair{importOutlook, "cImportOutlook"}})
        QObject::connect(a, &QAction::triggered, window, [window, name = QString::fromLatin1(name)] {
            TfmMainCalendar *page = ensurePage(window);
            if (!page)
                return;
            window->SetContentPage(CalendarPageNumber);
            // Lets the waiting events of the page change run before the import starts.
            QApplication::processEvents();
            page->action(name)->trigger();
        });
    window->MenuPager->insertAfter(QStringLiteral("PageStart"), nullptr, {newEntry});
    window->MenuPager->insertAfter(QStringLiteral("PageExtras"), nullptr, {importVcs, importOutlook});
}

// If the page cannot be made, the call does nothing and the caller is not told.
void AddToDoFromMessage(TfmBrisel *window, const QString &subject, const QString &notes)
{
    if (TfmMainCalendar *page = ensurePage(window))
        page->AddToDo(subject, notes);
}
