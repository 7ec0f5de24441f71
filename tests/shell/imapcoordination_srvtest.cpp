// The main window's side of IMAP against Dovecot: the server's mailbox list put into the tree once,
// with the special icons and file names in the mail folder; a mailbox synchronised once per run on
// selection and never started twice for one account while a start waits; a node gone during the
// wait; a disconnect while a synchronisation runs, and a fresh connection afterwards.
#include "support/TestTime.h"
#include "transport/ImapEngineFixture.h"

#include "core/UnitStates.h"
#include "shell/actions/ImapCoordination.h"
#include "store/MailIndex.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/imap/IMAPSync.h"

#include <QDir>
#include <QTimer>

using Platform::WM_IMAPCOMMAND;

namespace {

QByteArray mail(int n)
{
    return "From: a@tolvar.test\r\nSubject: Nachricht " + QByteArray::number(n) + "\r\nMessage-ID: <c" + QByteArray::number(n)
        + "@tolvar.test>\r\n\r\nText " + QByteArray::number(n) + "\r\n";
}

class ImapCoordination : public ImapEngineTest
{
protected:
    void SetUp() override
    {
        ImapEngineTest::SetUp();
        States = TStates{};
    }
    TTreeNode *child(const QString &display) const
    {
        for (TTreeNode *c = account->getFirstChild(); c; c = c->getNextSibling())
            if (OrdnerDataOf(c)->sOrgText == display)
                return c;
        return nullptr;
    }
    bool syncEnded(int before)
    {
        return waitScaled([&] {
            return countOf(WM_IMAPCOMMAND, kImapNewMail) + countOf(WM_IMAPCOMMAND, kImapNoNewMail) > before
                && connection()->BusyCount == 0;
        }, 30000);
    }
};

} // namespace

TEST(ImapMailboxIcons, ByServerName)
{
    const std::pair<const char *, int> cases[] = {
        {"INBOX", 1},          {"POSTEINGANG", 1},   {"inbox", -1},       {"Sent", 3},       {"Gesendete Objekte", 3},
        {"Sent Drafts", 5},    {"Entwürfe", -1},     {"ENTWURF", 5},      {"Drafts", 5},     {"Trash", 4},
        {"Papierkorb", 4},     {"INBOX.Trash", 4},   {"Archiv", -1},      {"Nachsent", 3},
    };
    for (auto [name, image] : cases)
        EXPECT_EQ(ImapMailboxImage(QString::fromUtf8(name)), image) << name;
}

TEST_F(ImapCoordination, MailboxListBecomesNodesOnce)
{
    SERVERS_OR_SKIP();
    {
        auto c = otherClient();
        for (const char *name : {"Sent", "Drafts", "Trash", "Eltern.Kind"})
            EXPECT_TRUE(c->CreateMailBox(QString::fromUtf8(name))) << name;
        c->Disconnect();
    }
    IMAPEnsureConnection(account);
    ASSERT_TRUE(IMAPStartListAndStatus(connection(), account, true, true));
    ASSERT_TRUE(waitFor(WM_IMAPCOMMAND, kImapListDone));
    ASSERT_TRUE(waitIdle());
    const int listed = int(connection()->Mailboxes.size());
    ASSERT_GE(listed, 5);
    // Only mailboxes chosen on the account page go into the tree.
    EXPECT_EQ(IMAP_SYNC_FOLDER_INSERT(account), 0);
    for (TMBOXProperty &box : connection()->Mailboxes)
        box.Selected = true;

    EXPECT_EQ(IMAP_SYNC_FOLDER_INSERT(account->getFirstChild() ? account->getFirstChild() : account), listed);
    EXPECT_EQ(account->count(), listed);
    // The new nodes are in the tree file at once.
    const QStringList saved = SavedTreeFolderNames();
    for (TTreeNode *c = account->getFirstChild(); c; c = c->getNextSibling())
        EXPECT_TRUE(saved.contains(OrdnerDataOf(c)->sOrgText)) << OrdnerDataOf(c)->sOrgText.toStdString();
    EXPECT_EQ(IMAP_SYNC_FOLDER_INSERT(account), 0); // a second listing adds nothing
    EXPECT_EQ(account->count(), listed);
    const std::pair<const char *, int> icons[] = {{"INBOX", 1}, {"Sent", 3}, {"Drafts", 5}, {"Trash", 4}, {"Eltern.Kind", -1}};
    for (auto [server, image] : icons) {
        TTreeNode *node = nullptr;
        for (TTreeNode *c = account->getFirstChild(); c; c = c->getNextSibling())
            if (OrdnerDataOf(c)->Mailbox == QString::fromUtf8(server))
                node = c;
        ASSERT_NE(node, nullptr) << server;
        if (image >= 0) {
            EXPECT_EQ(node->imageIndex(), image) << server;
        }
        EXPECT_TRUE(OrdnerDataOf(node)->bImap);
        EXPECT_TRUE(OrdnerDataOf(node)->FirstSync);
        // The store file lies in the mail folder, whatever the server called the mailbox.
        const QString path = QDir::cleanPath(GetFolderFilePath(node));
        EXPECT_TRUE(path.startsWith(QDir::cleanPath(GetMailRootFolder()) + u'/')) << path.toStdString();
        EXPECT_FALSE(OrdnerDataOf(node)->sFileName.contains(u'/'));
    }
    // A root that is no account's: nothing.
    TTreeNode *stranger = AddAccountFolderNode(&tree, nullptr, QStringLiteral("Niemand"), QStringLiteral("Niemand"));
    EXPECT_EQ(IMAP_SYNC_FOLDER_INSERT(stranger), 0);
}

TEST_F(ImapCoordination, SelectionSynchronisesOnceAndOneStartPerAccount)
{
    SERVERS_OR_SKIP();
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(TestServers::putMessage(user, mail(i)));
    TTreeNode *inbox = AddAccountFolderNode(&tree, account, QStringLiteral("Posteingang"), QStringLiteral("Test Konto.INBOX"));
    OrdnerDataOf(inbox)->Mailbox = QStringLiteral("INBOX");
    OrdnerDataOf(inbox)->bImap = true;
    OrdnerDataOf(inbox)->FirstSync = true;
    OrdnerDataOf(account)->bImap = true;
    IMAPWriteMailboxSettings(inbox);

    // Selected twice in one run: synchronised once; an inactive mailbox only shows its cache.
    EXPECT_TRUE(IMAP_FOLDER_CHANGE(inbox));
    EXPECT_FALSE(IMAP_FOLDER_CHANGE(inbox));
    TTreeNode *off = AddAccountFolderNode(&tree, account, QStringLiteral("Aus"), QStringLiteral("Test Konto.Aus"));
    OrdnerDataOf(off)->bImap = true;
    OrdnerDataOf(off)->FirstSync = true;
    OrdnerDataOf(off)->Active = false;
    EXPECT_FALSE(IMAP_FOLDER_CHANGE(off));

    // A second start for the account while the first one waits is refused.
    int before = countOf(WM_IMAPCOMMAND, kImapNewMail) + countOf(WM_IMAPCOMMAND, kImapNoNewMail);
    bool second = true;
    QTimer::singleShot(50, [&] { second = IMAP_SYNC_FOLDER(inbox, true, false); });
    EXPECT_TRUE(IMAP_SYNC_FOLDER(inbox, false, false));
    EXPECT_FALSE(second);
    ASSERT_TRUE(syncEnded(before));
    EXPECT_EQ(countOf(WM_IMAPCOMMAND, kImapNewMail), 1);
    EXPECT_FALSE(OrdnerDataOf(inbox)->NeedsSync);
    EXPECT_EQ(MailIndexOf(OrdnerDataOf(inbox))->count(), 3);

    // "Synchronisieren" again at once: it runs (no new mail now).
    before = countOf(WM_IMAPCOMMAND, kImapNewMail) + countOf(WM_IMAPCOMMAND, kImapNoNewMail);
    EXPECT_TRUE(IMAP_SYNC_FOLDER(inbox, true, false));
    ASSERT_TRUE(syncEnded(before));
    EXPECT_EQ(countOf(WM_IMAPCOMMAND, kImapNoNewMail), 1);

    // The node removed while the start waits: nothing starts, nothing touches it.
    TTreeNode *gone = AddAccountFolderNode(&tree, account, QStringLiteral("Weg"), QStringLiteral("Test Konto.Weg"));
    OrdnerDataOf(gone)->bImap = true;
    OrdnerDataOf(gone)->Mailbox = QStringLiteral("INBOX");
    IMAPWriteMailboxSettings(gone);
    QTimer::singleShot(20, [gone] { gone->deleteNode(); });
    EXPECT_FALSE(IMAP_SYNC_FOLDER(gone, false, false));
}

TEST_F(ImapCoordination, DisconnectDuringSyncEndsCleanlyAndFreshConnectionFollows)
{
    SERVERS_OR_SKIP();
    for (int i = 1; i <= 60; ++i)
        ASSERT_TRUE(TestServers::putMessage(user, mail(i)));
    TTreeNode *inbox = AddAccountFolderNode(&tree, account, QStringLiteral("Posteingang"), QStringLiteral("Test Konto.INBOX"));
    OrdnerDataOf(inbox)->Mailbox = QStringLiteral("INBOX");
    OrdnerDataOf(inbox)->bImap = true;
    OrdnerDataOf(inbox)->SyncStatus = 1; // whole messages: a longer run
    OrdnerDataOf(account)->bImap = true;
    IMAPWriteMailboxSettings(inbox);
    ASSERT_TRUE(IMAP_SYNC_FOLDER(inbox, true, false));
    ASSERT_TRUE(waitScaled([this] { return connection()->BusyCount > 0 && connection()->Connected; }, 5000));
    IMAP_DISCONNECT(inbox);
    ASSERT_TRUE(waitIdle(10000));
    EXPECT_FALSE(connection()->Connected);

    TIMAPConnection *old = connection();
    IMAP_FREE_CONNECTION(QStringLiteral("Test Konto"));
    ASSERT_NE(connection(), nullptr);
    EXPECT_FALSE(connection()->Client->Connected());
    Q_UNUSED(old);
    // The fresh connection works.
    const int before = countOf(WM_IMAPCOMMAND, kImapNewMail) + countOf(WM_IMAPCOMMAND, kImapNoNewMail);
    ASSERT_TRUE(IMAP_SYNC_FOLDER(inbox, true, false));
    ASSERT_TRUE(syncEnded(before));
    EXPECT_EQ(MailIndexOf(OrdnerDataOf(inbox))->count(), 60);
    // Disconnecting with nothing connected does no harm.
    IMAP_DISCONNECT(inbox);
    IMAP_DISCONNECT(inbox);
}
