// "Alle Empfangen" on a real run against Dovecot: an IMAP server whose certificate no CA signed,
// reached by STARTTLS. The error page names the refusal (not the server's go-ahead for TLS), the row
// and the status bar keep one line, and trusting the certificate offers a new run, which brings the
// mail and clears the status bar.
#include "support/TestTime.h"
#include "ServerTestUtil.h"
#include "TestAccounts.h"
#include "support/TestShots.h"

#include "core/AccountsFile.h"
#include "core/FolderNodes.h"
#include "core/UnitStates.h"
#include "store/SpoolStore.h"
#include "store/StoreTestTree.h"
#include "transport/HRules.h"
#include "transport/OnlineState.h"
#include "transport/accounts/TfmTrustCertificate.h"
#include "transport/imap/IMAPConnection.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/receive/ReceiveRun.h"
#include "transport/receive/TfmMainReceiptWindow.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Sets up the receive window against a real mail server and drives one account through a refused
// and a successful run. SetUp points process-wide settings at the test server and registers a
// window whose handler closes IMAP connections on request; TearDown undoes them. The test adds the
// account to the tree, starts a run on the form and waits in runEnded before it reads the form,
// since worker threads do the receiving. Both runs share one connection, found through the
// account's node.
class ReceiveWindowSrv : public StoreTestTree
{
protected:
    void SetUp() override
    {
        StoreTestTree::SetUp();
        srv = TestServers::servers();
        // With no servers, SetUp stops before any global is touched. TearDown tests srv again and
        // so undoes just what was set up.
        if (!srv)
            return;
        Platform::NetStream::setExtraCaFile(srv->caFile);
        // The window registered before is replaced by one that answers messages. A connection asks
        // to be closed by posting to this window, so without the handler such a request would go
        // unanswered.
        Platform::unregisterWindow(window);
        window = Platform::registerWindow(
            nullptr,
            [this](const Platform::Message &m) -> Platform::MessageResult {
                if (m.id == Platform::WM_IMAPCOMMAND && m.code() == kImapDisconnectRequest)
                    IMAPHandleDisconnectRequest(connection());
                return 0;
            },
            QStringLiteral("TfmBrisel"));
        // Must follow registerWindow, because the IMAP code has to get the new handle and not the
        // one just unregistered.
        SetIMAPMainWindow(window);
        // Forces the online state, so the run does not depend on what the machine reports about
        // its network.
        SetSystemOnlineOverride(true);
        IMAPXMLConfig = new TXMLConfig(IMAPOptionsFileName());
        // Starts from default states, whatever an earlier test in the same process left behind.
        States = TStates();
        States.ShowMainSendReceipt = false;
        HRules = std::make_unique<THRules>();
        user = TestServers::reserveUser();
        ASSERT_FALSE(user.isEmpty());
    }
    void TearDown() override
    {
        if (srv) {
            // A worker may still be using the connection when an assertion has ended the test
            // early, so wait for the busy count to fall before freeing it.
            if (connection())
                waitScaled([this] { return connection()->BusyCount <= 0; }, 30000);
            // The account is null if the test stopped before making its node. The connection goes
            // first, while the window and the options it was set up with still exist.
            if (account)
                IMAPFreeConnection(account);
            SetIMAPMainWindow(0);
            delete IMAPXMLConfig;
            IMAPXMLConfig = nullptr;
            SetSystemOnlineOverride(std::nullopt);
            HRules.reset();
            Konten.clear();
            Platform::NetStream::setExtraCaFile(QString());
            // The aliases hold for the whole process, so they are cleared to keep later tests from
            // being sent to this server.
            Platform::NetStream::setHostAliases({});
        }
        // Comes last: account and inbox are nodes of the base fixture's tree and are used above.
        StoreTestTree::TearDown();
    }
    // Looked up at each call and never kept, as the node has no connection at first. Callers have
    // to check for null.
    TIMAPConnection *connection() const { return OrdnerDataOf(account) ? OrdnerDataOf(account)->Connection : nullptr; }
    bool runEnded(const TfmMainReceiptWindow &form)
    {
        // Two waits in a row: first for the form's state to end, then for the spool and receive
        // threads and the connection to go idle. The form can be finished while workers still run,
        // and the folder file is read after this. If the first wait fails, the second is not
        // started.
        return waitScaled([&form] { return form.state().Ended(); }, 60000, QStringLiteral("the run to end"))
            && waitScaled([this] {
                   return SpoolThreadRunning.load() == 0 && ReceiveThreadsRunning.load() == 0
                       && (!connection() || connection()->BusyCount <= 0);
               }, 30000, QStringLiteral("the workers to end"));
    }

    const TestServers::Info *srv = nullptr;
    QString user;
    // Null until the test adds the nodes. The tree holds them, so they are not deleted here.
    TTreeNode *account = nullptr;
    TTreeNode *inbox = nullptr;
};

TEST_F(ReceiveWindowSrv, RefusedImapCertificateStandsOnTheErrorPageAndTrustingReceivesAgain)
{
    SERVERS_OR_SKIP();
    // value(0) gives an empty string when no name matches, and the next line turns that into a
    // failure.
    const QString host = srv->selfSignedNames.filter(QStringLiteral("imap.")).value(0);
    ASSERT_FALSE(host.isEmpty());
    // OpenSSL's own reason for refusing the certificate, asked of the openssl tool.
    QProcess verify;
    // Checks against the same CA file that SetUp gave to the stream, so the tool and the program
    // refuse the certificate for the same reason. The wording differs between OpenSSL releases,
    // which is why it is not written into the test.
    verify.start(QStringLiteral("openssl"), {QStringLiteral("verify"), QStringLiteral("-CAfile"), srv->caFile, srv->selfSignedPem});
    ASSERT_TRUE(finishProcess(verify, QStringLiteral("openssl verify"), 30000));
    // Both channels are read, because the error line may come on either.
    const QString verifyOut = QString::fromLatin1(verify.readAllStandardOutput() + verify.readAllStandardError());
    // From "error 18 at 0 depth lookup: self-signed certificate" the first section keeps what
    // follows "lookup: ", the second cuts at the line end, leaving "self-signed certificate".
    const QString reason = verifyOut.section(QStringLiteral("lookup: "), 1).section(u'\n', 0, 0).trimmed();
    ASSERT_FALSE(reason.isEmpty()) << verifyOut.toStdString();

    // The account connects by the name in the certificate, and the alias leads that name to the
    // test server without DNS.
    Platform::NetStream::setHostAliases({{host, srv->address}});
    TKonto k = testImapKonto(srv, user, QStringLiteral("Imap"));
    k.HostIMAP = host; // STARTTLS on 143, as the test account has it
    Konten = {k};
    ASSERT_TRUE(SaveAccountsXML());
    account = AddAccountFolderNode(&tree, nullptr, k.AccountName, k.AccountName);
    inbox = AddAccountFolderNode(&tree, account, QStringLiteral("Posteingang"), QStringLiteral("Imap.Posteingang"));
    OrdnerDataOf(inbox)->Mailbox = QStringLiteral("INBOX");
    OrdnerDataOf(inbox)->SyncStatus = 1;
    // Writes the two values set just above, so it has to come after them.
    IMAPWriteMailboxSettings(inbox);
    const QByteArray mail = "From: Anna <anna@tolvar.test>\r\nTo: " + user.toLatin1()
        + "@tolvar.test\r\nSubject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=\r\nMessage-ID: <zert@tolvar.test>\r\n\r\nHallo\r\n";
    // The mail is waiting before the first run, so its arrival in the second run is due to the
    // trusted certificate alone.
    ASSERT_TRUE(TestServers::putMessage(user, mail));

    TfmMainReceiptWindow form(window);
    form.resize(420, 300);
    form.show();
    SendReceiptRecords.clear();
    TSendReceiptRecord r;
    r.AccountName = k.AccountName;
    // Index into Konten, which holds this one account.
    r.AccountIndex = 0;
    r.ServerType = 1;
    SendReceiptRecords.push_back(r);
    form.StartRun(window, &tree);
    ASSERT_TRUE(runEnded(form));

    // The refusal stands on the error page: a German sentence, OpenSSL's reason quoted after it, then
    // the certificate; not the server's "OK Begin TLS negotiation now.".
    const QStringList page = form.MemoError->toPlainText().split(u'\n');
    ASSERT_FALSE(page.isEmpty());
    EXPECT_EQ(page.first(), QStringLiteral("Das Zertifikat des Servers \"%1\" wurde abgelehnt. OpenSSL meldet: \"%2\"").arg(host, reason));
    EXPECT_FALSE(form.MemoError->toPlainText().contains(QLatin1String("TLS negotiation")));
    EXPECT_TRUE(form.btnTrustCertificate->isVisible());
    const QTreeWidgetItem *row = form.AdvLVReceipt->topLevelItem(0);
    ASSERT_TRUE(row);
    // The row takes the first line of the error page; the certificate details below it stay out of
    // the list.
    EXPECT_EQ(row->text(2), page.first());
    // The status bar: one line.
    const auto status = services->callsOf(QStringLiteral("status"));
    ASSERT_FALSE(status.isEmpty());
    for (const auto &call : status)
        EXPECT_FALSE(call.text.contains(u'\n')) << call.text.toStdString();
    // The status text is the account's prefix followed by the same first line, so page, row and
    // status bar agree.
    EXPECT_EQ(status.last().text,
              QStringLiteral("IMAP-Konto \"Imap\": Die Verbindung ist fehlgeschlagen. ") + page.first());
    EXPECT_TRUE(form.grab().save(TestShots::path(QStringLiteral("tolvar-receive-refused-imap.png"))));

    // Trusting the certificate offers a new run, and the new run brings the mail.
    QTimer::singleShot(0, [] {
        auto *question = qobject_cast<TfmTrustCertificate *>(QApplication::activeModalWidget());
        ASSERT_TRUE(question);
        question->btnTrust->click();
    });
    // The click opens a modal question and returns once that is closed. The zero timer set before
    // it fires inside the question's own event loop and presses the trust button; set after the
    // click, it would come too late.
    form.btnTrustCertificate->click();
    EXPECT_FALSE(form.btnTrustCertificate->isVisible());
    ASSERT_TRUE(form.btnReceiveAgain->isVisible());
    // endsWith, because the confirmation is added below the refusal, which stays readable.
    EXPECT_TRUE(form.MemoError->toPlainText().endsWith(
        QStringLiteral("Das Zertifikat wird für das Konto \"Imap\" ab jetzt als vertrauenswürdig angenommen.")));
    EXPECT_TRUE(form.grab().save(TestShots::path(QStringLiteral("tolvar-receive-trusted-imap.png"))));
    QCoreApplication::processEvents(); // the account's connection takes up the trusted certificate
    form.btnReceiveAgain->click();
    ASSERT_TRUE(runEnded(form));
    // Still one row: the second run does not add its row to that of the first.
    ASSERT_EQ(form.AdvLVReceipt->topLevelItemCount(), 1);
    EXPECT_EQ(TfmMainReceiptWindow::rowImage(form.AdvLVReceipt->topLevelItem(0)), 1)
        << form.AdvLVReceipt->topLevelItem(0)->text(2).toStdString();
    EXPECT_TRUE(form.MemoError->toPlainText().isEmpty());
    // Reads the folder's file itself, which shows that the mail was stored and not merely reported
    // as received.
    QFile folder(GetFolderFilePath(inbox));
    ASSERT_TRUE(folder.open(QIODevice::ReadOnly));
    EXPECT_TRUE(folder.readAll().contains("Message-ID: <zert@tolvar.test>"));
    // The good run takes the refusal out of the status bar.
    const auto after = services->callsOf(QStringLiteral("status"));
    ASSERT_FALSE(after.isEmpty());
    EXPECT_EQ(after.last().text, QString()) << after.last().text.toStdString();
}

} // namespace
