// Messages of a local folder dropped onto an IMAP mailbox reach the test Dovecot byte for byte through
// one transfer of the sending library; a move marks the local copies deleted only once the library has
// reported them stored, a copy keeps them, and no temporary file stays. After a synchronisation of
// headers only, the main window's header cache fills the local copies of the listed messages. The IMAP
// folder view: ribbon page, actions and the account root without a list. Messages without a local copy
// moved or copied between mailboxes (on the server itself within one account, fetched first for another
// account); the IDLE alert; "Alle synchronisieren" and "Trennen" on the account.
#include "support/TestTime.h"
#include "ImapWindowFixture.h"
#include "ActionsFixture.h"

#include "core/ListViewGroups.h"
#include "core/ServiceHook.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/app/AlertWindow.h"
#include "shell/app/MainTimers.h"
#include "shell/actions/SenderActions.h"
#include "shell/tree/FolderTreeModel.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/OrdnerFile.h"
#include "store/TfmXEDialogFolderSelect.h"
#include "transport/SharpIDLEThread.h"
#include "transport/SharpLibrary.h"
#include "transport/imap/IMAPAccountPage.h"
#include "transport/imap/IMAPSync.h"
#include "transport/imap/IMAPThreads.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTreeWidget>

namespace {

QByteArray mail(const QByteArray &subject)
{
    // An 8-bit body: the transfer must hand on the stored bytes untouched.
    return "From: Anna <anna@tolvar.test>\r\nTo: b@tolvar.test\r\nSubject: " + subject + "\r\nMessage-ID: <" + subject
         + "@tolvar.test>\r\nDate: Mon, 14 Dec 2026 10:00:00 +0100\r\nContent-Type: text/plain; charset=ISO-8859-1\r\n"
           "Content-Transfer-Encoding: 8bit\r\n\r\nGr\xfc\xdf" "e aus " + subject + "\r\n";
}

class ImapMoves : public ImapWindowFixture
{
protected:
    ImapMoves() : ImapWindowFixture(false) {} // headers only, as a new account starts
    void SetUp() override
    {
        ImapWindowFixture::SetUp();
        if (!ready())
            return;
        tempList = TempFileList;
        TempFileList = &temps;
        swapped = true;
    }
    void TearDown() override
    {
        ImapWindowFixture::TearDown();
        if (!swapped)
            return;
        for (const QString &path : temps)
            QFile::remove(path);
        TempFileList = tempList;
        SetCompanionFolder(QString());
    }

    // The messages of a mailbox as the server holds them, read by Python's imaplib, in UID order.
    QList<QByteArray> serverMessages(const QString &box = QStringLiteral("INBOX")) const
    {
        const QString out = imapPython(srv->addressNoTls, user, srv->password,
                                       QStringLiteral("m.select(sys.argv[4])\n"
                                                      "ids=m.uid('SEARCH',None,'ALL')[1][0].split()\n"
                                                      "for u in ids:\n"
                                                      "  print(m.uid('FETCH',u,'(BODY.PEEK[])')[1][0][1].hex())\n"),
                                       {box});
        QList<QByteArray> messages;
        for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts))
            messages << QByteArray::fromHex(line.trimmed().toLatin1());
        return messages;
    }

    // The subjects of a user's INBOX, sorted, read by Python's imaplib.
    QStringList inboxSubjects(const QString &who) const
    {
        QStringList got = imapPython(srv->addressNoTls, who, srv->password,
                                     QStringLiteral("m.select('INBOX')\n"
                                                    "for u in m.uid('SEARCH',None,'ALL')[1][0].split():\n"
                                                    "  print(email.message_from_bytes(m.uid('FETCH',u,'(BODY.PEEK[HEADER])')[1][0][1])['Subject'])\n"))
                              .split(u'\n', Qt::SkipEmptyParts);
        got.sort();
        return got;
    }

    void selectAllRows()
    {
        QTreeView *view = w->listPane()->view();
        view->selectionModel()->clearSelection();
        for (int row = 0; row < w->listPane()->list().count(); ++row)
            view->selectionModel()->select(w->listPane()->proxy()->mapFromSource(w->listPane()->model().index(row, 0)),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Drops the list's selected messages on a node of the tree, as the list's drag does.
    void dropMailsOn(TTreeNode *target)
    {
        QTreeView *view = w->treePane()->view();
        const QPoint at = view->visualRect(w->treePane()->model()->indexOf(target)).center();
        ASSERT_FALSE(at.isNull());
        QMimeData mime;
        mime.setData(QStringLiteral("application/x-tolvar-mails"), "2");
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &drop);
    }

    // With TOLVAR_SCREENSHOT naming a folder, the window is saved there for a look.
    void shoot(const QString &name) const
    {
        const QString folder = qEnvironmentVariable("TOLVAR_SCREENSHOT");
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            w->grab().save(QDir(folder).filePath(name));
    }

    QStringList tempsNamed(const QString &prefix) const
    {
        QStringList out;
        for (const QString &path : temps)
            if (QFileInfo(path).fileName().startsWith(prefix))
                out << path;
        return out;
    }

    // Fourteen messages "<word> 1".."<word> 14" on the server, the inbox synchronised with headers only
    // and selected; once the header cache has fetched its ten rows, the subjects with a local copy go to
    // cached, the others to alone.
    void listHeadersOnly(const QByteArray &word, QList<QByteArray> &cached, QList<QByteArray> &alone)
    {
        QList<QByteArray> subjects;
        for (int i = 1; i <= 14; ++i) {
            subjects << word + ' ' + QByteArray::number(i);
            ASSERT_TRUE(TestServers::putMessage(user, mail(subjects.last())));
        }
        OrdnerDataOf(inbox)->SyncStatus = 0;
        OrdnerDataOf(inbox)->FirstSync = true;
        IMAPWriteMailboxSettings(inbox);
        ASSERT_TRUE(w->treePane()->selectNode(inbox));
        ASSERT_TRUE(waitScaled([this] { return MailList->folder() == inbox && MailList->count() == 14; }, 20000));
        auto local = [](int row) { return MailList->model().entryAt(row)->Position >= 0; };
        ASSERT_TRUE(waitScaled([&] {
            int n = 0;
            for (int row = 0; row < MailList->count(); ++row)
                n += local(row);
            return n >= 10;
        }, 20000, QStringLiteral("the header cache's ten rows")));
        ASSERT_TRUE(idle());
        for (const QByteArray &s : subjects) {
            const int row = rowOf(s);
            ASSERT_GE(row, 0) << s.constData();
            (local(row) ? cached : alone) << s;
        }
    }

    QStringList temps;
    QStringList *tempList = nullptr;
    bool swapped = false;
};

} // namespace

TEST_F(ImapMoves, DroppedMessagesReachTheMailboxAndLeaveOnlyOnceStored)
{
    SERVERS_OR_SKIP();
    ScopedHeadlessServices services;
    const QByteArray one = mail("eins"), two = mail("zwei");
    AddMailToOrdner(OrdnerDataOf(NodeInbox), one, QStringLiteral("Lokal"), 0, nullptr, 1);
    AddMailToOrdner(OrdnerDataOf(NodeInbox), two, QStringLiteral("Lokal"), 0, nullptr, 1);
    ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
    ASSERT_EQ(w->listPane()->list().count(), 2);
    selectAllRows();

    dropMailsOn(inbox);
    // Two message files and one transfer (its three files of its own); the sources are untouched
    // while the library works.
    const QStringList files = tempsNamed(QStringLiteral("Ind"));
    ASSERT_EQ(files.size(), 2) << temps.join(u'|').toStdString();
    EXPECT_EQ(tempsNamed(QStringLiteral("Tlv")).size(), 3);
    for (const QString &f : files)
        EXPECT_EQ(QFileInfo(f).suffix(), QStringLiteral("tmp"));
    EXPECT_EQ(liveRecords(NodeInbox), 2);
    EXPECT_EQ(w->listPane()->list().count(), 2);

    ASSERT_TRUE(waitScaled([] { return SharpIMAPThreadRunning.load() == 0; }, 30000));
    ASSERT_TRUE(waitScaled([] { return liveRecords(NodeInbox) == 0; }, 5000));
    const QList<QByteArray> stored = serverMessages();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_TRUE(stored.contains(one));
    EXPECT_TRUE(stored.contains(two));
    EXPECT_EQ(w->listPane()->list().count(), 0);
    for (const QString &f : files)
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    EXPECT_TRUE(services->callsOf(QStringLiteral("msg")).isEmpty());
}

TEST_F(ImapMoves, CopyKeepsTheSourcesAndAFailedTransferTakesNothing)
{
    SERVERS_OR_SKIP();
    ScopedHeadlessServices services;
    const QByteArray one = mail("drei"), two = mail("vier");
    AddMailToOrdner(OrdnerDataOf(NodeInbox), one, QStringLiteral("Lokal"), 0, nullptr, 1);
    AddMailToOrdner(OrdnerDataOf(NodeInbox), two, QStringLiteral("Lokal"), 0, nullptr, 1);
    ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
    selectAllRows();

    // Onto the account's root: its first mailbox takes them.
    ASSERT_TRUE(w->treePane()->MoveMails(NodeInbox, account, true));
    ASSERT_TRUE(waitRestScaled([] { return SharpIMAPThreadRunning.load() == 0; }, 30000,
                               QStringLiteral("the move's transfer to end and its results to be handled")));
    ASSERT_TRUE(idle());
    EXPECT_EQ(serverMessages().size(), 2);
    EXPECT_EQ(liveRecords(NodeInbox), 2);
    EXPECT_EQ(w->listPane()->list().count(), 2);

    // Without the library nothing is stored: a move keeps every source and says why.
    QTemporaryDir empty;
    SetCompanionFolder(empty.path());
    selectAllRows();
    ASSERT_TRUE(w->treePane()->MoveMails(NodeInbox, inbox, false));
    ASSERT_TRUE(waitRestScaled([] { return SharpIMAPThreadRunning.load() == 0; }, 30000,
                               QStringLiteral("the move's transfer to end and its results to be handled")));
    ASSERT_TRUE(idle());
    EXPECT_EQ(liveRecords(NodeInbox), 2);
    EXPECT_EQ(w->listPane()->list().count(), 2);
    EXPECT_EQ(serverMessages().size(), 2);
    const auto boxes = services->callsOf(QStringLiteral("msg"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral("fehlt."))) << boxes[0].text.toStdString();
    const QStringList files = tempsNamed(QStringLiteral("Ind"));
    EXPECT_EQ(files.size(), 4);
    for (const QString &f : files)
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
}

TEST_F(ImapMoves, HeaderCacheFillsTheListedMessagesAfterAHeaderSync)
{
    SERVERS_OR_SKIP();
    for (const QByteArray subject : {"fuenf", "sechs", "sieben"})
        ASSERT_TRUE(TestServers::putMessage(user, mail(subject)));
    OrdnerDataOf(inbox)->SyncStatus = 0; // headers only
    OrdnerDataOf(inbox)->FirstSync = true;
    IMAPWriteMailboxSettings(inbox);

    ASSERT_TRUE(w->treePane()->selectNode(inbox));
    ASSERT_TRUE(waitScaled([this] { return w->listPane()->list().count() == 3; }, 20000));
    // The rows' item data, made while the messages may still have no local copy.
    for (int row = 0; row < 3; ++row)
        ASSERT_TRUE(w->listPane()->list().item(row));
    TMailIndex *index = MailIndexOf(OrdnerDataOf(inbox));
    ASSERT_TRUE(index);
    // The cache starts on its own after the synchronisation and stores every listed message.
    auto cached = [index] {
        int n = 0;
        for (int i = 0; i < index->count(); ++i)
            n += index->entry(i)->Position >= 0;
        return n;
    };
    ASSERT_TRUE(waitScaled([&] { return cached() == 3; }, 20000)) << cached();
    EXPECT_EQ(liveRecords(inbox), 3);

    const QList<QByteArray> server = serverMessages();
    ASSERT_EQ(server.size(), 3);
    for (int i = 0; i < index->count(); ++i) {
        const TMIdx *e = index->entry(i);
        const int uid = e->Texts[TMIdx::Uid].toInt();
        ASSERT_TRUE(uid >= 1 && uid <= 3);
        // The stored record is the server's message with the program's receipt and UID lines in its header.
        QByteArray text = ReadMailTextLocked(OrdnerDataOf(inbox), e->Position);
        for (const char *own : {"\r\nX-TOLVAR-RECEIVED:", "\r\nX-TOLVAR-UID:"}) {
            const qsizetype at = text.indexOf(own);
            ASSERT_GE(at, 0) << own;
            text.remove(at + 2, text.indexOf("\r\n", at + 2) + 2 - (at + 2));
        }
        EXPECT_EQ(text, server[uid - 1]) << uid;
    }
    // The rows know their copies now, so showing one reads it from the disk.
    ASSERT_TRUE(waitScaled([this] {
        for (int row = 0; row < w->listPane()->list().count(); ++row)
            if (w->listPane()->list().item(row)->Position < 0)
                return false;
        return true;
    }, 5000));
}

// A message of a mailbox selected: the commands that write the local rule and list files are gone from
// Menü → "Absender" and the list's popup; copying the address stays.
TEST_F(ImapMoves, SenderRuleCommandsAreHiddenInAMailbox)
{
    SERVERS_OR_SKIP();
    ASSERT_TRUE(TestServers::putMessage(user, mail("regel")));
    OrdnerDataOf(inbox)->SyncStatus = 0; // headers only
    OrdnerDataOf(inbox)->FirstSync = true;
    IMAPWriteMailboxSettings(inbox);
    InstallSenderActions(w.get());
    ASSERT_TRUE(w->treePane()->selectNode(inbox));
    ASSERT_TRUE(waitScaled([this] { return w->listPane()->list().count() == 1; }, 20000, QStringLiteral("the mailbox listed")));
    ASSERT_TRUE(selectRows({"regel"}));
    auto *sender = w->findChild<QMenu *>(QStringLiteral("PMAddr"));
    auto *popup = w->findChild<QMenu *>(QStringLiteral("PMMails"));
    ASSERT_TRUE(sender && popup);
    emit sender->aboutToShow();
    const auto shown = [](QMenu *m) {
        QStringList out;
        for (QAction *a : m->actions())
            if (a->isVisible() && !a->isSeparator())
                out << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (aus)"));
        return out;
    };
    EXPECT_EQ(shown(sender), (QStringList{"Zum Adressbuch hinzufügen", "Adresse kopieren"}));
    for (const char *gone : {"Zur Whiteliste", "Domain zur Junkliste", "Absender blockieren"})
        EXPECT_FALSE(shown(popup).contains(QString::fromUtf8(gone))) << gone;
}

TEST_F(ImapMoves, ImapFolderViewShowsItsPageAndTheAccountRootNoList)
{
    SERVERS_OR_SKIP();
    TToolbarPager *pager = w->MenuPager;
    const int imapPage = pager->pageIndex(QStringLiteral("PageImap"));
    const int folderPage = pager->pageIndex(QStringLiteral("PageFolder"));
    ASSERT_GE(imapPage, 0);
    ASSERT_GE(folderPage, 0);
    auto visible = [this](const char *name) {
        QAction *a = w->findChild<QAction *>(QString::fromLatin1(name));
        return a && a->isVisible();
    };

    ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
    EXPECT_FALSE(pager->isPageVisible(imapPage));
    EXPECT_TRUE(pager->isPageVisible(folderPage));
    EXPECT_FALSE(visible("aImapRetrieveComplete"));
    EXPECT_FALSE(visible("aImapProperty"));
    EXPECT_EQ(w->treePane()->popupName(), QStringLiteral("PMFolder"));

    // The account root: the IMAP page comes to the front, the list gives way to an empty area.
    pager->setCurrentPage(folderPage);
    ASSERT_TRUE(w->treePane()->selectNode(account));
    EXPECT_TRUE(pager->isPageVisible(imapPage));
    EXPECT_FALSE(pager->isPageVisible(folderPage));
    EXPECT_EQ(pager->currentPage(), imapPage);
    EXPECT_FALSE(w->PnlList->isVisible());
    EXPECT_TRUE(visible("aImapProperty"));
    EXPECT_EQ(w->treePane()->popupName(), QStringLiteral("PMFolderImap"));
    const QString app = QCoreApplication::applicationName();
    EXPECT_EQ(w->windowTitle(), app + QStringLiteral(" - Imap Konto - Imap Konto"));
    shoot(QStringLiteral("imap_account_root.png"));

    // A mailbox: the list is back and the IMAP page gives way to the first page.
    ASSERT_TRUE(w->treePane()->selectNode(inbox));
    EXPECT_TRUE(w->PnlList->isVisible());
    EXPECT_EQ(pager->currentPage(), 0);
    EXPECT_TRUE(pager->isPageVisible(imapPage));
    EXPECT_TRUE(visible("aImapRetrieveComplete"));
    EXPECT_TRUE(visible("aImapProperty"));
    EXPECT_EQ(w->windowTitle(), app + QStringLiteral(" - Posteingang - Imap Konto"));
    EXPECT_EQ(w->PagerShow->tabText(0), QStringLiteral("Posteingang"));
    pager->setCurrentPage(imapPage);
    shoot(QStringLiteral("imap_mailbox.png"));

    // Back to a local folder: the IMAP page goes and the first page is shown in its place.
    ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
    EXPECT_FALSE(pager->isPageVisible(imapPage));
    EXPECT_EQ(pager->currentPage(), 0);
    // The empty local inbox gave way to "Ablage".
    EXPECT_EQ(w->windowTitle(), app + QStringLiteral(" - Ablage - lokale Ordner"));
    // From a local folder with its folder page in front to a mailbox: the folder page goes, the first
    // page takes its place.
    pager->setCurrentPage(folderPage);
    ASSERT_TRUE(w->treePane()->selectNode(inbox));
    EXPECT_FALSE(pager->isPageVisible(folderPage));
    EXPECT_EQ(pager->currentPage(), 0);
}

// Messages the header sync listed but the cache has not fetched (no local copy) go from one mailbox of
// the account to another on the server itself: a drag moves them, "Nachricht kopieren" copies. The
// source lists a moved message no longer; what the server did not take stays.
TEST_F(ImapMoves, MessagesWithoutLocalCopyMoveAndCopyBetweenMailboxes)
{
    SERVERS_OR_SKIP();
    ScopedHeadlessServices services;
    // A mailbox with an umlaut: on the wire in modified UTF-7.
    const QString wireName = QStringLiteral("B&APw-ro");
    imapPython(srv->addressNoTls, user, srv->password, QStringLiteral("print(m.create(sys.argv[4]))\n"), {wireName});
    TTreeNode *office = AddAccountFolderNode(tree.get(), account, QStringLiteral("Büro"),
                                             GetAccountNameOfNode(account) + QStringLiteral(".Buero"));
    OrdnerDataOf(office)->bImap = true;
    OrdnerDataOf(office)->Mailbox = QStringLiteral("Büro");
    IMAPWriteMailboxSettings(office);
    SaveTreeToXml(tree.get()); // the folder picker reads the tree file
    w->treePane()->view()->expandAll();

    QList<QByteArray> cached, alone;
    ASSERT_NO_FATAL_FAILURE(listHeadersOnly("Brief", cached, alone));
    ASSERT_GE(alone.size(), 3) << cached.size();
    ASSERT_GE(cached.size(), 2);
    // The list's own cache fills the rest no more (as for a mailbox synchronised with whole messages): the
    // messages below stay without a local copy until the test fetches one.
    OrdnerDataOf(inbox)->SyncStatus = 1;

    // A drag of two messages without and one with a local copy.
    const QList<QByteArray> moved{alone[0], alone[1], cached[0]};
    ASSERT_TRUE(selectRows(moved));
    dropMailsOn(office);
    ASSERT_TRUE(waitScaled([] { return SharpIMAPThreadRunning.load() == 0; }, 30000));
    ASSERT_TRUE(waitScaled([this] { return MailList->folder() == inbox && MailList->count() == 11; }, 10000))
        << MailList->count();
    for (const QByteArray &s : moved)
        EXPECT_LT(rowOf(s), 0) << s.constData();
    QList<QByteArray> inOffice = serverMessages(wireName);
    ASSERT_EQ(inOffice.size(), 3);
    for (const QByteArray &s : moved)
        EXPECT_TRUE(inOffice.contains(mail(s))) << s.constData();
    EXPECT_EQ(serverMessages().size(), 11);

    // "Nachricht kopieren" of one more message without a local copy and one with, into the mailbox chosen in
    // the picker. While the picker is open the first gets its local copy (as a fetch of the preview's may
    // give it on a busy machine): the copy still takes it. The current row has a local copy, so that the
    // preview itself fetches nothing.
    ASSERT_TRUE(idle());
    const QList<QByteArray> copied{alone[2], cached[1]};
    ASSERT_TRUE(selectRows(copied));
    auto hasLocalCopy = [&] {
        const int row = rowOf(alone[2]);
        return row >= 0 && MailList->model().entryAt(row)->Position >= 0;
    };
    ASSERT_FALSE(hasLocalCopy());
    const quint32 aloneUid = MailList->model().entryAt(rowOf(alone[2]))->Texts[TMIdx::Uid].toUInt();
    bool offered = false, fetched = false;
    actions_test::onNextModal([&](QWidget *modal) {
        auto *picker = qobject_cast<TfmXEDialogFolderSelect *>(modal);
        if (!picker)
            return;
        TIMAPConnection *connection = OrdnerDataOf(inbox)->Connection;
        fetched = connection && idle() && IMAPStartHeaderCache(connection, inbox, QList<quint32>{aloneUid})
               && waitScaled(hasLocalCopy, 20000, QStringLiteral("the local copy of the selected message"));
        const QList<QTreeWidgetItem *> items =
            picker->ChooseOrdner->findItems(QStringLiteral("Büro"), Qt::MatchExactly | Qt::MatchRecursive);
        offered = items.size() == 1;
        if (offered)
            picker->ChooseOrdner->setCurrentItem(items[0]);
        offered ? picker->accept() : picker->reject();
    });
    action("cMailCopy")->trigger();
    ASSERT_TRUE(offered);
    ASSERT_TRUE(fetched);
    // The copy runs on a worker that may not have started yet: wait for what the server holds.
    ASSERT_TRUE(waitScaled([&] { return serverMessages(wireName).size() >= 5 && SharpIMAPThreadRunning.load() == 0; },
                           30000, QStringLiteral("the two copies in \"Büro\" on the server")));
    inOffice = serverMessages(wireName);
    EXPECT_EQ(inOffice.size(), 5);
    for (const QByteArray &s : copied) {
        EXPECT_TRUE(inOffice.contains(mail(s))) << s.constData();
        EXPECT_GE(rowOf(s), 0) << s.constData();
    }
    EXPECT_EQ(serverMessages().size(), 11);
    EXPECT_EQ(MailList->count(), 11);
    EXPECT_TRUE(services->callsOf(QStringLiteral("msg")).isEmpty());
}

// New mail announced by IMAP IDLE, as the program starts IDLE itself after its first idle call: the
// alert in the corner names the account and the count, and its click lists the account's inbox.
TEST_F(ImapMoves, IdleNewMailShowsTheAlertAndItsClickListsTheInbox)
{
    SERVERS_OR_SKIP();
    ASSERT_TRUE(States.ShowInfoBottomRight);
    struct EndIdle
    {
        ~EndIdle()
        {
            UnloadIdleLibrary();
            delete fmAlertWindow;
        }
    } endIdle;
    ASSERT_TRUE(w->treePane()->selectNode(inbox));
    ASSERT_TRUE(idle());
    ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
    AllowImapIdleStart(); // as the window's start does; the fixture builds the window without it
    w->timers()->ImapNOOPTimerTimer(); // what the timer does four seconds after the first idle call
    ASSERT_TRUE(waitScaled([this] { return TestServers::imapCommandRunning(user, QStringLiteral("IDLE")); }, 60000,
                           QStringLiteral("the IDLE session on the server")));
    ASSERT_TRUE(TestServers::putMessage(user, mail("Neuigkeit")));
    ASSERT_TRUE(waitScaled([] { return fmAlertWindow && fmAlertWindow->isVisible(); }, 30000,
                           QStringLiteral("the alert window shown")));
    EXPECT_EQ(fmAlertWindow->Caption->text(), QStringLiteral("Tolvar Info-Center. Nachrichten 1"));
    ASSERT_EQ(fmAlertWindow->SLB->count(), 1);
    auto *label = qobject_cast<QLabel *>(fmAlertWindow->SLB->itemWidget(fmAlertWindow->SLB->item(0)));
    ASSERT_TRUE(label);
    QTextDocument doc;
    doc.setHtml(label->text());
    const QString shown = doc.toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("Konto ") + GetAccountNameOfNode(account))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("1 neue Nachricht(en)"))) << shown.toStdString();

    const QRect at = fmAlertWindow->SLB->visualItemRect(fmAlertWindow->SLB->item(0));
    QTest::mouseClick(fmAlertWindow->SLB->viewport(), Qt::LeftButton, {}, at.center());
    ASSERT_TRUE(waitScaled([] { return !fmAlertWindow; }, 5000, QStringLiteral("the alert closed by its last entry")));
    EXPECT_EQ(FolderTree->selected(), inbox);
    ASSERT_TRUE(waitScaled([this] { return MailList->folder() == inbox && rowOf("Neuigkeit") >= 0; }, 20000,
                           QStringLiteral("the new message listed")));
}

// To a mailbox of another account the messages go as files of their local copies: those the server
// still held alone are fetched first, so the copy takes every selected message.
// A drag onto another account's mailbox moves: the messages without a local copy are fetched first, the
// target stores them, and only then do they leave the source, on its server too; no move file stays.
TEST_F(ImapMoves, MessagesWithoutLocalCopyAreFetchedAndMovedToAnotherAccount)
{
    SERVERS_OR_SKIP();
    ScopedHeadlessServices services;
    const QString other = TestServers::reserveUser();
    ASSERT_FALSE(other.isEmpty());
    Konten.push_back(testImapKonto(srv, other, QStringLiteral("Zweites Konto")));
    const ImapNodes second = addImapInboxNodes(tree.get(), QStringLiteral("Zweites Konto"));
    IMAPWriteMailboxSettings(second.inbox);
    w->treePane()->view()->expandAll();
    QList<QByteArray> cached, alone;
    ASSERT_NO_FATAL_FAILURE(listHeadersOnly("Karte", cached, alone));
    ASSERT_GE(alone.size(), 1);
    ASSERT_GE(cached.size(), 1);

    ASSERT_TRUE(selectRows({alone[0], cached[0]}));
    dropMailsOn(second.inbox);
    ASSERT_TRUE(waitScaled([] { return SharpIMAPThreadRunning.load() == 0; }, 30000));
    QStringList want{QString::fromLatin1(alone[0]), QString::fromLatin1(cached[0])};
    want.sort();
    EXPECT_EQ(inboxSubjects(other), want);
    // Gone from the source's list at once and from its server once its synchronisation has run.
    EXPECT_LT(rowOf(alone[0]), 0);
    EXPECT_LT(rowOf(cached[0]), 0);
    EXPECT_EQ(MailList->count(), 12);
    EXPECT_TRUE(waitScaled([&] { return serverMessages().size() == 12; }, 20000, QStringLiteral("the source's deletes")));
    const QStringList left = inboxSubjects(user);
    EXPECT_FALSE(left.contains(QString::fromLatin1(alone[0])));
    EXPECT_FALSE(left.contains(QString::fromLatin1(cached[0])));
    ASSERT_TRUE(idle());
    EXPECT_TRUE(QDir(GetMailRootFolder()).entryList({QStringLiteral("*.imm"), QStringLiteral("*.imd")}, QDir::Files).isEmpty());
    EXPECT_TRUE(services->callsOf(QStringLiteral("msg")).isEmpty());

    // "Nachricht kopieren" to the other account keeps the source.
    ASSERT_TRUE(selectRows({alone.value(1, cached.value(1))}));
    ASSERT_TRUE(w->treePane()->MoveMails(inbox, second.inbox, true));
    ASSERT_TRUE(waitScaled([] { return SharpIMAPThreadRunning.load() == 0; }, 30000));
    EXPECT_EQ(inboxSubjects(other).size(), 3);
    EXPECT_EQ(serverMessages().size(), 12);
    EXPECT_EQ(MailList->count(), 12);
}

// The process of the test below: with the parent's two users, drags two messages of the first one's inbox
// onto the second one's and is killed once the target has stored them, before the sources' deletes are
// recorded. It writes its mail folder to the parent's file first.
TEST_F(ImapMoves, KilledMoveChildProcess)
{
    const QStringList args = qEnvironmentVariable("TOLVAR_IMAPMOVE_CHILD").split(u'|');
    if (args.size() != 3)
        GTEST_SKIP() << "run by MoveKilledAfterTheTargetsCopiesIsFinishedAfterARestart";
    SERVERS_OR_SKIP();
    user = args[0];
    Konten[0] = testImapKonto(srv, user);
    Konten.push_back(testImapKonto(srv, args[1], QStringLiteral("Zweites Konto")));
    const ImapNodes second = addImapInboxNodes(tree.get(), QStringLiteral("Zweites Konto"));
    IMAPWriteMailboxSettings(second.inbox);
    w->treePane()->view()->expandAll();
    QList<QByteArray> cached, alone;
    ASSERT_NO_FATAL_FAILURE(listHeadersOnly("Brief", cached, alone));
    QFile report(args[2]);
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.write(GetMailRootFolder().toUtf8());
    report.close();
    ASSERT_TRUE(selectRows({cached.value(0), alone.value(0, cached.value(1))}));
    dropMailsOn(second.inbox);
    waitScaled([] { return false; }, 60000);
    ADD_FAILURE() << "the move was to end the process";
}

// kill -9 after the target's copies: nothing is lost (the sources are still there) and, once the program
// runs again, nothing stays twice: the target's synchronisation finds the copies, the source's deletes them.
TEST_F(ImapMoves, MoveKilledAfterTheTargetsCopiesIsFinishedAfterARestart)
{
    SERVERS_OR_SKIP();
    if (qEnvironmentVariableIsSet("TOLVAR_IMAPMOVE_CHILD"))
        GTEST_SKIP();
    ScopedHeadlessServices services;
    const QString other = TestServers::reserveUser();
    ASSERT_FALSE(other.isEmpty());
    QTemporaryDir scratch;
    const QString reportPath = scratch.filePath(QStringLiteral("folder"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TOLVAR_IMAPMOVE_CHILD"), QStringList{user, other, reportPath}.join(u'|'));
    env.insert(QStringLiteral("TOLVAR_KILL_AT"), QStringLiteral("imap-move-stored"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ImapMoves.KilledMoveChildProcess")});
    ASSERT_TRUE(finishProcess(child, QStringLiteral("the killed move"), 120000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);

    QFile report(reportPath);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString childFolder = QString::fromUtf8(report.readAll());
    ASSERT_FALSE(childFolder.isEmpty());
    auto cleanup = qScopeGuard([&] {
        if (childFolder.contains(QStringLiteral("/tmp")) || childFolder.contains(QStringLiteral("Tolvar")))
            QDir(childFolder).removeRecursively();
    });
    // Killed in between: the target has both, the source still all fourteen.
    const QStringList moved = inboxSubjects(other);
    ASSERT_EQ(moved.size(), 2) << moved.join(u',').toStdString();
    ASSERT_EQ(inboxSubjects(user).size(), 14);
    const QStringList journals = QDir(childFolder).entryList({QStringLiteral("*.imm")}, QDir::Files);
    ASSERT_EQ(journals.size(), 1);

    // The program again on that mail folder: its move file, the same two accounts.
    ASSERT_TRUE(QFile::copy(QDir(childFolder).filePath(journals[0]), QDir(GetMailRootFolder()).filePath(journals[0])));
    Konten.push_back(testImapKonto(srv, other, QStringLiteral("Zweites Konto")));
    const ImapNodes second = addImapInboxNodes(tree.get(), QStringLiteral("Zweites Konto"));
    OrdnerDataOf(second.inbox)->FirstSync = true; // synchronised when selected
    IMAPWriteMailboxSettings(second.inbox);
    w->treePane()->view()->expandAll();
    ASSERT_TRUE(w->treePane()->selectNode(second.inbox));
    ASSERT_TRUE(waitScaled([&] { return QDir(GetMailRootFolder()).entryList({QStringLiteral("*.imm")}, QDir::Files).isEmpty(); },
                           20000, QStringLiteral("the move file settled")))
        << [&] {
               QFile f(QDir(GetMailRootFolder()).filePath(journals[0]));
               f.open(QIODevice::ReadOnly);
               return f.readAll().toStdString() + " / " + OrdnerDataOf(second.inbox)->Mailbox.toStdString();
           }();
    OrdnerDataOf(inbox)->FirstSync = true;
    IMAPWriteMailboxSettings(inbox);
    ASSERT_TRUE(w->treePane()->selectNode(inbox));
    EXPECT_TRUE(waitScaled([&] { return inboxSubjects(user).size() == 12; }, 20000, QStringLiteral("the sources' deletes")));
    const QStringList left = inboxSubjects(user);
    for (const QString &s : moved)
        EXPECT_FALSE(left.contains(s)) << s.toStdString();
    EXPECT_EQ(inboxSubjects(other), moved);
    ASSERT_TRUE(waitScaled([&] { return MailList->folder() == inbox && MailList->count() == 12; }, 20000));
    ASSERT_TRUE(idle());
    EXPECT_TRUE(QDir(GetMailRootFolder()).entryList({QStringLiteral("*.imm"), QStringLiteral("*.imd")}, QDir::Files).isEmpty());
}

// "Alle synchronisieren" on the account lists the server's mailboxes on the account page; a ticked row
// becomes a node of the tree (once, the sent mailbox with its picture); "Trennen" cuts the connection.
TEST_F(ImapMoves, SyncAllListsTheServersMailboxesAndTrennenDisconnects)
{
    SERVERS_OR_SKIP();
    ASSERT_TRUE(w->treePane()->selectNode(inbox));
    ASSERT_TRUE(idle());
    imapPython(srv->addressNoTls, user, srv->password, QStringLiteral("print(m.create('Sent'), m.create('Projekte'))\n"));
    ASSERT_TRUE(w->treePane()->selectNode(account));
    QAction *all = action("aImapSyncAll");
    ASSERT_TRUE(all && all->isEnabled());
    all->trigger();
    QTreeWidget *rows = fmXEDialogIMAPMain8 ? fmXEDialogIMAPMain8->LV_IMAP : nullptr;
    ASSERT_TRUE(rows);
    auto rowOfBox = [rows](const QString &name) -> QTreeWidgetItem * {
        const QList<QTreeWidgetItem *> found = rows->findItems(name, Qt::MatchExactly, 0);
        return found.isEmpty() ? nullptr : found[0];
    };
    // "Sent" is shown by its German name.
    ASSERT_TRUE(waitScaled([&] { return rowOfBox(QStringLiteral("Projekte")) && rowOfBox(QStringLiteral("gesendete Mails")); },
                           20000, QStringLiteral("the server's mailboxes on the account page")));
    ASSERT_TRUE(fmXEDialogIMAPMain8->isVisible());
    EXPECT_EQ(mailboxChild(account, QStringLiteral("Projekte")), nullptr);
    for (const QString &name : {QStringLiteral("Projekte"), QStringLiteral("gesendete Mails")})
        rowOfBox(name)->setCheckState(0, Qt::Checked);
    ASSERT_TRUE(waitScaled([this] { return mailboxChild(account, QStringLiteral("Projekte")) != nullptr; }, 10000,
                           QStringLiteral("the node of \"Projekte\"")));
    TTreeNode *sent = mailboxChild(account, QStringLiteral("Sent"));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->imageIndex(), 3);
    ASSERT_TRUE(idle());
    all->trigger();
    ASSERT_TRUE(idle());
    int projects = 0;
    for (TTreeNode *n = account->getFirstChild(); n; n = n->getNextSibling())
        projects += OrdnerDataOf(n) && OrdnerDataOf(n)->Mailbox == QStringLiteral("Projekte");
    EXPECT_EQ(projects, 1);

    ASSERT_TRUE(w->treePane()->selectNode(inbox));
    ASSERT_TRUE(idle());
    TIMAPConnection *connection = OrdnerDataOf(account)->Connection;
    ASSERT_TRUE(connection);
    ASSERT_TRUE(waitScaled([connection] { return connection->Connected.load(); }, 10000, QStringLiteral("a connection")));
    QAction *cut = action("aIMAPDisConnectShort");
    ASSERT_TRUE(cut && cut->isEnabled());
    cut->trigger();
    EXPECT_TRUE(waitScaled([connection] { return !connection->Connected.load(); }, 5000,
                           QStringLiteral("the connection cut by \"Trennen\"")));
}
