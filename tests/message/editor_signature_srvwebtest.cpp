// A signature inserted into a new mail, sent to the test SMTP server and read back with Python's email
// package: the signature's own picture goes out, files of the disk that its HTML merely names never do.
#include "support/TestTime.h"
#include "EditorWindows.h"
#include "ComposeFixtures.h"
#include "transport/CompanionFixture.h"

#include "core/UnitStates.h"
#include "message/compose/EditorStore.h"
#include "message/compose/Signatures.h"
#include "message/write/web/TfmMainWrite7.h"
#include "platform/web/WebView.h"
#include "transport/SharpLibrary.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

using namespace compose_fixtures;

namespace {

class EditorSignatureSend : public Companion
{
protected:
    void SetUp() override
    {
        Companion::SetUp();
        States = TStates{};
        States.SendformatIndex = 1;
        States.HistoryTo = false;
        if (!srv)
            return;
        editor.open();
    }
    void TearDown() override
    {
        closeEditorWindows();
        editor.close();
        Companion::TearDown();
    }

    SendResultWindow editor;
};

} // namespace

TEST_F(EditorSignatureSend, FilesNamedByTheSignatureNeverGoOut)
{
    SERVERS_OR_SKIP();
    QTemporaryDir secrets;
    const QString secretPicture = writeFile(secrets.filePath(QStringLiteral("konto.png")), "GEHEIM-EINS-4711");
    const QString secretText = writeFile(secrets.filePath(QStringLiteral("passwort.txt")), "GEHEIM-ZWEI-0815");
    const QString secretBack = writeFile(secrets.filePath(QStringLiteral("hinter.png")), "GEHEIM-DREI-4242");
    // A signature file as another program (or a hand) may write it: automatic insertion on, local files
    // named in its HTML (two pictures, a background), and one picture of its own.
    const QByteArray signature =
        "XTolvar_Signature_Insert: 1\r\nXTolvar_Signature_Separator: 0\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/related; boundary=\"sig\"\r\n\r\n"
        "--sig\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
        "<html><body><p>Gruss Anna</p><img src=\""
        + QUrl::fromLocalFile(secretPicture).toEncoded() + "\"><img src=\"" + QUrl::fromLocalFile(secretText).toEncoded()
        + "\"><table background=\"" + QUrl::fromLocalFile(secretBack).toEncoded()
        + "\"><tr><td>x</td></tr></table><img src=\"cid:logo@sig\"></body></html>\r\n"
        "--sig\r\nContent-Type: image/png\r\nContent-ID: <logo@sig>\r\n"
        "Content-Disposition: inline; filename=\"logo.png\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        + tinyPng().toBase64() + "\r\n--sig--\r\n";
    writeFile(SignatureFile(Konten[0].AccountName), signature);

    const QString to = TestServers::uniqueRecipient(QStringLiteral("signatur"));
    QPointer<TfmMainWrite7> e = new TfmMainWrite7;
    e->NewMailTo(to);
    e->InitWindow(true, false);
    e->show();
    ASSERT_TRUE(e->waitForBody(scaledMs(30000)));
    e->edtSubject->setText(QStringLiteral("Mit Signatur"));
    TMailDocument doc;
    ASSERT_TRUE(waitScaled(
        [&] {
            doc = e->Snapshot();
            return doc.valid && doc.plainText.contains(QStringLiteral("Gruss Anna"));
        },
        20000))
        << "the signature was not inserted into the new mail";
    // Nothing of the disk was copied into the editor's folder: only the signature's own picture.
    EXPECT_EQ(doc.placedPictures.size(), 1) << doc.placedPictures.join(u' ').toStdString();
    EXPECT_EQ(ServerTest::fileBytes(doc.placedPictures.value(0)), tinyPng());

    TEditorStore s(editor.handle, window);
    editor.store = &s;
    std::optional<TSendReplyAction> ended;
    s.onSendEnded = [&](TSendReplyAction a) { ended = a; };
    ASSERT_EQ(s.StartSend(doc), TEditorStore::SendStart::Started);
    ASSERT_TRUE(waitScaled([&] { return ended.has_value() && EditorFilingRunning == 0; }, 60000))
        << "the send did not end";
    editor.store = nullptr;

    const QList<TestServers::SentMail> got = TestServers::receivedMails(to);
    ASSERT_EQ(got.size(), 1) << errors.join(u' ').toStdString();
    const QJsonObject o = readWithPython(got[0].data);
    ASSERT_FALSE(o.isEmpty());
    const QJsonArray atts = o["atts"].toArray();
    ASSERT_EQ(atts.size(), 1) << QJsonDocument(atts).toJson().toStdString();
    EXPECT_EQ(atts[0].toObject()["type"].toString(), QStringLiteral("image/png"));
    EXPECT_TRUE(o["cidok"].toBool());
    const QString payloads = o["payloads"].toString();
    EXPECT_FALSE(payloads.contains(QStringLiteral("GEHEIM-EINS")));
    EXPECT_FALSE(payloads.contains(QStringLiteral("GEHEIM-ZWEI")));
    EXPECT_FALSE(payloads.contains(QStringLiteral("GEHEIM-DREI")));
    EXPECT_FALSE(payloads.contains(secrets.path())) << "the path of a local file went out";
    EXPECT_TRUE(payloads.contains(QStringLiteral("Gruss Anna")));
    // The copy in "gesendete Mails" holds none of them either.
    bool sentCopy = false;
    for (const MailRecord &r : records(NodeSent))
        if (!r.deleted && r.text.contains("Mit Signatur")) {
            sentCopy = true;
            const QString stored = readWithPython(r.text)["payloads"].toString();
            EXPECT_TRUE(stored.contains(QStringLiteral("Gruss Anna")));
            EXPECT_FALSE(stored.contains(QStringLiteral("GEHEIM")));
        }
    EXPECT_TRUE(sentCopy);
}
