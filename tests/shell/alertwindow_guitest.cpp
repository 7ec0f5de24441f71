// The new-mail alert: entries per account, its height and place, the display time, a click that takes
// the user to the account's inbox, and account names shown as text.
#include "support/TestTime.h"
#include "store/StoreTestTree.h"

#include "core/UnitStates.h"
#include "shell/app/AlertWindow.h"
#include "transport/imap/IMAPConnection.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

class Alert : public StoreTestTree
{
protected:
    void SetUp() override
    {
        StoreTestTree::SetUp();
        States = TStates{};
    }
    void TearDown() override
    {
        delete fmAlertWindow;
        if (account)
            IMAPFreeConnection(account);
        StoreTestTree::TearDown();
    }
    // An IMAP account root with its INBOX below.
    TTreeNode *addImapAccount(const QString &name)
    {
        account = addNode(nullptr, name);
        OrdnerDataOf(account)->bImap = true;
        TTreeNode *inbox = addNode(account, QStringLiteral("INBOX"));
        OrdnerDataOf(inbox)->bImap = true;
        return inbox;
    }
    static QString entryText(int row)
    {
        auto *label = qobject_cast<QLabel *>(fmAlertWindow->SLB->itemWidget(fmAlertWindow->SLB->item(row)));
        return label ? label->text() : QString();
    }
    TTreeNode *account = nullptr;
};

} // namespace

TEST_F(Alert, OptionOffCreatesNoWindow)
{
    States.ShowInfoBottomRight = false;
    ShowNewMailAlert(QStringLiteral("Konto1"), QStringLiteral("3"));
    EXPECT_EQ(fmAlertWindow, nullptr);
    ShowAlertWindow(); // nothing to show
    EXPECT_EQ(fmAlertWindow, nullptr);
}

TEST_F(Alert, EntriesCaptionHeightAndPlace)
{
    ShowNewMailAlert(QStringLiteral("Privat"), QStringLiteral("3"));
    ASSERT_NE(fmAlertWindow, nullptr);
    TfmAlertWindow *w = fmAlertWindow;
    EXPECT_FALSE(w->isVisible()); // shown only by the main window's 515
    EXPECT_EQ(w->Caption->text(), QStringLiteral("Tolvar Info-Center. Nachrichten 3"));
    // Same account in other case: nothing added, but the display time starts again.
    for (int i = 0; i < 50; ++i)
        w->TimerTick();
    EXPECT_FALSE(w->AddEntry(QStringLiteral("PRIVAT"), QStringLiteral("7")));
    EXPECT_EQ(w->elapsed(), 0);
    EXPECT_EQ(w->entryCount(), 1);
    // Each notice of the helper counts the messages since its last one: the entry shows them all
    // (3,000 arrived in bursts, not the first burst's 3).
    ShowNewMailAlert(QStringLiteral("Privat"), QStringLiteral("2990"));
    EXPECT_EQ(w->entryCount(), 1);
    EXPECT_TRUE(entryText(0).contains(QStringLiteral(" 3000 neue Nachricht(en)"))) << entryText(0).toStdString();
    EXPECT_EQ(w->Caption->text(), QStringLiteral("Tolvar Info-Center. Nachrichten 3000"));
    // Names and counts from outside are text, not markup; a count that is no number gives 0.
    EXPECT_TRUE(w->AddEntry(QStringLiteral("<i>Büro</i> & Co"), QStringLiteral("<b>viele</b>")));
    EXPECT_EQ(w->Caption->text(), QStringLiteral("Tolvar Info-Center. Nachrichten 0"));
    EXPECT_TRUE(entryText(1).contains(QStringLiteral("Konto &lt;i&gt;Büro&lt;/i&gt; &amp; Co")));
    EXPECT_TRUE(entryText(1).contains(QStringLiteral("&lt;b&gt;viele&lt;/b&gt; neue Nachricht(en)")));
    EXPECT_TRUE(entryText(0).contains(QStringLiteral("<b>Konto Privat </b>")));

    ShowAlertWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_FALSE(w->hasNewEntries());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(w->x(), area.right() + 1 - w->width() - 7);
    EXPECT_EQ(w->y(), area.bottom() + 1 - w->height() - 2);
    const int two = w->height();
    for (int i = 3; i <= 5; ++i)
        w->AddEntry(QStringLiteral("Konto%1").arg(i), QStringLiteral("1"));
    const int five = w->height();
    EXPECT_EQ(five - two, 3 * (TfmAlertWindow::ItemHeight + TfmAlertWindow::VertSpacing));
    EXPECT_TRUE(w->hasNewEntries());
    w->AddEntry(QStringLiteral("Konto6"), QStringLiteral("1"));
    EXPECT_EQ(w->height(), five); // six keep the height of five, with the scroll bar
    EXPECT_EQ(w->SLB->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(w->y(), area.bottom() + 1 - w->height() - 2);
    w->grab().save(QStringLiteral("alertwindow.png"));
}

TEST_F(Alert, ClosesAfterTheDisplayTime)
{
    States.ShowInfoBottomRightDisplayTime = 20;
    ShowNewMailAlert(QStringLiteral("Privat"), QStringLiteral("1"));
    QPointer<TfmAlertWindow> w = fmAlertWindow;
    ShowAlertWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.data()));
    EXPECT_EQ(w->displayLimit(), 20000);
    EXPECT_TRUE(w->Timer1->isActive());
    for (int i = 0; i < 199; ++i)
        w->TimerTick();
    EXPECT_TRUE(w->isVisible());
    w->TimerTick(); // 20 s
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the last tick's close to be handled")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(fmAlertWindow, nullptr);
}

TEST_F(Alert, ClickTakesTheUserToTheInbox)
{
    TTreeNode *inbox = addImapAccount(QStringLiteral("Privat"));
    ShowNewMailAlert(QStringLiteral("Fremd"), QStringLiteral("1"));
    ShowNewMailAlert(QStringLiteral("Privat"), QStringLiteral("2"));
    QPointer<TfmAlertWindow> w = fmAlertWindow;
    ShowAlertWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.data()));
    takeMessages();
    // An account without an inbox node: nothing changes.
    w->ClickEntry(0);
    EXPECT_EQ(w->entryCount(), 2);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_NE(tree.selected(), inbox);
    // A click on the list's row of the other account: mail page, inbox selected, entry gone.
    const QRect rect = w->SLB->visualItemRect(w->SLB->item(1));
    QTest::mouseClick(w->SLB->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(w->entryCount(), 1);
    EXPECT_EQ(w->entry(0).AccountName, QStringLiteral("Fremd"));
    const auto got = takeMessages();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, 664);
    EXPECT_EQ(tree.selected(), inbox);
    EXPECT_TRUE(w->isVisible());
}
