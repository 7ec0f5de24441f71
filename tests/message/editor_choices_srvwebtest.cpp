// Closing an editor while its message is being sent: the close question answered after the send has
// ended stores no copy of the sent message (a later "Senden" of such a copy gave every reader a second
// one); it says that the message was sent and filed. Read from the test SMTP server and the folders.
#include "support/TestTime.h"
#include "EditorWindows.h"
#include "transport/CompanionFixture.h"

#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"
#include "message/write/web/TfmMainWrite7.h"
#include "platform/MessageNumbers.h"

#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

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
