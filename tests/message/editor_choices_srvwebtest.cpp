// Closing an editor while its message is being sent: the close question answered after the send has
// ended stores no copy of the sent message (a later "Senden" of such a copy gave every reader a second
// one); it says that the message was sent and filed. An address typed without its domain goes nowhere.
// Read from the test SMTP server and the folders.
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
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QToolBar>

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
    // A new editor to `to`, shown, its body loaded, with a subject and a text.
    TfmMainWrite7 *newMail(const QString &to, const QString &subject, const QString &text)
    {
        auto *e = new TfmMainWrite7;
        e->NewMailTo(to);
        e->InitWindow(false, false);
        e->show();
        EXPECT_TRUE(e->waitForBody(scaledMs(30000)));
        e->edtSubject->setText(subject);
        e->InsertText(text);
        return e;
    }
    int liveRecords(TTreeNode *node) const
    {
        int live = 0;
        for (const MailRecord &r : records(node))
            live += r.deleted ? 0 : 1;
        return live;
    }
};

// The same editor, driven at its fields and ribbon.
class EditorRecipientsSent : public EditorCloseWhileSending
{
protected:
    void clickRibbon(TfmMainWrite7 *e, const char *bar, const char *name)
    {
        QAction *a = e->findChild<QAction *>(QString::fromLatin1(name));
        QToolBar *tb = nullptr;
        QWidget *button = nullptr;
        for (QToolBar *candidate : e->findChildren<QToolBar *>(QString::fromLatin1(bar)))
            if (!button && a && (button = candidate->widgetForAction(a)))
                tb = candidate;
        ASSERT_TRUE(button) << name;
        for (int i = 0; i < e->MenuPager->count(); ++i)
            if (e->MenuPager->widget(i)->isAncestorOf(tb))
                e->MenuPager->setCurrentIndex(i);
        ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the ribbon's page to be laid out")));
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

} // namespace

// "dave" typed for dave@…: a server takes it as one of its own domain's people, a stranger. "Senden" says
// so and sends nothing, in CC and in To (also after "Nein" to the question about the To line's form); an
// entry the address parser cannot read would reach nobody and is said too. Corrected, the message goes to
// the people typed and to no one else.
TEST_F(EditorRecipientsSent, AnAddressWithoutItsDomainOrUnreadableIsNeverSent)
{
    SERVERS_OR_SKIP();
    enum Wrong { Bare, Unreadable };
    const struct { const char *field; Wrong wrong; } cases[] = {{"edtCC", Bare}, {"edtTo", Bare}, {"edtCC", Unreadable}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + (c.wrong == Bare ? " bare" : " unreadable"));
        const QString to = TestServers::uniqueRecipient(QStringLiteral("domain"));
        const QString dave = TestServers::uniqueRecipient(QStringLiteral("dave"));
        const QString bare = dave.section(QLatin1Char('@'), 0, 0);
        const bool inTo = QLatin1String(c.field) == QLatin1String("edtTo");
        const QString lead = inTo ? to + QStringLiteral(", ") : QString();
        const QString wrong = lead + (c.wrong == Bare ? bare : QStringLiteral("Dave Muster ") + dave);
        const QString right = lead + (c.wrong == Bare ? dave : QStringLiteral("Dave Muster <") + dave + u'>');
        QPointer<TfmMainWrite7> e = newMail(to, QStringLiteral("Ohne Domain"), QStringLiteral("Text"));
        QLineEdit *field = inTo ? e->edtTo->lineEdit() : e->edtCC;
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClicks(field, wrong);
        ASSERT_EQ(field->text(), wrong);

        QStringList asked;
        NkDlg::setTestHook([&](const DialogQuestion &q) {
            asked << q.text;
            return DialogAnswer{q.buttons == mbYesNo ? mrNo : mrOk, false, {}};
        });
        clickRibbon(e, "BarNachricht", "cMsgSendTread");
        ASSERT_FALSE(asked.isEmpty());
        const QString said = c.wrong == Bare ? QStringLiteral("Der Adresse \"%1\" fehlt der Teil nach dem \"@\"").arg(bare)
                                             : QStringLiteral("Im Eintrag \"%1\" ist eine Adresse, die nicht gelesen werden kann").arg(wrong);
        EXPECT_TRUE(asked.last().startsWith(said)) << asked.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(e->isMinimized());
        EXPECT_TRUE(e->focusWidget() == field || (inTo && e->focusWidget() == e->edtTo));

        field->selectAll();
        QTest::keyClicks(field, right);
        asked.clear();
        clickRibbon(e, "BarNachricht", "cMsgSendTread");
        ASSERT_TRUE(waitScaled([&] { return e.isNull(); }, 60000, QStringLiteral("the editor closed by its send")))
            << asked.join(QLatin1Char('|')).toStdString();
        waitForSends();
        const QList<TestServers::SentMail> mails = TestServers::receivedMails(to);
        ASSERT_EQ(mails.size(), 1);
        QStringList rcpt = mails[0].rcptTos;
        rcpt.sort();
        QStringList wanted{to, dave};
        wanted.sort();
        EXPECT_EQ(rcpt, wanted);
        NkDlg::setTestHook({});
    }
}

TEST_F(EditorCloseWhileSending, AnswerAfterTheSendStoresNoSecondCopy)
{
    SERVERS_OR_SKIP();
    const QString to = TestServers::uniqueRecipient(QStringLiteral("schliessen"));
    QPointer<TfmMainWrite7> e = newMail(to, QStringLiteral("Einmal"), QStringLiteral("Nur einmal bitte"));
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
