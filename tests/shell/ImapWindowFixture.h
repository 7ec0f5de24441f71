#pragma once
// The main window online with one IMAP account of the test Dovecot (a fresh server user) beside the local
// folders, for the action tests that read the server back with Python's imaplib. Taken down after every
// transfer, copy and IMAP thread has ended.
#include "support/TestTime.h"
#include "ShellRoadFixture.h"
#include "ShellTestEnv.h"
#include "transport/ServerTestUtil.h"
#include "transport/TestAccounts.h"

#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "shell/list/MailListPane.h"
#include "shell/actions/ImapCoordination.h"
#include "shell/tree/FolderTreePane.h"
#include "store/CopyThreads.h"
#include "store/MailList.h"
#include "store/MailListModel.h"
#include "store/TreeWalks.h"
#include "transport/OnlineState.h"
#include "transport/SharpIMAPThread.h"
#include "transport/imap/IMAPConnection.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/imap/XMLConfig.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QTreeView>

class ImapWindowFixture : public ::testing::Test
{
protected:
    // Whole messages (every row gets its cache record) unless a test's fixture wants headers only.
    explicit ImapWindowFixture(bool wholeMessages = true) : m_wholeMessages(wholeMessages) {}

    void SetUp() override
    {
        srv = useTestServers();
        if (!srv)
            return;
        ASSERT_TRUE(openOnlineRoadWindow(env, w, tree));
        ImapNodes nodes;
        ASSERT_TRUE(addServerImapAccount(srv, tree.get(), user, nodes));
        account = nodes.account;
        inbox = nodes.inbox;
        if (m_wholeMessages) {
            OrdnerDataOf(inbox)->SyncStatus = 1;
            OrdnerDataOf(inbox)->FirstSync = true;
        }
        IMAPWriteMailboxSettings(inbox);
        w->treePane()->view()->expandAll();
    }
    void TearDown() override
    {
        if (!srv)
            return;
        waitScaled([] { return SharpIMAPThreadRunning.load() == 0 && CopyThreadRunning.load() == 0; },
                                   30000);
        if (w && account) {
            ImapThreadsEnded(inbox);
            w->treePane()->selectNode(NodeInbox);
            FreeImapConnections(account);
        }
        detachTree(w.get());
        delete IMAPXMLConfig;
        IMAPXMLConfig = nullptr;
        tree.reset();
        w.reset();
        Konten.clear();
        SetSystemOnlineOverride(std::nullopt);
        leaveTestServers();
    }
    // Whether a derived SetUp may go on.
    bool ready() const { return srv && !HasFatalFailure(); }

    QAction *action(const char *name) const { return w->findChild<QAction *>(QString::fromLatin1(name)); }
    // The row of the message with that subject (its key starts with it), or -1.
    int rowOf(const QByteArray &subject) const
    {
        for (int row = 0; row < MailList->count(); ++row)
            if (MailList->item(row)->Key.startsWith(QString::fromLatin1(subject) + u'<'))
                return row;
        return -1;
    }
    // Selects the rows of those subjects, the last one current; false when one is not listed.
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
    // No copy, delete or IMAP work left running (waits up to 20 s).
    // Copies, deletes and the account at rest (across turns of the event loop: not between two jobs).
    bool idle() const
    {
        return waitRestScaled(
            [this] {
                return CopyThreadRunning.load() == 0 && !DeletingMails.load()
                    && (!OrdnerDataOf(account)->Connection || OrdnerDataOf(account)->Connection->BusyCount == 0);
            },
            20000);
    }
    // "<subject>:<flags>" of every message of the INBOX in UID order, flags sorted, by imaplib.
    QString serverSubjectsAndFlags() const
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

    const TestServers::Info *srv = nullptr;
    ShellTestEnv env;
    std::unique_ptr<TfmBrisel> w;
    std::unique_ptr<TFolderTree> tree;
    QString user;
    TTreeNode *account = nullptr;
    TTreeNode *inbox = nullptr;

private:
    bool m_wholeMessages;
};
