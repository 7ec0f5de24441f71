// "Löschen" in an IMAP mailbox asks as a local delete does; "Nein" leaves the mailbox as it is, "Ja" ends
// in the expunge of the selected message on the test Dovecot. The mailbox is read back with Python's
// imaplib.
#include "support/TestTime.h"
#include "ShellTestEnv.h"
#include "ShellRoadFixture.h"
#include "transport/TestAccounts.h"
#include "transport/ServerTestUtil.h"

#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/ListViewGroups.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "shell/list/MailListPane.h"
#include "shell/app/MainTimers.h"
#include "shell/tree/FolderTreePane.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/MailListModel.h"
#include "store/TreeWalks.h"
#include "transport/imap/IMAPConnection.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/imap/XMLConfig.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QTreeView>

namespace {

// Deletes one of three messages in an IMAP mailbox through the window's action, first refused and
// then confirmed, and compares the list, the server and the local trash file. mail() builds
// messages whose numbered subjects serve as their identity in the checks. They are put on the
// server before the mailbox is selected, since selecting it fills the list from there. After each
// trigger the test waits until the account's connection is idle, because a look at the server
// before that could still find the old state.
QByteArray mail(const QString &user, int n)
{
    return "From: a@tolvar.test\r\nTo: " + user.toUtf8() + "@tolvar.test\r\nSubject: Brief " + QByteArray::number(n)
        + "\r\nMessage-ID: <" + user.toUtf8() + ".d" + QByteArray::number(n)
        + "@tolvar.test>\r\nDate: Mon, 14 Dec 2026 10:00:00 +0100\r\n\r\nText " + QByteArray::number(n) + "\r\n";
}

} // namespace

TEST(ImapDelete, DeleteActionExpungesTheSelectedMessage)
{
    const TestServers::Info *srv = TestServers::servers();
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    QStringList asked;
    int answer = mrNo;
    NkDlg::setTestHook([&](const DialogQuestion &q) {
        asked << q.text;
        return DialogAnswer{answer, false, {}};
    });
    ShellTestEnv env;
    std::unique_ptr<TfmBrisel> w;
    std::unique_ptr<TFolderTree> tree;
    ASSERT_TRUE(openWindowOnTree(env, "DoLastNode=0\r\nActivate Interval=0\r\n", w, tree));
    TKonto k = testImapKonto(srv, user);
    k.Include = true;
    Konten = {k};
    // Has to be set before the inbox is selected below, as that opens the connection to the test
    // server.
    Platform::NetStream::setExtraCaFile(srv->caFile);
    IMAPXMLConfig = new TXMLConfig(IMAPOptionsFileName());
    const ImapNodes nodes = addImapInboxNodes(tree.get(), k.AccountName);
    TTreeNode *account = nodes.account, *inbox = nodes.inbox;
    OrdnerDataOf(inbox)->FirstSync = true;
    IMAPWriteMailboxSettings(inbox);

    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(TestServers::putMessage(user, mail(user, i)));
    // The connection does not exist until the account is first used, so a null pointer counts as
    // not yet idle.
    auto idle = [&] {
        return waitScaled(
            [&] { return OrdnerDataOf(account)->Connection && OrdnerDataOf(account)->Connection->BusyCount == 0; },
            20000);
    };
    ASSERT_TRUE(w->treePane()->selectNode(inbox));
    ASSERT_TRUE(waitScaled([&] { return MailList->folder() == inbox && MailList->count() == 3; }, 20000));
    ASSERT_TRUE(idle());

    TMailListPane *list = w->listPane();
    // The row is found by subject, so the test does not depend on the sort order; -1 remains when
    // no row matches.
    int row = -1;
    for (int r = 0; r < MailList->count(); ++r)
        if (MailList->item(r)->IndexEntry->textString(TMIdx::Subject) == QStringLiteral("Brief 2"))
            row = r;
    ASSERT_GE(row, 0);
    list->view()->selectionModel()->setCurrentIndex(list->proxy()->mapFromSource(list->model().index(row, 0)),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QAction *del = w->findChild<QAction *>(QStringLiteral("cDelete"));
    ASSERT_TRUE(del->isEnabled());
    // In an IMAP mailbox the direct delete is off and the undo is hidden, unlike in local folders.
    EXPECT_FALSE(w->findChild<QAction *>(QStringLiteral("cDeleteDirect"))->isEnabled());
    EXPECT_FALSE(w->findChild<QAction *>(QStringLiteral("cWiderrufen"))->isVisible());
    // Fetching with BODY.PEEK leaves the messages' \Seen flags alone, so looking does not change
    // the mailbox. The subjects are sorted before they are joined, which makes the result
    // independent of the order on the server.
    const auto serverSubjects = [&] {
        return ShellTestEnv::python(
            QStringLiteral("import imaplib,sys,email\n"
                           "a=sys.argv[1].split('|')\n"
                           "m=imaplib.IMAP4(a[0],143);m.login(a[1],a[2]);m.select('INBOX')\n"
                           "out=[]\n"
                           "for u in m.uid('SEARCH',None,'ALL')[1][0].split():\n"
                           "  out.append(email.message_from_bytes(m.uid('FETCH',u,'(BODY.PEEK[])')[1][0][1])['Subject'])\n"
                           "print('|'.join(sorted(out)))\n"),
            QStringList{srv->addressNoTls, user, srv->password}.join(u'|'));
    };

    // "Nein": nothing leaves, on the server or in the list.
    del->trigger();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Wollen Sie die Nachricht(en) löschen?")});
    // The condition is never true, so this waits the full time: a delete started in spite of
    // "Nein" would show by then.
    waitScaled([] { return false; }, 500);
    ASSERT_TRUE(idle());
    EXPECT_EQ(MailList->count(), 3);
    EXPECT_FALSE(DeletingMails.load());
    EXPECT_EQ(serverSubjects(), QStringLiteral("Brief 1|Brief 2|Brief 3"));
    EXPECT_EQ(list->selectedRows().size(), 1);

    answer = mrYes;
    del->trigger();
    // The row may vanish while the server is still being told, so the end of the delete and an
    // idle connection are awaited before the mailbox is read back.
    ASSERT_TRUE(waitScaled([] { return MailList->count() == 2; }, 20000));
    ASSERT_TRUE(waitScaled([] { return !DeletingMails.load(); }, 10000));
    ASSERT_TRUE(idle());
    // One question per trigger: the refused one and the confirmed one.
    EXPECT_EQ(asked.size(), 2);

    EXPECT_EQ(serverSubjects(), QStringLiteral("Brief 1|Brief 3"));
    // The expunged message is kept in "gelöschte Mails", as a local delete keeps it.
    ASSERT_TRUE(NodeDeleted);
    // Walks the records of the folder file: the text length n is a little-endian number at offset
    // 1, the text starts at 45, and a record takes 60 + n bytes. With n = 200 the text ends at 245
    // and the next record starts at 260.
    const QString trashed = ShellTestEnv::python(
        QStringLiteral("import struct,sys,email\n"
                       "d=open(sys.argv[1],'rb').read();p=0;out=[]\n"
                       "while p+60<=len(d):\n"
                       "  n=struct.unpack('<i',d[p+1:p+5])[0]\n"
                       "  out.append(email.message_from_bytes(d[p+45:p+45+n])['Subject']);p+=60+n\n"
                       "print('|'.join(out))\n"),
        GetFolderFilePath(OrdnerDataOf(NodeDeleted)));
    EXPECT_EQ(trashed, QStringLiteral("Brief 2"));

    // The window leaves the mailbox first, then the connections are closed while the account node
    // still exists; the tree and the window follow, and the settings object goes after them.
    w->treePane()->selectNode(NodeInbox);
    FreeImapConnections(account);
    detachTree(w.get());
    tree.reset();
    w.reset();
    delete IMAPXMLConfig;
    IMAPXMLConfig = nullptr;
    Konten.clear();
    leaveTestServers();
}
