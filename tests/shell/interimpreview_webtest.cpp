// The hand-over from the interim view to the browser preview: the interim view stays over the pane until
// the pane's visible view has loaded the message the interim view shows, then goes; with nothing selected
// it goes at once.
#include "support/WebScript.h"
#include "InterimFixture.h"

#include "core/FolderTree.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/web/WebView.h"
#include "shell/list/MailListPane.h"
#include "shell/preview/InterimPreview.h"
#include "shell/preview/web/InterimHandOver.h"
#include "shell/preview/web/PreviewPane.h"
#include "shell/tree/FolderTreePane.h"
#include "shell/frame/web/PreviewInstall.h"
#include "shell/frame/PaneHosts.h"
#include "store/MailFolder.h"
#include "store/MailList.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QTabWidget>
#include <QTest>

namespace {

QByteArray mail(const QByteArray &subject, const QByteArray &body)
{
    return "From: Anna <anna@example.org>\r\nTo: ich@example.org\r\nSubject: " + subject
        + "\r\nDate: Mon, 02 Mar 2026 10:15:00 +0100\r\nMessage-ID: <" + subject + "@example.org>\r\n"
          "Content-Type: text/plain; charset=utf-8\r\n\r\n" + body + "\r\n";
}

class InterimHandOverView : public InterimWindowFixture
{
protected:
    void SetUp() override
    {
        InterimWindowFixture::SetUp();
        openWithTwo(mail("Erste", "Text der ersten Nachricht"), mail("Zweite", "Text der zweiten Nachricht"));
    }
    QString visibleText(TPreviewPane *pane)
    {
        auto *view = qobject_cast<Platform::WebView *>(pane->pctext->currentWidget());
        return view ? scriptResult(view, QStringLiteral("document.body ? document.body.innerText : ''")).toString() : QString();
    }
};

} // namespace

TEST_F(InterimHandOverView, StaysOverThePaneUntilItsViewHasTheSameMessage)
{
    select(first);
    ASSERT_EQ(interim->subjectLabel()->text(), QStringLiteral("Erste"));
    TPreviewPane *pane = InstallPreviewPane(w.get());
    ASSERT_TRUE(pane);
    ASSERT_TRUE(HandOverInterimPreview(w.get(), pane));
    // Right after: the interim view is what the user sees in the preview's place.
    EXPECT_TRUE(interim->isVisible());
    EXPECT_TRUE(interim->handingOver());
    const QPoint middle = w->PnlPreview->rect().center();
    QWidget *seen = w->PnlPreview->childAt(middle);
    EXPECT_TRUE(seen == interim || interim->isAncestorOf(seen)) << (seen ? seen->objectName().toStdString() : "none");

    // The user goes on before the browser view has the first message: the interim view shows the next
    // one at once and stays until the browser view has that one.
    select(second);
    ASSERT_TRUE(interim);
    EXPECT_EQ(interim->subjectLabel()->text(), QStringLiteral("Zweite"));
    bool loadedWhenGone = false;
    QObject::connect(interim, &QObject::destroyed, [&] {
        auto *view = qobject_cast<Platform::WebView *>(pane->pctext->currentWidget());
        loadedWhenGone = view && !view->isLoading() && pane->currentItem() && pane->currentItem()->Position == second;
    });
    ASSERT_TRUE(waitScaled([&] { return interim.isNull(); }, 60000, QStringLiteral("the interim view to give way")));
    EXPECT_TRUE(loadedWhenGone);
    EXPECT_EQ(InterimPreviewOf(w.get()), nullptr);
    EXPECT_TRUE(visibleText(pane).contains(QStringLiteral("Text der zweiten Nachricht")));
}

TEST_F(InterimHandOverView, WithNothingSelectedGoesAtOnce)
{
    TPreviewPane *pane = InstallPreviewPane(w.get());
    ASSERT_TRUE(pane);
    EXPECT_FALSE(HandOverInterimPreview(w.get(), pane));
    // At once: gone with the loop's next turn (its deferred deletes), not after a timer.
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the interim view to go")));
    EXPECT_TRUE(interim.isNull());
}
