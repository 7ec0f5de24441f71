// A send killed (SIGKILL) at each step of the SMTP conversation, from the outbox and from the editor,
// in a child process against the test SMTP server; then the next start settles what the kill left and
// the person sends again. Python counts, from what the server stored, the copies every recipient got:
// one each, never none and never two; the typed text is never lost; no send journal outlives its message.
#include "support/TestTime.h"
#include "ComposeFixtures.h"
#include "transport/CompanionFixture.h"

#include "message/compose/EditorStore.h"
#include "message/write/EditorFill.h"
#include "platform/Durability.h"
#include "store/MailIndex.h"
#include "transport/SendJournal.h"
#include "transport/SharpSMTPThread.h"
#include "transport/UnsentAtStart.h"

#include <QDirIterator>
#include <QHash>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace compose_fixtures;

namespace {

const char *const kChildVar = "TOLVAR_SENDKILL_CHILD";

// A text of about 1.6 MB with umlauts in every line: the message and its copies span several megabyte
// calls of each write.
QString largeText()
{
    QString text;
    for (int i = 0; text.size() < 1600 * 1024; ++i)
        text += QStringLiteral("Zeile %1: Grüße aus Köln, die Übergabe ist am Freitag um neun.\n").arg(i);
    return text;
}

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

    // An earlier "Speichern" of the message to `to`: the draft the send then replaces.
    bool saveEarlierDraft(const QString &to, const QString &text) const
    {
        TEditorStore first(0, 0);
        TMailDocument d = doc();
        d.to = to;
        d.plainText = text;
        d.html = QStringLiteral("<html><body><p>%1</p></body></html>").arg(text);
        return first.SaveToFolder(d, TStoreTarget::Drafts).ok;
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

    // Readers as the journal and the server's count name them.
    static QStringList lowerReaders(const QString &tag)
    {
        QStringList r = readers(tag);
        for (QString &a : r)
            a = a.toLower();
        return r;
    }

    // While it lives, the test SMTP server answers every message to the address so after its text (DROP:
    // stores it and hangs up without an answer).
    struct DataAnswer
    {
        QString file;
        void end() const { QFile::remove(file); }
        ~DataAnswer() { end(); }
    };
    std::unique_ptr<DataAnswer> serverAnswersData(const QString &address, const QByteArray &answer) const
    {
        auto a = std::make_unique<DataAnswer>();
        a->file = QFileInfo(srv->smtpStore).dir().filePath(QStringLiteral("smtp-refuse-data/")) + address;
        writeFile(a->file, answer + '\n');
        return a;
    }

    QStringList journals() const { return QDir(root).entryList({QStringLiteral("sendjournal-*.sdj")}, QDir::Files); }

    // "Senden" in a new editor to the readers given (To, Cc, Bcc in that order); waits for the send, its
    // filing and whatever else is asked.
    void sendFromNewEditor(const QStringList &r, const std::function<bool()> &alsoWaitFor = {})
    {
        SendResultWindow editor;
        editor.open();
        TEditorStore s(editor.handle, window);
        editor.store = &s;
        TMailDocument d = doc();
        d.to = r.value(0);
        d.cc = r.value(1);
        d.bcc = r.value(2);
        ASSERT_EQ(s.StartSend(d), TEditorStore::SendStart::Started);
        EXPECT_TRUE(waitScaled([&] { return !s.SendRunning() && EditorFilingRunning == 0 && (!alsoWaitFor || alsoWaitFor()); },
                               60000, QStringLiteral("the editor's send and its filing")));
        editor.close();
    }

    // Each reader has exactly one copy on the server.
    void expectOneCopyEach(const QStringList &r) const
    {
        const QJsonObject got = serverCopies(r)["count"].toObject();
        for (const QString &a : r)
            EXPECT_EQ(got[a.toLower()].toInt(), 1) << a.toStdString();
    }

    // "gesendete Mails" blocked by a folder where its file should be takes the copy again: the next start
    // files the draft once, and nothing is sent again.
    void expectFiledOnceTheFolderTakesIt(const QStringList &r)
    {
        ASSERT_TRUE(QDir().rmdir(GetFolderFilePath(NodeSent)));
        forgetIndexes();
        SettleSendJournals();
        EXPECT_TRUE(live(NodeDrafts).empty());
        EXPECT_EQ(live(NodeSent).size(), 1u);
        EXPECT_TRUE(journals().isEmpty());
        expectOneCopyEach(r);
    }

    // Empties the folders a send uses, as a new mail folder has them.
    void clearFolders()
    {
        forgetIndexes();
        FreeFolderIndex(OrdnerDataOf(NodeAblage));
        for (const char *name : {"Postausgang.*", "Entwurf.*", "gesendete Mails.*", "Ablage.*"})
            for (const QString &f : QDir(root).entryList({QString::fromUtf8(name)}, QDir::Files))
                QFile::remove(QDir(root).filePath(f));
    }

    // A message to a To, a Cc and a Bcc reader, with RFC 2047 words and 8-bit UTF-8.
    static QByteArray message(const QStringList &r, const QByteArray &id)
    {
        return "From: Anna <anna@tolvar.test>\r\nTo: =?UTF-8?Q?Bob_B=C3=A4cker?= <" + r[0].toUtf8() + ">\r\nCc: "
            + r[1].toUtf8() + "\r\nBcc: " + r[2].toUtf8() + "\r\nSubject: =?UTF-8?B?w5xiZXJnYWJl?=\r\nMessage-ID: <" + id
            + "@tolvar.test>\r\n\r\nGr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln\r\n";
    }

    // The addresses named in a header field of a stored message, as Python's email package reads the field.
    static QStringList addressesByPython(const QByteArray &text, const char *field)
    {
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import sys, re, email\n"
                                                       "m = email.message_from_bytes(sys.stdin.buffer.read())\n"
                                                       "v = ' '.join(str(x) for x in m.get_all(sys.argv[1], []))\n"
                                                       "print('\\n'.join(a.strip('<>') for a in re.split(r'[\\s,]+', v) if '@' in a))"),
                  QString::fromLatin1(field)});
        py.write(text);
        py.closeWriteChannel();
        EXPECT_TRUE(finishProcess(py, QStringLiteral("Python reading a header field"), 20000));
        return QString::fromUtf8(py.readAllStandardOutput()).toLower().split(u'\n', Qt::SkipEmptyParts);
    }

    // Sends a stored draft again as the editor does when it is opened from "Entwurf".
    void sendDraftFromEditor(const Live &r, bool encrypt = false)
    {
        SendResultWindow editor;
        editor.open();
        TEditorStore s(editor.handle, window);
        editor.store = &s;
        TEditorFolder folder;
        const TEditorFill fill = FillForEdit(r.text, folder);
        ASSERT_TRUE(fill.ok);
        s.SetOrigin(MakeMailOrigin(OrdnerDataOf(NodeDrafts), r.position, 0), true);
        s.SetMessageId(fill.messageId);
        TMailDocument d = doc();
        d.to = fill.to;
        d.cc = fill.cc;
        d.bcc = fill.bcc;
        d.encrypt = encrypt;
        ASSERT_EQ(s.StartSend(d), TEditorStore::SendStart::Started);
        ASSERT_TRUE(waitScaled([&] { return !s.SendRunning() && EditorFilingRunning == 0; }, 60000,
                               QStringLiteral("the editor's send")));
        editor.close();
    }

    // Runs the child on this mail folder, killed by the sending library at the step; true when it was.
    bool runKilledChild(const QString &mode, const QString &step, const QStringList &recipients, bool large = false)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (large)
            env.insert(QStringLiteral("TOLVAR_SENDKILL_LARGE"), QStringLiteral("1"));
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
    if (args[1] == QLatin1String("durable")) {
        // The outbox message, then an editor's message to the first reader; then the child ends. The
        // trace counts between two calls on a descriptor that is none (they sync nothing): the set-up
        // before and the end after are the test's and the program's, not the sends'.
        if (::fsync(-1) == 0)
            ADD_FAILURE() << "no descriptor -1 was expected";
        for (const Live &r : live(NodeOutbox))
            ASSERT_TRUE(SMIMESendStoredMessage(window, QStringLiteral("Versand"), r.text, r.position));
        waitForSends();
        sendFromNewEditor({args[2]});
        if (::fsync(-1) == 0) // the end of the sends: what the test's and the program's end write is theirs
            ADD_FAILURE() << "no descriptor -1 was expected";
        return;
    }
    if (args[1] == QLatin1String("outbox")) {
        for (const Live &r : live(NodeOutbox))
            ASSERT_TRUE(SMIMESendStoredMessage(window, QStringLiteral("Versand"), r.text, r.position));
        waitForSends();
    } else {
        SendResultWindow editor;
        editor.open();
        TEditorStore s(editor.handle, window);
        editor.store = &s;
        if (args[1] == QLatin1String("redraft")) {
            // The draft stored before, opened again and sent with a new text.
            const std::vector<Live> drafts = live(NodeDrafts);
            ASSERT_EQ(drafts.size(), 1u);
            TEditorFolder folder;
            const TEditorFill fill = FillForEdit(drafts[0].text, folder);
            ASSERT_TRUE(fill.ok);
            s.SetOrigin(MakeMailOrigin(OrdnerDataOf(NodeDrafts), drafts[0].position, 0), true);
            s.SetMessageId(fill.messageId);
        }
        TMailDocument d = doc();
        if (qEnvironmentVariableIsSet("TOLVAR_SENDKILL_LARGE")) {
            d.plainText = largeText();
            d.html = QStringLiteral("<html><body><pre>%1</pre></body></html>").arg(d.plainText.toHtmlEscaped());
        }
        d.to = QStringLiteral("Bob Bäcker <%1>").arg(args[2]);
        d.cc = args[3];
        d.bcc = args[4];
        d.encrypt = args[1] == QLatin1String("encrypted");
        ASSERT_EQ(s.StartSend(d), TEditorStore::SendStart::Started);
        waitScaled([&] { return !s.SendRunning() && EditorFilingRunning == 0; }, 60000);
        editor.close();
    }
    // The kills between write calls are tried one after the other until one comes after the last call.
    if (!qgetenv("TOLVAR_KILL_AT").startsWith("write-call-"))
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
        // Killed once the sent copy is in "gesendete Mails" and before that folder is synced: the start
        // does not file it a second time.
        {"outbox", "sent-appended", true}, {"editor", "sent-appended", true},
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
        ASSERT_EQ(live(NodeSent).size(), 1u);
        EXPECT_TRUE(journals().isEmpty()) << journals().join(u' ').toStdString();
        // The filed copy keeps the 8-bit text byte for byte.
        if (mode != QLatin1String("encrypted") && !partly) {
            EXPECT_TRUE(live(NodeSent)[0].text.contains("Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln")
                        || readWithPython(live(NodeSent)[0].text)["texts"].toArray().at(0).toObject()["text"].toString().contains(
                            QStringLiteral("Grüße aus Köln")))
                << live(NodeSent)[0].text.toStdString();
        }
    }
}

// Killed while the editor's send stores its draft: once its journal is written (nothing stored yet, with
// and without an earlier "Speichern"), once the new copy is appended (the previous one still there) and
// once the previous one went. As the kill leaves it, "Entwurf" holds the old text or the new one, each
// copy whole as Python reads it; nothing reached the server. The next start keeps one draft, the newest
// stored, and names the "Senden" the kill cut short, also the one whose text was never stored (with its
// readers, and that what lies in "Entwurf" is the earlier text); sent again from that draft, the message
// reaches each reader once.
TEST_F(SendKill, KilledWhileTheDraftIsStoredLeavesWholeDrafts)
{
    SERVERS_OR_SKIP();
    if (qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP();
    const QString oldText = QStringLiteral("Alte Fassung für Jürgen");
    const QString newText = doc().plainText;
    const auto textsOf = [](const std::vector<Live> &drafts) {
        QStringList texts;
        for (const Live &d : drafts) {
            const QJsonArray parts = readWithPython(d.text)["texts"].toArray();
            EXPECT_EQ(parts.size(), 2) << d.text.toStdString();
            texts << parts.at(0).toObject()["text"].toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed();
        }
        return texts;
    };
    const QString head = QStringLiteral("\"Senden\" wurde gewählt, aber nicht alle Empfänger haben die Nachricht erhalten:\n");
    const struct
    {
        const char *step;
        QStringList left, settled; // the drafts' texts as the kill left them and after the start
        bool savedBefore = true;   // "Speichern" before the "Senden"
    } cases[] = {
        {"journal-written", {oldText}, {oldText}},
        {"journal-written", {}, {}, false},
        {"draft-appended", {oldText, newText}, {newText}},
        {"draft-stored", {newText}, {newText}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.step) + (c.savedBefore ? " after Speichern" : ""));
        clearFolders();
        const QStringList r = readers(QString::fromLatin1(c.step).remove(u'-') + (c.savedBefore ? QString() : QStringLiteral("neu")));
        if (c.savedBefore) {
            ASSERT_TRUE(saveEarlierDraft(r[0], oldText));
        }
        forgetIndexes();
        ASSERT_TRUE(runKilledChild(c.savedBefore ? QStringLiteral("redraft") : QStringLiteral("editor"), QString::fromLatin1(c.step), r))
            << "the child was not killed";
        forgetIndexes();
        EXPECT_EQ(textsOf(live(NodeDrafts)), c.left);
        const QJsonObject copies = serverCopies(r);
        for (const QString &a : r)
            EXPECT_EQ(copies["count"][a.toLower()].toInt(), 0) << a.toStdString();

        // The next start.
        SettleSendJournals();
        forgetIndexes();
        const std::vector<Live> drafts = live(NodeDrafts);
        EXPECT_EQ(textsOf(drafts), c.settled);
        const bool stored = c.settled.contains(newText);
        // The readers as the journal lists them: the draft's Bcc, To and Cc fields in their order.
        const QStringList listed = {r[2].toLower(), r[0].toLower(), r[1].toLower()};
        const QString cutShort = QStringLiteral("Ein \"Senden\" an %1 wurde unterbrochen, bevor die Nachricht gespeichert war; sie "
                                                "wurde nicht gesendet.")
                                     .arg(listed.join(QStringLiteral(", ")));
        EXPECT_EQ(UnsentMessagesText(),
                  stored ? head + QStringLiteral("Die Nachricht \"Übergabe am Freitag\" wurde nicht gesendet; sie liegt unter "
                                                 "\"Entwurf\".\n\"Senden\" schickt eine solche Nachricht nur an die Empfänger, "
                                                 "die sie noch nicht erhalten haben.")
                  : c.savedBefore ? head + cutShort
                          + QStringLiteral(" Unter \"Entwurf\" liegt nur ihre frühere Fassung; der zuletzt geschriebene Text ist "
                                           "verloren.")
                                  : head + cutShort);
        EXPECT_EQ(journals().size(), stored ? 1 : 0) << journals().join(u' ').toStdString();
        // Said once: the next start has nothing to say.
        forgetIndexes();
        SettleSendJournals();
        EXPECT_EQ(UnsentMessagesText().isEmpty(), !stored);
        if (!c.savedBefore) {
            EXPECT_TRUE(live(NodeDrafts).empty());
            continue;
        }

        ASSERT_FALSE(drafts.empty());
        sendDraftFromEditor(drafts.back());
        const QJsonObject after = serverCopies(r);
        for (const QString &a : r)
            EXPECT_EQ(after["count"][a.toLower()].toInt(), stored || a == r[0] ? 1 : 0) << a.toStdString();
        EXPECT_TRUE(live(NodeDrafts).empty());
        EXPECT_TRUE(journals().isEmpty()) << journals().join(u' ').toStdString();
    }
}

// An editor's send of a message of several megabytes over a stored draft, killed between each two
// megabyte calls of its writes (the new draft, the filed copy) one kill point after the other. As the
// kill leaves it, every draft and filed copy Python reads is whole (the old text or the whole new one)
// and no reader has a copy twice; the next start and a send again from the draft that is left bring the
// message to each reader once, with one whole copy in "gesendete Mails".
TEST_F(SendKill, KilledBetweenTheMegabytesOfALargeSendsWrites)
{
    SERVERS_OR_SKIP();
    if (qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP();
    const QString oldText = QStringLiteral("Alte Fassung für Jürgen");
    const QString newText = largeText().trimmed();
    const auto textOf = [](const QByteArray &message) {
        const QJsonArray parts = readWithPython(message)["texts"].toArray();
        return parts.at(0).toObject()["text"].toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed();
    };
    int step = 1;
    for (; step < 60; ++step) {
        SCOPED_TRACE("killed before the continuing write call " + std::to_string(step));
        clearFolders();
        const QStringList r = readers(QStringLiteral("gross%1").arg(step));
        ASSERT_TRUE(saveEarlierDraft(r[0], oldText));
        forgetIndexes();
        const bool killed = runKilledChild(QStringLiteral("redraft"), QStringLiteral("write-call-%1").arg(step), r, true);
        forgetIndexes();
        for (const Live &d : live(NodeDrafts)) {
            const QString t = textOf(d.text);
            EXPECT_TRUE(t == oldText || t == newText) << "a draft of " << d.text.size() << " bytes is not whole";
        }
        for (const Live &c : live(NodeSent))
            EXPECT_EQ(textOf(c.text), newText) << "a filed copy of " << c.text.size() << " bytes is not whole";
        QJsonObject got = serverCopies(r)["count"].toObject();
        for (const QString &a : r)
            EXPECT_LE(got[a.toLower()].toInt(), 1) << a.toStdString();
        if (!killed) { // the send made fewer calls: every point between them was taken
            EXPECT_TRUE(live(NodeDrafts).empty());
            EXPECT_EQ(live(NodeSent).size(), 1u);
            expectOneCopyEach(r);
            break;
        }

        // The next start, and the person sends again what "Entwurf" holds.
        SettleSendJournals();
        forgetIndexes();
        const std::vector<Live> drafts = live(NodeDrafts);
        ASSERT_LE(drafts.size(), 1u);
        const bool sent = got[r[0].toLower()].toInt() == 1;
        if (sent) {
            EXPECT_TRUE(drafts.empty());
        } else {
            ASSERT_EQ(drafts.size(), 1u);
            sendDraftFromEditor(drafts[0]);
            forgetIndexes();
        }
        got = serverCopies(r)["count"].toObject();
        for (const QString &a : r)
            EXPECT_LE(got[a.toLower()].toInt(), 1) << a.toStdString();
        EXPECT_EQ(got[r[0].toLower()].toInt(), 1);
        EXPECT_TRUE(live(NodeDrafts).empty());
        ASSERT_EQ(live(NodeSent).size(), 1u);
        const QString filed = textOf(live(NodeSent)[0].text);
        // The large text the child sent, or the text this send of the draft left by the kill carried.
        EXPECT_TRUE(filed == newText || filed == doc().plainText) << "the filed copy is not whole";
        EXPECT_TRUE(journals().isEmpty()) << journals().join(u' ').toStdString();
    }
    EXPECT_GE(step, 4) << "fewer kill points than megabytes written";
}

// A journal that is damaged, names others or is no regular file of the mail folder: a recipient counts as
// served only by a whole line naming them. The start files nothing as sent and reports what it could
// not read; the send then reaches every recipient not served, once, and writes nothing outside.
TEST_F(SendKill, OnlyWholeLinesOfARegularJournalServeARecipient)
{
    SERVERS_OR_SKIP();
    if (qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP();
    const QString outside = dir.filePath(QStringLiteral("anderswo"));
    ASSERT_TRUE(QDir().mkpath(outside));
    enum Kind { Bytes, LinkToFile, HardLink, LinkToMissing, LinkToZero, LinkToFifo, FifoAtStart, FifoAtSend };
    const auto line = [](const char *mark, const QString &address) { return QByteArray(mark) + address.toUtf8() + '\n'; };
    const struct
    {
        const char *name;
        Kind kind;
        std::function<QByteArray(const QStringList &)> bytes;
        std::array<bool, 3> served;
        bool reported;
    } cases[] = {
        {"NUL bytes after a power cut", Bytes, [](const QStringList &) { return QByteArray(4096, '\0'); }, {}, true},
        {"524,000 lines of garbage", Bytes, [](const QStringList &) { return QByteArray("#\n").repeated(524000); }, {}, true},
        {"a torn last line", Bytes, [&](const QStringList &r) { return line("+ ", r[0]) + "-"; }, {true, false, false}, true},
        {"an address cut short", Bytes, [&](const QStringList &r) { return line("+ ", r[0]) + line("+ ", r[1]).chopped(4); },
         {true, false, false}, true},
        {"a stranger's address", Bytes, [&](const QStringList &) { return line("+ ", QStringLiteral("fremd@elsewhere.test")); },
         {}, false},
        {"the older form", Bytes, [&](const QStringList &r) { return line("", r[0].toUpper()); }, {true, false, false}, false},
        {"one copy's marks cut by a kill", Bytes,
         [&](const QStringList &r) { return line("+ ", r[0]) + line("- ", r[1]) + line("- ", r[2]); }, {true, false, false}, false},
        {"a reader added since", Bytes, [&](const QStringList &r) { return line("+ ", r[0]) + line("+ ", r[1]); },
         {true, true, false}, false},
        {"a link to a file elsewhere", LinkToFile,
         [&](const QStringList &r) { return line("+ ", r[0]) + line("+ ", r[1]) + line("+ ", r[2]); }, {}, true},
        {"a second name of a file elsewhere", HardLink,
         [&](const QStringList &r) { return line("- ", r[0]) + line("- ", r[1]) + line("- ", r[2]); }, {}, true},
        {"a link to a missing file", LinkToMissing, {}, {}, true},
        {"a link to /dev/zero", LinkToZero, {}, {}, true},
        {"a link to a FIFO", LinkToFifo, {}, {}, true},
        {"a FIFO at the start", FifoAtStart, {}, {}, true},
        {"a FIFO at the send", FifoAtSend, {}, {}, true},
    };
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        clearFolders();
        const QStringList r = readers(QStringLiteral("j%1").arg(round));
        const QByteArray text = message(r, "journal" + QByteArray::number(round));
        append(NodeOutbox, text);
        const QString journal = SendJournalPath(root, text);
        ASSERT_FALSE(journal.isEmpty());
        const QString target = outside + QStringLiteral("/ziel%1").arg(round);
        const QByteArray targetBytes = c.bytes ? c.bytes(r) : QByteArray();
        switch (c.kind) {
        case Bytes:
            writeFile(journal, targetBytes);
            break;
        case LinkToFile:
            writeFile(target, targetBytes);
            ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
            ASSERT_TRUE(QFile::link(target, journal));
            break;
        case HardLink:
            writeFile(target, targetBytes);
            ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
            ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(journal).constData()), 0);
            break;
        case LinkToMissing:
            ASSERT_TRUE(QFile::link(target, journal));
            break;
        case LinkToZero:
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), journal));
            break;
        case LinkToFifo:
            ASSERT_EQ(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
            ASSERT_TRUE(QFile::link(target, journal));
            break;
        case FifoAtStart:
            ASSERT_EQ(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0);
            break;
        case FifoAtSend:
            break;
        }
        services->clear();
        forgetIndexes();
        SettleSendJournals();
        ASSERT_EQ(live(NodeOutbox).size(), 1u) << "filed as sent at the start";
        EXPECT_TRUE(live(NodeSent).empty());
        if (c.kind == FifoAtSend) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0);
        }

        const Live stored = live(NodeOutbox)[0];
        EXPECT_TRUE(SMIMESendStoredMessage(window, QStringLiteral("Versand"), stored.text, stored.position));
        waitForSends();
        EXPECT_EQ(!services->callsOf(QStringLiteral("msg")).isEmpty(), c.reported);
        const QJsonObject got = serverCopies(r)["count"].toObject();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(got[r[i].toLower()].toInt(), c.served[size_t(i)] ? 0 : 1) << r[i].toStdString();
        EXPECT_TRUE(live(NodeOutbox).empty());
        ASSERT_EQ(live(NodeSent).size(), 1u);
        EXPECT_TRUE(journals().isEmpty()) << journals().join(u' ').toStdString();
        // The filed copy names whom the earlier send reached, apart from whom this one reached.
        if (c.served[0] && c.served[1]) {
            const QStringList said = addressesByPython(live(NodeSent)[0].text, "X-TOLVAR-DELIVERED-EARLIER-TO");
            EXPECT_TRUE(said.contains(r[0].toLower()) && said.contains(r[1].toLower()))
                << said.join(u' ').toStdString();
        }
        // Nothing outside the mail folder was written, replaced or made.
        if (c.kind == LinkToFile || c.kind == HardLink) {
            EXPECT_EQ(ServerTest::fileBytes(target), targetBytes);
            struct stat st = {};
            ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, 0604u);
        }
        if (c.kind == LinkToMissing) {
            EXPECT_FALSE(QFileInfo::exists(target));
        }
    }
}

// An editor sent again with a reader added, the journal marking the earlier readers served (as after
// "Fehler: 12", when the sent copy could not be stored): only the new reader gets it.
TEST_F(SendKill, EditorSentAgainWithAReaderAddedReachesOnlyThatReader)
{
    SERVERS_OR_SKIP();
    if (qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP();
    clearFolders();
    const QStringList r = readers(QStringLiteral("neu"));
    const QByteArray text = message(r, "dazu");
    writeFile(SendJournalPath(root, text), "+ " + r[0].toLower().toUtf8() + "\n+ " + r[1].toLower().toUtf8() + "\n");
    append(NodeDrafts, text);
    sendDraftFromEditor(live(NodeDrafts)[0]);
    const QJsonObject got = serverCopies(r)["count"].toObject();
    EXPECT_EQ(got[r[0].toLower()].toInt(), 0);
    EXPECT_EQ(got[r[1].toLower()].toInt(), 0);
    EXPECT_EQ(got[r[2].toLower()].toInt(), 1);
    EXPECT_TRUE(live(NodeDrafts).empty());
    ASSERT_EQ(live(NodeSent).size(), 1u);
    EXPECT_TRUE(journals().isEmpty());
}

// A partly sent draft moved to "Ablage" keeps its journal over a start; brought back and sent, it reaches
// only the reader it had not reached.
TEST_F(SendKill, JournalOfADraftInAnotherFolderOutlivesTheStart)
{
    SERVERS_OR_SKIP();
    if (qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP();
    clearFolders();
    const QStringList r = readers(QStringLiteral("ablage"));
    const QByteArray text = message(r, "abgelegt");
    writeFile(SendJournalPath(root, text), "+ " + r[0].toLower().toUtf8() + "\n+ " + r[1].toLower().toUtf8() + "\n- "
                                               + r[2].toLower().toUtf8() + "\n");
    const qint32 moved = append(NodeAblage, text);
    forgetIndexes();
    FreeFolderIndex(OrdnerDataOf(NodeAblage));
    SettleSendJournals();
    ASSERT_EQ(journals().size(), 1) << "the message is still in a local folder";

    ASSERT_TRUE(DeleteMailRecord(MakeMailOrigin(OrdnerDataOf(NodeAblage), moved, 0), nullptr, 0));
    append(NodeDrafts, text);
    forgetIndexes();
    SettleSendJournals();
    ASSERT_EQ(journals().size(), 1);
    sendDraftFromEditor(live(NodeDrafts)[0]);
    const QJsonObject got = serverCopies(r)["count"].toObject();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(got[r[i].toLower()].toInt(), i == 2 ? 1 : 0) << r[i].toStdString();
    EXPECT_TRUE(journals().isEmpty());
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
    sendDraftFromEditor(drafts[0]);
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
    // Every reader got it: it is named once, as sent, and not again as sent in part.
    EXPECT_TRUE(UnsentMessagesText().isEmpty()) << UnsentMessagesText().toStdString();
    expectFiledOnceTheFolderTakesIt(recipients);
}

// Killed once a copy's text went to the server and before its answer (inside DATA): the server may have
// taken it, and SMTP cannot say. The start says so for those readers, names the readers whose copy was
// never begun (encrypted with Bcc: the Bcc reader's copy comes second) as not served, and "Senden" then
// reaches each reader, those named as perhaps served at most a second time.
TEST_F(SendKill, KilledInsideDataSaysWhoMayAlreadyHaveIt)
{
    SERVERS_OR_SKIP();
    if (qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP();
    for (const char *mode : {"editor", "encrypted"}) {
        SCOPED_TRACE(mode);
        const bool encrypted = QByteArray(mode) == "encrypted";
        clearFolders();
        QStringList r = readers(QStringLiteral("data") + QLatin1String(mode));
        for (QString &a : r)
            a = a.toLower();
        if (encrypted) {
            makePki(r);
            ASSERT_FALSE(HasFatalFailure());
        }
        ASSERT_TRUE(runKilledChild(QString::fromLatin1(mode), QStringLiteral("send-in-data"), r)) << "the child was not killed";
        forgetIndexes();
        SettleSendJournals();
        // In the order of the draft's header, which the editor starts with its Bcc field.
        const QStringList unsure = encrypted ? r.mid(0, 2) : QStringList{r[2], r[0], r[1]};
        EXPECT_EQ(UnsentMessagesText().toStdString(),
                  QStringLiteral("\"Senden\" wurde gewählt, aber nicht alle Empfänger haben die Nachricht erhalten:\n"
                                 "Die Nachricht \"Übergabe am Freitag\" war für %1 schon ganz beim Server, als das Programm "
                                 "endete; ob er sie angenommen hat, ist nicht bekannt. Diese Empfänger haben sie vielleicht "
                                 "schon, und \"Senden\" kann sie ein zweites Mal erreichen.%2 Sie liegt unter \"Entwurf\".\n"
                                 "\"Senden\" schickt eine solche Nachricht nur an die Empfänger, die sie noch nicht erhalten "
                                 "haben.")
                      .arg(unsure.join(QStringLiteral(", ")),
                           encrypted ? QStringLiteral(" Nicht gesendet wurde sie an: %1.").arg(r[2]) : QString())
                      .toStdString());
        const QJsonObject before = serverCopies(r)["count"].toObject();
        for (const QString &a : r)
            EXPECT_LE(before[a].toInt(), unsure.contains(a) ? 1 : 0) << a.toStdString();

        const std::vector<Live> drafts = live(NodeDrafts);
        ASSERT_EQ(drafts.size(), 1u);
        sendDraftFromEditor(drafts[0], encrypted);
        const QJsonObject after = serverCopies(r)["count"].toObject();
        for (const QString &a : r) {
            EXPECT_GE(after[a].toInt(), 1) << a.toStdString();
            EXPECT_LE(after[a].toInt(), unsure.contains(a) ? 2 : 1) << a.toStdString();
        }
        EXPECT_TRUE(live(NodeDrafts).empty());
        EXPECT_EQ(live(NodeSent).size(), 1u);
        EXPECT_TRUE(journals().isEmpty()) << journals().join(u' ').toStdString();
    }
}

// Killed inside DATA, then sent again while the server refuses the text (451 after the final dot): that
// refusal says nothing about the copy of the try before, so the next start still names those readers as
// perhaps served, as the server's store shows they are, and never as not sent.
TEST_F(SendKill, ARefusedTryKeepsWhoMayAlreadyHaveIt)
{
    SERVERS_OR_SKIP();
    if (qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP();
    clearFolders();
    const QStringList r = lowerReaders(QStringLiteral("abgewiesen"));
    append(NodeOutbox, message(r, "abgewiesen"));
    ASSERT_TRUE(runKilledChild(QStringLiteral("outbox"), QStringLiteral("send-in-data"), r)) << "the child was not killed";
    forgetIndexes();
    SettleSendJournals();
    const QString maybe = QStringLiteral("\"Senden\" wurde gewählt, aber nicht alle Empfänger haben die Nachricht erhalten:\n"
                                         "Die Nachricht \"Übergabe\" war für %1 schon ganz beim Server, als das Programm "
                                         "endete; ob er sie angenommen hat, ist nicht bekannt. Diese Empfänger haben sie "
                                         "vielleicht schon, und \"Senden\" kann sie ein zweites Mal erreichen. Sie liegt "
                                         "unter \"Postausgang\".\n\"Senden\" schickt eine solche Nachricht nur an die "
                                         "Empfänger, die sie noch nicht erhalten haben.")
                              .arg(r.join(QStringLiteral(", ")));
    ASSERT_EQ(UnsentMessagesText().toStdString(), maybe.toStdString());

    // The server refuses the text of the second try.
    const auto refusing = serverAnswersData(r[0], "451 4.3.0 Bitte spaeter noch einmal");
    const QJsonObject before = serverCopies(r)["count"].toObject();
    ASSERT_EQ(live(NodeOutbox).size(), 1u);
    errors.clear();
    ASSERT_TRUE(SMIMESendStoredMessage(window, QStringLiteral("Versand"), live(NodeOutbox)[0].text, live(NodeOutbox)[0].position));
    waitForSends();
    EXPECT_EQ(serverCopies(r)["count"].toObject(), before) << "the refused try stored a copy";
    // Among the messages of a run, the box names this one and where it waits.
    EXPECT_EQ(errors.join(u'|').toStdString(),
              QStringLiteral("Ob die Nachricht \"Übergabe\" gesendet wurde, ist nicht sicher.\nVielleicht schon erhalten haben "
                             "sie: %1. Der Text war ganz beim Server, dessen Antwort nicht kam; ob er ihn angenommen hat, ist "
                             "nicht bekannt, und \"Senden\" kann sie ein zweites Mal erreichen.\nDer SMTP-Server meldet einen "
                             "Fehler. Antwort des Servers: \"451 4.3.0 Bitte spaeter noch einmal\"\nSie bleibt im Postausgang.")
                  .arg(r.join(QStringLiteral(", ")))
                  .toStdString());
    refusing->end();

    forgetIndexes();
    SettleSendJournals();
    EXPECT_EQ(UnsentMessagesText().toStdString(), maybe.toStdString());
    // What the start says of them is what the server holds: each has the copy of the first try, or may.
    for (const QString &a : r)
        EXPECT_LE(before[a].toInt(), 1) << a.toStdString();

    ASSERT_TRUE(SMIMESendStoredMessage(window, QStringLiteral("Versand"), live(NodeOutbox)[0].text, live(NodeOutbox)[0].position));
    waitForSends();
    const QJsonObject after = serverCopies(r)["count"].toObject();
    for (const QString &a : r) {
        EXPECT_GE(after[a].toInt(), 1) << a.toStdString();
        EXPECT_LE(after[a].toInt(), 2) << a.toStdString();
    }
    EXPECT_TRUE(live(NodeOutbox).empty());
    EXPECT_TRUE(journals().isEmpty()) << journals().join(u' ').toStdString();
}

// The server stores the message and hangs up before its answer: the run's box does not say the message was
// not sent (the readers have it, as the server's store shows) but that they may have it, and so does the
// next start.
TEST_F(SendKill, AnUnansweredCopyIsSaidAsPerhapsSentWhileTheProgramRuns)
{
    SERVERS_OR_SKIP();
    if (qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP();
    clearFolders();
    const QStringList r = lowerReaders(QStringLiteral("aufgelegt"));
    append(NodeOutbox, message(r, "aufgelegt." + QByteArray::number(QCoreApplication::applicationPid())));
    const auto refusing = serverAnswersData(r[0], "DROP");
    errors.clear();
    ASSERT_TRUE(SMIMESendStoredMessage(window, QStringLiteral("Versand"), live(NodeOutbox)[0].text, live(NodeOutbox)[0].position));
    waitForSends();
    expectOneCopyEach(r);
    ASSERT_EQ(errors.size(), 1);
    const QString list = r.join(QStringLiteral(", "));
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Ob die Nachricht \"Übergabe\" gesendet wurde, ist nicht sicher.\n"
                                                    "Vielleicht schon erhalten haben sie: %1. Der Text war ganz beim Server, "
                                                    "dessen Antwort nicht kam;").arg(list)))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral("\nSie bleibt im Postausgang."))) << errors[0].toStdString();
    refusing->end();

    forgetIndexes();
    SettleSendJournals();
    EXPECT_NE(UnsentMessagesText().indexOf(QStringLiteral("Die Nachricht \"Übergabe\" war für %1 schon ganz beim Server").arg(list)), -1)
        << UnsentMessagesText().toStdString();
    ASSERT_EQ(live(NodeOutbox).size(), 1u);
}

// Encrypted with a Bcc reader: killed inside DATA of the first copy (To and Cc), then sent again while the
// server refuses that copy's text and takes the Bcc reader's. The box says who got it now and that the To
// and Cc readers may have the earlier try's copy, as the server's store shows, never that they did not get it.
TEST_F(SendKill, APartRefusedAfterAnUnansweredTryIsSaidAsPerhapsReceived)
{
    SERVERS_OR_SKIP();
    if (qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP();
    clearFolders();
    const QStringList r = lowerReaders(QStringLiteral("teilweise"));
    makePki(r);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(runKilledChild(QStringLiteral("encrypted"), QStringLiteral("send-in-data"), r)) << "the child was not killed";
    forgetIndexes();
    SettleSendJournals();
    const QJsonObject before = serverCopies(r)["count"].toObject();
    EXPECT_EQ(before[r[2]].toInt(), 0);

    const auto refusing = serverAnswersData(r[0], "451 4.3.0 Bitte spaeter noch einmal");
    const std::vector<Live> drafts = live(NodeDrafts);
    ASSERT_EQ(drafts.size(), 1u);
    services->clear();
    sendDraftFromEditor(drafts[0], true);
    const QJsonObject after = serverCopies(r)["count"].toObject();
    EXPECT_EQ(after[r[0]].toInt(), before[r[0]].toInt());
    EXPECT_EQ(after[r[1]].toInt(), before[r[1]].toInt());
    EXPECT_EQ(after[r[2]].toInt(), 1);
    const auto said = services->callsOf(QStringLiteral("msg"));
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said[0].text.toStdString(),
              QStringLiteral("Fehler: 12 Die Nachricht wurde nicht an alle Empfänger gesendet.\nErhalten haben sie: %1\n"
                             "Vielleicht schon erhalten haben sie: %2, %3. Der Text war ganz beim Server, dessen Antwort nicht "
                             "kam; ob er ihn angenommen hat, ist nicht bekannt, und \"Senden\" kann sie ein zweites Mal "
                             "erreichen.\n"
                             "Der SMTP-Server meldet einen Fehler. Antwort des Servers: \"451 4.3.0 Bitte spaeter noch einmal\"\n"
                             "Eine Kopie mit diesen Angaben liegt in \"gesendete Mails\". Ein erneutes Senden geht nur an die "
                             "Empfänger, die sie noch nicht erhalten haben.")
                  .arg(r[2], r[0], r[1])
                  .toStdString());
    // The next start says the same of them.
    forgetIndexes();
    SettleSendJournals();
    EXPECT_NE(UnsentMessagesText().indexOf(QStringLiteral("war für %1, %2 schon ganz beim Server").arg(r[0], r[1])), -1)
        << UnsentMessagesText().toStdString();
}

// "Alle senden" killed while its first message is on its way: the next start names every message the run
// left unsent in the outbox, not only one the library had begun, and nobody has a copy of those.
TEST_F(SendKill, AKilledOutboxRunNamesEveryMessageItLeft)
{
    SERVERS_OR_SKIP();
    if (qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP();
    clearFolders();
    std::vector<QStringList> r;
    QStringList all;
    for (int i = 0; i < 3; ++i) {
        r.push_back(readers(QStringLiteral("alle%1").arg(i)));
        all += r.back();
        append(NodeOutbox, "From: Anna <anna@tolvar.test>\r\nTo: " + r.back()[0].toUtf8() + "\r\nCc: " + r.back()[1].toUtf8()
                               + "\r\nBcc: " + r.back()[2].toUtf8() + "\r\nSubject: =?ISO-8859-1?Q?Anlage_f=FCr_" + QByteArray::number(i)
                               + "?=\r\nMessage-ID: <alle" + QByteArray::number(i) + '.'
                               + QByteArray::number(QCoreApplication::applicationPid()) + "@tolvar.test>\r\n\r\nText\r\n");
    }
    ASSERT_TRUE(runKilledChild(QStringLiteral("outbox"), QStringLiteral("send-copy-taken"), r[0])) << "the child was not killed";
    const QJsonObject got = serverCopies(all)["count"].toObject();
    QStringList left;
    for (int i = 0; i < 3; ++i) {
        int copies = 0;
        for (const QString &a : r[size_t(i)])
            copies += got[a.toLower()].toInt();
        EXPECT_TRUE(copies == 0 || copies == 3) << i;
        if (copies == 0)
            left << QStringLiteral("Die Nachricht \"Anlage für %1\" wurde nicht gesendet; sie liegt unter \"Postausgang\".").arg(i);
    }
    ASSERT_EQ(left.size(), 2) << "the kill was to come in the run's first message";

    forgetIndexes();
    SettleSendJournals();
    EXPECT_EQ(live(NodeOutbox).size(), 2u);
    EXPECT_EQ(live(NodeSent).size(), 1u);
    EXPECT_EQ(UnsentMessagesText().toStdString(),
              (QStringLiteral("\"Senden\" wurde gewählt, aber nicht alle Empfänger haben die Nachricht erhalten:\n")
               + left.join(u'\n')
               + QStringLiteral("\n\"Senden\" schickt eine solche Nachricht nur an die Empfänger, die sie noch nicht erhalten haben."))
                  .toStdString());

    for (const Live &l : live(NodeOutbox)) {
        ASSERT_TRUE(SMIMESendStoredMessage(window, QStringLiteral("Versand"), l.text, l.position));
        waitForSends();
    }
    expectOneCopyEach(all);
    EXPECT_TRUE(live(NodeOutbox).empty());
    EXPECT_TRUE(journals().isEmpty()) << journals().join(u' ').toStdString();
}

// Sent to every reader while "gesendete Mails" cannot take the copy: the person is told in a box that it
// went to everyone, where it stays and that it does not go again; the start names it once, as sent, and
// files it once the folder can take it.
TEST_F(SendKill, SentCopyThatCannotBeFiledIsSaidInABox)
{
    SERVERS_OR_SKIP();
    if (qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP();
    clearFolders();
    const QStringList r = readers(QStringLiteral("kasten"));
    ASSERT_TRUE(QDir().mkpath(GetFolderFilePath(NodeSent))) << "a folder where the folder file should be";
    services->clear();
    sendFromNewEditor(r, [&] { return !services->callsOf(QStringLiteral("msg")).isEmpty(); });
    const auto said = services->callsOf(QStringLiteral("msg"));
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said[0].text, QStringLiteral("Die Nachricht wurde an alle Empfänger gesendet, konnte aber nicht unter \"gesendete "
                                           "Mails\" gespeichert werden.\nSie bleibt unter \"Entwurf\" und wird nicht noch "
                                           "einmal gesendet."));
    EXPECT_EQ(live(NodeDrafts).size(), 1u);
    expectOneCopyEach(r);

    forgetIndexes();
    SettleSendJournals();
    EXPECT_TRUE(UnsentMessagesText().isEmpty()) << UnsentMessagesText().toStdString();
    expectFiledOnceTheFolderTakesIt(r);
}

// An editor closed while its send runs hears no reply from the library: the program files the message
// while it runs (not at the next start), once, and nothing is left in "Entwurf".
TEST_F(SendKill, MessageOfAnEditorClosedDuringItsSendIsFiledWhileTheProgramRuns)
{
    SERVERS_OR_SKIP();
    if (qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP();
    clearFolders();
    const QStringList r = readers(QStringLiteral("zu"));
    {
        SendResultWindow editor;
        editor.open();
        auto s = std::make_unique<TEditorStore>(editor.handle, window);
        editor.store = s.get();
        TMailDocument d = doc();
        d.to = r[0];
        d.cc = r[1];
        d.bcc = r[2];
        ASSERT_EQ(s->StartSend(d), TEditorStore::SendStart::Started);
        // Closed at once: the window and its store are gone before the library answers.
        editor.close();
        editor.store = nullptr;
        s.reset();
    }
    ASSERT_TRUE(waitScaled([&] { return SharpSMTPThreadRunning.load() == 0 && live(NodeDrafts).empty() && live(NodeSent).size() == 1; },
                           60000, QStringLiteral("the closed editor's message filed as sent")));
    expectOneCopyEach(r);
    EXPECT_TRUE(journals().isEmpty()) << journals().join(u' ').toStdString();
    const QByteArray filed = live(NodeSent)[0].text;
    EXPECT_TRUE(readWithPython(filed)["texts"].toArray().at(0).toObject()["text"].toString().contains(QStringLiteral("Grüße aus Köln")))
        << filed.toStdString();
    // The next start finds nothing to settle or to say.
    forgetIndexes();
    SettleSendJournals();
    EXPECT_EQ(live(NodeSent).size(), 1u);
    EXPECT_TRUE(UnsentMessagesText().isEmpty());
}

// The barrier of a send waits for the files the send wrote, not for the whole file system: an outbox send
// and an editor's send (draft, filing), run in a child traced by strace, sync no file system as a whole
// and sync only descriptors of the mail folder's own files of the send (the folders, their indexes, the
// send journals) and the mail folder itself; the sent copy is among them.
TEST_F(SendKill, SendsMakeOnlyTheirOwnFilesDurable)
{
    SERVERS_OR_SKIP();
    if (qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP();
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed (scripts/setup.sh installs it)";
    clearFolders();
    const QStringList r = readers(QStringLiteral("sync"));
    append(NodeOutbox, message(r, "sync"));
    forgetIndexes();
    const QString trace = dir.filePath(QStringLiteral("sync.trace"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVar), (QStringList{dir.path(), QStringLiteral("durable")} + r).join(u'|'));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(strace, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-y"), QStringLiteral("-o"), trace,
                         QStringLiteral("-e"), QStringLiteral("trace=fsync,fdatasync,sync,syncfs,sync_file_range,linkat,rename,renameat,renameat2"),
                         QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=SendKill.Child")});
    ASSERT_TRUE(finishProcess(child, QStringLiteral("the traced sends"), 120000));
    const QByteArray traced = ServerTest::fileBytes(trace);
    if (child.exitCode() != 0 && traced.isEmpty())
        GTEST_SKIP() << "strace could not trace the child here (no ptrace?)";
    ASSERT_EQ(child.exitCode(), 0) << "the traced child failed";
    ASSERT_TRUE(traced.contains("fsync(-1)")) << "the child's sends were not traced";

    // Each synced descriptor as strace resolved it: "fsync(7</path>) = 0". A file written without a name
    // first (an unnamed temporary file, "#inode (deleted)") is named by the link that gives it its name
    // ("/proc/self/fd/7") and the renames of that name.
    const QString mails = QDir(root).absolutePath();
    static const QRegularExpression call(QStringLiteral(R"(^(\d+)\s+(\w+)\((?:(\d+)<([^>]*)>)?)"));
    static const QRegularExpression link(QStringLiteral(R"re(^(\d+)\s+linkat\([^,]*, "/proc/self/fd/(\d+)", [^,]*, "([^"]*)")re"));
    static const QRegularExpression rename(QStringLiteral(R"re(^\d+\s+rename(?:at2?)?\((?:[^,]*, )?"([^"]*)", (?:[^,]*, )?"([^"]*)")re"));
    // Besides the send's own files, the program's log, which is rewritten whole (and so made durable) when
    // it is cut: its own barrier, not one of the send.
    static const QRegularExpression own(QStringLiteral(
        R"(^(Postausgang|Entwurf|gesendete Mails)\.(ms1|idx)$|^sendjournal-[0-9a-f]{24}\.sdj$|^Protocol\.log$)"));
    struct Synced
    {
        QString path;
        QByteArray line;
    };
    std::vector<Synced> synced;
    QHash<QString, QList<size_t>> unnamed; // "thread fd" of an unnamed file -> the entries of its syncs
    bool sending = false;
    for (const QByteArray &line : traced.split('\n')) {
        if (line.contains("fsync(-1)")) { // the child's marks around its sends
            sending = !sending;
            continue;
        }
        if (!sending)
            continue;
        const QString text = QString::fromUtf8(line);
        if (const QRegularExpressionMatch m = link.match(text); m.hasMatch()) {
            const QString key = m.captured(1) + u' ' + m.captured(2);
            for (const size_t i : unnamed.take(key))
                synced[i].path = m.captured(3);
            continue;
        }
        if (const QRegularExpressionMatch m = rename.match(text); m.hasMatch()) {
            for (size_t i = 0; i < synced.size(); ++i)
                if (synced[i].path == m.captured(1))
                    synced[i].path = m.captured(2);
            continue;
        }
        const QRegularExpressionMatch m = call.match(text);
        if (!m.hasMatch())
            continue;
        const QString name = m.captured(2), path = m.captured(4);
        EXPECT_FALSE(name == QLatin1String("sync") || name == QLatin1String("syncfs")) << line.constData();
        if (name == QLatin1String("sync") || name == QLatin1String("syncfs"))
            continue;
        EXPECT_FALSE(path.isEmpty()) << "a descriptor strace could not name: " << line.constData();
        if (QFileInfo(path).fileName().startsWith(u'#') && line.contains(">(deleted)"))
            unnamed[m.captured(1) + u' ' + m.captured(3)] << synced.size();
        synced.push_back({path, line});
    }
    QStringList names;
    for (const Synced &s : synced) {
        const QFileInfo file(s.path);
        const bool mailFolder = QDir(s.path).absolutePath() == mails;
        EXPECT_TRUE(mailFolder || (file.absolutePath() == mails && own.match(file.fileName()).hasMatch()))
            << "synced outside the send's own files: " << s.path.toStdString() << " (" << s.line.constData() << ")\n"
            << "links and renames:\n"
            << [&traced] {
                   QByteArray out;
                   for (const QByteArray &l : traced.split('\n'))
                       if (l.contains("link") || l.contains("rename"))
                           out += l + '\n';
                   return out;
               }().constData();
        names << (mailFolder ? QStringLiteral(".") : file.fileName());
    }
    EXPECT_TRUE(names.contains(QStringLiteral("gesendete Mails.ms1"))) << names.join(u'|').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("."))) << names.join(u'|').toStdString();

    forgetIndexes();
    EXPECT_TRUE(live(NodeOutbox).empty());
    EXPECT_EQ(live(NodeSent).size(), 2u);
    const QJsonObject got = serverCopies(r)["count"].toObject();
    EXPECT_EQ(got[r[0].toLower()].toInt(), 2);
    EXPECT_EQ(got[r[1].toLower()].toInt(), 1);
}

// An outbox run makes a message's round of barriers on its send thread while the next message is being
// sent. Killed once the first copy is in "gesendete Mails", once its round is owed (the next send may run)
// and once the round is done and the record not yet gone: no record has left the outbox, no reader has a
// copy twice; the next start files each message the server took once, and sent again the rest reaches
// each reader once, each with the Message-ID of its own message.
TEST_F(SendKill, KilledAroundTheRoundBesideTheNextSend)
{
    SERVERS_OR_SKIP();
    if (qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP();
    int round = 0;
    for (const char *step : {"sent-appended", "sent-round-owed", "sent-round-done"}) {
        SCOPED_TRACE(step);
        ++round;
        clearFolders();
        std::vector<QStringList> r;
        QStringList all;
        QList<QByteArray> ids;
        for (int i = 0; i < 3; ++i) {
            r.push_back(readers(QStringLiteral("runde%1n%2").arg(round).arg(i)));
            all += r.back();
            ids << "runde" + QByteArray::number(round) + "n" + QByteArray::number(i) + "."
                    + QByteArray::number(QCoreApplication::applicationPid());
            append(NodeOutbox, message(r.back(), ids.back()));
        }
        ASSERT_TRUE(runKilledChild(QStringLiteral("outbox"), QString::fromLatin1(step), r[0])) << "the child was not killed";
        EXPECT_EQ(live(NodeOutbox).size(), 3u) << "a record left the outbox before its round";
        EXPECT_GE(live(NodeSent).size(), 1u);
        // A copy whose text went without an answer (a kill inside DATA of the next send) may go twice.
        QStringList unsure;
        for (const QByteArray &id : std::as_const(ids))
            unsure += TSendJournal(SendJournalPathForId(root, '<' + id + "@tolvar.test>")).handedOver();
        QJsonObject got = serverCopies(all)["count"].toObject();
        int served = 0;
        for (const QStringList &readersOfOne : r) {
            int copies = 0;
            for (const QString &a : readersOfOne) {
                EXPECT_LE(got[a.toLower()].toInt(), 1) << a.toStdString();
                copies += got[a.toLower()].toInt();
            }
            served += copies == 3;
        }
        EXPECT_GE(served, 1) << "the message whose round was cut went to its readers";

        forgetIndexes();
        SettleSendJournals();
        EXPECT_EQ(live(NodeOutbox).size(), size_t(3 - served));
        EXPECT_EQ(live(NodeSent).size(), size_t(served));
        for (const Live &left : live(NodeOutbox)) {
            ASSERT_TRUE(SMIMESendStoredMessage(window, QStringLiteral("Versand"), left.text, left.position));
            waitForSends();
        }
        const QJsonObject after = serverCopies(all);
        for (int i = 0; i < 3; ++i)
            for (const QString &a : r[size_t(i)]) {
                const int copies = after["count"].toObject()[a.toLower()].toInt();
                EXPECT_GE(copies, 1) << a.toStdString();
                EXPECT_LE(copies, unsure.contains(a.toLower()) ? 2 : 1) << a.toStdString();
                for (const QJsonValue &id : after["ids"].toObject()[a.toLower()].toArray())
                    EXPECT_EQ(id.toString().toLatin1(), '<' + ids[i] + "@tolvar.test>") << a.toStdString();
            }
        EXPECT_TRUE(live(NodeOutbox).empty());
        QList<QByteArray> filed;
        for (const Live &copy : live(NodeSent))
            filed << SendJournalMessageId(copy.text);
        std::sort(filed.begin(), filed.end());
        QList<QByteArray> expected;
        for (const QByteArray &id : std::as_const(ids))
            expected << '<' + id + "@tolvar.test>";
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(filed, expected);
        EXPECT_TRUE(journals().isEmpty()) << journals().join(u' ').toStdString();
    }
}

// A power loss can keep a later removal and lose an earlier write. Once an outbox message went, its journal
// is therefore unlinked only after the record's delete mark was made durable, as strace attached to this
// process shows: before each journal is unlinked, the outbox file and its index were synced after the
// delete mark was written (a write of the byte 1 into the outbox file).
TEST_F(SendKill, TheJournalGoesOnlyOnceTheDeleteMarkIsDurable)
{
    SERVERS_OR_SKIP();
    if (qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP();
    clearFolders();
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    const QStringList r1 = readers(QStringLiteral("marke1")), r2 = readers(QStringLiteral("marke2"));
    append(NodeOutbox, message(r1, "marke1." + pid));
    append(NodeOutbox, message(r2, "marke2." + pid));
    const QString log = dir.filePath(QStringLiteral("strace-marks.txt"));
    ProcessTrace strace(log, QStringLiteral("write,pwrite64,fsync,fdatasync,unlink,unlinkat"));
    if (!strace.attached())
        GTEST_SKIP() << "strace cannot attach here: " << strace.why().constData();
    for (const Live &m : live(NodeOutbox))
        ASSERT_TRUE(SMIMESendStoredMessage(window, QStringLiteral("Versand"), m.text, m.position));
    waitForSends();
    ASSERT_TRUE(strace.stop());
    EXPECT_TRUE(live(NodeOutbox).empty());
    EXPECT_EQ(live(NodeSent).size(), 2u);
    EXPECT_TRUE(journals().isEmpty()) << journals().join(u' ').toStdString();
    expectOneCopyEach(r1 + r2);

    // "<tid> write(7</…/Postausgang.ms1>, "\1", 1) = 1", split by strace into "<unfinished ...>" and
    // "<... write resumed>" where another thread came between. A write or barrier counts once it returned,
    // an unlink once it was called.
    const QString outboxFile = GetFolderFilePath(NodeOutbox);
    const QString outboxIndex = MailIndexOf(OrdnerDataOf(NodeOutbox))->indexFilePath();
    enum Kind { Mark, FileSynced, IndexSynced, JournalGone };
    struct Call
    {
        QByteArray name;
        QString file;
        bool mark = false;
    };
    QHash<QByteArray, Call> unfinished;
    std::vector<Kind> events;
    const auto returned = [&](const Call &c, const QByteArray &line) {
        if (c.mark && line.trimmed().endsWith("= 1"))
            events.push_back(Mark);
        else if ((c.name == "fdatasync" || c.name == "fsync") && line.trimmed().endsWith("= 0")) {
            if (c.file == outboxFile)
                events.push_back(FileSynced);
            else if (c.file == outboxIndex)
                events.push_back(IndexSynced);
        }
    };
    for (const QByteArray &line : ServerTest::fileBytes(log).split('\n')) {
        const QByteArray tid = line.left(line.indexOf(' '));
        const QByteArray rest = line.mid(tid.size()).trimmed(); // strace pads a short thread id with spaces
        if (rest.startsWith("<... ")) {
            if (unfinished.contains(tid))
                returned(unfinished.take(tid), line);
            continue;
        }
        Call c;
        c.name = rest.left(rest.indexOf('('));
        const bool unlink = c.name == "unlink" || c.name == "unlinkat";
        const qsizetype open = rest.indexOf(unlink ? '"' : '<'), close = rest.indexOf(unlink ? '"' : '>', open + 1);
        if (open < 0 || close < 0)
            continue;
        c.file = QString::fromUtf8(rest.mid(open + 1, close - open - 1));
        c.mark = (c.name == "write" || c.name == "pwrite64") && c.file == outboxFile && rest.contains(", \"\\1\", 1");
        if (unlink && QFileInfo(c.file).fileName().startsWith(QLatin1String("sendjournal-")) && c.file.endsWith(QLatin1String(".sdj")))
            events.push_back(JournalGone);
        if (rest.contains("<unfinished ...>"))
            unfinished.insert(tid, c);
        else
            returned(c, line);
    }
    // The k-th journal unlinked: the k-th delete mark was written and both files synced after it before.
    int gone = 0;
    std::vector<std::size_t> markAt;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i] == Mark)
            markAt.push_back(i);
        if (events[i] != JournalGone)
            continue;
        ++gone;
        ASSERT_GE(markAt.size(), std::size_t(gone)) << "journal " << gone << " went before a record's delete mark";
        const auto synced = [&](Kind k) { return std::find(events.begin() + markAt[gone - 1], events.begin() + i, k) != events.begin() + i; };
        EXPECT_TRUE(synced(FileSynced)) << "journal " << gone << " went before the outbox file was synced";
        EXPECT_TRUE(synced(IndexSynced)) << "journal " << gone << " went before the outbox index was synced";
    }
    EXPECT_EQ(markAt.size(), 2u);
    EXPECT_EQ(gone, 2);
}

// What a power loss can leave once a sent message's record went: its delete mark lost (the outbox file and
// index as before), its journal still there and saying every reader has it, since it goes only after the
// marks' barrier. The next start files the message once and never hands it over again.
TEST_F(SendKill, DeleteMarkLostToAPowerLossIsSettledByItsJournal)
{
    SERVERS_OR_SKIP();
    if (qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP();
    clearFolders();
    const QStringList r = readers(QStringLiteral("strom"));
    const QByteArray id = "strom." + QByteArray::number(QCoreApplication::applicationPid());
    const QByteArray text = message(r, id);
    append(NodeOutbox, text);
    const QString outboxFile = GetFolderFilePath(NodeOutbox);
    const QString outboxIndex = MailIndexOf(OrdnerDataOf(NodeOutbox))->indexFilePath();
    forgetIndexes();
    ASSERT_TRUE(QFile::exists(outboxIndex));
    const QByteArray fileBefore = ServerTest::fileBytes(outboxFile), indexBefore = ServerTest::fileBytes(outboxIndex);

    ASSERT_TRUE(runKilledChild(QStringLiteral("outbox"), QStringLiteral("journal-marks-owed"), r)) << "the child was not killed";
    const QString journal = SendJournalPathForId(root, '<' + id + "@tolvar.test>");
    EXPECT_TRUE(live(NodeOutbox).empty()) << "the record was not deleted before the marks' barrier";
    ASSERT_TRUE(QFile::exists(journal)) << "the journal went before the delete mark was durable";
    EXPECT_TRUE(TSendJournal(journal).notDelivered(SendJournalRecipients(text)).isEmpty());
    expectOneCopyEach(r);

    // The power loss: the delete mark never reached the disk, in the folder file nor in the index.
    writeFile(outboxFile, fileBefore);
    writeFile(outboxIndex, indexBefore);
    ASSERT_EQ(live(NodeOutbox).size(), 1u);
    SettleSendJournals();
    EXPECT_TRUE(live(NodeOutbox).empty());
    ASSERT_EQ(live(NodeSent).size(), 1u);
    EXPECT_EQ(SendJournalMessageId(live(NodeSent)[0].text), '<' + id + "@tolvar.test>");
    EXPECT_TRUE(journals().isEmpty()) << journals().join(u' ').toStdString();
    // A send of the outbox finds nothing to hand over.
    for (const Live &left : live(NodeOutbox))
        SMIMESendStoredMessage(window, QStringLiteral("Versand"), left.text, left.position);
    waitForSends();
    expectOneCopyEach(r);
}

} // namespace
