// The settings hub in the main window and its dialogs, driven as a user would: the options dialog
// (load quirks, what a save writes, the question on close), the log viewer, the user list and the
// information dialog. A picture of the options dialog goes to /tmp for a look.
#include "ShellTestEnv.h"
#include "support/TestShots.h"
#include "support/Eventually.h"

#include "calendar/CalDM.h"
#include "calendar/TfmXEDialogCalAlarm.h"
#include "core/Translation.h"
#include "calendar/page/SmallMonthCalendar.h"
#include "calendar/page/TfmMainCalendar.h"
#include "shell/pages/CalendarPage.h"
#include "support/TestTime.h"
#include "calendar/TfmXEDialogCalAddHolidays.h"
#include "core/Protocol.h"
#include "core/TextHtml.h"
#include "core/uToolsCompStyle.h"
#include "core/unitGlobal.h"
#include "shell/frame/NavBar.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/settings/SettingsPage.h"
#include "shell/settings/OptionsBinding.h"
#include "shell/settings/ProxySettings.h"
#include "shell/settings/TfmXEDialogInfo.h"
#include "shell/settings/SupportInfo.h"
#include "transport/accounts/TfmXESettingsAccount7.h"
#include "shell/settings/TfmXEProxyDlg.h"
#include "shell/settings/TfmXEMainSettings.h"
#include "shell/settings/TfmXESettingsOptions.h"
#include "shell/settings/TfmXESettingsProtocols.h"
#include "shell/settings/TfmXESettingsUser.h"

#include "support/TestTime.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QMenu>
#include <QTreeWidget>
#include <QRadioButton>
#include <QScopeGuard>

using namespace Platform;

namespace {

// Acts on the next modal window once it is on the screen: the command that shows it blocks its caller, so
// the event loop looks for it. One that does not come fails the test with what was waited for.
void onNextModal(const std::function<void(QWidget *)> &act, const QString &what)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(poll, &QTimer::timeout, [poll, act, what, since] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            poll->stop();
            poll->deleteLater();
            act(modal);
        } else if (since->elapsed() > scaledMs(30000)) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << qPrintable(timeoutText(scaledMs(30000), what));
        }
    });
    poll->start();
}

// Answers every question of NkDlg with the given result and keeps the texts asked.
class Answers
{
public:
    explicit Answers(int result = mrNo)
    {
        NkDlg::setTestHook([this, result](const DialogQuestion &q) {
            asked << q.text;
            return DialogAnswer{result, false, QString()};
        });
    }
    ~Answers() { NkDlg::setTestHook({}); }
    QStringList asked;
};

int count(TfmBrisel &w, quintptr code, int *counter)
{
    w.hub()->replace(WM_MAINCOMMAND, code, [counter](const Message &) {
        ++*counter;
        return MessageResult(0);
    });
    return 0;
}

} // namespace

TEST(SettingsHub, EinstellungenOpensTheHubWithItsListAndRibbon)
{
    ShellTestEnv env;
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    InstallSettingsPage(w.get());
    QAction *nav = w->findChild<QAction *>(QStringLiteral("aMainWindowSettings"));
    ASSERT_TRUE(nav);
    EXPECT_TRUE(nav->isVisible() && nav->isEnabled());
    QAction *extras = w->findChild<QAction *>(QStringLiteral("aShowSettings"));
    ASSERT_TRUE(extras && extras->isEnabled());
    EXPECT_GE(w->AdvNavBar1->positionOfPage(4), 0);

    extras->trigger(); // "Einstellungen" of the ribbon's "Extras" page
    ASSERT_EQ(w->currentContentPage(), 4);
    TfmXEMainSettings *hub = SettingsHub();
    ASSERT_TRUE(hub);
    EXPECT_TRUE(hub->isVisible());
    EXPECT_TRUE(hub->MenuPager->isVisible());
    EXPECT_FALSE(w->MenuPager->isVisible());
    EXPECT_TRUE(hub->PanelLeft->isVisible());
    EXPECT_FALSE(w->PnlFolder->isVisible());
    QStringList entries;
    for (int i = 0; i < hub->AdvPL->count(); ++i)
        entries << hub->AdvPL->item(i)->text();
    EXPECT_EQ(entries, QStringList({"Benutzer", "E-Mail Konten", "Textbausteine", "Signaturen", "Filterregeln", "Vorlagen",
                                    "Optionen", "Protokolle"}));
    // Areas are offered only with an opener: the account list, the rule window, the text blocks and the
    // templates are installed with the page.
    EXPECT_TRUE(hub->areaAction(THubArea::Accounts)->isEnabled());
    EXPECT_TRUE(hub->areaAction(THubArea::Rules)->isEnabled());
    for (const auto &[area, name] : {std::pair{THubArea::TextBlocks, "TfmXESettingsFreeText"},
                                     std::pair{THubArea::Templates, "TfmXESettingsTemplates"}}) {
        ASSERT_TRUE(hub->areaAction(area)->isEnabled()) << name;
        QString shown;
        onNextModal([&shown](QWidget *modal) {
            shown = modal->objectName();
            modal->close();
        }, QStringLiteral("the area's window"));
        hub->areaAction(area)->trigger();
        EXPECT_EQ(shown, QLatin1String(name));
    }
    int opened = -1;
    SetAccountSettingsOpener([&opened](int page) {
        opened = page;
        return false;
    });
    EXPECT_TRUE(hub->areaAction(THubArea::Accounts)->isEnabled());
    hub->areaAction(THubArea::Signatures)->trigger();
    EXPECT_EQ(opened, 1);
    SetAccountSettingsOpener({});
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->grab().save(TestShots::path(QStringLiteral("tolvar-settings-hub.png"))));

    // Creating again changes nothing; back to the mail page restores the mail ribbon and folder pane.
    EXPECT_EQ(ShowSettingsHub(false, nullptr, nullptr, nullptr), hub);
    EXPECT_EQ(ShowSettingsHub(false, nullptr, nullptr, nullptr), hub);
    w->SetContentPage(0);
    EXPECT_FALSE(hub->MenuPager->isVisible());
    EXPECT_FALSE(hub->PanelLeft->isVisible());
    EXPECT_TRUE(w->PnlFolder->isVisible());
    EXPECT_TRUE(w->MenuPager->isVisible());
}

namespace {

// True once a marker posted now has been served: the event loop has gone past everything queued before
// it (twice, so that what those events queued in turn has run too).
bool hubLoopCameRound()
{
    int rounds = 0;
    QTimer::singleShot(0, [&rounds] {
        ++rounds;
        QTimer::singleShot(0, [&rounds] { ++rounds; });
    });
    return waitScaled([&rounds] { return rounds == 2; }, 5000, QStringLiteral("the event loop to come round"));
}

} // namespace

// The left list worked with the keyboard as with the mouse: the arrow keys move the mark and open
// nothing (each entry opens a dialog of its own), Enter and Space open the marked entry's dialog, a
// click opens the clicked one at once.
TEST(SettingsHub, TheListRunsAnEntryByEnterSpaceOrClickNotByTheArrowKeys)
{
    ShellTestEnv env;
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    InstallSettingsPage(w.get());
    w->findChild<QAction *>(QStringLiteral("aShowSettings"))->trigger();
    TfmXEMainSettings *hub = SettingsHub();
    ASSERT_TRUE(hub && hub->isVisible());
    QListWidget *list = hub->AdvPL;
    QStringList opened;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&opened] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            opened << modal->objectName();
            modal->close();
        }
    });
    closer.start();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    // The keys' own effect, then the event loop past everything they queued: a dialog they opened has
    // been seen by then.
    ASSERT_TRUE(waitScaled([list] { return list->currentItem()->text() == QStringLiteral("Textbausteine"); }, 5000,
                           QStringLiteral("the mark on \"Textbausteine\"")));
    ASSERT_TRUE(hubLoopCameRound());
    EXPECT_TRUE(opened.isEmpty()) << opened.join(u'|').toStdString();
    w->grab().save(TestShots::path(QStringLiteral("tolvar-settings-hub-keys.png")));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(opened, QStringList{QStringLiteral("TfmXESettingsFreeText")});
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    ASSERT_TRUE(waitScaled([list] { return list->currentItem()->text() == QStringLiteral("Vorlagen"); }, 5000,
                           QStringLiteral("the mark on \"Vorlagen\"")));
    ASSERT_TRUE(hubLoopCameRound());
    EXPECT_EQ(opened.size(), 1) << opened.join(u'|').toStdString();
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(opened, QStringList({QStringLiteral("TfmXESettingsFreeText"), QStringLiteral("TfmXESettingsTemplates")}));
    // A click on another entry: that one opens and is marked.
    const QRect textBlocks = list->visualItemRect(list->item(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, textBlocks.center());
    EXPECT_EQ(opened.size(), 3);
    EXPECT_EQ(opened.value(2), QStringLiteral("TfmXESettingsFreeText"));
    EXPECT_EQ(list->currentRow(), 2);
}

TEST(SettingsOptions, CancelWithoutChangesAsksNothingAndStillSendsTheReload)
{
    ShellTestEnv env;
    env.writeOptions("Interval=17\r\n", "[Page]\r\nOptionsIndex=4\r\n[JunkList]\r\nCount=2\r\n");
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    int reloads = 0;
    count(*w, 654, &reloads);
    Answers answers;
    const QByteArray before = env.readFile(QStringLiteral("Options9.ini"));
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TfmXESettingsOptions *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->PC->currentIndex(), 4); // the page shown last
        EXPECT_FALSE(dialog->BtnU->isEnabled());
        dialog->AdvPL->setCurrentRow(6);
        dialog->BtnCancel->click();
    });
    ShowOptionsDialog(w.get());
    EXPECT_TRUE(answers.asked.isEmpty());
    EXPECT_EQ(reloads, 1);
    // Only the page index changed.
    QByteArray expected = before;
    expected.replace("OptionsIndex=4", "OptionsIndex=6");
    EXPECT_EQ(env.readFile(QStringLiteral("Options9.ini")), expected);
}

TEST(SettingsOptions, LoadQuirksEditingAndWhatASaveWrites)
{
    ShellTestEnv env;
    env.writeOptions("MainReceiptPosition=9\r\nThumbNails=1\r\nAutoShowImage=1\r\nWebBugInfo=0\r\n",
                     "[Backup]\r\nBackup After Days=7\r\nBackUp Next Date=46400\r\n[Calendar]\r\nMonthStartDay=1\r\n");
    env.openOptions();
    LoadCalendarSettings(OptionsIni);
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    int applied = 0;
    count(*w, 525, &applied);
    Answers answers(mrYes);

    TfmXESettingsOptions dialog;
    dialog.LoadOptions();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto value = [&dialog](const char *control) { return dialog.controlValue(*FindOptionBinding(QString::fromLatin1(control))); };
    EXPECT_EQ(value("ORGMainReceiptPosition"), 2); // "Unten links"
    EXPECT_EQ(States.MainReceiptPosition, 2);
    EXPECT_EQ(value("cbAutoShowImage"), false); // shown unchecked while thumbnails are on
    EXPECT_EQ(value("cbWebBugsIgnore"), false);
    EXPECT_EQ(value("cbWebBugInfo"), false);
    EXPECT_EQ(value("cbMonthStartDay"), 1); // a stored 1 opens as "Sonntag"
    EXPECT_EQ(value("rbAfterXDays"), 1);
    EXPECT_FALSE(dialog.BtnU->isEnabled());

    // Typing into the time-out enables OK; the box of blocking has its own key.
    QLineEdit *timeout = dialog.findChild<QLineEdit *>(QStringLiteral("eMaxTimeOut"));
    timeout->clear();
    QTest::keyClicks(timeout, QStringLiteral("45a"));
    EXPECT_EQ(timeout->text(), QStringLiteral("45"));
    EXPECT_TRUE(dialog.BtnU->isEnabled());
    dialog.findChild<QCheckBox *>(QStringLiteral("cbWebBugsIgnore"))->setChecked(true);
    dialog.BtnU->click();
    EXPECT_EQ(applied, 1);
    EXPECT_FALSE(dialog.isVisible());

    const QString file = env.mailFile(QStringLiteral("Options9.ini"));
    auto ini = [&file](const char *section, const char *key) {
        return ShellTestEnv::python(QStringLiteral("import configparser,sys\nc=configparser.ConfigParser(interpolation=None,"
                                                   "strict=False)\nc.optionxform=str\nc.read(sys.argv[1],encoding='cp1252')\n"
                                                   "print(c.get('%1','%2',fallback='<none>'))")
                                        .arg(QString::fromLatin1(section), QString::fromLatin1(key)),
                                    file);
    };
    EXPECT_EQ(ini("Hauptbenutzer", "TimeOut"), QStringLiteral("45"));
    EXPECT_EQ(ini("Hauptbenutzer", "AutoShowImage"), QStringLiteral("0"));
    EXPECT_EQ(ini("Hauptbenutzer", "WebBugBlock"), QStringLiteral("1"));
    EXPECT_EQ(ini("Hauptbenutzer", "WebBugInfo"), QStringLiteral("0"));
    // Mended in the record only: the control matches the record, so the key is not rewritten.
    EXPECT_EQ(ini("Hauptbenutzer", "MainReceiptPosition"), QStringLiteral("9"));
    // The interval did not change: the next backup date stays.
    EXPECT_EQ(ini("Backup", "BackUp Next Date"), QStringLiteral("46400"));
    EXPECT_EQ(ini("Calendar", "MonthStartDay"), QStringLiteral("7"));

    // A changed interval moves it; closing with a change asks, and Yes saves.
    TfmXESettingsOptions second;
    second.LoadOptions();
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    second.setControlValue(*FindOptionBinding(QStringLiteral("rbAfterXDays")), 2); // "täglich"
    EXPECT_TRUE(second.LBackUpNextDate->text().contains(QDate::currentDate().addDays(1).toString(QStringLiteral("dd.MM.yyyy"))));
    second.close();
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked.first().startsWith(QStringLiteral("Sie haben die Optionen geändert.")));
    EXPECT_EQ(ini("Backup", "Backup After Days"), QStringLiteral("1"));
    EXPECT_EQ(ini("Backup", "BackUp Next Date"),
              QString::number(QDate(1899, 12, 30).daysTo(QDate::currentDate()) + 1));
    EXPECT_EQ(applied, 1); // the close question's save sends no 525
}

// "Calibri" is not installed here, so the font box shows another font: a save that only ticks a box
// leaves the stored font alone, and a picked font is written as the family fontconfig names, which
// goes into the CSS of a built HTML part as it stands.
TEST(SettingsOptions, TheFontIsWrittenOnlyWhenPickedAndAsAFamilyName)
{
    ShellTestEnv env;
    env.writeOptions("ShowFolderIcons=0\r\n");
    env.openOptions();
    Answers answers(mrYes);
    const QString file = env.mailFile(QStringLiteral("Options9.ini"));
    auto ini = [&file](const char *section, const char *key) {
        return ShellTestEnv::python(QStringLiteral("import configparser,sys\nc=configparser.ConfigParser(interpolation=None,"
                                                   "strict=False)\nc.optionxform=str\nc.read(sys.argv[1],encoding='cp1252')\n"
                                                   "print(c.get('%1','%2',fallback='<none>'))")
                                        .arg(QString::fromLatin1(section), QString::fromLatin1(key)),
                                    file);
    };
    {
        TfmXESettingsOptions dialog;
        dialog.LoadOptions();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.findChild<QCheckBox *>(QStringLiteral("cbShowFolderIcons"))->setChecked(true);
        dialog.BtnU->click();
    }
    EXPECT_EQ(ini("Hauptbenutzer", "ShowFolderIcons"), QStringLiteral("1"));
    EXPECT_EQ(ini("Font", "FontNameNew"), QStringLiteral("<none>"));
    EXPECT_EQ(States.FontNameNew, QStringLiteral("Calibri"));
    EXPECT_TRUE(BuildHTMLPageCharset(QStringLiteral("x")).contains(QStringLiteral("body { font-family: Calibri; font-size: 12pt; }")));

    // A font picked in the box: its family as the system's font list names it.
    const QStringList families = ShellTestEnv::python(QStringLiteral("import subprocess,sys\n"
                                                                     "out=subprocess.run(['fc-list',':','family'],capture_output=True,text=True).stdout\n"
                                                                     "print('\\n'.join(sorted({f for l in out.splitlines() for f in l.split(',')})))"),
                                                      file)
                                         .split(QLatin1Char('\n'));
    QString picked;
    {
        TfmXESettingsOptions dialog;
        dialog.LoadOptions();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.AdvPL->setCurrentRow(2);
        auto *box = dialog.findChild<QComboBox *>(QStringLiteral("FontNameNew"));
        ASSERT_TRUE(box);
        ASSERT_GT(box->count(), 1);
        box->setCurrentIndex(box->currentIndex() == 0 ? 1 : 0);
        EXPECT_TRUE(dialog.BtnU->isEnabled());
        dialog.BtnU->click();
    }
    picked = ini("Font", "FontNameNew");
    EXPECT_TRUE(families.contains(picked)) << picked.toStdString() << " is no family of: " << families.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(BuildHTMLPageCharset(QStringLiteral("x")).contains(QStringLiteral("body { font-family: %1; ").arg(picked)));

    // A name an earlier version stored with the list's foundry suffix: the CSS gets the family.
    States.FontNameNew = QStringLiteral("C059 [UKWN]");
    EXPECT_TRUE(BuildHTMLPageCharset(QStringLiteral("x")).contains(QStringLiteral("body { font-family: C059; font-size: 12pt; }")));
}

// The writing font's box names the stored family, listed or not ("Calibri" is drawn with a substitute
// here), and a save that touches nothing else keeps it.
TEST(SettingsOptions, TheFontBoxShowsTheStoredFamily)
{
    for (const QByteArray &stored : {QByteArray("Calibri"), QByteArray("Carlito"), QByteArray("DejaVu Sans")}) {
        SCOPED_TRACE(stored.constData());
        ShellTestEnv env;
        env.writeOptions("ShowFolderIcons=0\r\n", "[Font]\r\nFontNameNew=" + stored + "\r\n");
        env.openOptions();
        Answers answers(mrYes);
        TfmXESettingsOptions dialog;
        dialog.LoadOptions();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.AdvPL->setCurrentRow(2);
        auto *box = dialog.findChild<QComboBox *>(QStringLiteral("FontNameNew"));
        ASSERT_TRUE(box && box->isVisible());
        EXPECT_EQ(box->currentText(), QString::fromLatin1(stored));
        EXPECT_FALSE(dialog.BtnU->isEnabled()) << "showing the font changed an option";
        dialog.findChild<QCheckBox *>(QStringLiteral("cbShowFolderIcons"))->setChecked(true);
        dialog.BtnU->click();
        EXPECT_EQ(States.FontNameNew, QString::fromLatin1(stored));
    }
}

TEST(SettingsOptions, PictureOfThePages)
{
    ShellTestEnv env;
    env.openOptions();
    TfmXESettingsOptions dialog;
    dialog.LoadOptions();
    dialog.resize(900, 640);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (int page : {0, 1, 2, 5}) {
        dialog.AdvPL->setCurrentRow(page);
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog.grab().save(TestShots::path(QStringLiteral("tolvar-options-page%1.png")).arg(page)));
    }
    dialog.AdvPL->setCurrentRow(0);
}

// The titles that stand over some controls inside a group: each on its page, right above its control.
TEST(SettingsOptions, TitlesStandAboveTheirControls)
{
    ShellTestEnv env;
    env.openOptions();
    TfmXESettingsOptions dialog;
    dialog.LoadOptions();
    dialog.resize(900, 640);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const struct { int page; const char *title; const char *control; } cases[] = {
        {2, "Zwischenspeichern beim Schreiben:", "cbSendLatching"},
        {3, "Einrückungen (Quoten):", "cbShowQuoted"},
        {3, "Nachrichten kennzeichnen:", "cbSignMailRead"},
        {4, "Zeitüberschreitung:", "eMaxTimeOut"},
        {5, "Synchronisieren:", "eSyncCalStart"},
        {5, "Erinnerung:", "cbDoAlarmWindowCal"},
        {7, "Öffnen von Anhängen mit potentiellen Vireninhalten:", "cbIgnoreNotOpenAtttach"},
    };
    for (const auto &c : cases) {
        dialog.AdvPL->setCurrentRow(c.page);
        QCoreApplication::processEvents();
        QWidget *control = dialog.findChild<QWidget *>(QString::fromLatin1(c.control));
        ASSERT_TRUE(control) << c.control;
        const QLabel *title = nullptr;
        for (const QLabel *l : dialog.findChildren<QLabel *>())
            if (l->isVisible() && l->text() == QString::fromUtf8(c.title))
                title = l;
        ASSERT_TRUE(title) << c.title;
        const int titleBottom = title->mapTo(&dialog, QPoint(0, title->height())).y();
        const int controlTop = control->mapTo(&dialog, QPoint(0, 0)).y();
        EXPECT_LE(titleBottom, controlTop) << c.title;
        EXPECT_LT(controlTop - titleBottom, 2 * control->height() + 20) << c.title; // right above, not elsewhere
    }
}

// "Feiertage hinzufügen" on the calendar page of the options: the regions of the shipped holiday file,
// the ticked ones stored as the option Holiday with the options; a region is chosen by its whole name.
TEST(SettingsOptions, HolidayRegionsChosenAndStored)
{
    ShellTestEnv env;
    env.openOptions();
    QDir().mkpath(GetProgramFolder() + QStringLiteral("Calendar"));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/Calendar/Holiday.txt"),
                            GetProgramFolder() + QStringLiteral("Calendar/Holiday.txt")));
    Answers answers(mrYes);
    auto run = [](TfmXESettingsOptions &dialog, const std::function<void(TfmXEDialogCalAddHolidays &)> &drive) {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto *holidays = qobject_cast<TfmXEDialogCalAddHolidays *>(QApplication::activeModalWidget());
            if (!holidays)
                return;
            shown = true;
            drive(*holidays);
        });
        dialog.findChild<QPushButton *>(QStringLiteral("Button10"))->click();
        return shown;
    };
    auto rowsOf = [](const TfmXEDialogCalAddHolidays &d) {
        QStringList names, ticked;
        for (int i = 0; i < d.LV->count(); ++i) {
            names << d.LV->item(i)->text();
            if (d.LV->item(i)->checkState() == Qt::Checked)
                ticked << d.LV->item(i)->text();
        }
        return std::pair{names, ticked};
    };
    {
        TfmXESettingsOptions dialog;
        dialog.LoadOptions();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.AdvPL->setCurrentRow(5);
        QStringList names;
        ASSERT_TRUE(run(dialog, [&](TfmXEDialogCalAddHolidays &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Feiertage hinzufügen"));
            names = rowsOf(d).first;
            EXPECT_TRUE(rowsOf(d).second.isEmpty());
            for (int i = 0; i < d.LV->count(); ++i)
                if (d.LV->item(i)->text() == QLatin1String("Deutschland") || d.LV->item(i)->text() == QLatin1String("Sachsen-Anhalt"))
                    d.LV->item(i)->setCheckState(Qt::Checked);
            EXPECT_TRUE(d.grab().save(TestShots::path(QStringLiteral("tolvar-holidays.png"))));
            d.bOk->click();
        }));
        for (const char *region : {"Deutschland", "Bayern", "Sachsen", "Sachsen-Anhalt", "Österreich", "Schweiz"})
            EXPECT_TRUE(names.contains(QString::fromUtf8(region))) << region;
        EXPECT_TRUE(dialog.BtnU->isEnabled());
        // The calendar knows the days at once.
        ASSERT_TRUE(CalDM);
        EXPECT_EQ(CalDM->HolidayName(QDate(2026, 1, 6)), QStringLiteral("Heilige Drei Könige"));
        EXPECT_EQ(CalDM->HolidayName(QDate(2026, 11, 18)), QString()) << "Saxony's own day is not chosen";
        EXPECT_EQ(CalDM->HolidayName(QDate(2026, 4, 3)), QStringLiteral("Karfreitag"));
        dialog.BtnU->click();
    }
    const QString read = ShellTestEnv::python(QStringLiteral("import configparser,sys\nc=configparser.ConfigParser(interpolation=None,"
                                                             "strict=False)\nc.optionxform=str\nc.read(sys.argv[1],encoding='cp1252')\n"
                                                             "print(c.get('Calendar','Holiday',fallback='<none>'))"),
                                              env.mailFile(QStringLiteral("Options9.ini")));
    EXPECT_EQ(read, QStringLiteral("Deutschland,Sachsen-Anhalt"));

    // Opened again: the two ticked, not "Sachsen" within "Sachsen-Anhalt"; "Abbrechen" keeps the choice.
    TfmXESettingsOptions again;
    again.LoadOptions();
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    again.AdvPL->setCurrentRow(5);
    QStringList ticked;
    ASSERT_TRUE(run(again, [&](TfmXEDialogCalAddHolidays &d) {
        ticked = rowsOf(d).second;
        d.LV->item(0)->setCheckState(Qt::Unchecked);
        d.bCancel->click();
    }));
    EXPECT_EQ(ticked, (QStringList{QStringLiteral("Deutschland"), QStringLiteral("Sachsen-Anhalt")}));
    EXPECT_EQ(StatesCal.Holiday, QStringLiteral("Deutschland,Sachsen-Anhalt"));
    again.close();
    FreeCalDM();
}

// A click on "Englisch" shows the open dialog in English at once; "Abbrechen" and "Nein" leave the
// language switched for the dialogs but tell the main window nothing, and the next dialog opens on the
// language in force. "Deutsch" brings the German texts back at once.
TEST(SettingsOptions, ALanguageClickSwitchesTheOpenDialogAtOnce)
{
    ShellTestEnv env;
    env.writeOptions("", "");
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    SetCatalogueFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/translations"));
    const auto german = qScopeGuard([] {
        ApplyLanguage(0);
        SetCatalogueFolder({});
    });
    int switches = 0;
    count(*w, 524, &switches);
    Answers answers(mrNo);
    auto shown = [](TfmXESettingsOptions &d) {
        return QStringList{d.windowTitle(), d.AdvPL->item(0)->text(), d.AdvPL->item(5)->text(), d.BtnCancel->text(),
                           d.AdvORGLanguage->button(1)->text()};
    };
    {
        TfmXESettingsOptions dialog;
        dialog.LoadOptions();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ASSERT_EQ(shown(dialog), (QStringList{"Optionen", "Allgemein", "Kalender", "Abbrechen", "Englisch"}));
        QTest::mouseClick(dialog.AdvORGLanguage->button(1), Qt::LeftButton);
        EXPECT_EQ(shown(dialog), (QStringList{"Options", "General", "Calendar", "Cancel", "English"}));
        EXPECT_TRUE(dialog.BtnU->isEnabled());
        dialog.BtnCancel->click();
    }
    ASSERT_EQ(answers.asked.size(), 1); // "Sie haben die Optionen geändert …": "Nein"
    EXPECT_EQ(switches, 0);
    EXPECT_EQ(LanguageIndex, 0);

    TfmXESettingsOptions again;
    again.LoadOptions();
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_TRUE(again.AdvORGLanguage->button(1)->isChecked());
    EXPECT_EQ(again.windowTitle(), QStringLiteral("Options"));
    QTest::mouseClick(again.AdvORGLanguage->button(0), Qt::LeftButton);
    EXPECT_EQ(shown(again), (QStringList{"Optionen", "Allgemein", "Kalender", "Abbrechen", "Englisch"}));
    again.BtnU->click();
    EXPECT_EQ(switches, 1); // German differs from the English found at load
}

// Saving with "Fenster automatisch aktivieren" ticked unticks an open reminder window's "bis zum
// nächsten Start nicht mehr anzeigen"; saving with it unticked leaves the person's tick.
TEST(SettingsOptions, RemindersSwitchedOnUntickTheOpenReminderWindowsBox)
{
    ShellTestEnv env;
    env.writeOptions("", "[Calendar]\r\nNoAlarmWindow=0\r\n");
    env.openOptions();
    LoadCalendarSettings(OptionsIni);
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    Answers answers(mrNo);
    auto *reminders = new TfmXEDialogCalAlarm;
    fmXEDialogCalAlarm = reminders;
    const auto gone = qScopeGuard([] {
        delete fmXEDialogCalAlarm;
        fmXEDialogCalAlarm = nullptr;
    });
    reminders->show();
    for (const bool on : {false, true}) {
        reminders->cbNoAlarmWindowTemp->setChecked(true); // the person's tick
        TfmXESettingsOptions dialog;
        dialog.LoadOptions();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto *activate = dialog.findChild<QCheckBox *>(QStringLiteral("cbDoAlarmWindowCal"));
        ASSERT_TRUE(activate);
        ASSERT_NE(activate->isChecked(), on);
        dialog.AdvPL->setCurrentRow(5);
        activate->click();
        ASSERT_TRUE(dialog.BtnU->isEnabled());
        dialog.BtnU->click();
        EXPECT_EQ(reminders->cbNoAlarmWindowTemp->isChecked(), !on) << "reminders switched " << (on ? "on" : "off");
    }
    EXPECT_TRUE(answers.asked.isEmpty());
}

// "Drucken" prints the page's text under its caption; the text's popup offers the commands of the tool
// bar; the window keeps its size and place.
TEST(SettingsLogViewer, PrintsOffersItsCommandsInThePopupAndKeepsItsPlace)
{
    ShellTestEnv env;
    env.openOptions();
    Konten.clear();
    WriteLog(LogGeneral, QStringLiteral("Test"), QStringLiteral("Zeile zum Drucken"));
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("protokoll.pdf"));
    {
        TfmXESettingsProtocols viewer;
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
        auto *print = viewer.findChild<QAction *>(QStringLiteral("aPrint"));
        ASSERT_TRUE(print);
        QTimer::singleShot(0, [pdf] {
            auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            // As a person chooses it: the printer "Print to File (PDF)" and the file's name.
            auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
            auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
            ASSERT_TRUE(printers && file);
            printers->setCurrentIndex(printers->count() - 1);
            file->setText(pdf);
            dialog->accept();
        });
        print->trigger();
        const QString text = ShellTestEnv::python(
            QStringLiteral("import subprocess,sys\nprint(subprocess.run(['pdftotext',sys.argv[1],'-'],capture_output=True,text=True).stdout)"),
            pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("Allgemein Protokoll"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Zeile zum Drucken"))) << text.toStdString();

        // The popup of the text: the edit commands, then those of the tool bar.
        QStringList popup;
        QTimer::singleShot(0, [&popup] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            for (QAction *a : menu->actions())
                if (!a->isSeparator())
                    popup << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (aus)"));
            menu->close();
        });
        QTextEdit *memo = viewer.AOPMemo[0];
        emit memo->customContextMenuRequested(memo->viewport()->rect().center());
        EXPECT_EQ(popup, (QStringList{"Rückgängig (aus)", "Ausschneiden (aus)", "Kopieren (aus)", "Einfügen (aus)",
                                      "Löschen (aus)", "Alles markieren", "Suchen...", "Drucken", "Speichern unter...",
                                      "Protokoll löschen"}));
        EXPECT_TRUE(viewer.grab().save(TestShots::path(QStringLiteral("tolvar-log-viewer.png"))));
        viewer.setGeometry(QRect(QPoint(60, 70), QSize(640, 420)));
        viewer.close();
    }
    TfmXESettingsProtocols again;
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_EQ(again.size(), QSize(640, 420));
}

// "Speichern unter..." with a name typed into the dialog as a person does: without an extension the
// text is saved as ".txt", a name with its own extension keeps it.
TEST(SettingsLogViewer, SaveAsAddsTxtToANameTypedWithoutOne)
{
    ShellTestEnv env;
    env.openOptions();
    Konten.clear();
    WriteLog(LogGeneral, QStringLiteral("Test"), QStringLiteral("Zeile zum Speichern"));
    QTemporaryDir out;
    States.PathInsertText = out.path();
    TfmXESettingsProtocols viewer;
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    const struct
    {
        const char *typed, *saved;
    } cases[] = {{"bericht", "bericht.txt"}, {"bericht.log", "bericht.log"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        bool typed = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            auto *name = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!name || typed)
                return;
            typed = true;
            name->setText(QString::fromLatin1(c.typed));
            QTest::keyClick(name, Qt::Key_Return);
        });
        poll.start();
        viewer.findChild<QAction *>(QStringLiteral("aSaveAs"))->trigger();
        poll.stop();
        ASSERT_TRUE(typed) << "no save dialog";
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{QString::fromLatin1(c.saved)});
        QFile saved(out.filePath(QString::fromLatin1(c.saved)));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(saved.readAll().contains("Zeile zum Speichern"));
        saved.remove();
    }
}

TEST(SettingsLogViewer, DeleteClearsUnderTheLogsLockAndTheNoticeForAccountsWithoutLogging)
{
    ShellTestEnv env;
    env.openOptions();
    WriteLog(LogGeneral, QStringLiteral("Test"), QStringLiteral("erste Zeile <b>fett</b>"));
    Konten.clear();
    TKonto a, b;
    a.AccountName = QStringLiteral("Ohne");
    b.AccountName = QStringLiteral("Mit");
    b.DoProtocol = true;
    b.Standard = true;
    Konten.push_back(a);
    Konten.push_back(b);

    TfmXESettingsProtocols viewer;
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    EXPECT_TRUE(viewer.AOPMemo[0]->toPlainText().contains(QStringLiteral("erste Zeile <b>fett</b>"))); // plain text
    const QString log = env.mailFile(QStringLiteral("Protocol.log"));
    ASSERT_TRUE(QFileInfo::exists(log));

    viewer.DeleteLog();
    EXPECT_FALSE(QFileInfo::exists(log));
    EXPECT_TRUE(viewer.AOPMemo[0]->toPlainText().isEmpty());
    WriteLog(LogGeneral, QStringLiteral("Test"), QStringLiteral("danach"));
    FlushLogs();
    EXPECT_FALSE(OpenLogFiles(LogGeneral).contains(QStringLiteral("erste Zeile")));
    // Without a file nothing changes on the page.
    ClearLog(LogGeneral);
    viewer.AOPMemo[0]->setPlainText(QStringLiteral("bleibt"));
    viewer.DeleteLog();
    EXPECT_EQ(viewer.AOPMemo[0]->toPlainText(), QStringLiteral("bleibt"));

    // Receive page: the standard account is selected; an account without logging shows the notice.
    viewer.AdvOP->setCurrentIndex(1);
    EXPECT_EQ(viewer.lvAccountsReceive->currentItem()->text(0), QStringLiteral("Mit"));
    EXPECT_TRUE(viewer.AOPMemo[1]->toPlainText().isEmpty());
    viewer.lvAccountsReceive->setCurrentItem(viewer.lvAccountsReceive->topLevelItem(0));
    EXPECT_EQ(viewer.AOPMemo[1]->toPlainText(), TfmXESettingsProtocols::NotActivatedText());
    // A name that would leave the mail folder names the file in the mail folder that the receive run
    // writes for it.
    const QString hostile = TfmXESettingsProtocols::AccountLogFile(QStringLiteral("../../etc/x"), 1);
    EXPECT_EQ(QFileInfo(hostile).absolutePath(), QFileInfo(log).absolutePath()) << hostile.toStdString();
    EXPECT_FALSE(QFileInfo(hostile).fileName().contains(u'/'));
    Konten.clear();
}

TEST(SettingsUsers, WithoutAUsersFileTheMainUserAloneAndNotDeletable)
{
    ShellTestEnv env;
    env.openOptions();
    TfmXESettingsUser dialog;
    ASSERT_EQ(dialog.lvUser->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.lvUser->topLevelItem(0)->text(0), QStringLiteral("Hauptbenutzer"));
    EXPECT_EQ(dialog.lvUser->topLevelItem(0)->text(1), QStringLiteral("Mails"));
    EXPECT_FALSE(dialog.aDelete->isEnabled());
    EXPECT_TRUE(dialog.aPassword->isEnabled());
    EXPECT_FALSE(dialog.aPasswordRemove->isEnabled());
}

// The password guards the accounts of the user who runs the program: another user's row does not offer
// it, and the question names the user it is for in whole sentences.
TEST(SettingsUsers, ThePasswordIsOfferedOnlyForTheCurrentUser)
{
    ShellTestEnv env;
    env.openOptions();
    QList<DialogQuestion> asked;
    NkDlg::setTestHook([&asked](const DialogQuestion &q) {
        asked << q;
        return DialogAnswer{mrCancel, false, QString()};
    });
    TfmXESettingsUser dialog;
    auto *other = new QTreeWidgetItem(dialog.lvUser, {QStringLiteral("Zweiter"), QStringLiteral("Zweiter")});
    dialog.lvUser->setCurrentItem(other);
    EXPECT_FALSE(dialog.aPassword->isEnabled());
    EXPECT_FALSE(dialog.aPasswordRemove->isEnabled());
    dialog.lvUser->setCurrentItem(dialog.lvUser->topLevelItem(0));
    ASSERT_TRUE(dialog.aPassword->isEnabled());
    dialog.aPassword->trigger();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].instruction, QStringLiteral("Sie können nur den aktuellen Benutzerzugang „Hauptbenutzer“ mit einem Passwort versehen."));
    EXPECT_EQ(asked[0].content, QStringLiteral("Wollen Sie fortfahren?"));
    EXPECT_TRUE(MasterPassword.isEmpty());
    NkDlg::setTestHook({});
}

// The users' list keeps the column width the user gave it.
TEST(SettingsUsers, TheListKeepsItsColumnWidth)
{
    ShellTestEnv env;
    env.openOptions();
    {
        TfmXESettingsUser dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ASSERT_NE(dialog.lvUser->header()->sectionSize(0), 420);
        dialog.lvUser->header()->resizeSection(0, 420); // as the drag of its edge does
        ASSERT_TRUE(waitScaled([&] { return env.readFile(QStringLiteral("Columns7.ini")).contains("Column0=420"); }, 5000,
                               QStringLiteral("the stored width")));
    }
    TfmXESettingsUser again;
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_EQ(again.lvUser->header()->sectionSize(0), 420);
}

TEST(SettingsInfo, ShowingTheDialogChangesNothing)
{
    ShellTestEnv env;
    env.openOptions();
    States.ArchiveDir.clear();
    const QString calendar = GetCalendarFile(QString(), false);
    const bool calendarBefore = QFileInfo::exists(calendar);
    const QByteArray options = env.readFile(QStringLiteral("Options9.ini"));
    TfmXEDialogInfo dialog;
    dialog.setSendButtonVisible(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(States.ArchiveDir.isEmpty());
    EXPECT_EQ(QFileInfo::exists(calendar), calendarBefore);
    EXPECT_EQ(env.readFile(QStringLiteral("Options9.ini")), options);
    ASSERT_EQ(dialog.LVFolder->topLevelItemCount(), 20);
    QTreeWidgetItem *archive = dialog.LVFolder->topLevelItem(19);
    EXPECT_EQ(archive->text(0), QStringLiteral("Ordnerarchiv"));
    EXPECT_TRUE(archive->text(1).endsWith(QStringLiteral("Folder Archive/*.txt"))) << archive->text(1).toStdString();

    // Without an account the support mail is refused.
    Konten.clear();
    Answers answers;
    dialog.BtnSend->click();
    ASSERT_FALSE(answers.asked.isEmpty());
    EXPECT_EQ(answers.asked.last(), QStringLiteral("Fehler: Kann Konto nicht finden."));
    EXPECT_TRUE(dialog.isVisible());
}

// Without an account the support mail first offers the account wizard, then refuses; once the user has
// switched that hint off, the mail is built all the same.
TEST(SettingsInfo, SupportMailWithoutAnAccountOffersOneUnlessTheHintIsOff)
{
    ShellTestEnv env;
    env.openOptions();
    Konten.clear();
    ResetAccountsHint();
    QList<TSupportMail> opened;
    SetSupportMailOpener([&](const TSupportMail &mail) { opened << mail; });
    QStringList asked;
    bool switchOff = false;
    NkDlg::setTestHook([&](const DialogQuestion &q) {
        asked << q.text;
        return DialogAnswer{mrNo, switchOff, QString()};
    });
    TfmXEDialogInfo dialog;
    dialog.setSendButtonVisible(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (const bool off : {false, true}) {
        asked.clear();
        switchOff = off;
        dialog.BtnSend->click();
        ASSERT_EQ(asked.size(), 2) << asked.join(u'|').toStdString();
        EXPECT_TRUE(asked[0].contains(QStringLiteral("Sie haben noch kein Internetkonto"))) << asked[0].toStdString();
        EXPECT_EQ(asked[1], QStringLiteral("Fehler: Kann Konto nicht finden."));
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_TRUE(dialog.isVisible());
    }
    // Switched off in this run: no question, the mail goes to the editor and the dialog closes.
    asked.clear();
    dialog.BtnSend->click();
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'|').toStdString();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].subject.contains(QStringLiteral("System-Info"))) << opened[0].subject.toStdString();
    EXPECT_TRUE(opened[0].lines.contains(QStringLiteral("----> System/Exe-Info:")));
    EXPECT_FALSE(dialog.isVisible());
    NkDlg::setTestHook({});
    SetSupportMailOpener({});
    ResetAccountsHint();
}

// "Info über..." of an editor (139) and of the settings hub (650 with 652) both offer the support mail.
TEST(SettingsInfo, EditorAndHubOpenTheDialogWithTheSupportMail)
{
    ShellTestEnv env;
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    InstallSettingsPage(w.get());
    for (const auto &[code, value] : {std::pair<quintptr, quintptr>{139, 0}, std::pair<quintptr, quintptr>{650, 652}}) {
        int shown = -1;
        QTimer poll;
        QElapsedTimer waited;
        waited.start();
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto *d = qobject_cast<TfmXEDialogInfo *>(QApplication::activeModalWidget())) {
                shown = d->BtnSend->isVisible() ? 1 : 0;
                d->reject();
            } else if (waited.elapsed() > scaledMs(15000) && QApplication::activeModalWidget()) {
                ADD_FAILURE() << timeoutText(scaledMs(15000), QStringLiteral("the information dialog")).toStdString();
                QApplication::activeModalWidget()->close();
            }
        });
        poll.start(20);
        sendMessage(w->handle(), WM_MAINCOMMAND, code, value);
        EXPECT_EQ(shown, 1) << "code " << code << ": 1 the send button shows, 0 it is hidden, -1 no dialog";
    }
}

TEST(SettingsProxy, PortRangeKeysAndTheDesktopProposalWithoutCredentials)
{
    ShellTestEnv env;
    const QByteArray saved = qgetenv("http_proxy");
    qputenv("http_proxy", "http://hans:wurst@proxy.example.org:8080/");
    {
        TfmXEProxyDlg dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.Server->text(), QStringLiteral("proxy.example.org"));
        EXPECT_EQ(dialog.Port->text(), QStringLiteral("8080"));
        EXPECT_TRUE(dialog.UserName->text().isEmpty());
        EXPECT_TRUE(dialog.Password->text().isEmpty());
        EXPECT_EQ(dialog.Password->echoMode(), QLineEdit::Password);

        // Backspace and letters are refused, Delete works.
        dialog.Port->setFocus();
        dialog.Port->end(false);
        QTest::keyClick(dialog.Port, Qt::Key_Backspace);
        QTest::keyClicks(dialog.Port, QStringLiteral("x"));
        EXPECT_EQ(dialog.Port->text(), QStringLiteral("8080"));
        dialog.Port->home(false);
        QTest::keyClick(dialog.Port, Qt::Key_Delete);
        EXPECT_EQ(dialog.Port->text(), QStringLiteral("080"));

        // 0 and 70000 are refused, 1 to 65535 accepted.
        dialog.Port->setText(QStringLiteral("70000"));
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(dialog.LError->text().isEmpty());
        dialog.Port->setText(QStringLiteral("0"));
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        dialog.Port->setText(QStringLiteral("65535"));
        dialog.accept();
        EXPECT_FALSE(dialog.isVisible());
    }
    {
        // Stored values are shown as they are.
        TfmXEProxyDlg dialog;
        dialog.setValues(QStringLiteral("intern"), QStringLiteral("3128"), QStringLiteral("u"), QStringLiteral("p"));
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.Server->text(), QStringLiteral("intern"));
    }
    if (saved.isNull())
        qunsetenv("http_proxy");
    else
        qputenv("http_proxy", saved);

    QString host;
    int port = 0;
    EXPECT_TRUE(ProposeProxy(QStringLiteral("ftp=f:21;http=web:3128;https=s:443"), &host, &port));
    EXPECT_EQ(host, QStringLiteral("web"));
    EXPECT_EQ(port, 3128);
    EXPECT_FALSE(ProposeProxy(QStringLiteral("nurhost"), &host, &port));

    // The stored proxy goes to a network manager, with its password (stored protected, never plain).
    ProxyServer = QStringLiteral("proxy.tolvar.test");
    ProxyPort = QStringLiteral("3128");
    ProxyUsername = QStringLiteral("u");
    ProxyPassword = QStringLiteral("Geheim-9");
    WriteProxySettings(GetMainIniName());
    QFile mainIni(GetMainIniName());
    ASSERT_TRUE(mainIni.open(QIODevice::ReadOnly));
    EXPECT_FALSE(mainIni.readAll().contains("Geheim-9"));
    ProxyPassword.clear();
    ReadProxySettings(GetMainIniName());
    EXPECT_EQ(ProxyPassword, QStringLiteral("Geheim-9"));
    QNetworkAccessManager manager;
    ApplyProxySettings(&manager);
    EXPECT_EQ(manager.proxy().hostName(), QStringLiteral("proxy.tolvar.test"));
    EXPECT_EQ(manager.proxy().port(), 3128);
    EXPECT_EQ(manager.proxy().password(), QStringLiteral("Geheim-9"));
    EXPECT_EQ(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy); // never for the whole program
    ProxyPassword.clear();
    ProxyServer.clear();
}

TEST(SettingsUsers, NewUserRefusesBadNamesThenBecomesCurrentAndEndsTheProgram)
{
    ShellTestEnv env;
    env.openOptions();
    Answers answers(mrOk);
    TfmXESettingsUser dialog;
    int ended = 0;
    dialog.setTerminate([&ended] { ++ended; });
    QStringList tried;
    // The name dialog: first " .. " (refused, stays open), then "mails" (the main user's folder), then "Carla".
    onNextModal([&](QWidget *modal) {
        auto *add = qobject_cast<TfmXEDialogUserAdd *>(modal);
        if (!add) {
            ADD_FAILURE() << "another window than the name dialog: " << modal->objectName().toStdString();
            modal->close();
            return;
        }
        for (const char *name : {" .. ", "mails", "Ca:rla"}) {
            add->eBenutzer->setText(QString::fromUtf8(name));
            add->accept();
            tried << QString::number(add->isVisible());
        }
    }, QStringLiteral("the new user's name dialog"));
    dialog.NewUser();
    EXPECT_EQ(tried, QStringList({"1", "1", "0"}));
    EXPECT_EQ(answers.asked.size(), 3); // two refusals and the note that the program ends
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(CurrentUser, QStringLiteral("Carla"));
    EXPECT_EQ(UserFolderName, QStringLiteral("Carla"));
    const QList<TUserRow> rows = LoadUserRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(1).name, QStringLiteral("Carla"));
    EXPECT_TRUE(QFileInfo(GetMailRootFolder()).isDir());
    EXPECT_TRUE(GetMailRootFolder().endsWith(QStringLiteral("/Carla/")));
}

TEST(SettingsLogViewer, SwitchingAnAccountsLoggingAsksAndNoPutsTheBoxBack)
{
    ShellTestEnv env;
    env.openOptions();
    Konten.clear();
    TKonto k;
    k.AccountName = QStringLiteral("Konto");
    k.Address = QStringLiteral("k@tolvar.test");
    k.DoProtocol = true;
    Konten.push_back(k);
    env.writeFile(QStringLiteral("Konto.log"), "empfangen\n");
    env.writeFile(QStringLiteral("SMTP.Konto.log"), "gesendet\n");
    TfmXESettingsProtocols viewer;
    viewer.AdvOP->setCurrentIndex(2);
    QTreeWidgetItem *row = viewer.lvAccountsSend->topLevelItem(0);
    ASSERT_TRUE(row);
    EXPECT_EQ(viewer.AOPMemo[2]->toPlainText(), QStringLiteral("gesendet\n"));
    {
        // The box as its text describes it: the caption, the question as the instruction, the
        // explanation as the content, the information icon.
        QList<DialogQuestion> asked;
        NkDlg::setTestHook([&asked](const DialogQuestion &q) {
            asked << q;
            return DialogAnswer{mrNo, false, QString()};
        });
        row->setCheckState(0, Qt::Unchecked);
        NkDlg::setTestHook({});
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].title, QStringLiteral("Empfangs- und Versandprotokoll"));
        EXPECT_EQ(asked[0].instruction, QStringLiteral("Soll das Protokoll deaktiviert werden?"));
        EXPECT_EQ(asked[0].content,
                  QStringLiteral("Für das markierte Konto wird zukünftig der Empfang und Versand nicht protokolliert"));
        EXPECT_EQ(asked[0].type, MsgDlgType::Information);
        EXPECT_EQ(asked[0].buttons, mbYesNo);
        EXPECT_EQ(row->checkState(0), Qt::Checked);
        EXPECT_TRUE(Konten.front().DoProtocol);
    }
    {
        Answers yes(mrYes);
        row->setCheckState(0, Qt::Unchecked);
        EXPECT_FALSE(Konten.front().DoProtocol);
        // Only the send log goes; the receive log stays.
        EXPECT_FALSE(QFileInfo::exists(env.mailFile(QStringLiteral("SMTP.Konto.log"))));
        EXPECT_TRUE(QFileInfo::exists(env.mailFile(QStringLiteral("Konto.log"))));
        EXPECT_EQ(viewer.AOPMemo[2]->toPlainText(), TfmXESettingsProtocols::NotActivatedText());
    }
    Konten.clear();
}

// "Einstellungen und Auswahl  Cloud Speicher" opens the cloud dialog, modal and without its upload button.
TEST(SettingsOptions, CloudPageOpensTheCloudDialog)
{
    ShellTestEnv env;
    env.openOptions();
    TfmXESettingsOptions dialog;
    dialog.LoadOptions();
    dialog.show();
    auto *button = dialog.findChild<QPushButton *>(QStringLiteral("BtnCloud"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), QStringLiteral("Einstellungen und Auswahl  Cloud Speicher"));
    ASSERT_TRUE(button->isEnabled());
    QString title;
    bool upload = true;
    onNextModal([&](QWidget *modal) {
        title = modal->windowTitle();
        QWidget *bUpload = modal->findChild<QWidget *>(QStringLiteral("bUpload"));
        EXPECT_TRUE(bUpload);
        upload = bUpload && bUpload->isVisibleTo(modal);
        modal->grab().save(TestShots::path(QStringLiteral("tolvar-options-cloud.png")));
        modal->close();
    }, QStringLiteral("the cloud choice"));
    button->click();
    EXPECT_EQ(title, QStringLiteral("Auswahl Cloud"));
    EXPECT_FALSE(upload);
}

// The week's first day as the options page shows it is the one the calendar starts with, for every
// stored value; OK with only another calendar box ticked leaves it where it was.
TEST(SettingsOptions, TheCalendarStartsTheWeekOnTheDayTheOptionsShow)
{
    const struct
    {
        const char *stored; // the [Calendar] lines
        Qt::DayOfWeek first;
    } cases[] = {{"", Qt::Sunday}, {"MonthStartDay=1\r\n", Qt::Sunday}, {"MonthStartDay=0\r\n", Qt::Monday},
                 {"MonthStartDay=7\r\n", Qt::Sunday}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        ShellTestEnv env;
        env.writeOptions({}, QByteArray("[Calendar]\r\n") + c.stored);
        env.openOptions();
        LoadCalendarSettings(OptionsIni);
        auto w = env.openWindow();
        ASSERT_TRUE(w);
        InstallCalendarPage(w.get());
        w->show();
        w->findChild<QToolButton *>("NavPanel2")->click();
        ASSERT_TRUE(waitScaled([] { return fmMainCalendar != nullptr; }, 5000)) << "the calendar page";
        auto shownFirst = [] {
            TfmXESettingsOptions dialog;
            dialog.LoadOptions();
            const QVariant index = dialog.controlValue(*FindOptionBinding(QStringLiteral("cbMonthStartDay")));
            return index.toInt() == 0 ? Qt::Monday : Qt::Sunday;
        };
        EXPECT_EQ(shownFirst(), c.first);
        EXPECT_EQ(fmMainCalendar->PlannerCalendar->firstDayOfWeek(), c.first);

        Answers answers(mrYes);
        {
            TfmXESettingsOptions dialog;
            dialog.LoadOptions();
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            dialog.findChild<QCheckBox *>(QStringLiteral("cbAlarmCheckedCal"))->setChecked(true);
            dialog.BtnU->click();
        }
        LoadCalendarSettings(OptionsIni);
        EXPECT_TRUE(StatesCal.AlarmChecked);
        fmMainCalendar->ApplyViewSwitches();
        EXPECT_EQ(fmMainCalendar->PlannerCalendar->firstDayOfWeek(), c.first);
        EXPECT_EQ(shownFirst(), c.first);
        w.reset();
        FreeCalDM();
    }
}
