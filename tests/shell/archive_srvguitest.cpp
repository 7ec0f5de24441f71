// "In Archivordner" in an IMAP mailbox of the test Dovecot, driven through the window's action: by the
// account's archive destination the selected messages go to the server's archive mailbox (read back
// with Python's imaplib) or are copied into the local folder "Archivordner" (read back by Python).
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
#include "shell/main/ArchiveActions.h"
#include "shell/main/MailRoad.h"
#include "shell/tree/FolderTreePane.h"
#include "store/CopyThreads.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/TreeWalks.h"
#include "transport/OnlineState.h"
#include "transport/SharpIMAPThread.h"
#include "transport/imap/IMAPConnection.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/imap/IMAPThreads.h"
#include "transport/imap/XMLConfig.h"

#include <QAction>
#include <QTreeView>

namespace {

class ImapArchive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        srv = useTestServers();
        if (!srv)
            return;
        ASSERT_TRUE(openOnlineRoadWindow(env, w, tree));
        ASSERT_TRUE(NodeAblage);
        ImapNodes nodes;
        ASSERT_TRUE(addServerImapAccount(srv, tree.get(), user, nodes));
        account = nodes.account;
        inbox = nodes.inbox;
        OrdnerDataOf(inbox)->SyncStatus = 1;
        OrdnerDataOf(inbox)->FirstSync = true;
        IMAPWriteMailboxSettings(inbox);
        w->treePane()->view()->expandAll();
        // The stored archive choices apply without the question.
        States.NoArchiveOptions9 = true;

        for (const QByteArray subject : {"eins", "zwei", "drei"})
            ASSERT_TRUE(TestServers::putMessage(user, mailWithSubject(subject)));
        ASSERT_TRUE(w->treePane()->selectNode(inbox));
        ASSERT_TRUE(Platform::waitWithMessages(
            [this] { return MailList && MailList->folder() == inbox && MailList->count() == 3 && idle(); }, 20000));
        // The local copies the header cache fills: the local archive copies them.
        ASSERT_TRUE(Platform::waitWithMessages([] {
            for (int row = 0; row < 3; ++row)
                if (MailList->item(row)->Position < 0)
                    return false;
            return true;
        }, 20000));
    }
    void TearDown() override
    {
        States.NoArchiveOptions9 = false;
        if (!srv)
            return;
        Platform::waitWithMessages([] { return SharpIMAPThreadRunning.load() == 0 && CopyThreadRunning.load() == 0; },
                                   30000);
        if (w) {
            w->treePane()->selectNode(NodeInbox);
            if (account)
                FreeImapConnections(account);
        }
        detachTree(w.get());
        delete IMAPXMLConfig;
        IMAPXMLConfig = nullptr;
        tree.reset();
        w.reset();
        Konten.clear();
        NkDlg::setTestHook({});
        SetSystemOnlineOverride(std::nullopt);
        Platform::NetStream::setExtraCaFile(QString());
    }

    bool idle() const
    {
        const TIMAPConnection *c = OrdnerDataOf(account)->Connection;
        return c && c->BusyCount == 0;
    }
    // Selects the rows of these subjects and archives them.
    void archiveSubjects(const QStringList &subjects)
    {
        TMailListPane *list = w->listPane();
        QItemSelectionModel *sel = list->view()->selectionModel();
        sel->clearSelection();
        for (int row = 0; row < MailList->count(); ++row)
            if (subjects.contains(MailList->item(row)->IndexEntry->textString(TMIdx::Subject)))
                sel->select(list->proxy()->mapFromSource(list->model().index(row, 0)),
                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QAction *archive = w->findChild<QAction *>(QStringLiteral("cInFolderArchiv9"));
        ASSERT_TRUE(archive && archive->isEnabled());
        archive->trigger();
        EXPECT_FALSE(DeletingMails.load());
        ASSERT_TRUE(Platform::waitWithMessages(
            [] { return SharpIMAPThreadRunning.load() == 0 && CopyThreadRunning.load() == 0; }, 30000));
        ASSERT_TRUE(Platform::waitWithMessages([this] { return idle(); }, 20000));
    }
    // The subjects of a server mailbox, sorted, read by Python's imaplib ("-" when it does not exist).
    QString serverSubjects(const QString &box) const
    {
        return imapPython(srv->addressNoTls, user, srv->password,
                          QStringLiteral("import email\n"
                                         "if m.select(sys.argv[4])[0] != 'OK':\n"
                                         "  print('-'); sys.exit(0)\n"
                                         "out=[]\n"
                                         "for u in m.uid('SEARCH',None,'ALL')[1][0].split():\n"
                                         "  out.append(email.message_from_bytes(m.uid('FETCH',u,'(BODY.PEEK[])')[1][0][1])['Subject'])\n"
                                         "print('|'.join(sorted(out)))\n"),
                          {box})
            .trimmed();
    }
    // The subjects of the live records of a local folder file, sorted, read by Python.
    static QString localSubjects(TTreeNode *node)
    {
        return ShellTestEnv::python(
                   QStringLiteral("import email, os, struct, sys\n"
                                  "b = open(sys.argv[1], 'rb').read() if os.path.exists(sys.argv[1]) else b''\n"
                                  "out, pos = [], 0\n"
                                  "while pos + 60 <= len(b):\n"
                                  "    n = struct.unpack('<i', b[pos+1:pos+5])[0]\n"
                                  "    if b[pos] == 0:\n"
                                  "        out.append(email.message_from_bytes(b[pos+45:pos+45+n])['Subject'])\n"
                                  "    pos += n + 60\n"
                                  "print('|'.join(sorted(out)))\n"),
                   GetFolderFilePath(node))
            .trimmed();
    }

    const TestServers::Info *srv = nullptr;
    ShellTestEnv env;
    std::unique_ptr<TfmBrisel> w;
    std::unique_ptr<TFolderTree> tree;
    QString user;
    TTreeNode *account = nullptr;
    TTreeNode *inbox = nullptr;
};

} // namespace

TEST_F(ImapArchive, ToTheServerArchiveMailboxTheMessagesLeaveTheInbox)
{
    SERVERS_OR_SKIP();
    Konten[0].ArchiveDest = 0;
    Konten[0].ArchiveMove = true;
    archiveSubjects({QStringLiteral("eins"), QStringLiteral("drei")});
    EXPECT_EQ(serverSubjects(QStringLiteral("Archive")), QStringLiteral("drei|eins"));
    EXPECT_EQ(serverSubjects(QStringLiteral("INBOX")), QStringLiteral("zwei"));
    EXPECT_TRUE(Platform::waitWithMessages([] { return MailList->count() == 1; }, 5000)) << MailList->count();
    // Nothing went into a local folder.
    for (TTreeNode *n = NodeAblage->getFirstChild(); n; n = n->getNextSibling())
        EXPECT_NE(OrdnerDataOf(n)->sOrgText, QStringLiteral("Archivordner"));
}

TEST_F(ImapArchive, ToTheLocalFolderACopyKeepsTheServerMessages)
{
    SERVERS_OR_SKIP();
    Konten[0].ArchiveDest = 1;
    Konten[0].ArchiveMove = false;
    archiveSubjects({QStringLiteral("zwei"), QStringLiteral("drei")});
    TTreeNode *folder = NodeAblage->getFirstChild();
    ASSERT_TRUE(folder);
    EXPECT_EQ(OrdnerDataOf(folder)->sOrgText, QStringLiteral("Archivordner"));
    EXPECT_EQ(localSubjects(folder), QStringLiteral("drei|zwei"));
    EXPECT_EQ(serverSubjects(QStringLiteral("INBOX")), QStringLiteral("drei|eins|zwei"));
    EXPECT_EQ(serverSubjects(QStringLiteral("Archive")), QStringLiteral("-"));
}
