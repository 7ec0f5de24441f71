// The update and news checks: when they are due, what they read from the server's lists, and that
// nothing is asked of a server that is not an https address.
#include "ShellTestEnv.h"
#include "core/UnitMainIni.h"
#include "shell/app/UpdateCheck.h"
#include "transport/OnlineState.h"

#include "core/uToolsCompStyle.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/frame/ToolbarPager.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QMenu>
#include <QTest>
#include <QToolBar>

// A day is due when its number within the year divides by 3, so the count begins again each
// January and the day of the month does not matter: 1 February is day 32 and not due, 2 February
// is day 33 and due.
TEST(UpdateCheck, NewsOnEveryThirdDay)
{
    EXPECT_FALSE(NewsCheckDue(QDate(2026, 1, 4)));
    EXPECT_TRUE(NewsCheckDue(QDate(2026, 1, 3)));
    // 31 December 2026 is day 365; going back 362 days gives 3 January.
    EXPECT_TRUE(NewsCheckDue(QDate(2026, 12, 31).addDays(-364 + 2))); // day 3 again
    EXPECT_FALSE(NewsCheckDue(QDate(2026, 2, 1)));                  // day 32
    EXPECT_TRUE(NewsCheckDue(QDate(2026, 2, 2)));                   // day 33
}

TEST(UpdateCheck, VersionListAndNewsList)
{
    EXPECT_EQ(OfferedVersion("[Tolvar]\r\nName=Tolvar\r\nVersion=9.2.1\r\n"), QStringLiteral("9.2.1"));
    EXPECT_TRUE(OfferedVersion("[x]\r\nname=y\r\n").isEmpty());
    EXPECT_TRUE(IsNewerVersion(QStringLiteral("0.1.1"), QStringLiteral("0.1.0")));
    // The parts are compared as numbers from the left: 10 beats 9 in the second place, although as
    // text "0.10" would sort before "0.9.9".
    EXPECT_TRUE(IsNewerVersion(QStringLiteral("0.10"), QStringLiteral("0.9.9")));
    EXPECT_FALSE(IsNewerVersion(QStringLiteral("0.1.0"), QStringLiteral("0.1.0")));
    // Versions of different length compare as well: the second part decides here, 0 against 1,
    // before the 9 counts.
    EXPECT_FALSE(IsNewerVersion(QStringLiteral("0.0.9"), QStringLiteral("0.1")));
    // Text that is no version number never counts as newer, so it cannot trigger an offer.
    EXPECT_FALSE(IsNewerVersion(QStringLiteral("neu"), QStringLiteral("0.1")));

    // Five sections give two entries. The last three, with a path in File or day 32 in Date and no
    // Description, are dropped. The rest come back oldest first, so N2 of 1 December precedes N1
    // of 12 December.
    const QList<TNewsEntry> news = ParseNewsList("[N1]\r\nDate=12.12.2026\r\nFile=news2.eml\r\nDescription=all\r\n"
                                                 "[N2]\r\nDate=01.12.2026\r\nFile=news1.eml\r\nDescription=pro\r\n"
                                                 "[N3]\r\nDate=13.12.2026\r\nFile=../../etc/passwd\r\n"
                                                 "[N4]\r\nDate=13.12.2026\r\nFile=sub/datei.eml\r\n"
                                                 "[N5]\r\nDate=32.12.2026\r\nFile=x.eml\r\n");
    ASSERT_EQ(news.size(), 2);
    EXPECT_EQ(news.at(0).file, QStringLiteral("news1.eml"));
    EXPECT_EQ(news.at(0).date, QDate(2026, 12, 1));
    EXPECT_EQ(news.at(1).description, QStringLiteral("all"));

    // The slash ending the server address and the one starting the file name become a single
    // slash.
    EXPECT_EQ(UpdateEndpoint(QStringLiteral("https://upd.example.org/tolvar/"), QStringLiteral("/news9.ini")),
              QUrl(QStringLiteral("https://upd.example.org/tolvar/news9.ini")));
    // An empty URL is the refusal: plain http, a missing server and ftp all end the same way.
    EXPECT_TRUE(UpdateEndpoint(QStringLiteral("http://upd.example.org"), QStringLiteral("/news9.ini")).isEmpty());
    EXPECT_TRUE(UpdateEndpoint(QString(), QStringLiteral("/news9.ini")).isEmpty());
    EXPECT_TRUE(UpdateEndpoint(QStringLiteral("ftp://upd.example.org"), QStringLiteral("/updver9.ini")).isEmpty());
}

TEST(UpdateCheck, NothingLeavesWithoutAnHttpsServer)
{
    for (const QByteArray &mainIni : {QByteArray(), QByteArray("[Update]\r\nServer=http://127.0.0.1:9/\r\n")}) {
        ShellTestEnv env;
        {
            // The inner block closes the file, so its content is on disk before the window opens.
            QFile f(GetMainIniName());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(mainIni);
        }
        auto w = env.openWindow();
        ASSERT_TRUE(w);
        TUpdateCheck check(w.get());
        QStringList told;
        check.setNotifier([&](const QString &text) { told << text; });
        check.CheckForUpdate(TUpdateCheck::Kind::Asked);
        // 3 January is a due day, so the date is not what keeps this call from sending a request.
        check.CheckNews(QDate(2026, 1, 3));
        check.ShowHistory();
        EXPECT_EQ(check.requestsStarted(), 0) << mainIni.constData();
        // Three calls give two notices: the asked check and the history each report the missing
        // server, while the news check stays silent.
        EXPECT_EQ(told.size(), 2);
        // value(0) yields an empty string if nothing was told, so a failed size check above does
        // not lead to an out-of-range access.
        EXPECT_TRUE(told.value(0).contains(QStringLiteral("kein Update-Server")));
        // The check just made sets the next automatic one a week ahead.
        EXPECT_EQ(check.nextCheck(), QDate::currentDate().addDays(7));
        told.clear();
        check.CheckForUpdate(TUpdateCheck::Kind::Automatic);
        EXPECT_TRUE(told.isEmpty()) << "an automatic check tells nothing unless a newer version exists";
    }
}

TEST(UpdateCheck, AutomaticCheckOnlyWhenDue)
{
    ShellTestEnv env;
    env.writeOptions("Check Update=1\r\nNext Update Check=20.12.2026\r\n");
    env.openOptions();
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    TUpdateCheck check(w.get());
    check.setNotifier([](const QString &) {});
    check.CheckUpdateDue(QDate(2026, 12, 19));
    EXPECT_EQ(check.nextCheck(), QDate(2026, 12, 20)) << "not due: nothing ran";
    // The due half depends on the real connection of the machine, so it is skipped offline; the
    // half above runs everywhere.
    if (!IsOnline(false))
        GTEST_SKIP() << "offline: the due check waits for a connection";
    check.CheckUpdateDue(QDate(2026, 12, 20));
    // The next date counts from the real clock, not from the date passed in, so the result is a
    // week from today and not 27.12.2026.
    EXPECT_EQ(check.nextCheck(), QDate::currentDate().addDays(7));
}

// The two commands reach the check through the window's messages: with no update server set, each says so.
TEST(UpdateCheck, CommandsOnTheExtrasPageAndInTheHelpMenu)
{
    ShellTestEnv env;
    QStringList told;
    // The hook answers every question with OK, so no dialog waits for a user. It refers to the
    // local list and is therefore removed at the end of the test.
    NkDlg::setTestHook([&](const DialogQuestion &q) {
        told << q.text;
        return DialogAnswer{mrOk, false, {}};
    });
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    InstallUpdateCheck(w.get());
    // The main menu has one "Hilfe"; the two commands close it, after the view commands' help entries.
    QList<QMenu *> helpMenus;
    for (QAction *a : w->PMMainMenu->actions())
        if (a->menu() && a->text() == QLatin1String("Hilfe"))
            helpMenus << a->menu();
    ASSERT_EQ(helpMenus.size(), 1);
    QMenu *help = helpMenus.first();
    QStringList captions;
    QList<QAction *> updateCommands;
    for (QAction *a : help->actions())
        if (!a->isSeparator())
            captions << a->text();
    ASSERT_GE(captions.size(), 3);
    EXPECT_EQ(captions.mid(captions.size() - 2), (QStringList{"Auf Updates prüfen", "Historie Online"}));
    EXPECT_TRUE(captions.contains(QStringLiteral("Hilfe Online"))) << captions.join('|').toStdString();
    for (QAction *a : help->actions())
        if (a->text() == QLatin1String("Auf Updates prüfen") || a->text() == QLatin1String("Historie Online"))
            updateCommands << a;
    QToolBar *extras = w->MenuPager->page(w->MenuPager->pageIndex(QStringLiteral("PageExtras")));
    ASSERT_TRUE(extras);
    for (QAction *a : updateCommands) {
        // contains compares pointers: the tool bar page must hold the very same action objects as
        // the menu, not copies with equal captions.
        EXPECT_TRUE(extras->actions().contains(a)) << a->text().toStdString();
        EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
        EXPECT_TRUE(a->isEnabled());
        told.clear();
        a->trigger();
        // The command travels as a window message, so the answer may come only after trigger() has
        // returned; the wait keeps the event loop running for up to 5 seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }, 5000)) << "no answer to " << a->text().toStdString();
        // Comparing the whole list also proves that one click gives exactly one notice.
        EXPECT_EQ(told, QStringList{QStringLiteral("Es ist kein Update-Server (https) eingestellt.")});
    }
    NkDlg::setTestHook({});
}
