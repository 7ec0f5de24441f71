// The receive run against Dovecot: two POP3 accounts (one deleting, one leaving mail on the server)
// file every message once, in the folders the rules choose, byte for byte; a second run fetches
// nothing; failing and empty accounts end with their rows and codes once, after the filing.
#include "support/SmallDisk.h"
#include "support/TestTime.h"
#include "ReceiveTestUtil.h"
#include "ServerTestUtil.h"

#include "core/AccountsFile.h"
#include "core/Protocol.h"
#include "core/UnitStates.h"
#include "transport/MailClient.h"
#include "platform/IniFile.h"
#include "transport/SpamThread.h"
#include "platform/Durability.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/SpoolStore.h"
#include "store/StoreTestTree.h"
#include "transport/HRules.h"
#include "transport/HandleLeaveOnServer.h"
#include "transport/receive/ReceiveRun.h"
#include "transport/rules/RuleFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QtEndian>

#include <map>

using ReceiveTest::folderTexts;
using ReceiveTest::withoutReceivedLine;

namespace {

QByteArray sampleMail(const QString &user, int i)
{
    const QByteArray subject = i % 10 == 3 ? "Kunde " + QByteArray::number(i) : "Nachricht " + QByteArray::number(i);
    QByteArray m = "From: Anna <anna@tolvar.test>\r\nTo: " + user.toLatin1() + "@tolvar.test\r\nSubject: " + subject
        + "\r\nMessage-ID: <" + user.toLatin1() + '-' + QByteArray::number(i) + "@tolvar.test>\r\n"
        + "Date: Mon, 14 Dec 2026 10:00:00 +0100\r\n\r\nZeile eins\r\n.Punkt vorne\r\n";
    for (int k = 0; k < i % 7; ++k)
        m += "Mehr Text " + QByteArray::number(k) + "\r\n";
    return m;
}

// The lines of Filter.log in the mail folder as a person reads them (the file is in Windows-1252).
QStringList filterLogLines()
{
    FlushLogs();
    QFile f(GetMailFilePath(QStringLiteral("Filter.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n")) : QStringList();
}

int countMatching(const QStringList &lines, const QString &pattern)
{
    const QRegularExpression re(pattern);
    return int(std::count_if(lines.begin(), lines.end(), [&re](const QString &l) { return re.match(l).hasMatch(); }));
}

int maildirCount(const TestServers::Info *srv, const QString &user)
{
    const QString base = srv->mailRoot + u'/' + user + QStringLiteral("/Maildir/");
    return int(QDir(base + "new").entryList(QDir::Files).size() + QDir(base + "cur").entryList(QDir::Files).size());
}

class ReceiveRun : public StoreTestTree
{
protected:
    void SetUp() override
    {
        StoreTestTree::SetUp();
        // A main window that records every code with its value.
        Platform::unregisterWindow(window);
        window = Platform::registerWindow(
            nullptr,
            [this](const Platform::Message &m) -> Platform::MessageResult {
                if (m.id == Platform::WM_MAINCOMMAND) {
                    QMutexLocker lock(&messagesMutex);
                    codes.emplace_back(int(m.wParam), m.pointer<TTreeNode>() ? -7 : qintptr(m.value()));
                }
                return 0;
            },
            QStringLiteral("TfmBrisel"));
        state = TReceiptRunState(window);
        srv = TestServers::servers();
        if (srv)
            Platform::NetStream::setExtraCaFile(srv->caFile);
        States = TStates();
        States.Filter = true;
        HRules = std::make_unique<THRules>();
        RulesChanged = false;
        kunden = addNode(NodeLocalFolders, "Kunden");
    }
    void TearDown() override
    {
        Platform::unregisterWindow(receipt);
        HRules.reset();
        FreeHandleLeaveOnServer();
        Konten.clear();
        Platform::NetStream::setExtraCaFile(QString());
        StoreTestTree::TearDown();
    }

    TKonto account(const QString &name, const QString &user, bool leave, const QString &password = QString())
    {
        TKonto k;
        k.AccountName = name;
        k.HostPop3 = srv->address;
        k.HostPop3Port = QStringLiteral("110");
        k.Username = user;
        k.Password = password.isEmpty() ? srv->password : password;
        k.LeaveOnServer = leave;
        k.Include = true;
        return k;
    }

    void setRecords()
    {
        SendReceiptRecords.clear();
        for (size_t i = 0; i < Konten.size(); ++i) {
            TSendReceiptRecord r;
            r.Row = int(i);
            r.AccountName = Konten[i].AccountName;
            r.AccountIndex = int(i);
            r.ServerType = Konten[i].ServerType;
            SendReceiptRecords.push_back(r);
        }
    }

    // One run, reported to the receive window's logic; true when it ended.
    bool runAll()
    {
        {
            QMutexLocker lock(&messagesMutex);
            codes.clear();
        }
        setRecords();
        if (!receipt)
            receipt = Platform::registerWindow(nullptr, [this](const Platform::Message &m) {
                if (const auto *r = m.payload<TSendReceiptRecord>())
                    state.Apply(int(m.wParam), *r);
                return Platform::MessageResult(1);
            });
        state.Begin();
        StartReceiveRun(receipt, window, SendReceiptRecords, &tree);
        const bool ended = waitScaled([this] { return state.Ended(); }, 60000);
        return ended && waitScaled([] {
            return SpoolThreadRunning.load() == 0 && ReceiveThreadsRunning.load() == 0;
        }, 30000);
    }

    int countOf(int code, qintptr value) const
    {
        return int(std::count(codes.begin(), codes.end(), std::pair<int, qintptr>(code, value)));
    }
    int lastIndexOf(int code) const
    {
        for (int i = int(codes.size()) - 1; i >= 0; --i)
            if (codes[size_t(i)].first == code)
                return i;
        return -1;
    }
    int firstIndexOf(int code, qintptr value) const
    {
        for (size_t i = 0; i < codes.size(); ++i)
            if (codes[i] == std::pair<int, qintptr>(code, value))
                return int(i);
        return -1;
    }

    const TestServers::Info *srv = nullptr;
    TTreeNode *kunden = nullptr;
    Platform::WindowHandle receipt = 0;
    TReceiptRunState state{0};
    std::vector<std::pair<int, qintptr>> codes;
};

TEST_F(ReceiveRun, TwoAccountsFileEveryMessageOnceAndASecondRunFetchesNothing)
{
    SERVERS_OR_SKIP();
    const QString deleting = TestServers::reserveUser();
    const QString keeping = TestServers::reserveUser();
    ASSERT_FALSE(deleting.isEmpty() || keeping.isEmpty());
    std::map<QByteArray, int> expectInbox, expectKunden;
    for (const QString &user : {deleting, keeping}) {
        for (int i = 1; i <= 100; ++i) {
            const QByteArray m = sampleMail(user, i);
            ASSERT_TRUE(TestServers::putMessage(user, m));
            ++(i % 10 == 3 ? expectKunden : expectInbox)[m];
        }
    }
    Konten = {account("Loeschen", deleting, false), account("Behalten", keeping, true)};
    TRules rule;
    rule.Kind = 2;
    rule.Text = QStringLiteral("Kunde");
    rule.Action = 1;
    rule.FolderName = rule.FolderFile = QStringLiteral("Kunden");
    rule.RecordNo = 1;
    HRules->Rules.push_back(rule);

    const quint64 syncsBefore = Platform::syncCount();
    ASSERT_TRUE(runAll());
    EXPECT_LT(Platform::syncCount() - syncsBefore, 20u) << "one barrier per batch, not per message";

    std::map<QByteArray, int> inbox, inKunden;
    for (const QByteArray &t : folderTexts(GetFolderFilePath(NodeInbox)))
        ++inbox[withoutReceivedLine(t)];
    for (const QByteArray &t : folderTexts(GetFolderFilePath(kunden)))
        ++inKunden[withoutReceivedLine(t)];
    EXPECT_TRUE(inbox == expectInbox) << inbox.size() << " distinct texts in the inbox";
    EXPECT_TRUE(inKunden == expectKunden) << inKunden.size() << " distinct texts in Kunden";
    EXPECT_EQ(MailIndexOf(OrdnerDataOf(NodeInbox))->count(), 180);
    EXPECT_EQ(maildirCount(srv, deleting), 0) << "deleted once stored";
    EXPECT_EQ(maildirCount(srv, keeping), 100) << "left on the server";
    QFile ids(GetMailRootFolder() + "Behalten.ids");
    ASSERT_TRUE(ids.open(QIODevice::ReadOnly));
    EXPECT_EQ(ids.readAll().count("\r\n"), 100);
    EXPECT_TRUE(QDir(GetSpoolFolder()).entryList(QDir::Files).isEmpty());

    // Rows: both done, each showing the run-wide count at its end.
    ASSERT_EQ(state.Rows().size(), 2u);
    for (const TReceiptRow &row : state.Rows()) {
        EXPECT_EQ(row.Image, 1);
        EXPECT_EQ(row.StateText, QStringLiteral("Empfang beendet"));
        EXPECT_TRUE(row.CountText.endsWith(QStringLiteral(" / 100"))) << row.CountText.toStdString();
    }
    // Start and end codes once each; the end only after every message was reported filed.
    for (const auto &c : std::vector<std::pair<int, qintptr>>{{640, 0}, {133, 1}, {138, 1}, {515, 0}, {640, 1}, {133, 0}})
        EXPECT_EQ(countOf(c.first, c.second), 1) << c.first << "/" << c.second;
    EXPECT_EQ(int(std::count_if(codes.begin(), codes.end(), [](auto &c) { return c.first == 132; })), 200);
    EXPECT_LT(lastIndexOf(132), firstIndexOf(515, 0));
    EXPECT_LT(lastIndexOf(129), firstIndexOf(515, 0));
    EXPECT_EQ(state.CloseInterval(), 2000);
    state.Closed();
    EXPECT_EQ(countOf(138, 0), 1);
    // Each filing by the rule names the rule and the account in Filter.log.
    const QStringList log = filterLogLines();
    EXPECT_EQ(countMatching(log, QStringLiteral("^\\S+ \\S+ (Loeschen|Behalten) +Regel 1 TEXT IN:Betreff INHALT:Kunde "
                                                "AKTION:verschieben ORDNER:Kunden $")),
              20)
        << log.join(QLatin1Char('\n')).left(2000).toStdString();

    // The second run: nothing new anywhere.
    ASSERT_TRUE(runAll());
    EXPECT_EQ(folderTexts(GetFolderFilePath(NodeInbox)).size(), 180);
    EXPECT_EQ(folderTexts(GetFolderFilePath(kunden)).size(), 20);
    EXPECT_EQ(maildirCount(srv, keeping), 100);
    EXPECT_EQ(state.Rows()[0].CountText, QStringLiteral("0"));
    EXPECT_EQ(countOf(132, -7), 0);
    EXPECT_EQ(countOf(136, 0), 0) << "the update check only after the first run";
}

// The disk of the mail folder fills in the middle of a message of several megabytes being appended to
// the inbox (its spool copy still fitted): the append fails whole, the inbox file is as before byte
// for byte, the row says why in German and the message stays on the server. With room again the next
// run files it once.
TEST_F(ReceiveRun, AFullDiskInTheMiddleOfALargeAppendKeepsTheFolderAndTheServerCopy)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    SmallDisk disk(GetMailRootFolder(), 16 * 1024 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (" << disk.reason().toStdString() << ")";
    const QString inbox = GetFolderFilePath(NodeInbox);
    const auto bytesOf = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    const QByteArray earlier = "From: Bob <bob@tolvar.test>\r\nSubject: =?ISO-8859-1?Q?Fr=FChere_Nachricht?=\r\n\r\nSch\xf6n\r\n";
    ASSERT_GE(AddMailToOrdner(OrdnerDataOf(NodeInbox), earlier, QStringLiteral("Konto"), -1, nullptr, 0), 0);
    FreeFolderIndex(OrdnerDataOf(NodeInbox));

    QByteArray big = "From: =?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <juergen@tolvar.test>\r\nTo: " + user.toLatin1()
        + "@tolvar.test\r\nSubject: =?UTF-8?B?R3Jvw59lIEFuaMOkbmdl?=\r\nMessage-ID: <gross-" + user.toLatin1()
        + "@tolvar.test>\r\nDate: Mon, 14 Dec 2026 10:00:00 +0100\r\nMIME-Version: 1.0\r\n"
          "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
    QRandomGenerator random(77);
    while (big.size() < 3584 * 1024) {
        QByteArray line = "Gr\xc3\xbc\xc3\x9f" "e ";
        while (line.size() < 74)
            line += char('a' + random.bounded(26));
        big += line + "\r\n";
    }
    ASSERT_TRUE(TestServers::putMessage(user, big));
    Konten = {account("Konto", user, false)};
    const QByteArray before = bytesOf(inbox);
    // Room for the spool copy and a megabyte and a half of the record.
    ASSERT_TRUE(disk.fillLeaving(big.size() + 1536 * 1024));

    ASSERT_TRUE(runAll());
    EXPECT_TRUE(bytesOf(inbox) == before) << "the inbox file changed: " << bytesOf(inbox).size()
                                                        << " bytes against " << before.size();
    ASSERT_EQ(state.Rows().size(), 1u);
    EXPECT_EQ(state.Rows()[0].StateText,
              QStringLiteral("Nicht alle Nachrichten konnten gespeichert werden; sie bleiben auf dem Server. "
                             "Auf dem Datenträger ist nicht genug Platz frei."));
    EXPECT_EQ(maildirCount(srv, user), 1) << "deleted on the server though not stored";

    // Room again.
    disk.release();
    ASSERT_TRUE(runAll());
    EXPECT_EQ(state.Rows()[0].StateText, QStringLiteral("Empfang beendet"));
    const QList<QByteArray> texts = folderTexts(inbox);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0] == earlier);
    EXPECT_TRUE(withoutReceivedLine(texts[1]) == big) << "the message was not filed byte for byte";
    EXPECT_EQ(maildirCount(srv, user), 0);
}

// A leave-on-server run whose connection drops in the middle of a pipelined window: the messages it
// asked for and never read are not taken for fetched, so the next run brings every one of them.
TEST_F(ReceiveRun, DroppedConnectionLeavesNoMessageSkipped)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    std::map<QByteArray, int> expect;
    for (int i = 1; i <= 12; ++i) {
        const QByteArray m = sampleMail(user, i);
        ASSERT_TRUE(TestServers::putMessage(user, m));
        ++expect[m];
    }
    QProcess relay;
    relay.start(QStringLiteral("/usr/bin/python3"), {QDir::cleanPath(QStringLiteral(TOLVAR_TEST_DATA "/../../servers/cutrelay.py")),
                                                    srv->address, QStringLiteral("110")});
    ASSERT_TRUE(relay.waitForStarted(scaledMs(5000)));
    QElapsedTimer started;
    started.start();
    while (!relay.canReadLine() && started.elapsed() < scaledMs(10000))
        relay.waitForReadyRead(scaledMs(100));
    const QList<QByteArray> where = relay.readLine().trimmed().split(' ');
    if (where.size() != 2)
        GTEST_SKIP() << "the relay needs port 110 on a loopback address: " << relay.readAllStandardError().constData();
    TKonto cut = account("Behalten", user, true);
    cut.HostPop3 = QString::fromLatin1(where[0]);
    cut.HostPop3Port = QString::fromLatin1(where[1]);
    Konten = {cut};
    ASSERT_TRUE(runAll());
    const int firstRun = int(folderTexts(GetFolderFilePath(NodeInbox)).size());
    EXPECT_LT(firstRun, 12) << "the relay cut the first run short";
    EXPECT_GT(firstRun, 0) << "the first run went through the relay: " << state.Rows()[0].StateText.toStdString();
    finishProcess(relay, {}, 5000);

    Konten = {account("Behalten", user, true)};
    ASSERT_TRUE(runAll());
    std::map<QByteArray, int> inbox;
    for (const QByteArray &t : folderTexts(GetFolderFilePath(NodeInbox)))
        ++inbox[withoutReceivedLine(t)];
    EXPECT_TRUE(inbox == expect) << inbox.size() << " distinct of 12 after the second run";
}

// A server rule deletes its messages without a download, in both modes, while batches smaller than a
// window are filed and their DELEs sent between windows whose headers were asked for ahead.
TEST_F(ReceiveRun, ServerRuleDeletesAcrossWindowsAndBatches)
{
    SERVERS_OR_SKIP();
    const QString deleting = TestServers::reserveUser();
    const QString keeping = TestServers::reserveUser();
    ASSERT_FALSE(deleting.isEmpty() || keeping.isEmpty());
    std::map<QByteArray, int> expect;
    for (const QString &user : {deleting, keeping}) {
        for (int i = 1; i <= 300; ++i) {
            QByteArray m = sampleMail(user, i);
            if (i % 5 == 0)
                m.replace("Subject: ", "Subject: Werbung ");
            else
                ++expect[m];
            ASSERT_TRUE(TestServers::putMessage(user, m));
        }
    }
    Konten = {account("Loeschen", deleting, false), account("Behalten", keeping, true)};
    TRules rule;
    rule.Kind = 2;
    rule.Text = QStringLiteral("Werbung");
    rule.Action = 4;
    rule.RecordNo = 1;
    HRules->Rules.push_back(rule);
    HRules->HasServerRules = true;
    // More batches in filing than the run lets wait: it settles some between every two windows.
    SetReceiveBatchLimits(10, 24 << 20);
    const bool ended = runAll();
    SetReceiveBatchLimits(500, 24 << 20);
    ASSERT_TRUE(ended);

    std::map<QByteArray, int> inbox;
    for (const QByteArray &t : folderTexts(GetFolderFilePath(NodeInbox)))
        ++inbox[withoutReceivedLine(t)];
    EXPECT_TRUE(inbox == expect) << inbox.size() << " distinct texts in the inbox";
    for (const TReceiptRow &row : state.Rows())
        EXPECT_EQ(row.Image, 1) << row.StateText.toStdString();
    EXPECT_EQ(maildirCount(srv, deleting), 0) << "stored ones and the rule's deleted";
    EXPECT_EQ(maildirCount(srv, keeping), 240) << "only the rule's deleted";
    QFile ids(GetMailRootFolder() + "Behalten.ids");
    ASSERT_TRUE(ids.open(QIODevice::ReadOnly));
    EXPECT_EQ(ids.readAll().count("\r\n"), 240);
    const QStringList log = filterLogLines();
    EXPECT_EQ(countMatching(log, QStringLiteral("^\\S+ \\S+ (Loeschen|Behalten) +Regel 1 TEXT IN:Betreff INHALT:Werbung "
                                                "AKTION:Auf Server l\u00f6schen $")),
              120)
        << log.join(QLatin1Char('\n')).left(2000).toStdString();

    ASSERT_TRUE(runAll());
    EXPECT_EQ(folderTexts(GetFolderFilePath(NodeInbox)).size(), 480);
    EXPECT_EQ(maildirCount(srv, keeping), 240);
}

// A wrong password and an empty mailbox: rows and codes once each, the failure on the error page.
// The rules dialog saves while a long run files: the engine reloads the list each time (as it does
// before the next filing of a sent message), and the run's matches still take their rules from one whole
// list. Every message lands once, each where the rule that stays in every list puts it.
TEST_F(ReceiveRun, RulesSavedAgainAndAgainDuringARunFileEveryMessageWhereItsRuleSays)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    std::map<QByteArray, int> expectInbox, expectKunden;
    for (int i = 1; i <= 400; ++i) {
        const QByteArray m = sampleMail(user, i);
        ASSERT_TRUE(TestServers::putMessage(user, m));
        ++(i % 10 == 3 ? expectKunden : expectInbox)[m];
    }
    Konten = {account("Loeschen", user, false)};
    TRules kunde;
    kunde.Kind = 2;
    kunde.Text = QStringLiteral("Kunde");
    kunde.Action = 1;
    kunde.FolderName = kunde.FolderFile = QStringLiteral("Kunden");
    QString error;
    ASSERT_TRUE(StoreRule(0, kunde, &error)) << error.toStdString();
    HRules->LoadRules(false, true);
    ASSERT_EQ(HRules->Rules.size(), 1u);

    // Rules that match nothing come and go in front of it, so that the list changes length and order; a
    // match read from another list than the one it was made in would file into their folder.
    TTreeNode *andere = addNode(NodeLocalFolders, "Andere");
    int saves = 0;
    QTimer saver;
    saver.setInterval(0);
    QObject::connect(&saver, &QTimer::timeout, [&] {
        TRules other;
        other.Kind = 1;
        other.Text = QStringLiteral("niemand-%1@nirgends.test").arg(saves);
        other.Action = 1;
        other.FolderName = other.FolderFile = QStringLiteral("Andere");
        if (saves % 3 == 2)
            DeleteRuleRecords({1, 2});
        else
            StoreRule(0, other, nullptr);
        if (saves % 3 == 1)
            WriteRuleOrder({3, 2, 1});
        HRules->LoadRules(false, true);
        ++saves;
    });
    SetReceiveBatchLimits(10, 24 << 20); // many batches: the run files while the saves go on
    saver.start();
    const bool ended = runAll();
    saver.stop();
    SetReceiveBatchLimits(500, 24 << 20);
    ASSERT_TRUE(ended);
    EXPECT_GT(saves, 10) << "the rules were saved during the run";

    std::map<QByteArray, int> inbox, inKunden;
    for (const QByteArray &t : folderTexts(GetFolderFilePath(NodeInbox)))
        ++inbox[withoutReceivedLine(t)];
    for (const QByteArray &t : folderTexts(GetFolderFilePath(kunden)))
        ++inKunden[withoutReceivedLine(t)];
    EXPECT_TRUE(inbox == expectInbox) << inbox.size() << " distinct texts in the inbox";
    EXPECT_TRUE(inKunden == expectKunden) << inKunden.size() << " distinct texts in Kunden";
    EXPECT_TRUE(folderTexts(GetFolderFilePath(andere)).isEmpty());
    EXPECT_EQ(maildirCount(srv, user), 0);
}

TEST_F(ReceiveRun, WrongPasswordAndEmptyAccountReportOnce)
{
    SERVERS_OR_SKIP();
    const QString empty = TestServers::reserveUser();
    const QString refused = TestServers::reserveUser();
    ASSERT_TRUE(TestServers::putMessage(refused, sampleMail(refused, 1)));
    Konten = {account("Falsch", refused, false, QStringLiteral("falsches-passwort")), account("Leer", empty, false)};
    setRecords();

    // The workers' codes, seen by a bare window.
    std::vector<std::pair<int, int>> states;
    std::vector<TSendReceiptRecord> last(2);
    const Platform::WindowHandle receipt = Platform::registerWindow(nullptr, [&](const Platform::Message &m) {
        if (const auto *r = m.payload<TSendReceiptRecord>()) {
            states.emplace_back(int(m.wParam), r->Row);
            if (r->Row >= 0)
                last[size_t(r->Row)] = *r;
        }
        return Platform::MessageResult(0);
    });
    StartReceiveRun(receipt, window, SendReceiptRecords, &tree);
    ASSERT_TRUE(waitScaled([&] {
        return states.size() >= 6 && ReceiveThreadsRunning.load() == 0;
    }, 30000)) << [&] {
        std::string seen;
        for (const auto &s : states)
            seen += std::to_string(s.first) + "/" + std::to_string(s.second) + " ";
        return seen;
    }();
    waitScaled([] { return false; }, 300);
    Platform::unregisterWindow(receipt);

    auto count = [&](int code, int row) { return std::count(states.begin(), states.end(), std::pair(code, row)); };
    EXPECT_EQ(count(630, 0), 1);
    EXPECT_EQ(count(634, 0), 1);
    EXPECT_EQ(count(632, 0), 0) << "no counting without a login";
    EXPECT_EQ(count(630, 1), 1);
    EXPECT_EQ(count(632, 1), 1);
    EXPECT_EQ(count(633, 1), 1);
    EXPECT_EQ(count(631, -1), 1);
    EXPECT_EQ(states.size(), 6u);
    EXPECT_TRUE(last[0].ErrorText.startsWith(refused + QStringLiteral(": "))) << last[0].ErrorText.toStdString();
    EXPECT_GT(last[0].ErrorText.size(), refused.size() + 2);
    EXPECT_EQ(last[1].Total, 0);
    EXPECT_EQ(maildirCount(srv, refused), 1) << "nothing deleted";

    // The same through the window's logic: the error row, a window kept open 20 s, the end once.
    ASSERT_TRUE(runAll());
    ASSERT_EQ(state.Rows().size(), 2u);
    EXPECT_EQ(state.Rows()[0].Image, 2);
    EXPECT_EQ(state.Rows()[0].CountText, QString());
    EXPECT_EQ(state.Rows()[0].StateText, last[0].ErrorText);
    EXPECT_EQ(state.Rows()[1].CountText, QStringLiteral("0"));
    EXPECT_EQ(state.CloseInterval(), 20000);
    EXPECT_EQ(countOf(515, 0), 1);
    EXPECT_EQ(countOf(133, 0), 1);
    EXPECT_EQ(countOf(640, 1), 2) << "one for the failed account, one at the end";
}

// A POP3 account saved with STLS on a port of implicit TLS: the run finds that out from the server's
// silence, takes the mail over TLS, and the account keeps implicit TLS in the table and in its file.
TEST_F(ReceiveRun, StlsAccountOnAnImplicitTlsPortReceivesAndKeepsTheKind)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    const QByteArray m = sampleMail(user, 1);
    ASSERT_TRUE(TestServers::putMessage(user, m));
    TKonto k = account("Stumm", user, false);
    k.HostPop3Port = QString::number(srv->pop3sAlt);
    k.DoTLS_POP = true;
    k.TLSModeIn = kTlsModeStartTls;
    Konten = {k};
    ASSERT_TRUE(SaveAccountsXML());
    ASSERT_TRUE(runAll());
    ASSERT_EQ(state.Rows().size(), 1u);
    EXPECT_EQ(state.Rows()[0].StateText, QStringLiteral("Empfang beendet"));
    const QList<QByteArray> inbox = folderTexts(GetFolderFilePath(NodeInbox));
    ASSERT_EQ(inbox.size(), 1);
    EXPECT_EQ(withoutReceivedLine(inbox[0]), m);
    ASSERT_TRUE(waitScaled([] {
        QCoreApplication::processEvents();
        return Konten[0].TLSModeIn == kTlsModeImplicit;
    }, 5000, QStringLiteral("the account to keep implicit TLS")));
    Konten.clear();
    LoadAccountsXML();
    ASSERT_EQ(Konten.size(), 1u);
    EXPECT_EQ(Konten[0].TLSModeIn, kTlsModeImplicit);
    EXPECT_EQ(Konten[0].HostPop3Port, QString::number(srv->pop3sAlt));
}

// A POP3 server whose certificate no CA signed (Dovecot asked for a name that shows its self-signed
// one): the run fails with the refused certificate and hands it on for the question; with the account
// trusting exactly that certificate, the next run takes the mail.
TEST_F(ReceiveRun, SelfSignedServerIsReachedOnlyWithItsCertificateTrusted)
{
    SERVERS_OR_SKIP();
    const QString host = srv->selfSignedNames.filter(QStringLiteral("pop.")).value(0);
    ASSERT_FALSE(host.isEmpty());
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-fingerprint"),
                                              QStringLiteral("-sha256"), QStringLiteral("-in"), srv->selfSignedPem});
    ASSERT_TRUE(finishProcess(openssl, QStringLiteral("openssl x509")));
    const QString fingerprint = QString::fromLatin1(openssl.readAllStandardOutput()).trimmed().section(u'=', 1);
    ASSERT_EQ(fingerprint.size(), 32 * 3 - 1);
    Platform::NetStream::setHostAliases({{host, srv->address}});
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    const QByteArray m = sampleMail(user, 2);
    ASSERT_TRUE(TestServers::putMessage(user, m));
    TKonto k = account("Eigen", user, false);
    k.HostPop3 = host;
    k.HostPop3Port = QString::number(srv->pop3s);
    k.DoTLS_POP = true;
    k.TLSModeIn = kTlsModeImplicit;
    Konten = {k};

    // Refused with implicit TLS and after STLS: the row names the refusal in German with OpenSSL's
    // reason quoted, never the server's go-ahead for STLS.
    for (const bool stls : {false, true}) {
        SCOPED_TRACE(stls ? "STLS" : "implicit TLS");
        Konten[0].HostPop3Port = stls ? QStringLiteral("110") : QString::number(srv->pop3s);
        Konten[0].TLSModeIn = stls ? kTlsModeStartTls : kTlsModeImplicit;
        TSendReceiptRecord failed;
        bool ended = false;
        const Platform::WindowHandle watcher = Platform::registerWindow(nullptr, [&](const Platform::Message &msg) {
            if (const auto *r = msg.payload<TSendReceiptRecord>()) {
                if (msg.wParam == kReceiptFailed)
                    failed = *r;
                ended = ended || msg.wParam == kReceiptAllStarted;
            }
            return Platform::MessageResult(0);
        });
        setRecords();
        StartReceiveRun(watcher, window, SendReceiptRecords, &tree);
        const bool done = waitScaled([&] { return ended && ReceiveThreadsRunning.load() == 0; }, 30000, QStringLiteral("the run to end"));
        Platform::unregisterWindow(watcher);
        ASSERT_TRUE(done);
        EXPECT_EQ(failed.ErrorText.section(u'\n', 0, 0),
                  user + QStringLiteral(": Das Zertifikat des Servers \"%1\" wurde abgelehnt. OpenSSL meldet: \"self-signed certificate\"")
                             .arg(host));
        EXPECT_EQ(failed.CertificateFingerprint, fingerprint);
        EXPECT_TRUE(failed.Certificate.contains(QStringLiteral("SHA-256-Fingerabdruck: ") + fingerprint)) << failed.Certificate.toStdString();
        EXPECT_EQ(maildirCount(srv, user), 1);
    }
    Konten[0].HostPop3Port = QString::number(srv->pop3s);
    Konten[0].TLSModeIn = kTlsModeImplicit;

    Konten[0].TrustedCertificates = fingerprint;
    ASSERT_TRUE(runAll());
    const QList<QByteArray> inbox = folderTexts(GetFolderFilePath(NodeInbox));
    ASSERT_EQ(inbox.size(), 1);
    EXPECT_EQ(withoutReceivedLine(inbox[0]), m);
    EXPECT_EQ(maildirCount(srv, user), 0);
    Platform::NetStream::setHostAliases({});
}

// The account's protocol log: every line the client sent or received carries its time.
TEST_F(ReceiveRun, ProtocolLogLinesCarryTheirTime)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    ASSERT_TRUE(TestServers::putMessage(user, sampleMail(user, 1)));
    TKonto k = account("Protokoll", user, false);
    k.DoProtocol = true;
    Konten = {k};
    ASSERT_TRUE(runAll());
    QFile log(GetMailRootFolder() + "Protokoll.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    static const QRegularExpression stamped("^(Recv|Sent) \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d: ");
    int lines = 0;
    for (const QByteArray &line : log.readAll().split('\n')) {
        if (!line.startsWith("Recv") && !line.startsWith("Sent"))
            continue;
        ++lines;
        EXPECT_TRUE(stamped.match(QString::fromLatin1(line)).hasMatch()) << line.constData();
    }
    EXPECT_GE(lines, 6) << "USER, PASS, STAT, RETR, DELE, QUIT and their answers";
}

// An account name that an accounts file brought in unchecked ("../../escape"): its log is written in
// the mail folder all the same, and no file of it lands beside or above the folder.
TEST_F(ReceiveRun, HostileAccountNameKeepsItsFilesInTheMailFolder)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    ASSERT_TRUE(TestServers::putMessage(user, sampleMail(user, 1)));
    const QString name = QStringLiteral("../../escape");
    TKonto k = account(name, user, true);
    k.DoProtocol = true;
    Konten = {k};
    ASSERT_TRUE(runAll());
    const QDir root(GetMailRootFolder());
    for (const QString &file : {QStringLiteral("escape.log"), QStringLiteral("escape.ids")}) {
        EXPECT_FALSE(QFileInfo::exists(root.absoluteFilePath(QStringLiteral("../") + file))) << file.toStdString();
        EXPECT_FALSE(QFileInfo::exists(root.absoluteFilePath(QStringLiteral("../../") + file))) << file.toStdString();
    }
    const QStringList inside = root.entryList({QStringLiteral("*escape.log")}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(inside.size(), 1) << inside.join(u' ').toStdString();
    EXPECT_EQ(folderTexts(GetFolderFilePath(NodeInbox)).size(), 1);
}

// A message listed by the blacklist: the mark goes into its Subject field, the score line above the
// received line; an unlisted one stays as it was.
TEST_F(ReceiveRun, BlacklistedMessageIsMarked)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    const QByteArray listed = "Received: from mx.example ([" + srv->dnsListedIp.toLatin1() + "]) by tolvar.test\r\n"
                              "From: werbung@example.de\r\nSubject: Angebot\r\n Teil zwei\r\n\r\nSubject: im Text\r\n";
    const QByteArray clean = "Received: from mx.example ([192.0.2.7]) by tolvar.test\r\nSubject: Hallo\r\n\r\nText\r\n";
    ASSERT_TRUE(TestServers::putMessage(user, listed));
    ASSERT_TRUE(TestServers::putMessage(user, clean));
    Platform::IniFile ini(dir.path() + "/Options9.ini");
    ini.writeBool("SPAM Spam", "Check", true);
    ini.writeString("SPAM Spam", "DNSBLACKLIST", srv->dnsZone);
    ini.writeInteger("SPAM Spam", "TimeOut", 10);
    Platform::IniFile *savedIni = OptionsIni;
    OptionsIni = &ini;
    SetDnsblServer(srv->address, srv->dns);
    Konten = {account("Spam", user, false)};
    const bool ended = runAll();
    OptionsIni = savedIni;
    SetDnsblServer(QString(), 0);
    ASSERT_TRUE(ended);

    const QList<QByteArray> texts = folderTexts(GetFolderFilePath(NodeInbox));
    ASSERT_EQ(texts.size(), 2);
    const QByteArray &marked = texts[0].contains("Angebot") ? texts[0] : texts[1];
    const QByteArray &other = texts[0].contains("Angebot") ? texts[1] : texts[0];
    const QByteArray expectedStart = listed.left(listed.indexOf("Subject:")) + "Subject: [SPAM] Angebot\r\n Teil zwei\r\n"
        + "X-TOLVAR-SPAM: ";
    EXPECT_TRUE(marked.startsWith(expectedStart)) << marked.constData();
    const QByteArray spamLine = marked.mid(expectedStart.size() - 15, marked.indexOf("\r\n", expectedStart.size()) - expectedStart.size() + 15);
    EXPECT_TRUE(spamLine.endsWith(' ' + srv->dnsListedIp.toLatin1() + ' ' + srv->dnsZone.toLatin1())) << spamLine.constData();
    EXPECT_TRUE(marked.endsWith("\r\n\r\nSubject: im Text\r\n")) << "the body is not touched";
    EXPECT_EQ(withoutReceivedLine(marked).indexOf("X-TOLVAR-SPAM"), marked.indexOf("X-TOLVAR-SPAM"));
    EXPECT_EQ(withoutReceivedLine(other), clean);
}

// A run killed at random points, then a normal run: every message is on the server or in the folder,
// and duplicates come only from the batches in flight at the kills.
TEST_F(ReceiveRun, KilledRunsLoseNothing)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    QRandomGenerator random(1903);
    QList<QByteArray> originals;
    auto putSet = [&] {
        for (int n = 0; n < 40; ++n) {
            const int i = int(originals.size()) + 1;
            QByteArray m = sampleMail(user, i);
            const int lines = 200 + int(random.bounded(2000));
            // Every third line starts with a dot: the server doubles it, and reads in blocks must
            // undo that wherever a block ends.
            for (int k = 0; k < lines; ++k)
                m += (k % 3 ? "Fuelltext " : ".Punkt ") + QByteArray::number(i) + ' ' + QByteArray::number(k)
                    + " abcdefghijklmnopqrstuvwxyz\r\n";
            originals << m;
            ASSERT_TRUE(TestServers::putMessage(user, m));
        }
    };
    // One run of the account in a child process: this test program, the child test below.
    auto runChild = [&](int killAfterMs) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TOLVAR_RECEIVE_CHILD", QStringList{dir.path(), user, srv->address, srv->password}.join('|'));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ReceiveRunChild.OneRun"});
        EXPECT_TRUE(child.waitForStarted());
        if (killAfterMs >= 0 && !child.waitForFinished(killAfterMs)) {
            child.kill();
            child.waitForFinished();
            return true;
        }
        finishProcess(child, {}, 60000);
        return false;
    };
    // A whole run, not killed, gives the time scale of the kills.
    putSet();
    QElapsedTimer timer;
    timer.start();
    ASSERT_FALSE(runChild(-1));
    const int fullMs = int(qMax<qint64>(timer.elapsed(), 50));
    // Twenty runs cut off (a run that ends before its kill does not count), then a normal run.
    // A run that ended before its kill halves the scale: the first run's time on a loaded machine can be
    // far above the later ones'.
    int kills = 0;
    int scaleMs = fullMs;
    for (int attempt = 0; kills < 20 && attempt < 80; ++attempt) {
        if (maildirCount(srv, user) == 0)
            putSet();
        if (runChild(int(random.bounded(scaleMs))))
            ++kills;
        else
            scaleMs = qMax(scaleMs / 2, 50);
    }
    EXPECT_FALSE(runChild(-1));
    EXPECT_EQ(kills, 20);

    EXPECT_EQ(maildirCount(srv, user), 0) << "the last run took everything";
    std::map<QByteArray, int> filed;
    for (const QByteArray &t : folderTexts(GetFolderFilePath(NodeInbox)))
        ++filed[withoutReceivedLine(t)];
    int duplicates = 0;
    for (const QByteArray &m : originals) {
        EXPECT_GE(filed[m], 1) << "lost: " << m.left(200).constData();
        duplicates += qMax(0, filed[m] - 1);
    }
    EXPECT_EQ(filed.size(), size_t(originals.size())) << "nothing else in the folder";
    // A kill can catch the batch being downloaded and the (at most three) batches of 10 being filed.
    EXPECT_LE(duplicates, kills * 4 * 10) << duplicates << " duplicates after " << kills << " kills";
}

// The Message-IDs of a folder file's records, one a line, as Python's email parser reads them.
QList<QByteArray> messageIdsByPython(const QString &folderFile)
{
    static const char script[] = R"(
import struct, sys
from email.parser import BytesParser
data = open(sys.argv[1], 'rb').read()
pos = 0
while pos + 60 <= len(data) and data[pos + 5:pos + 20] == b'\r\nBrisel----<\r\n':
    n = struct.unpack('<i', data[pos + 1:pos + 5])[0]
    msg = BytesParser().parsebytes(data[pos + 45:pos + 45 + n], headersonly=True)
    print(msg['Message-ID'])
    pos += 60 + n
if pos != len(data):
    print('damaged record at', pos)
)";
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), folderFile});
    if (!py.waitForFinished(scaledMs(60000)) || py.exitCode() != 0)
        return {"python failed: " + py.readAllStandardError()};
    return py.readAllStandardOutput().trimmed().split('\n');
}

// Thirty runs killed at random times while at least 2,000 messages come in, then a clean run: every message
// is filed once, whether the account deletes its mail on the server or leaves it there.
TEST_F(ReceiveRun, KilledRunsFileEveryMessageOnce)
{
    SERVERS_OR_SKIP();
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "leave on server" : "delete on server");
        const QString user = TestServers::reserveUser();
        ASSERT_FALSE(user.isEmpty());
        const QString inbox = GetFolderFilePath(NodeInbox);
        const QDir root(GetMailRootFolder());
        for (const QString &f : root.entryList({QFileInfo(inbox).completeBaseName() + u'*'}, QDir::Files))
            QFile::remove(root.filePath(f));
        QDir(GetSpoolFolder()).removeRecursively();
        QRandomGenerator random(leave ? 77 : 44);
        int put = 0;
        int fullMs = 3000; // the time of the last run that ended before its kill
        auto putSet = [&] {
            for (int n = 0; n < 200; ++n) {
                QByteArray m = sampleMail(user, ++put);
                const int lines = 20 + int(random.bounded(300));
                for (int k = 0; k < lines; ++k)
                    m += (k % 3 ? "Fuelltext " : ".Punkt ") + QByteArray::number(put) + ' ' + QByteArray::number(k)
                        + "\r\n";
                ASSERT_TRUE(TestServers::putMessage(user, m));
            }
        };
        auto runChild = [&](int killAfterMs) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("TOLVAR_RECEIVE_CHILD", QStringList{dir.path(), user, srv->address, srv->password,
                                                           leave ? "1" : "0"}.join('|'));
            child.setProcessEnvironment(env);
            QElapsedTimer timer;
            timer.start();
            child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ReceiveRunChild.OneRun"});
            EXPECT_TRUE(child.waitForStarted());
            if (killAfterMs >= 0 && !child.waitForFinished(killAfterMs)) {
                child.kill();
                child.waitForFinished();
                return true;
            }
            finishProcess(child, {}, 120000);
            fullMs = qMax(int(timer.elapsed()), 100);
            return false;
        };
        // A run that ends before its kill has taken everything there was: the next set goes in, and
        // the kills fall into the middle half of the time such a run took (start-up included), so they
        // keep catching runs however fast receiving is.
        putSet();
        int kills = 0;
        for (int attempt = 0; kills < 30 && attempt < 150; ++attempt) {
            if (runChild(fullMs / 4 + int(random.bounded(qMax(fullMs / 2, 1))))) {
                ++kills;
                continue;
            }
            // A fast machine ends many runs before their kill: more mail makes the runs longer, until
            // thirty kills have landed.
            if (put >= 6000)
                break;
            putSet();
        }
        while (put < 2000)
            putSet();
        EXPECT_FALSE(runChild(-1));
        EXPECT_EQ(kills, 30);
        if (!leave) {
            EXPECT_EQ(maildirCount(srv, user), 0) << "the last run took everything";
        }

        std::map<QByteArray, int> filed;
        for (const QByteArray &id : messageIdsByPython(inbox))
            ++filed[id];
        int duplicates = 0, lost = 0;
        for (int i = 1; i <= put; ++i) {
            const int n = filed["<" + user.toLatin1() + '-' + QByteArray::number(i) + "@tolvar.test>"];
            lost += n == 0;
            duplicates += qMax(0, n - 1);
        }
        EXPECT_EQ(lost, 0);
        EXPECT_EQ(duplicates, 0) << "after " << kills << " kills";
        EXPECT_EQ(filed.size(), size_t(put)) << "nothing else in the folder";
        const QStringList left = QDir(GetSpoolFolder()).entryList(QDir::Files);
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    }
}

// The child of the killed-run tests: the start-up recovery, then one run of the account.
TEST(ReceiveRunChild, OneRun)
{
    const QStringList args = qEnvironmentVariable("TOLVAR_RECEIVE_CHILD").split('|');
    if (args.size() != 4 && args.size() != 5)
        GTEST_SKIP() << "started by the killed-run tests only";
    UserBaseFolder = args[0] + u'/';
    UserFolderName = QStringLiteral("Mails");
    TestServers::servers();
    TFolderTree tree;
    TTreeNode *top = tree.addTop(QStringLiteral("lokale Ordner"));
    auto add = [&](const QString &name) {
        TTreeNode *node = top->addChild(name);
        TOrdnerData *data = NewOrdnerData();
        data->sFileName = data->sOrgText = name;
        node->setData(data);
        return node;
    };
    NodeLocalFolders = top;
    NodeInbox = add(QStringLiteral("Posteingang"));
    NodeDeleted = add(QString::fromUtf8("gelöschte Mails"));
    NodeSent = add(QStringLiteral("gesendete Mails"));
    States = TStates();
    SetReceiveBatchLimits(10, 1 << 30);

    SettleSpoolFolder();
    QStringList left;
    const QDir spool(GetSpoolFolder());
    for (const QString &f : spool.entryList({"REC.*.EML"}, QDir::Files, QDir::Name))
        left << spool.filePath(f);
    StoreSpoolFilesNow(left, &tree, false);

    TKonto k;
    k.AccountName = QStringLiteral("Konto");
    k.HostPop3 = args[2];
    k.HostPop3Port = QStringLiteral("110");
    k.Username = args[1];
    k.Password = args[3];
    k.LeaveOnServer = args.value(4) == QLatin1String("1");
    Konten = {k};
    TSendReceiptRecord record;
    record.AccountName = k.AccountName;
    record.AccountIndex = 0;
    TReceiptRunState state(0);
    const Platform::WindowHandle receipt = Platform::registerWindow(nullptr, [&](const Platform::Message &m) {
        if (const auto *r = m.payload<TSendReceiptRecord>())
            state.Apply(int(m.wParam), *r);
        return Platform::MessageResult(1);
    });
    StartReceiveRun(receipt, 0, {record}, &tree);
    ASSERT_TRUE(waitScaled([&] { return state.Ended(); }, 60000));
    EXPECT_EQ(state.Rows().at(0).Image, 1) << state.Rows().at(0).StateText.toStdString();
    EXPECT_TRUE(waitScaled([] { return ReceiveThreadsRunning.load() == 0; }, 60000));
    Platform::unregisterWindow(receipt);
    FreeFolderIndex(OrdnerDataOf(NodeInbox));
}

} // namespace
