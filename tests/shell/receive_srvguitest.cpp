// "Alle empfangen" and receiving one account against the test Dovecot: which accounts a run takes,
// the receive window's rows, every message filed once, and the restart of the automatic receive
// when the window has closed.
#include "support/TestTime.h"
#include "transport/ServerTestUtil.h"
#include "store/StoreTestTree.h"

#include "core/UnitStates.h"
#include "shell/actions/ReceiveSend.h"
#include "transport/HRules.h"
#include "transport/receive/ReceiveRun.h"
#include "transport/receive/TfmMainReceiptWindow.h"
#include "store/SpoolStore.h"
#include "transport/imap/IMAPSettings.h"

#include <QTreeWidget>

namespace {

class Receive : public StoreTestTree
{
protected:
    void SetUp() override
    {
        StoreTestTree::SetUp();
        // The window registered before is given up first, because its handle is overwritten on the
        // next line.
        Platform::unregisterWindow(window);
        window = Platform::registerWindow(
            nullptr,
            [this](const Platform::Message &m) -> Platform::MessageResult {
                if (m.id == Platform::WM_MAINCOMMAND)
                    codes.push_back(int(m.wParam));
                return 0;
            },
            QStringLiteral("TfmBrisel"));
        // Stays null when there is no test server; the record test works without one. The extra CA
        // file lets TLS accept the server's certificate, and TearDown takes it back with an empty
        // path.
        srv = TestServers::servers();
        if (srv)
            Platform::NetStream::setExtraCaFile(srv->caFile);
        States = TStates();
        HRules = std::make_unique<THRules>();
        RulesChanged = false;
    }
    void TearDown() override
    {
        // The receive window goes before the rules and accounts are cleared. Deleting a null
        // pointer is harmless, so tests that open no window need no special case.
        delete fmMainReceiptWindow;
        HRules.reset();
        Konten.clear();
        SendReceiptRecords.clear();
        Platform::NetStream::setExtraCaFile(QString());
        StoreTestTree::TearDown();
    }
    TKonto pop3(const QString &name, const QString &user, bool include)
    {
        TKonto k;
        k.AccountName = name;
        k.HostPop3 = srv ? srv->address : QStringLiteral("127.0.0.1");
        k.HostPop3Port = QStringLiteral("110");
        k.Username = user;
        k.Password = srv ? srv->password : QStringLiteral("x");
        k.Include = include;
        return k;
    }
    // Starts from a POP3 account and changes the server type, so the port stays 110. That is
    // enough for collecting records, which makes no connection. Without withNode the account has
    // no folder in the tree.
    TKonto imap(const QString &name, bool include, bool withNode)
    {
        TKonto k = pop3(name, name, include);
        k.ServerType = 1;
        if (withNode) {
            TTreeNode *root = addNode(nullptr, name);
            OrdnerDataOf(root)->bImap = true;
            TTreeNode *inbox = addNode(root, QStringLiteral("INBOX"));
            OrdnerDataOf(inbox)->bImap = true;
        }
        return k;
    }
    bool waitForRunEnd()
    {
        // An ended window state is not enough: the spool threads must also have finished before
        // the inbox is counted. The null check matters while no window exists yet.
        return waitScaled([] { return fmMainReceiptWindow && fmMainReceiptWindow->state().Ended(); }, 60000)
            && waitScaled([] { return SpoolThreadRunning.load() == 0; }, 10000);
    }
    static QStringList rows()
    {
        QStringList out;
        for (int i = 0; i < fmMainReceiptWindow->AdvLVReceipt->topLevelItemCount(); ++i)
            out << fmMainReceiptWindow->AdvLVReceipt->topLevelItem(i)->text(0);
        return out;
    }
    const TestServers::Info *srv = nullptr;
    std::vector<int> codes;
};

// User and number make each Message-ID unique, for example road-anna-2 for user anna and message
// 2, so a message filed twice can be recognised.
QByteArray sample(const QString &user, int i)
{
    return "From: Anna <anna@tolvar.test>\r\nTo: " + user.toLatin1() + "@tolvar.test\r\nSubject: Weg " + QByteArray::number(i)
        + "\r\nMessage-ID: <road-" + user.toLatin1() + '-' + QByteArray::number(i) + "@tolvar.test>\r\n\r\nText\r\n";
}

} // namespace

TEST_F(Receive, RecordsTakeIncludedAccountsPop3FirstAndLeaveTheSelectedImapAccount)
{
    // Only Imap1 and Pop1 qualify. Pop2 and Imap4 are not included, Imap2 has no folder node,
    // Imap3 is the selected one, and Pop3 loses its password below.
    Konten = {imap(QStringLiteral("Imap1"), true, true), pop3(QStringLiteral("Pop1"), QStringLiteral("a"), true),
              pop3(QStringLiteral("Pop2"), QStringLiteral("b"), false), imap(QStringLiteral("Imap2"), true, false),
              imap(QStringLiteral("Imap3"), true, true), imap(QStringLiteral("Imap4"), false, true),
              pop3(QStringLiteral("Pop3"), QStringLiteral("c"), true)};
    Konten[6].Password.clear(); // the question is cancelled: left out
    // The braced list is evaluated from left to right, so the last three top nodes are Imap1,
    // Imap3 and Imap4; the second from the end is Imap3.
    TTreeNode *selectedImap3 = tree.topItem(tree.topCount() - 2)->getFirstChild();
    ASSERT_EQ(GetAccountNameOfNode(selectedImap3), QStringLiteral("Imap3"));
    ASSERT_TRUE(CollectReceiveRecords(selectedImap3));
    std::vector<std::tuple<int, QString, int, int>> got;
    for (const TSendReceiptRecord &r : SendReceiptRecords)
        got.emplace_back(r.Row, r.AccountName, r.AccountIndex, r.ServerType);
    // Row counts the records taken, while the account index points into Konten: Pop1 gets row 0
    // with index 1, Imap1 row 1 with index 0.
    const std::vector<std::tuple<int, QString, int, int>> want = {{0, "Pop1", 1, 0}, {1, "Imap1", 0, 1}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(services->callsOf(QStringLiteral("askAccountPassword")).size(), 1);

    // Nothing to take but the selected folder's own account.
    Konten = {imap(QStringLiteral("Allein"), true, true)};
    // False goes together with an emptied list, so the two records of the first call must not
    // linger.
    EXPECT_FALSE(CollectReceiveRecords(tree.topItem(tree.topCount() - 1)->getFirstChild()));
    EXPECT_TRUE(SendReceiptRecords.empty());
}

TEST_F(Receive, AllAccountsThenOneAccountFileEveryMessageOnce)
{
    SERVERS_OR_SKIP();
    const QString in = TestServers::reserveUser(), out = TestServers::reserveUser();
    ASSERT_FALSE(in.isEmpty() || out.isEmpty());
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(TestServers::putMessage(in, sample(in, i)));
    for (int i = 1; i <= 2; ++i)
        ASSERT_TRUE(TestServers::putMessage(out, sample(out, i)));
    // Verein is not included, so the run over all accounts passes it by; only the call by name
    // fetches its messages.
    Konten = {pop3(QStringLiteral("Privat"), in, true), pop3(QStringLiteral("Verein"), out, false)};

    MAIN_RECEIVE(window, nullptr, 0, QString());
    ASSERT_NE(fmMainReceiptWindow, nullptr);
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(rows(), QStringList{QStringLiteral("Privat")});
    EXPECT_EQ(records(NodeInbox).size(), 3u);
    // The window closes after the run; the automatic receive is restarted then (639).
    ASSERT_TRUE(waitScaled([this] { return std::count(codes.begin(), codes.end(), 639) == 1; }, 10000));

    // Mode 2 takes the named account. The wait for 639 above comes first, since waitForRunEnd
    // would otherwise be satisfied by the ended state of the earlier window.
    MAIN_RECEIVE(window, nullptr, 2, QStringLiteral("Verein"));
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(rows(), QStringList{QStringLiteral("Verein")});
    const auto inbox = records(NodeInbox);
    // Three messages from the first run and two from this one.
    ASSERT_EQ(inbox.size(), 5u);
    QStringList ids;
    for (const MailRecord &r : inbox)
        ids << QString::fromLatin1(r.text).section(QStringLiteral("Message-ID: <"), 1).section(u'>', 0, 0);
    ids.sort();
    // A set drops duplicates, so a repeated Message-ID would make it smaller than the list.
    EXPECT_EQ(ids.size(), QSet<QString>(ids.begin(), ids.end()).size()) << "each message filed once";
    // Unknown account and other modes start nothing.
    SendReceiptRecords.clear();
    MAIN_RECEIVE(window, nullptr, 2, QStringLiteral("Gibt es nicht"));
    MAIN_RECEIVE(window, nullptr, 1, QString());
    EXPECT_TRUE(SendReceiptRecords.empty());
}
