// The IMAP actions of the main window against Dovecot, with the preview's browser views: the expunge
// of selected messages (checked in the server's Maildir with Python's mailbox module), "Synchronisieren
// und  komprimieren", the waiting page of a synchronisation and the offline page as a user sees them,
// the busy image and "Eigenschaften".
#include "support/WebScript.h"
#include "support/TestTime.h"
#include "PictureSearch.h"
#include "PreviewFixture.h"
#include "ShellRoadFixture.h"
#include "transport/TestAccounts.h"
#include "transport/ServerTestUtil.h"

#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/ListViewGroups.h"
#include "core/Translation.h"
#include "shell/actions/ImapActions.h"
#include "shell/actions/ImapCoordination.h"
#include "shell/actions/web/EditorOpeners.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/app/MainTimers.h"
#include "shell/tree/FolderTreePane.h"
#include "shell/frame/web/PreviewInstall.h"
#include "store/OrdnerFile.h"
#include "store/TreeWalks.h"
#include "transport/imap/IMAPConnection.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/imap/XMLConfig.h"

#include <QAction>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QApplication>
#include <QDialog>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTreeView>

using Platform::WM_IMAPCOMMAND;

namespace {

QByteArray mail(const QString &user, int n)
{
    return "From: a@tolvar.test\r\nTo: " + user.toUtf8() + "@tolvar.test\r\nSubject: Neu " + QByteArray::number(n)
        + "\r\nMessage-ID: <" + user.toUtf8() + "." + QByteArray::number(n)
        + "@tolvar.test>\r\nDate: Mon, 14 Dec 2026 10:00:00 +0100\r\n\r\nText der Nachricht " + QByteArray::number(n) + "\r\n";
}

// Stands between the program and Dovecot's IMAP port, on the same address: passes bytes both ways while
// up; cut() closes every connection it carries; down() refuses new ones (nothing listens); dropNext closes
// that many of the next connections at once, counted in dropped.
class ImapRelay
{
public:
    ImapRelay(const QString &address, quint16 target) : m_address(address), m_target(target)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { accept(); });
    }
    bool up() { return m_server.isListening() || m_server.listen(QHostAddress(m_address), m_port); }
    quint16 port()
    {
        if (!m_port)
            m_port = m_server.serverPort();
        return m_port;
    }
    void down()
    {
        port();
        m_server.close();
        cut();
    }
    void cut()
    {
        for (const QPointer<QTcpSocket> &s : std::as_const(m_sockets))
            if (s)
                s->abort();
        m_sockets.clear();
    }
    int dropNext = 0;
    int dropped = 0;
    int accepted = 0;
    int selects = 0; // SELECT commands the program sent

private:
    void accept()
    {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            ++accepted;
            if (dropNext > 0) {
                --dropNext;
                ++dropped;
                client->abort();
                client->deleteLater();
                continue;
            }
            auto *server = new QTcpSocket(client);
            m_sockets << client << server;
            QObject::connect(client, &QTcpSocket::readyRead, server, [this, client, server] {
                const QByteArray data = client->readAll();
                selects += int(data.count(" SELECT "));
                server->write(data);
            });
            QObject::connect(server, &QTcpSocket::readyRead, client, [client, server] { client->write(server->readAll()); });
            QObject::connect(server, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
            QObject::connect(client, &QTcpSocket::disconnected, client, [client, server] {
                server->disconnectFromHost();
                client->deleteLater();
            });
            server->connectToHost(QHostAddress(m_address), m_target);
        }
    }
    QString m_address;
    quint16 m_target;
    quint16 m_port = 0;
    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_sockets;
};

// Records the preview requests of the IMAP side and passes them on.
class RecordingPreview : public TImapPreview
{
public:
    explicit RecordingPreview(TImapPreview *real) : m_real(real) {}
    QStringList pages;
    bool ShowResourcePage(const QString &german, const QString &english, bool clearHeader) override
    {
        pages << german;
        return m_real->ShowResourcePage(german, english, clearHeader);
    }
    void HideHeaderAndAttachments() override { m_real->HideHeaderAndAttachments(); }
    void BlankPreview() override { m_real->BlankPreview(); }
    void ForgetShownMail() override { m_real->ForgetShownMail(); }
    void ShowOfflinePage() override { m_real->ShowOfflinePage(); }
    THeadersData *ShownItem() const override { return m_real->ShownItem(); }
    void ClearPreview() override { m_real->ClearPreview(); }

private:
    TImapPreview *m_real;
};

class ImapActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        srv = useTestServers();
        if (!srv)
            return;
        user = TestServers::reserveUser();
        ASSERT_FALSE(user.isEmpty());
        ASSERT_TRUE(openWindowOnTree(env, "DoLastNode=0\r\nActivate Interval=0\r\n", w, tree));
        pane = InstallPreviewPane(w.get());
        pane->setLoadTimeout(10000);

        TKonto k = testImapKonto(srv, user);
        k.Include = true;
        Konten = {k};
        IMAPXMLConfig = new TXMLConfig(IMAPOptionsFileName());
        const ImapNodes nodes = addImapInboxNodes(tree.get(), k.AccountName);
        account = nodes.account;
        inbox = nodes.inbox;
        OrdnerDataOf(inbox)->FirstSync = true;
        OrdnerDataOf(inbox)->SyncStatus = 1; // whole messages: the preview shows them from the cache
        IMAPWriteMailboxSettings(inbox);
    }
    void TearDown() override
    {
        if (!srv)
            return;
        if (w) {
            if (TIMAPConnection *c = OrdnerDataOf(account)->Connection)
                waitScaled([c] { return c->BusyCount == 0; }, 10000);
            w->treePane()->selectNode(NodeInbox);
            FreeImapConnections(account);
        }
        detachTree(w.get());
        SetImapPreview(nullptr);
        tree.reset();
        w.reset();
        delete IMAPXMLConfig;
        IMAPXMLConfig = nullptr;
        Konten.clear();
        LanguageIndex = 0;
        leaveTestServers();
    }

    QAction *action(const char *name) const { return w->findChild<QAction *>(QString::fromLatin1(name)); }
    TIMAPConnection *connection() const { return OrdnerDataOf(account)->Connection; }
    bool idleConnection() const
    {
        return waitScaled([this] { return connection() && connection()->BusyCount == 0; }, 20000);
    }
    // The subjects of the list's rows, sorted.
    QStringList listed() const
    {
        QStringList out;
        for (int r = 0; r < MailList->count(); ++r)
            out << MailList->item(r)->IndexEntry->textString(TMIdx::Subject);
        out.sort();
        return out;
    }
    int rowOf(const QString &subject) const
    {
        for (int r = 0; r < MailList->count(); ++r)
            if (MailList->item(r)->IndexEntry->textString(TMIdx::Subject) == subject)
                return r;
        return -1;
    }
    // The subjects in the user's INBOX on the server, read from its Maildir by Python.
    QStringList onServer() const
    {
        const QString out = ShellTestEnv::python(
            QStringLiteral("import mailbox,sys\n"
                           "print('|'.join(sorted(m['Subject'] for m in mailbox.Maildir(sys.argv[1], create=False))))"),
            srv->mailRoot + u'/' + user + QStringLiteral("/Maildir"));
        return out.isEmpty() ? QStringList() : out.split(u'|');
    }
    // Puts n messages on the server and shows the synchronised mailbox.
    void selectSynced(int n)
    {
        for (int i = 1; i <= n; ++i)
            ASSERT_TRUE(TestServers::putMessage(user, mail(user, i)));
        ASSERT_TRUE(w->treePane()->selectNode(inbox));
        ASSERT_TRUE(waitScaled([&] { return MailList->folder() == inbox && MailList->count() == n; }, 20000))
            << MailList->count();
        ASSERT_TRUE(idleConnection());
    }
    // Headers only: n messages listed, the first ten rows (as shown) with their copies from the background
    // fetch, the others without. The rows as shown.
    QList<int> headersSynced(int n)
    {
        OrdnerDataOf(inbox)->SyncStatus = 0;
        IMAPWriteMailboxSettings(inbox);
        selectSynced(n);
        const QList<int> rows = w->listPane()->shownRows();
        if (rows.size() != n || !waitScaled([&] { return MailList->model().entryAt(rows[qMin(9, n - 1)])->Position >= 0; }, 10000))
            ADD_FAILURE() << "the first rows did not get their copies";
        return rows;
    }
    QString htmlText()
    {
        if (!pumpUntil([this] { return !pane->EWBMSHTML->isLoading(); }, 10000))
            return QString();
        return scriptResult(pane->EWBMSHTML, QStringLiteral("document.body ? document.body.innerText : ''")).toString();
    }

    // What the user sees: the text of the view in front.
    QString visibleText()
    {
        auto *view = qobject_cast<Platform::WebView *>(pane->pctext->currentWidget());
        if (!view || !pumpUntil([view] { return !view->isLoading(); }, 10000))
            return QString();
        return scriptResult(view, QStringLiteral("document.body ? document.body.innerText : ''")).toString();
    }

    const TestServers::Info *srv = nullptr;
    QString user;
    ShellTestEnv env;
    std::unique_ptr<TfmBrisel> w;
    std::unique_ptr<TFolderTree> tree;
    TPreviewPane *pane = nullptr;
    TTreeNode *account = nullptr;
    TTreeNode *inbox = nullptr;
};

} // namespace

TEST_F(ImapActionsTest, ExpungeOfTwoSelectedLeavesTheOthers)
{
    SERVERS_OR_SKIP();
    selectSynced(4);
    ASSERT_EQ(onServer(), (QStringList{"Neu 1", "Neu 2", "Neu 3", "Neu 4"}));
    // "Neu 2" and "Neu 3" selected as a user does, with "Neu 3" the current row.
    TMailListPane *list = w->listPane();
    list->SelectMailItem(rowOf(QStringLiteral("Neu 2")));
    const QModelIndex other = list->proxy()->mapFromSource(list->model().index(rowOf(QStringLiteral("Neu 3")), 0));
    list->view()->selectionModel()->setCurrentIndex(other, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(list->selectedRows().size(), 2);

    // The delete action's IMAP branch.
    Platform::sendMessage(w->handle(), WM_IMAPCOMMAND, 211);
    EXPECT_TRUE(DeletingMails);
    ASSERT_TRUE(waitScaled([this] { return MailList->count() == 2; }, 20000)) << listed().join(u'|').toStdString();
    EXPECT_EQ(listed(), (QStringList{"Neu 1", "Neu 4"}));
    EXPECT_EQ(onServer(), (QStringList{"Neu 1", "Neu 4"}));
    EXPECT_FALSE(DeletingMails);
    // The selection moved on once to a remaining message.
    ASSERT_EQ(list->selectedRows().size(), 1);
    const QString current = MailList->item(list->currentRow())->IndexEntry->textString(TMIdx::Subject);
    EXPECT_TRUE(current == QStringLiteral("Neu 1") || current == QStringLiteral("Neu 4")) << current.toStdString();
    // and the preview shows it.
    EXPECT_TRUE(pumpUntil([&] { return pane->currentItem() == MailList->item(list->currentRow()); }, 5000));
    EXPECT_TRUE(visibleText().contains(QStringLiteral("Text der Nachricht ") + current.right(1)));
    ASSERT_TRUE(idleConnection());

    // A mailbox shown again from its cache lists only what is left.
    ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
    ASSERT_TRUE(w->treePane()->selectNode(inbox));
    EXPECT_EQ(listed(), (QStringList{"Neu 1", "Neu 4"}));

    // An expunge that cannot log in keeps every row and leaves deleting possible.
    Konten[0].Password = QStringLiteral("falsch");
    Platform::sendMessage(w->handle(), WM_IMAPCOMMAND, 208, QStringLiteral("Imap Konto"));
    list->SelectMailItem(rowOf(QStringLiteral("Neu 1")));
    Platform::sendMessage(w->handle(), WM_IMAPCOMMAND, 211);
    EXPECT_TRUE(DeletingMails);
    ASSERT_TRUE(waitScaled([] { return !DeletingMails; }, 20000));
    ASSERT_TRUE(idleConnection());
    EXPECT_EQ(listed(), (QStringList{"Neu 1", "Neu 4"}));
    EXPECT_EQ(onServer(), (QStringList{"Neu 1", "Neu 4"}));
}

// "Löschen" in a mailbox of unread messages: the message after the deleted one is shown and, as a shown
// message is, marked read on the server; no other message changes there. The server's state is read from
// its Maildir.
TEST_F(ImapActionsTest, DeleteShowsTheNextMessageAndMarksNoOtherRead)
{
    SERVERS_OR_SKIP();
    selectSynced(5);
    // Subject -> seen on the server.
    const auto seenOnServer = [&] {
        const QString out = ShellTestEnv::python(
            QStringLiteral("import mailbox,sys\n"
                           "print('|'.join(sorted(m['Subject'] + ('=S' if 'S' in m.get_flags() else '=-')\n"
                           "                      for m in mailbox.Maildir(sys.argv[1], create=False))))"),
            srv->mailRoot + u'/' + user + QStringLiteral("/Maildir"));
        return out.isEmpty() ? QStringList() : out.split(u'|');
    };
    ASSERT_EQ(seenOnServer(), (QStringList{"Neu 1=-", "Neu 2=-", "Neu 3=-", "Neu 4=-", "Neu 5=-"}));
    TMailListPane *list = w->listPane();
    const QList<int> shown = list->shownRows();
    ASSERT_EQ(shown.size(), 5);
    // The second row as a user clicks it: shown, and marked read.
    const int deleted = shown[1];
    const QString deletedSubject = MailList->item(deleted)->IndexEntry->textString(TMIdx::Subject);
    const QString nextSubject = MailList->item(shown[2])->IndexEntry->textString(TMIdx::Subject);
    list->SelectMailItem(deleted);
    ASSERT_TRUE(pumpUntil([&] { return pane->currentItem() == MailList->item(deleted); }, 10000));
    ASSERT_TRUE(waitScaled([&] { return seenOnServer().contains(deletedSubject + QStringLiteral("=S")); }, 20000));
    ASSERT_TRUE(idleConnection());

    States.AskDelete = false;
    QAction *del = action("cDelete");
    ASSERT_TRUE(pumpUntil([del] { return del->isEnabled(); }, 10000));
    del->trigger();
    ASSERT_TRUE(waitScaled([] { return MailList->count() == 4 && !DeletingMails; }, 30000)) << listed().join(u'|').toStdString();
    // The row below the deleted one is the one shown, and it counts as read on the server.
    ASSERT_TRUE(pumpUntil([&] { return pane->currentItem() && pane->currentItem() == MailList->item(list->currentRow()); }, 10000));
    EXPECT_EQ(MailList->item(list->currentRow())->IndexEntry->textString(TMIdx::Subject), nextSubject);
    ASSERT_TRUE(waitScaled([&] { return seenOnServer().contains(nextSubject + QStringLiteral("=S")); }, 20000))
        << seenOnServer().join(u' ').toStdString();
    // Everything the delete set off has ended: the account idle with the event loop run empty.
    ASSERT_TRUE(idleConnection());
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    ASSERT_TRUE(idleConnection());
    QStringList expected;
    for (const char *name : {"Neu 1", "Neu 2", "Neu 3", "Neu 4", "Neu 5"})
        if (const QString subject = QString::fromLatin1(name); subject != deletedSubject)
            expected << subject + (subject == nextSubject ? QStringLiteral("=S") : QStringLiteral("=-"));
    EXPECT_EQ(seenOnServer(), expected);
    EXPECT_EQ(pane->currentItem()->IndexEntry->textString(TMIdx::Subject), nextSubject);
}

TEST_F(ImapActionsTest, SynchroniseAndCompactLoadsTheMailboxAnew)
{
    SERVERS_OR_SKIP();
    selectSynced(3);
    // A message only the cache knows: compaction drops it with the cache files.
    AddMailToOrdner(OrdnerDataOf(inbox), mail(QStringLiteral("nur.lokal"), 9), QStringLiteral("Imap Konto"), -1, nullptr, 1);
    const QString ms1 = GetMailRootFolder() + OrdnerDataOf(inbox)->sFileName + QStringLiteral(".ms1");
    const QString idx = GetMailRootFolder() + OrdnerDataOf(inbox)->sFileName + QStringLiteral(".idx");
    FreeFolderIndex(OrdnerDataOf(inbox)); // the index on disk as well
    ASSERT_TRUE(QFileInfo::exists(ms1) && QFileInfo::exists(idx));
    const qint64 before = QFileInfo(ms1).size();

    // The files are gone when the new synchronisation starts (its first wait lets the check in).
    bool goneAtStart = false;
    QTimer::singleShot(0, [&] { goneAtStart = !QFileInfo::exists(ms1) && !QFileInfo::exists(idx); });
    TImapPreview *real = ImapPreview();
    RecordingPreview watch(real);
    SetImapPreview(&watch);

    ASSERT_TRUE(action("aImapNewSync")->isEnabled());
    EXPECT_EQ(action("aImapNewSync")->text(), QStringLiteral("Synchronisieren und  komprimieren"));
    action("aImapNewSync")->trigger();
    EXPECT_TRUE(goneAtStart);
    EXPECT_EQ(watch.pages, QStringList{QStringLiteral("rcgetmessages")});
    ASSERT_TRUE(waitScaled([this] { return MailList->count() == 3 && connection()->BusyCount == 0; }, 20000))
        << MailList->count();
    EXPECT_EQ(listed(), (QStringList{"Neu 1", "Neu 2", "Neu 3"}));
    EXPECT_LT(QFileInfo(ms1).size(), before);
    EXPECT_EQ(MailIndexOf(OrdnerDataOf(inbox))->count(), 3);
    SetImapPreview(real);

    // Not for local folders or an account root.
    ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
    EXPECT_FALSE(action("aImapNewSync")->isEnabled());
    EXPECT_FALSE(action("aImapReceive")->isEnabled());
    ASSERT_TRUE(w->treePane()->selectNode(account));
    EXPECT_FALSE(action("aImapNewSync")->isEnabled());
    EXPECT_TRUE(action("aImapReceive")->isEnabled());
}

TEST_F(ImapActionsTest, WaitingPageWhileSynchronisingThenTheMessageAgain)
{
    SERVERS_OR_SKIP();
    selectSynced(2);
    TMailListPane *list = w->listPane();
    list->SelectMailItem(rowOf(QStringLiteral("Neu 2")));
    ASSERT_TRUE(pumpUntil([this] { return pane->currentItem() && pane->isIdle(); }, 10000));

    TImapPreview *real = ImapPreview();
    RecordingPreview recorder(real);
    SetImapPreview(&recorder);
    action("aImapReceive")->trigger(); // posts 204
    ASSERT_TRUE(waitScaled([&] { return !recorder.pages.isEmpty(); }, 10000));
    EXPECT_EQ(recorder.pages, QStringList{QStringLiteral("rcgetmessages")});
    // Once the synchronisation ended, the selected message is shown again in place of the page.
    ASSERT_TRUE(idleConnection());
    ASSERT_TRUE(pumpUntil([this] { return pane->isIdle() && pane->currentItem(); }, 10000));
    QString shown;
    EXPECT_TRUE(waitScaled([&] { return (shown = visibleText()).contains(QStringLiteral("Text der Nachricht 2")); }, 10000,
                           QStringLiteral("the message's text in place of the page")))
        << shown.toStdString();
    ASSERT_TRUE(pumpUntil([this] { return pane->isIdle(); }, 10000));
    shown = visibleText();
    EXPECT_TRUE(shown.contains(QStringLiteral("Text der Nachricht 2"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("vom Server geladen")));
    SetImapPreview(real);
}

// Headers only: a message without a local copy reached with the arrow key is fetched, and the two rows
// below it (as shown) follow in the background, so that the next step finds them on disk; the row after
// stays on the server, and a click fetches nothing ahead. The message shown is the one on the server
// (its text read by the view).
TEST_F(ImapActionsTest, ShownMessageFetchesTheNextTwoAhead)
{
    SERVERS_OR_SKIP();
    const QList<int> shown = headersSynced(16);
    ASSERT_EQ(shown.size(), 16);
    TMailListPane *list = w->listPane();
    auto local = [&](int at) { return MailList->model().entryAt(shown[at])->Position >= 0; };
    ASSERT_FALSE(local(11));
    ASSERT_FALSE(local(12));

    // A click on the eleventh row: fetched, nothing ahead of it.
    list->SelectMailItem(shown[10]);
    ASSERT_TRUE(pumpUntil([&] { return local(10) && pane->isIdle() && pane->currentItem(); }, 15000));
    // Nothing ahead is asked for once the pane's fetch-ahead no longer waits and the account rests.
    auto *ahead = pane->findChild<QTimer *>(QStringLiteral("fetchAhead"));
    ASSERT_TRUE(ahead);
    ASSERT_TRUE(waitScaled([&] { return !ahead->isActive() && connection()->BusyCount == 0; }, 20000,
                           QStringLiteral("the fetch-ahead to have ended and the account to rest")));
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("what the fetch-ahead set going to be handled")));
    ASSERT_TRUE(idleConnection());
    EXPECT_FALSE(ahead->isActive());
    EXPECT_FALSE(local(11));

    list->view()->setFocus();
    QTest::keyClick(list->view(), Qt::Key_Down);
    ASSERT_EQ(list->currentRow(), shown[11]);
    ASSERT_TRUE(pumpUntil([&] { return local(11) && pane->isIdle() && pane->currentItem(); }, 15000));
    const QString subject = MailList->model().entryAt(shown[11])->textString(TMIdx::Subject);
    const QString number = subject.section(u' ', -1);
    QString text;
    EXPECT_TRUE(pumpUntil([&] { return (text = visibleText()).contains(QStringLiteral("Text der Nachricht ") + number); }, 10000))
        << subject.toStdString() << ": " << text.toStdString();
    EXPECT_TRUE(waitScaled([&] { return local(12) && local(13); }, 10000));
    ASSERT_TRUE(idleConnection());
    EXPECT_FALSE(local(14));
    EXPECT_FALSE(local(15));
}

TEST_F(ImapActionsTest, ResourcePagesAsTheUserSeesThem)
{
    SERVERS_OR_SKIP();
    selectSynced(1);
    w->listPane()->SelectMailItem(0);
    ASSERT_TRUE(pumpUntil([this] { return pane->isIdle(); }, 10000));

    // The waiting page, German and English.
    ASSERT_TRUE(pane->ShowResourcePage(QStringLiteral("rcgetmessages"), QStringLiteral("rcgetmessagesen"), true));
    EXPECT_TRUE(htmlText().contains(QStringLiteral("Die Nachrichten werden vom Server geladen")));
    LanguageIndex = 1;
    ASSERT_TRUE(pane->ShowResourcePage(QStringLiteral("rcgetmessages"), QStringLiteral("rcgetmessagesen"), true));
    EXPECT_TRUE(htmlText().contains(QStringLiteral("Loading the messages from the server")));
    LanguageIndex = 0;
    EXPECT_FALSE(pane->ShowResourcePage(QStringLiteral("gibtsnicht"), QStringLiteral("../pages/rcgetmessages"), true));

    // The offline page of the selected IMAP message, the same text as the preview's own notice.
    IMAP_MAKE_OFFLINE_MAIL();
    const QString offline = htmlText();
    EXPECT_TRUE(offline.contains(QStringLiteral("Diese Nachricht steht lokal nicht zur Verfügung."))) << offline.toStdString();
    EXPECT_TRUE(offline.contains(QStringLiteral(
        "Verbinden Sie sich mit dem Internet und klicken Sie anschließend erneut auf diese Nachricht.")));
    EXPECT_TRUE(pane->PHeader9->isHidden());

    // A synchronisation's page comes without the message's header.
    w->listPane()->SelectMailItem(0);
    ASSERT_TRUE(pumpUntil([this] { return pane->isIdle(); }, 10000));
    pane->HideHeaderAndAttachments();
    ASSERT_TRUE(pane->ShowResourcePage(QStringLiteral("rcgetmessages"), QStringLiteral("rcgetmessagesen"), true));
    EXPECT_TRUE(pane->PHeader9->isHidden());
}

// A message opened while its server cannot be reached: fetched again while it stays selected (a server
// back at the second try shows it), and after the last try the preview says it could not be loaded;
// once the server is back a click shows it.
TEST_F(ImapActionsTest, OpenedMessageIsAskedAgainWhileItsServerCannotBeReached)
{
    SERVERS_OR_SKIP();
    // Without TLS, so that the relay reads the commands.
    ImapRelay relay(srv->addressNoTls, 143);
    ASSERT_TRUE(relay.up());
    Konten[0].HostIMAP = srv->addressNoTls;
    Konten[0].HostIMAPPort = QString::number(relay.port());
    Konten[0].DoTLS_POP = false;
    const QList<int> rows = headersSynced(14);
    ASSERT_EQ(rows.size(), 14);
    ASSERT_TRUE(idleConnection());
    TMailListPane *list = w->listPane();
    auto local = [&](int at) { return MailList->model().entryAt(rows[at])->Position >= 0; };
    auto number = [&](int at) { return MailList->model().entryAt(rows[at])->textString(TMIdx::Subject).section(u' ', -1); };
    const QString failedText = QStringLiteral("Die Nachricht konnte nicht geladen werden.");

    // "Verbindung trennen": every try connects anew. The first finds the server gone, the next reaches it.
    auto disconnect = [&] {
        action("aIMAPDisConnect")->trigger();
        ASSERT_TRUE(waitScaled([&] { return !connection()->Connected && connection()->BusyCount == 0; }, 10000));
    };
    disconnect();
    relay.dropNext = 1;
    list->SelectMailItem(rows[10]);
    ASSERT_TRUE(pumpUntil([&] { return local(10) && pane->isIdle() && pane->currentItem(); }, 20000));
    QString text;
    EXPECT_TRUE(pumpUntil([&] { return (text = visibleText()).contains(QStringLiteral("Text der Nachricht ") + number(10)); }, 10000))
        << text.toStdString();
    EXPECT_EQ(relay.dropped, 1);
    ASSERT_TRUE(idleConnection());

    // A server that never answers: three tries in all, then the notice (and nothing stored).
    disconnect();
    relay.dropNext = 100;
    relay.dropped = 0;
    list->SelectMailItem(rows[11]);
    EXPECT_TRUE(pumpUntil([&] { return (text = htmlText()).contains(failedText); }, 30000)) << text.toStdString();
    EXPECT_EQ(relay.dropped, 3);
    EXPECT_FALSE(local(11));
    ASSERT_TRUE(idleConnection());

    // Nothing listens at all: the same notice; back again, a click shows the message.
    relay.dropNext = 0;
    relay.down();
    list->SelectMailItem(rows[12]);
    EXPECT_TRUE(pumpUntil([&] { return (text = htmlText()).contains(failedText); }, 30000)) << text.toStdString();
    ASSERT_TRUE(idleConnection());
    ASSERT_TRUE(relay.up());
    list->SelectMailItem(rows[11]);
    ASSERT_TRUE(pumpUntil([&] { return local(11) && pane->isIdle() && pane->currentItem(); }, 20000));
    EXPECT_TRUE(pumpUntil([&] { return (text = visibleText()).contains(QStringLiteral("Text der Nachricht ") + number(11)); }, 10000))
        << text.toStdString();
    ASSERT_TRUE(idleConnection());

    // A refused login is not tried again: one connection, then the notice.
    Konten[0].Password = QStringLiteral("falsch");
    disconnect();
    relay.accepted = 0;
    list->SelectMailItem(rows[13]);
    EXPECT_TRUE(pumpUntil([&] { return (text = htmlText()).contains(failedText); }, 30000)) << text.toStdString();
    ASSERT_TRUE(idleConnection());
    EXPECT_EQ(relay.accepted, 1);
    EXPECT_FALSE(local(13));

    // A mailbox the server does not open is asked for three times too.
    Konten[0].Password = srv->password;
    OrdnerDataOf(inbox)->Mailbox = QStringLiteral("Gibtsnicht");
    IMAPWriteMailboxSettings(inbox);
    relay.selects = 0;
    list->SelectMailItem(rows[12]);
    EXPECT_TRUE(pumpUntil([&] { return (text = htmlText()).contains(failedText); }, 30000)) << text.toStdString();
    ASSERT_TRUE(idleConnection());
    EXPECT_EQ(relay.selects, 3);
}

// The server ended the kept connection with BYE (a restart, here of the user's sessions) and is back: the
// message opened next is shown, through one new login, and no failure is said.
TEST_F(ImapActionsTest, AMessageOpenedAfterTheServerSaidByeComesThroughANewLogin)
{
    SERVERS_OR_SKIP();
    ImapRelay relay(srv->addressNoTls, 143);
    ASSERT_TRUE(relay.up());
    Konten[0].HostIMAP = srv->addressNoTls;
    Konten[0].HostIMAPPort = QString::number(relay.port());
    Konten[0].DoTLS_POP = false;
    const QList<int> rows = headersSynced(12);
    ASSERT_EQ(rows.size(), 12);
    ASSERT_TRUE(idleConnection());
    ASSERT_TRUE(connection()->Connected);
    ASSERT_TRUE(waitScaled([&] { return TestServers::imapSessionOpen(user); }, 10000, QStringLiteral("the kept session")));
    ASSERT_GE(TestServers::endImapSessions(user), 1);
    ASSERT_TRUE(waitScaled([&] { return !TestServers::imapSessionOpen(user); }, 20000, QStringLiteral("the session to end")));
    const int logins = relay.accepted;

    const QString number = MailList->model().entryAt(rows[10])->textString(TMIdx::Subject).section(u' ', -1);
    w->listPane()->SelectMailItem(rows[10]);
    QString text;
    EXPECT_TRUE(pumpUntil([&] { return (text = visibleText()).contains(QStringLiteral("Text der Nachricht ") + number); }, 30000))
        << text.toStdString();
    EXPECT_FALSE(htmlText().contains(QStringLiteral("Die Nachricht konnte nicht geladen werden.")));
    ASSERT_TRUE(idleConnection());
    EXPECT_EQ(relay.accepted, logins + 1);
}

TEST_F(ImapActionsTest, BusyImageAndProperties)
{
    SERVERS_OR_SKIP();
    QLabel *image = w->findChild<QLabel *>(QStringLiteral("ImageAnimate"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->toolTip(), QStringLiteral("Mausklick stoppt Verbindung"));
    EXPECT_TRUE(image->isHidden());
    Platform::sendMessage(w->handle(), WM_IMAPCOMMAND, 209, qintptr(0));
    EXPECT_TRUE(image->isVisible());
    EXPECT_TRUE(action("aImapReceiveshort")->isEnabled());
    Platform::sendMessage(w->handle(), WM_IMAPCOMMAND, 209, qintptr(-1));
    EXPECT_TRUE(image->isHidden());

    // A synchronisation shows it while it runs and hides it at its end.
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] { seen = seen || image->isVisible(); });
    poll.start(1);
    selectSynced(2);
    poll.stop();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(waitScaled([image] { return image->isHidden(); }, 5000));
    // A click on it cuts the account's connection, which ends the busy display.
    Platform::sendMessage(w->handle(), WM_IMAPCOMMAND, 209, qintptr(0));
    ASSERT_TRUE(image->isVisible());
    QTest::mouseClick(image, Qt::LeftButton);
    EXPECT_TRUE(image->isHidden());
    EXPECT_FALSE(connection()->Connected);

    // "Eigenschaften" asks the IMAP account panel: the mailbox dialog for a mailbox, the account
    // dialog for the account root.
    QStringList shown;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            shown << d->objectName();
            d->reject();
        }
    });
    answer.start(20);
    action("aImapProperty")->trigger();
    ASSERT_TRUE(waitScaled([&] { return shown.size() == 1; }, 5000));
    ASSERT_TRUE(w->treePane()->selectNode(account));
    action("aImapProperty")->trigger();
    ASSERT_TRUE(waitScaled([&] { return shown.size() == 2; }, 5000));
    EXPECT_EQ(shown, (QStringList{"fmXEDialogPropertiesMBoxEdit9", "fmXEDialogPropertiesMainEdit9"}));
}

TEST_F(ImapActionsTest, Screenshot)
{
    const QString target = qEnvironmentVariable("TOLVAR_SCREENSHOT");
    if (target.isEmpty())
        GTEST_SKIP() << "TOLVAR_SCREENSHOT not set";
    SERVERS_OR_SKIP();
    selectSynced(3);
    w->MenuPager->setCurrentPage(w->MenuPager->pageIndex(QStringLiteral("PageImap")));
    Platform::sendMessage(w->handle(), WM_IMAPCOMMAND, 209, qintptr(0));
    pane->HideHeaderAndAttachments();
    ASSERT_TRUE(pane->ShowResourcePage(QStringLiteral("rcgetmessages"), QStringLiteral("rcgetmessagesen"), true));
    ASSERT_FALSE(htmlText().isEmpty());
    QTest::qWait(scaledMs(300));
    EXPECT_TRUE(w->grab().save(target));
}

// A message shown for the first time is fetched from the server; once it is there the answers are on,
// with no further click.
TEST_F(ImapActionsTest, AnswersComeOnWhenTheShownMessageArrives)
{
    SERVERS_OR_SKIP();
    InstallEditorOpeners(w.get());
    OrdnerDataOf(inbox)->SyncStatus = 0;
    IMAPWriteMailboxSettings(inbox);
    selectSynced(16);
    TMailListPane *list = w->listPane();
    const QList<int> shown = list->shownRows();
    ASSERT_EQ(shown.size(), 16);
    auto local = [&](int at) { return MailList->model().entryAt(shown[at])->Position >= 0; };
    ASSERT_TRUE(waitScaled([&] { return local(9); }, 10000));
    ASSERT_FALSE(local(12));

    list->SelectMailItem(shown[12]);
    ASSERT_TRUE(pumpUntil([&] { return local(12) && pane->isIdle() && pane->currentItem(); }, 15000));
    for (const char *name : {"cAnswer", "cAnswerAll1", "cWeiterleiten"})
        EXPECT_TRUE(pumpUntil([&] { return action(name)->isEnabled(); }, 5000)) << name << " stays off";
    ASSERT_TRUE(idleConnection());
}

// "Speichern unter ..." right after the click on a message the server still holds alone: the message is
// loaded first and then written, not refused.
TEST_F(ImapActionsTest, SaveAsLoadsAMessageWithoutLocalCopyFirst)
{
    SERVERS_OR_SKIP();
    OrdnerDataOf(inbox)->SyncStatus = 0; // headers only
    IMAPWriteMailboxSettings(inbox);
    selectSynced(16);
    // The header cache fetches the first ten rows on its own; the thirteenth stays on the server.
    const QList<int> shown = w->listPane()->shownRows();
    ASSERT_EQ(shown.size(), 16);
    ASSERT_TRUE(waitScaled([&] { return MailList->model().entryAt(shown[9])->Position >= 0; }, 10000));
    ASSERT_TRUE(idleConnection());
    const int row = shown[12];
    ASSERT_LT(MailList->model().entryAt(row)->Position, 0);
    const QString subject = MailList->model().entryAt(row)->textString(TMIdx::Subject);
    const QByteArray number = subject.section(u' ', 1).toLatin1();
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("brief.eml"));
    QStringList told;
    NkDlg::setTestHook([&](const DialogQuestion &q) {
        if (q.kind == DialogQuestion::Kind::SaveFile)
            return DialogAnswer{mrOk, false, target};
        told << q.text;
        return DialogAnswer{mrOk, false, {}};
    });
    w->listPane()->SelectMailItem(row);
    action("aSaveMail")->trigger();
    NkDlg::setTestHook({});
    EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_TRUE(bytes.contains("Subject: Neu " + number + "\r\n")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("Text der Nachricht " + number + "\r\n")) << bytes.constData();
    ASSERT_TRUE(idleConnection());
}

namespace {

// A message with a PDF attachment; every other one names its file in RFC 2047 words.
QByteArray mailWithPdf(const QString &user, int n)
{
    const QByteArray file = n % 2 ? QByteArray("\"Rechnung.pdf\"") : QByteArray("\"=?UTF-8?Q?Pr=C3=BCfbericht_M=C3=A4rz=2Epdf?=\"");
    return "From: =?ISO-8859-1?Q?J=FCrgen?= <a@tolvar.test>\r\nTo: " + user.toUtf8() + "@tolvar.test\r\nSubject: Neu "
        + QByteArray::number(n) + "\r\nMessage-ID: <" + user.toUtf8() + "." + QByteArray::number(n)
        + "@tolvar.test>\r\nDate: Mon, 14 Dec 2026 10:00:00 +0100\r\nMIME-Version: 1.0\r\n"
          "Content-Type: multipart/mixed;\r\n boundary=\"b1\"\r\n\r\n--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
          "Text der Nachricht " + QByteArray::number(n) + "\r\n--b1\r\nContent-Type: application/pdf;\r\n name=" + file
        + "\r\nContent-Disposition: attachment;\r\n filename=" + file
        + "\r\nContent-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQKJcOkw7zDtsOfCg==\r\n--b1--\r\n";
}

} // namespace

// Rows of a mailbox kept with headers only get their copies as the person reads: a click (the preview
// fetches the message), a step with the arrow key (the next ones are fetched ahead) and "Mail empfangen"
// (fetched again). The screen shows each stored row's paperclip as soon as its copy is there.
TEST_F(ImapActionsTest, FetchedRowsShowTheirPaperclipOnScreen)
{
    SERVERS_OR_SKIP();
    ASSERT_TRUE(States.DetailView);
    OrdnerDataOf(inbox)->SyncStatus = 0;
    IMAPWriteMailboxSettings(inbox);
    for (int i = 1; i <= 16; ++i)
        ASSERT_TRUE(TestServers::putMessage(user, mailWithPdf(user, i)));
    ASSERT_TRUE(w->treePane()->selectNode(inbox));
    ASSERT_TRUE(waitScaled([&] { return MailList->folder() == inbox && MailList->count() == 16; }, 20000,
                           QStringLiteral("the 16 rows")));
    ASSERT_TRUE(idleConnection());
    TMailListPane *list = w->listPane();
    QTreeView *view = list->view();
    const QList<int> shown = list->shownRows();
    ASSERT_EQ(shown.size(), 16);
    auto local = [&](int at) { return MailList->model().entryAt(shown[at])->Position >= 0; };
    // The background fetch took the first ten rows; the others wait.
    ASSERT_TRUE(waitScaled([&] { return local(9); }, 10000, QStringLiteral("the first ten copies")));
    ASSERT_TRUE(idleConnection());
    for (int at = 10; at < 16; ++at)
        ASSERT_FALSE(local(at)) << at;

    auto proxyIndex = [&](int at) { return list->proxy()->mapFromSource(MailList->model().index(shown[at], 0)); };
    // Where a row's paperclip stands: before the date, in the row's top line.
    auto clipArea = [&](int at) {
        const QModelIndex i = proxyIndex(at);
        QRect r = view->visualRect(i.sibling(i.row(), 1));
        r.setHeight(r.height() / 2);
        r.setWidth(qMin(r.width(), 52));
        return r;
    };
    // What the view last painted, not painted anew for the look.
    auto onScreen = [&] {
        QWidget *viewport = view->viewport();
        QWidget *top = viewport->window();
        const QPoint at = viewport->mapTo(top, QPoint(0, 0));
        return top->screen()
            ->grabWindow(top->winId(), at.x(), at.y(), viewport->width(), viewport->height())
            .toImage()
            .convertToFormat(QImage::Format_ARGB32);
    };
    const QImage clip = QImage(QStringLiteral(":/icons/list/16/8.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(clip.isNull());
    // A selected row draws its pictures as the style shows selected ones.
    const QImage selectedClip = QIcon(QPixmap::fromImage(clip)).pixmap(clip.size(), QIcon::Selected).toImage().convertToFormat(QImage::Format_ARGB32);
    auto clipShown = [&](int at) {
        QImage shot;
        const bool seen = pumpUntil(
            [&] {
                shot = onScreen();
                return drawnIn(shot, clipArea(at), clip) || drawnIn(shot, clipArea(at), selectedClip);
            },
            10000);
        if (const QString keep = qEnvironmentVariable("TOLVAR_SCREENSHOT"); !keep.isEmpty())
            shot.save(keep + QStringLiteral("-clip-%1.png").arg(at));
        return seen;
    };
    view->scrollTo(proxyIndex(14));
    for (int at = 10; at <= 14; ++at)
        ASSERT_TRUE(view->viewport()->rect().contains(clipArea(at))) << at << ": row not in sight";
    ASSERT_TRUE(clipShown(9)) << "a row stored by the background fetch";

    // A click on a row: the preview fetches it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(proxyIndex(10)).center());
    ASSERT_EQ(list->currentRow(), shown[10]);
    ASSERT_TRUE(pumpUntil([&] { return local(10) && pane->isIdle() && pane->currentItem(); }, 15000));
    ASSERT_TRUE(idleConnection());
    EXPECT_TRUE(clipShown(10));

    // A step with the arrow key: the row stepped to and the next two ahead of it.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Down);
    ASSERT_EQ(list->currentRow(), shown[11]);
    ASSERT_TRUE(pumpUntil([&] { return local(11) && pane->isIdle() && pane->currentItem(); }, 15000));
    ASSERT_TRUE(waitScaled([&] { return local(12) && local(13); }, 15000, QStringLiteral("the rows fetched ahead")));
    ASSERT_TRUE(idleConnection());
    for (int at : {11, 12, 13})
        EXPECT_TRUE(clipShown(at)) << at;

    // "Mail empfangen" fetches the current message again: it keeps its paperclip.
    const qint32 was = MailList->model().entryAt(shown[11])->Position;
    action("aImapRetrieveComplete")->trigger();
    ASSERT_TRUE(pumpUntil([&] { return MailList->model().entryAt(shown[11])->Position > was && pane->isIdle(); }, 15000));
    ASSERT_TRUE(idleConnection());
    EXPECT_TRUE(clipShown(11));
}
