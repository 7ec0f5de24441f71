// Sending through the companion library against the test SMTP server: the outbox send with the
// library's reply filed and marked, a refused message left in the outbox, a missing library, and no
// password left on disk.
#include "support/SmallDisk.h"
#include "support/TestTime.h"
#include "CompanionFixture.h"

#include "core/AccountTable.h"
#include "core/FileTools.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "transport/SendJournal.h"
#include "transport/SentFiling.h"
#include "transport/SharpIDLEThread.h"
#include "transport/SharpHandOver.h"
#include "transport/SharpLibrary.h"
#include "transport/SharpSMTPThread.h"

#include "core/FolderNodes.h"
#include "core/UnitStates.h"
#include "store/MailIndex.h"
#include "transport/HRules.h"
#include "transport/rules/RuleFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <thread>

namespace {

TEST_F(Companion, OutboxSendFilesSentCopiesAndMarksOnlyAcceptedRecords)
{
    SERVERS_OR_SKIP();
    const QString to1 = TestServers::uniqueRecipient(QStringLiteral("eins"));
    const QString to2 = TestServers::uniqueRecipient(QStringLiteral("zwei"));
    const QString bcc = TestServers::uniqueRecipient(QStringLiteral("blind"));
    const QByteArray m1 = mail(to1, bcc, "m1");
    const QByteArray m2 = mail(srv->refusedRecipient, QString(), "m2");
    const QByteArray m3 = mail(to2, QString(), "m3");
    const qint32 p1 = append(NodeOutbox, m1);
    const qint32 p2 = append(NodeOutbox, m2);
    const qint32 p3 = append(NodeOutbox, m3);

    for (auto [text, position] : {std::pair{m1, p1}, std::pair{m2, p2}, std::pair{m3, p3}})
        ASSERT_TRUE(SMIMESendStoredMessage(window, QStringLiteral("Versand"), text, position));
    // The same record is not handed over twice while its send runs.
    EXPECT_FALSE(SMIMESendStoredMessage(window, QStringLiteral("Versand"), m3, p3) && OutboxSendPending(p3));
    waitForSends();

    // Over TLS with AUTH; Bcc in the envelope only; the body as stored.
    const QList<TestServers::SentMail> got1 = TestServers::receivedMails(to1);
    ASSERT_EQ(got1.size(), 1);
    EXPECT_TRUE(got1[0].tls);
    EXPECT_TRUE(got1[0].authenticated);
    EXPECT_EQ(got1[0].mailFrom, QStringLiteral("anna@tolvar.test"));
    EXPECT_EQ(got1[0].rcptTos, (QStringList{to1, bcc}));
    EXPECT_EQ(got1[0].data, "From: Anna <anna@tolvar.test>\r\nTo: Bob <" + to1.toUtf8()
                                + ">\r\nSubject: Bericht\r\nMessage-ID: <m1@tolvar.test>\r\n\r\nZeile eins\r\n.Punkt\r\n");
    EXPECT_EQ(TestServers::receivedMails(to2).size(), 1);
    // The refused one is named, and where it waits.
    EXPECT_EQ(errors, QStringList{QStringLiteral("Die Nachricht \"Bericht\" wurde nicht gesendet.\nDer SMTP-Server meldet einen "
                                                 "Fehler. Antwort des Servers: \"550 5.1.1 Mailbox unavailable\"\nSie bleibt im "
                                                 "Postausgang.")});

    // Two outbox records marked sent, the refused one left; two copies in "gesendete Mails".
    const auto outbox = records(NodeOutbox);
    ASSERT_EQ(outbox.size(), 3u);
    EXPECT_EQ(outbox[0].deleted, 1);
    EXPECT_EQ(outbox[1].deleted, 0);
    EXPECT_EQ(outbox[2].deleted, 1);
    const auto sent = records(NodeSent);
    ASSERT_EQ(sent.size(), 2u);
    for (const MailRecord &r : sent) {
        EXPECT_TRUE(r.text.contains("X-TOLVAR-RECEIVED: ")) << r.text.constData();
        EXPECT_EQ(r.accountName, QStringLiteral("Versand"));
    }
    EXPECT_TRUE(sent[0].text.contains("Message-ID: <m1@tolvar.test>") || sent[1].text.contains("Message-ID: <m1@tolvar.test>"));
    expectNoPasswordBelow(Platform::privateTempFolder());
    expectNoPasswordBelow(root);
}

// "Alle senden" with a message an earlier try brought to one reader (a partly sent draft put into the outbox
// keeps its journal) whose other reader the server refuses again, beside one it refuses whole: each box
// names its message and says that it stays in the outbox, and no copy filed now is spoken of; nobody gets a
// second copy.
TEST_F(Companion, PartlySentOutboxMessageIsNamedAndSaysWhereItStays)
{
    SERVERS_OR_SKIP();
    const QString to = TestServers::uniqueRecipient(QStringLiteral("teil")).toLower();
    const QByteArray partly =
        mail(to, srv->refusedRecipient, "teil").replace("Subject: Bericht", "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe_aus_K=C3=B6ln?=");
    QFile journal(SendJournalPath(root, partly));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write("+ " + to.toUtf8() + "\n- " + srv->refusedRecipient.toLower().toUtf8() + "\n");
    journal.close();
    const QByteArray refused = mail(srv->refusedRecipient, QString(), "ganz");
    const qint32 p1 = append(NodeOutbox, partly);
    const qint32 p2 = append(NodeOutbox, refused);
    ASSERT_TRUE(SMIMESendStoredMessage(window, QStringLiteral("Versand"), partly, p1));
    ASSERT_TRUE(SMIMESendStoredMessage(window, QStringLiteral("Versand"), refused, p2));
    waitForSends();

    EXPECT_TRUE(TestServers::receivedMails(to).isEmpty());
    const QString answer = QStringLiteral("Der SMTP-Server meldet einen Fehler. Antwort des Servers: \"550 5.1.1 Mailbox unavailable\"");
    const QStringList expected{
        QStringLiteral("Die Nachricht \"Bericht\" wurde nicht gesendet.\n%1\nSie bleibt im Postausgang.").arg(answer),
        QStringLiteral("Die Nachricht \"Grüße aus Köln\" wurde nicht an alle Empfänger gesendet.\nErhalten haben sie: %1\n"
                       "Nicht erhalten haben sie: %2\n%3\nDie Nachricht bleibt im Postausgang. Ein erneutes Senden geht nur "
                       "an die Empfänger, die sie noch nicht erhalten haben.")
            .arg(to, srv->refusedRecipient.toLower(), answer)};
    QStringList said = errors;
    said.sort();
    EXPECT_EQ(said.join(u'|').toStdString(), expected.join(u'|').toStdString());

    const auto outbox = records(NodeOutbox);
    ASSERT_EQ(outbox.size(), 2u);
    EXPECT_EQ(outbox[0].deleted, 0);
    EXPECT_EQ(outbox[1].deleted, 0);
    EXPECT_TRUE(records(NodeSent).empty());
}

// "Kopie gesendete Nachricht in Mailbox:" of an IMAP account: the sent message also lands in that mailbox
// on the server, marked read (Python's imaplib looks); a mailbox the server does not have leaves the sent
// message filed locally and says so.
TEST_F(Companion, SentMessageIsCopiedIntoTheAccountsSentMailbox)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    ASSERT_NO_FATAL_FAILURE(makeImapSendingAccount(user));
    TIMAPConnection &connection = *imapConnection;
    const TKonto &k = Konten[0];

    const QString script = QStringLiteral(
        "typ, d = m.select('Gesendet')\n"
        "print(d[0].decode())\n"
        "for n in range(1, int(d[0]) + 1):\n"
        "    typ, f = m.fetch(str(n), '(FLAGS BODY.PEEK[])')\n"
        "    print(f[0][0].decode().split('BODY')[0], email.message_from_bytes(f[0][1])['Message-ID'])\n");
    auto send = [&](const QByteArray &id) {
        const QByteArray text = mail(TestServers::uniqueRecipient(QStringLiteral("kopie")), QString(), id);
        ASSERT_TRUE(SMIMESendStoredMessage(window, k.AccountName, text, append(NodeOutbox, text)));
        waitForSends();
    };

    connection.MBoxSent = QStringLiteral("Gesendet");
    send("k1");
    // The copy goes beside the sends: it is there once the server has it.
    QStringList lines;
    EXPECT_TRUE(waitScaled([&] {
        lines = imapPython(srv->address, user, srv->password, script).split(QLatin1Char('\n'));
        return lines.value(0) == QLatin1String("1");
    }, 30000)) << lines.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("1"));
    EXPECT_TRUE(lines[1].contains(QLatin1String("\\Seen"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QLatin1String("<k1@tolvar.test>"))) << lines[1].toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();

    // No such mailbox: sent and filed as before, the failure said.
    connection.MBoxSent = QStringLiteral("Fehlt");
    send("k2");
    ASSERT_TRUE(waitScaled([&] { return !errors.isEmpty(); }, 30000)) << "the failed copy was not said";
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QLatin1String("Die Kopie der gesendeten Nachricht konnte nicht in der Mailbox \"Fehlt\" "
                                                   "abgelegt werden.")))
        << errors[0].toStdString();
    EXPECT_EQ(records(NodeSent).size(), 2u);
    for (const MailRecord &r : records(NodeOutbox))
        EXPECT_EQ(r.deleted, 1);
    // Without the option nothing more goes to the server.
    connection.MBoxSent.clear();
    send("k3");
    EXPECT_EQ(imapPython(srv->address, user, srv->password, script).section(QLatin1Char('\n'), 0, 0), QStringLiteral("1"));
    EXPECT_EQ(records(NodeSent).size(), 3u);
    expectNoPasswordBelow(Platform::privateTempFolder());
}

TEST_F(Companion, MissingLibraryLeavesTheOutboxAsItIs)
{
    SERVERS_OR_SKIP();
    QTemporaryDir empty;
    SetCompanionFolder(empty.path());
    const QString to = TestServers::uniqueRecipient(QStringLiteral("fehlt"));
    const QByteArray m = mail(to, QString(), "m4");
    const qint32 p = append(NodeOutbox, m);
    ASSERT_TRUE(SMIMESendStoredMessage(window, QStringLiteral("Versand"), m, p));
    waitForSends();
    EXPECT_TRUE(TestServers::receivedMails(to).isEmpty());
    EXPECT_EQ(records(NodeOutbox).at(0).deleted, 0);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(SMIMEIsCertificate(QStringLiteral("a@b.c")), false);
    EXPECT_EQ(SharpGeneratePdfFile(QStringLiteral("<p>x</p>"), empty.filePath("x.pdf")), 0);
    expectNoPasswordBelow(Platform::privateTempFolder());
}

// The server took the mail, but "gesendete Mails" cannot be written: the outbox record stays as it
// is and the user is told, rather than the record marked sent and the only copy dropped at closing.
TEST_F(Companion, SentCopyThatCannotBeFiledStaysInTheOutbox)
{
    SERVERS_OR_SKIP();
    const QString to = TestServers::uniqueRecipient(QStringLiteral("voll"));
    const QByteArray m = mail(to, QString(), "m5");
    const qint32 p = append(NodeOutbox, m);
    ASSERT_TRUE(QDir().mkpath(GetFolderFilePath(NodeSent))) << "a folder where the folder file should be";
    ASSERT_TRUE(SMIMESendStoredMessage(window, QStringLiteral("Versand"), m, p));
    waitForSends();
    EXPECT_EQ(TestServers::receivedMails(to).size(), 1);
    const auto outbox = records(NodeOutbox);
    ASSERT_EQ(outbox.size(), 1u);
    EXPECT_EQ(outbox[0].deleted, 0);
    EXPECT_EQ(outbox[0].text, m);
    const auto boxes = services->callsOf(QStringLiteral("msg"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Die Nachricht \"Bericht\" wurde versendet, konnte aber nicht unter \"gesendete "
                                            "Mails\" gespeichert werden.\nSie bleibt im Postausgang und wird nicht noch "
                                            "einmal gesendet."));
}

// The server took the message, then the disk (a real tmpfs under the mail folder) is full when the
// answer comes: the outbox keeps the message, and the next send runs do not hand it over again; once
// there is room it is filed into "gesendete Mails" and leaves the outbox and its journal.
TEST_F(Companion, SentMessageOnAFullDiskIsNeverSentAgain)
{
    SERVERS_OR_SKIP();
    SmallDisk disk(root, 1024 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (" << disk.reason().toStdString() << "; needs root)";
    const QString to = TestServers::uniqueRecipient(QStringLiteral("vollan"));
    const QString bcc = TestServers::uniqueRecipient(QStringLiteral("vollbcc"));
    const QByteArray m = mail(to, bcc, "full1");
    const qint32 p = append(NodeOutbox, m);
    beforeOutboxReply = [&] { ASSERT_TRUE(disk.fillLeaving(0)); };
    ASSERT_TRUE(SMIMESendStoredMessage(window, QStringLiteral("Versand"), m, p));
    waitForSends();
    beforeOutboxReply = nullptr;
    ASSERT_EQ(TestServers::receivedMails(to).size(), 1);
    const QString notFiled = QStringLiteral("Die Nachricht \"Bericht\" wurde versendet, konnte aber nicht unter \"gesendete "
                                            "Mails\" gespeichert werden.\nSie bleibt im Postausgang und wird nicht noch "
                                            "einmal gesendet.");
    auto boxes = services->callsOf(QStringLiteral("msg"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, notFiled);

    // Two more send runs while the disk is full: nothing goes to the server; the person hears it again.
    for (int run = 0; run < 2; ++run) {
        services->clear();
        EXPECT_FALSE(SMIMESendStoredMessage(window, QStringLiteral("Versand"), m, p));
        waitForSends();
        boxes = services->callsOf(QStringLiteral("msg"));
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, notFiled);
    }
    EXPECT_EQ(TestServers::receivedMails(to).size(), 1);
    EXPECT_EQ(TestServers::receivedMails(bcc).size(), 1);
    ASSERT_EQ(records(NodeOutbox).size(), 1u);
    EXPECT_EQ(records(NodeOutbox)[0].deleted, 0);

    // Room again: the next run files it, once, and the journal goes with the outbox record.
    disk.release();
    services->clear();
    EXPECT_FALSE(SMIMESendStoredMessage(window, QStringLiteral("Versand"), m, p));
    waitForSends();
    EXPECT_TRUE(services->callsOf(QStringLiteral("msg")).isEmpty());
    EXPECT_EQ(TestServers::receivedMails(to).size(), 1);
    EXPECT_EQ(records(NodeOutbox).at(0).deleted, 1);
    const auto sent = records(NodeSent);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].text.contains("Message-ID: <full1@tolvar.test>"));
    EXPECT_TRUE(QDir(root).entryList({QStringLiteral("sendjournal-*")}, QDir::Files).isEmpty());
}

// A send run with the mail folder on a full disk, so that the message's send journal cannot be written:
// nothing goes out, the box names the message, why and where it waits; with room again it goes once.
TEST_F(Companion, FullMailFolderKeepsTheMessageUnsentAndSaysWhich)
{
    SERVERS_OR_SKIP();
    SmallDisk disk(root, 1024 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (" << disk.reason().toStdString() << "; needs root)";
    const QString to = TestServers::uniqueRecipient(QStringLiteral("journalvoll"));
    QByteArray m = mail(to, QString(), "jfull1");
    m.replace("Subject: Bericht", "Subject: =?ISO-8859-1?Q?Gr=FC=DFe_aus_K=F6ln?=");
    const qint32 p = append(NodeOutbox, m);
    ASSERT_TRUE(disk.fillLeaving(0));
    ASSERT_TRUE(SMIMESendStoredMessage(window, QStringLiteral("Versand"), m, p));
    waitForSends();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Die Nachricht \"Grüße aus Köln\" wurde nicht gesendet.\nDas Versandjournal ")))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral("\nSie bleibt im Postausgang."))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("nicht genug Platz"))) << errors[0].toStdString();
    EXPECT_TRUE(TestServers::receivedMails(to).isEmpty());
    EXPECT_EQ(records(NodeOutbox).at(0).deleted, 0);

    disk.release();
    errors.clear();
    ASSERT_TRUE(SMIMESendStoredMessage(window, QStringLiteral("Versand"), m, p));
    waitForSends();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
    EXPECT_EQ(TestServers::receivedMails(to).size(), 1);
    EXPECT_EQ(records(NodeOutbox).at(0).deleted, 1);
    EXPECT_TRUE(QDir(root).entryList({QStringLiteral("sendjournal-*")}, QDir::Files).isEmpty());
}

// A send run with the temporary folder on a full disk: nothing goes out, and the person is told which
// message was not sent and why; with room again it goes once.
TEST_F(Companion, FullTemporaryFolderSaysWhichMessageWasNotSent)
{
    SERVERS_OR_SKIP();
    const QString temp = Platform::privateTempFolder();
    ASSERT_FALSE(temp.isEmpty());
    SmallDisk disk(temp, 256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (" << disk.reason().toStdString() << "; needs root)";
    const QString to = TestServers::uniqueRecipient(QStringLiteral("tmpvoll"));
    QByteArray m = mail(to, QString(), "tmp1");
    m.replace("Subject: Bericht", "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe_aus_K=C3=B6ln?=");
    m += QByteArray("Noch eine Zeile mit etwas Text.\r\n").repeated(300);
    const qint32 p = append(NodeOutbox, m);
    ASSERT_TRUE(disk.fillLeaving(0));
    EXPECT_FALSE(SMIMESendStoredMessage(window, QStringLiteral("Versand"), m, p));
    waitForSends();
    const auto boxes = services->callsOf(QStringLiteral("msg"));
    ASSERT_EQ(boxes.size(), 1);
    const QString said = boxes[0].text;
    EXPECT_TRUE(said.startsWith(QStringLiteral("Die Nachricht \"Grüße aus Köln\" wurde nicht gesendet."))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("nicht genug Platz"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Postausgang"))) << said.toStdString();
    EXPECT_TRUE(TestServers::receivedMails(to).isEmpty());
    EXPECT_EQ(records(NodeOutbox).at(0).deleted, 0);

    disk.release();
    ASSERT_TRUE(SMIMESendStoredMessage(window, QStringLiteral("Versand"), m, p));
    waitForSends();
    EXPECT_EQ(TestServers::receivedMails(to).size(), 1);
    EXPECT_EQ(records(NodeOutbox).at(0).deleted, 1);
}

TEST_F(Companion, UnknownAccountAndEmptyReply)
{
    ScopedHeadlessServices services;
    EXPECT_FALSE(SMIMESendStoredMessage(window, QStringLiteral("Gibt es nicht"), "x\r\n", 0));
    SMIMEProcessOutboxReply(QString());
    const auto boxes = services->callsOf(QStringLiteral("msg"));
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Kann Konto: Gibt es nicht nicht finden"));
    EXPECT_EQ(boxes[1].text, QStringLiteral("SMIME OUTBOX: Fehler"));
}

// The editor's send: the library builds the message from the editor's fields; Python's email package
// reads what the server received.
TEST_F(Companion, EditorSendBuildsAMessageThatAnOutsideParserReads)
{
    SERVERS_OR_SKIP();
    QStringList replies;
    Platform::WindowHandle editor = Platform::registerWindow(
        nullptr,
        [&](const Platform::Message &m) -> Platform::MessageResult {
            if (m.id == Platform::WM_COPYDATA && m.code() == kReplyWriteSend)
                replies.append(QString::number(m.wParam) + u':' + Platform::fromAnsi(m.bytes()).section(QChar(0), 0, 0));
            return 0;
        },
        QStringLiteral("TfmWrite"));
    QTemporaryDir work;
    const QString attachment = work.filePath(QStringLiteral("Bericht März.pdf"));
    {
        QFile f(attachment);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 Inhalt\n");
    }
    const QString to = TestServers::uniqueRecipient(QStringLiteral("editor"));
    const QString bcc = TestServers::uniqueRecipient(QStringLiteral("editorbcc"));
    auto *thread = new TSharpSMTPThread;
    thread->FMode = TSharpSMTPThread::EditorSend;
    SharpWriteConnectionXml(thread->FConnectionFile, QStringLiteral("SourceConnect"), Konten[0], editor,
                            QStringLiteral("TfmWrite"), Konten[0].HostSMTP, Konten[0].HostSMTPPort, kReplyWriteSend);
    TSharpEditorMessage msg;
    msg.subject = QStringLiteral("Grüße aus Köln");
    msg.from = QStringLiteral("Anna Bäcker <anna@tolvar.test>");
    msg.to = QStringLiteral("Bob <%1>").arg(to);
    msg.bcc = bcc;
    msg.bodyPlain = QStringLiteral("Schöne Grüße\n.Punkt");
    msg.bodyHtml = QStringLiteral("<p>Schöne <b>Grüße</b></p>");
    msg.attachments = attachment;
    SharpWriteMessageXml(thread->FMessageFile, msg);
    const QString connection = thread->FConnectionFile;
    thread->start();
    waitForSends();
    Platform::unregisterWindow(editor);
    EXPECT_FALSE(QFile::exists(connection));

    ASSERT_EQ(replies.size(), 1);
    ASSERT_TRUE(replies[0].startsWith(QStringLiteral("1:"))) << replies[0].toStdString();
    const QList<TestServers::SentMail> got = TestServers::receivedMails(to);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].rcptTos, (QStringList{to, bcc}));

    const QString script = QStringLiteral(R"(
import sys, json, email, email.policy
m = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)
body = m.get_body(preferencelist=('plain',))
html = m.get_body(preferencelist=('html',))
att = [p for p in m.iter_attachments()]
print(json.dumps({"subject": str(m["subject"]), "from": str(m["from"]), "bcc": m["bcc"] is not None,
  "plain": body.get_content(), "html": html.get_content(),
  "name": att[0].get_filename() if att else "", "data": att[0].get_content().decode() if att else ""}))
)");
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    py.write(got[0].data);
    py.closeWriteChannel();
    ASSERT_TRUE(finishProcess(py, {}, 10000));
    const QJsonObject o = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    EXPECT_EQ(o["subject"].toString(), msg.subject);
    EXPECT_EQ(o["from"].toString(), msg.from);
    EXPECT_FALSE(o["bcc"].toBool());
    EXPECT_EQ(o["plain"].toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed(), QStringLiteral("Schöne Grüße\n.Punkt"));
    EXPECT_TRUE(o["html"].toString().contains(QStringLiteral("Schöne <b>Grüße</b>")));
    EXPECT_EQ(o["name"].toString(), QStringLiteral("Bericht März.pdf"));
    EXPECT_EQ(o["data"].toString(), QStringLiteral("%PDF-1.4 Inhalt\n"));

    // The sent copy keeps its Bcc field for the sender's own records.
    const QString copy = replies[0].mid(2);
    EXPECT_TRUE(ServerTest::fileBytes(copy).contains("Bcc: "));
    QFile::remove(copy);
    expectNoPasswordBelow(Platform::privateTempFolder());
}

// IDLE through the library against Dovecot: a message put into the inbox by another party is announced,
// the hand-over files are gone after the start, and the end of the program ends the connection.
TEST_F(Companion, IdleAnnouncesNewMailAndEndsAtOnce)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    TKonto k;
    k.AccountName = QStringLiteral("Imap Konto");
    k.ServerType = 1;
    k.HostIMAP = srv->address;
    k.HostIMAPPort = QString::number(srv->imap);
    k.DoTLS_POP = true;
    k.Username = user;
    k.Password = srv->password;
    Konten.push_back(k);
    TKonto off = k;
    off.AccountName = QStringLiteral("Ohne Idle");
    off.Idle = false;
    Konten.push_back(off);
    for (const QString &name : {k.AccountName, off.AccountName}) {
        TTreeNode *top = addNode(nullptr, name);
        top->data()->bImap = true;
        TTreeNode *inbox = addNode(top, QStringLiteral("INBOX"));
        inbox->data()->bImap = true;
        inbox->data()->Mailbox = QStringLiteral("INBOX");
    }

    QStringList notices;
    Platform::unregisterWindow(window);
    window = Platform::registerWindow(
        nullptr,
        [&](const Platform::Message &m) -> Platform::MessageResult {
            if (m.id == Platform::WM_COPYDATA && m.code() == Platform::CD_IMAPIDLE && m.wParam == 21)
                notices.append(Platform::fromAnsi(m.bytes()).section(QChar(0), 0, 0));
            return 0;
        },
        QStringLiteral("TfmBrisel"));

    QStringList files;
    ASSERT_TRUE(StartImapIdle(window, {}, &files));
    ASSERT_EQ(files.size(), 1) << "the account with IDLE off takes no part";
    ASSERT_TRUE(waitScaled([&] { return !QFile::exists(files[0]); }, 10000));
    EXPECT_TRUE(IdleLibraryLoaded());
    // Mail that comes before the connection is in IDLE is no news to it: delivered once the server shows
    // the session in IDLE.
    ASSERT_TRUE(waitScaled([&] { return TestServers::imapCommandRunning(user, QStringLiteral("IDLE")); }, 60000,
                           QStringLiteral("the companion's session in IDLE on the server")));
    ASSERT_TRUE(TestServers::putMessage(user, "From: x@tolvar.test\r\nSubject: neu\r\n\r\nHallo\r\n"));
    ASSERT_TRUE(waitScaled([&] { return !notices.isEmpty(); }, 30000, QStringLiteral("the IDLE notice of the new mail")));

    QString account, notice;
    TTreeNode *inbox = HandleImapIdleMessage(notices[0], &account, &notice);
    ASSERT_NE(inbox, nullptr);
    EXPECT_EQ(inbox->parent()->text(), k.AccountName);
    EXPECT_EQ(account, k.AccountName);
    // The alert words it as " %s neue Nachricht(en)" and reads it as a number: the notice is the count.
    EXPECT_EQ(notice, QStringLiteral("1"));
    EXPECT_EQ(HandleImapIdleMessage(QStringLiteral("niemand\nx")), nullptr);

    QElapsedTimer clock;
    clock.start();
    UnloadIdleLibrary();
    EXPECT_LT(clock.elapsed(), scaledMs(3000)) << "the IDLE connections did not end at once";
    EXPECT_FALSE(IdleLibraryLoaded());
    expectNoPasswordBelow(Platform::privateTempFolder());
}

class SentFiling : public StoreTestTree
{
protected:
    void SetUp() override
    {
        StoreTestTree::SetUp();
        archive = addNode(NodeLocalFolders, QStringLiteral("Kunden"));
        savedRules = std::move(HRules);
        HRules = std::make_unique<THRules>();
        savedFilter = States.Filter;
        RulesChanged = false;
    }
    void TearDown() override
    {
        HRules = std::move(savedRules);
        States.Filter = savedFilter;
        StoreTestTree::TearDown();
    }
    void addRule(quint8 action, const QString &folderFile)
    {
        TRules rule;
        rule.Kind = 1;
        rule.Text = QStringLiteral("anna@tolvar.test");
        rule.Action = action;
        rule.FolderFile = rule.FolderName = folderFile;
        rule.RecordNo = int(HRules->Rules.size()) + 1;
        HRules->Rules.push_back(rule);
    }
    TTreeNode *archive = nullptr;
    std::unique_ptr<THRules> savedRules;
    bool savedFilter = true;
    const QByteArray message = "From: Anna <anna@tolvar.test>\r\nTo: bob@tolvar.test\r\nSubject: x\r\n\r\nText\r\n";
};

TEST_F(SentFiling, RulesChooseTheFolders)
{
    struct Case
    {
        bool filter;
        int action; // -1: no rule
        QString folderFile;
        size_t inSent, inRuleFolder;
    };
    const Case cases[] = {
        {false, 1, QStringLiteral("Kunden"), 1, 0},  // rules off
        {true, -1, QString(), 1, 0},                   // no rule
        {true, 0, QStringLiteral("Kunden"), 1, 1},     // copy
        {true, 1, QStringLiteral("Kunden"), 0, 1},     // move
        {true, 1, QStringLiteral("Weg"), 1, 0},        // folder gone
    };
    for (const Case &c : cases) {
        QFile::remove(GetFolderFilePath(NodeSent));
        QFile::remove(GetFolderFilePath(archive));
        HRules->Rules.clear();
        States.Filter = c.filter;
        if (c.action >= 0)
            addRule(quint8(c.action), c.folderFile);
        EXPECT_TRUE(FileSentMessage(message, QStringLiteral("Versand")));
        const auto sent = records(NodeSent);
        EXPECT_EQ(sent.size(), c.inSent) << c.action << c.folderFile.toStdString();
        EXPECT_EQ(records(archive).size(), c.inRuleFolder) << c.action << c.folderFile.toStdString();
        for (const MailRecord &r : sent)
            EXPECT_FALSE(r.text.contains("X-TOLVAR-RECEIVED")) << "a sent message gets no receive line";
    }
    FlushLogs();
    QFile log(GetMailFilePath(QStringLiteral("Filter.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(log.readAll()).split(QStringLiteral("\r\n"));
    // The rule lines name the rule: its number in the file and what it does.
    const QString rule = QStringLiteral(" Regel 1 TEXT IN:Von INHALT:anna@tolvar.test AKTION:");
    const auto has = [&lines](const QString &pattern) {
        const QRegularExpression re(pattern);
        return std::any_of(lines.begin(), lines.end(), [&re](const QString &l) { return re.match(l).hasMatch(); });
    };
    EXPECT_TRUE(has(QStringLiteral("^\\S+ \\S+ Versand +") + QRegularExpression::escape(rule + "kopieren ORDNER:Kunden ") + '$'));
    EXPECT_TRUE(has(QStringLiteral("^\\S+ \\S+ Versand +") + QRegularExpression::escape(rule + "verschieben ORDNER:Kunden ") + '$'));
    EXPECT_TRUE(has(QStringLiteral("^\\S+ \\S+ nicht gefiltert. Ordner existiert nicht") + QRegularExpression::escape(rule + "verschieben ORDNER:Weg ") + '$'))
        << lines.join(QLatin1Char('\n')).toStdString();
}

// Sent copies filed by workers while the main thread saves the rules again and again and deletes and
// makes the rule's folder anew, as the rule window and "Ordner löschen" do (which refuses a folder a worker
// is on): every copy is filed, none into a folder that is gone, and nothing reads freed memory (run it
// under ThreadSanitizer or AddressSanitizer to see the latter).
TEST_F(SentFiling, RulesSavedAndFoldersDeletedWhileCopiesAreFiled)
{
    States.Filter = true;
    TRules rule;
    rule.Kind = 1;
    rule.Text = QStringLiteral("anna@tolvar.test");
    rule.Action = 0; // a copy there as well
    rule.FolderName = rule.FolderFile = QStringLiteral("Kunden");
    QString error;
    ASSERT_TRUE(StoreRule(0, rule, &error)) << error.toStdString();
    RulesChanged = true;
    constexpr int kWorkers = 3, kCopies = 15;
    std::atomic<int> filed{0};
    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&] {
            for (int i = 0; i < kCopies; ++i)
                filed += FileSentMessageBytes(message, QStringLiteral("Versand"), 0) ? 1 : 0;
            ++done;
        });
    int deleted = 0;
    while (done < kWorkers) {
        ASSERT_TRUE(StoreRule(1, rule, &error)) << error.toStdString(); // saved again by the rule window
        RulesChanged = true;
        if (TTreeNode *node = FindNodeByFileName(FolderTree, QStringLiteral("Kunden"), false)) {
            if (!node->data()->Thread) { // what "Ordner löschen" checks
                FreeFolderIndex(node->data());
                node->deleteNode();
                ++deleted;
            }
        } else {
            archive = addNode(NodeLocalFolders, QStringLiteral("Kunden"));
        }
        Platform::waitWithMessages([] { return false; }, 2);
    }
    for (std::thread &t : workers)
        t.join();
    EXPECT_EQ(filed.load(), kWorkers * kCopies);
    EXPECT_EQ(records(NodeSent).size(), size_t(kWorkers * kCopies));
    EXPECT_GT(deleted, 0) << "the folder was never deleted while copies were filed";
}

// The rules are read for the first sent message even when no receive run and no rule window has made
// the engine yet: a "verschieben" rule written before files it into its folder only.
TEST_F(SentFiling, ChangedRulesAreReadWithoutAReceiveRun)
{
    HRules.reset();
    States.Filter = true;
    TRules other; // record 1, not for this message
    other.Kind = 2;
    other.Text = QStringLiteral("Rechnung");
    other.Action = 1;
    other.FolderName = other.FolderFile = QStringLiteral("Kunden");
    TRules rule;
    rule.Kind = 1;
    rule.Text = QStringLiteral("bert@tolvar.test\r\nanna@tolvar.test");
    rule.Action = 1;
    rule.FolderName = QStringLiteral("Kunden");
    rule.FolderFile = QStringLiteral("Kunden");
    QString error;
    ASSERT_TRUE(StoreRule(0, other, &error)) << error.toStdString();
    ASSERT_TRUE(StoreRule(0, rule, &error)) << error.toStdString();
    HRules.reset(); // the rule window's engine is gone again; only the file holds the rule
    RulesChanged = true;
    EXPECT_TRUE(FileSentMessage(message, QStringLiteral("Versand")));
    EXPECT_TRUE(RulesChanged.load()) << "nothing clears it: the next filing reads the rules again";
    EXPECT_EQ(records(NodeSent).size(), 0u);
    ASSERT_EQ(records(archive).size(), 1u);
    EXPECT_TRUE(records(archive)[0].text.contains("From: Anna <anna@tolvar.test>"));
    // The rule line names the rule by its record in the file and the line of it that matched.
    FlushLogs();
    QFile log(GetMailFilePath(QStringLiteral("Filter.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(log.readAll());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("(^|\n)\\S+ \\S+ Versand +Regel 2 TEXT IN:Von INHALT:anna@tolvar\\.test "
                                                  "AKTION:verschieben ORDNER:Kunden \r\n"))
                    .match(text)
                    .hasMatch())
        << text.toStdString();
}

} // namespace
