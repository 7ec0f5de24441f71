// Storing from the editor: every store replaces the previous copy of that editor, the new copy is on
// the disk before the old one goes, and a failed build leaves the folders as they were.
#include "ComposeFixtures.h"

#include "core/unitGlobal.h"
#include "message/compose/EditorStore.h"
#include "platform/Durability.h"
#include "store/StoreTestTree.h"
#include "support/SmallDisk.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include "transport/SharpLibrary.h"

using namespace compose_fixtures;

namespace {

class ComposeStore : public StoreTestTree
{
protected:
    void SetUp() override
    {
        StoreTestTree::SetUp();
        TKonto k;
        k.AccountName = QStringLiteral("Konto");
        k.Address = QStringLiteral("anna@tolvar.test");
        k.SignOn = QStringLiteral("Anna");
        Konten = {k};
    }
    void TearDown() override
    {
        Konten.clear();
        StoreTestTree::TearDown();
    }

    static TMailDocument doc(const QString &text)
    {
        TMailDocument d;
        d.format = TMailDocument::Format::Both;
        d.html = QStringLiteral("<html><body><p>%1</p></body></html>").arg(text);
        d.plainText = text;
        d.accountIndex = 0;
        d.to = QStringLiteral("bob@example.org");
        d.bcc = QStringLiteral("geheim@example.org");
        d.subject = QStringLiteral("Betreff");
        return d;
    }

    std::vector<QByteArray> liveTexts(TTreeNode *node) const
    {
        std::vector<QByteArray> out;
        for (const MailRecord &r : records(node))
            if (!r.deleted)
                out.push_back(r.text);
        return out;
    }
};

} // namespace

TEST_F(ComposeStore, EveryStoreReplacesThePreviousCopyOfThisEditor)
{
    TEditorStore store(0, window);
    const quint64 syncs = Platform::syncCount();
    ASSERT_TRUE(store.SaveToFolder(doc(QStringLiteral("eins")), TStoreTarget::Drafts).ok);
    EXPECT_GT(Platform::syncCount(), syncs);
    ASSERT_TRUE(store.SaveToFolder(doc(QStringLiteral("zwei")), TStoreTarget::Drafts).ok);
    auto drafts = liveTexts(NodeDrafts);
    ASSERT_EQ(drafts.size(), 1u);
    // The main window's count follows its messages in the order they come (a posted one after the sent
    // 413): 132 adds one, 413 (list the folder) and 712 count the folder's live records.
    QCoreApplication::processEvents();
    int shownCount = 0;
    for (const auto &[code, node] : takeMessages()) {
        if (node != NodeDrafts)
            continue;
        if (code == 132)
            ++shownCount;
        else if (code == 413 || code == 712)
            shownCount = int(liveTexts(NodeDrafts).size());
    }
    EXPECT_EQ(shownCount, 1) << "one draft, one in the count";
    EXPECT_TRUE(drafts[0].contains("zwei"));
    // The stored copy keeps its Bcc on the first line; a draft has no Message-ID.
    EXPECT_TRUE(drafts[0].startsWith("Bcc: geheim@example.org\r\n"));
    EXPECT_FALSE(drafts[0].toLower().contains("message-id"));

    // "Ausgang" after "Speichern": the draft goes, the outbox holds the one copy.
    const TStoreOutcome out = store.SaveToFolder(doc(QStringLiteral("drei")), TStoreTarget::Outbox);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.folder, NodeOutbox);
    EXPECT_TRUE(liveTexts(NodeDrafts).empty());
    ASSERT_EQ(liveTexts(NodeOutbox).size(), 1u);
    const QJsonObject o = readWithPython(liveTexts(NodeOutbox)[0]);
    EXPECT_EQ(o["bcc"].toString(), QStringLiteral("geheim@example.org"));
    EXPECT_FALSE(o["msgid"].toString().isEmpty());
}

// A message opened from the outbox: its stored copy is replaced by the first store, not deleted before.
// A failed build (missing attachment, unreadable snapshot) and an S/MIME message for the outbox leave
// every folder as it was.
TEST_F(ComposeStore, FailuresLeaveTheStoredCopy)
{
    TEditorStore first(0, 0);
    ASSERT_TRUE(first.SaveToFolder(doc(QStringLiteral("alt")), TStoreTarget::Outbox).ok);
    TEditorStore store(0, 0);
    store.SetOrigin(first.StoredCopy(), true);

    TMailDocument missing = doc(QStringLiteral("neu"));
    missing.attachments = {TMailAttachment{dir.filePath(QStringLiteral("fehlt.pdf")), {}, false, {}}};
    TMailDocument invalid = doc(QStringLiteral("neu"));
    invalid.valid = false;
    TMailDocument smime = doc(QStringLiteral("neu"));
    smime.sign = true;
    for (const TMailDocument &d : {missing, invalid, smime}) {
        services->clear();
        const TStoreOutcome r = store.SaveToFolder(d, TStoreTarget::Outbox);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_EQ(services->callsOf(QStringLiteral("msg")).size(), 1);
        const auto outbox = liveTexts(NodeOutbox);
        ASSERT_EQ(outbox.size(), 1u);
        EXPECT_TRUE(outbox[0].contains("alt"));
    }
    ASSERT_TRUE(store.SaveToFolder(doc(QStringLiteral("neu")), TStoreTarget::Drafts).ok);
    EXPECT_TRUE(liveTexts(NodeOutbox).empty());
    ASSERT_EQ(liveTexts(NodeDrafts).size(), 1u);
}

// An answer stored into the outbox marks the answered message; into drafts it does not.
TEST_F(ComposeStore, AnswerIntoTheOutboxMarksTheSource)
{
    const QByteArray source = "From: bob@example.org\r\nSubject: Frage\r\n\r\nText\r\n";
    auto file = OpenOrdnerFileForAppend(GetFolderFilePath(NodeInbox));
    ASSERT_TRUE(file);
    const qint32 position = qint32(file->size());
    ASSERT_TRUE(WriteMailRecord(*file, OrdnerDataOf(NodeInbox), source, 0, "Konto", false));
    file.reset();

    TEditorStore store(0, 0);
    store.SetOrigin(MakeMailOrigin(OrdnerDataOf(NodeInbox), position, 1), false);
    ASSERT_TRUE(store.SaveToFolder(doc(QStringLiteral("Antwort")), TStoreTarget::Drafts).ok);
    EXPECT_EQ(records(NodeInbox)[0].status & 2, 0);
    ASSERT_TRUE(store.SaveToFolder(doc(QStringLiteral("Antwort")), TStoreTarget::Outbox).ok);
    EXPECT_NE(records(NodeInbox)[0].status & 2, 0);
    EXPECT_FALSE(records(NodeInbox)[0].deleted);
}

TEST_F(ComposeStore, RecipientKeysAreCheckedForToCcAndBcc)
{
    TMailDocument d = doc(QStringLiteral("x"));
    d.to = QStringLiteral("Bob <bob@example.org>");
    d.cc = QStringLiteral("carl@example.org");
    d.bcc = QStringLiteral("dora@example.org");
    static QStringList known;
    known = {QStringLiteral("bob@example.org"), QStringLiteral("carl@example.org")};
    auto verify = [](const QString &a, bool) { return known.contains(a); };
    EXPECT_EQ(FirstAddressWithoutCertificate(d, verify), QStringLiteral("dora@example.org"));
    known.append(QStringLiteral("dora@example.org"));
    EXPECT_EQ(FirstAddressWithoutCertificate(d, verify), QString());
}

// "Verschlüsseln" to one's own address with one's own certificate, which no chain trusts (self-signed):
// the own certificate is the key of that address.
TEST_F(ComposeStore, OwnAddressWithOwnCertificateHasAKey)
{
    QTemporaryDir pki;
    const QString key = pki.filePath("k.pem"), cert = pki.filePath("c.pem"), p12 = pki.filePath("anna.p12");
    ASSERT_EQ(QProcess::execute("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days",
                                            "2", "-subj", "/CN=Anna", "-addext", "subjectAltName=email:anna@tolvar.test"}),
              0);
    ASSERT_EQ(QProcess::execute("openssl", {"pkcs12", "-export", "-in", cert, "-inkey", key, "-out", p12, "-passout", "pass:geheim"}), 0);
    TMailDocument d = doc(QStringLiteral("x"));
    d.to = QStringLiteral("Anna <anna@tolvar.test>");
    d.bcc.clear();
    EXPECT_EQ(FirstAddressWithoutCertificate(d), QStringLiteral("anna@tolvar.test")) << "no certificate yet";
    ASSERT_EQ(SMIMEImportCertificate(p12, QStringLiteral("geheim"), QString()), QStringLiteral("anna@tolvar.test"));
    ASSERT_FALSE(SMIMECertVerify(QStringLiteral("anna@tolvar.test"), false)) << "trusted by no chain";
    EXPECT_EQ(FirstAddressWithoutCertificate(d), QString());
    d.cc = QStringLiteral("fremd@tolvar.test");
    EXPECT_EQ(FirstAddressWithoutCertificate(d), QStringLiteral("fremd@tolvar.test"));
}


// "Speichern" twice on a disk with 4 kB left (a real tmpfs under the mail folder): the second copy
// does not fit, so the first stays the one draft, the drafts file keeps its bytes and the person is
// told which folder could not take it. With room again the next store replaces it.
TEST_F(ComposeStore, ASecondDraftThatDoesNotFitKeepsTheFirst)
{
    SmallDisk disk(root, 512 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (" << disk.reason().toStdString()
                     << "; needs root or the private mount namespace of tests/servers/private-net.sh): "
                        "the full disk is not tested";
    TEditorStore store(0, 0);
    ASSERT_TRUE(store.SaveToFolder(doc(QStringLiteral("Erste Fassung")), TStoreTarget::Drafts).ok);
    const QString draftsFile = GetFolderFilePath(NodeDrafts);
    QFile f(draftsFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    // A few kB of text: small enough for a file object's write buffer, too large for what is left.
    QString longer;
    while (longer.size() < 3000)
        longer += QStringLiteral("Größere Änderungen übermorgen früh. ");
    ASSERT_TRUE(disk.fillLeaving(4096));
    services->clear();
    const TStoreOutcome refused = store.SaveToFolder(doc(longer), TStoreTarget::Drafts);
    EXPECT_FALSE(refused.ok);
    const auto said = services->callsOf(QStringLiteral("msg"));
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].text.contains(QStringLiteral("\"Entwurf\""))) << said[0].text.toStdString();
    EXPECT_TRUE(said[0].text.contains(QStringLiteral("bleibt"))) << said[0].text.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before) << "the drafts file changed";
    f.close();
    auto drafts = liveTexts(NodeDrafts);
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_TRUE(drafts[0].contains("Erste Fassung"));

    disk.release();
    ASSERT_TRUE(store.SaveToFolder(doc(longer), TStoreTarget::Drafts).ok);
    drafts = liveTexts(NodeDrafts);
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_FALSE(drafts[0].contains("Erste Fassung"));
    const QJsonObject read = readWithPython(drafts[0]);
    EXPECT_EQ(read["subject"].toString(), QStringLiteral("Betreff"));
    bool found = false;
    for (const QJsonValue &t : read["texts"].toArray())
        found = found || t.toObject()["text"].toString().contains(QStringLiteral("Größere Änderungen übermorgen"));
    EXPECT_TRUE(found) << "the new text is not in the draft";
}

// The library reports a message sent, but the sent copy does not fit on the disk: the draft it came from
// stays (it is the only copy left of the text), "gesendete Mails" keeps its bytes, and the status line
// names the folder.
TEST_F(ComposeStore, ASentCopyThatDoesNotFitKeepsTheDraft)
{
    SmallDisk disk(root, 512 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (" << disk.reason().toStdString()
                     << "; needs root or the private mount namespace of tests/servers/private-net.sh): "
                        "the full disk is not tested";
    TEditorStore store(0, 0);
    ASSERT_TRUE(store.SaveToFolder(doc(QStringLiteral("Gesendeter Text")), TStoreTarget::Drafts).ok);
    ASSERT_EQ(liveTexts(NodeDrafts).size(), 1u);
    // The library's copy of the sent message, outside the full disk.
    const QString sentFile = dir.filePath(QStringLiteral("gesendet.eml"));
    writeFile(sentFile, "From: Anna <anna@tolvar.test>\r\nTo: bob@example.org\r\nSubject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=\r\n"
                        "Message-ID: <voll@tolvar.test>\r\n\r\n" + QByteArray(8 * 1024, 'x') + "\r\n");

    ASSERT_TRUE(disk.fillLeaving(4096));
    services->clear();
    EXPECT_EQ(store.HandleSendResult(1, QFile::encodeName(sentFile) + '\0'), TSendReplyAction::Close);
    ASSERT_TRUE(waitScaled([] { return EditorFilingRunning == 0; }, 30000, QStringLiteral("the filing of the sent copy")));
    disk.release();

    const auto drafts = liveTexts(NodeDrafts);
    ASSERT_EQ(drafts.size(), 1u) << "the draft went although the sent copy was not stored";
    EXPECT_TRUE(drafts[0].contains("Gesendeter Text"));
    EXPECT_TRUE(liveTexts(NodeSent).empty());
    QFile sent(GetFolderFilePath(NodeSent));
    EXPECT_TRUE(!sent.exists() || sent.size() == 0) << "a torn record in the sent folder";
    bool told = false;
    for (const auto &call : services->callsOf(QStringLiteral("status")))
        told = told || call.text.contains(QStringLiteral("\"gesendete Mails\""));
    EXPECT_TRUE(told) << "nobody heard that the sent copy was not stored";
}

// The library sent the message to everyone but could not write the copy to file: the person hears that
// it went to all and that it waits in "Entwurf"; the draft stays (the next start files it as sent).
TEST_F(ComposeStore, SentToAllWithoutACopySaysWhereTheMessageIsKept)
{
    TEditorStore store(0, 0);
    ASSERT_TRUE(store.SaveToFolder(doc(QStringLiteral("Gesendeter Text")), TStoreTarget::Drafts).ok);
    services->clear();
    EXPECT_EQ(store.HandleSendResult(1, QByteArray(1, '\0')), TSendReplyAction::Close);
    const auto said = services->callsOf(QStringLiteral("msg"));
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said[0].text, QStringLiteral("Die Nachricht wurde an alle Empfänger gesendet, konnte aber nicht unter "
                                           "\"gesendete Mails\" gespeichert werden.\nSie bleibt unter \"Entwurf\" und wird "
                                           "nicht noch einmal gesendet."));
    EXPECT_EQ(liveTexts(NodeDrafts).size(), 1u);
}
