// Appointments exchanged with the stand-in calendar service (tests/servers/oauthserver.py): matched by
// online ID both ways, RFC 3339 offsets, whole days with exclusive end dates.
#include <gtest/gtest.h>

#include "calendar/CalDM.h"
#include "calendar/online/OnlineCalendar.h"
#include "core/CoreTestEnv.h"
#include "platform/NetStream.h"
#include "platform/OnlineAuth.h"
#include "servers/TestServers.h"
#include "support/StandInService.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>

#include <ctime>

using namespace Platform;

namespace {

TPlannerItem appointment(const QString &subject, const QDateTime &start, const QDateTime &end)
{
    TPlannerItem item;
    item.Subject = subject;
    item.Start = start;
    item.End = end;
    return item;
}

} // namespace

TEST(OnlineCalendarStandIn, ExportTwiceAddsNoDuplicatesAndImportKeepsOffsetsAndWholeDays)
{
    TOLVAR_REQUIRE_SERVERS(info);
    const QByteArray oldTz = qgetenv("TZ");
    // The offsets expected below are those of Berlin. tzset() makes the C library take over the
    // changed variable, and the old value returns at the end of the test.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    CoreTestEnv env;
    QTemporaryDir dir;
    StandInService standIn;
    const QString base = standIn.start(info->address, info->root, info->caFile, dir.path());
    ASSERT_FALSE(base.isEmpty());
    const QString token = standInSignIn();
    ASSERT_FALSE(token.isEmpty());

    TCalDM *dm = EnsureCalDM();
    ASSERT_TRUE(dm->plannerOpen());
    TPlannerItem summer = appointment(QStringLiteral("Zahnarzt"), QDateTime(QDate(2026, 7, 10), QTime(14, 0)), QDateTime(QDate(2026, 7, 10), QTime(15, 0)));
    // 00:00 to 23:59 is the local form of a whole day; the service must receive it as dates
    // without times.
    TPlannerItem day = appointment(QStringLiteral("Betriebsausflug"), QDateTime(QDate(2026, 7, 11), QTime(0, 0)), QDateTime(QDate(2026, 7, 11), QTime(23, 59)));
    // CR and LF each turn into a blank on export, which is why the subject is looked up below with
    // two blanks.
    TPlannerItem winter = appointment(QStringLiteral("Inventur\r\nLager"), QDateTime(QDate(2026, 1, 15), QTime(9, 0)), QDateTime(QDate(2026, 1, 15), QTime(9, 30)));
    for (TPlannerItem *item : {&summer, &day, &winter})
        ASSERT_GE(dm->StoreAppointment(*item), 0);

    // The period spans the whole of 2026, so it takes in the January, June and July appointments
    // alike.
    const QDateTime from(QDate(2026, 1, 1), QTime(0, 0)), to(QDate(2027, 1, 1), QTime(0, 0));
    // Runs one export or import to its end and returns the text sent with finished: empty on
    // success, otherwise the message. Each run uses a new sync object, so a second run can
    // recognise events only by what was stored, not by anything left in memory. The spy is
    // attached before the start so that it cannot miss the signal.
    const auto run = [&](const QString &calendar, bool exporting, TOnlineCalendarCount *count) {
        TOnlineCalendarSync sync(QStringLiteral("GTokens"), QUrl(base), token, calendar);
        QSignalSpy done(&sync, &TOnlineCalendarSync::finished);
        exporting ? sync.exportPeriod(from, to) : sync.importPeriod(from, to);
        EXPECT_TRUE(done.wait(20000));
        *count = sync.count();
        return done.isEmpty() ? QStringLiteral("timed out") : done.at(0).at(0).toString();
    };

    TOnlineCalendarCount first, second;
    ASSERT_EQ(run(QStringLiteral("arbeit"), true, &first), QString());
    EXPECT_EQ(first.added, 3);
    ASSERT_EQ(run(QStringLiteral("arbeit"), true, &second), QString());
    EXPECT_EQ(second.added, 0);
    // For the second run to find its three events, the first must have left their online IDs with
    // the local appointments.
    EXPECT_EQ(second.updated, 3);

    // What the service holds: three events, the offsets of summer and winter time, an exclusive end date.
    QNetworkAccessManager net;
    QNetworkReply *listed = standInGet(net, QUrl(base + QStringLiteral("/calendars/arbeit/events")), token);
    const QJsonArray items = QJsonDocument::fromJson(listed->readAll()).object().value(QStringLiteral("items")).toArray();
    listed->deleteLater();
    ASSERT_EQ(items.size(), 3);
    // Keyed by subject so that the checks do not depend on the order in which the service lists
    // the events.
    QMap<QString, QJsonObject> bySubject;
    for (const QJsonValue &v : items)
        bySubject.insert(v[QStringLiteral("summary")].toString(), v.toObject());
    // The local time stays as entered and the offset follows the date: +02:00 in July, +01:00 in
    // January.
    EXPECT_EQ(bySubject[QStringLiteral("Zahnarzt")][QStringLiteral("start")][QStringLiteral("dateTime")].toString(),
              QStringLiteral("2026-07-10T14:00:00+02:00"));
    EXPECT_EQ(bySubject[QStringLiteral("Inventur  Lager")][QStringLiteral("end")][QStringLiteral("dateTime")].toString(),
              QStringLiteral("2026-01-15T09:30:00+01:00"));
    EXPECT_EQ(bySubject[QStringLiteral("Betriebsausflug")][QStringLiteral("start")][QStringLiteral("date")].toString(), QStringLiteral("2026-07-11"));
    // The end date is the first day no longer included, so a single whole day on the 11th ends on
    // the 12th.
    EXPECT_EQ(bySubject[QStringLiteral("Betriebsausflug")][QStringLiteral("end")][QStringLiteral("date")].toString(), QStringLiteral("2026-07-12"));

    // Import twice from another calendar: created once, then updated by online ID.
    TOnlineCalendarCount in1, in2;
    ASSERT_EQ(run(QStringLiteral("privat"), false, &in1), QString());
    EXPECT_EQ(in1.added, 2);
    ASSERT_EQ(run(QStringLiteral("privat"), false, &in2), QString());
    EXPECT_EQ(in2.added, 0);
    EXPECT_EQ(in2.updated, 2);
    dm = EnsureCalDM();
    ASSERT_TRUE(dm->plannerOpen());
    // Three appointments of our own plus two imported make 5; a second import that added its
    // events again would make 7.
    EXPECT_EQ(dm->CDSPlanner.rowCount(), 5);
    // Counts the imported events found, because the loop would otherwise pass without a single
    // check if their IDs were missing.
    int seen = 0;
    for (int row = 0; row < dm->CDSPlanner.rowCount(); ++row) {
        const TPlannerItem item = dm->ReadAppointment(row);
        if (item.UID == QLatin1String("e-seed-1")) { // 09:00 at +05:00 is 06:00 in Berlin's summer
            ++seen;
            EXPECT_EQ(item.Start, QDateTime(QDate(2026, 6, 1), QTime(6, 0)));
            EXPECT_EQ(item.End, QDateTime(QDate(2026, 6, 1), QTime(7, 30)));
            EXPECT_EQ(item.Recurrency, QStringLiteral("FREQ=WEEKLY;COUNT=3"));
        } else if (item.UID == QLatin1String("e-seed-2")) { // 2 to 5 June exclusive: three whole days
            ++seen;
            EXPECT_EQ(item.Start, QDateTime(QDate(2026, 6, 2), QTime(0, 0)));
            // The exclusive end of 5 June comes back as 23:59 on the 4th, the same form that the
            // whole day above was stored in.
            EXPECT_EQ(item.End, QDateTime(QDate(2026, 6, 4), QTime(23, 59)));
        }
    }

    EXPECT_EQ(seen, 2);

    // A token the service does not know: the German message.
    TOnlineCalendarSync refused(QStringLiteral("GTokens"), QUrl(base), QStringLiteral("AT-falsch"), QStringLiteral("privat"));
    // Done without the helper above, which signs in with the valid token.
    QSignalSpy refusedDone(&refused, &TOnlineCalendarSync::finished);
    refused.importPeriod(from, to);
    ASSERT_TRUE(refusedDone.wait(10000));
    // A refusal also ends with finished, so a caller waiting for that signal is not left hanging
    // and gets the reason as text.
    EXPECT_EQ(refusedDone.at(0).at(0).toString(), QStringLiteral("Zugriff verweigert"));

    FreeCalDM();
    // The time zone belongs to the whole process, so it is put back for tests that run after this
    // one.
    qputenv("TZ", oldTz);
    tzset();
}
