// The receive run with an IMAP account beside a POP3 account, against Dovecot: the IMAP inbox is
// synchronised (whole messages) before its row ends, new mail between two runs is counted, every row
// and code comes once, and a wrong IMAP password ends with the server's reply as the error row.
#include "support/TestTime.h"
#include "ReceiveTestUtil.h"
#include "ServerTestUtil.h"
#include "TestAccounts.h"

#include "core/FolderNodes.h"
#include "core/UnitStates.h"
#include "store/MailIndex.h"
#include "store/SpoolStore.h"
#include "store/StoreTestTree.h"
#include "transport/HRules.h"
#include "transport/HandleLeaveOnServer.h"
#include "transport/OnlineState.h"
#include "transport/imap/IMAPConnection.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/receive/ReceiveRun.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QtEndian>

#include <map>

using ReceiveTest::folderTexts;
using ReceiveTest::withoutReceivedLine;

namespace {

// Runs the receive logic over two accounts on a real server and records two streams: the codes
// sent to the main window and the states sent to the receive window. SetUp prepares windows and
// globals, makeAccounts builds the accounts and their folder nodes, and runAll starts a run and
// waits for everything to come to rest. Only then do the cases compare rows, counts and filed
// mail. The texts made by mail() differ by user and number, so a filed message can be recognised
// by its bytes alone.
QByteArray mail(const QString &user, int i)
{
    return "From: Anna <anna@tolvar.test>\r\nTo: " + user.toLatin1() + "@tolvar.test\r\nSubject: Nachricht "
        + QByteArray::number(i) + "\r\nMessage-ID: <" + user.toLatin1() + '-' + QByteArray::number(i)
        + "@tolvar.test>\r\nDate: Mon, 14 Dec 2026 10:00:00 +0100\r\n\r\nZeile " + QByteArray::number(i) + "\r\n";
}

// Counts how often each text stands in the folder, in any order; a mail filed twice shows as 2.
// The Received line is taken off first, because the run adds it and the text put on the server
// does not have it.
std::map<QByteArray, int> filed(TTreeNode *node)
{
    std::map<QByteArray, int> out;
    for (const QByteArray &t : folderTexts(GetFolderFilePath(node)))
        ++out[withoutReceivedLine(t)];
    return out;
}

class ReceiveRunImap : public StoreTestTree
{
protected:
    void SetUp() override
    {
        StoreTestTree::SetUp();
        srv = TestServers::servers();
        // Without servers the set-up ends here. TearDown makes the same check, so it does not undo
        // what was never set up.
        if (!srv)
            return;
        Platform::NetStream::setExtraCaFile(srv->caFile);
        // The main window: records its codes and cuts a connection on the IMAP engine's request.
        Platform::unregisterWindow(window);
        window = Platform::registerWindow(
            nullptr,
            [this](const Platform::Message &m) -> Platform::MessageResult {
                if (m.id == Platform::WM_MAINCOMMAND) {
                    QMutexLocker lock(&messagesMutex);
                    // A code that carries a folder node is stored as -7, since a pointer's value
                    // cannot be predicted; other codes keep their number. A mail code for a node
                    // can so be looked up as the pair 132 and -7.
                    codes.emplace_back(int(m.wParam), m.pointer<TTreeNode>() ? -7 : qintptr(m.value()));
                } else if (m.id == Platform::WM_IMAPCOMMAND && m.code() == kImapDisconnectRequest) {
                    // This window plays the part of the program's main window, so it must carry
                    // out the engine's request to disconnect; otherwise nobody would answer it.
                    IMAPHandleDisconnectRequest(connection());
                }
                return 0;
            },
            QStringLiteral("TfmBrisel"));
        // The IMAP engine and the run state both hold the window's handle, so they get it only
        // after the new window is registered.
        SetIMAPMainWindow(window);
        state = TReceiptRunState(window);
        SetSystemOnlineOverride(true);
        IMAPXMLConfig = new TXMLConfig(IMAPOptionsFileName());
        States = TStates();
        HRules = std::make_unique<THRules>();
        // Fresh users for each case: counts such as "2 / 2" hold only if the mailbox has nothing
        // in it but the case's own mail.
        popUser = TestServers::reserveUser();
        imapUser = TestServers::reserveUser();
        ASSERT_FALSE(popUser.isEmpty() || imapUser.isEmpty());
    }
    void TearDown() override
    {
        if (srv) {
            // A worker may still be using the connection. Freeing it is put off until its busy
            // count is down to zero, for at most the scaled 30 seconds.
            if (connection())
                waitScaled([this] { return connection()->BusyCount <= 0; }, 30000);
            // The connection goes first, while the engine still has its main window and its
            // settings object.
            if (imapAccount)
                IMAPFreeConnection(imapAccount);
            SetIMAPMainWindow(0);
            delete IMAPXMLConfig;
            IMAPXMLConfig = nullptr;
            SetSystemOnlineOverride(std::nullopt);
            Platform::unregisterWindow(receipt);
            HRules.reset();
            FreeHandleLeaveOnServer();
            Konten.clear();
            Platform::NetStream::setExtraCaFile(QString());
        }
        // The base class comes last, because the account nodes hang in its tree and the steps
        // above still reach the connection through them.
        StoreTestTree::TearDown();
    }

    // Looked up anew at each call, since the connection may come into being only during a run. The
    // result is null as long as the account node has no data or no connection.
    TIMAPConnection *connection() const
    {
        return OrdnerDataOf(imapAccount) ? OrdnerDataOf(imapAccount)->Connection : nullptr;
    }

    // A POP3 account, then an IMAP account with its inbox node (whole messages kept).
    void makeAccounts(const QString &imapPassword = QString())
    {
        TKonto pop;
        pop.AccountName = QStringLiteral("Pop");
        pop.HostPop3 = srv->address;
        pop.HostPop3Port = QStringLiteral("110");
        pop.Username = popUser;
        pop.Password = srv->password;
        pop.Include = true;
        TKonto imap = testImapKonto(srv, imapUser, QStringLiteral("Imap"));
        if (!imapPassword.isEmpty())
            imap.Password = imapPassword;
        // The position in this list is the row number used in the checks: 0 is the POP3 account, 1
        // the IMAP account.
        Konten = {pop, imap};
        imapAccount = AddAccountFolderNode(&tree, nullptr, imap.AccountName, imap.AccountName);
        imapInbox = AddAccountFolderNode(&tree, imapAccount, QStringLiteral("Posteingang"), QStringLiteral("Imap.Posteingang"));
        OrdnerDataOf(imapInbox)->Mailbox = QStringLiteral("INBOX");
        OrdnerDataOf(imapInbox)->SyncStatus = 1;
        // Written after the two assignments, so that the saved settings hold the mailbox name and
        // the sync status.
        IMAPWriteMailboxSettings(imapInbox);
    }

    // One run through the receive window's logic, the workers' codes recorded; true when it ended.
    bool runAll()
    {
        {
            // Both lists are emptied before each run, so the counts in the checks belong to the
            // latest run alone.
            QMutexLocker lock(&messagesMutex);
            codes.clear();
        }
        {
            QMutexLocker lock(&statesMutex);
            states.clear();
        }
        SendReceiptRecords.clear();
        for (size_t i = 0; i < Konten.size(); ++i) {
            TSendReceiptRecord r;
            r.Row = int(i);
            r.AccountName = Konten[i].AccountName;
            r.AccountIndex = int(i);
            r.ServerType = Konten[i].ServerType;
            SendReceiptRecords.push_back(r);
        }
        // The window is registered at the first run and kept for later ones. Its handler works on
        // members of the fixture, so TearDown has to unregister it.
        if (!receipt)
            receipt = Platform::registerWindow(nullptr, [this](const Platform::Message &m) {
                if (const auto *r = m.payload<TSendReceiptRecord>()) {
                    // Applying may send the main window its codes: the states have a lock of their own.
                    {
                        QMutexLocker lock(&statesMutex);
                        states.emplace_back(int(m.wParam), r->Row);
                        // The failed record is copied whole, so a case can read the certificate's
                        // fingerprint after the message itself is gone.
                        if (m.wParam == kReceiptFailed)
                            lastFailed = *r;
                    }
                    state.Apply(int(m.wParam), *r);
                }
                return Platform::MessageResult(1);
            });
        // The state is reset before the run starts, because the first messages may arrive as soon
        // as the workers are going.
        state.Begin();
        StartReceiveRun(receipt, window, SendReceiptRecords, &tree);
        const bool ended = waitScaled([this] { return state.Ended(); }, 60000);
        // The end of the state does not mean that the threads are done. The cases read the
        // recorded lists without a lock, so the spool thread, the receive threads and the IMAP
        // connection must all be idle first. If the first wait times out, the second is not tried
        // and the result is false.
        return ended && waitScaled([this] {
            return SpoolThreadRunning.load() == 0 && ReceiveThreadsRunning.load() == 0
                && (!connection() || connection()->BusyCount <= 0);
        }, 30000);
    }

    // Takes no lock, so it may be called only when no run is going on, that is after runAll has
    // returned true.
    int countOf(int code, qintptr value) const
    {
        return int(std::count(codes.begin(), codes.end(), std::pair<int, qintptr>(code, value)));
    }
    int stateCount(int code, int row) const
    {
        return int(std::count(states.begin(), states.end(), std::pair<int, int>(code, row)));
    }
    // Gives -1 when the pair was never recorded. In the order checks a missing end code then makes
    // the comparison fail, because no index is less than -1.
    int firstIndexOf(int code, qintptr value) const
    {
        for (size_t i = 0; i < codes.size(); ++i)
            if (codes[i] == std::pair<int, qintptr>(code, value))
                return int(i);
        return -1;
    }
    int lastIndexOf(int code) const
    {
        for (int i = int(codes.size()) - 1; i >= 0; --i)
            if (codes[size_t(i)].first == code)
                return i;
        return -1;
    }
    // Start and end codes of a run, once each.
    void expectRunCodesOnce()
    {
        // Code and value are matched together: 133 is expected twice in a run, once with 1 and
        // once with 0.
        for (const auto &c : std::vector<std::pair<int, qintptr>>{{640, 0}, {133, 1}, {138, 1}, {515, 0}, {133, 0}})
            EXPECT_EQ(countOf(c.first, c.second), 1) << c.first << "/" << c.second;
        // The message that all rows have started belongs to no account, hence row -1.
        EXPECT_EQ(stateCount(kReceiptAllStarted, -1), 1);
        for (int row = 0; row < 2; ++row)
            EXPECT_EQ(stateCount(kReceiptRowAdded, row), 1) << row;
    }

    const TestServers::Info *srv = nullptr;
    QString popUser, imapUser;
    TTreeNode *imapAccount = nullptr;
    TTreeNode *imapInbox = nullptr;
    Platform::WindowHandle receipt = 0;
    // Only a placeholder until SetUp puts in a state that knows the main window.
    TReceiptRunState state{0};
    std::vector<std::pair<int, qintptr>> codes;
    // Separate from the mutex for the codes, because handling a state can lead to a code being
    // recorded.
    QMutex statesMutex;
    std::vector<std::pair<int, int>> states;
    TSendReceiptRecord lastFailed;
};

TEST_F(ReceiveRunImap, PopAndImapAccountsInOneRunAndNewImapMailCounted)
{
    SERVERS_OR_SKIP();
    makeAccounts();
    std::map<QByteArray, int> expectPop, expectImap;
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(TestServers::putMessage(popUser, mail(popUser, i)));
        // The expected texts are counted in the same form as filed() gives them, so the two maps
        // can be compared directly.
        ++expectPop[mail(popUser, i)];
    }
    for (int i = 1; i <= 2; ++i) {
        ASSERT_TRUE(TestServers::putMessage(imapUser, mail(imapUser, i)));
        ++expectImap[mail(imapUser, i)];
    }

    ASSERT_TRUE(runAll());
    ASSERT_EQ(state.Rows().size(), 2u);
    EXPECT_EQ(state.Rows()[0].Image, 1);
    EXPECT_TRUE(state.Rows()[0].CountText.endsWith(QStringLiteral(" / 3"))) << state.Rows()[0].CountText.toStdString();
    EXPECT_EQ(state.Rows()[1].Image, 1) << state.Rows()[1].StateText.toStdString();
    EXPECT_EQ(state.Rows()[1].CountText, QStringLiteral("2 / 2"));
    EXPECT_EQ(state.Rows()[1].StateText, QStringLiteral("Empfang beendet"));
    expectRunCodesOnce();
    EXPECT_EQ(countOf(640, 1), 1);
    EXPECT_EQ(stateCount(kReceiptCounting, 0), 1);
    EXPECT_EQ(stateCount(kReceiptCounting, 1), 0) << "the IMAP worker does not count";
    EXPECT_EQ(stateCount(kReceiptDone, 0), 1);
    EXPECT_EQ(stateCount(kReceiptDone, 1), 1);
    EXPECT_EQ(stateCount(kReceiptFailed, 1), 0);
    // One start message, two added rows, one count for the POP3 row and two ends make six; any
    // further state would show here.
    EXPECT_EQ(states.size(), 6u);
    // Both accounts filed byte for byte, and all of it before the run's end.
    EXPECT_TRUE(filed(NodeInbox) == expectPop);
    EXPECT_TRUE(filed(imapInbox) == expectImap);
    EXPECT_EQ(MailIndexOf(OrdnerDataOf(imapInbox))->count(), 2);
    // One 132 for each filed mail: three from POP3 and two from IMAP.
    EXPECT_EQ(int(std::count_if(codes.begin(), codes.end(), [](auto &c) { return c.first == 132; })), 5);
    // The last filed mail must come before the end code 515. With no 132 at all the left side
    // would be -1 and the check would pass, so the count above is needed as well.
    EXPECT_LT(lastIndexOf(132), firstIndexOf(515, 0));
    EXPECT_EQ(ReceivedMailCount.load(), 5);
    EXPECT_FALSE(ReceiveAborted.load());

    // New mail in the IMAP inbox only.
    for (int i = 3; i <= 5; ++i) {
        // The numbers go on from the first run, so the new texts differ from the two already
        // filed.
        ASSERT_TRUE(TestServers::putMessage(imapUser, mail(imapUser, i)));
        ++expectImap[mail(imapUser, i)];
    }
    ASSERT_TRUE(runAll());
    EXPECT_EQ(state.Rows()[0].CountText, QStringLiteral("0"));
    // Three new mails out of five now in the mailbox; the two from the first run are not counted
    // again.
    EXPECT_EQ(state.Rows()[1].CountText, QStringLiteral("3 / 5"));
    expectRunCodesOnce();
    EXPECT_EQ(stateCount(kReceiptDone, 1), 1);
    EXPECT_EQ(states.size(), 6u);
    // The expected map has grown to five texts, each counted once, so fetching an old mail a
    // second time would show as a difference.
    EXPECT_TRUE(filed(imapInbox) == expectImap);
    EXPECT_EQ(MailIndexOf(OrdnerDataOf(imapInbox))->count(), 5);
    // The counter starts afresh with each run: 3 and not 5 + 3 = 8.
    EXPECT_EQ(ReceivedMailCount.load(), 3);
    EXPECT_LT(lastIndexOf(132), firstIndexOf(515, 0));

    // Nothing new: the mailbox is not synchronised again.
    ASSERT_TRUE(runAll());
    EXPECT_EQ(state.Rows()[1].CountText, QStringLiteral("0 / 5"));
    EXPECT_EQ(countOf(132, -7), 0);
}

// A wrong IMAP password: the server's reply is the row's error, once; the POP3 row ends normally and
// the run ends once. Offline, the IMAP row ends without a connection as "0 / -1".
TEST_F(ReceiveRunImap, WrongImapPasswordAndOffline)
{
    SERVERS_OR_SKIP();
    // Only the IMAP account gets the wrong password, so the POP3 row shows that one account's
    // failure does not touch the other.
    makeAccounts(QStringLiteral("falsches-passwort"));
    ASSERT_TRUE(TestServers::putMessage(imapUser, mail(imapUser, 1)));

    ASSERT_TRUE(runAll());
    ASSERT_EQ(state.Rows().size(), 2u);
    EXPECT_EQ(state.Rows()[0].Image, 1);
    EXPECT_EQ(state.Rows()[0].CountText, QStringLiteral("0"));
    const TReceiptRow &row = state.Rows()[1];
    EXPECT_EQ(row.Image, 2);
    EXPECT_EQ(row.CountText, QString());
    // Dovecot's answer to a failed LOGIN, in quotes after a German sentence.
    EXPECT_TRUE(row.StateText.startsWith(QStringLiteral("Die Anmeldung am IMAP-Server ist fehlgeschlagen. Antwort des Servers: \"NO "))
                && row.StateText.contains(QStringLiteral("Authentication failed")) && row.StateText.endsWith(u'"'))
        << row.StateText.toStdString();
    EXPECT_EQ(row.Hint, row.StateText);
    // After a failed row the window is to stay for 20 seconds, which leaves time to read the
    // error.
    EXPECT_EQ(state.CloseInterval(), 20000);
    expectRunCodesOnce();
    EXPECT_EQ(stateCount(kReceiptFailed, 1), 1);
    EXPECT_EQ(stateCount(kReceiptDone, 1), 0);
    EXPECT_EQ(stateCount(kReceiptDone, 0), 1);
    EXPECT_EQ(countOf(640, 1), 2) << "one for the failed account, one at the end";
    EXPECT_TRUE(ReceiveAborted.load());
    EXPECT_TRUE(folderTexts(GetFolderFilePath(imapInbox)).isEmpty());

    // The wrong password is still in place, so the row can end without an error only because no
    // login is tried.
    SetSystemOnlineOverride(false);
    ASSERT_TRUE(runAll());
    EXPECT_EQ(state.Rows()[1].Image, 1);
    EXPECT_EQ(state.Rows()[1].CountText, QStringLiteral("0 / -1"));
    EXPECT_EQ(stateCount(kReceiptDone, 1), 1);
    // The abort mark left by the failed run must be gone, so a new run has to clear it.
    EXPECT_FALSE(ReceiveAborted.load());
}

// An IMAP server whose certificate no CA signed (Dovecot asked for a name that shows its self-signed
// one): the row fails with the refused certificate, handed on for the question; with the account
// trusting exactly that certificate, the account's connection takes it up and the next run brings the
// mail.
TEST_F(ReceiveRunImap, SelfSignedImapServerIsReachedOnlyWithItsCertificateTrusted)
{
    SERVERS_OR_SKIP();
    // If no name matches, value(0) gives an empty string and the next line ends the case.
    const QString host = srv->selfSignedNames.filter(QStringLiteral("imap.")).value(0);
    ASSERT_FALSE(host.isEmpty());
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-fingerprint"),
                                              QStringLiteral("-sha256"), QStringLiteral("-in"), srv->selfSignedPem});
    ASSERT_TRUE(finishProcess(openssl, QStringLiteral("openssl x509")));
    // The openssl tool prints a label, an equals sign and the fingerprint; the part after the sign
    // is kept.
    const QString fingerprint = QString::fromLatin1(openssl.readAllStandardOutput()).trimmed().section(u'=', 1);
    // SHA-256 has 32 bytes, each printed as two hex digits and a colon but for the last: 32 * 3 -
    // 1 = 95 characters.
    ASSERT_EQ(fingerprint.size(), 32 * 3 - 1);
    // The alias leads the name to the test server's address, while the TLS handshake still asks
    // for the name and so gets the self-signed certificate. It is global and is taken back at the
    // end of the case.
    Platform::NetStream::setHostAliases({{host, srv->address}});
    makeAccounts();
    Konten[1].HostIMAP = host;
    Konten[1].HostIMAPPort = QString::number(srv->imaps);
    Konten[1].DoTLS_POP = true;
    Konten[1].TLSModeIn = kTlsModeImplicit;
    ASSERT_TRUE(TestServers::putMessage(imapUser, mail(imapUser, 1)));

    ASSERT_TRUE(runAll());
    ASSERT_EQ(state.Rows().size(), 2u);
    EXPECT_EQ(state.Rows()[1].Image, 2);
    EXPECT_TRUE(state.Rows()[1].StateText.contains(QLatin1String("Zertifikat"))) << state.Rows()[1].StateText.toStdString();
    // The reported fingerprint has the same form as the one openssl prints, so it can go into the
    // account's trusted list unchanged.
    EXPECT_EQ(lastFailed.CertificateFingerprint, fingerprint);
    EXPECT_TRUE(folderTexts(GetFolderFilePath(imapInbox)).isEmpty());

    Konten[1].TrustedCertificates = fingerprint;
    ASSERT_TRUE(runAll());
    EXPECT_EQ(state.Rows()[1].Image, 1) << state.Rows()[1].StateText.toStdString();
    EXPECT_EQ(filed(imapInbox), (std::map<QByteArray, int>{{mail(imapUser, 1), 1}}));
    Platform::NetStream::setHostAliases({});
}

} // namespace
