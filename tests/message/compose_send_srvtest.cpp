// "Senden" from the editor against the test SMTP server (aiosmtpd): the envelope holds To, Cc and Bcc,
// the transmitted header no Bcc; the sent copy is filed; the draft goes only after success; in every
// reply and every failure the user's text stays in a draft or in the restored window. S/MIME sends are
// read back with openssl cms.
#include "support/SmallDisk.h"
#include "support/TestTime.h"
#include "ComposeFixtures.h"
#include "transport/CompanionFixture.h"

#include "core/ServiceHook.h"
#include "message/compose/EditorStore.h"
#include "transport/SharpLibrary.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

using namespace compose_fixtures;

namespace {

class ComposeSend : public Companion
{
protected:
    void SetUp() override
    {
        Companion::SetUp();
        if (!srv)
            return;
        editor.open();
    }
    void TearDown() override
    {
        editor.close();
        Companion::TearDown();
    }

    TMailDocument doc(const QString &to, const QString &text) const
    {
        TMailDocument d;
        d.format = TMailDocument::Format::Both;
        d.html = QStringLiteral("<html><body><p>%1</p></body></html>").arg(QString(text).replace(u'\n', QStringLiteral("<br>")));
        d.plainText = text;
        d.accountIndex = 0;
        d.to = to;
        d.subject = QStringLiteral("Grüße vom Editor");
        return d;
    }

    // Starts the send and waits for its end; the action of the reply (or of the missing one).
    TSendReplyAction send(TEditorStore &s, const TMailDocument &d, const std::function<void()> &whileSending = {})
    {
        editor.store = &s;
        editor.actions.clear();
        std::optional<TSendReplyAction> ended;
        s.onSendEnded = [&](TSendReplyAction a) { ended = a; };
        EXPECT_EQ(s.StartSend(d), TEditorStore::SendStart::Started);
        if (whileSending)
            whileSending();
        EXPECT_TRUE(waitScaled([&] { return ended.has_value() && EditorFilingRunning == 0; }, 60000));
        editor.store = nullptr;
        if (!editor.actions.isEmpty())
            return editor.actions.last();
        return ended.value_or(TSendReplyAction::None);
    }

    std::vector<QByteArray> live(TTreeNode *node) const
    {
        std::vector<QByteArray> out;
        for (const MailRecord &r : records(node))
            if (!r.deleted)
                out.push_back(r.text);
        return out;
    }

    // Runs openssl in the folder; its exit code.
    static int ssl(const QTemporaryDir &pki, const QStringList &args, QByteArray *output = nullptr)
    {
        QProcess p;
        p.setWorkingDirectory(pki.path());
        p.start(QStringLiteral("openssl"), args);
        p.closeWriteChannel();
        finishProcess(p, {}, 60000);
        if (output)
            *output = p.readAllStandardOutput();
        return p.exitCode();
    }

    // A CA and, made out by it, a certificate with its key for each name and address (name.pem, name.key);
    // the CA and the test servers' CA trusted.
    void makePki(const QTemporaryDir &pki, const QList<std::pair<QString, QString>> &users)
    {
        ASSERT_EQ(ssl(pki, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-subj",
                            "/CN=Tolvar Test CA", "-days", "2", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                            "keyUsage=critical,keyCertSign,cRLSign"}),
                  0);
        for (const auto &[n, address] : users) {
            QFile ext(pki.filePath(n + ".ext"));
            ASSERT_TRUE(ext.open(QIODevice::WriteOnly));
            ext.write(("subjectAltName=email:" + address + "\nkeyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=emailProtection\n").toUtf8());
            ext.close();
            ASSERT_EQ(ssl(pki, {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", n + ".key", "-out", n + ".csr", "-subj",
                                "/CN=" + n + "/emailAddress=" + address}),
                      0);
            ASSERT_EQ(ssl(pki, {"x509", "-req", "-in", n + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                                n + ".pem", "-days", "2", "-extfile", n + ".ext"}),
                      0);
        }
        QFile trusted(pki.filePath("trusted.pem"));
        ASSERT_TRUE(trusted.open(QIODevice::WriteOnly));
        trusted.write(ServerTest::fileBytes(pki.filePath("ca.pem")) + ServerTest::fileBytes(srv->caFile));
        trusted.close();
        Platform::NetStream::setExtraCaFile(trusted.fileName());
    }

    SendResultWindow editor;
};

} // namespace

TEST_F(ComposeSend, BccOnlyInTheEnvelopeAndTheDraftGoesAfterTheSentCopyIsFiled)
{
    SERVERS_OR_SKIP();
    const QString to = TestServers::uniqueRecipient(QStringLiteral("an"));
    const QString cc = TestServers::uniqueRecipient(QStringLiteral("kopie"));
    const QString bcc = TestServers::uniqueRecipient(QStringLiteral("blind"));
    TMailDocument d = doc(QStringLiteral("Bob <%1>").arg(to), QStringLiteral("Zeile eins\n.\n.Punkt\nEnde"));
    d.cc = cc;
    d.bcc = QStringLiteral("Geheim <%1>").arg(bcc);
    d.subject = QStringLiteral("Grüße\x0bvom\x01" "Editor");

    TEditorStore s(editor.handle, window);
    ASSERT_TRUE(s.SaveToFolder(d, TStoreTarget::Drafts).ok);
    ASSERT_EQ(live(NodeDrafts).size(), 1u);
    // While the send runs, storing (autosave, "Speichern") and a second send wait.
    EXPECT_EQ(send(s, d,
                   [&] {
                       EXPECT_TRUE(s.SendRunning());
                       EXPECT_FALSE(s.SaveToFolder(d, TStoreTarget::Drafts).ok);
                       EXPECT_EQ(s.StartSend(d), TEditorStore::SendStart::NotStarted);
                   }),
              TSendReplyAction::Close);

    const QList<TestServers::SentMail> got = TestServers::receivedMails(to);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].rcptTos, (QStringList{to, cc, bcc}));
    EXPECT_FALSE(got[0].data.contains(bcc.toUtf8()));
    const QJsonObject o = readWithPython(got[0].data);
    EXPECT_TRUE(o["bcc"].isNull());
    EXPECT_FALSE(o["msgid"].toString().isEmpty());
    EXPECT_FALSE(o["date"].toString().isEmpty());
    EXPECT_EQ(o["subject"].toString(), QStringLiteral("Grüße vom Editor"));
    // The hand-over file of the message is well-formed XML for an outside parser, control characters gone.
    int handOvers = 0;
    for (const QString &path : std::as_const(temps)) {
        const QByteArray bytes = ServerTest::fileBytes(path);
        if (!bytes.startsWith("<?xml") || !bytes.contains("<SourceMessage>"))
            continue;
        ++handOvers;
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import sys, xml.etree.ElementTree as E; "
                                                       "print(E.parse(sys.argv[1]).getroot().find('isubject').text)"),
                  path});
        ASSERT_TRUE(finishProcess(py, {}, 10000));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().constData();
        EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), QStringLiteral("Grüße vom Editor"));
    }
    EXPECT_EQ(handOvers, 1);
    ASSERT_EQ(o["texts"].toArray().size(), 2);
    EXPECT_TRUE(o["texts"][0]["text"].toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")).contains(
        QStringLiteral("Zeile eins\n.\n.Punkt\nEnde")));

    // The sent copy: the program's received line, the Bcc line for the user, then the sent data.
    const auto sent = live(NodeSent);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].startsWith("X-TOLVAR-RECEIVED: "));
    const qsizetype bccAt = sent[0].indexOf("\r\nBcc: ");
    ASSERT_GT(bccAt, 0);
    const qsizetype afterBcc = sent[0].indexOf("\r\n", bccAt + 2) + 2;
    EXPECT_EQ(sent[0].mid(afterBcc).toStdString(), got[0].data.toStdString());
    EXPECT_TRUE(sent[0].mid(bccAt, afterBcc - bccAt).contains(bcc.toUtf8()));
    EXPECT_TRUE(live(NodeDrafts).empty());
    EXPECT_FALSE(s.SendRunning());
}

// Every reply of the library and every failure before it: the text is never lost.
TEST_F(ComposeSend, TheUsersTextSurvivesEveryReply)
{
    SERVERS_OR_SKIP();
    enum Row { Success, Refused, NoReply, MissingSentFile, BuildFails, NoLibrary, BuildFailsInTheThread };
    for (Row row : {Success, Refused, NoReply, MissingSentFile, BuildFails, NoLibrary, BuildFailsInTheThread}) {
        SCOPED_TRACE(int(row));
        services->clear();
        const QString to = row == Refused ? srv->refusedRecipient : TestServers::uniqueRecipient(QStringLiteral("tabelle"));
        TMailDocument d = doc(to, QStringLiteral("Mein wichtiger Text %1").arg(int(row)));
        TEditorStore s(row == NoReply ? Platform::WindowHandle(0) : editor.handle, window);
        ASSERT_TRUE(s.SaveToFolder(d, TStoreTarget::Drafts).ok);
        const size_t sentBefore = live(NodeSent).size();

        if (row == BuildFails) {
            d.attachments = {TMailAttachment{dir.filePath(QStringLiteral("fehlt.pdf")), {}, false, {}}};
            EXPECT_EQ(s.StartSend(d), TEditorStore::SendStart::NotStarted);
        } else if (row == NoLibrary) {
            QTemporaryDir empty;
            SetCompanionFolder(empty.path());
            EXPECT_EQ(s.StartSend(d), TEditorStore::SendStart::NotStarted);
            SetCompanionFolder(QString());
            EXPECT_TRUE(services->callsOf(QStringLiteral("msg")).value(0).text.startsWith(QStringLiteral("Datei ")));
        } else if (row == MissingSentFile) {
            // What the library answers when its copy went missing: sent, but nothing to file.
            EXPECT_EQ(s.HandleSendResult(1, dir.filePath(QStringLiteral("weg.eml")).toLocal8Bit() + '\0'), TSendReplyAction::Close);
            EXPECT_FALSE(services->callsOf(QStringLiteral("msg")).isEmpty());
        } else if (row == BuildFailsInTheThread) {
            // The body encryption's 8-bit text cannot hold Cyrillic: refused by the build of the draft that
            // the send thread stores before anything goes out, so nothing is sent, the person is told and
            // the window comes back with the text.
            d.encryptBody = true;
            d.bodyPassword = QStringLiteral("pw");
            d.plainText += QStringLiteral(" Привет");
            EXPECT_EQ(send(s, d), TSendReplyAction::Restore);
            const auto said = services->callsOf(QStringLiteral("msg"));
            ASSERT_EQ(said.size(), 1);
            EXPECT_TRUE(said[0].text.contains(QStringLiteral("Verschlüsselung"))) << said[0].text.toStdString();
            EXPECT_TRUE(TestServers::receivedMails(to).isEmpty());
        } else {
            const TSendReplyAction action = send(s, d);
            EXPECT_EQ(action, row == Success ? TSendReplyAction::Close : TSendReplyAction::Restore);
            if (row != Success) {
                EXPECT_FALSE(services->callsOf(QStringLiteral("msg")).isEmpty());
            }
        }
        const auto drafts = live(NodeDrafts);
        if (row == Success) {
            EXPECT_TRUE(drafts.empty());
            EXPECT_EQ(live(NodeSent).size(), sentBefore + 1);
        } else {
            // The draft is still there with the text (a restored window holds it as well).
            ASSERT_EQ(drafts.size(), 1u);
            EXPECT_TRUE(drafts[0].contains(QStringLiteral("Mein wichtiger Text %1").arg(int(row)).toUtf8()));
            EXPECT_EQ(live(NodeSent).size(), sentBefore);
            // Clear it for the next row.
            ASSERT_TRUE(DeleteMailRecord(s.StoredCopy(), nullptr, 0));
        }
        EXPECT_FALSE(s.SendRunning());
    }
}

// Signed and encrypted sends of the editor, checked by openssl; a recipient without certificate in Bcc
// stops the encrypted send before anything leaves.
TEST_F(ComposeSend, SignedAndEncryptedSendsReadBackWithOpensslCms)
{
    SERVERS_OR_SKIP();
    QTemporaryDir pki;
    auto ssl = [&](const QStringList &args, QByteArray *output = nullptr) { return ComposeSend::ssl(pki, args, output); };
    const QString to = TestServers::uniqueRecipient(QStringLiteral("cms"));
    makePki(pki, {{QStringLiteral("anna"), QStringLiteral("anna@tolvar.test")}, {QStringLiteral("bob"), to}});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(ssl({"pkcs12", "-export", "-in", "anna.pem", "-inkey", "anna.key", "-out", "anna.p12", "-passout", "pass:geheim"}), 0);
    ASSERT_EQ(SMIMEImportCertificate(pki.filePath("anna.p12"), QStringLiteral("geheim"), QString()), QStringLiteral("anna@tolvar.test"));
    ASSERT_EQ(SMIMECertImportPublic(pki.filePath("bob.pem"), QString()).toLower(), to.toLower());

    TEditorStore s(editor.handle, window);
    TMailDocument d = doc(to, QStringLiteral("Vertraulicher Text"));
    d.sign = true;
    ASSERT_EQ(send(s, d), TSendReplyAction::Close);
    TMailDocument e = doc(to, QStringLiteral("Vertraulicher Text"));
    e.encrypt = true;
    e.bcc = QStringLiteral("niemand@tolvar.test");
    EXPECT_EQ(s.StartSend(e), TEditorStore::SendStart::MissingCertificate);
    e.bcc.clear();
    ASSERT_EQ(send(s, e), TSendReplyAction::Close);

    const QList<TestServers::SentMail> got = TestServers::receivedMails(to);
    ASSERT_EQ(got.size(), 2);
    QFile sf(pki.filePath("signed.eml"));
    ASSERT_TRUE(sf.open(QIODevice::WriteOnly));
    sf.write(got[0].data);
    sf.close();
    QByteArray content;
    EXPECT_EQ(ssl({"cms", "-verify", "-in", "signed.eml", "-CAfile", "ca.pem"}, &content), 0);
    EXPECT_TRUE(content.contains("Vertraulicher Text"));
    EXPECT_FALSE(got[1].data.contains("Vertraulicher"));
    QFile ef(pki.filePath("enc.eml"));
    ASSERT_TRUE(ef.open(QIODevice::WriteOnly));
    ef.write(got[1].data);
    ef.close();
    QByteArray plain;
    EXPECT_EQ(ssl({"cms", "-decrypt", "-in", "enc.eml", "-recip", "bob.pem", "-inkey", "bob.key"}, &plain), 0);
    EXPECT_TRUE(plain.contains("Vertraulicher Text")) << plain.constData();
}

// An encrypted mail whose one Bcc copy the server refuses: the others go, the person is told who got it
// and who did not, the editor stays; "Senden" again reaches only the one who did not get it.
TEST_F(ComposeSend, RefusedBccCopyOfAnEncryptedMailIsSentAgainAlone)
{
    SERVERS_OR_SKIP();
    ScopedHeadlessServices services;
    QTemporaryDir pki;
    const QString bob = TestServers::uniqueRecipient(QStringLiteral("edbob"));
    const QString carol = TestServers::uniqueRecipient(QStringLiteral("edcarol"));
    const QString refused = srv->refusedRecipient;
    makePki(pki, {{QStringLiteral("anna"), QStringLiteral("anna@tolvar.test")}, {QStringLiteral("bob"), bob},
                  {QStringLiteral("carol"), carol}, {QStringLiteral("zoe"), refused}});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(ssl(pki, {"pkcs12", "-export", "-in", "anna.pem", "-inkey", "anna.key", "-out", "anna.p12", "-passout", "pass:geheim"}), 0);
    ASSERT_EQ(SMIMEImportCertificate(pki.filePath("anna.p12"), QStringLiteral("geheim"), QString()), QStringLiteral("anna@tolvar.test"));
    for (const char *name : {"bob", "carol", "zoe"})
        ASSERT_FALSE(SMIMECertImportPublic(pki.filePath(QString::fromLatin1(name) + ".pem"), QString()).isEmpty()) << name;

    TEditorStore s(editor.handle, window);
    TMailDocument d = doc(bob, QStringLiteral("Vertraulicher Text"));
    d.encrypt = true;
    d.bcc = refused + QStringLiteral(", ") + carol;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        services->clear();
        EXPECT_EQ(send(s, d), TSendReplyAction::Restore);
        const QList<HeadlessServices::Call> said = services->callsOf(QStringLiteral("msg"));
        ASSERT_EQ(said.size(), 1);
        const QString told = said[0].text;
        EXPECT_TRUE(told.contains(QStringLiteral("nicht an alle Empfänger"))) << told.toStdString();
        EXPECT_TRUE(told.section(u'\n', 1, 1).contains(carol, Qt::CaseInsensitive)) << told.toStdString();
        EXPECT_TRUE(told.section(u'\n', 2, 2).contains(refused, Qt::CaseInsensitive)) << told.toStdString();
        // Each got it once, however often it was sent; read with openssl.
        for (const auto &[name, address] : {std::pair{"bob", bob}, {"carol", carol}}) {
            const QList<TestServers::SentMail> got = TestServers::receivedMails(address);
            ASSERT_EQ(got.size(), 1) << name;
            QFile f(pki.filePath("copy.eml"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(got[0].data);
            f.close();
            QByteArray plain;
            EXPECT_EQ(ssl(pki, {"cms", "-decrypt", "-in", "copy.eml", "-recip", QString::fromLatin1(name) + ".pem", "-inkey",
                                QString::fromLatin1(name) + ".key"},
                          &plain),
                      0);
            EXPECT_TRUE(plain.contains("Vertraulicher Text")) << name;
        }
        EXPECT_TRUE(TestServers::receivedMails(refused).isEmpty());
        // "gesendete Mails" holds one copy that says who did not get it (the second try reached nobody new).
        const std::vector<QByteArray> sent = live(NodeSent);
        ASSERT_EQ(sent.size(), 1u);
        const qsizetype notAt = sent[0].indexOf("X-TOLVAR-NOT-DELIVERED-TO:");
        ASSERT_GE(notAt, 0) << sent[0].constData();
        EXPECT_TRUE(sent[0].mid(notAt, sent[0].indexOf("\r\n", notAt) - notAt).contains(refused.toUtf8()));
        EXPECT_TRUE(sent[0].left(notAt).contains(carol.toLower().toUtf8())) << sent[0].constData();
    }
}

// "Senden" of a message with a large attachment: the draft is stored by the send thread while the
// window's event loop turns (work posted after the click runs before the store is taken), Python reads
// the stored draft back as typed with the attachment byte for byte, and the server gets it once.
TEST_F(ComposeSend, TheDraftOfALargeMessageIsStoredWhileTheWindowTurns)
{
    SERVERS_OR_SKIP();
    const QString to = TestServers::uniqueRecipient(QStringLiteral("gross"));
    const QString attachment = dir.filePath(QStringLiteral("Größe Daten.bin"));
    {
        QByteArray block(1 << 20, '\0');
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 7919) >> 3);
        writeFile(attachment, block.repeated(6));
    }
    TMailDocument d = doc(QStringLiteral("Bob Bäcker <%1>").arg(to), QStringLiteral("Anbei die Zahlen für März.\nGrüße"));
    d.subject = QStringLiteral("Große Anlage für Köln");
    d.attachments = {TMailAttachment{attachment, {}, false, {}}};

    TEditorStore s(editor.handle, window);
    editor.store = &s;
    std::optional<TSendReplyAction> ended;
    s.onSendEnded = [&](TSendReplyAction a) { ended = a; };
    QByteArray draft;
    bool stored = false;
    s.onDraftStored = [&] {
        stored = true;
        ASSERT_TRUE(s.StoredCopy().Valid);
        draft = ReadMailTextLocked(s.StoredCopy().Node, s.StoredCopy().Position);
    };
    // Posted before the click: it runs at the window's next turn, which the old way came only after
    // the draft was built and written.
    std::optional<bool> storedAtNextTurn;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { storedAtNextTurn = stored || s.StoredCopy().Valid; }, Qt::QueuedConnection);
    ASSERT_EQ(s.StartSend(d), TEditorStore::SendStart::Started);
    EXPECT_FALSE(s.StoredCopy().Valid) << "the draft was stored on the window's thread";
    ASSERT_TRUE(waitScaled([&] { return storedAtNextTurn.has_value(); }, 30000, QStringLiteral("the window's next turn")));
    EXPECT_FALSE(*storedAtNextTurn) << "the window did not turn while the draft was stored";
    ASSERT_TRUE(waitScaled([&] { return stored; }, 60000, QStringLiteral("the draft stored by the send thread")));
    ASSERT_TRUE(waitScaled([&] { return ended.has_value() && EditorFilingRunning == 0; }, 120000, QStringLiteral("the send")));
    editor.store = nullptr;
    ASSERT_FALSE(editor.actions.isEmpty());
    EXPECT_EQ(editor.actions.last(), TSendReplyAction::Close);

    // The draft as Python's email package reads it, against what was typed and attached.
    const QString draftFile = writeFile(dir.filePath(QStringLiteral("entwurf.eml")), draft);
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"PY(
import sys, json, hashlib, email, email.policy
m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)
out = {"subject": str(m["subject"]), "to": str(m["to"]), "msgid": str(m["message-id"] or ""), "atts": []}
for p in m.walk():
    if p.is_multipart():
        continue
    if p.get_filename():
        out["atts"].append([p.get_filename(), hashlib.sha256(p.get_payload(decode=True)).hexdigest()])
    elif p.get_content_type() == "text/plain":
        out["text"] = p.get_content().replace("\r\n", "\n")
print(json.dumps(out))
)PY"), draftFile});
    ASSERT_TRUE(finishProcess(py, QStringLiteral("Python reading the draft"), 60000));
    const QJsonObject o = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    EXPECT_EQ(o["subject"].toString(), d.subject);
    EXPECT_EQ(o["to"].toString(), QStringLiteral("Bob Bäcker <%1>").arg(to));
    EXPECT_TRUE(o["text"].toString().startsWith(QStringLiteral("Anbei die Zahlen für März.\nGrüße"))) << o["text"].toString().toStdString();
    const QJsonArray atts = o["atts"].toArray();
    ASSERT_EQ(atts.size(), 1);
    EXPECT_EQ(atts[0][0].toString(), QStringLiteral("Größe Daten.bin"));
    EXPECT_EQ(atts[0][1].toString().toLatin1(),
              QCryptographicHash::hash(ServerTest::fileBytes(attachment), QCryptographicHash::Sha256).toHex());

    // Sent once, under the Message-ID the draft carries; the draft went once the sent copy was filed.
    const QList<TestServers::SentMail> got = TestServers::receivedMails(to);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(readWithPython(got[0].data.left(got[0].data.indexOf("\r\n\r\n") + 4))["msgid"].toString(), o["msgid"].toString());
    EXPECT_TRUE(live(NodeDrafts).empty());
    EXPECT_EQ(live(NodeSent).size(), 1u);
}

// From the connection to the server on, the editor's send makes the journal's mark of the copy the
// server took and the filed sent copy durable with one round of barriers for exactly those files, as
// strace attached to this process shows them (fsync, fdatasync, syncfs, sync, with the files named): the
// folder file and the journal, then their folder; never the whole disk. The draft's delete mark then
// gets a round of its own (its folder file and index, their folder) before the journal goes.
TEST_F(ComposeSend, OneBarrierAfterTheServerTookTheMessage)
{
    SERVERS_OR_SKIP();
    const QString to = TestServers::uniqueRecipient(QStringLiteral("schranke"));
    // "gesendete Mails" as it is after the first send, with its index file: that is made only once.
    {
        TEditorStore first(editor.handle, window);
        ASSERT_EQ(send(first, doc(TestServers::uniqueRecipient(QStringLiteral("vorher")), QStringLiteral("Erste"))),
                  TSendReplyAction::Close);
    }
    TEditorStore s(editor.handle, window);
    const QString log = dir.filePath(QStringLiteral("strace.txt"));
    ProcessTrace strace(log, QStringLiteral("connect,fsync,fdatasync,syncfs,sync"));
    if (!strace.attached())
        GTEST_SKIP() << "strace cannot attach here: " << strace.why().constData();
    EXPECT_EQ(send(s, doc(to, QStringLiteral("Grüße mit einer Schranke"))), TSendReplyAction::Close);
    ASSERT_TRUE(strace.stop());
    ASSERT_EQ(TestServers::receivedMails(to).size(), 1);
    ASSERT_EQ(live(NodeSent).size(), 2u);

    const QByteArray port = "htons(" + Konten[0].HostSMTPPort.toLatin1() + ")";
    bool connected = false;
    QStringList barriers;
    for (const QByteArray &line : ServerTest::fileBytes(log).split('\n')) {
        if (line.contains("connect(") && line.contains(port))
            connected = true;
        else if (connected && !line.contains("resumed>")
                 && (line.contains(" fsync(") || line.contains(" fdatasync(") || line.contains(" syncfs(") || line.contains(" sync(")))
            barriers << QString::fromLatin1(line);
    }
    ASSERT_TRUE(connected) << "no connection to the SMTP port in the trace";
    // "<pid> fdatasync(6</path/gesendete Mails.ms1>) = 0": the call and the file, and the thread that
    // waited for it.
    QStringList synced, threads;
    for (const QString &line : std::as_const(barriers)) {
        threads << line.simplified().section(u' ', 0, 0);
        const QString call = line.simplified().section(u' ', 1).section(u'(', 0, 0);
        const qsizetype open = line.indexOf(u'<'), close = line.indexOf(u'>', open + 1); // not "<unfinished ...>"
        const QString file = open < 0 || close < open ? QString() : QFileInfo(line.mid(open + 1, close - open - 1)).fileName();
        synced << call + u' ' + (file.startsWith(QLatin1String("sendjournal-")) ? QStringLiteral("sendjournal") : file);
    }
    // Side by side on threads of their own, so in any order; not the folder's index, which the filing
    // does not write. The draft's delete mark follows in a round of its own, before its journal goes.
    const QStringList filing = synced.mid(0, 3), marks = synced.mid(3);
    QStringList sorted = filing;
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{QStringLiteral("fdatasync gesendete Mails.ms1"), QStringLiteral("fdatasync sendjournal"),
                                   QStringLiteral("fsync ") + QDir(root).dirName()}))
        << barriers.join(u'\n').toStdString();
    const QStringList filingThreads = threads.mid(0, 3);
    EXPECT_EQ(QSet<QString>(filingThreads.cbegin(), filingThreads.cend()).size(), 3)
        << "the barriers of the round wait side by side\n" << barriers.join(u'\n').toStdString();
    EXPECT_TRUE(marks.contains(QStringLiteral("fdatasync Entwurf.ms1"))) << barriers.join(u'\n').toStdString();
    for (const QString &m : marks)
        EXPECT_TRUE(QStringList({QStringLiteral("fdatasync Entwurf.ms1"), QStringLiteral("fdatasync Entwurf.idx"),
                                 QStringLiteral("fsync ") + QDir(root).dirName()})
                        .contains(m))
            << m.toStdString() << "\n" << barriers.join(u'\n').toStdString();
}

// A draft that does not fit on the disk (a real tmpfs under the mail folder): the send ends before
// anything goes out, the person reads why, the window comes back, and the draft stored before stays
// as it was, the one copy in "Entwurf".
TEST_F(ComposeSend, ADraftThatDoesNotFitStopsTheSend)
{
    SERVERS_OR_SKIP();
    SmallDisk disk(root, 512 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (" << disk.reason().toStdString()
                     << "; needs root or the private mount namespace of tests/servers/private-net.sh)";
    const QString to = TestServers::uniqueRecipient(QStringLiteral("voll"));
    TEditorStore s(editor.handle, window);
    ASSERT_TRUE(s.SaveToFolder(doc(to, QStringLiteral("Erste Fassung")), TStoreTarget::Drafts).ok);
    const QByteArray before = ServerTest::fileBytes(GetFolderFilePath(NodeDrafts));
    QString longer;
    while (longer.size() < 3000)
        longer += QStringLiteral("Größere Änderungen übermorgen früh. ");
    ASSERT_TRUE(disk.fillLeaving(4096));
    services->clear();
    EXPECT_EQ(send(s, doc(to, longer)), TSendReplyAction::Restore);
    const auto said = services->callsOf(QStringLiteral("msg"));
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].text.startsWith(QStringLiteral("Die Nachricht konnte nicht im Ordner \"Entwurf\" gespeichert werden")))
        << said[0].text.toStdString();
    EXPECT_TRUE(said[0].text.contains(QStringLiteral("die zuletzt gespeicherte Fassung bleibt erhalten"))) << said[0].text.toStdString();
    disk.release();
    EXPECT_TRUE(TestServers::receivedMails(to).isEmpty());
    EXPECT_EQ(ServerTest::fileBytes(GetFolderFilePath(NodeDrafts)), before) << "the drafts file changed";
    const auto drafts = live(NodeDrafts);
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_TRUE(drafts[0].contains("Erste Fassung"));
    EXPECT_TRUE(s.StoredCopy().Valid);
    EXPECT_FALSE(s.SendRunning());
}

// An answer as the server receives it: typed lines one for one, the typed subject (encoded words and
// all) as typed, and In-Reply-To and References of the answered message.
TEST_F(ComposeSend, AnAnswerArrivesAsTypedAndThreaded)
{
    SERVERS_OR_SKIP();
    const QString to = TestServers::uniqueRecipient(QStringLiteral("antwort"));
    TMailDocument d = doc(to, QStringLiteral("Hallo Bob,\ndies ist Zeile zwei.\n\nGruß"));
    d.subject = QStringLiteral("=?utf-8?q?kein_Wort?= und Ä");
    d.inReplyTo = QStringLiteral("<a1@example.org>");
    d.references = QStringLiteral("<r0@example.org> <a1@example.org>");
    TEditorStore s(editor.handle, window);
    ASSERT_EQ(send(s, d), TSendReplyAction::Close);
    const QList<TestServers::SentMail> got = TestServers::receivedMails(to);
    ASSERT_EQ(got.size(), 1);
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"PY(
import sys, json, email, email.policy
m = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)
print(json.dumps([str(m["subject"]), str(m["in-reply-to"]), " ".join(str(m["references"]).split()),
                  m.get_body(("plain",)).get_content().replace("\r\n", "\n")]))
)PY")});
    py.write(got[0].data);
    py.closeWriteChannel();
    ASSERT_TRUE(finishProcess(py, {}, 20000));
    const QJsonArray r = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
    ASSERT_EQ(r.size(), 4) << py.readAllStandardError().constData();
    EXPECT_EQ(r[0].toString().toStdString(), d.subject.toStdString());
    EXPECT_EQ(r[1].toString(), QStringLiteral("<a1@example.org>"));
    EXPECT_EQ(r[2].toString(), QStringLiteral("<r0@example.org> <a1@example.org>"));
    EXPECT_EQ(r[3].toString().trimmed().toStdString(), "Hallo Bob,\ndies ist Zeile zwei.\n\nGruß");
}

// A tree without "Entwurf": "Senden" makes it where the standard folders are, stores the draft there
// first and sends; the server gets the message once.
TEST_F(ComposeSend, SendWithoutADraftsFolderMakesIt)
{
    SERVERS_OR_SKIP();
    TTreeNode *root = NodeLocalFolders;
    ASSERT_TRUE(root && NodeDrafts);
    NodeDrafts->deleteNode();
    NodeDrafts = nullptr;
    const QString to = TestServers::uniqueRecipient(QStringLiteral("ohneentwurf"));
    TEditorStore s(editor.handle, window);
    EXPECT_EQ(send(s, doc(to, QStringLiteral("Grüße ohne Entwurfsordner"))), TSendReplyAction::Close);
    EXPECT_EQ(TestServers::receivedMails(to).size(), 1);
    ASSERT_TRUE(NodeDrafts);
    EXPECT_EQ(NodeDrafts->parent(), root);
    EXPECT_EQ(NodeDrafts->index(), 4);
    EXPECT_EQ(NodeDrafts->text(), QStringLiteral("Entwurf"));
    EXPECT_TRUE(live(NodeDrafts).empty());
    EXPECT_EQ(live(NodeSent).size(), 1u);
}

// An IMAP account's "Kopie gesendete Nachricht in Mailbox:": the editor's message also lands there, marked
// read, with its Bcc line as in the local sent copy (Python's imaplib looks).
TEST_F(ComposeSend, TheSentCopyAlsoGoesIntoTheAccountsSentMailbox)
{
    SERVERS_OR_SKIP();
    const QString user = TestServers::reserveUser();
    ASSERT_FALSE(user.isEmpty());
    ASSERT_NO_FATAL_FAILURE(makeImapSendingAccount(user));
    imapConnection->MBoxSent = QStringLiteral("Gesendet");

    const QString bcc = TestServers::uniqueRecipient(QStringLiteral("blind"));
    TMailDocument d = doc(TestServers::uniqueRecipient(QStringLiteral("an")), QStringLiteral("Grüße"));
    d.bcc = bcc;
    TEditorStore s(editor.handle, window);
    EXPECT_EQ(send(s, d), TSendReplyAction::Close);
    ASSERT_EQ(live(NodeSent).size(), 1u);

    // The server's copy goes beside the sends: read once it is there.
    QString got;
    EXPECT_TRUE(waitScaled([&] {
        got = imapPython(srv->address, user, srv->password,
                         QStringLiteral("typ, d = m.select('Gesendet')\n"
                                        "print(d[0].decode())\n"
                                        "if int(d[0]):\n"
                                        "    typ, f = m.fetch('1', '(FLAGS BODY.PEEK[])')\n"
                                        "    print(f[0][0].decode().split('BODY')[0])\n"
                                        "    print(email.message_from_bytes(f[0][1])['Bcc'])\n"));
        return !got.startsWith(QLatin1Char('0'));
    }, 30000)) << got.toStdString();
    const QStringList lines = got.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << got.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("1"));
    EXPECT_TRUE(lines[1].contains(QLatin1String("\\Seen"))) << lines[1].toStdString();
    EXPECT_EQ(lines[2], bcc);
}
