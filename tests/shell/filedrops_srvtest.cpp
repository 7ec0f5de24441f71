// A message file dropped on an IMAP mailbox (or on its account's root) is appended on the test Dovecot.
#include "support/TestTime.h"
#include "transport/ImapEngineFixture.h"

#include "shell/app/FileDrops.h"
#include "transport/imap/IMAPSettings.h"

namespace {

// Judges the appends by reading the mailbox back through a second client, so a fault in the
// program's own IMAP code cannot hide itself.
class FileDrops : public ImapEngineTest
{
protected:
    // The subjects in the user's INBOX, read by Python's imaplib.
    QString inboxSubjects()
    {
        // BODY.PEEK leaves the messages unread, and the ascending sequence numbers give the
        // subjects in mailbox order, joined by single spaces.
        return imapPython(srv->addressNoTls, user, srv->password,
                          QStringLiteral("m.select('INBOX')\n"
                                         "out=[]\n"
                                         "for n in m.search(None,'ALL')[1][0].split():\n"
                                         "  out.append(email.message_from_bytes(m.fetch(n,'(BODY.PEEK[])')[1][0][1])['Subject'])\n"
                                         "print(' '.join(out))"),
                          {}, 20000);
    }
};

// The subject also makes the Message-ID, so distinct subjects give distinct messages. It goes into
// both headers unencoded, so it has to be plain ASCII without blanks.
QByteArray dropped(const char *subject)
{
    return QByteArray("From: a@tolvar.test\r\nSubject: ") + subject + "\r\nMessage-ID: <" + subject
           + "@tolvar.test>\r\n\r\nText\r\n";
}

} // namespace

TEST_F(FileDrops, AppendedToTheMailboxOrTheAccountsFirst)
{
    SERVERS_OR_SKIP();
    TTreeNode *inbox = AddAccountFolderNode(&tree, account, QStringLiteral("Posteingang"), QStringLiteral("Test Konto.INBOX"));
    OrdnerDataOf(inbox)->Mailbox = QStringLiteral("INBOX");
    OrdnerDataOf(inbox)->bImap = true;
    OrdnerDataOf(account)->bImap = true;
    IMAPWriteMailboxSettings(inbox);

    ASSERT_TRUE(AppendDroppedToImap(inbox, dropped("erste")));
    ASSERT_TRUE(waitIdle());
    // Only the account node is given here, yet the message has to turn up in INBOX. The wait
    // before it fixes the order that the comparison below expects.
    ASSERT_TRUE(AppendDroppedToImap(account, dropped("zweite")));
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(waitScaled([&] { return inboxSubjects() == QStringLiteral("erste zweite"); }, 10000))
        << inboxSubjects().toStdString();
    EXPECT_TRUE(OrdnerDataOf(account)->NeedsSync);

    // An account without mailboxes takes nothing.
    TTreeNode *empty = AddAccountFolderNode(&tree, nullptr, QStringLiteral("Leer"), QStringLiteral("Leer"));
    // Marked as IMAP like the account above, so the refusal comes from the missing mailbox.
    OrdnerDataOf(empty)->bImap = true;
    EXPECT_FALSE(AppendDroppedToImap(empty, dropped("dritte")));
}
