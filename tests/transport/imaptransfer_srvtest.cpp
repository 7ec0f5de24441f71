// IMAP transfers through the companion library against Dovecot: the archive move takes exactly the
// messages the library reports as moved (one the server no longer has stays and is reported), makes
// "Archive" and its node ("INBOX.Archive" where the server keeps personal mailboxes below "INBOX."), also
// by copy, mark and expunge where the server offers no MOVE; local files reach another account's mailbox
// byte for byte; a missing library is reported and changes nothing.
#include "support/TestTime.h"
#include "ImapEngineFixture.h"

#include "core/ServiceHook.h"
#include "platform/CodePage.h"
#include "store/MailIndex.h"
#include "transport/SharpHandOver.h"
#include "transport/SharpIMAPThread.h"
#include "transport/SharpLibrary.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/imap/IMAPSync.h"

#include <QTemporaryDir>

using Platform::WM_IMAPCOMMAND;

namespace {

QByteArray transferMail(int n)
{
    return "From: Anna <anna@tolvar.test>\r\nTo: b@tolvar.test\r\nSubject: Nachricht " + QByteArray::number(n)
         + "\r\nMessage-ID: <t" + QByteArray::number(n) + "@tolvar.test>\r\nDate: Mon, 7 Dec 2026 10:00:00 +0100\r\n\r\nText "
         + QByteArray::number(n) + "\r\n";
}

} // namespace

// Stands in for the main window during a transfer: it receives the library's replies, records them
// and hands them on, and it collects the temporary files written meanwhile. The helpers build
// local folder nodes and read the server over a separate connection, so a test can compare both
// sides.
class ImapTransferTest : public ImapEngineTest
{
protected:
    void SetUp() override
    {
        ImapEngineTest::SetUp();
        // Without a server nothing global has been redirected yet, and TearDown tests the same
        // condition before it restores anything.
        if (!srv)
            return;
        // The global list is pointed at the fixture's own, so the temporary files of a transfer
        // can be inspected and deleted. The old pointer must be put back, because temps ends with
        // the fixture.
        tempList = TempFileList;
        TempFileList = &temps;
        // The main window's part: the library's transfer replies go to the running transfer.
        mainWindow = Platform::registerWindow(
            nullptr,
            [this](const Platform::Message &m) -> Platform::MessageResult {
                if (m.id == Platform::WM_COPYDATA && (m.code() == kReplyArchive || m.code() == kReplyOtherAccount)) {
                    // The payload is ANSI text; cutting at the first NUL drops a terminator and
                    // whatever follows it.
                    const QString text = Platform::fromAnsi(m.bytes()).section(QChar(0), 0, 0);
                    // Recorded as wParam, colon, text. "2:1;3" is a reply with wParam 2 and the
                    // text "1;3"; the first figure is not a count.
                    replies << QString::number(m.wParam) + u':' + text;
                    SharpTransferReply(int(m.wParam), text);
                }
                return 1;
            },
            QStringLiteral("TfmBrisel"));
    }
    void TearDown() override
    {
        if (srv) {
            // The window goes first because its callback writes to this fixture. The companion
            // folder is global as well, so it is reset here for the tests that follow the one with
            // the empty folder.
            Platform::unregisterWindow(mainWindow);
            for (const QString &path : temps)
                QFile::remove(path);
            TempFileList = tempList;
            SetCompanionFolder(QString());
        }
        ImapEngineTest::TearDown();
    }

    // Makes a folder node whose local name and server name differ, such as "Test
    // Konto.Posteingang" for the mailbox "INBOX". Mailbox and SyncStatus are filled in before the
    // settings are written and the connection is made, since both calls get nothing but the node.
    TTreeNode *mailbox(TTreeNode *accountNode, const QString &account, const QString &display, const QString &server)
    {
        TTreeNode *n = AddAccountFolderNode(&tree, accountNode, display, account + u'.' + display);
        OrdnerDataOf(n)->Mailbox = server;
        OrdnerDataOf(n)->SyncStatus = 1;
        IMAPWriteMailboxSettings(n);
        IMAPEnsureConnection(n);
        return n;
    }
    // The transfer calls return while the work still runs in a thread, so results may be checked
    // only after the running count is back at 0. A timeout gives false, which the callers turn
    // into a failed assertion.
    static bool waitForTransfers()
    {
        return waitScaled([] { return SharpIMAPThreadRunning.load() == 0; }, 30000);
    }
    // The messages of a mailbox as the server holds them, in UID order.
    QList<QByteArray> serverMessages(const QString &login, const QString &box)
    {
        TIdIMAP5 c;
        c.SetupConnection(srv->address, login, srv->password, 143, true);
        EXPECT_TRUE(c.Connect()) << c.ErrorText().toStdString();
        QList<QByteArray> out;
        if (!c.SelectMailBox(box))
            return out;
        QList<QString> uids;
        // An empty mailbox has no message that "*" could stand for, so the fetch is skipped and
        // the list stays empty.
        if (c.MailBox.TotalMsgs > 0) {
            EXPECT_TRUE(c.UIDFetch("1:*", "UID", [&](TImapFetch &f) { uids << QString::fromLatin1(f.uid()); }));
        }
        // The UIDs are gathered completely before the first message is retrieved, so no second
        // command is sent from inside the fetch callback.
        for (const QString &uid : uids) {
            QByteArray raw;
            EXPECT_TRUE(c.UIDRetrieveRaw(uid, raw));
            out << raw;
        }
        c.Disconnect();
        return out;
    }
    // Pairs each UID with its entry and position in the local index, as the archive move expects
    // to find them in ExpungeRecords. The mailbox must have been synchronised before, otherwise
    // the entries are missing. A UID without an entry fails the test and is left out, so no null
    // entry gets into the records.
    std::vector<TImapTempRecord9> records(TTreeNode *n, const QStringList &uids)
    {
        std::vector<TImapTempRecord9> out;
        TMailIndex *index = MailIndexOf(OrdnerDataOf(n));
        for (const QString &uid : uids) {
            TMIdx *e = index->FindEntryByUid(uid);
            EXPECT_TRUE(e) << uid.toStdString();
            if (e)
                out.push_back({nullptr, e->Position, uid, e});
        }
        return out;
    }

    void archiveBelowInboxPrefix(const QString &address, bool withNamespace);

    Platform::WindowHandle mainWindow = 0;
    QStringList temps;
    // What TempFileList pointed to before SetUp, kept for TearDown.
    QStringList *tempList = nullptr;
    QStringList replies;
};

TEST_F(ImapTransferTest, ArchiveMoveRemovesOnlyConfirmedMessagesAndMakesTheArchiveNode)
{
    SERVERS_OR_SKIP();
    ScopedHeadlessServices services;
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(TestServers::putMessage(user, transferMail(i)));
    // The expected values below rest on the three messages having the UIDs 1 to 3 in this INBOX.
    TTreeNode *inbox = mailbox(account, QStringLiteral("Test Konto"), QStringLiteral("Posteingang"), QStringLiteral("INBOX"));
    // Synchronising before the other client deletes message 2 puts all three into the index. Only
    // so can the move be asked for a message that the server no longer has.
    ASSERT_TRUE(sync(inbox));
    // Proves that the mailbox found later was made by the transfer.
    ASSERT_FALSE(serverMailboxes().contains(QStringLiteral("Archive")));
    // Another client takes message 2 away first: the library cannot move it.
    {
        auto other = otherClient();
        ASSERT_TRUE(other->SelectMailBox(QStringLiteral("INBOX")));
        ASSERT_TRUE(other->UIDStoreFlags("2", "+FLAGS", "\\Deleted"));
        ASSERT_TRUE(other->UIDExpunge("2"));
        other->Disconnect();
    }
    const QStringList uids{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    // The records must be in place before the call, because the transfer strikes out the confirmed
    // ones. Three go in, the reply names 1 and 3, and the record of 2 is left over.
    connection()->ExpungeRecords = records(inbox, uids);
    ASSERT_TRUE(SharpMoveToArchive(mainWindow, nullptr, inbox, true, true, uids));
    ASSERT_TRUE(waitForTransfers());

    // On the server: "Archive" made and holding 1 and 3, the source empty.
    const QList<QByteArray> archived = serverMessages(user, QStringLiteral("Archive"));
    // Asserted, not merely expected, because the next lines index into the list.
    ASSERT_EQ(archived.size(), 2);
    EXPECT_EQ(archived[0], transferMail(1));
    EXPECT_EQ(archived[1], transferMail(3));
    EXPECT_TRUE(serverMessages(user, QStringLiteral("INBOX")).isEmpty());
    EXPECT_TRUE(replies.contains(QStringLiteral("2:1;3"))) << replies.join(u'|').toStdString();

    // Locally only the confirmed two went; the third is still listed and the user is told.
    TMailIndex *index = MailIndexOf(OrdnerDataOf(inbox));
    EXPECT_FALSE(index->FindEntryByUid(QStringLiteral("1")));
    EXPECT_FALSE(index->FindEntryByUid(QStringLiteral("3")));
    EXPECT_TRUE(index->FindEntryByUid(QStringLiteral("2")));
    ASSERT_EQ(connection()->ExpungeRecords.size(), 1u);
    EXPECT_EQ(connection()->ExpungeRecords[0].Uid, QStringLiteral("2"));
    const auto boxes = services->callsOf(QStringLiteral("msg"));
    ASSERT_EQ(boxes.size(), 1);
    // Three messages were asked for and two confirmed, so one is reported as not transferred.
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("1 von 3 Nachrichten wurden nicht übertragen"))) << boxes[0].text.toStdString();

    // The archive mailbox got its node below the account, set for a first synchronisation.
    TTreeNode *node = FindMailboxNodeByMailbox(account, QStringLiteral("Archive"));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->parent(), account);
    EXPECT_EQ(OrdnerDataOf(node)->sOrgText, QStringLiteral("Archivordner"));
    EXPECT_TRUE(OrdnerDataOf(node)->FirstSync);
    // The local file name is put together from account name, server address and displayed name;
    // only its beginning is compared.
    EXPECT_TRUE(OrdnerDataOf(node)->sFileName.startsWith(QStringLiteral("Test Konto.") + srv->address + QStringLiteral("_Archivordner")));
    ASSERT_TRUE(waitFor(WM_IMAPCOMMAND, kImapAppended));
    // The notification carries the node itself, so it must point to the one just made below the
    // account.
    EXPECT_EQ(messagesOf(WM_IMAPCOMMAND, kImapAppended).last().msg.pointer<TTreeNode>(), node);

    // A second run finds the node instead of adding one; with the account's archive move off the
    // messages stay listed.
    ASSERT_TRUE(TestServers::putMessage(user, transferMail(4)));
    ASSERT_TRUE(sync(inbox));
    Konten[0].ArchiveMove = false;
    // The index has changed through the second synchronisation, so the record for message 4 is
    // looked up afresh.
    connection()->ExpungeRecords = records(inbox, {QStringLiteral("4")});
    ASSERT_TRUE(SharpMoveToArchive(mainWindow, nullptr, inbox, true, true, {QStringLiteral("4")}));
    ASSERT_TRUE(waitForTransfers());
    // Two messages from the first run and one from this run make three. The entry of 4 must
    // survive locally all the same, because ArchiveMove is off.
    EXPECT_EQ(serverMessages(user, QStringLiteral("Archive")).size(), 3);
    EXPECT_TRUE(index->FindEntryByUid(QStringLiteral("4")));
    // Each comparison adds 0 or 1, so a second node for the same mailbox would make the sum 2.
    int archiveNodes = 0;
    for (TTreeNode *n = account->getFirstChild(); n; n = n->getNextSibling())
        archiveNodes += OrdnerDataOf(n)->Mailbox == QStringLiteral("Archive");
    EXPECT_EQ(archiveNodes, 1);
}

TEST_F(ImapTransferTest, LocalFilesReachTheOtherAccountsMailbox)
{
    SERVERS_OR_SKIP();
    ScopedHeadlessServices services;
    const QString user2 = TestServers::reserveUser();
    ASSERT_FALSE(user2.isEmpty());
    // Copying the first account keeps its server settings; only name and login change. The node
    // below must carry the same account name as the entry in Konten.
    TKonto k = Konten[0];
    k.AccountName = QStringLiteral("Ziel");
    k.Username = user2;
    Konten.push_back(k);
    TTreeNode *zielAccount = AddAccountFolderNode(&tree, nullptr, k.AccountName, k.AccountName);
    TTreeNode *target = mailbox(zielAccount, k.AccountName, QStringLiteral("Posteingang"), QStringLiteral("INBOX"));

    QTemporaryDir work;
    // The file object closes when the lambda returns, so the content is completely written before
    // a transfer reads it.
    auto file = [&](int n) {
        const QString path = work.filePath(QStringLiteral("m%1.eml").arg(n));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(transferMail(n));
        return path;
    };
    const QString f1 = file(1), f2 = file(2);
    // The paths go over as one string separated by semicolons.
    ASSERT_TRUE(SharpCopyToOtherAccount(mainWindow, nullptr, target, false, TSharpIMAPThread::LocalToOtherAccount, f1 + u';' + f2));
    ASSERT_TRUE(waitForTransfers());
    ASSERT_TRUE(waitFor(WM_IMAPCOMMAND, kImapAppended));
    // The comparison covers the order too: the messages are stored in the order of the file list.
    // The first account's INBOX must stay empty, which shows that the target's login was used.
    EXPECT_EQ(serverMessages(user2, QStringLiteral("INBOX")), (QList<QByteArray>{transferMail(1), transferMail(2)}));
    EXPECT_TRUE(serverMessages(user, QStringLiteral("INBOX")).isEmpty());

    // A file that is gone: the others are stored, the library says which, and the user hears of it.
    const QString f3 = file(3);
    const QString gone = work.filePath(QStringLiteral("weg.eml"));
    // The missing file is listed first on purpose: f3 can only arrive if the transfer goes on
    // after the failure.
    ASSERT_TRUE(SharpCopyToOtherAccount(mainWindow, nullptr, target, false, TSharpIMAPThread::LocalToOtherAccount, gone + u';' + f3));
    ASSERT_TRUE(waitForTransfers());
    EXPECT_EQ(serverMessages(user2, QStringLiteral("INBOX")), (QList<QByteArray>{transferMail(1), transferMail(2), transferMail(3)}));
    // For local files the reply names the paths that were stored, not UIDs.
    EXPECT_TRUE(replies.contains(QStringLiteral("3:") + f3)) << replies.join(u'|').toStdString();
    EXPECT_EQ(countOf(WM_IMAPCOMMAND, kImapAppended), 1);
    const auto boxes = services->callsOf(QStringLiteral("msg"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains(gone)) << boxes[0].text.toStdString();

    // An account the table does not know starts nothing.
    Konten.pop_back();
    // The node still exists and f1 is still there, so the refusal comes from the missing entry in
    // Konten. It shows in the return value at once, without any waiting.
    EXPECT_FALSE(SharpCopyToOtherAccount(mainWindow, nullptr, target, false, TSharpIMAPThread::LocalToOtherAccount, f1));
}

TEST_F(ImapTransferTest, MissingLibraryIsReportedAndNothingMoves)
{
    SERVERS_OR_SKIP();
    ScopedHeadlessServices services;
    ASSERT_TRUE(TestServers::putMessage(user, transferMail(1)));
    TTreeNode *inbox = mailbox(account, QStringLiteral("Test Konto"), QStringLiteral("Posteingang"), QStringLiteral("INBOX"));
    ASSERT_TRUE(sync(inbox));
    QTemporaryDir empty;
    // An empty folder guarantees that the library cannot be found, and its path must turn up in
    // the message below.
    SetCompanionFolder(empty.path());
    connection()->ExpungeRecords = records(inbox, {QStringLiteral("1")});
    // The call still returns true: the missing library is reported by a message box, not by the
    // return value.
    ASSERT_TRUE(SharpMoveToArchive(mainWindow, nullptr, inbox, true, true, {QStringLiteral("1")}));
    ASSERT_TRUE(waitForTransfers());
    const auto boxes = services->callsOf(QStringLiteral("msg"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Datei %1/libTolvarViSt.so fehlt.").arg(empty.path()));
    // Index, server and notifications are checked separately, since a half-finished move could
    // leave any one of them changed.
    EXPECT_TRUE(MailIndexOf(OrdnerDataOf(inbox))->FindEntryByUid(QStringLiteral("1")));
    EXPECT_EQ(serverMessages(user, QStringLiteral("INBOX")).size(), 1);
    EXPECT_FALSE(serverMailboxes().contains(QStringLiteral("Archive")));
    EXPECT_EQ(countOf(WM_IMAPCOMMAND, kImapAppended), 0);
    // No connection file with the password is left behind.
    for (const QString &path : temps)
        EXPECT_FALSE(ServerTest::fileBytes(path).contains(srv->password.toUtf8())) << path.toStdString();
}

// A user whose server keeps personal mailboxes below "INBOX." and refuses "Archive" at the top: the
// archive is made as "INBOX.Archive". Where the server offers no NAMESPACE, an existing mailbox below
// INBOX shows the prefix.
void ImapTransferTest::archiveBelowInboxPrefix(const QString &address, bool withNamespace)
{
    ScopedHeadlessServices services;
    user = TestServers::reserveUser(TestServers::UserKind::InboxPrefix);
    ASSERT_FALSE(user.isEmpty());
    // Login and host must be replaced before mailbox() is called, because the connection is made
    // there.
    Konten[0].Username = user;
    Konten[0].HostIMAP = address;
    for (int i = 1; i <= 2; ++i)
        ASSERT_TRUE(TestServers::putMessage(user, transferMail(i)));
    TTreeNode *inbox = mailbox(account, QStringLiteral("Test Konto"), QStringLiteral("Posteingang"), QStringLiteral("INBOX"));
    ASSERT_TRUE(sync(inbox));
    {
        auto other = otherClient();
        // The refusal is a precondition: if the server accepted "Archive" at the top, the result
        // would say nothing about the prefix.
        EXPECT_FALSE(other->CreateMailBox(QStringLiteral("Archive"))) << "the server takes mailboxes at the top";
        if (!withNamespace) {
            EXPECT_TRUE(other->CreateMailBox(QStringLiteral("INBOX.Vorhanden")));
        }
        other->Disconnect();
    }
    const QStringList uids{QStringLiteral("1"), QStringLiteral("2")};
    connection()->ExpungeRecords = records(inbox, uids);
    ASSERT_TRUE(SharpMoveToArchive(mainWindow, nullptr, inbox, true, true, uids));
    ASSERT_TRUE(waitForTransfers());

    const QStringList boxes = serverMailboxes();
    EXPECT_TRUE(boxes.contains(QStringLiteral("INBOX.Archive"))) << boxes.join(u'|').toStdString();
    EXPECT_EQ(serverMessages(user, QStringLiteral("INBOX.Archive")), (QList<QByteArray>{transferMail(1), transferMail(2)}));
    EXPECT_TRUE(serverMessages(user, QStringLiteral("INBOX")).isEmpty());
    EXPECT_TRUE(replies.contains(QStringLiteral("2:1;2"))) << replies.join(u'|').toStdString();
    // Both messages were confirmed, so unlike in the test with the deleted message no box may
    // appear.
    EXPECT_TRUE(services->callsOf(QStringLiteral("msg")).isEmpty());
    // The full server name with its prefix is stored at the node, while the displayed name is the
    // same as without a prefix.
    TTreeNode *node = FindMailboxNodeByMailbox(account, QStringLiteral("INBOX.Archive"));
    ASSERT_TRUE(node);
    EXPECT_EQ(OrdnerDataOf(node)->sOrgText, QStringLiteral("Archivordner"));
    EXPECT_FALSE(MailIndexOf(OrdnerDataOf(inbox))->FindEntryByUid(QStringLiteral("1")));
}

TEST_F(ImapTransferTest, ArchiveGoesBelowThePersonalNamespacePrefix)
{
    SERVERS_OR_SKIP();
    archiveBelowInboxPrefix(srv->address, true);
}

TEST_F(ImapTransferTest, ArchiveGoesBelowInboxWhereTheListShowsEverythingThere)
{
    SERVERS_OR_SKIP();
    {
        // Makes sure that this address really lacks NAMESPACE; otherwise the test would pass by
        // the same way as the one before it. The probe still uses the fixture's user, which the
        // helper then replaces.
        TIdIMAP5 probe;
        probe.SetupConnection(srv->addressNoMove, user, srv->password, 143, true);
        ASSERT_TRUE(probe.Connect()) << probe.ErrorText().toStdString();
        ASSERT_FALSE(probe.HasCapability(QStringLiteral("NAMESPACE")));
        probe.Disconnect();
    }
    archiveBelowInboxPrefix(srv->addressNoMove, false);
}

TEST_F(ImapTransferTest, ArchiveMoveWithoutMoveCopiesMarksAndExpungesOnlyTheAskedMessages)
{
    SERVERS_OR_SKIP();
    ScopedHeadlessServices services;
    // Dovecot's third address announces no MOVE: the library must copy, mark and expunge. Nor does it
    // announce NAMESPACE, and nothing lies below INBOX: the archive stays at the top.
    Konten[0].HostIMAP = srv->addressNoMove;
    {
        TIdIMAP5 probe;
        probe.SetupConnection(srv->addressNoMove, user, srv->password, 143, true);
        ASSERT_TRUE(probe.Connect()) << probe.ErrorText().toStdString();
        // UIDPLUS brings UID EXPUNGE, which removes only the named messages. Without MOVE it is
        // what keeps foreign deletions out of the transfer.
        ASSERT_TRUE(probe.HasCapability(QStringLiteral("UIDPLUS")));
        ASSERT_FALSE(probe.HasCapability(QStringLiteral("MOVE")));
        probe.Disconnect();
    }
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE(TestServers::putMessage(user, transferMail(i)));
    TTreeNode *inbox = mailbox(account, QStringLiteral("Test Konto"), QStringLiteral("Posteingang"), QStringLiteral("INBOX"));
    ASSERT_TRUE(sync(inbox));
    // Another client takes message 2 away first; message 4 is not asked for and carries another
    // client's \Deleted mark, which a plain EXPUNGE would take along.
    {
        auto other = otherClient();
        ASSERT_TRUE(other->SelectMailBox(QStringLiteral("INBOX")));
        ASSERT_TRUE(other->UIDStoreFlags("2", "+FLAGS", "\\Deleted"));
        ASSERT_TRUE(other->UIDExpunge("2"));
        ASSERT_TRUE(other->UIDStoreFlags("4", "+FLAGS", "\\Deleted"));
        other->Disconnect();
    }
    const QStringList uids{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    connection()->ExpungeRecords = records(inbox, uids);
    ASSERT_TRUE(SharpMoveToArchive(mainWindow, nullptr, inbox, true, true, uids));
    ASSERT_TRUE(waitForTransfers());

    // Of the asked 1, 2 and 3 only 1 and 3 could be copied. INBOX must still hold 4 although it is
    // marked \Deleted; a plain EXPUNGE would leave it empty.
    EXPECT_EQ(serverMessages(user, QStringLiteral("Archive")), (QList<QByteArray>{transferMail(1), transferMail(3)}));
    EXPECT_EQ(serverMessages(user, QStringLiteral("INBOX")), QList<QByteArray>{transferMail(4)});
    EXPECT_TRUE(replies.contains(QStringLiteral("2:1;3"))) << replies.join(u'|').toStdString();
    TMailIndex *index = MailIndexOf(OrdnerDataOf(inbox));
    EXPECT_FALSE(index->FindEntryByUid(QStringLiteral("1")));
    EXPECT_FALSE(index->FindEntryByUid(QStringLiteral("3")));
    EXPECT_TRUE(index->FindEntryByUid(QStringLiteral("2")));
    // Message 4 was never asked for, so its entry stays, while 2 stays because it was not
    // confirmed.
    EXPECT_TRUE(index->FindEntryByUid(QStringLiteral("4")));
    const auto boxes = services->callsOf(QStringLiteral("msg"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("1 von 3 Nachrichten wurden nicht übertragen"))) << boxes[0].text.toStdString();
}
