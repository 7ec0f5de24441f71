// An IMAP account across a restart of the program, against the test Dovecot: the first start lists the
// mailboxes into the tree and synchronises them; after closing, IMAPOpt.xml holds their server names and
// UIDVALIDITY; the second start in the same mail folder finds its mailbox nodes with their server names,
// a message delivered in between arrives on selection and on "Alle empfangen", and the cache file only
// grows by the new message (no refetch of the old ones). An account's node the start adds lists the
// account's mailboxes at once, asking for the password where none is kept.
// The settings file, the cache files and the server are read by Python, apart from the program's code.
#include "support/TestTime.h"
#include "core/CoreTestEnv.h"
#include "ShellRoadFixture.h"
#include "transport/TestAccounts.h"
#include "transport/ServerTestUtil.h"

#include "core/AccountsFile.h"
#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/ListViewGroups.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/base/TfmDataModule.h"
#include "shell/list/MailListPane.h"
#include "shell/app/MessageHub.h"
#include "shell/tree/FolderTreeModel.h"
#include "shell/tree/FolderTreePane.h"
#include "store/FolderTreeFile.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/MailListModel.h"
#include "store/SpoolStore.h"
#include "transport/imap/IMAPAccountPage.h"
#include "transport/imap/IMAPConnection.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/imap/IMAPSync.h"
#include "transport/imap/IMAPThreads.h"
#include "transport/receive/TfmMainReceiptWindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSplitter>
#include <QTest>
#include <QTreeWidget>

#include <functional>

namespace {

// "subject uid" of the live entries of a folder's index file ("<folder>.idx", documented in MailIndex.h):
// "FIDX2", position, deleted byte, status, size, mark, date, nine counted strings.
QStringList indexEntries(const QString &folderFile)
{
    static const QString code = QStringLiteral(R"(
import sys, struct, os
p = sys.argv[1]
b = open(p, 'rb').read() if os.path.exists(p) else b''
pos, out = 0, []
while pos < len(b):
    assert b[pos:pos + 5] == b'FIDX2'
    deleted = b[pos + 9]
    pos += 5 + 4 + 1 + 4 + 4 + 4 + 8
    texts = []
    for i in range(9):
        n = struct.unpack('<i', b[pos:pos + 4])[0]
        texts.append(b[pos + 4:pos + 4 + n].decode('latin-1'))
        pos += 4 + n
    if not deleted:
        out.append('%s %s' % (texts[2], texts[7]))
print('\n'.join(sorted(out)))
)");
    QString index = folderFile;
    index.replace(index.lastIndexOf(QLatin1Char('.')), index.size(), QStringLiteral(".idx"));
    const QString out = runPython(code, {index});
    return out.isEmpty() ? QStringList() : out.split(u'\n');
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ImapRestart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        srv = useTestServers();
        if (!srv)
            return;
        EnsureDataModule();
        failOnReplacedHandlers();
        base = QDir(core.rootPath()).filePath(QStringLiteral("base"));
        // The last folder comes back at the start; no backup at closing.
        ASSERT_TRUE(writeSingleUserRoot(
            base, "[Hauptbenutzer]\r\nDoLastNode=1\r\nActivate Interval=0\r\n[Backup]\r\nBackup After Days=-1\r\n"));
        UserBaseFolder = base + QLatin1Char('/');
        mails = base + QStringLiteral("/Mails/");
    }
    void TearDown() override
    {
        if (!srv)
            return;
        if (w)
            close();
        leaveStartedProgram();
    }

    // The accounts file with the IMAP account and a folder tree with the local folders and the account's
    // node only, as a user who just set the account up has them.
    void writeAccountAndTree(const QString &user)
    {
        ASSERT_TRUE(writeNewImapAccount(srv, user, mails));
    }

    // The program's start, as main() makes it, up to the first idle call.
    void start()
    {
        ShuttingDown = false;
        w = std::make_unique<TfmBrisel>();
        ASSERT_TRUE(startProgram(*w));
    }
    // "Beenden" and the window's end, as the program closes.
    void close()
    {
        if (TIMAPConnection *c = account() ? OrdnerDataOf(account())->Connection : nullptr)
            waitScaled([c] { return c->BusyCount == 0; }, 10000);
        waitScaled([] { return SpoolThreadRunning.load() == 0; }, 10000);
        w->findChild<QAction *>(QStringLiteral("cClose"))->trigger();
        delete fmMainReceiptWindow;
        w.reset();
    }

    TTreeNode *account() const { return FolderTree ? FindKontoFolderNode(FolderTree, QStringLiteral("Imap Konto"), 0) : nullptr; }
    TTreeNode *mailbox(const QString &server) const { return mailboxChild(account(), server); }
    QStringList mailboxNames() const
    {
        QStringList out;
        for (TTreeNode *n = account() ? account()->getFirstChild() : nullptr; n; n = n->getNextSibling())
            if (const TOrdnerData *d = OrdnerDataOf(n))
                out << d->sOrgText + QLatin1Char('=') + d->Mailbox;
        out.sort();
        return out;
    }
    // Subjects of the list's rows.
    QStringList listed() const
    {
        QStringList out;
        forEachListRow(w->listPane(), QStringLiteral("Neu "), [&](const QModelIndex &, const QString &subject) {
            if (!subject.isEmpty())
                out << subject;
        });
        out.sort();
        return out;
    }
    // The server's UIDVALIDITY of the user's mailbox, asked with a session of its own.
    QString serverUidValidity(const QString &user, const QString &box) const
    {
        static const QString code = QStringLiteral(R"(
typ, data = m.status(sys.argv[4], '(UIDVALIDITY)')
print(re.search(rb'UIDVALIDITY (\d+)', data[0]).group(1).decode())
m.logout()
)");
        return imapPython(srv->address, user, srv->password, code, {box});
    }
    // "element Mailbox UIDValidity FirstSync" of every mailbox of the account in IMAPOpt.xml.
    QStringList storedMailboxes() const
    {
        static const QString code = QStringLiteral(R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
out = []
for e in root.find('Imap_Konto').find('Mailboxes'):
    out.append('%s %s %s %s' % (e.tag, e.get('Mailbox'), e.get('UIDValidity'), e.get('FirstSync')))
print('\n'.join(sorted(out)))
)");
        return runPython(code, {mails + QStringLiteral("IMAPOpt.xml")}).split(u'\n');
    }

    // The first start after the account was set up (two messages in the inbox, one in "Projekte"): the
    // mailbox list into the tree as the account page takes it, and the inbox shown.
    void startWithInboxShown(bool besidePop3 = false)
    {
        user = TestServers::reserveUser();
        ASSERT_FALSE(user.isEmpty());
        const QString to = user + QStringLiteral("@tolvar.test");
        for (int i = 1; i <= 2; ++i)
            ASSERT_TRUE(TestServers::putMessage(user, mailFromAnna(to, "Neu " + QByteArray::number(i))));
        ASSERT_TRUE(TestServers::putMessage(user, mailFromAnna(to, "Neu P1"), QStringLiteral("Projekte")));
        writeAccountAndTree(user);
        if (besidePop3) { // a POP3 account set up before, taking part in "Alle empfangen"
            const QString popUser = TestServers::reserveUser();
            ASSERT_FALSE(popUser.isEmpty());
            TKonto imap = testImapKonto(srv, user);
            imap.Include = true;
            imap.Address = to;
            Konten = {testPopKonto(srv, popUser, popUser + QStringLiteral("@tolvar.test")), imap};
            const bool saved = SaveAccountsXML();
            Konten.clear();
            ASSERT_TRUE(saved);
        }
        start();
        ASSERT_TRUE(waitScaled([this] { return account() != nullptr; }, 5000));
        IMAPEnsureConnection(account());
        TIMAPConnection *c = OrdnerDataOf(account())->Connection;
        ASSERT_TRUE(c);
        ASSERT_TRUE(waitScaled([c] { return c->BusyCount == 0; }, 15000));
        ASSERT_TRUE(IMAPStartListAndStatus(c, account(), false, false));
        ASSERT_TRUE(waitScaled([c] { return c->BusyCount == 0 && c->Mailboxes.size() == 2; }, 15000));
        for (TMBOXProperty &box : c->Mailboxes)
            box.Selected = true; // as the account page marks the mailboxes the user checks
        Platform::sendMessage(w->handle(), Platform::WM_IMAPCOMMAND, 202, account());
        ASSERT_TRUE(mailbox(QStringLiteral("INBOX")) && mailbox(QStringLiteral("Projekte")));
        ASSERT_TRUE(w->treePane()->selectNode(mailbox(QStringLiteral("INBOX"))));
        ASSERT_TRUE(waitScaled([this] { return listed().size() == 2; }, 20000)) << listed().join(u'|').toStdString();
        ASSERT_TRUE(idle());
    }
    // No IMAP work left: the header cache that follows a synchronisation has fetched the local copies
    // too (a receive run meanwhile would find the connection busy and leave the account, as it must).
    bool idle() const
    {
        TIMAPConnection *c = account() ? OrdnerDataOf(account())->Connection : nullptr;
        QString busy; // what was still at work when the wait ended, for the failure's text
        const bool done = c && waitScaled([c, &busy] {
            if (c->BusyCount > 0) {
                busy = QStringLiteral("the connection (%1 operations)").arg(c->BusyCount);
                return false;
            }
            for (int row = 0; row < MailList->count(); ++row)
                if (const THeadersData *item = MailList->item(row); !item || !item->IndexEntry || item->IndexEntry->Position < 0) {
                    busy = QStringLiteral("row %1 of the list without its stored message").arg(row);
                    return false;
                }
            return true;
        }, 20000);
        if (c && !done)
            ADD_FAILURE() << "timed out waiting for the account to rest: " << busy.toStdString();
        return done;
    }
    // Another client at work on a mailbox, by subject: appends (APPEND), expunges (STORE \Deleted,
    // EXPUNGE), marks read (STORE \Seen). The mailbox's message count afterwards.
    QString other(const QString &box, const QByteArray &append, const QByteArray &expunge = {}, const QByteArray &read = {}) const
    {
        static const QString code = QStringLiteral(R"(
box, add, gone, seen = sys.argv[4], sys.argv[5], sys.argv[6], sys.argv[7]
if add:
    msg = ('From: Anna Berg <anna@tolvar.test>\r\nTo: %s@tolvar.test\r\nSubject: %s\r\nMessage-ID: <%s.other@tolvar.test>\r\n'
           'Date: Mon, 14 Dec 2026 11:00:00 +0100\r\n\r\nHallo\r\n' % (sys.argv[2], add, add.replace(' ', '')))
    m.append(box, None, None, msg.encode())
m.select(box)
for subject, flag in ((gone, '\\Deleted'), (seen, '\\Seen')):
    if subject:
        for n in m.search(None, 'SUBJECT', '"%s"' % subject)[1][0].split():
            m.store(n, '+FLAGS', flag)
if gone:
    m.expunge()
print(m.select(box)[1][0].decode())
m.logout()
)");
        return imapPython(srv->address, user, srv->password, code,
                          {box, QString::fromLatin1(append), QString::fromLatin1(expunge), QString::fromLatin1(read)});
    }
    // "Alle empfangen" as a click on it, up to the run's end.
    void receiveAll()
    {
        QAction *all = w->findChild<QAction *>(QStringLiteral("cPopThread"));
        ASSERT_TRUE(all);
        ASSERT_TRUE(idle()) << "the account is still at work";
        ASSERT_TRUE(waitScaled([all] { return all->isEnabled(); }, 10000)) << "\"Alle empfangen\" stays disabled";
        all->trigger();
        ASSERT_NE(fmMainReceiptWindow, nullptr);
        ASSERT_TRUE(waitScaled([] { return fmMainReceiptWindow->state().Ended(); }, 60000)) << "the run did not end";
        TIMAPConnection *c = OrdnerDataOf(account())->Connection;
        ASSERT_TRUE(c && waitScaled([c] { return c->BusyCount == 0; }, 10000));
        // The local copies the run's header cache fetches are in before another client changes the mailbox:
        // a message it expunges during that fetch leaves the fetch's other rows to be fetched on opening.
        ASSERT_TRUE(idle()) << "the account is still at work after the run";
    }

    CoreTestEnv core;
    const TestServers::Info *srv = nullptr;
    QString base, mails, user;
    std::unique_ptr<TfmBrisel> w;
};

} // namespace

TEST_F(ImapRestart, MailboxesKeepTheirServerNamesAndCacheAcrossARestart)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    const QString to = user + QStringLiteral("@tolvar.test");
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(TestServers::putMessage(user, mailFromAnna(to, "Neu " + QByteArray::number(i))));
    ASSERT_TRUE(TestServers::putMessage(user, mailFromAnna(to, "Neu P1"), QStringLiteral("Projekte")));
    writeAccountAndTree(user);

    // First start: the mailbox list into the tree, both mailboxes synchronised on selection.
    start();
    ASSERT_NE(IMAPXMLConfig, nullptr);
    ASSERT_TRUE(account());
    IMAPEnsureConnection(account());
    TIMAPConnection *c = OrdnerDataOf(account())->Connection;
    ASSERT_TRUE(c);
    ASSERT_TRUE(IMAPStartListAndStatus(c, account(), false, false));
    ASSERT_TRUE(waitScaled([c] { return c->BusyCount == 0 && c->Mailboxes.size() == 2; }, 15000));
    for (TMBOXProperty &box : c->Mailboxes)
        box.Selected = true; // as the account page marks the mailboxes the user checks
    Platform::sendMessage(w->handle(), Platform::WM_IMAPCOMMAND, 202, account());
    ASSERT_EQ(mailboxNames(), (QStringList{"Posteingang=INBOX", "Projekte=Projekte"}));
    ASSERT_TRUE(w->treePane()->selectNode(mailbox(QStringLiteral("Projekte"))));
    ASSERT_TRUE(waitScaled([this] { return listed().size() == 1; }, 20000)) << listed().join(u'|').toStdString();
    ASSERT_TRUE(waitScaled([c] { return c->BusyCount == 0; }, 10000));
    ASSERT_TRUE(w->treePane()->selectNode(mailbox(QStringLiteral("INBOX"))));
    ASSERT_TRUE(waitScaled([this] { return listed().size() == 3; }, 20000)) << listed().join(u'|').toStdString();
    const QString inboxFile = GetFolderFilePath(mailbox(QStringLiteral("INBOX")));
    const QString projectsFile = GetFolderFilePath(mailbox(QStringLiteral("Projekte")));
    close(); // with the IMAP inbox selected: the next start comes back to it
    EXPECT_EQ(IMAPXMLConfig, nullptr);

    // The settings file holds the server names and the UIDVALIDITY the caches belong to.
    EXPECT_EQ(storedMailboxes(),
              (QStringList{"Posteingang INBOX " + serverUidValidity(user, QStringLiteral("INBOX")) + " 1",
                           "Projekte Projekte " + serverUidValidity(user, QStringLiteral("Projekte")) + " 1"}));
    ASSERT_EQ(indexEntries(inboxFile), (QStringList{"Neu 1 1", "Neu 2 2", "Neu 3 3"}));
    ASSERT_EQ(indexEntries(projectsFile), (QStringList{"Neu P1 1"}));

    // New mail while the program is not running; the account's protocol log switched on in the
    // settings file, to see what the next start fetches.
    ASSERT_TRUE(TestServers::putMessage(user, mailFromAnna(to, "Neu 4")));
    ASSERT_TRUE(TestServers::putMessage(user, mailFromAnna(to, "Neu P2"), QStringLiteral("Projekte")));
    runPython(QStringLiteral("import sys, xml.etree.ElementTree as ET\n"
                             "t = ET.parse(sys.argv[1])\n"
                             "ET.SubElement(t.getroot().find('Imap_Konto'), 'Protocol').text = '1'\n"
                             "t.write(sys.argv[1], encoding='UTF-8', xml_declaration=True)\n"),
              {mails + QStringLiteral("IMAPOpt.xml")});

    // Second start: the nodes know their server mailboxes again; the inbox, selected from the start,
    // gets the new message.
    start();
    EXPECT_EQ(mailboxNames(), (QStringList{"Posteingang=INBOX", "Projekte=Projekte"}));
    ASSERT_TRUE(mailbox(QStringLiteral("INBOX")));
    EXPECT_EQ(FolderTree->selected(), mailbox(QStringLiteral("INBOX")));
    ASSERT_TRUE(waitScaled([this] { return listed().size() == 4; }, 20000)) << listed().join(u'|').toStdString();
    EXPECT_EQ(listed(), (QStringList{"Neu 1", "Neu 2", "Neu 3", "Neu 4"}));
    c = OrdnerDataOf(account())->Connection;
    ASSERT_TRUE(c);
    ASSERT_TRUE(waitScaled([c] { return c->BusyCount == 0; }, 10000));

    // "Alle empfangen" reaches the other mailbox by its server name.
    QAction *all = w->findChild<QAction *>(QStringLiteral("cPopThread"));
    ASSERT_TRUE(waitScaled([all] { return all->isEnabled(); }, 5000));
    all->trigger();
    ASSERT_NE(fmMainReceiptWindow, nullptr);
    ASSERT_TRUE(waitScaled([] { return fmMainReceiptWindow->state().Ended(); }, 60000));
    ASSERT_TRUE(waitScaled([c] { return c->BusyCount == 0; }, 10000));
    close();

    // Each cache has the new message once besides the old ones, and the server sent the envelope of
    // the new messages only: the old ones were not fetched again.
    EXPECT_EQ(indexEntries(inboxFile), (QStringList{"Neu 1 1", "Neu 2 2", "Neu 3 3", "Neu 4 4"}));
    EXPECT_EQ(indexEntries(projectsFile), (QStringList{"Neu P1 1", "Neu P2 2"}));
    const QByteArray log = fileBytes(mails + QStringLiteral("Imap Konto.log"));
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.count("ENVELOPE ("), 2) << log.toStdString();
    EXPECT_EQ(storedMailboxes(),
              (QStringList{"Posteingang INBOX " + serverUidValidity(user, QStringLiteral("INBOX")) + " 1",
                           "Projekte Projekte " + serverUidValidity(user, QStringLiteral("Projekte")) + " 1"}));
}

// An account of the accounts file whose node the tree lacks (set up before its node was saved): the
// start adds the node and selects it as a click does, so the account page shows and lists the server's
// mailboxes at once. A click on the shown account lists them again; "IMAP Konto aktivieren" takes the
// user from another folder back to the account. Dovecot's log shows the logins.
TEST_F(ImapRestart, AccountNodeSelectedAtStartConnects)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    const QString to = user + QStringLiteral("@tolvar.test");
    ASSERT_TRUE(TestServers::putMessage(user, mailFromAnna(to, "Neu 1")));
    ASSERT_TRUE(TestServers::putMessage(user, mailFromAnna(to, "Neu P1"), QStringLiteral("Projekte")));
    writeAccountAndTree(user);
    {
        TFolderTree local;
        addLocalFolders(local);
        ASSERT_TRUE(SaveTreeToXml(&local, mails + QStringLiteral("Folder7.xml")));
    }
    const auto logins = [this, &user] {
        QFile f(srv->dovecotLog);
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count("Login: user=<" + user.toUtf8() + ">")) : -1;
    };
    const int before = logins();

    start();
    ASSERT_TRUE(waitScaled([this] { return account() != nullptr; }, 5000));
    TfmXEDialogIMAPMain8 *page = fmXEDialogIMAPMain8;
    ASSERT_NE(page, nullptr);
    const auto shownBoxes = [page] {
        QStringList out;
        for (int i = 0; i < page->LV_IMAP->topLevelItemCount(); ++i)
            out << page->LV_IMAP->topLevelItem(i)->text(kColServerName);
        out.sort();
        return out;
    };
    ASSERT_TRUE(waitScaled([&] { return shownBoxes().size() == 2; }, 20000)) << shownBoxes().join(u'|').toStdString();
    EXPECT_EQ(FolderTree->selected(), account());
    EXPECT_EQ(w->Ordner->currentIndex().data().toString(), QStringLiteral("Imap Konto"));
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(w->SplitterHeader->isVisible());
    EXPECT_EQ(shownBoxes(), (QStringList{"INBOX", "Projekte"}));
    EXPECT_GT(logins(), before);
    ASSERT_TRUE(waitScaled([this] { return OrdnerDataOf(account())->Connection->BusyCount == 0; }, 10000));

    // A click on the selected account shows its list again.
    page->LV_IMAP->clear();
    const QRect row = w->Ordner->visualRect(w->Ordner->currentIndex());
    QTest::mouseClick(w->Ordner->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_TRUE(waitScaled([&] { return shownBoxes().size() == 2; }, 20000)) << shownBoxes().join(u'|').toStdString();

    // From the local inbox, the account's entry of "IMAP Konto aktivieren" goes back to the account.
    ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
    EXPECT_FALSE(page->isVisible());
    auto *menu = w->findChild<QMenu *>(QStringLiteral("aImapConnect"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->menuAction()->isVisible());
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Imap Konto"));
    menu->actions().first()->trigger();
    EXPECT_EQ(FolderTree->selected(), account());
    EXPECT_TRUE(page->isVisible());
    ASSERT_TRUE(waitScaled([&] { return shownBoxes().size() == 2; }, 20000)) << shownBoxes().join(u'|').toStdString();
}

// The same start for an account that keeps no password: the password is asked for once, and the
// account page lists the server's mailboxes with what was typed.
TEST_F(ImapRestart, AccountWithoutPasswordAsksAtStart)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    ASSERT_TRUE(TestServers::putMessage(user, mailFromAnna(user + QStringLiteral("@tolvar.test"), "Neu P1"), QStringLiteral("Projekte")));
    TKonto imap = testImapKonto(srv, user);
    imap.Password.clear();
    imap.Include = true;
    imap.Address = user + QStringLiteral("@tolvar.test");
    Konten = {imap};
    ASSERT_TRUE(SaveAccountsXML());
    Konten.clear();
    {
        TFolderTree local;
        addLocalFolders(local);
        ASSERT_TRUE(SaveTreeToXml(&local, mails + QStringLiteral("Folder7.xml")));
    }
    // The program's prompt is the service hook's here (the window's dialog in the program).
    core.services().addPasswordAnswer(srv->password);

    start();
    ASSERT_TRUE(waitScaled([this] { return account() != nullptr; }, 5000));
    QTreeWidget *boxes = fmXEDialogIMAPMain8->LV_IMAP;
    ASSERT_TRUE(waitScaled([boxes] { return boxes->topLevelItemCount() == 2; }, 20000));
    EXPECT_EQ(FolderTree->selected(), account());
    const QList<HeadlessServices::Call> asked = core.services().callsOf(QStringLiteral("askAccountPassword"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().text, QStringLiteral("Passwort für Konto: Imap Konto"));
}

// The first run after the account was set up, its inbox shown: another client (imaplib) appends to the
// inbox and to a second mailbox, and expunges a message the list shows. "Alle empfangen" brings the new
// messages every time, into the shown list and into the other mailbox's cache, and the expunged row
// leaves the list; "Synchronisieren" does the same for the shown mailbox.
TEST_F(ImapRestart, ChangesOfAnotherClientComeWithEveryReceiveFromTheFirstRun)
{
    SERVERS_OR_SKIP();
    ASSERT_NO_FATAL_FAILURE(startWithInboxShown());
    const QString projectsFile = GetFolderFilePath(mailbox(QStringLiteral("Projekte")));

    EXPECT_EQ(other(QStringLiteral("INBOX"), "Neu 3"), QStringLiteral("3"));
    ASSERT_NO_FATAL_FAILURE(receiveAll());
    EXPECT_TRUE(waitScaled([this] { return listed() == QStringList{"Neu 1", "Neu 2", "Neu 3"}; }, 10000))
        << "first receive: " << listed().join(u'|').toStdString();

    EXPECT_EQ(other(QStringLiteral("INBOX"), "Neu 4"), QStringLiteral("4"));
    EXPECT_EQ(other(QStringLiteral("Projekte"), "Neu P2"), QStringLiteral("2"));
    ASSERT_NO_FATAL_FAILURE(receiveAll());
    EXPECT_TRUE(waitScaled([this] { return listed() == QStringList{"Neu 1", "Neu 2", "Neu 3", "Neu 4"}; }, 10000))
        << "second receive: " << listed().join(u'|').toStdString();
    EXPECT_TRUE(waitScaled([&] { return indexEntries(projectsFile).size() == 2; }, 10000))
        << "the other mailbox: " << indexEntries(projectsFile).join(u'|').toStdString();

    // An expunge and an append together: the server's count stays as it was.
    EXPECT_EQ(other(QStringLiteral("INBOX"), "Neu 5", "Neu 1"), QStringLiteral("4"));
    ASSERT_NO_FATAL_FAILURE(receiveAll());
    EXPECT_TRUE(waitScaled([this] { return listed() == QStringList{"Neu 2", "Neu 3", "Neu 4", "Neu 5"}; }, 10000))
        << "receive after an expunge: " << listed().join(u'|').toStdString();

    EXPECT_EQ(other(QStringLiteral("INBOX"), "Neu 6", "Neu 2"), QStringLiteral("4"));
    QAction *sync = w->findChild<QAction *>(QStringLiteral("aImapReceive"));
    ASSERT_TRUE(sync && sync->isEnabled());
    ASSERT_TRUE(idle());
    sync->trigger();
    EXPECT_TRUE(waitScaled([this] { return listed() == QStringList{"Neu 3", "Neu 4", "Neu 5", "Neu 6"}; }, 20000))
        << "\"Synchronisieren\" after an expunge: " << listed().join(u'|').toStdString();
    TIMAPConnection *c = OrdnerDataOf(account())->Connection;
    ASSERT_TRUE(waitScaled([c] { return c->BusyCount == 0; }, 10000));
}

// The background fetch of the shown mailbox's rows, stopped by another operation of the account, follows
// once that operation has ended: the rows get their local copies without waiting for new mail. The
// operations: the mailbox list a receive run begins with, and a synchronisation of the same mailbox
// (a click on it) that finds nothing new. The folder file is read as bytes.
TEST_F(ImapRestart, RowsWhoseFetchAnotherOperationStoppedGetTheirCopiesAfterIt)
{
    SERVERS_OR_SKIP();
    ASSERT_NO_FATAL_FAILURE(startWithInboxShown());
    TTreeNode *inbox = mailbox(QStringLiteral("INBOX"));
    const QString inboxFile = GetFolderFilePath(inbox);
    TIMAPConnection *c = OrdnerDataOf(account())->Connection;
    const auto stored = [&inboxFile](const QString &subject) {
        return fileBytes(inboxFile).contains("Subject: " + subject.toUtf8() + "\r\n");
    };
    const struct
    {
        const char *operation;
        std::function<bool()> start;
    } cases[] = {
        {"the mailbox list", [&] { return IMAPStartListAndStatus(c, account(), false, false); }},
        {"a synchronisation of the mailbox", [&] { return IMAPStartSyncFolder(c, inbox, true); }},
    };
    int n = 2;
    for (const auto &op : cases) {
        SCOPED_TRACE(op.operation);
        // New mail listed while another mailbox is shown: no fetch of its copies starts.
        const QString first = QStringLiteral("Neu %1").arg(++n), second = QStringLiteral("Neu %1").arg(++n);
        EXPECT_EQ(other(QStringLiteral("INBOX"), first.toLatin1()), QString::number(n - 1));
        EXPECT_EQ(other(QStringLiteral("INBOX"), second.toLatin1()), QString::number(n));
        ASSERT_TRUE(w->treePane()->selectNode(mailbox(QStringLiteral("Projekte"))));
        ASSERT_TRUE(waitScaled([this] { return listed() == QStringList{"Neu P1"}; }, 20000)) << listed().join(u'|').toStdString();
        ASSERT_TRUE(idle());
        ASSERT_TRUE(IMAPStartSyncFolder(c, inbox, true));
        ASSERT_TRUE(waitScaled([&] { return c->BusyCount == 0 && indexEntries(inboxFile).size() == n; }, 20000))
            << indexEntries(inboxFile).join(u'|').toStdString();
        ASSERT_TRUE(w->treePane()->selectNode(inbox));
        ASSERT_TRUE(waitScaled([&] { return listed().size() == n; }, 20000)) << listed().join(u'|').toStdString();
        ASSERT_TRUE(waitScaled([c] { return c->BusyCount == 0; }, 10000));
        ASSERT_FALSE(stored(first) && stored(second)) << "the copies came before the fetch was stopped";

        // The list's fetch, as a synchronisation with new mail asks for it, and at once the other operation.
        Platform::sendMessage(w->handle(), Platform::WM_IMAPCOMMAND, kImapStartCache, qintptr(0));
        ASSERT_TRUE(op.start());
        EXPECT_TRUE(waitScaled([&] { return stored(first) && stored(second); }, 20000))
            << "the rows' copies did not come after the operation";
        ASSERT_TRUE(idle());
    }
}

// Beside a POP3 account "Alle empfangen" receives that account and leaves the account of the shown mailbox
// to the mailbox's own synchronisation, which brings what another client appended into the list.
TEST_F(ImapRestart, AlleEmpfangenBesideAPop3AccountBringsNewMailToTheShownMailbox)
{
    SERVERS_OR_SKIP();
    ASSERT_NO_FATAL_FAILURE(startWithInboxShown(true));
    for (const char *subject : {"Neu 3", "Neu 4"}) {
        EXPECT_FALSE(other(QStringLiteral("INBOX"), subject).isEmpty());
        ASSERT_NO_FATAL_FAILURE(receiveAll());
        ASSERT_TRUE(waitScaled([&] { return listed().contains(QString::fromLatin1(subject)); }, 10000))
            << subject << " did not come: " << listed().join(u'|').toStdString();
    }
    EXPECT_EQ(listed(), (QStringList{"Neu 1", "Neu 2", "Neu 3", "Neu 4"}));
    TIMAPConnection *c = OrdnerDataOf(account())->Connection;
    ASSERT_TRUE(waitScaled([c] { return c->BusyCount == 0; }, 10000));
}

// Read marks set by another client come with "Alle empfangen": the inbox's caption in the tree counts
// the unread messages the list shows, for the shown mailbox and for another one.
TEST_F(ImapRestart, TheTreeCountFollowsReadMarksOfAnotherClient)
{
    SERVERS_OR_SKIP();
    ASSERT_NO_FATAL_FAILURE(startWithInboxShown());
    TTreeNode *inbox = mailbox(QStringLiteral("INBOX"));
    TTreeNode *projects = mailbox(QStringLiteral("Projekte"));
    // What the tree shows of a node.
    auto shown = [this](TTreeNode *node) { return w->treePane()->model()->indexOf(node).data().toString(); };
    ASSERT_TRUE(waitScaled([&] { return shown(inbox) == QStringLiteral("Posteingang(2)"); }, 10000))
        << shown(inbox).toStdString();
    ASSERT_NO_FATAL_FAILURE(receiveAll()); // the other mailbox's cache is made
    ASSERT_TRUE(waitScaled([&] { return shown(projects) == QStringLiteral("Projekte(1)"); }, 10000))
        << shown(projects).toStdString();

    EXPECT_EQ(other(QStringLiteral("INBOX"), {}, {}, "Neu 1"), QStringLiteral("2"));
    EXPECT_EQ(other(QStringLiteral("Projekte"), {}, {}, "Neu P1"), QStringLiteral("1"));
    ASSERT_NO_FATAL_FAILURE(receiveAll());
    EXPECT_TRUE(waitScaled([&] { return shown(inbox) == QStringLiteral("Posteingang(1)"); }, 10000))
        << "the shown mailbox: " << shown(inbox).toStdString();
    EXPECT_TRUE(waitScaled([&] { return shown(projects) == QStringLiteral("Projekte"); }, 10000))
        << "the other mailbox: " << shown(projects).toStdString();
}
