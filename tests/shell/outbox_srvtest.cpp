// "Alle senden" against the test SMTP server through the sending library: every outbox message goes
// out once even when the action runs again while the replies are pending, the sent copies are filed
// and the records marked; offline nothing is handed over.
#include "support/TestTime.h"
#include "transport/CompanionFixture.h"

#include "core/UnitStates.h"
#include "shell/actions/ReceiveSend.h"
#include "transport/OnlineState.h"

namespace {

class Outbox : public Companion
{
protected:
    void SetUp() override
    {
        Companion::SetUp();
        States = TStates{};
        // The main window's reply handling stands in for the fixture's.
        Platform::unregisterWindow(window);
        window = Platform::registerWindow(
            nullptr,
            [this](const Platform::Message &m) -> Platform::MessageResult {
                if (m.id == Platform::WM_COPYDATA && m.code() == kReplyOutbox && m.wParam == 4)
                    HandleOutboxReply(Platform::fromAnsi(m.bytes()).section(QChar(0), 0, 0));
                else if (m.id == Platform::WM_MAINCOMMAND && m.wParam == 129 && m.pointer<TTreeNode>() == NodeOutbox)
                    ++outboxReloads;
                return 0;
            },
            QStringLiteral("TfmBrisel"));
    }
    void TearDown() override
    {
        SetSystemOnlineOverride(std::nullopt);
        Companion::TearDown();
    }
    int outboxReloads = 0;
};

} // namespace

TEST_F(Outbox, SendAllHandsEachRecordOverOnceAndFilesTheSentCopies)
{
    SERVERS_OR_SKIP();
    QStringList to;
    for (int i = 0; i < 3; ++i) {
        to << TestServers::uniqueRecipient(QStringLiteral("road%1").arg(i));
        append(NodeOutbox, mail(to.last(), QString(), "road" + QByteArray::number(i)));
    }
    EXPECT_EQ(SendMailOutAll(window), 3);
    // Pressed again before the replies came: nothing is handed over a second time.
    EXPECT_EQ(SendMailOutAll(window), 0);
    waitForSends();
    ASSERT_TRUE(waitScaled([this] { return outboxReloads >= 3; }, 10000));

    for (const QString &r : to)
        EXPECT_EQ(TestServers::receivedMails(r).size(), 1) << r.toStdString();
    const auto outbox = records(NodeOutbox);
    ASSERT_EQ(outbox.size(), 3u);
    for (const MailRecord &r : outbox)
        EXPECT_EQ(r.deleted, 1);
    EXPECT_EQ(records(NodeSent).size(), 3u);
    // Everything is sent: a further press hands nothing over.
    EXPECT_EQ(SendMailOutAll(window), 0);
    waitForSends();
    for (const QString &r : to)
        EXPECT_EQ(TestServers::receivedMails(r).size(), 1);
}

TEST_F(Outbox, OfflineSendsNothingAndSays)
{
    SERVERS_OR_SKIP();
    const QString to = TestServers::uniqueRecipient(QStringLiteral("offline"));
    append(NodeOutbox, mail(to, QString(), "offline"));
    States.TestOnline = true;
    SetSystemOnlineOverride(false);
    EXPECT_EQ(SendMailOutAll(window), 0);
    const auto boxes = services->callsOf(QStringLiteral("msg"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Die Nachricht kann nicht gesendet werden.\n\nWenn Sie mit einem DFU-Netzwerk "
                                            "online gehen:\nSteht Ihr Internetexplorer auf \"Offline\"?\nSetzen Sie die "
                                            "Option \"Offline\" in Ihrem Internetexplorer\nzurück und starten Sie die "
                                            "Verbindung erneut."));
    // The dial-up attempt of the check is given up again.
    EXPECT_FALSE(InternetCon().Active());
    // Suspended: no question, no send.
    SetSystemOnlineOverride(true);
    States.Awake = false;
    EXPECT_FALSE(CheckOnline(false));
    States.Awake = true;
    EXPECT_EQ(services->callsOf(QStringLiteral("msg")).size(), 1);
    EXPECT_EQ(records(NodeOutbox).at(0).deleted, 0);
}
