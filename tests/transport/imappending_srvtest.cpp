// Server deletes owed by a move or delete cut short (the file it leaves after its local copies) are
// expunged by the next synchronisation of that mailbox against Dovecot, never under another
// UIDVALIDITY and never in another mailbox; the server is read back with Python's imaplib.
#include "support/TestTime.h"
#include "ImapEngineFixture.h"

#include "core/Protocol.h"
#include "store/MailIndex.h"
#include "transport/imap/IMAPSync.h"
#include "transport/imap/ImapPendingDeletes.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

using Platform::WM_IMAPCOMMAND;

namespace {

QByteArray pendingMail(int n)
{
    return "From: a@tolvar.test\r\nTo: b@tolvar.test\r\nSubject: Offen " + QByteArray::number(n) + "\r\nMessage-ID: <o"
        + QByteArray::number(n) + "@tolvar.test>\r\n\r\nText\r\n";
}

// imaplib on the INBOX: with a command, runs it first; prints the UIDVALIDITY, then "uid:flags" lines.
QStringList pendingServerState(const QString &host, const QString &user, const QString &password,
                               const QString &before = QString())
{
    static const char *const script = R"py(
import imaplib, sys
host, user, password, before = sys.argv[1:5]
m = imaplib.IMAP4(host, 143)
m.login(user, password)
m.select('INBOX')
if before:
    m.uid('STORE', before, '+FLAGS', '(\\Deleted)')
print(m.response('UIDVALIDITY')[1][0].decode())
typ, data = m.uid('FETCH', '1:*', '(FLAGS)')
for item in data:
    if not item:
        continue
    s = item.decode()
    uid = s.split('UID ')[1].split()[0].rstrip(')')
    flags = s.split('FLAGS (')[1].split(')')[0]
    print('%s:%s' % (uid, ' '.join(f for f in flags.split() if f != '\\Recent')))
)py";
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QString::fromUtf8(script), host, user, password, before});
    EXPECT_TRUE(finishProcess(py, {}, 30000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().constData();
    return QString::fromUtf8(py.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class ImapPendingDeletesTest : public ImapEngineTest
{
protected:
    // The account's INBOX as a folder node, its settings written and its connection made.
    TTreeNode *addInbox()
    {
        TTreeNode *inbox = AddAccountFolderNode(&tree, account, QStringLiteral("Posteingang"),
                                                QStringLiteral("Test Konto.Posteingang"));
        OrdnerDataOf(inbox)->Mailbox = QStringLiteral("INBOX");
        IMAPWriteMailboxSettings(inbox);
        IMAPEnsureConnection(inbox);
        return inbox;
    }
    // An owed-delete file as the program writes it: each UID with its Message-ID, then the check line.
    void writePending(const QString &name, const QByteArray &mailbox, quint64 validity, const QList<int> &uids)
    {
        QByteArray text = "Tolvar imap delete 2\naccount Test Konto\nmailbox " + mailbox + "\nuidvalidity "
            + QByteArray::number(validity) + "\n";
        for (const int uid : uids)
            text += QByteArray::number(uid) + " <o" + QByteArray::number(uid) + "@tolvar.test>\n";
        text += "check " + QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex() + "\n";
        QFile f(QDir(mailRoot.root).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

TEST_F(ImapPendingDeletesTest, OwedDeletesAreExpungedAtTheNextSyncOfTheirMailboxOnly)
{
    SERVERS_OR_SKIP();
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(TestServers::putMessage(user, pendingMail(i)));
    TTreeNode *inbox = addInbox();
    ASSERT_TRUE(sync(inbox));
    ASSERT_EQ(MailIndexOf(OrdnerDataOf(inbox))->count(), 5);
    // Another client marks 5 deleted: only our UIDs may be expunged.
    const QStringList start = pendingServerState(srv->addressNoTls, user, srv->password, QStringLiteral("5"));
    ASSERT_EQ(start.size(), 6);
    const quint64 validity = start[0].toULongLong();
    ASSERT_GT(validity, 0u);

    writePending(QStringLiteral("imapdel-1-1.imd"), "INBOX", validity, {1, 3, 4});
    writePending(QStringLiteral("imapdel-1-2.imd"), "INBOX", validity + 1, {2}); // the mailbox was made anew since
    writePending(QStringLiteral("imapdel-1-3.imd"), "Arbeit", validity, {2});
    {
        QFile torn(QDir(mailRoot.root).filePath(QStringLiteral("imapdel-1-4.imd")));
        ASSERT_TRUE(torn.open(QIODevice::WriteOnly));
        torn.write("Tolvar imap delete 1\naccount Test Konto\nmailbox INBOX\nuidval");
    }

    ASSERT_TRUE(sync(inbox));

    EXPECT_EQ(pendingServerState(srv->addressNoTls, user, srv->password),
              (QStringList{QString::number(validity), QStringLiteral("2:"), QStringLiteral("5:\\Deleted")}));
    std::set<QByteArray> cached;
    MailIndexOf(OrdnerDataOf(inbox))->forEachEntry([&](const TMIdx &e) { cached.insert(e.Texts[TMIdx::Uid]); });
    EXPECT_EQ(cached, (std::set<QByteArray>{"2", "5"}));
    EXPECT_EQ(QDir(mailRoot.root).entryList({QStringLiteral("*.imd")}, QDir::Files),
              QStringList{QStringLiteral("imapdel-1-3.imd")})
        << "the other mailbox's file stays for its own next connection";
}

// The process of the test below: deletes UIDs 1 to 3 of the parent's user's INBOX into the local trash of
// the parent's mail folder, and is ended by the expunge job once the owed deletes are recorded.
TEST_F(ImapPendingDeletesTest, KilledDeleteChildProcess)
{
    const QStringList args = qEnvironmentVariable("TOLVAR_IMAPKILL_CHILD").split(u'|');
    if (args.size() != 2)
        GTEST_SKIP() << "run by DeleteKilledBeforeTheExpungeIsFinishedAtTheNextSync";
    SERVERS_OR_SKIP();
    user = args[0];
    Konten[0] = testImapKonto(srv, user, QStringLiteral("Test Konto"));
    UserBaseFolder = args[1];
    NodeDeleted =
        AddAccountFolderNode(&tree, nullptr, QStringLiteral("gelöschte Mails"), QStringLiteral("Papierkorb"));
    TTreeNode *inbox = addInbox();
    ASSERT_TRUE(sync(inbox));
    TMailIndex *index = MailIndexOf(OrdnerDataOf(inbox));
    connection()->ExpungeRecords.clear();
    for (const char *uid : {"1", "2", "3"}) {
        TMIdx *e = index->FindEntryByUid(QString::fromLatin1(uid));
        ASSERT_TRUE(e);
        connection()->ExpungeRecords.push_back({nullptr, e->Position, QString::fromLatin1(uid), e});
    }
    ASSERT_TRUE(IMAPStartExpunge(connection(), inbox));
    waitFor(Platform::WM_MAINCOMMAND, kMainExpungeDone);
    ADD_FAILURE() << "the expunge job was to end the process";
}

TEST_F(ImapPendingDeletesTest, DeleteKilledBeforeTheExpungeIsFinishedAtTheNextSync)
{
    SERVERS_OR_SKIP();
    if (qEnvironmentVariableIsSet("TOLVAR_IMAPKILL_CHILD"))
        GTEST_SKIP();
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE(TestServers::putMessage(user, pendingMail(i)));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TOLVAR_IMAPKILL_CHILD"), user + u'|' + UserBaseFolder);
    env.insert(QStringLiteral("TOLVAR_KILL_AT"), QStringLiteral("imap-deletes-recorded"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ImapPendingDeletesTest.KilledDeleteChildProcess")});
    ASSERT_TRUE(finishProcess(child, {}, 60000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);

    // Killed between the trash copies and the expunge: the messages are in both places.
    const QString trashFile = mailRoot.root + QStringLiteral("Papierkorb.ms1");
    static const char *const liveSubjects = R"py(
import re, struct, sys
b = open(sys.argv[1], 'rb').read()
pos, out = 0, []
while pos + 60 <= len(b):
    n = struct.unpack('<i', b[pos+1:pos+5])[0]
    if b[pos] == 0:
        out.append(re.search(rb'(?m)^Subject: (.*?)\r$', b[pos+45:pos+45+n]).group(1).decode())
    pos += 60 + n
print('|'.join(out))
)py";
    const auto trash = [&] {
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(liveSubjects), trashFile});
        EXPECT_TRUE(finishProcess(py, {}, 30000));
        return QString::fromUtf8(py.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(trash(), QStringLiteral("Offen 1|Offen 2|Offen 3"));
    // The UIDs on the server (the copies' fetch may have set \Seen).
    const auto serverUids = [&] {
        QStringList uids = pendingServerState(srv->addressNoTls, user, srv->password);
        if (!uids.isEmpty())
            uids.removeFirst();
        for (QString &u : uids)
            u = u.section(u':', 0, 0);
        return uids;
    };
    EXPECT_EQ(serverUids(), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(QDir(mailRoot.root).entryList({QStringLiteral("*.imd")}, QDir::Files).size(), 1);

    // The next connection to the INBOX finishes the delete.
    TTreeNode *inbox = addInbox();
    ASSERT_TRUE(sync(inbox));
    EXPECT_EQ(serverUids(), QStringList{QStringLiteral("4")});
    EXPECT_EQ(trash(), QStringLiteral("Offen 1|Offen 2|Offen 3"));
    EXPECT_EQ(MailIndexOf(OrdnerDataOf(inbox))->count(), 1);
    EXPECT_TRUE(QDir(mailRoot.root).entryList({QStringLiteral("*.imd")}, QDir::Files).isEmpty());
}

// A move into another mailbox killed after the target stored its copies and before the source's deletes
// were recorded leaves its move file: the target's next synchronisation finds the copies there by their
// Message-IDs and owes the sources' deletes, the source's next one expunges them. A message the target
// never got stays in the source; a torn move file deletes nothing.
TEST_F(ImapPendingDeletesTest, MoveCutShortAfterTheTargetsCopiesIsFinishedByTheNextSyncs)
{
    SERVERS_OR_SKIP();
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(TestServers::putMessage(user, pendingMail(i)));
    TTreeNode *inbox = addInbox();
    ASSERT_TRUE(sync(inbox));
    const quint32 validity = pendingServerState(srv->addressNoTls, user, srv->password).value(0).toUInt();
    ASSERT_GT(validity, 0u);
    // The target holds the copies of 1 and 2 (what the append of the killed run did), 3 never arrived.
    const QString copied = imapPython(srv->addressNoTls, user, srv->password,
               QStringLiteral("m.create('Ziel')\n"
                              "m.select('INBOX')\n"
                              "for u in (b'1', b'2'):\n"
                              "  m.append('Ziel', None, None, m.uid('FETCH',u,'(BODY.PEEK[])')[1][0][1])\n"
                              "print(m.select('Ziel')[1][0].decode())\n"));
    ASSERT_EQ(copied, QStringLiteral("2"));
    {
        auto journal = ImapPendingDeletes::recordMove(mailRoot.root, QStringLiteral("Test Konto"), QStringLiteral("INBOX"),
                                                      validity, QStringLiteral("Test Konto"), QStringLiteral("Ziel"),
                                                      {{1, "<o1@tolvar.test>"}, {2, "<o2@tolvar.test>"},
                                                       {3, "<o3@tolvar.test>"}});
        ASSERT_TRUE(journal);
    } // what the kill leaves: the file, no longer the running move's
    {
        QFile torn(QDir(mailRoot.root).filePath(QStringLiteral("imapmove-1-9.imm")));
        ASSERT_TRUE(torn.open(QIODevice::WriteOnly));
        torn.write("Tolvar imap move 1\naccount Test Konto\nmailbox INBOX\nuidvalidity "
                   + QByteArray::number(validity) + "\ntarget Test Konto\ntargetbox Ziel\n3 <o3@tol");
    }
    ASSERT_EQ(QDir(mailRoot.root).entryList({QStringLiteral("*.imm")}, QDir::Files).size(), 2);

    // Another mailbox's synchronisation leaves the move alone; the source's alone deletes nothing yet.
    ASSERT_TRUE(sync(inbox));
    EXPECT_EQ(pendingServerState(srv->addressNoTls, user, srv->password).size(), 4);

    TTreeNode *target = AddAccountFolderNode(&tree, account, QStringLiteral("Ziel"), QStringLiteral("Test Konto.Ziel"));
    OrdnerDataOf(target)->Mailbox = QStringLiteral("Ziel");
    IMAPWriteMailboxSettings(target);
    IMAPEnsureConnection(target);
    ASSERT_TRUE(sync(target));
    EXPECT_TRUE(QDir(mailRoot.root).entryList({QStringLiteral("*.imm")}, QDir::Files).isEmpty());
    ASSERT_TRUE(sync(inbox));

    const QString boxes = imapPython(srv->addressNoTls, user, srv->password,
                                     QStringLiteral("for b in ('INBOX','Ziel'):\n"
                                                    "  m.select(b)\n"
                                                    "  ids=m.uid('SEARCH',None,'ALL')[1][0].split()\n"
                                                    "  print(b+':'+','.join(sorted(email.message_from_bytes(m.uid('FETCH',u,'(BODY.PEEK[HEADER])')[1][0][1])['Subject'] for u in ids)))\n"));
    EXPECT_EQ(boxes.trimmed(), QStringLiteral("INBOX:Offen 3\nZiel:Offen 1,Offen 2"));
    EXPECT_TRUE(QDir(mailRoot.root).entryList({QStringLiteral("*.imd"), QStringLiteral("*.imm")}, QDir::Files).isEmpty());
}

// A damaged byte of an owed-delete file costs at most the message of its line: before the expunge each
// UID's Message-ID is read from the server, and what is not the message asked for stays (said in the
// log). A file of the earlier format (a bare UID set) deletes nothing and says so.
TEST_F(ImapPendingDeletesTest, DamagedOwedDeleteFileDeletesOnlyTheMessagesItSurelyNames)
{
    SERVERS_OR_SKIP();
    for (int i = 1; i <= 20; ++i)
        ASSERT_TRUE(TestServers::putMessage(user, pendingMail(i)));
    TTreeNode *inbox = addInbox();
    ASSERT_TRUE(sync(inbox));
    const quint32 validity = pendingServerState(srv->addressNoTls, user, srv->password).value(0).toUInt();
    ASSERT_GT(validity, 0u);
    // The UIDs the server gave the messages, with their Message-IDs.
    QHash<quint32, QByteArray> idOf;
    for (const QString &line : imapPython(srv->addressNoTls, user, srv->password,
                                          QStringLiteral("m.select('INBOX')\n"
                                                         "for u in m.uid('SEARCH',None,'ALL')[1][0].split():\n"
                                                         "  h=m.uid('FETCH',u,'(BODY.PEEK[HEADER])')[1][0][1]\n"
                                                         "  print(u.decode(), email.message_from_bytes(h)['Message-ID'])\n"))
                                   .split(u'\n', Qt::SkipEmptyParts))
        idOf.insert(line.section(u' ', 0, 0).toUInt(), line.section(u' ', 1).trimmed().toLatin1());
    ASSERT_EQ(idOf.size(), 20);
    const QString root = mailRoot.root;
    setLogEnvironment({[root](const QString &name) { return root + name; }, [] { return true; }, {}, {}});
    struct ResetLog {
        ~ResetLog()
        {
            FreeLogs();
            setLogEnvironment({});
        }
    } resetLog;

    // Files as a killed run leaves them, each then damaged in one byte.
    const auto owe = [&](const QList<QPair<quint32, QByteArray>> &messages, const QByteArray &from, const QByteArray &to) {
        const QStringList before = QDir(root).entryList({QStringLiteral("imapdel-*.imd")}, QDir::Files);
        {
            auto pending = ImapPendingDeletes::record(root, QStringLiteral("Test Konto"), QStringLiteral("INBOX"),
                                                      validity, messages);
            ASSERT_TRUE(pending);
        }
        QStringList files = QDir(root).entryList({QStringLiteral("imapdel-*.imd")}, QDir::Files);
        for (const QString &name : before)
            files.removeAll(name);
        ASSERT_EQ(files.size(), 1);
        const QString path = root + files.first();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll();
        f.close();
        ASSERT_EQ(text.count(from), 1) << text.constData();
        text.replace(from, to);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    const auto named = [&](std::initializer_list<quint32> uids) {
        QList<QPair<quint32, QByteArray>> list;
        for (const quint32 uid : uids)
            list.append({uid, idOf.value(uid)});
        return list;
    };
    owe(named({3, 17}), "\n17 ", "\n13 ");                        // a UID's digit
    owe(named({5, 6}), "\n6 " + idOf.value(6), "\n6 x" + idOf.value(6)); // a Message-ID's byte
    owe(named({9, 10}), "\n10 ", ":10 ");                          // a line break
    owe(named({19}), "check ", "check 0"); // the check alone: the line still names its message
    owe({{20, QByteArray()}}, "\n20 -", "\n18 -"); // no Message-ID, damaged: cannot be told apart
    {
        QFile old(root + QStringLiteral("imapdel-1-1.imd")); // the earlier format's "3,15" damaged to "3:15"
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("Tolvar imap delete 1\naccount Test Konto\nmailbox INBOX\nuidvalidity " + QByteArray::number(validity)
                  + "\nuids 11:15\n");
    }

    ASSERT_TRUE(sync(inbox));

    QStringList left = pendingServerState(srv->addressNoTls, user, srv->password);
    ASSERT_FALSE(left.isEmpty());
    left.removeFirst();
    for (QString &u : left)
        u = u.section(u':', 0, 0);
    EXPECT_EQ(left, QStringList({"1", "2", "4", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17",
                                 "18", "20"}));
    EXPECT_TRUE(QDir(root).entryList({QStringLiteral("*.imd")}, QDir::Files).isEmpty());
    FlushLogs();
    QFile logFile(root + QStringLiteral("Protocol.log"));
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QString log = QString::fromLatin1(logFile.readAll()); // the log is in the 8-bit code page
    for (const char *said : {"UID 13 nicht gelöscht", "UID 6 nicht gelöscht", "UID 9 nicht gelöscht", "UID 18 nicht gelöscht",
                             "Datei offener Löschungen beschädigt", "älteren Version nicht ausgeführt (UID 11:15)"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(said))) << said << "\n" << log.toStdString();
}
