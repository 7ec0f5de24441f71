// One's own sent mail put into a new message from the main window, sent to the test SMTP server: "Als
// Anhang versenden", "Weiterleiten" and a drag from the list onto an editor. What the server got is read
// by Python's email package: the attached or forwarded copy names no blind recipient, while the copy in
// "gesendete Mails" keeps its Bcc line for the sender.
#include "support/TestTime.h"
#include "../message/EditorWindows.h"
#include "ShellTestEnv.h"
#include "ShellRoadFixture.h"
#include "transport/ServerTestUtil.h"
#include "transport/TestAccounts.h"

#include "core/FolderTree.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "message/compose/EditorStore.h"
#include "message/write/web/TfmMainWrite7.h"
#include "shell/actions/web/EditorOpeners.h"
#include "shell/list/MailListPane.h"
#include "shell/tree/FolderTreePane.h"
#include "store/MailFolder.h"
#include "store/MailList.h"
#include "store/MailListModel.h"
#include "transport/OnlineState.h"
#include "transport/SharpSMTPThread.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTreeView>

using namespace Platform;

namespace {

// Per message: the subjects of the messages it carries (attached, or an attached .eml file), and every
// header or part in which the address appears, at any depth.
const char *const kOracle = R"(
import sys, json, email
from email import policy
blind = sys.argv[1].lower()
out = []
for raw in json.loads(sys.stdin.read()):
    m = email.message_from_bytes(raw.encode('latin-1'), policy=policy.compat32)
    carried, seen = [], []
    def look(msg, where):
        for k, v in msg.items():
            if blind in str(v).lower() or k.lower() == 'bcc':
                seen.append('%s %s' % (where, k))
        for part in msg.walk():
            if part is not msg and part.get_content_type() == 'message/rfc822':
                for inner in part.get_payload():
                    carried.append(str(inner['Subject']))
                    look(inner, where + '>')
            elif not part.is_multipart():
                data = part.get_payload(decode=True) or b''
                if (part.get_filename() or '').lower().endswith('.eml'):
                    inner = email.message_from_bytes(data)
                    carried.append(str(inner['Subject']))
                    look(inner, where + '>')
                elif blind.encode() in data.lower():
                    seen.append('%s body' % where)
    look(m, '')
    out.append({'carried': carried, 'seen': seen})
print(json.dumps(out))
)";

class OwnMailForward : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        if (!srv)
            return;
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            questions << q.text;
            return DialogAnswer{q.buttons & mbYes ? mrYes : mrOk, false, {}};
        });
        ASSERT_TRUE(openOnlineRoadWindow(env, w, tree));
        ASSERT_TRUE(NodeSent);
        resetEditorSettings(QStringLiteral("Anna"));
        Konten[0].AccountName = QStringLiteral("Versand");
        setTestSending(Konten[0], srv, srv->user, QStringLiteral("anna@tolvar.test"));
        States.SendformatIndex = 0; // plain text: no page to wait for
        InstallEditorOpeners(w.get());
        blind = TestServers::uniqueRecipient(QStringLiteral("blind"));
    }
    void TearDown() override
    {
        if (srv) {
            waitScaled([] { return SharpSMTPThreadRunning.load() == 0 && EditorFilingRunning == 0; }, 30000);
            closeEditorWindows();
            detachTree(w.get());
            tree.reset();
            w.reset();
            Konten.clear();
            SetSystemOnlineOverride(std::nullopt);
        }
        NkDlg::setTestHook({});
        ServerTest::TearDown();
    }

    QAction *action(QObject *owner, const char *name) { return owner->findChild<QAction *>(QString::fromLatin1(name)); }

    // The sent folder shown and the record at that position (or the newest) selected, as a click does.
    qint32 selectSent(qint32 position = -1)
    {
        EXPECT_TRUE(w->treePane()->selectNode(NodeSent));
        w->listPane()->ReadMailsInFolder();
        int row = -1;
        for (int i = 0; i < MailList->count(); ++i)
            if (position < 0 ? (row < 0 || MailList->item(i)->Position > MailList->item(row)->Position)
                             : MailList->item(i)->Position == position)
                row = i;
        EXPECT_GE(row, 0);
        if (row < 0)
            return -1;
        QItemSelectionModel *sel = w->listPane()->view()->selectionModel();
        sel->clearSelection();
        sel->setCurrentIndex(w->listPane()->proxy()->mapFromSource(MailList->model().index(row, 0)),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return MailList->item(row)->Position;
    }

    // The editor the last opener made, addressed and sent; true once it closed after the library's reply.
    bool sendOpened(TfmMainWrite7 *before, const QString &to, const QString &subject)
    {
        QPointer<TfmMainWrite7> e = LastOpenedEditor();
        if (!e || e == before) {
            ADD_FAILURE() << "no new editor";
            return false;
        }
        EXPECT_TRUE(e->waitForBody(scaledMs(30000)));
        e->edtTo->setEditText(to);
        e->edtSubject->setText(subject);
        action(e, "cMsgSendTread")->trigger();
        const bool closed = waitScaled(
            [&] { return (!e || !e->isVisible()) && SharpSMTPThreadRunning.load() == 0 && EditorFilingRunning == 0; }, 60000);
        EXPECT_TRUE(closed) << "the editor did not close after sending; asked: " << questions.join(u'|').toStdString();
        return closed;
    }

    // The selected record's bytes, and whether a Bcc line of its header names the blind recipient.
    QByteArray selectedBytes()
    {
        THeadersData *item = MailList->item(w->listPane()->currentRow());
        return item && LoadMailMessage(OrdnerDataOf(NodeSent), item) ? item->Lines : QByteArray();
    }
    bool namesBlind(const QByteArray &raw) const
    {
        const QByteArray header = raw.left(raw.indexOf("\r\n\r\n"));
        for (const QByteArray &line : header.split('\n'))
            if (line.startsWith("Bcc:") && line.contains(blind.toUtf8()))
                return true;
        return false;
    }

    QJsonArray read(const QList<QByteArray> &messages)
    {
        QJsonArray in;
        for (const QByteArray &m : messages)
            in.append(QString::fromLatin1(m));
        const QByteArray out = runPythonOracle(QString::fromLatin1(kOracle), {blind}, QJsonDocument(in).toJson());
        return QJsonDocument::fromJson(out).array();
    }

    ShellTestEnv env;
    std::unique_ptr<TfmBrisel> w;
    std::unique_ptr<TFolderTree> tree;
    QString blind;
    QStringList questions;
};

} // namespace

TEST_F(OwnMailForward, TheBlindRecipientStaysWithTheSender)
{
    SERVERS_OR_SKIP();
    const QString bob = TestServers::uniqueRecipient(QStringLiteral("bob"));
    // One's own mail with a blind copy, sent from the editor: its copy lies in "gesendete Mails".
    TfmMainWrite7 *before = LastOpenedEditor();
    OpenNewMail(w.get(), bob);
    ASSERT_TRUE(LastOpenedEditor() && LastOpenedEditor() != before);
    LastOpenedEditor()->edtBCC->setText(QStringLiteral("Geheim <%1>").arg(blind));
    LastOpenedEditor()->PlainEdit->setPlainText(QStringLiteral("Kommst du? Grüße"));
    ASSERT_TRUE(sendOpened(before, QStringLiteral("Bob <%1>").arg(bob), QStringLiteral("Einladung")));
    ASSERT_EQ(TestServers::receivedMails(blind).size(), 1);
    const qint32 sent = selectSent();
    ASSERT_GE(sent, 0);
    ASSERT_TRUE(namesBlind(selectedBytes())) << selectedBytes().constData();

    // An older own mail that carries a copy of another with its Bcc line, as earlier versions attached it.
    const QByteArray older = "From: Anna <anna@tolvar.test>\r\nTo: bob@tolvar.test\r\nSubject: Weitergabe\r\n"
                             "Message-ID: <older@tolvar.test>\r\nMIME-Version: 1.0\r\n"
                             "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n"
                             "--B\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nAnbei.\r\n"
                             "--B\r\nContent-Type: message/rfc822\r\nContent-Disposition: attachment; filename=\"Attach.eml\"\r\n\r\n"
                             "Bcc: Geheim <" + blind.toUtf8() + ">,\r\n\tnoch@tolvar.test\r\nFrom: Anna <anna@tolvar.test>\r\n"
                             "To: carl@tolvar.test\r\nSubject: Innen\r\n\r\nInnerer Text\r\n--B--\r\n";
    const qint32 olderAt = AddMailToOrdner(OrdnerDataOf(NodeSent), older, QStringLiteral("Versand"), -1, nullptr, 0);
    ASSERT_GE(olderAt, 0);

    const QString carl = TestServers::uniqueRecipient(QStringLiteral("carl"));
    const QString dora = TestServers::uniqueRecipient(QStringLiteral("dora"));
    const QString emil = TestServers::uniqueRecipient(QStringLiteral("emil"));
    // "Als Anhang versenden" of the sent copy.
    ASSERT_EQ(selectSent(sent), sent);
    before = LastOpenedEditor();
    ASSERT_TRUE(action(w.get(), "aSendAsAttachment")->isEnabled());
    action(w.get(), "aSendAsAttachment")->trigger();
    ASSERT_TRUE(sendOpened(before, carl, QStringLiteral("Als Anhang")));
    // "Weiterleiten" of the older one: its attached message goes along.
    ASSERT_EQ(selectSent(olderAt), olderAt);
    before = LastOpenedEditor();
    action(w.get(), "cWeiterleiten")->trigger();
    ASSERT_TRUE(sendOpened(before, dora, QStringLiteral("Weitergeleitet")));
    // The sent copy dragged from the list onto a new editor.
    ASSERT_EQ(selectSent(sent), sent);
    before = LastOpenedEditor();
    OpenNewMail(w.get(), QString());
    ASSERT_TRUE(LastOpenedEditor() && LastOpenedEditor() != before);
    ASSERT_EQ(LastOpenedEditor()->AttachDraggedMails(), 1);
    ASSERT_TRUE(sendOpened(before, emil, QStringLiteral("Gezogen")));

    const struct
    {
        const char *path;
        QString to;
        const char *carried;
    } paths[] = {{"Als Anhang versenden", carl, "Einladung"}, {"Weiterleiten", dora, "Innen"}, {"gezogen", emil, "Einladung"}};
    for (const auto &p : paths) {
        SCOPED_TRACE(p.path);
        const QList<TestServers::SentMail> got = TestServers::receivedMails(p.to);
        ASSERT_EQ(got.size(), 1);
        EXPECT_EQ(got[0].rcptTos, QStringList{p.to});
        const QJsonArray seen = read({got[0].data});
        ASSERT_EQ(seen.size(), 1);
        const QJsonObject o = seen[0].toObject();
        EXPECT_EQ(o.value(QStringLiteral("carried")).toArray(), QJsonArray{QString::fromLatin1(p.carried)});
        EXPECT_EQ(o.value(QStringLiteral("seen")).toArray(), QJsonArray{}) << got[0].data.constData();
    }
    // Only the first message went to the blind recipient; the sent copy still names them for the sender.
    EXPECT_EQ(TestServers::receivedMails(blind).size(), 1);
    ASSERT_EQ(selectSent(sent), sent);
    EXPECT_TRUE(namesBlind(selectedBytes())) << selectedBytes().constData();
}

// The copy of a partly sent mail says who got it and who did not, Bcc readers included; put into a new
// message ("Als Anhang versenden", dragged onto an editor) those lines stay with the sender.
TEST_F(OwnMailForward, PartlySentCopyNamesNoBlindReaderWhenItGoesOn)
{
    SERVERS_OR_SKIP();
    // As the sending library files it: its lines first (folded, with the server's answer in 8-bit UTF-8),
    // then the message with its Bcc line.
    const QByteArray partly = "X-TOLVAR-DELIVERED-TO: bob@tolvar.test, " + blind.toLower().toUtf8()
                              + "\r\nX-TOLVAR-NOT-DELIVERED-TO: zoe@tolvar.test\r\n (550 Empf\xc3\xa4nger abgelehnt)\r\n"
                                "From: Anna <anna@tolvar.test>\r\nTo: Bob <bob@tolvar.test>\r\nCc: zoe@tolvar.test\r\n"
                                "Bcc: Geheim <" + blind.toUtf8() + ">\r\nSubject: Teilweise\r\n"
                                "Message-ID: <teilweise-weiter@tolvar.test>\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
                                "Gr\xc3\xbc\xc3\x9f" "e\r\n";
    const qint32 at = AddMailToOrdner(OrdnerDataOf(NodeSent), partly, QStringLiteral("Versand"), -1, nullptr, 0);
    ASSERT_GE(at, 0);
    const QString carl = TestServers::uniqueRecipient(QStringLiteral("teilcarl"));
    const QString emil = TestServers::uniqueRecipient(QStringLiteral("teilemil"));
    ASSERT_EQ(selectSent(at), at);
    TfmMainWrite7 *before = LastOpenedEditor();
    action(w.get(), "aSendAsAttachment")->trigger();
    ASSERT_TRUE(sendOpened(before, carl, QStringLiteral("Als Anhang")));
    ASSERT_EQ(selectSent(at), at);
    before = LastOpenedEditor();
    OpenNewMail(w.get(), QString());
    ASSERT_TRUE(LastOpenedEditor() && LastOpenedEditor() != before);
    ASSERT_EQ(LastOpenedEditor()->AttachDraggedMails(), 1);
    ASSERT_TRUE(sendOpened(before, emil, QStringLiteral("Gezogen")));
    for (const QString &to : {carl, emil}) {
        SCOPED_TRACE(to.toStdString());
        const QList<TestServers::SentMail> got = TestServers::receivedMails(to);
        ASSERT_EQ(got.size(), 1);
        const QJsonArray seen = read({got[0].data});
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen[0].toObject().value(QStringLiteral("carried")).toArray(), QJsonArray{QStringLiteral("Teilweise")});
        EXPECT_EQ(seen[0].toObject().value(QStringLiteral("seen")).toArray(), QJsonArray{}) << got[0].data.constData();
    }
    EXPECT_TRUE(TestServers::receivedMails(blind).isEmpty());
}

// "Senden" stores the message as a draft first; the main window stays in the folder the person was in.
// "Speichern" by the person still shows "Entwurf".
TEST_F(OwnMailForward, SendingKeepsTheShownFolderAndSavingShowsDrafts)
{
    SERVERS_OR_SKIP();
    // What the person sees of the folder shown: the window's title names it.
    ASSERT_TRUE(w->treePane()->selectNode(NodeSent));
    const QString shown = w->windowTitle();
    ASSERT_FALSE(shown.contains(QStringLiteral("Entwurf"))) << shown.toStdString();
    const QString bob = TestServers::uniqueRecipient(QStringLiteral("bleibt"));
    TfmMainWrite7 *before = LastOpenedEditor();
    OpenNewMail(w.get(), bob);
    ASSERT_TRUE(LastOpenedEditor() && LastOpenedEditor() != before);

    LastOpenedEditor()->PlainEdit->setPlainText(QStringLiteral("Antwort aus \"gesendete Mails\""));
    ASSERT_TRUE(sendOpened(before, bob, QStringLiteral("Antwort")));
    ASSERT_EQ(TestServers::receivedMails(bob).size(), 1);
    QCoreApplication::processEvents(); // what the send posted to the window
    EXPECT_EQ(w->windowTitle(), shown);

    before = LastOpenedEditor();
    OpenNewMail(w.get(), bob);
    QPointer<TfmMainWrite7> e = LastOpenedEditor();
    ASSERT_TRUE(e && e != before);
    ASSERT_TRUE(e->waitForBody(scaledMs(30000)));
    e->PlainEdit->setPlainText(QStringLiteral("Entwurf zum Weiterschreiben"));
    action(e, "cSave")->trigger();
    EXPECT_TRUE(waitScaled([&] { return w->windowTitle() != shown; }, 30000,
                           QStringLiteral("the main window to show \"Entwurf\" after \"Speichern\"")));
}
