// The blacklist check against the dnsmasq of the test servers: listed, unlisted, a list's error code,
// two zones, the cache file, and a zone that never answers.
#include "ServerTestUtil.h"

#include "core/Protocol.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "store/IdMessage.h"
#include "transport/SpamCheck.h"
#include "transport/SpamLocalList.h"
#include "transport/SpamThread.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <thread>

namespace {

class Dnsbl : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        UserBaseFolder = m_dir.path();
        UserFolderName = QStringLiteral("Mails");
        ResetMainIniCache();
        const QString folder = m_dir.path();
        setLogEnvironment({[folder](const QString &name) { return folder + QLatin1Char('/') + name; }, {}, {}, {}});
        States = TStates();
        if (srv)
            SetDnsblServer(srv->address, srv->dns);
    }
    void TearDown() override
    {
        SetDnsblServer(QString(), 0);
        FreeSpamLocalList();
        FreeLogs();
        ServerTest::TearDown();
    }

    void configure(TSpamCheck &check, const QStringList &zones, int cacheHours = 24, int timeOut = 5)
    {
        SpamSettings s;
        s.Check = true;
        s.Zones = zones;
        s.CacheHours = cacheHours;
        s.TimeOut = timeOut;
        check.ApplySettings(s);
    }

    static void fillHeader(TIdMessage &m, const QStringList &ips)
    {
        m.Clear();
        for (const QString &ip : ips)
            m.Headers.append({QStringLiteral("Received"), QStringLiteral("from relay (relay [%1]) by mx.tolvar.test").arg(ip)});
        m.Headers.append({QStringLiteral("From"), QStringLiteral("werbung@spam.test")});
        m.Headers.append({QStringLiteral("Subject"), QStringLiteral("Angebot")});
    }

    QString cacheFile() const { return GetMailFilePath(QStringLiteral("Spamlocal.dat")); }
    static QString logText() { return LogLines(LogGeneral).join(QLatin1Char('\n')); }

    QTemporaryDir m_dir;
};

} // namespace

// A listed address scores, marks the subject, logs and goes into the cache file; the next message
// from it is answered from the cache.
TEST_F(Dnsbl, ListedAddressScoresAndIsCached)
{
    SERVERS_OR_SKIP();
    TSpamCheck check;
    configure(check, {srv->dnsZone});
    TIdMessage m;
    fillHeader(m, {QStringLiteral("192.0.2.1"), srv->dnsListedIp2});
    EXPECT_FALSE(check.CheckMessage(QStringLiteral("Konto"), m));
    EXPECT_EQ(check.Score, 2);
    EXPECT_EQ(check.ListedIP, srv->dnsListedIp2);
    EXPECT_FALSE(check.FromCache);
    EXPECT_EQ(m.Subject(), QStringLiteral("[SPAM] Angebot"));
    EXPECT_TRUE(logText().contains(QStringLiteral("SPAM Result=2 IP:%1 Query:%2").arg(srv->dnsListedIp2, srv->dnsZone)))
        << logText().toStdString();
    const QStringList spamLog = LogLines(LogSpam);
    ASSERT_EQ(spamLog.size(), 1);
    EXPECT_TRUE(spamLog.first().startsWith(QStringLiteral("%1,%2,2,").arg(srv->dnsListedIp2, srv->dnsZone)));

    TIdMessage again;
    fillHeader(again, {srv->dnsListedIp2});
    check.CheckMessage(QStringLiteral("Konto"), again);
    EXPECT_EQ(check.Score, 2);
    EXPECT_TRUE(check.FromCache);
    EXPECT_TRUE(logText().contains(QStringLiteral("SPAM Result=2 IP:%1 Local:%2").arg(srv->dnsListedIp2, srv->dnsZone)));

    FreeSpamLocalList();
    const QByteArray cache = fileBytes(cacheFile());
    EXPECT_EQ(cache.count("\r\n"), 1) << cache.constData();
    EXPECT_TRUE(cache.startsWith((srv->dnsListedIp2 + QStringLiteral("\t2\t") + srv->dnsZone + QLatin1Char('\t')).toLatin1()))
        << cache.constData();
    const QDateTime written = QDateTime::fromString(QString::fromLatin1(cache.trimmed().split('\t').value(3)), Qt::RFC2822Date);
    EXPECT_LE(qAbs(written.secsTo(QDateTime::currentDateTime())), 60);
}

// An unlisted address and an address answered with a list's error code (127.255.255.x) do not count
// and leave no cache line; with two zones the second is asked when the first lists nothing.
TEST_F(Dnsbl, UnlistedAndErrorCodeAreNotCountedSecondZoneIs)
{
    SERVERS_OR_SKIP();
    TSpamCheck check;
    configure(check, {srv->dnsZone});
    for (const QString &ip : {QStringLiteral("192.0.2.1"), srv->dnsErrorIp}) {
        TIdMessage m;
        fillHeader(m, {ip});
        EXPECT_FALSE(check.CheckMessage(QStringLiteral("Konto"), m));
        EXPECT_EQ(check.Score, 0) << ip.toStdString();
        EXPECT_EQ(m.Subject(), QStringLiteral("Angebot"));
    }
    EXPECT_EQ(check.QueryIP(srv->dnsErrorIp), 0);
    EXPECT_TRUE(LogLines(LogSpam).isEmpty());
    EXPECT_FALSE(logText().contains(QStringLiteral("SPAM Result")));

    TSpamCheck two;
    configure(two, {srv->dnsZone, srv->dnsZone2});
    TIdMessage m;
    fillHeader(m, {srv->dnsZone2ListedIp});
    two.CheckMessage(QStringLiteral("Konto"), m);
    EXPECT_EQ(two.Score, 2);
    EXPECT_EQ(two.Zone, srv->dnsZone2);
    EXPECT_TRUE(logText().contains(QStringLiteral("Query:%1").arg(srv->dnsZone2)));

    FreeSpamLocalList();
    const QByteArray cache = fileBytes(cacheFile());
    EXPECT_EQ(cache.count("\r\n"), 1) << cache.constData();
    EXPECT_TRUE(cache.startsWith((srv->dnsZone2ListedIp + QLatin1Char('\t')).toLatin1()));
}

// A zone that never answers is given up after the time-out with the abort line; the message's other
// addresses are not asked in that zone, and the next zone still is. The abandoned lookup runs on
// after its check is gone without touching it.
TEST_F(Dnsbl, SilentZoneAbortsWithinTheTimeOut)
{
    SERVERS_OR_SKIP();
    QElapsedTimer clock;
    {
        TSpamCheck check;
        configure(check, {srv->dnsSilentZone, srv->dnsZone}, -1, 1);
        TIdMessage m;
        fillHeader(m, {QStringLiteral("192.0.2.20"), QStringLiteral("192.0.2.21"), QStringLiteral("192.0.2.23"),
                       srv->dnsListedIp});
        clock.start();
        check.CheckMessage(QStringLiteral("Konto"), m);
        const qint64 elapsed = clock.elapsed();
        EXPECT_GE(elapsed, 900);
        EXPECT_LT(elapsed, 3000); // one time-out for the zone, not one per address
        EXPECT_EQ(LogLines(LogGeneral).filter(QStringLiteral("Query: %1 <ABORT>").arg(srv->dnsSilentZone)).size(), 1)
            << logText().toStdString();
        EXPECT_EQ(check.Score, 2); // the next zone lists the last address
        EXPECT_EQ(check.Zone, srv->dnsZone);

        TIdMessage only;
        fillHeader(only, {QStringLiteral("192.0.2.22")});
        configure(check, {srv->dnsSilentZone}, -1, 1);
        EXPECT_TRUE(check.CheckMessage(QStringLiteral("Konto"), only)); // timed out
        EXPECT_EQ(check.Score, 0);
        EXPECT_EQ(only.Subject(), QStringLiteral("Angebot"));
    }
    // The lookups given up above end by themselves soon after.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(QFileInfo::exists(cacheFile()));
}

// Stop from another thread ends a waiting lookup at once.
TEST_F(Dnsbl, StopEndsTheWait)
{
    SERVERS_OR_SKIP();
    TSpamCheck check;
    configure(check, {srv->dnsSilentZone}, -1, 30);
    check.Zone = srv->dnsSilentZone;
    std::thread stopper([&check] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        check.Stop();
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(check.QueryIP(QStringLiteral("192.0.2.30")), 0);
    EXPECT_LT(clock.elapsed(), 3000);
    stopper.join();
    EXPECT_EQ(check.QueryIP(QStringLiteral("192.0.2.31")), -1);
}
