// The IMAP engine against Dovecot: the mailbox list with its display names and settings elements,
// create/rename/delete, one operation at a time on a connection, and a connection cut mid-reply.
#include "support/TestTime.h"
#include "ImapEngineFixture.h"

#include "transport/SharpIDLEThread.h"
#include "transport/SharpLibrary.h"

#include <future>
#include <thread>
#include <QFile>

using Platform::WM_IMAPCOMMAND;
using Platform::WM_MAINCOMMAND;

TEST_F(ImapEngineTest, ListAndStatusNamesAndSettings)
{
    SERVERS_OR_SKIP();
    const QByteArray m1 = "Subject: eins\r\n\r\nHallo\r\n";
    const QByteArray m2 = "Subject: zwei\r\n\r\nWelt, l\xc3\xa4nger\r\n";
    ASSERT_TRUE(TestServers::putMessage(user, m1));
    ASSERT_TRUE(TestServers::putMessage(user, m2, QString(), true));
    ASSERT_TRUE(TestServers::putMessage(user, "Subject: e\r\n\r\nx\r\n", QStringLiteral("Entw&APw-rfe")));
    {
        auto c = otherClient();
        for (const char *name : {"Sent", "Eltern.Kind", "2024 Belege", "Y! Conversations"})
            EXPECT_TRUE(c->CreateMailBox(QString::fromUtf8(name))) << name;
        c->Disconnect();
    }
    EXPECT_TRUE(IMAPEnsureConnection(account));
    EXPECT_FALSE(IMAPEnsureConnection(account)); // exists already
    ASSERT_TRUE(IMAPStartListAndStatus(connection(), account, true, true));
    ASSERT_TRUE(waitFor(WM_IMAPCOMMAND, kImapListDone));
    ASSERT_TRUE(waitIdle());

    const TMBoxesProperties &boxes = connection()->Mailboxes;
    QStringList display;
    for (const TMBOXProperty &b : boxes)
        display << b.DisplayName;
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes[0].ServerName, QStringLiteral("INBOX"));
    EXPECT_EQ(boxes[0].DisplayName, QStringLiteral("Posteingang"));
    EXPECT_EQ(boxes[0].Total, 2);
    EXPECT_EQ(boxes[0].Unseen, 1);
    EXPECT_EQ(boxes[0].Size, m1.size() + m2.size());
    for (const char *name : {"gesendete Mails", "Entwürfe", "Eltern.Kind", "2024 Belege"})
        EXPECT_TRUE(display.contains(QString::fromUtf8(name))) << name << " in " << display.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(display.contains(QStringLiteral("Y! Conversations")));
    EXPECT_FALSE(connection()->Client->Connected()); // disconnect-after

    const QByteArray xml = fileBytes(IMAPOptionsFileName()); // flushed without waiting for shutdown
    for (const char *part : {"<Test_Konto>", "<CanIdle>1</CanIdle>", "<Posteingang Mailbox=\"INBOX\"",
                             "<gesendete_Mails Mailbox=\"Sent\"", "<Entwürfe Mailbox=\"Entwürfe\"",
                             "<Eltern.Kind Mailbox=\"Eltern.Kind\"", "<_NUMAFFIX_2024_Belege Mailbox=\"2024 Belege\""})
        EXPECT_TRUE(xml.contains(part)) << part << "\n" << xml.constData();
}

// A server that does not offer IDLE after login (the test Dovecot's third address): the mailbox listing
// records it, the IDLE start leaves the account out, and the IDLE library, handed the account all the
// same, logs in once, finds no IDLE and does not come back (the Dovecot log counts the logins).
TEST_F(ImapEngineTest, ServerWithoutIdleGetsNoIdle)
{
    SERVERS_OR_SKIP();
    Konten[0].HostIMAP = srv->addressNoMove;
    OrdnerDataOf(account)->bImap = true;
    IMAPEnsureConnection(account);
    ASSERT_TRUE(IMAPStartListAndStatus(connection(), account, true, true));
    ASSERT_TRUE(waitFor(WM_IMAPCOMMAND, kImapListDone));
    ASSERT_TRUE(waitIdle());
    const QByteArray xml = fileBytes(IMAPOptionsFileName());
    EXPECT_TRUE(xml.contains("<CanIdle>0</CanIdle>")) << xml.constData();

    QStringList files;
    ASSERT_TRUE(StartImapIdle(window, {}, &files));
    EXPECT_TRUE(files.isEmpty());

    const auto logins = [this] {
        QFile f(srv->dovecotLog);
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count("Login: user=<" + user.toUtf8() + ">")) : -1;
    };
    const int before = logins();
    ASSERT_TRUE(StartImapIdle(window, [](const QString &) { return true; }, &files));
    ASSERT_EQ(files.size(), 1);
    ASSERT_TRUE(waitScaled([&] { return logins() > before; }, 10000));
    // A client that tries again does so after one, two and four seconds.
    waitScaled([] { return false; }, 4500);
    EXPECT_EQ(logins(), before + 1);
    UnloadIdleLibrary();
    EXPECT_FALSE(IdleLibraryLoaded());
}

TEST_F(ImapEngineTest, CreateRenameDeleteWithSpaceAndUmlaut)
{
    SERVERS_OR_SKIP();
    IMAPEnsureConnection(account);
    TTreeNode *box = AddAccountFolderNode(&tree, account, QStringLiteral("Mein Ordner ä"), QStringLiteral("x"));
    IMAPEnsureConnection(box);

    ASSERT_TRUE(IMAPStartCreateMailbox(connection(), account, QStringLiteral("Mein Ordner ä"), false));
    ASSERT_TRUE(waitFor(WM_IMAPCOMMAND, kImapMailboxListChanged, 1));
    EXPECT_TRUE(serverMailboxes().contains(QStringLiteral("Mein Ordner ä")));

    ASSERT_TRUE(IMAPStartRenameMailbox(connection(), account, QStringLiteral("Mein Ordner ä"), QStringLiteral("Neuer Ördner")));
    ASSERT_TRUE(waitFor(WM_IMAPCOMMAND, kImapMailboxListChanged, 2));
    const QList<RecordedMessage> renamed = messagesOf(WM_IMAPCOMMAND, kImapRenamed);
    ASSERT_EQ(renamed.size(), 1);
    const TIMAPRename *job = renamed[0].msg.payload<TIMAPRename>();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->Node, box);
    EXPECT_EQ(job->NewName, QStringLiteral("Neuer Ördner"));
    QStringList names = serverMailboxes();
    EXPECT_TRUE(names.contains(QStringLiteral("Neuer Ördner")));
    EXPECT_FALSE(names.contains(QStringLiteral("Mein Ordner ä")));

    ASSERT_TRUE(IMAPStartDeleteMailbox(connection(), account, QStringLiteral("Neuer Ördner")));
    ASSERT_TRUE(waitFor(WM_IMAPCOMMAND, kImapMailboxListChanged, 3));
    EXPECT_FALSE(serverMailboxes().contains(QStringLiteral("Neuer Ördner")));

    ASSERT_TRUE(IMAPStartDeleteMailbox(connection(), account, QStringLiteral("Gibt es nicht")));
    ASSERT_TRUE(waitFor(WM_MAINCOMMAND, kMainShowMessageBox));
    // The box names the failure and then the server's own reason.
    const QString shown = messagesOf(WM_MAINCOMMAND, kMainShowMessageBox)[0].msg.text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Kann Mailbox nicht löschen"))) << shown.toStdString();
    EXPECT_GT(shown.size(), QStringLiteral("Kann Mailbox nicht löschen").size()) << "the server's text follows";
    EXPECT_EQ(countOf(WM_IMAPCOMMAND, kImapDisconnectRequest), 0); // a refused command is no connection error
}

TEST_F(ImapEngineTest, OperationsStartedTogetherRunOneAfterAnother)
{
    SERVERS_OR_SKIP();
    IMAPEnsureConnection(account);
    RecordingLog log;
    log.Open();
    connection()->Client->SetIntercept(&log);
    // The create and delete starters do not wait; the list starter does.
    ASSERT_TRUE(IMAPStartCreateMailbox(connection(), account, QStringLiteral("Eins"), false));
    ASSERT_TRUE(IMAPStartCreateMailbox(connection(), account, QStringLiteral("Zwei"), false));
    ASSERT_TRUE(IMAPStartListAndStatus(connection(), account, true, false));
    ASSERT_TRUE(IMAPStartDeleteMailbox(connection(), account, QStringLiteral("Eins")));
    ASSERT_TRUE(waitIdle());
    connection()->Client->SetIntercept(nullptr);

    EXPECT_EQ(countOf(WM_IMAPCOMMAND, kImapMailboxListChanged), 3);
    EXPECT_EQ(countOf(WM_IMAPCOMMAND, kImapListDone), 1);
    // Every command's tagged reply comes before the next command goes out.
    QString pending;
    int commands = 0;
    for (const QString &line : log.lines()) {
        if (line.startsWith(QStringLiteral("C: "))) {
            EXPECT_TRUE(pending.isEmpty()) << "interleaved: " << line.toStdString() << " while " << pending.toStdString() << " runs";
            pending = line.mid(3).section(QLatin1Char(' '), 0, 0);
            ++commands;
        } else if (!pending.isEmpty() && line.startsWith(QStringLiteral("S: ") + pending + QLatin1Char(' '))) {
            pending.clear();
        }
    }
    EXPECT_GT(commands, 6);
    const QStringList names = serverMailboxes();
    EXPECT_TRUE(names.contains(QStringLiteral("Zwei")));
    EXPECT_FALSE(names.contains(QStringLiteral("Eins")));
}

TEST_F(ImapEngineTest, AWaitingOperationNeverCutsAChangeOfTheServer)
{
    SERVERS_OR_SKIP();
    IMAPEnsureConnection(account);
    // The create is held before its turn for longer than a waiting operation waits before it asks for
    // a disconnect (as a busy machine or a slow server holds it).
    std::promise<void> held;
    std::thread gate([&] {
        std::lock_guard turn(connection()->OperationLock);
        held.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    });
    held.get_future().wait();
    ASSERT_TRUE(IMAPStartCreateMailbox(connection(), account, QStringLiteral("Gehalten"), false));
    const bool listStarted = IMAPStartListAndStatus(connection(), account, true, false);
    gate.join();
    ASSERT_TRUE(listStarted);
    ASSERT_TRUE(waitIdle());

    EXPECT_EQ(countOf(WM_IMAPCOMMAND, kImapDisconnectRequest), 0);
    EXPECT_EQ(countOf(WM_IMAPCOMMAND, kImapMailboxListChanged), 1);
    EXPECT_EQ(countOf(WM_IMAPCOMMAND, kImapListDone), 1);
    EXPECT_TRUE(serverMailboxes().contains(QStringLiteral("Gehalten")));
}

TEST_F(ImapEngineTest, ConnectionCutMidReplyFailsAndNextOperationReconnects)
{
    SERVERS_OR_SKIP();
    ASSERT_TRUE(TestServers::putMessage(user, "Subject: eins\r\n\r\nHallo\r\n"));
    CuttingProxy proxy(srv->addressNoTls, srv->imap, "* STATUS");
    Konten[0].HostIMAP = QStringLiteral("127.0.0.1");
    Konten[0].HostIMAPPort = QString::number(proxy.port());
    Konten[0].DoTLS_POP = false;
    IMAPEnsureConnection(account);
    // Far beyond the wait below: the cut must be noticed as a cut, not when a read gives up.
    connection()->Client->ReadTimeout = 3600 * 1000;

    ASSERT_TRUE(IMAPStartListAndStatus(connection(), account, true, false));
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(proxy.cut);
    EXPECT_EQ(countOf(WM_IMAPCOMMAND, kImapListDone), 0); // a half-read reply is no result
    EXPECT_GE(countOf(WM_IMAPCOMMAND, kImapDisconnectRequest), 1);
    EXPECT_FALSE(connection()->Client->ErrorText().isEmpty());
    EXPECT_FALSE(connection()->Connected);

    ASSERT_TRUE(IMAPStartListAndStatus(connection(), account, true, false));
    ASSERT_TRUE(waitFor(WM_IMAPCOMMAND, kImapListDone));
    ASSERT_TRUE(waitIdle());
    ASSERT_FALSE(connection()->Mailboxes.isEmpty());
    EXPECT_EQ(connection()->Mailboxes[0].Total, 1);
}

TEST_F(ImapEngineTest, RenameKeepsInboxPrefixAndProtocolLogHidesPassword)
{
    SERVERS_OR_SKIP();
    {
        auto c = otherClient();
        ASSERT_TRUE(c->CreateMailBox(QStringLiteral("INBOX.Alt")));
        c->Disconnect();
    }
    ASSERT_TRUE(IMAPXMLConfig->WriteBool(QStringLiteral("Test Konto"), QString(), true, QStringLiteral("Protocol"), QStringLiteral("Protocol")));
    IMAPEnsureConnection(account);
    ASSERT_TRUE(connection()->Protocol);
    ASSERT_TRUE(IMAPStartRenameMailbox(connection(), account, QStringLiteral("INBOX.Alt"), QStringLiteral("Neu")));
    ASSERT_TRUE(waitFor(WM_IMAPCOMMAND, kImapMailboxListChanged));
    ASSERT_TRUE(waitIdle());
    const QStringList names = serverMailboxes();
    EXPECT_TRUE(names.contains(QStringLiteral("INBOX.Neu"))) << names.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("Neu")));
    const QString log = mailRoot.root + QStringLiteral("Test Konto.log");
    EXPECT_TRUE(fileBytes(log).contains("RENAME")) << log.toStdString();
    expectNoCredential(log, user);
}

// An account changed in the account list is used without a restart: the connection on the old settings
// is closed at once (the server sees it go), and the next operation logs in with the new server port
// and kind of TLS.
TEST_F(ImapEngineTest, ChangedAccountIsUsedWithoutARestart)
{
    SERVERS_OR_SKIP();
    const auto lines = [this](const QString &needle) {
        QFile f(srv->dovecotLog);
        QStringList found;
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &l : f.readAll().split('\n'))
                if (l.contains(needle.toUtf8()))
                    found << QString::fromUtf8(l);
        return found;
    };
    const QString login = QStringLiteral("Login: user=<") + user + QLatin1Char('>');
    const QString session = QStringLiteral("imap(") + user + QLatin1Char(')');
    const qsizetype before = lines(login).size(); // the user served other tests of this run
    IMAPEnsureConnection(account);
    ASSERT_TRUE(IMAPStartListAndStatus(connection(), account, true, false)); // stays connected
    ASSERT_TRUE(waitFor(WM_IMAPCOMMAND, kImapListDone));
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(connection()->Client->Connected());
    Platform::waitWithMessages([&] { return lines(login).size() > before; }, 5000);
    ASSERT_EQ(lines(login).size(), before + 1);
    EXPECT_TRUE(lines(login).last().contains(QLatin1String("lport=143"))) << lines(login).last().toStdString();
    const qsizetype ended = lines(session).filter(QStringLiteral("Disconnected")).size();

    // What "Fertigstellen" leaves: the table holds the new settings, and the main window applies them.
    Konten[0].HostIMAPPort = QString::number(srv->imapsAlt);
    Konten[0].TLSModeIn = kTlsModeImplicit;
    IMAPEnsureConnection(account);
    EXPECT_FALSE(connection()->Client->Connected());
    EXPECT_TRUE(Platform::waitWithMessages([&] { return lines(session).filter(QStringLiteral("Disconnected")).size() > ended; },
                                           5000))
        << "the old connection stays open";

    ASSERT_TRUE(IMAPStartListAndStatus(connection(), account, true, true));
    ASSERT_TRUE(waitFor(WM_IMAPCOMMAND, kImapListDone, 2));
    ASSERT_TRUE(waitIdle());
    Platform::waitWithMessages([&] { return lines(login).size() > before + 1; }, 5000);
    const QStringList logins = lines(login);
    ASSERT_EQ(logins.size(), before + 2) << logins.join(u'\n').toStdString();
    EXPECT_TRUE(logins.last().contains(QStringLiteral("lport=%1").arg(srv->imapsAlt))) << logins.last().toStdString();
    EXPECT_TRUE(logins.last().contains(QLatin1String("TLS"))) << logins.last().toStdString();
    EXPECT_EQ(countOf(WM_MAINCOMMAND, kMainShowMessageBox), 0);
}
