// Closing an editor while its message is being sent: the close question answered after the send has
// ended stores no copy of the sent message (a later "Senden" of such a copy gave every reader a second
// one); it says that the message was sent and filed. Read from the test SMTP server and the folders.
#include "support/TestTime.h"
#include "EditorWindows.h"
#include "transport/CompanionFixture.h"

#include "core/FolderNodes.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"
#include "message/write/web/TfmMainWrite7.h"
#include "platform/MessageNumbers.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"

#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

#include <malloc.h>

namespace {

class EditorCloseWhileSending : public Companion
{
protected:
    void SetUp() override
    {
        Companion::SetUp();
        if (!srv)
            return;
        States = TStates{};
        States.SendformatIndex = 1;
        States.HistoryTo = false;
        // The main window says it is online.
        Platform::unregisterWindow(window);
        window = registerOnlineMainWindow();
    }
    void TearDown() override
    {
        NkDlg::setTestHook({});
        closeEditorWindows();
        Companion::TearDown();
    }
    int liveRecords(TTreeNode *node) const
    {
        int live = 0;
        for (const MailRecord &r : records(node))
            live += r.deleted ? 0 : 1;
        return live;
    }
};

} // namespace

TEST_F(EditorCloseWhileSending, AnswerAfterTheSendStoresNoSecondCopy)
{
    SERVERS_OR_SKIP();
    const QString to = TestServers::uniqueRecipient(QStringLiteral("schliessen"));
    QPointer<TfmMainWrite7> e = new TfmMainWrite7;
    e->NewMailTo(to);
    e->InitWindow(false, false);
    e->show();
    ASSERT_TRUE(e->waitForBody(scaledMs(30000)));
    e->edtSubject->setText(QStringLiteral("Einmal"));
    e->InsertText(QStringLiteral("Nur einmal bitte"));
    ASSERT_TRUE(e->IsModified());

    QStringList asked;
    NkDlg::setTestHook([&](const DialogQuestion &q) {
        asked << q.text;
        if (asked.size() == 1) {
            // The close question stays open until the send has ended and its copy is filed.
            EXPECT_TRUE(waitScaled([&] { return liveRecords(NodeSent) == 1; }, 60000, QStringLiteral("the sent copy filed")));
            return DialogAnswer{mrYes, false, {}};
        }
        return DialogAnswer{mrOk, false, {}};
    });
    e->findChild<QAction *>(QStringLiteral("cMsgSendTread"))->trigger();
    ASSERT_TRUE(e->isMinimized());
    e->showNormal();
    e->close();
    ASSERT_TRUE(waitScaled([&] { return e.isNull(); }, 10000, QStringLiteral("the editor to close")));
    ASSERT_EQ(asked.size(), 2) << asked.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Die Nachricht \"Einmal\" ist geändert worden.")));
    EXPECT_EQ(asked[1], QStringLiteral("Die Nachricht ist inzwischen gesendet und abgelegt worden."));
    waitForSends();
    // "Ja" stored no copy; the send's own draft goes once its sent copy is filed (in the filing's worker).
    EXPECT_TRUE(waitScaled([&] { return liveRecords(NodeDrafts) == 0; }, 10000, QStringLiteral("no draft left")));
    EXPECT_EQ(liveRecords(NodeSent), 1);
    EXPECT_EQ(TestServers::receivedMails(to).size(), 1);
}

// An answer whose folder went away while the editor was open (its files and its node freed, freed
// memory filled with a pattern so that a read through it crashes at once) is still sent, once, and
// filed; nothing is marked in the folder that is gone.
TEST_F(EditorCloseWhileSending, AnAnswerWhoseFolderWentIsSentOnce)
{
    SERVERS_OR_SKIP();
    const QString to = TestServers::uniqueRecipient(QStringLiteral("ordnerweg"));
    TTreeNode *folder = AddUserFolderNodeFirst(NodeAblage, QStringLiteral("Projekt"));
    ASSERT_TRUE(folder);
    const QByteArray original = "From: " + to.toLatin1() + "\r\nTo: anna@tolvar.test\r\nSubject: Frage\r\n"
                                "Message-ID: <frage@tolvar.test>\r\nDate: Tue, 1 Dec 2026 10:00:00 +0100\r\n\r\nWie geht es?\r\n";
    const qint32 position = AddMailToOrdner(OrdnerDataOf(folder), original, QStringLiteral("Versand"), 0, nullptr, 1);
    ASSERT_GE(position, 0);
    QPointer<TfmMainWrite7> e = new TfmMainWrite7;
    e->SourceRef.mode = 1;
    e->SourceRef.recordPosition = position;
    e->SourceRef.setFolder(folder);
    ASSERT_TRUE(e->LoadReply(original, true, QString(), QStringLiteral("Versand")));
    e->InitWindow(false, false);
    e->show();
    ASSERT_TRUE(e->waitForBody(scaledMs(30000)));

    mallopt(M_PERTURB, 0xA5);
    const auto unperturb = qScopeGuard([] { mallopt(M_PERTURB, 0); });
    DeleteOrdnerFiles(OrdnerDataOf(folder));
    folder->deleteNode();
    e->findChild<QAction *>(QStringLiteral("cMsgSendTread"))->trigger();
    ASSERT_TRUE(waitScaled([&] { return e.isNull() || !e->isVisible(); }, 60000, QStringLiteral("the editor closed after the send")));
    waitForSends();
    EXPECT_TRUE(waitScaled([&] { return liveRecords(NodeSent) == 1; }, 10000, QStringLiteral("the sent copy filed")));
    EXPECT_TRUE(waitScaled([&] { return liveRecords(NodeDrafts) == 0; }, 10000, QStringLiteral("no draft left")));
    EXPECT_EQ(TestServers::receivedMails(to).size(), 1);
}
