// Every "Hilfe" and "Hilfe Online" opens its own page of the online help, as the help file the build
// puts beside the program names it; a desktop without a browser gets a word instead of nothing.
#include "ShellTestEnv.h"

#include "calendar/notes/TfmMainNotes8.h"
#include "calendar/page/TfmMainCalendar.h"
#include "contacts/AddrDataBase.h"
#include "contacts/page/TfmMainContacts8.h"
#include "core/AddressBookService.h"
#include "core/UnitMainIni.h"
#include "core/uToolsCompStyle.h"
#include "shell/pages/CalendarPage.h"
#include "shell/pages/ContactsPage.h"
#include "shell/pages/NotesPage.h"
#include "shell/settings/SettingsPage.h"
#include "support/Eventually.h"
#include "support/FakeBrowser.h"
#include "shell/settings/TfmXESettingsUser.h"
#include "store/TfmDialogArchive9.h"
#include "store/TfmXEDialogSearchAdvanced.h"
#include "transport/accounts/TfmXESettingsAccount7.h"
#include "transport/imap/IMAPAccountPage.h"
#include "transport/rules/RuleDialogs.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <functional>

namespace {

// Expected addresses are this base plus a page name. An empty page name leaves the base alone,
// which is what the mail and settings ribbons are expected to open.
const QString kHelpBase = QStringLiteral("https://www.tolvar.de/hilfe/");

// The help file as the build placed it beside the program (the test programs live in the same folder),
// copied into the test's program folder.
bool installBuiltHelpFile()
{
    const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/help/help9.ini");
    const QString target = GetProgramFolder() + QStringLiteral("help/help9.ini");
    // Creates missing parent folders too, and succeeds when the folder is already there.
    QDir().mkpath(GetProgramFolder() + QStringLiteral("help"));
    // QFile::copy refuses to overwrite, so a copy left at the target has to go first. The result
    // of the removal doesn't matter, as there may be nothing to remove.
    QFile::remove(target);
    return QFile::copy(built, target);
}

// A ribbon or tool-bar command as a user reaches it: visible on a tool bar, then pressed.
bool pressToolbarAction(QWidget *page, const char *name)
{
    // Several actions below the page may share the name, so the caption decides as well. If more
    // than one fits, the last one found is used.
    QAction *action = nullptr;
    for (QAction *a : page->findChildren<QAction *>(QString::fromLatin1(name)))
        if (a->text() == QStringLiteral("Hilfe Online"))
            action = a;
    // Checked here because triggering a disabled action does nothing, and the caller would then
    // see only a missing address instead of a command that can't be reached.
    if (!action || !action->isVisible() || !action->isEnabled())
        return false;
    // An action's associated objects include menus. One that sits only in a menu leaves this false
    // and counts as unreachable.
    bool onABar = false;
    for (QObject *o : action->associatedObjects())
        onABar = onABar || qobject_cast<QToolBar *>(o) || qobject_cast<QToolButton *>(o);
    if (!onABar)
        return false;
    action->trigger();
    // True says only that the command was triggered. Whether the right page opened is for the
    // caller to check from the recorded addresses.
    return true;
}

} // namespace

TEST(HelpButtons, EachButtonOpensItsOwnTopic)
{
    ShellTestEnv env;
    ASSERT_TRUE(installBuiltHelpFile()) << "no help/help9.ini beside the program";
    QStringList told;
    // Answers each question with mrOk so that no dialog holds up the test, and keeps its text. The
    // hook refers to the local list, so it is taken out again at the end.
    NkDlg::setTestHook([&told](const DialogQuestion &q) {
        told << q.text;
        return DialogAnswer{mrOk, false, {}};
    });
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    InstallContactsPage(w.get());
    InstallCalendarPage(w.get());
    InstallNotesPage(w.get());
    FakeBrowser browser;

    struct Case
    {
        const char *what;
        // Brings up the window and presses its help command. False means the command was missing
        // or could not be used.
        std::function<bool()> press;
        QString page;
    };
    // The order matters: the "Konten" case opens the account window and leaves it open for the
    // "Signaturen" case, which closes it before the docked pages are visited.
    const Case cases[] = {
        {"rule page \"Hilfe\"",
         [&] {
             TfmXESettingsRules page(w.get());
             page.show();
             // click() on a disabled button does nothing, so this is reported as a command that
             // can't be pressed.
             if (!page.chelp->isEnabled())
                 return false;
             page.chelp->click();
             return true;
         },
         QStringLiteral("filterregeln.htm")},
        {"IMAP account dialog \"Hilfe\"",
         [&] {
             TfmXEDialogPropertiesMainEdit9 dialog(nullptr, {}, w.get());
             dialog.show();
             dialog.findChild<QPushButton *>(QStringLiteral("aHelp"))->click();
             return true;
         },
         QStringLiteral("imap-konto.htm")},
        {"IMAP mailbox dialog \"Hilfe\"",
         [&] {
             TfmXEDialogPropertiesMBoxEdit9 dialog(nullptr, w.get());
             dialog.show();
             dialog.findChild<QPushButton *>(QStringLiteral("aHelp"))->click();
             return true;
         },
         QStringLiteral("imap-mailbox.htm")},
        {"advanced search \"Hilfe\"",
         [&] {
             TfmXEDialogSearchAdvanced search(w.get());
             search.show();
             search.btnHelp->click();
             search.close();
             return true;
         },
         QStringLiteral("erweiterte-suche.htm")},
        {"account archive settings \"Hilfe\"",
         [&] {
             TfmDialogArchive9 settings(-1, w.get());
             settings.show();
             settings.aHelp->click();
             return true;
         },
         QStringLiteral("archiv-einstellungen.htm")},
        {"user dialog \"Hilfe\"",
         [&] {
             TfmXESettingsUser users(w.get());
             users.show();
             QAction *help = users.findChild<QAction *>(QStringLiteral("aHelp"));
             auto *bar = users.findChild<QToolBar *>(QStringLiteral("ToolBar"));
             // widgetForAction gives null when the action is not on this bar, so an action that
             // merely exists in the dialog does not pass.
             if (!help || !bar || !bar->widgetForAction(help))
                 return false;
             QTest::mouseClick(bar->widgetForAction(help), Qt::LeftButton);
             return true;
         },
         QStringLiteral("benutzer.htm")},
        {"account list, page \"Konten\"",
         [&] {
             w->findChild<QAction *>(QStringLiteral("aShowAccounts"))->trigger();
             if (!fmXESettingsAccount7)
                 return false;
             // Both account cases press the same action. Only the current tab differs, so index 0
             // must lead to konten.htm and index 1 to signaturen.htm.
             fmXESettingsAccount7->pcPages->setCurrentIndex(0);
             return pressToolbarAction(fmXESettingsAccount7, "aHelp");
         },
         QStringLiteral("konten.htm")},
        {"account list, page \"Signaturen\"",
         [&] {
             fmXESettingsAccount7->pcPages->setCurrentIndex(1);
             // The result is kept so that the window can be closed before returning.
             const bool pressed = pressToolbarAction(fmXESettingsAccount7, "aHelp");
             fmXESettingsAccount7->close();
             return pressed;
         },
         QStringLiteral("signaturen.htm")},
        {"contacts page",
         [&] {
             w->findChild<QToolButton *>(QStringLiteral("NavPanel1"))->click();
             // The page switch may take a moment. The wait also covers the global page pointer,
             // and && keeps the press from running with a null page if the time runs out.
             return waitScaled([&] { return w->currentContentPage() == 1 && fmMainContacts8; }, 5000, QStringLiteral("page 1"))
                 && pressToolbarAction(fmMainContacts8, "cHelp");
         },
         QStringLiteral("kontakte.htm")},
        {"calendar page",
         [&] {
             w->findChild<QToolButton *>(QStringLiteral("NavPanel2"))->click();
             return waitScaled([&] { return w->currentContentPage() == 2 && fmMainCalendar; }, 5000, QStringLiteral("page 2"))
                 && pressToolbarAction(fmMainCalendar, "cHelp");
         },
         QStringLiteral("kalender.htm")},
        {"notes page",
         [&] {
             w->findChild<QToolButton *>(QStringLiteral("NavPanel3"))->click();
             return waitScaled([&] { return w->currentContentPage() == 3 && fmMainNotes8; }, 5000, QStringLiteral("page 3"))
                 && pressToolbarAction(fmMainNotes8, "aHelp");
         },
         QStringLiteral("notizen.htm")},
    };
    for (const Case &c : cases) {
        // Counting from here demands exactly one new address for each press: with 4 recorded
        // before, 5 must follow. A command that opens nothing fails, and so does one that opens
        // its page twice.
        const qsizetype before = browser.urls.size();
        ASSERT_TRUE(c.press()) << c.what << ": no help command to press";
        // There is no waiting here, so the address must have been handed over by the time the
        // press returns.
        ASSERT_EQ(browser.urls.size(), before + 1) << c.what;
        EXPECT_EQ(browser.urls.last(), kHelpBase + c.page) << c.what;
    }
    // With a browser present, none of the presses may have led to a message.
    EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();

    // The calendar's main menu offers it in its "Hilfe" group as well.
    QMenu *menu = fmMainCalendar->findChild<QMenu *>(QStringLiteral("PMMainMenu"));
    ASSERT_TRUE(menu);
    QStringList entries;
    // Lists the menu's direct entries only. A command inside a submenu would not be found.
    for (QAction *a : menu->actions())
        entries << a->text();
    EXPECT_TRUE(entries.contains(QStringLiteral("Hilfe Online")));

    w->findChild<QToolButton *>(QStringLiteral("NavPanel0"))->click();
    w->close();
    // The window and its pages go first, while the address book is still there. The service
    // pointer is then cleared before the address book itself is freed.
    w.reset();
    SetAddressBookService(nullptr);
    FreeAddressBook();
    NkDlg::setTestHook({});
}

// The "?" in the corner of each ribbon runs that window's "Hilfe Online": the mail window's help start,
// each docked page its own topic. Only the shown ribbon's button can be pressed.
TEST(HelpButtons, EachRibbonsHelpButtonOpensItsPage)
{
    ShellTestEnv env;
    ASSERT_TRUE(installBuiltHelpFile()) << "no help/help9.ini beside the program";
    QStringList told;
    NkDlg::setTestHook([&told](const DialogQuestion &q) {
        told << q.text;
        return DialogAnswer{mrOk, false, {}};
    });
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    InstallContactsPage(w.get());
    InstallCalendarPage(w.get());
    InstallNotesPage(w.get());
    // Needed for content page 4, which the first test does not visit.
    InstallSettingsPage(w.get());
    FakeBrowser browser;

    struct Case
    {
        int contentPage;
        // Null for a page reached through the aShowSettings action instead of a navigation button.
        const char *navButton;
        QString page;
    };
    const Case cases[] = {
        {0, "NavPanel0", QString()},
        {1, "NavPanel1", QStringLiteral("kontakte.htm")},
        {2, "NavPanel2", QStringLiteral("kalender.htm")},
        {3, "NavPanel3", QStringLiteral("notizen.htm")},
        {4, nullptr, QString()},
        // Back on the mail page its own button is the one shown again.
        {0, "NavPanel0", QString()},
    };
    for (const Case &c : cases) {
        if (c.navButton)
            w->findChild<QToolButton *>(QString::fromLatin1(c.navButton))->click();
        else
            w->findChild<QAction *>(QStringLiteral("aShowSettings"))->trigger();
        // Without this wait the search below could still find the button of the page being left.
        ASSERT_TRUE(waitScaled([&] { return w->currentContentPage() == c.contentPage; }, 5000,
                               QStringLiteral("content page %1").arg(c.contentPage)));
        // The ribbons' buttons share one object name. isVisible() is false for a widget inside a
        // hidden parent, which leaves the button of the page on show.
        QList<QToolButton *> shown;
        for (QToolButton *b : w->findChildren<QToolButton *>(QStringLiteral("PagerHelpButton")))
            if (b->isVisible())
                shown << b;
        // Stops the test here if none or several are shown, as the lines below use the first
        // entry.
        ASSERT_EQ(shown.size(), 1) << "page " << c.contentPage << ": help buttons shown";
        EXPECT_EQ(shown[0]->text(), QStringLiteral("?"));
        EXPECT_EQ(shown[0]->toolTip(), QStringLiteral("Hilfe Online"));
        const qsizetype before = browser.urls.size();
        // A real mouse click, so the button itself has to pass it on to the command.
        QTest::mouseClick(shown[0], Qt::LeftButton);
        ASSERT_EQ(browser.urls.size(), before + 1) << "page " << c.contentPage;
        EXPECT_EQ(browser.urls.last(), kHelpBase + c.page) << "page " << c.contentPage;
    }
    EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();

    w->close();
    w.reset();
    SetAddressBookService(nullptr);
    FreeAddressBook();
    NkDlg::setTestHook({});
}

// Without a program for web addresses the system's opener would fail without a word: the user is told
// which page could not be opened, and nothing is handed over.
TEST(HelpButtons, NoBrowserIsSaid)
{
    ShellTestEnv env;
    // The help file is still needed, because the message has to name the page's full address.
    ASSERT_TRUE(installBuiltHelpFile());
    QStringList told;
    NkDlg::setTestHook([&told](const DialogQuestion &q) {
        told << q.text;
        return DialogAnswer{mrOk, false, {}};
    });
    // With false the fake stands for a desktop that has no browser. Its list must stay empty.
    FakeBrowser none(false);
    TfmXESettingsRules page;
    page.show();
    page.chelp->click();
    EXPECT_TRUE(none.urls.isEmpty());
    // Exactly one message is expected. This also guards the access to the first entry below.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Die Hilfe kann nicht geöffnet werden"))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(kHelpBase + QStringLiteral("filterregeln.htm"))) << told[0].toStdString();
    NkDlg::setTestHook({});
}
