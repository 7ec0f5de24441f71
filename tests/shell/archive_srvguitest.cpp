// "In Archivordner" in an IMAP mailbox of the test Dovecot, driven through the window's action: by the
// account's archive destination the selected messages go to the server's archive mailbox (read back
// with Python's imaplib) or are copied into the local folder "Archivordner" (read back by Python).
#include "support/TestTime.h"
#include "ImapWindowFixture.h"

#include "core/ListViewGroups.h"
#include "core/UnitStates.h"
#include "shell/actions/ArchiveActions.h"
#include "shell/app/MainTimers.h"
#include "store/MailIndex.h"
#include "transport/imap/IMAPThreads.h"

namespace {

// Puts three messages into a server inbox, archives some of them through the window's action and
// compares where they ended up. SetUp waits until the inbox is listed, the connection is idle and
// the three messages have local copies; a test then sets destination and copy or move in Konten[0]
// before it calls archiveSubjects. That helper waits for the transfer threads and the connection
// to come to rest, so that serverSubjects and localSubjects can read a settled state through
// Python, independent of the program's own list.
class ImapArchive : public ImapWindowFixture
{
protected:
    void SetUp() override
    {
        // When the servers are not ready SetUp returns early without a failure; SERVERS_OR_SKIP at
        // the top of each test deals with that case.
        ImapWindowFixture::SetUp();
        if (!ready())
            return;
        ASSERT_TRUE(NodeAblage);
        // The stored archive choices apply without the question.
        States.NoArchiveOptions9 = true;

        // The messages are on the server before the inbox is selected, so opening it has to bring
        // all three rows.
        for (const QByteArray subject : {"eins", "zwei", "drei"})
            ASSERT_TRUE(TestServers::putMessage(user, mailWithSubject(subject)));
        ASSERT_TRUE(w->treePane()->selectNode(inbox));
        ASSERT_TRUE(waitScaled(
            [this] { return MailList && MailList->folder() == inbox && MailList->count() == 3 && connectionIdle(); }, 20000));
        // The local copies the header cache fills: the local archive copies them.
        ASSERT_TRUE(waitScaled([] {
            // A negative Position counts as "no local copy yet"; one such row keeps the wait
            // going.
            for (int row = 0; row < 3; ++row)
                if (MailList->item(row)->Position < 0)
                    return false;
            return true;
        }, 20000));
    }
    void TearDown() override
    {
        // States is global and outlives the fixture, so the flag is taken back here. GoogleTest
        // runs TearDown even after a fatal failure in SetUp.
        States.NoArchiveOptions9 = false;
        ImapWindowFixture::TearDown();
    }

    bool connectionIdle() const
    {
        // An account without a connection counts as not idle, so a wait on this runs on until a
        // connection exists and its BusyCount is 0.
        const TIMAPConnection *c = OrdnerDataOf(account)->Connection;
        return c && c->BusyCount == 0;
    }
    // Selects the rows of these subjects and archives them.
    void archiveSubjects(const QStringList &subjects)
    {
        TMailListPane *list = w->listPane();
        QItemSelectionModel *sel = list->view()->selectionModel();
        // The rows are added one by one with Select below, so a selection left from before would
        // be archived too.
        sel->clearSelection();
        for (int row = 0; row < MailList->count(); ++row)
            if (subjects.contains(MailList->item(row)->IndexEntry->textString(TMIdx::Subject)))
                sel->select(list->proxy()->mapFromSource(list->model().index(row, 0)),
                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QAction *archive = w->findChild<QAction *>(QStringLiteral("cInFolderArchiv9"));
        // A failed ASSERT leaves only this helper, not the test that called it: the test's own
        // checks still run and fail as well.
        ASSERT_TRUE(archive && archive->isEnabled());
        archive->trigger();
        EXPECT_FALSE(DeletingMails.load());
        // Both values are also 0 when no transfer ever started, so this wait only shows that
        // nothing is running. That the messages arrived is shown by the callers' mailbox checks.
        ASSERT_TRUE(waitScaled(
            [] { return SharpIMAPThreadRunning.load() == 0 && CopyThreadRunning.load() == 0; }, 30000));
        ASSERT_TRUE(waitScaled([this] { return connectionIdle(); }, 20000));
    }
    // The subjects of a server mailbox, sorted, read by Python's imaplib ("-" when it does not exist).
    QString serverSubjects(const QString &box) const
    {
        // The mailbox name reaches the script as sys.argv[4]. BODY.PEEK reads the messages without
        // setting their \Seen flag, so looking does not change the mailbox.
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
        // In each record byte 0 is 0 for a live message, bytes 1 to 4 hold the text length n
        // (little-endian) and the text starts at byte 45. The next record follows after n + 60
        // bytes: a text of 200 bytes lies at 45 to 244 and the next record starts at 260. A
        // missing file reads as empty.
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
};

} // namespace

TEST_F(ImapArchive, ToTheServerArchiveMailboxTheMessagesLeaveTheInbox)
{
    SERVERS_OR_SKIP();
    // Destination 0 is the server's archive mailbox, 1 in the tests below the local folder.
    Konten[0].ArchiveDest = 0;
    Konten[0].ArchiveMove = true;
    archiveSubjects({QStringLiteral("eins"), QStringLiteral("drei")});
    // The script sorts the subjects, so the order of selection or arrival does not matter.
    EXPECT_EQ(serverSubjects(QStringLiteral("Archive")), QStringLiteral("drei|eins"));
    EXPECT_EQ(serverSubjects(QStringLiteral("INBOX")), QStringLiteral("zwei"));
    // Of three rows two leave. The list may follow the server a little later, hence the wait.
    EXPECT_TRUE(waitScaled([] { return MailList->count() == 1; }, 5000)) << MailList->count();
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
    // "-" means the mailbox does not exist at all: local archiving must not even create it.
    EXPECT_EQ(serverSubjects(QStringLiteral("Archive")), QStringLiteral("-"));
}

TEST_F(ImapArchive, ToTheLocalFolderAMoveLeavesTheServerOnceStored)
{
    SERVERS_OR_SKIP();
    Konten[0].ArchiveDest = 1;
    Konten[0].ArchiveMove = true;
    archiveSubjects({QStringLiteral("eins")});
    TTreeNode *folder = NodeAblage->getFirstChild();
    ASSERT_TRUE(folder);
    EXPECT_EQ(OrdnerDataOf(folder)->sOrgText, QStringLiteral("Archivordner"));
    EXPECT_EQ(localSubjects(folder), QStringLiteral("eins"));
    EXPECT_EQ(serverSubjects(QStringLiteral("INBOX")), QStringLiteral("drei|zwei"));
    // Three rows less the one moved message.
    EXPECT_TRUE(waitScaled([] { return MailList->count() == 2; }, 5000)) << MailList->count();
}
