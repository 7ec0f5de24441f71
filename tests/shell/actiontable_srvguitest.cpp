// The message actions one after the other on an IMAP mailbox of the test Dovecot, driven through the
// window: read, unread, copy and move into a local folder, delete. After each the mailbox is read back
// by Python's imaplib (UIDs and flags) and the local folder files by Python from their bytes.
#include "ShellTestEnv.h"
#include "ShellRoadFixture.h"
#include "transport/TestAccounts.h"
#include "transport/ServerTestUtil.h"

#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "shell/list/MailListPane.h"
#include "shell/main/ImapCoordination.h"
#include "shell/main/MailRoad.h"
#include "shell/tree/FolderTreePane.h"
#include "store/CopyThreads.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/MailListModel.h"
#include "store/TreeWalks.h"
#include "transport/SharpIMAPThread.h"
#include "transport/OnlineState.h"
#include "transport/imap/IMAPConnection.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/imap/IMAPThreads.h"
#include "transport/imap/XMLConfig.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QTreeView>

namespace {

class ImapActionTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        srv = useTestServers();
        if (!srv)
            return;
        NkDlg::setTestHook([](const DialogQuestion &) { return DialogAnswer{mrYes, false, {}}; });
        ASSERT_TRUE(openOnlineRoadWindow(env, w, tree));
        ImapNodes nodes;
        ASSERT_TRUE(addServerImapAccount(srv, tree.get(), user, nodes));
        account = nodes.account;
        inbox = nodes.inbox;
        OrdnerDataOf(inbox)->SyncStatus = 1; // whole messages: every row has its cache record
        OrdnerDataOf(inbox)->FirstSync = true;
        IMAPWriteMailboxSettings(inbox);
        w->treePane()->view()->expandAll();
    }
    void TearDown() override
    {
        if (!srv)
            return;
        Platform::waitWithMessages([] { return SharpIMAPThreadRunning.load() == 0 && CopyThreadRunning.load() == 0; }, 30000);
        if (w && account) {
            ImapThreadsEnded(inbox);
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
        leaveTestServers();
    }

    // "<subject>:<flags>" of every message of the INBOX in UID order, flags sorted, by imaplib.
    QString serverState() const
    {
        return ShellTestEnv::python(
            QStringLiteral("import imaplib,sys,re,email\n"
                           "a=sys.argv[1].split('|')\n"
                           "m=imaplib.IMAP4(a[0],143);m.login(a[1],a[2]);m.select('INBOX')\n"
                           "out=[]\n"
                           "for u in m.uid('SEARCH',None,'ALL')[1][0].split():\n"
                           "  r=m.uid('FETCH',u,'(FLAGS BODY.PEEK[HEADER.FIELDS (SUBJECT)])')[1]\n"
                           "  s=email.message_from_bytes(r[0][1])['Subject']\n"
                           "  f=sorted(x for x in re.search(rb'FLAGS \\(([^)]*)\\)',r[0][0]).group(1).decode().split() if x!='\\\\Recent')\n"
                           "  out.append(s+':'+','.join(f))\n"
                           "print(' '.join(out))\n"),
            QStringList{srv->addressNoTls, user, srv->password}.join(u'|'));
    }
    // The subjects of the live records of a local folder file, sorted.
    QString localSubjects(TTreeNode *node) const
    {
        QStringList out;
        for (const FolderFileRecord &r : readFolderFileRecords(GetFolderFilePath(node)))
            if (r.deleted == 0)
                for (const QByteArray &line : r.text.split('\n'))
                    if (line.startsWith("Subject: "))
                        out << QString::fromLatin1(line.mid(9).trimmed());
        out.sort();
        return out.join(u' ');
    }
    int rowOf(const QByteArray &subject) const
    {
        for (int row = 0; row < MailList->count(); ++row)
            if (MailList->item(row)->Key.startsWith(QString::fromLatin1(subject) + u'<'))
                return row;
        return -1;
    }
    bool selectRows(const QList<QByteArray> &subjects)
    {
        QTreeView *view = w->listPane()->view();
        view->selectionModel()->clearSelection();
        for (const QByteArray &s : subjects) {
            const int row = rowOf(s);
            if (row < 0)
                return false;
            view->selectionModel()->setCurrentIndex(w->listPane()->proxy()->mapFromSource(MailList->model().index(row, 0)),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        return true;
    }
    bool idle() const
    {
        return Platform::waitWithMessages(
            [this] {
                return CopyThreadRunning.load() == 0 && !DeletingMails.load()
                    && (!OrdnerDataOf(account)->Connection || OrdnerDataOf(account)->Connection->BusyCount == 0);
            },
            20000);
    }
    QAction *action(const char *name) const { return w->findChild<QAction *>(QString::fromLatin1(name)); }

    const TestServers::Info *srv = nullptr;
    ShellTestEnv env;
    std::unique_ptr<TfmBrisel> w;
    std::unique_ptr<TFolderTree> tree;
    QString user;
    TTreeNode *account = nullptr;
    TTreeNode *inbox = nullptr;
};

} // namespace

TEST_F(ImapActionTable, EachActionOnASelectionShowsOnTheServer)
{
    SERVERS_OR_SKIP();
    for (const QByteArray subject : {"t1", "t2", "t3", "t4", "t5"})
        ASSERT_TRUE(TestServers::putMessage(user, mailWithSubject(subject)));
    ASSERT_TRUE(w->treePane()->selectNode(inbox));
    ASSERT_TRUE(Platform::waitWithMessages([] { return MailList->count() == 5; }, 20000));
    ASSERT_TRUE(idle());

    struct Case
    {
        const char *name;
        QList<QByteArray> selected;
        std::function<void()> run;
        const char *server, *ablage, *trash;
    };
    auto trigger = [this](const char *name) {
        return [this, name] {
            QAction *a = action(name);
            ASSERT_TRUE(a && a->isEnabled()) << name;
            a->trigger();
        };
    };
    const Case cases[] = {
        {"Gelesen", {"t1", "t2", "t4"}, trigger("cSetFlagRead"), "t1:\\Seen t2:\\Seen t3: t4:\\Seen t5:", "", ""},
        {"Ungelesen", {"t2"}, trigger("cSetFlagReadNo"), "t1:\\Seen t2: t3: t4:\\Seen t5:", "", ""},
        {"Kopieren", {"t3"}, [this] { w->treePane()->MoveMails(inbox, NodeAblage, true); },
         "t1:\\Seen t2: t3: t4:\\Seen t5:", "t3", ""},
        {"Löschen", {"t4"}, trigger("cDelete"), "t1:\\Seen t2: t3: t5:", "t3", "t4"},
        // A move into a local folder stores the local copy; the server's copy is left alone (not checked).
        {"Verschieben", {"t1"}, [this] { w->treePane()->MoveMails(inbox, NodeAblage, false); }, nullptr, "t1 t3", "t4"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(MailList->folder() == inbox || w->treePane()->selectNode(inbox)) << c.name;
        ASSERT_TRUE(selectRows(c.selected)) << c.name;
        c.run();
        QTest::qWait(100);
        EXPECT_TRUE(idle()) << c.name;
        if (c.server) {
            const QString expected = QString::fromLatin1(c.server);
            Platform::waitWithMessages([&] { return serverState() == expected; }, 10000);
            EXPECT_EQ(serverState(), expected) << c.name;
        }
        EXPECT_EQ(localSubjects(NodeAblage), QString::fromLatin1(c.ablage)) << c.name;
        EXPECT_EQ(localSubjects(NodeDeleted), QString::fromLatin1(c.trash)) << c.name;
    }
    EXPECT_EQ(rowOf("t1"), -1) << "the moved message left the list";
}
