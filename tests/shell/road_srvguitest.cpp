// The first whole road of a message through the main window, against the test servers: "Alle
// empfangen" fetches a POP3 account's mail, the receive window lists the account, the new messages
// appear in the inbox list in bold; "Alle senden" sends the outbox through the sending library and the
// window's own reply handling files the copies in "gesendete Mails"; closing while an IMAP
// synchronisation runs ends cleanly.
#include "support/SmallDisk.h"
#include "support/TestTime.h"
#include "ShellRoadFixture.h"
#include "ShellTestEnv.h"
#include "transport/TestAccounts.h"
#include "transport/ServerTestUtil.h"

#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/ListViewGroups.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "shell/list/MailListPane.h"
#include "shell/actions/ImapCoordination.h"
#include "shell/app/MainTimers.h"
#include "shell/app/ShellServices.h"
#include "shell/tree/FolderTreePane.h"
#include "store/CopyThreads.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/OrdnerFile.h"
#include "store/SpoolStore.h"
#include "store/TreeWalks.h"
#include "transport/HRules.h"
#include "transport/HandleLeaveOnServer.h"
#include "transport/SharpSMTPThread.h"
#include "transport/SharpHandOver.h"
#include "message/compose/EditorStore.h"
#include "message/compose/MailDocument.h"
#include "transport/imap/IMAPConnection.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/imap/IMAPThreads.h"
#include "transport/imap/XMLConfig.h"
#include "transport/receive/TfmMainReceiptWindow.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QFont>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

QByteArray mail(const QString &from, const QString &to, const QByteArray &subject, const QByteArray &id)
{
    return "From: " + from.toUtf8() + "\r\nTo: " + to.toUtf8() + "\r\nSubject: " + subject + "\r\nMessage-ID: <" + id
        + "@tolvar.test>\r\nDate: Mon, 14 Dec 2026 10:00:00 +0100\r\n\r\nZeile eins\r\n.Punkt\r\n";
}

class Road : public ::testing::Test
{
protected:
    void SetUp() override
    {
        srv = useTestServers();
        if (!srv)
            return;
        ASSERT_TRUE(openWindowOnTree(env, "DoLastNode=0\r\nActivate Interval=0\r\n", w, tree));
        ASSERT_TRUE(NodeInbox && NodeOutbox && NodeSent);
        HRules = std::make_unique<THRules>();
        RulesChanged = false;
        w->ApplyReceiveOptions();
        Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 640, 1); // the receive actions on
    }
    void TearDown() override
    {
        if (!srv)
            return;
        waitScaled([] { return SharpSMTPThreadRunning.load() == 0 && SpoolThreadRunning.load() == 0; }, 30000);
        delete fmMainReceiptWindow;
        detachTree(w.get());
        tree.reset();
        w.reset();
        HRules.reset();
        Konten.clear();
        leaveTestServers();
    }
    QAction *action(const char *name) const { return w->findChild<QAction *>(QString::fromLatin1(name)); }
    // Subjects of the list's rows, with a star for those shown in bold.
    QStringList listed() const
    {
        QStringList out;
        forEachListRow(w->listPane(), QStringLiteral("Neu "), [&](const QModelIndex &i, const QString &subject) {
            out << (rowIsBold(w->listPane(), i) ? QStringLiteral("*") : QString()) + subject;
        });
        out.sort();
        return out;
    }

    const TestServers::Info *srv = nullptr;
    ShellTestEnv env;
    std::unique_ptr<TfmBrisel> w;
    std::unique_ptr<TFolderTree> tree;
};

} // namespace

TEST_F(Road, ReceiveListAndSendTheOutbox)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(TestServers::putMessage(user, mail(QStringLiteral("anna@tolvar.test"), user + "@tolvar.test",
                                                       "Neu " + QByteArray::number(i), user.toUtf8() + QByteArray::number(i))));
    const TKonto k = testPopKonto(srv, user, QStringLiteral("anna@tolvar.test"));
    Konten = {k};

    // "Alle empfangen" with the inbox shown (once the start-up's own selection has come).
    AddMailToOrdner(OrdnerDataOf(NodeInbox), mail(QStringLiteral("b@tolvar.test"), k.Address, "Neu alt", "alt"),
                    QStringLiteral("Privat"), 0, nullptr, 1); // read already
    ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
    ASSERT_EQ(tree->selected(), NodeInbox);
    ASSERT_TRUE(action("cPopThread")->isEnabled());
    action("cPopThread")->trigger();
    ASSERT_NE(fmMainReceiptWindow, nullptr);
    ASSERT_TRUE(waitScaled([] { return fmMainReceiptWindow->state().Ended(); }, 60000));
    ASSERT_TRUE(waitScaled([] { return SpoolThreadRunning.load() == 0; }, 10000));
    ASSERT_EQ(fmMainReceiptWindow->AdvLVReceipt->topLevelItemCount(), 1);
    EXPECT_EQ(fmMainReceiptWindow->AdvLVReceipt->topLevelItem(0)->text(0), QStringLiteral("Privat"));
    ASSERT_TRUE(waitScaled([this] { return listed().size() == 4; }, 5000)) << listed().join(u'|').toStdString() << " sel " << (tree->selected() == NodeInbox);
    EXPECT_EQ(listed(), (QStringList{"*Neu 1", "*Neu 2", "*Neu 3", "Neu alt"}));
    EXPECT_TRUE(action("cPopThread")->isEnabled()); // on again after the run

    // "Alle senden": two outbox messages go out once each and land in "gesendete Mails".
    QStringList to;
    for (int i = 0; i < 2; ++i) {
        to << TestServers::uniqueRecipient(QStringLiteral("weg%1").arg(i));
        AddMailToOrdner(OrdnerDataOf(NodeOutbox), mail(k.Address, to.last(), "Antwort", "out" + QByteArray::number(i)),
                        QStringLiteral("Privat"), 0, nullptr, 0);
        Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 132, NodeOutbox); // as the editor's "Ausgang"
    }
    EXPECT_EQ(NodeOutbox->text(), QStringLiteral("Postausgang(2)"));
    action("cSendMailOutAll")->trigger();
    action("cSendMailOutAll")->trigger(); // again while the replies are pending
    ASSERT_TRUE(waitScaled([] { return SharpSMTPThreadRunning.load() == 0; }, 30000));
    ASSERT_TRUE(waitScaled([] { return liveRecords(NodeSent) == 2; }, 10000));
    for (const QString &r : to)
        EXPECT_EQ(TestServers::receivedMails(r).size(), 1) << r.toStdString();
    EXPECT_EQ(liveRecords(NodeOutbox), 0);
    // The sends are over (their threads told the window before they ended): no progress bar of theirs.
    EXPECT_TRUE(w->ProgressBar1->isHidden());
    // The tree counts what the outbox holds, though the inbox is shown.
    EXPECT_TRUE(waitScaled([] { return NodeOutbox->text() == QStringLiteral("Postausgang"); }, 5000))
        << NodeOutbox->text().toStdString();
    EXPECT_EQ(OrdnerDataOf(NodeOutbox)->iCount, 0);
}

// A message that a "kopieren" rule files into a second folder of an account that leaves its mail on the
// server is listed once in the account's id file; deleted locally it comes back with the next run.
TEST_F(Road, CopiedMessageDeletedLocallyComesBackWithTheNextRun)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    ASSERT_TRUE(TestServers::putMessage(user, mail(QStringLiteral("anna@tolvar.test"), user + "@tolvar.test",
                                                   "=?UTF-8?Q?Neu:_Rechnung_f=C3=BCr_K=C3=B6ln?=", user.toUtf8() + "k")));
    TKonto k = testPopKonto(srv, user, QStringLiteral("anna@tolvar.test"));
    k.LeaveOnServer = true;
    Konten = {k};
    TTreeNode *kunden = AddUserFolderNodeFirst(NodeAblage, QStringLiteral("Kunden"));
    TRules rule;
    rule.Kind = 2;
    rule.Text = QStringLiteral("Rechnung");
    rule.Action = 0;
    rule.FolderName = QStringLiteral("Kunden");
    rule.FolderFile = OrdnerDataOf(kunden)->sFileName;
    rule.RecordNo = 1;
    HRules->Rules.push_back(rule);
    States.Filter = true;
    // A run that started (its state is not ended before the window has seen its messages) and ended.
    auto receive = [this] {
        action("cPopThread")->trigger();
        if (!fmMainReceiptWindow || fmMainReceiptWindow->state().Ended()) {
            ADD_FAILURE() << "no receive run started";
            return false;
        }
        return waitScaled([] { return fmMainReceiptWindow->state().Ended(); }, 60000)
            && waitScaled([] { return SpoolThreadRunning.load() == 0; }, 10000);
    };
    ASSERT_TRUE(receive());
    EXPECT_EQ(liveRecords(NodeInbox), 1);
    EXPECT_EQ(liveRecords(kunden), 1);
    const QString ids = GetMailRootFolder() + QStringLiteral("Privat.ids");
    const QByteArray id = "<" + user.toUtf8() + "k@tolvar.test>";
    EXPECT_EQ(env.python(QStringLiteral("import sys; print(open(sys.argv[1], 'rb').read().split(b'\\r\\n').count(b'%1'))")
                             .arg(QString::fromUtf8(id)),
                         ids),
              QStringLiteral("1"));

    // The program ends (its id lists are saved and dropped) and starts again; then "Sofort löschen" in the
    // inbox, answered "Ja".
    FreeHandleLeaveOnServer();
    NkDlg::setTestHook([](const DialogQuestion &) { return DialogAnswer{mrYes, false, {}}; });
    ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
    ASSERT_TRUE(waitScaled([] { return MailList->folder() == NodeInbox && MailList->count() == 1; }, 5000));
    QModelIndex row;
    QStringList texts;
    forEachListRow(w->listPane(), QStringLiteral("Neu"), [&](const QModelIndex &i, const QString &text) {
        texts << text;
        if (text == QStringLiteral("Neu: Rechnung für Köln"))
            row = i;
    });
    ASSERT_TRUE(row.isValid()) << texts.join(u'|').toStdString();
    w->listPane()->view()->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect
                                                                        | QItemSelectionModel::Rows);
    action("cDeleteDirect")->trigger();
    ASSERT_TRUE(waitScaled([] { return CopyThreadRunning.load() == 0; }, 10000));
    EXPECT_EQ(liveRecords(NodeInbox), 0);
    EXPECT_EQ(env.python(QStringLiteral("import sys; print(open(sys.argv[1], 'rb').read().count(b'%1'))")
                             .arg(QString::fromUtf8(id)),
                         ids),
              QStringLiteral("0"));
    NkDlg::setTestHook([](const DialogQuestion &) { return DialogAnswer{mrOk, false, {}}; });

    // The next run fetches it again, into both folders.
    ASSERT_TRUE(receive());
    EXPECT_EQ(liveRecords(NodeInbox), 1);
    EXPECT_EQ(liveRecords(kunden), 2);
}

TEST_F(Road, CloseWhileAnImapSyncRunsEndsCleanly)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    for (int i = 1; i <= 40; ++i)
        ASSERT_TRUE(TestServers::putMessage(user, mail(QStringLiteral("a@tolvar.test"), user + "@tolvar.test",
                                                       "Neu " + QByteArray::number(i), "imap" + QByteArray::number(i))));
    TKonto k = testImapKonto(srv, user);
    k.Include = true;
    Konten = {k};
    IMAPXMLConfig = new TXMLConfig(IMAPOptionsFileName());
    const auto [account, inbox] = addImapInboxNodes(tree.get(), k.AccountName);
    OrdnerDataOf(inbox)->SyncStatus = 1;
    IMAPWriteMailboxSettings(inbox);

    ASSERT_TRUE(IMAP_SYNC_FOLDER(inbox, true, false));
    TIMAPConnection *c = OrdnerDataOf(account)->Connection;
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(waitScaled([c] { return c->BusyCount > 0 && c->Connected; }, 5000));
    // The close's walk over the accounts: stop, cut, wait for the threads, free.
    FreeImapConnections(account);
    EXPECT_EQ(OrdnerDataOf(account)->Connection, nullptr);
    EXPECT_EQ(OrdnerDataOf(inbox)->Connection, nullptr);
    // What the ended threads posted meanwhile finds no connection and does no harm.
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("what the ended threads posted to be handled")));
    delete IMAPXMLConfig;
    IMAPXMLConfig = nullptr;
}

TEST_F(Road, SelectingAnImapMailboxSynchronisesItOnceAndListsIt)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(TestServers::putMessage(user, mail(QStringLiteral("a@tolvar.test"), user + "@tolvar.test",
                                                       "Neu " + QByteArray::number(i), "sel" + QByteArray::number(i))));
    TKonto k = testImapKonto(srv, user);
    k.Include = true;
    Konten = {k};
    IMAPXMLConfig = new TXMLConfig(IMAPOptionsFileName());
    TTreeNode *account = AddAccountFolderNode(tree.get(), nullptr, k.AccountName, k.AccountName);
    TTreeNode *inbox = AddAccountFolderNode(tree.get(), account, QStringLiteral("Posteingang"), QStringLiteral("Imap Konto.INBOX"));
    OrdnerDataOf(inbox)->Mailbox = QStringLiteral("INBOX");
    OrdnerDataOf(inbox)->FirstSync = true;
    IMAPWriteMailboxSettings(inbox);

    ASSERT_TRUE(w->treePane()->selectNode(inbox));
    ASSERT_TRUE(waitScaled([this] { return listed().size() == 3; }, 20000)) << listed().join(u'|').toStdString();
    EXPECT_EQ(listed(), (QStringList{"*Neu 1", "*Neu 2", "*Neu 3"}));
    TIMAPConnection *c = OrdnerDataOf(account)->Connection;
    ASSERT_NE(c, nullptr);
    // The header cache fetches the local copies after the synchronisation; only then is the account idle.
    const auto allLocal = [] {
        for (int row = 0; row < MailList->count(); ++row)
            if (const THeadersData *item = MailList->item(row); !item || !item->IndexEntry || item->IndexEntry->Position < 0)
                return false;
        return true;
    };
    ASSERT_TRUE(waitScaled([c, allLocal] { return c->BusyCount == 0 && allLocal(); }, 20000));

    // Away and back: the cache is shown, no second synchronisation starts.
    ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
    ASSERT_TRUE(w->treePane()->selectNode(inbox));
    bool started = false;
    waitScaled([&] { return (started = c->BusyCount > 0); }, 500);
    EXPECT_FALSE(started);
    EXPECT_EQ(listed().size(), 3);

    ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
    FreeImapConnections(account);
    delete IMAPXMLConfig;
    IMAPXMLConfig = nullptr;
}

TEST_F(Road, RenamedMailboxTakesTheNewNameInTheTree)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    ASSERT_TRUE(TestServers::putMessage(user, mail(QStringLiteral("a@tolvar.test"), user + "@tolvar.test", "Neu 1", "ren1"),
                                        QStringLiteral("Projekte")));
    const TKonto k = testImapKonto(srv, user);
    Konten = {k};
    IMAPXMLConfig = new TXMLConfig(IMAPOptionsFileName());
    TTreeNode *account = AddAccountFolderNode(tree.get(), nullptr, k.AccountName, k.AccountName);
    TTreeNode *box = AddAccountFolderNode(tree.get(), account, QStringLiteral("Projekte"), QStringLiteral("Imap Konto.Projekte"));
    OrdnerDataOf(box)->Mailbox = QStringLiteral("Projekte");
    IMAPWriteMailboxSettings(box);
    IMAPEnsureConnection(box);
    TIMAPConnection *c = OrdnerDataOf(account)->Connection;
    ASSERT_TRUE(IMAPStartRenameMailbox(c, box, QStringLiteral("Projekte"), QStringLiteral("Archiv 2026")));
    ASSERT_TRUE(waitScaled([box] { return OrdnerDataOf(box)->Mailbox == QStringLiteral("Archiv 2026"); }, 10000));
    EXPECT_EQ(box->text(), QStringLiteral("Archiv 2026"));
    EXPECT_EQ(OrdnerDataOf(box)->sOrgText, QStringLiteral("Archiv 2026"));
    ASSERT_TRUE(waitScaled([c] { return c->BusyCount == 0; }, 10000));
    FreeImapConnections(account);
    delete IMAPXMLConfig;
    IMAPXMLConfig = nullptr;
}

// A receive run into a full disk: nothing of the mail can be stored, so nothing is deleted on the
// server. The receive window stays open on its error page and says it whole (the row's text, its tooltip
// and the error page); the status bar's progress bar is seen while the run goes on and gone after it.
// With room again the next run brings the mail.
TEST_F(Road, AFailedReceiveTakesItsProgressAlongAndItsTextCanBeReadWhole)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    for (int i = 1; i <= 2; ++i)
        ASSERT_TRUE(TestServers::putMessage(user, mail(QStringLiteral("anna@tolvar.test"), user + "@tolvar.test",
                                                       "Neu " + QByteArray::number(i), user.toUtf8() + "voll" + QByteArray::number(i))));
    const auto onServer = [&] {
        return imapPython(srv->addressNoTls, user, srv->password, QStringLiteral("print(m.select('INBOX')[1][0].decode())\n"));
    };
    ASSERT_EQ(onServer(), QStringLiteral("2"));
    Konten = {testPopKonto(srv, user, QStringLiteral("anna@tolvar.test"))};
    SmallDisk disk(GetMailRootFolder() + QStringLiteral("temp"), 256 * 1024); // where a run puts its mail first
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (" << disk.reason().toStdString() << "; needs root)";
    ASSERT_TRUE(disk.fillLeaving(0));

    // Whether the bar came on screen while the run had not ended.
    struct BarWatch : QObject
    {
        bool seenInRun = false;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Show && fmMainReceiptWindow && !fmMainReceiptWindow->state().Ended())
                seenInRun = true;
            return false;
        }
    } watch;
    w->ProgressBar1->installEventFilter(&watch);
    ASSERT_TRUE(w->ProgressBar1->isHidden());
    ASSERT_TRUE(action("cPopThread")->isEnabled());
    action("cPopThread")->trigger();
    ASSERT_NE(fmMainReceiptWindow, nullptr);
    // The run's end, and its worker's (the server applies deletions at the worker's QUIT).
    const auto ended = [] {
        return fmMainReceiptWindow->state().Ended() && ReceiveThreadsRunning.load() == 0 && SpoolThreadRunning.load() == 0;
    };
    ASSERT_TRUE(waitScaled(ended, 60000)) << "waited for the run's end";
    EXPECT_TRUE(watch.seenInRun) << "no progress bar during the run";
    EXPECT_TRUE(waitScaled([this] { return w->ProgressBar1->isHidden(); }, 5000)) << "the progress bar stayed after the run";
    w->ProgressBar1->removeEventFilter(&watch);

    const QString said = QStringLiteral("Nicht alle Nachrichten konnten gespeichert werden; sie bleiben auf dem Server. "
                                        "Auf dem Datenträger ist nicht genug Platz frei.");
    TfmMainReceiptWindow *r = fmMainReceiptWindow;
    EXPECT_TRUE(r->isVisible()) << "the receive window did not stay for the error";
    EXPECT_TRUE(r->AOP->tabBar()->isVisible());
    EXPECT_EQ(r->AOP->currentWidget(), r->AOPError);
    EXPECT_EQ(r->MemoError->toPlainText(), said);
    ASSERT_EQ(r->AdvLVReceipt->topLevelItemCount(), 1);
    QTreeWidgetItem *row = r->AdvLVReceipt->topLevelItem(0);
    EXPECT_EQ(row->text(2), said);
    EXPECT_EQ(r->AdvLVReceipt->currentItem(), row);
    // The row's text is longer than its column; its tooltip is read where the pointer rests on it.
    r->AOP->setCurrentWidget(r->AOPInfo);
    const QRect cell = r->AdvLVReceipt->visualItemRect(row).intersected(r->AdvLVReceipt->visualRect(
        r->AdvLVReceipt->model()->index(0, 2)));
    ASSERT_TRUE(cell.isValid());
    QHelpEvent help(QEvent::ToolTip, cell.center(), r->AdvLVReceipt->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(r->AdvLVReceipt->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), said);
    QToolTip::hideText();
    // Nothing was stored, so nothing went from the server.
    EXPECT_EQ(liveRecords(NodeInbox), 0);
    EXPECT_EQ(onServer(), QStringLiteral("2"));

    // With room again, the window closed as a person closes it (while it shows a run, a click starts none).
    disk.release();
    r->close();
    ASSERT_TRUE(r->isHidden());
    action("cPopThread")->trigger();
    ASSERT_FALSE(fmMainReceiptWindow->state().Ended()) << "no second run started";
    ASSERT_TRUE(waitScaled(ended, 60000)) << "waited for the second run's end";
    EXPECT_EQ(r->AdvLVReceipt->topLevelItem(0)->text(2), QStringLiteral("Empfang beendet"));
    EXPECT_EQ(liveRecords(NodeInbox), 2);
    EXPECT_EQ(onServer(), QStringLiteral("0"));
}

// Sending with "gesendete Mails" on screen, for an account whose sent copies also go to a server mailbox
// ("Kopie gesendete Nachricht in Mailbox:") on a server that takes the connection and never answers (a
// listening socket that never speaks). The editor's "Senden": its copy is listed in the folder on screen.
// "Alle senden" then: its message reaches its reader while the editor's copy still waits for that server.
// Once the server goes, the failure is read in the status field, and a later send that succeeds takes it
// away.
TEST_F(Road, SentCopiesShowInTheFolderOnScreenAndAServerCopyThatHangsHoldsNoSend)
{
    SERVERS_OR_SKIP();
    ScopedShellServices services; // as main() installs them
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    std::vector<QPointer<QTcpSocket>> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = silent.nextPendingConnection())
            held.emplace_back(s);
    });
    TKonto k = testPopKonto(srv, srv->user, QStringLiteral("anna@tolvar.test"));
    k.Include = false;
    k.HostIMAP = QStringLiteral("127.0.0.1");
    k.HostIMAPPort = QString::number(silent.serverPort());
    k.DoTLS_POP = false;
    Konten = {k};
    IMAPXMLConfig = new TXMLConfig(IMAPOptionsFileName());
    TTreeNode *account = AddAccountFolderNode(tree.get(), nullptr, k.AccountName, k.AccountName);
    OrdnerDataOf(account)->bImap = true;
    auto connection = std::make_unique<TIMAPConnection>(account);
    connection->MBoxSent = QStringLiteral("Gesendet");
    OrdnerDataOf(account)->Connection = connection.get();
    // A stand-in editor window that hands the library's answers to the editor's store.
    TEditorStore *store = nullptr;
    const Platform::WindowHandle editor = Platform::registerWindow(
        nullptr,
        [&store](const Platform::Message &m) -> Platform::MessageResult {
            if (m.id == Platform::WM_COPYDATA && m.code() == kReplyWriteSend && store)
                store->HandleSendResult(int(m.wParam), m.bytes());
            return m.id == Platform::WM_COPYDATA ? 1 : 0;
        },
        QStringLiteral("TfmMainWrite7"));
    const auto cleanUp = qScopeGuard([&] {
        Platform::unregisterWindow(editor);
        OrdnerDataOf(account)->Connection = nullptr;
        connection.reset();
        delete IMAPXMLConfig;
        IMAPXMLConfig = nullptr;
    });
    QStringList to;

    // "Senden" in the editor, as its window does it; returns once the copy is filed.
    const auto editorSend = [&](const QString &subject, const QString &reader) {
        TEditorStore s(editor, w->handle());
        store = &s;
        TMailDocument d;
        d.format = TMailDocument::Format::Both;
        d.plainText = QStringLiteral("Grüße aus Köln");
        d.html = QStringLiteral("<html><body><p>Grüße aus Köln</p></body></html>");
        d.accountIndex = 0;
        d.subject = subject;
        d.to = reader;
        ASSERT_EQ(s.StartSend(d), TEditorStore::SendStart::Started);
        ASSERT_TRUE(waitScaled([&] { return !s.SendRunning() && EditorFilingRunning == 0; }, 30000))
            << "the editor's send and its filing";
        store = nullptr;
    };

    // "Senden" in the editor while "gesendete Mails" is shown (with a message sent before: an empty folder
    // gives way to "Ablage"): the copy appears in its list.
    AddMailToOrdner(OrdnerDataOf(NodeSent), mail(k.Address, QStringLiteral("b@tolvar.test"), "Neu alt", "alt"), k.AccountName, 0,
                    nullptr, 1);
    ASSERT_TRUE(w->treePane()->selectNode(NodeSent));
    ASSERT_EQ(listed(), QStringList{QStringLiteral("Neu alt")});
    to << TestServers::uniqueRecipient(QStringLiteral("editor"));
    ASSERT_NO_FATAL_FAILURE(editorSend(QStringLiteral("Neu Übergabe"), to.last()));
    EXPECT_TRUE(waitScaled([this] { return listed() == QStringList{QStringLiteral("Neu alt"), QStringLiteral("Neu Übergabe")}; }, 10000))
        << "listed: " << listed().join(u'|').toStdString();
    EXPECT_EQ(tree->selected(), NodeSent) << "shown: " << (tree->selected() ? tree->selected()->text().toStdString() : "nothing");
    EXPECT_EQ(TestServers::receivedMails(to[0]).size(), 1);

    // "Alle senden": the next message goes while that copy's connection still waits. (One: the failure of
    // its copy is then the last word the status field gets.)
    to << TestServers::uniqueRecipient(QStringLiteral("kopie"));
    AddMailToOrdner(OrdnerDataOf(NodeOutbox), mail(k.Address, to.last(), "Neu Bericht", "hold"), k.AccountName, 0, nullptr, 0);
    action("cSendMailOutAll")->trigger();
    // The copy's connection is taken by this thread's event loop: on a loaded machine after the sends ended.
    const bool sent = waitScaled([&] {
        return SharpSMTPThreadRunning.load() == 0 && TestServers::receivedMails(to[1]).size() == 1 && liveRecords(NodeSent) == 3
            && !held.empty();
    }, 30000);
    ASSERT_FALSE(held.empty()) << "no copy reached the silent server";
    EXPECT_TRUE(held[0] && held[0]->state() == QAbstractSocket::ConnectedState) << "the copy's wait ended before the sends did";
    ASSERT_TRUE(sent) << "sends running " << SharpSMTPThreadRunning.load() << ", filed " << liveRecords(NodeSent);

    // The server goes: the copies fail, said in the status field.
    silent.close();
    for (const QPointer<QTcpSocket> &s : held)
        if (s)
            s->abort();
    const QString said = QStringLiteral("Die Kopie der gesendeten Nachricht konnte nicht in der Mailbox \"Gesendet\" abgelegt werden.");
    ASSERT_TRUE(waitScaled([&] { return w->StatusLabel1->text().startsWith(said); }, 30000))
        << "status field: " << w->StatusLabel1->text().toStdString();

    // A later send without a server copy succeeds (the editor's: no test of the connection writes the
    // field meanwhile): the old failure does not stay.
    connection->MBoxSent.clear();
    to << TestServers::uniqueRecipient(QStringLiteral("danach"));
    ASSERT_NO_FATAL_FAILURE(editorSend(QStringLiteral("Neu danach"), to.last()));
    EXPECT_TRUE(waitScaled([&] { return !w->StatusLabel1->text().startsWith(said); }, 10000))
        << "status field: " << w->StatusLabel1->text().toStdString();
    EXPECT_EQ(TestServers::receivedMails(to.last()).size(), 1);
}
