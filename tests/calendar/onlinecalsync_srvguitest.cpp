// "Kalender Synchronisieren" as a user drives it against the stand-in service (tests/servers/oauthserver.py):
// a refused stored token refreshed once, only the checked online events are imported, the export of a period twice leaves each event once
// online, an event the service refuses stops the export with the count written and a German message,
// and a service without settings leaves its actions off.
#include "support/TestTime.h"
#include "support/TestShots.h"
#include <gtest/gtest.h>

#include "calendar/CalDM.h"
#include "calendar/online/TfmXEDialogCalSync.h"
#include "calendar/page/AppointmentQuery.h"
#include "calendar/page/PlannerViews.h"
#include "calendar/page/TfmMainCalendar.h"
#include "core/CoreTestEnv.h"
#include "core/UnitStates.h"
#include "platform/NetStream.h"
#include "platform/OnlineAuth.h"
#include "servers/TestServers.h"
#include "support/StandInService.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

using namespace Platform;

namespace {

bool calSyncWait(const std::function<bool()> &done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < scaledMs(ms))
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

QStringList column(const QTreeWidget *list, int c)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

// Subjects of the online calendar as the service lists them, sorted.
QStringList onlineSubjects(QNetworkAccessManager &net, const QString &base, const QString &token)
{
    QNetworkReply *reply = standInGet(net, QUrl(base + QStringLiteral("/calendars/privat/events")), token);
    QStringList out;
    for (const QJsonValue &v : QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("items")).toArray())
        out << v[QStringLiteral("summary")].toString();
    reply->deleteLater();
    out.sort();
    return out;
}

// The subjects a planner page shows, each once, sorted.
QStringList plannerSubjects(const TPlannerDayView *planner)
{
    QStringList out;
    for (int day = 0; day < planner->dayCount(); ++day)
        for (const TOccurrence &o : planner->dayOccurrences(day))
            if (!out.contains(planner->query()->item(o.item).Subject))
                out << planner->query()->item(o.item).Subject;
    out.sort();
    return out;
}

QStringList localSubjects()
{
    TCalDM *dm = EnsureCalDM();
    QStringList out;
    for (int row = 0; dm->plannerOpen() && row < dm->CDSPlanner.rowCount(); ++row)
        out << dm->ReadAppointment(row).Subject;
    out.sort();
    return out;
}

TPlannerItem calSyncItem(const QString &subject, const QDateTime &start, const QDateTime &end)
{
    TPlannerItem item;
    item.Subject = subject;
    item.Start = start;
    item.End = end;
    return item;
}

} // namespace

TEST(OnlineCalendarDialog, ImportsCheckedEventsExportsWithoutDuplicatesAndReportsRefusals)
{
    TOLVAR_REQUIRE_SERVERS(info);
    CoreTestEnv env;
    ScopedHeadlessServices services;
    QTemporaryDir dir;
    StandInService standIn;
    const QString base = standIn.start(info->address, info->root, info->caFile, dir.path());
    ASSERT_FALSE(base.isEmpty());
    const QString token = standInSignIn();
    ASSERT_FALSE(token.isEmpty());

    TCalDM *dm = EnsureCalDM();
    ASSERT_TRUE(dm->plannerOpen());
    TPlannerItem dentist = calSyncItem(QStringLiteral("Zahnarzt"), QDateTime(QDate(2026, 6, 3), QTime(14, 0)), QDateTime(QDate(2026, 6, 3), QTime(15, 0)));
    TPlannerItem later = calSyncItem(QStringLiteral("Später"), QDateTime(QDate(2026, 6, 20), QTime(8, 0)), QDateTime(QDate(2026, 6, 20), QTime(9, 0)));
    ASSERT_GE(dm->StoreAppointment(dentist), 0);
    ASSERT_GE(dm->StoreAppointment(later), 0);
    ASSERT_TRUE(dm->SaveAll());
    dm->OpenAll();

    // The stored access token is no longer known to the service: the dialog refreshes it once and goes on.
    OnlineTokens stale = loadTokens(QStringLiteral("GTokens"));
    stale.accessToken = QStringLiteral("AT-abgelaufen");
    ASSERT_TRUE(saveTokens(QStringLiteral("GTokens"), stale));
    {
        // The service's calendar is listed and chosen; its two events come checked; one is left out.
        TfmXEDialogCalSync dialog(1);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Kalender Synchronisieren"));
        dialog.show();
        ASSERT_TRUE(calSyncWait([&] { return dialog.connected() && !dialog.busy() && dialog.lvCloud->topLevelItemCount() == 2; }));
        ASSERT_EQ(dialog.ListBox1->count(), 1);
        EXPECT_EQ(dialog.ListBox1->currentItem()->text(), QStringLiteral("Privat"));
        EXPECT_EQ(column(dialog.lvCloud, 3), (QStringList{"Frühstück in Taschkent", "Urlaub"}));
        dialog.grab().save(TestShots::path(QStringLiteral("tolvar_online_calsync.png")));
        // "Import Planer Google": the same events in day columns, one per day of the period from the start day.
        EXPECT_EQ(dialog.AOP->tabText(1), QStringLiteral("Import Planer Google"));
        EXPECT_TRUE(dialog.AOP->isTabVisible(1));
        EXPECT_FALSE(dialog.AOP->isTabVisible(3));
        EXPECT_EQ(dialog.CloudPlanner->firstDay(), QDate::currentDate());
        // The stand-in lists every event whatever the period; the planner shows those of the week from 1 June.
        dialog.AdvDateTimePicker1->setDate(QDate(2026, 6, 1));
        dialog.bRefresh->click();
        ASSERT_TRUE(calSyncWait([&] { return !dialog.busy() && dialog.lvCloud->topLevelItemCount() == 2; }));
        EXPECT_EQ(dialog.CloudPlanner->firstDay(), QDate(2026, 6, 1));
        EXPECT_EQ(dialog.CloudPlanner->dayCount(), 7);
        EXPECT_EQ(plannerSubjects(dialog.CloudPlanner), (QStringList{"Frühstück in Taschkent", "Urlaub"}));
        EXPECT_EQ(dialog.CloudPlanner->dayOccurrences(3).size(), 1) << "the holiday's last day";
        EXPECT_EQ(dialog.CloudPlanner->dayOccurrences(4).size(), 0);
        dialog.AOP->setCurrentIndex(1);
        dialog.grab().save(TestShots::path(QStringLiteral("tolvar_online_calsync_planner.png")));
        dialog.lvCloud->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        ASSERT_TRUE(dialog.bImport->isEnabled());
        EXPECT_NE(loadTokens(QStringLiteral("GTokens")).accessToken, stale.accessToken);
        dialog.bImport->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.lastMessage(), QStringLiteral("1 Termin(e) neu importiert, 0 aktualisiert"));
    }
    EXPECT_EQ(localSubjects(), (QStringList{"Frühstück in Taschkent", "Später", "Zahnarzt"}));

    QNetworkAccessManager net;
    {
        // Export of 1 to 8 June, twice: the new one is created once, the imported one updated in place.
        TfmXEDialogCalSync dialog(1);
        dialog.show();
        ASSERT_TRUE(calSyncWait([&] { return dialog.connected() && !dialog.busy(); }));
        dialog.AdvDateTimePicker1->setDate(QDate(2026, 6, 1));
        dialog.RadioGroup1->button(1)->click();
        EXPECT_TRUE(dialog.bExport->isVisible());
        EXPECT_FALSE(dialog.bImport->isVisible());
        EXPECT_EQ(column(dialog.lvLocal, 3), (QStringList{"Frühstück in Taschkent", "Zahnarzt"}));
        // "Export Planer Google" in place of the import pages, over the local period.
        EXPECT_EQ(dialog.AOP->tabText(3), QStringLiteral("Export Planer Google"));
        EXPECT_TRUE(dialog.AOP->isTabVisible(3));
        EXPECT_FALSE(dialog.AOP->isTabVisible(1));
        EXPECT_EQ(dialog.LocalPlanner->firstDay(), QDate(2026, 6, 1));
        EXPECT_EQ(plannerSubjects(dialog.LocalPlanner), (QStringList{"Frühstück in Taschkent", "Zahnarzt"}));
        // "90 Tage": ninety day columns.
        dialog.RG1->button(2)->click();
        dialog.bRefresh->click();
        EXPECT_EQ(dialog.LocalPlanner->dayCount(), 90);
        EXPECT_EQ(plannerSubjects(dialog.LocalPlanner), (QStringList{"Frühstück in Taschkent", "Später", "Zahnarzt"}));
        dialog.RG1->button(0)->click();
        dialog.bRefresh->click();
        ASSERT_EQ(dialog.LocalPlanner->dayCount(), 7);
        dialog.lvLocal->topLevelItem(0)->setCheckState(0, Qt::Unchecked); // check marks do not restrict the export
        dialog.grab().save(TestShots::path(QStringLiteral("tolvar_online_calsync_export.png")));
        for (const char *expected : {"2 von 2 Termin(en) exportiert (1 neu, 1 aktualisiert)", "2 von 2 Termin(en) exportiert (0 neu, 2 aktualisiert)"}) {
            dialog.bExport->click();
            ASSERT_TRUE(calSyncWait([&] { return !dialog.busy(); }));
            EXPECT_EQ(dialog.lastMessage(), QString::fromUtf8(expected));
        }
        EXPECT_EQ(onlineSubjects(net, base, token), (QStringList{"Frühstück in Taschkent", "Urlaub", "Zahnarzt"}));

        // "Abbrechen" while the first event is on its way: that one is counted, the rest waits; no error box.
        services->clear();
        dialog.bExport->click();
        ASSERT_TRUE(dialog.bCancel->isEnabled());
        dialog.bCancel->click();
        ASSERT_TRUE(calSyncWait([&] { return !dialog.busy(); }));
        EXPECT_EQ(dialog.lastMessage(), QStringLiteral("1 von 2 Termin(en) exportiert (0 neu, 1 aktualisiert). Abgebrochen."));
        EXPECT_TRUE(services->callsOf(QStringLiteral("msg")).isEmpty());

        // An appointment the service refuses (its end before its start): the export stops there, says how many
        // went and why; nothing twice online.
        TPlannerItem broken = calSyncItem(QStringLiteral("Kaputt"), QDateTime(QDate(2026, 6, 5), QTime(10, 0)), QDateTime(QDate(2026, 6, 5), QTime(9, 0)));
        ASSERT_GE(EnsureCalDM()->StoreAppointment(broken), 0);
        services->clear();
        dialog.bRefresh->click();
        ASSERT_EQ(dialog.lvLocal->topLevelItemCount(), 3);
        dialog.bExport->click();
        ASSERT_TRUE(calSyncWait([&] { return !dialog.busy(); }));
        EXPECT_EQ(dialog.lastMessage(),
                  QStringLiteral("2 von 3 Termin(en) exportiert (0 neu, 2 aktualisiert). Der Kalenderdienst meldet einen Fehler (HTTP 400)."));
        EXPECT_EQ(services->callsOf(QStringLiteral("msg")).size(), 1);
        EXPECT_EQ(onlineSubjects(net, base, token), (QStringList{"Frühstück in Taschkent", "Urlaub", "Zahnarzt"}));
    }

    // Windows Live has no settings here: the dialog stays off with the German reason, and so do the page's actions.
    {
        TfmXEDialogCalSync live(0);
        live.show();
        QApplication::processEvents();
        EXPECT_FALSE(live.bConnect->isEnabled());
        EXPECT_FALSE(live.bImport->isEnabled());
        EXPECT_EQ(live.lInfo->text(), QStringLiteral("Kann mit der Anwendungs-IDs keine Verbindung vornehmen"));
    }
    TfmMainCalendar *page = ShowCalendar();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->action(QStringLiteral("cSyncGoogle"))->isEnabled());
    EXPECT_FALSE(page->action(QStringLiteral("cSyncWindowsLive"))->isEnabled());
    EXPECT_EQ(page->action(QStringLiteral("cSyncWindowsLive"))->toolTip(), QStringLiteral("Kann mit der Anwendungs-IDs keine Verbindung vornehmen"));
    delete page;

    FreeCalDM();
}
