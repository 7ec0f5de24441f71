// What the main window's title and its save dialog show a person: the shown folder or page in the title
// (after the start too), and the file "Speichern unter ..." writes in the format chosen.
#include "ActionsFixture.h"
#include "support/TestShots.h"

#include "core/CoreTestEnv.h"
#include "shell/pages/CalendarPage.h"
#include "shell/pages/ContactsPage.h"
#include "shell/pages/NotesPage.h"
#include "shell/settings/SettingsPage.h"
#include "shell/frame/NavBar.h"
#include "contacts/AddrDataBase.h"
#include "core/AddressBookService.h"
#include "support/Eventually.h"
#include "transport/OnlineState.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTemporaryDir>

using namespace actions_test;

namespace {

using SaveAsFormats = ActionsWindow;

} // namespace

// A name typed without an extension is written in the format chosen in the dialog's type box.
TEST_F(SaveAsFormats, TheChosenFormatGivesTheExtension)
{
    QTemporaryDir out;
    States.PathInsertText = out.path();
    NkDlg::setTestHook({}); // the real dialog
    const struct
    {
        int filter;
        const char *file;
    } cases[] = {{-1, "eins.eml"}, {0, "zwei.eml"}, {1, "drei.txt"}, {2, "vier.html"}, {3, "fuenf.txt"}};
    selectPositions({inboxPositions[1]});
    for (const auto &c : cases) {
        const QString typed = QString::fromLatin1(c.file).section(u'.', 0, 0);
        bool typedIn = false;
        onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            auto *types = modal->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            auto *name = modal->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!dialog || !types || !name) {
                modal->close();
                return;
            }
            if (c.filter >= 0) { // as a person picks it
                types->setCurrentIndex(c.filter);
                emit types->activated(c.filter);
                emit types->textActivated(types->itemText(c.filter));
            }
            name->setText(typed);
            typedIn = true;
            QMetaObject::invokeMethod(dialog, "accept");
        });
        action("aSaveMail")->trigger();
        ASSERT_TRUE(typedIn) << c.file;
    }
    EXPECT_EQ(ShellTestEnv::python(QStringLiteral("import os, sys; print(','.join(sorted(os.listdir(sys.argv[1]))))"), out.path()),
              "drei.txt,eins.eml,fuenf.txt,vier.html,zwei.eml");
    QFile eml(out.filePath("zwei.eml"));
    ASSERT_TRUE(eml.open(QIODevice::ReadOnly));
    EXPECT_EQ(eml.readAll(), datedMessage("Zwei", 1));
}

// The title names the folder shown after the start, and the page shown on the contacts, calendar and
// notes pages; back on the mail page the folder again.
TEST(WindowTitle, NamesTheShownFolderOrPage)
{
    CoreTestEnv core;
    EnsureDataModule();
    const QString base = QDir(core.rootPath()).filePath(QStringLiteral("base"));
    ASSERT_TRUE(writeSingleUserRoot(base, "[Hauptbenutzer]\r\nActivate Interval=0\r\n[Backup]\r\nBackup After Days=-1\r\n"));
    UserBaseFolder = base + QLatin1Char('/');
    SetSystemOnlineOverride(true);
    NkDlg::setTestHook([](const DialogQuestion &q) { return DialogAnswer{q.buttons & mbNo ? int(mrNo) : int(mrCancel), false, {}}; });
    ShuttingDown = false;
    {
        auto w = std::make_unique<TfmBrisel>();
        ASSERT_TRUE(startProgram(*w));
        const QString app = QCoreApplication::applicationName();
        // The empty inbox gave way to "Ablage" at the start.
        EXPECT_EQ(w->windowTitle(), app + " - Ablage - lokale Ordner");
        InstallContactsPage(w.get());
        InstallCalendarPage(w.get());
        InstallNotesPage(w.get());
        const struct
        {
            int page;
            const char *title;
        } pages[] = {{1, " - Kontakte"}, {2, " - Kalender und Aufgaben"}, {3, " - Notizen"}};
        for (const auto &p : pages) {
            w->SetContentPage(p.page);
            EXPECT_EQ(w->windowTitle(), app + QString::fromUtf8(p.title));
        }
        w->SetContentPage(0);
        EXPECT_EQ(w->windowTitle(), app + " - Ablage - lokale Ordner");
        w->grab().save(TestShots::path(QStringLiteral("title_after_start.png")));
        w->findChild<QAction *>(QStringLiteral("cClose"))->trigger();
    }
    SetAddressBookService(nullptr);
    FreeAddressBook();
    NkDlg::setTestHook({});
    SetSystemOnlineOverride(std::nullopt);
    leaveStartedProgram();
}

// A window closed maximised comes back maximised, and its normal size is the one it had before.
TEST(WindowTitle, AMaximisedWindowComesBackMaximised)
{
    CoreTestEnv core;
    EnsureDataModule();
    const QString base = QDir(core.rootPath()).filePath(QStringLiteral("base"));
    ASSERT_TRUE(writeSingleUserRoot(base, "[Hauptbenutzer]\r\nActivate Interval=0\r\n[Backup]\r\nBackup After Days=-1\r\n"));
    UserBaseFolder = base + QLatin1Char('/');
    const QString sizes = base + QStringLiteral("/Mails/FormSize9.ini");
    {
        QFile f(sizes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[fmMain]\r\nLeft=60\r\nTop=40\r\nWidth=640\r\nHeight=480\r\nMaximized=0\r\n");
    }
    SetSystemOnlineOverride(true);
    NkDlg::setTestHook([](const DialogQuestion &q) { return DialogAnswer{q.buttons & mbNo ? int(mrNo) : int(mrCancel), false, {}}; });
    const auto start = [](std::unique_ptr<TfmBrisel> &w) {
        ShuttingDown = false;
        w = std::make_unique<TfmBrisel>();
        ASSERT_EQ(w->FormCreate({}), TfmBrisel::StartResult::Run);
        w->show(); // as main() shows it, at the size the start gave it
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        ASSERT_TRUE(waitScaled([&w] { return w->firstIdleDone(); }, 10000));
    };
    const auto end = [](std::unique_ptr<TfmBrisel> &w) {
        w->findChild<QAction *>(QStringLiteral("cClose"))->trigger();
        w.reset();
        leaveStartedProgram();
        SetSystemOnlineOverride(true);
    };
    std::unique_ptr<TfmBrisel> w;
    start(w);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(w->size(), QSize(640, 480));
    EXPECT_FALSE(w->isMaximized());
    w->showMaximized();
    EXPECT_TRUE(waitScaled([&w] { return w->isMaximized(); }, 5000));
    end(w);
    EXPECT_EQ(ShellTestEnv::python(QStringLiteral("import sys, configparser\n"
                                                  "c = configparser.ConfigParser(); c.read(sys.argv[1])\n"
                                                  "s = c['fmMain']; print(s['Width'], s['Height'], s['Maximized'])"),
                                   sizes),
              "640 480 1");
    start(w);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(waitScaled([&w] { return w->isMaximized(); }, 5000)) << "came back " << w->width() << "x" << w->height();
    // The maximised size has reached the window (what could be taken for its normal size), and was handled.
    EXPECT_TRUE(waitScaled([&w] { return w->size() != QSize(640, 480); }, 5000,
                           QStringLiteral("the window at its maximised size")));
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the window's new size to be handled")));
    // Closed maximised once more: the size it had before it was maximised stays the one kept.
    end(w);
    EXPECT_EQ(ShellTestEnv::python(QStringLiteral("import sys, configparser\n"
                                                  "c = configparser.ConfigParser(); c.read(sys.argv[1])\n"
                                                  "s = c['fmMain']; print(s['Width'], s['Height'], s['Maximized'])"),
                                   sizes),
              "640 480 1");
    start(w);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(waitScaled([&w] { return w->isMaximized(); }, 5000));
    const QSize maximised = w->size();
    w->showNormal();
    EXPECT_TRUE(waitScaled([&w, maximised] { return !w->isMaximized() && w->size() != maximised; }, 5000));
    EXPECT_EQ(w->size(), QSize(640, 480));
    end(w);
    NkDlg::setTestHook({});
    SetSystemOnlineOverride(std::nullopt);
}

// The navigation bar starts with the user's number of large buttons (4 for a new user), and "Alle
// anzeigen" chosen in its menu holds over a restart; the start itself writes nothing over it.
TEST(NavigationBar, KeepsTheUsersNumberOfLargeButtonsOverARestart)
{
    CoreTestEnv core;
    EnsureDataModule();
    const QString base = QDir(core.rootPath()).filePath(QStringLiteral("base"));
    ASSERT_TRUE(writeSingleUserRoot(base, "[Hauptbenutzer]\r\nActivate Interval=0\r\n[Backup]\r\nBackup After Days=-1\r\n"));
    UserBaseFolder = base + QLatin1Char('/');
    const QString options = base + QStringLiteral("/Mails/Options9.ini");
    const auto stored = [&options] {
        return ShellTestEnv::python(QStringLiteral("import sys, configparser\n"
                                                   "c = configparser.ConfigParser(interpolation=None, strict=False)\n"
                                                   "c.read(sys.argv[1], encoding='cp1252')\n"
                                                   "print(c['Hauptbenutzer'].get('NavBarIndex', 'none'))"),
                                    options);
    };
    SetSystemOnlineOverride(true);
    NkDlg::setTestHook([](const DialogQuestion &q) { return DialogAnswer{q.buttons & mbNo ? int(mrNo) : int(mrCancel), false, {}}; });
    // As main() starts the program: the window, its pages, then shown.
    const auto start = [](std::unique_ptr<TfmBrisel> &w) {
        ShuttingDown = false;
        w = std::make_unique<TfmBrisel>();
        ASSERT_EQ(w->FormCreate({}), TfmBrisel::StartResult::Run);
        InstallContactsPage(w.get());
        InstallCalendarPage(w.get());
        InstallNotesPage(w.get());
        InstallSettingsPage(w.get());
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        ASSERT_TRUE(waitScaled([&w] { return w->firstIdleDone(); }, 10000));
    };
    const auto end = [](std::unique_ptr<TfmBrisel> &w) {
        w->findChild<QAction *>(QStringLiteral("cClose"))->trigger();
        w.reset();
        SetAddressBookService(nullptr);
        FreeAddressBook();
        leaveStartedProgram();
        SetSystemOnlineOverride(true);
    };
    // The large buttons as seen, and the check marks of the bar's menu.
    const auto large = [](TfmBrisel *w) {
        int n = 0;
        for (QToolButton *b : w->AdvNavBar1->findChildren<QToolButton *>())
            n += b->objectName().startsWith(QLatin1String("NavPanel")) && b->isVisible();
        return n;
    };
    const auto checked = [](TfmBrisel *w, const char *name) { return w->findChild<QAction *>(QString::fromLatin1(name))->isChecked(); };

    std::unique_ptr<TfmBrisel> w;
    start(w);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(w->AdvNavBar1->panelCount(), 5);
    EXPECT_EQ(large(w.get()), 4);
    EXPECT_FALSE(checked(w.get(), "aNavShowAll"));
    EXPECT_FALSE(checked(w.get(), "aNavHideAll"));
    EXPECT_NE(stored(), "1");

    // "Alle anzeigen" from the bar's menu, as a person picks it.
    const auto showAll = [](TfmBrisel *w) {
        auto *popup = w->AdvNavBar1->findChild<QToolButton *>(QStringLiteral("NavBarPopupButton"));
        ASSERT_TRUE(popup);
        QTest::mouseClick(popup, Qt::LeftButton);
        QMenu *menu = w->PMNavPane;
        ASSERT_TRUE(waitScaled([menu] { return menu->isVisible(); }, 5000)) << "the bar's menu";
        QAction *all = w->findChild<QAction *>(QStringLiteral("aNavShowAll"));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(all).center());
        ASSERT_TRUE(waitScaled([menu] { return !menu->isVisible(); }, 5000)) << "the bar's menu to close";
    };
    showAll(w.get());
    EXPECT_EVENTUALLY_EQ(large(w.get()), 5);
    EXPECT_TRUE(checked(w.get(), "aNavShowAll"));
    EXPECT_EQ(stored(), "5");
    end(w);

    start(w);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(large(w.get()), 5);
    EXPECT_TRUE(checked(w.get(), "aNavShowAll"));
    EXPECT_EQ(stored(), "5");
    w->grab().save(TestShots::path(QStringLiteral("navbar_all_large_after_restart.png")));
    // Chosen once more, it stays ticked.
    showAll(w.get());
    EXPECT_EQ(large(w.get()), 5);
    EXPECT_TRUE(checked(w.get(), "aNavShowAll"));
    end(w);
    EXPECT_EQ(stored(), "5");
    NkDlg::setTestHook({});
    SetSystemOnlineOverride(std::nullopt);
}
