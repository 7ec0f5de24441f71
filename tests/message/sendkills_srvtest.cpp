// A send killed (SIGKILL) at each step of the SMTP conversation, from the outbox and from the editor,
// in a child process against the test SMTP server; then the next start settles what the kill left and
// the person sends again. Python counts, from what the server stored, the copies every recipient got:
// one each, never none and never two; the typed text is never lost; no send journal outlives its message.
#include "support/TestTime.h"
#include "ComposeFixtures.h"
#include "transport/CompanionFixture.h"

#include "message/compose/EditorStore.h"
#include "message/write/EditorFill.h"
#include "store/MailIndex.h"
#include "transport/SendJournal.h"
#include "transport/SharpSMTPThread.h"
#include "transport/UnsentAtStart.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QProcess>

using namespace compose_fixtures;

namespace {

const char *const kChildVar = "TOLVAR_SENDKILL_CHILD";

class SendKill : public Companion
{
protected:
    struct Live
    {
        qint32 position;
        QByteArray text;
    };
    // The live records of a folder with their positions.
    std::vector<Live> live(TTreeNode *node) const
    {
        std::vector<Live> out;
        for (const MailRecord &r : records(node))
            if (!r.deleted)
                out.push_back({r.position, r.text});
        return out;
    }

    // What a new start knows of the folders: only their files.
    void forgetIndexes()
    {
        for (TTreeNode *n : {NodeOutbox, NodeDrafts, NodeSent})
            FreeFolderIndex(OrdnerDataOf(n));
    }

    TMailDocument doc() const
    {
        TMailDocument d;
        d.format = TMailDocument::Format::Both;
        d.plainText = QStringLiteral("Grüße aus Köln\nZeile zwei");
        d.html = QStringLiteral("<html><body><p>Grüße aus Köln<br>Zeile zwei</p></body></html>");
        d.accountIndex = 0;
        d.subject = QStringLiteral("Übergabe am Freitag");
        return d;
    }

    // The copies each recipient got, as the server stored them, counted by Python's email package;
    // the Message-IDs they came under; and whether any copy carried a Bcc line.
    QJsonObject serverCopies(const QStringList &recipients) const
    {
        static const char *code = R"(
import email, json, os, sys
store, wanted = sys.argv[1], [a.lower() for a in sys.argv[2:]]
count = {a: 0 for a in wanted}
ids = {a: [] for a in wanted}
bcc = False
for n in sorted(os.listdir(store)):
    if not n.endswith('.json'):
        continue
    meta = json.load(open(os.path.join(store, n)))
    rcpts = [r.lower() for r in meta['rcpt_tos']]
    if not any(r in count for r in rcpts):
        continue
    m = email.message_from_bytes(open(os.path.join(store, meta['file']), 'rb').read())
    bcc = bcc or m['Bcc'] is not None
    for r in rcpts:
        if r in count:
            count[r] += 1
            ids[r].append(str(m['Message-ID'] or ''))
print(json.dumps({'count': count, 'ids': ids, 'bcc': bcc}))
)";
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QString::fromLatin1(code), srv->smtpStore} + recipients);
        EXPECT_TRUE(finishProcess(py, QStringLiteral("the Python count of the server's copies"), 30000));
        return QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    }

    static int ssl(const QString &folder, const QStringList &args)
    {
        QProcess p;
        p.setWorkingDirectory(folder);
        p.start(QStringLiteral("openssl"), args);
        p.closeWriteChannel();
        finishProcess(p, QStringLiteral("openssl"), 60000);
        return p.exitCode();
    }

    // A CA of its own with a certificate for the sender (imported with its key) and each recipient
    // (imported as public), in the mail folder's store; the CA trusted by the file pki/trusted.pem,
    // which a child takes too.
    void makePki(const QStringList &recipients)
    {
        const QString pki = dir.filePath(QStringLiteral("pki"));
        QDir(pki).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(pki));
        ASSERT_EQ(ssl(pki, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-subj",
                            "/CN=Tolvar Kill CA", "-days", "2", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                            "keyUsage=critical,keyCertSign,cRLSign"}),
                  0);
        const QStringList names = QStringList{QStringLiteral("anna@tolvar.test")} + recipients;
        for (int i = 0; i < names.size(); ++i) {
            const QString n = QStringLiteral("u%1").arg(i);
            writeFile(pki + u'/' + n + QStringLiteral(".ext"),
                      ("subjectAltName=email:" + names[i] + "\nkeyUsage=digitalSignature,keyEncipherment\n"
                       "extendedKeyUsage=emailProtection\n").toUtf8());
            ASSERT_EQ(ssl(pki, {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", n + ".key", "-out", n + ".csr", "-subj",
                                "/CN=" + n + "/emailAddress=" + names[i]}),
                      0);
            ASSERT_EQ(ssl(pki, {"x509", "-req", "-in", n + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                                "-out", n + ".pem", "-days", "2", "-extfile", n + ".ext"}),
                      0);
        }
        writeFile(pki + QStringLiteral("/trusted.pem"),
                  ServerTest::fileBytes(pki + QStringLiteral("/ca.pem")) + ServerTest::fileBytes(srv->caFile));
        Platform::NetStream::setExtraCaFile(pki + QStringLiteral("/trusted.pem"));
        ASSERT_EQ(ssl(pki, {"pkcs12", "-export", "-in", "u0.pem", "-inkey", "u0.key", "-out", "u0.p12", "-passout", "pass:geheim"}), 0);
        ASSERT_EQ(SMIMEImportCertificate(pki + QStringLiteral("/u0.p12"), QStringLiteral("geheim"), QString()),
                  QStringLiteral("anna@tolvar.test"));
        for (int i = 1; i < names.size(); ++i)
            ASSERT_FALSE(SMIMECertImportPublic(pki + QStringLiteral("/u%1.pem").arg(i), QString()).isEmpty()) << i;
    }

    // A To, a Cc and a Bcc reader of one send, new on the server each time.
    static QStringList readers(const QString &tag)
    {
        return {TestServers::uniqueRecipient(tag + QStringLiteral("an")), TestServers::uniqueRecipient(tag + QStringLiteral("cc")),
                TestServers::uniqueRecipient(tag + QStringLiteral("bcc"))};
    }

    QStringList journals() const { return QDir(root).entryList({QStringLiteral("sendjournal-*.sdj")}, QDir::Files); }

    // Runs the child on this mail folder, killed by the sending library at the step; true when it was.
    bool runKilledChild(const QString &mode, const QString &step, const QStringList &recipients)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVar), (QStringList{dir.path(), mode} + recipients).join(u'|'));
        env.insert(QStringLiteral("TOLVAR_KILL_AT"), step);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SendKill.Child")});
        EXPECT_TRUE(finishProcess(child, QStringLiteral("the killed send"), 120000));
        return child.exitStatus() == QProcess::CrashExit;
    }
};

// The child: sends on the mail folder it is given, from the outbox or from an editor, until the library
// ends the process at the step TOLVAR_KILL_AT names.
TEST_F(SendKill, Child)
{
    const QStringList args = qEnvironmentVariable(kChildVar).split(u'|');
    if (args.size() != 5)
        GTEST_SKIP() << "started by the killed-send tests only";
    SERVERS_OR_SKIP();
    UserBaseFolder = args[0] + u'/';
    UserFolderName = QStringLiteral("Mails");
    if (QFile::exists(args[0] + QStringLiteral("/pki/trusted.pem")))
        Platform::NetStream::setExtraCaFile(args[0] + QStringLiteral("/pki/trusted.pem"));
    if (args[1] == QLatin1String("outbox")) {
        for (const Live &r : live(NodeOutbox))
            ASSERT_TRUE(SMIMESendStoredMessage(window, QStringLiteral("Versand"), r.text, r.position));
        waitForSends();
    } else {
        SendResultWindow editor;
        editor.open();
        TEditorStore s(editor.handle, window);
        editor.store = &s;
        TMailDocument d = doc();
        d.to = QStringLiteral("Bob Bäcker <%1>").arg(args[2]);
        d.cc = args[3];
        d.bcc = args[4];
        d.encrypt = args[1] == QLatin1String("encrypted");
        ASSERT_EQ(s.StartSend(d), TEditorStore::SendStart::Started);
        waitScaled([&] { return !s.SendRunning(); }, 60000);
        editor.close();
    }
    ADD_FAILURE() << "the send was to end the process at " << qgetenv("TOLVAR_KILL_AT").constData();
}

// Killed before MAIL (nothing taken), after the server took the message (250 to DATA) and before QUIT:
// the next start files a message the server took, once, and leaves one it did not take to be sent again;
// sent again, it reaches each recipient once.
TEST_F(SendKill, KilledSendsNeitherDoubleNorDrop)
{
    SERVERS_OR_SKIP();
    if (qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP();
    const struct
    {
        const char *mode, *step;
        bool taken; // the server took it before the kill
    } cases[] = {
        {"outbox", "send-before-mail", false}, {"outbox", "send-copy-taken", true}, {"outbox", "send-before-quit", true},
        {"editor", "send-before-mail", false}, {"editor", "send-copy-taken", true}, {"editor", "send-before-quit", true},
        // Encrypted with Bcc: one copy for To and Cc, one of its own for the Bcc reader; killed once the
        // first went, the second try sends only the Bcc copy.
        {"encrypted", "send-copy-taken", true}, {"encrypted", "send-before-quit", true},
    };
    int round = 0;
    for (const auto &c : cases) {
        const QString mode = QString::fromLatin1(c.mode);
        SCOPED_TRACE(std::string(c.mode) + " " + c.step);
        ++round;
        const QStringList recipients = readers(QString::number(round));
        forgetIndexes();
        for (const char *name : {"Postausgang.*", "Entwurf.*", "gesendete Mails.*"})
            for (const QString &f : QDir(root).entryList({QString::fromUtf8(name)}, QDir::Files))
                QFile::remove(QDir(root).filePath(f));
        if (mode == QLatin1String("encrypted")) {
            makePki(recipients);
            ASSERT_FALSE(HasFatalFailure());
        }
        if (mode == QLatin1String("outbox")) {
            const QByteArray m = "From: Anna <anna@tolvar.test>\r\nTo: Bob <" + recipients[0].toUtf8() + ">\r\nCc: "
                + recipients[1].toUtf8() + "\r\nBcc: " + recipients[2].toUtf8()
                + "\r\nSubject: =?UTF-8?B?w5xiZXJnYWJl?=\r\nMessage-ID: <kill" + QByteArray::number(round)
                + "@tolvar.test>\r\n\r\nGr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln\r\n";
            append(NodeOutbox, m);
        }
        ASSERT_TRUE(runKilledChild(mode, QString::fromLatin1(c.step), recipients)) << "the child was not killed";

        QJsonObject got = serverCopies(recipients);
        // Encrypted and killed after the first copy: the Bcc reader's copy is still owed.
        const bool partly = mode == QLatin1String("encrypted") && QByteArray(c.step) == "send-copy-taken";
        for (const QString &r : recipients)
            EXPECT_EQ(got["count"].toObject()[r.toLower()].toInt(), c.taken && !(partly && r == recipients[2]) ? 1 : 0)
                << r.toStdString();
        // Before the first byte went out the message was on the disk: the outbox, or the editor's draft.
        TTreeNode *kept = mode == QLatin1String("outbox") ? NodeOutbox : NodeDrafts;
        ASSERT_EQ(live(kept).size(), 1u);
        EXPECT_TRUE(live(kept)[0].text.contains("Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln")
                    || readWithPython(live(kept)[0].text)["texts"].toArray().at(0).toObject()["text"].toString().contains(
                        QStringLiteral("Grüße aus Köln")));

        // The next start settles it.
        forgetIndexes();
        SettleSendJournals();
        const std::vector<Live> left = live(kept);
        const bool settled = c.taken && !partly;
        EXPECT_EQ(left.size(), settled ? 0u : 1u);
        EXPECT_EQ(live(NodeSent).size(), settled ? 1u : 0u);
        EXPECT_EQ(journals().size(), settled ? 0 : 1);

        // Sent again by the person: the outbox run, or the draft opened and sent.
        for (const Live &r : left) {
            if (mode == QLatin1String("outbox")) {
                ASSERT_TRUE(SMIMESendStoredMessage(window, QStringLiteral("Versand"), r.text, r.position));
                waitForSends();
            } else {
                SendResultWindow editor;
                editor.open();
                TEditorStore s(editor.handle, window);
                editor.store = &s;
                // Opened as the editor opens a stored draft: its addresses and its Message-ID.
                TEditorFolder folder;
                const TEditorFill fill = FillForEdit(r.text, folder);
                ASSERT_TRUE(fill.ok);
                EXPECT_TRUE(fill.body.contains(QStringLiteral("Grüße aus Köln")));
                s.SetOrigin(MakeMailOrigin(OrdnerDataOf(NodeDrafts), r.position, 0), true);
                s.SetMessageId(fill.messageId);
                TMailDocument d = doc();
                d.to = fill.to;
                d.cc = fill.cc;
                d.bcc = fill.bcc;
                d.encrypt = mode == QLatin1String("encrypted");
                if (partly) { // the person changes the text before the second try
                    d.plainText = QStringLiteral("Neue Fassung");
                    d.html = QStringLiteral("<html><body><p>Neue Fassung</p></body></html>");
                }
                ASSERT_EQ(s.StartSend(d), TEditorStore::SendStart::Started);
                ASSERT_TRUE(waitScaled([&] { return !s.SendRunning() && EditorFilingRunning == 0; }, 60000,
                                       QStringLiteral("the editor's second send")));
                editor.close();
            }
        }
        if (partly) {
            // The filed copy holds the new text, which only the Bcc reader got; it says that the others
            // got the text of the earlier try.
            ASSERT_EQ(live(NodeSent).size(), 1u);
            const QByteArray filed = live(NodeSent)[0].text;
            EXPECT_TRUE(readWithPython(filed)["texts"].toArray().at(0).toObject()["text"].toString().contains(
                QStringLiteral("Neue Fassung")));
            const QJsonObject lines = QJsonDocument::fromJson(runPythonOracle(QStringLiteral(R"(
import email, json, sys
m = email.message_from_bytes(sys.stdin.buffer.read())
print(json.dumps({'now': str(m['X-TOLVAR-DELIVERED-TO'] or ''), 'earlier': str(m['X-TOLVAR-DELIVERED-EARLIER-TO'] or '')}))
)"), {}, filed)).object();
            const QString now = lines["now"].toString(), earlier = lines["earlier"].toString();
            EXPECT_TRUE(now.contains(recipients[2], Qt::CaseInsensitive)) << filed.left(600).constData();
            EXPECT_FALSE(now.contains(recipients[0], Qt::CaseInsensitive) || now.contains(recipients[1], Qt::CaseInsensitive))
                << filed.left(600).constData();
            EXPECT_TRUE(earlier.contains(recipients[0], Qt::CaseInsensitive) && earlier.contains(recipients[1], Qt::CaseInsensitive))
                << filed.left(600).constData();
            EXPECT_FALSE(earlier.contains(recipients[2], Qt::CaseInsensitive)) << filed.left(600).constData();
        }
        got = serverCopies(recipients);
        QStringList ids;
        for (const QString &r : recipients) {
            EXPECT_EQ(got["count"].toObject()[r.toLower()].toInt(), 1) << r.toStdString();
            for (const QJsonValue &v : got["ids"].toObject()[r.toLower()].toArray())
                ids << v.toString();
        }
        ids.removeDuplicates();
        EXPECT_EQ(ids.size(), 1) << ids.join(u' ').toStdString();
        EXPECT_FALSE(got["bcc"].toBool()) << "a copy went out with its Bcc line";
        EXPECT_TRUE(live(kept).empty());
        EXPECT_EQ(live(NodeSent).size(), 1u);
        EXPECT_TRUE(journals().isEmpty()) << journals().join(u' ').toStdString();
    }
}

// A kill while the library holds the connection file leaves that file behind (the next start removes it),
// but no password in it: neither the login nor the SMTP one can be read from what lies on the disk.
TEST_F(SendKill, KilledSendLeavesNoPasswordOnTheDisk)
{
    SERVERS_OR_SKIP();
    if (qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP();
    for (const char *mode : {"editor", "outbox"}) {
        SCOPED_TRACE(mode);
        const QStringList recipients = readers(QStringLiteral("pw") + QLatin1String(mode));
        if (QByteArray(mode) == "outbox")
            append(NodeOutbox, mail(recipients[0], recipients[2], "pw-outbox"));
        ASSERT_TRUE(runKilledChild(QString::fromLatin1(mode), QStringLiteral("send-before-mail"), recipients));
        // The child's temp files lie below this process's temp folder.
        int connectionFiles = 0;
        QDirIterator it(QDir::tempPath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QByteArray bytes = ServerTest::fileBytes(it.next());
            connectionFiles += bytes.contains("<SourceConnect>");
            EXPECT_FALSE(bytes.contains(srv->password.toUtf8())) << it.filePath().toStdString();
        }
        EXPECT_GE(connectionFiles, 1) << "the kill left no connection file: the check above saw nothing";
        EXPECT_EQ(serverCopies(recipients)["count"].toObject()[recipients[0].toLower()].toInt(), 0);
    }
}

// Killed before the server took it: the next start names the message, where it waits and that "Senden"
// reaches only those who did not get it; once it is sent, nothing is said any more.
TEST_F(SendKill, TheStartSaysWhatASendLeftUnsent)
{
    SERVERS_OR_SKIP();
    if (qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP();
    const QStringList recipients = readers(QStringLiteral("gesagt"));
    EXPECT_TRUE(UnsentMessagesText().isEmpty());
    ASSERT_TRUE(runKilledChild(QStringLiteral("editor"), QStringLiteral("send-before-mail"), recipients));
    forgetIndexes();
    SettleSendJournals();
    EXPECT_EQ(UnsentMessagesText(),
              QStringLiteral("\"Senden\" wurde gewählt, aber nicht alle Empfänger haben die Nachricht erhalten:\n"
                             "Die Nachricht \"Übergabe am Freitag\" wurde nicht gesendet; sie liegt unter \"Entwurf\".\n"
                             "\"Senden\" schickt eine solche Nachricht nur an die Empfänger, die sie noch nicht erhalten haben."));

    const std::vector<Live> drafts = live(NodeDrafts);
    ASSERT_EQ(drafts.size(), 1u);
    SendResultWindow editor;
    editor.open();
    TEditorStore s(editor.handle, window);
    editor.store = &s;
    TEditorFolder folder;
    const TEditorFill fill = FillForEdit(drafts[0].text, folder);
    ASSERT_TRUE(fill.ok);
    s.SetOrigin(MakeMailOrigin(OrdnerDataOf(NodeDrafts), drafts[0].position, 0), true);
    s.SetMessageId(fill.messageId);
    TMailDocument d = doc();
    d.to = fill.to;
    d.cc = fill.cc;
    d.bcc = fill.bcc;
    ASSERT_EQ(s.StartSend(d), TEditorStore::SendStart::Started);
    ASSERT_TRUE(waitScaled([&] { return !s.SendRunning() && EditorFilingRunning == 0; }, 60000,
                           QStringLiteral("the editor's second send")));
    editor.close();
    for (const QString &r : recipients)
        EXPECT_EQ(serverCopies(recipients)["count"].toObject()[r.toLower()].toInt(), 1) << r.toStdString();
    forgetIndexes();
    SettleSendJournals();
    EXPECT_TRUE(UnsentMessagesText().isEmpty());
}

// A journal goes with its message: a draft deleted after a send that reached nobody leaves no journal
// (with the addresses it was to go to) behind at the next start.
TEST_F(SendKill, JournalOfAMessageThatIsGoneIsRemovedAtTheStart)
{
    SERVERS_OR_SKIP();
    if (qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP();
    const QStringList recipients = readers(QStringLiteral("weg"));
    ASSERT_TRUE(runKilledChild(QStringLiteral("editor"), QStringLiteral("send-before-mail"), recipients));
    ASSERT_EQ(journals().size(), 1);
    EXPECT_TRUE(ServerTest::fileBytes(QDir(root).filePath(journals()[0])).contains(recipients[2].toLower().toUtf8()));
    const std::vector<Live> drafts = live(NodeDrafts);
    ASSERT_EQ(drafts.size(), 1u);
    forgetIndexes();
    SettleSendJournals();
    EXPECT_EQ(journals().size(), 1) << "the draft still holds the message";
    ASSERT_TRUE(DeleteMailRecord(MakeMailOrigin(OrdnerDataOf(NodeDrafts), drafts[0].position, 0), nullptr, 0));
    SettleSendJournals();
    EXPECT_TRUE(journals().isEmpty());
    EXPECT_EQ(serverCopies(recipients)["count"].toObject()[recipients[0].toLower()].toInt(), 0);
}

// Killed before QUIT, and at the next start "gesendete Mails" cannot take the copy: the draft stays, is not
// sent again, and the person is told where it is; the start after that files it.
TEST_F(SendKill, SentDraftThatCannotBeFiledAtTheStartStaysAndIsFiledLater)
{
    SERVERS_OR_SKIP();
    if (qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP();
    const QStringList recipients = readers(QStringLiteral("spaet"));
    ASSERT_TRUE(runKilledChild(QStringLiteral("editor"), QStringLiteral("send-before-quit"), recipients));
    ASSERT_TRUE(QDir().mkpath(GetFolderFilePath(NodeSent))) << "a folder where the folder file should be";
    forgetIndexes();
    services->clear();
    SettleSendJournals();
    const auto said = services->callsOf(QStringLiteral("msg"));
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said[0].text, QStringLiteral("Die Nachricht \"Übergabe am Freitag\" wurde versendet, konnte aber nicht unter "
                                           "\"gesendete Mails\" gespeichert werden.\nSie bleibt unter \"Entwurf\" und wird "
                                           "nicht noch einmal gesendet."));
    EXPECT_EQ(live(NodeDrafts).size(), 1u);
    EXPECT_EQ(journals().size(), 1);

    ASSERT_TRUE(QDir().rmdir(GetFolderFilePath(NodeSent)));
    forgetIndexes();
    SettleSendJournals();
    EXPECT_TRUE(live(NodeDrafts).empty());
    EXPECT_EQ(live(NodeSent).size(), 1u);
    EXPECT_TRUE(journals().isEmpty());
    for (const QString &r : recipients)
        EXPECT_EQ(serverCopies(recipients)["count"].toObject()[r.toLower()].toInt(), 1) << r.toStdString();
}

} // namespace
