// The blacklist check's pure parts: addresses from "Received:" lines, query names, what counts as
// listed, the settings section, the cache file, and the check's use of the cache and white list
// (no DNS: the tests against dnsmasq are in dnsbl_srvtest).
#include "transport/SpamCheck.h"

#include "support/TestTime.h"

#include "core/Protocol.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "platform/IniFile.h"
#include "store/IdMessage.h"
#include "transport/HRules.h"
#include "transport/SpamLocalList.h"
#include "transport/SpamThread.h"
#include "transport/rules/SpamSettingsFile.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

namespace {

// A file that can't be opened reads as empty, so a test for a missing file must ask
// QFileInfo::exists instead.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the old content. ASSERT_TRUE needs a void function and leaves only this helper, so the
// calling test goes on after a failure. The file is closed on return and can be read at once.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(SpamCheckText, ReceivedBracketTexts)
{
    const QStringList lines{
        QStringLiteral("Return-Path: <a@b.test>"),
        QStringLiteral("Received: from mx.example.org (mx.example.org [192.0.2.7])"),
        QStringLiteral(" by mail.tolvar.test with ESMTP [10.0.0.1]"),
        QStringLiteral("X-Received: from x [198.51.100.1]"),
        QStringLiteral("RECEIVED: by localhost"),
        QStringLiteral("\t(from relay [203.0.113.5]) id 1"), // folded with a tab: the bracket is on the next line
        QStringLiteral("Received:from nospace [198.51.100.2]"),
        QStringLiteral("Received: from v6 [IPv6:2001:db8::1]"),
        QStringLiteral("Received: from open [192.0.2.9"),
        QStringLiteral("Subject: [192.0.2.10]"),
    };
    const QStringList expected{QStringLiteral("192.0.2.7"), QStringLiteral("203.0.113.5"),
                               QStringLiteral("IPv6:2001:db8::1"), QString()};
    EXPECT_EQ(ReceivedBracketTexts(lines), expected);
    EXPECT_TRUE(ReceivedBracketTexts({QStringLiteral("From: x [192.0.2.1]")}).isEmpty());
}

TEST(SpamCheckText, AddressesAndQueryNames)
{
    struct Case
    {
        const char *ip;
        bool valid;
        const char *name; // in zone "bl.test"
    };
    // The name is the four numbers in reverse order before the zone. "010" is read as decimal 10,
    // not as octal 8, and the zero is dropped from the name. Whatever IsIPv4Text refuses must give
    // an empty name, so that nothing is asked for it.
    const Case cases[] = {
        {"192.0.2.7", true, "7.2.0.192.bl.test"},
        {"127.0.0.2", true, "2.0.0.127.bl.test"},
        {"010.0.0.1", true, "1.0.0.10.bl.test"},
        {"255.255.255.255", true, "255.255.255.255.bl.test"},
        {"256.1.1.1", false, ""},
        {"1.2.3", false, ""},
        {"1.2.3.4.5", false, ""},
        {"1.2.3.", false, ""},
        {" 1.2.3.4", false, ""},
        {"1.2.3.4a", false, ""},
        {"0x7f.0.0.1", false, ""},
        {"2001:db8::1", false, ""},
        {"", false, ""},
    };
    for (const Case &c : cases) {
        const QString ip = QString::fromLatin1(c.ip);
        EXPECT_EQ(IsIPv4Text(ip), c.valid) << c.ip;
        EXPECT_EQ(DnsblQueryName(ip, QStringLiteral("bl.test")), QString::fromLatin1(c.name)) << c.ip;
    }
    // Without a zone there is no name either, even for a good address.
    EXPECT_TRUE(DnsblQueryName(QStringLiteral("1.2.3.4"), QString()).isEmpty());
}

TEST(SpamCheckText, OnlyLoopbackAnswersOutsideTheErrorRangeList)
{
    // Puts the first number in the top byte, as in host order. The casts come before the shifts
    // because 128 << 24 does not fit a signed int.
    const auto ip = [](int a, int b, int c, int d) { return quint32(a) << 24 | quint32(b) << 16 | quint32(c) << 8 | quint32(d); };
    struct Case
    {
        QList<quint32> answers;
        int score;
    };
    const Case cases[] = {
        {{ip(127, 0, 0, 2)}, 2},
        {{ip(127, 0, 0, 10)}, 10},
        {{ip(127, 1, 2, 0)}, 1}, // listed, the score stays positive
        {{ip(127, 255, 255, 254)}, 0},
        {{ip(127, 255, 255, 0)}, 0},
        {{ip(127, 255, 254, 1)}, 1},
        {{ip(10, 0, 0, 2)}, 0}, // a wildcard or hijacking resolver
        {{ip(128, 0, 0, 2)}, 0},
        {{ip(127, 255, 255, 252), ip(127, 0, 0, 4)}, 4},
        {{}, 0},
    };
    // The message shows the last answer; last() must not be called on the empty list of the final
    // case.
    for (const Case &c : cases)
        EXPECT_EQ(DnsblScore(c.answers), c.score) << (c.answers.isEmpty() ? 0u : c.answers.last());
}

TEST(SpamCheckSettings, SectionDefaultsAndValues)
{
    QTemporaryDir dir;
    Platform::IniFile ini(dir.filePath(QStringLiteral("Options9.ini")));

    SpamSettings none = ReadSpamSettings(&ini, QStringLiteral("Konto"));
    EXPECT_FALSE(none.Check);
    EXPECT_TRUE(none.Zones.isEmpty());
    // A null ini is allowed and reads like a missing section.
    EXPECT_TRUE(ReadSpamSettings(nullptr, QStringLiteral("Konto")).Zones.isEmpty());

    // The section is "SPAM " and the account name. Only Check is written, so the other values seen
    // below are the defaults; -1 hours means no cache.
    ini.writeBool(QStringLiteral("SPAM Konto"), QStringLiteral("Check"), true);
    const SpamSettings defaults = ReadSpamSettings(&ini, QStringLiteral("Konto"));
    EXPECT_TRUE(defaults.Check);
    EXPECT_TRUE(defaults.Zones.isEmpty());
    EXPECT_EQ(defaults.CacheHours, -1);
    EXPECT_EQ(defaults.TimeOut, 60);
    EXPECT_EQ(defaults.Identifier, QStringLiteral("[SPAM]"));

    // Zones are split at commas, trimmed, and blank ones dropped: "a.test, ,b.test," gives two,
    // not four.
    ini.writeString(QStringLiteral("SPAM Konto"), QStringLiteral("DNSBLACKLIST"), QStringLiteral("a.test, ,b.test,"));
    ini.writeString(QStringLiteral("SPAM Konto"), QStringLiteral("Cache Hour"), QStringLiteral("8"));
    ini.writeString(QStringLiteral("SPAM Konto"), QStringLiteral("TimeOut"), QStringLiteral("0"));
    ini.writeString(QStringLiteral("SPAM Konto"), QStringLiteral("Identifier"), QStringLiteral("***"));
    const SpamSettings set = ReadSpamSettings(&ini, QStringLiteral("Konto"));
    EXPECT_EQ(set.Zones, (QStringList{QStringLiteral("a.test"), QStringLiteral("b.test")}));
    EXPECT_EQ(set.CacheHours, 8);
    EXPECT_EQ(set.Identifier, QStringLiteral("***"));

    TSpamCheck check;
    check.ApplySettings(set);
    EXPECT_TRUE(check.isOn());
    // The ini says 0, yet the check ends up with the default of 60.
    EXPECT_EQ(check.TimeOut, 60); // 0 would wait for ever
    // The zones stay set here, so Check alone switches the check off.
    SpamSettings off = set;
    off.Check = false;
    check.ApplySettings(off);
    EXPECT_FALSE(check.isOn());
}

// The list of blacklist services of the installation: a plain file is read, one over a megabyte or a FIFO
// gives no services at once instead of blocking the dialog.
TEST(SpamCheckSettings, ServiceListOfTheInstallationIsReadOnlyWhenSmallAndRegular)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("spam_default.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Eins]\r\ndnsbl=eins.example\r\n");
    f.close();
    // Shows first that the content is good, so the empty result after the append can only come
    // from the size.
    ASSERT_EQ(LoadSpamServices(ini).size(), 1);
    EXPECT_EQ(LoadSpamServices(ini).at(0).Zone, QStringLiteral("eins.example"));
    ASSERT_TRUE(f.open(QIODevice::Append));
    // An ini comment line of 1024 * 1024 + 3 bytes: over the limit by itself, while the section
    // before it stays valid.
    f.write(";" + QByteArray(1024 * 1024, 'x') + "\r\n");
    f.close();
    EXPECT_TRUE(LoadSpamServices(ini).isEmpty());
    // The FIFO takes the same path, and mkfifo fails if the name exists.
    ASSERT_TRUE(QFile::remove(ini));
    ASSERT_EQ(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
    // Opening a FIFO for reading waits until someone opens it for writing. The call runs in its
    // own thread so that a block becomes a failure instead of hanging the test run.
    auto done = std::async(std::launch::async, [&] { return LoadSpamServices(ini).size(); });
    if (done.wait_for(std::chrono::milliseconds(scaledMs(5000))) != std::future_status::ready) {
        ADD_FAILURE() << "LoadSpamServices still blocked on a FIFO after the ceiling";
        // Opening the write end frees a blocked reader, and closing it gives that reader the end
        // of the file. Without this, done.get() would wait for ever. O_NONBLOCK makes the open
        // fail if nobody is reading, instead of blocking here as well.
        const int w = ::open(QFile::encodeName(ini).constData(), O_WRONLY | O_NONBLOCK);
        if (w >= 0)
            ::close(w);
    }
    EXPECT_EQ(done.get(), 0);
}

TEST(SpamLocalListFile, LoadDropsOldLinesLookupAndRenew)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Spamlocal.dat"));
    const QDateTime now = QDateTime::currentDateTime();
    const QString zone = QStringLiteral("bl.test");
    // The two sides of the limit of 8 hours: a line exactly 28800 seconds old is dropped, one of 7
    // * 3600 + 3599 = 28799 seconds is kept.
    const QByteArray old = TSpamLocalList::LineText(QStringLiteral("192.0.2.1"), 2, zone, now.addSecs(-8 * 3600)).toLatin1();
    const QByteArray fresh = TSpamLocalList::LineText(QStringLiteral("192.0.2.2"), 3, zone, now.addSecs(-7 * 3600 - 3599)).toLatin1();
    writeFile(path, old + "\r\n" + fresh + "\r\n192.0.2.3\tx\tbl.test\t" + InternetDateText(now).toLatin1()
                        + "\r\n192.0.2.4\t5\tbl.test\tkein Datum\r\n");
    {
        // The block matters: the list writes the file when it is destroyed, and readFile below
        // needs the result.
        TSpamLocalList list(path, 8, now);
        ASSERT_EQ(list.Lines.size(), 2);
        EXPECT_TRUE(list.Changed); // the old line and the one without a time went
        EXPECT_EQ(list.Lookup(QStringLiteral("192.0.2.1"), zone), -1);
        EXPECT_EQ(list.Lookup(QStringLiteral("192.0.2.2"), zone), 3);
        EXPECT_EQ(list.Lookup(QStringLiteral("192.0.2.2"), QStringLiteral("BL.test")), -1); // exact text
        EXPECT_EQ(list.Lookup(QStringLiteral("192.0.2.3"), zone), -1);                      // result no number
        list.Add(QStringLiteral("192.0.2.2"), zone, 4, now);
        list.Add(QStringLiteral("192.0.2.5"), zone, 2, now);
        EXPECT_EQ(list.Lines.size(), 3); // renewed in place, one new line
        EXPECT_EQ(list.Lookup(QStringLiteral("192.0.2.2"), zone), 4);
    }
    const QByteArray written = readFile(path);
    EXPECT_EQ(written.count("\r\n"), 3);
    EXPECT_TRUE(written.contains("192.0.2.2\t4\tbl.test\t"));
    EXPECT_TRUE(written.contains("192.0.2.5\t2\tbl.test\t"));
    EXPECT_FALSE(written.contains("192.0.2.1\t"));

    // Read back unchanged: not written again.
    writeFile(path, written + "192.0.2.9\t2\tbl.test\t" + InternetDateText(now).toLatin1() + "\r\n");
    {
        TSpamLocalList list(path, 8, now);
        EXPECT_FALSE(list.Changed);
    }

    // No cache: the file is neither read nor written.
    {
        TSpamLocalList list(path, -1, now);
        EXPECT_TRUE(list.Lines.isEmpty());
        // With -1 hours Add keeps nothing either, so the lookup right after it finds no entry.
        list.Add(QStringLiteral("192.0.2.6"), zone, 2, now);
        EXPECT_EQ(list.Lookup(QStringLiteral("192.0.2.6"), zone), -1);
    }
    EXPECT_FALSE(readFile(path).contains("192.0.2.6"));
}

namespace {

// Points the global folders, logs and DNS server at values for the test, since CheckMessage works
// through them and not through parameters.
class SpamCheckRun : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        UserBaseFolder = m_dir.path();
        UserFolderName = QStringLiteral("Mails");
        // Comes after the folders are set, so that no ini cached for an earlier folder is used.
        ResetMainIniCache();
        const QString folder = m_dir.path();
        // Only the first callback is given; it maps each log name to a file in the temporary
        // folder.
        setLogEnvironment({[folder](const QString &name) { return folder + QLatin1Char('/') + name; }, {}, {}, {}});
        States = TStates();
        // Nothing to ask: the lookups here must come from the cache.
        SetDnsblServer(QStringLiteral("192.0.2.1"), 9);
    }
    // These globals outlive the fixture object, so each is put back here. Freeing the cache list
    // can write its file, which still works because m_dir is removed only after TearDown.
    void TearDown() override
    {
        SetDnsblServer(QString(), 0);
        FreeSpamLocalList();
        HRules.reset();
        FreeLogs();
    }

    // Puts ip into the bracket of a Received line as it stands; callers also pass text that is no
    // address, to get a check without a lookup.
    static void fillHeader(TIdMessage &m, const char *from, const char *ip)
    {
        m.Headers = {{QStringLiteral("Received"), QStringLiteral("from x (x [%1]) by y").arg(QLatin1String(ip))},
                     {QStringLiteral("From"), QString::fromLatin1(from)},
                     {QStringLiteral("Subject"), QStringLiteral("Angebot")}};
    }

    QTemporaryDir m_dir;
};

} // namespace

// A cached listing scores without a lookup and is renewed; a white-listed sender is not checked.
TEST_F(SpamCheckRun, CachedAnswerAndWhiteList)
{
    const QString cacheFile = GetMailFilePath(QStringLiteral("Spamlocal.dat"));
    // One hour old with 24 hours allowed, so the entry is still valid when the check loads the
    // file.
    writeFile(cacheFile, TSpamLocalList::LineText(QStringLiteral("192.0.2.50"), 7, QStringLiteral("bl.test"),
                                                  QDateTime::currentDateTime().addSecs(-3600))
                             .toLatin1()
                             + "\r\n");
    SpamSettings s;
    s.Check = true;
    s.Zones = {QStringLiteral("bl.test")};
    s.CacheHours = 24;
    // Keeps the test short should a lookup go out after all.
    s.TimeOut = 1;
    TSpamCheck check;
    check.ApplySettings(s);

    HRules = std::make_unique<THRules>();
    HRules->WhiteList = {QStringLiteral("freund@example.org")};
    TIdMessage friendMail;
    // The same address as the cached listing, so a score of 0 can only be due to the white list.
    // The entry there is the bare address, while the header also has a name.
    fillHeader(friendMail, "Freund <freund@example.org>", "192.0.2.50");
    EXPECT_FALSE(check.CheckMessage(QStringLiteral("Konto"), friendMail));
    EXPECT_EQ(check.Score, 0);
    EXPECT_EQ(friendMail.Subject(), QStringLiteral("Angebot"));

    TIdMessage spam;
    fillHeader(spam, "x@spam.test", "192.0.2.50");
    // The return value is not the verdict: it is false for the friend and for this listed mail,
    // and true when a lookup is given up, as in AbandonedLookupOutlivesItsCheck. The verdict is in
    // Score.
    EXPECT_FALSE(check.CheckMessage(QStringLiteral("Konto"), spam));
    EXPECT_EQ(check.Score, 7);
    EXPECT_TRUE(check.FromCache);
    EXPECT_EQ(check.ListedIP, QStringLiteral("192.0.2.50"));
    EXPECT_EQ(spam.Subject(), QStringLiteral("[SPAM] Angebot"));
    EXPECT_TRUE(LogLines(LogGeneral).filter(QStringLiteral("SPAM Result=7 IP:192.0.2.50 Local:bl.test")).size() == 1)
        << LogLines(LogGeneral).join(QLatin1Char('\n')).toStdString();
    const QStringList spamLog = LogLines(LogSpam);
    ASSERT_EQ(spamLog.size(), 1);
    EXPECT_TRUE(spamLog.first().startsWith(QStringLiteral("192.0.2.50,bl.test,7,")));

    // Not an address, no lookup: -1.
    TIdMessage plain;
    fillHeader(plain, "x@spam.test", "localhost");
    check.CheckMessage(QStringLiteral("Konto"), plain);
    // The same check object scored 7 just before, so this also shows that Score is reset for each
    // message.
    EXPECT_EQ(check.Score, 0);
    EXPECT_EQ(check.CheckHeaders({QStringLiteral("Received: from localhost")}), -1);

    // Writes the cache out; the file must not be read before this.
    FreeSpamLocalList();
    const QByteArray written = readFile(cacheFile);
    // Still one line: the hit renewed the entry and did not add a second.
    EXPECT_EQ(written.count("\r\n"), 1);
    EXPECT_TRUE(written.startsWith("192.0.2.50\t7\tbl.test\t"));
}

// Without a cache (hours -1) no file is read or written.
TEST_F(SpamCheckRun, NoCacheWithoutHours)
{
    const QString cacheFile = GetMailFilePath(QStringLiteral("Spamlocal.dat"));
    SpamSettings s;
    s.Check = true;
    s.Zones = {QStringLiteral("bl.test")};
    // CacheHours is left at its default, which is what switches the cache off.
    TSpamCheck check;
    check.ApplySettings(s);
    TIdMessage m;
    // No address in the bracket, so no DNS question is needed.
    fillHeader(m, "x@spam.test", "not-an-ip");
    check.CheckMessage(QStringLiteral("Konto"), m);
    // Asked before FreeSpamLocalList, which would hide a list that had been created.
    EXPECT_FALSE(SpamLocalListExists());
    FreeSpamLocalList();
    EXPECT_FALSE(QFileInfo::exists(cacheFile));
}

// A lookup the check stops waiting for (a server that never answers) is given up at the time-out
// with the abort line and runs on after the check is gone; it must not write into the freed check.
TEST_F(SpamCheckRun, AbandonedLookupOutlivesItsCheck)
{
    // A bound socket that nobody reads: queries to it are never answered.
    const int silent = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(silent, 0);
    // The port stays 0, so the system picks a free one; getsockname then reads it back, and ntohs
    // turns it into host order for SetDnsblServer. A port with no socket could refuse the query at
    // once, and the time-out would not be reached.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr *>(&address), &length), 0);
    SetDnsblServer(QStringLiteral("127.0.0.1"), ntohs(address.sin_port));

    QElapsedTimer clock;
    clock.start();
    {
        // Held by pointer in its own block, so the check is destroyed right after the time-out,
        // while its lookup is still waiting for an answer.
        auto check = std::make_unique<TSpamCheck>();
        SpamSettings s;
        s.Check = true;
        s.Zones = {QStringLiteral("bl.test")};
        s.TimeOut = 1;
        check->ApplySettings(s);
        TIdMessage m;
        fillHeader(m, "x@spam.test", "192.0.2.60");
        // True tells the caller that the time-out struck; the unanswered zone adds nothing to
        // Score.
        EXPECT_TRUE(check->CheckMessage(QStringLiteral("Konto"), m));
        EXPECT_EQ(check->Score, 0);
    }
    // The time-out is 1 second. Staying under 2.5 shows that neither CheckMessage nor the
    // destructor waits for the lookup to end.
    EXPECT_LT(clock.elapsed(), 2500);
    EXPECT_EQ(LogLines(LogGeneral).filter(QStringLiteral("DNSBL")).filter(QStringLiteral("Query: bl.test <ABORT>")).size(), 1);
    // The socket stays open during the pause too, so the query remains unanswered to its end.
    std::this_thread::sleep_for(std::chrono::milliseconds(400)); // the lookup ends meanwhile
    close(silent);
}
