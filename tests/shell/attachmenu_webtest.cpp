// The preview's attachment menu offers the main window's "Löschen" for local folders only.
#include "PreviewFixture.h"

#include "message/render/MessageAttachments.h"
#include "shell/actions/AttachDelete.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>

// Opens the preview's attachment menu twice for one stored message, first while its folder counts
// as local, then with the same folder flagged as a server mailbox. The delete action that
// TAttachDelete brings must be usable in the first menu and hidden in the second.
TEST_F(PreviewFixture, AttachmentMenuOffersDeleteOutsideServerMailboxes)
{
    // The action looked up in the window further down comes from this object, so it is created
    // first.
    new TAttachDelete(window.get());
    const qint32 pos = add("From: a@example.org\r\nTo: b@example.org\r\nSubject: Anlage\r\nDate: Mon, 14 Dec 2026 10:00:00 +0100\r\n"
                           "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
                           "--b1\r\nContent-Type: text/plain\r\n\r\nAnbei.\r\n"
                           "--b1\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"daten.bin\"\r\n"
                           "Content-Transfer-Encoding: base64\r\n\r\nSGFsbG8=\r\n--b1--\r\n");
    ASSERT_GE(pos, 0);
    ASSERT_EQ(fill(), 1);
    ASSERT_TRUE(show(itemAt(pos)));
    ASSERT_TRUE(pumpUntil([&] { return pane->lvAttach->count() > 0; }, 3000));
    QAction *remove = window->findChild<QAction *>(QStringLiteral("cAttachDelete"));
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->text(), QStringLiteral("Löschen"));
    pane->lvAttach->setCurrentRow(0);
    emit pane->lvAttach->customContextMenuRequested(QPoint(2, 2));
    pane->PMAttach->hide();
    EXPECT_TRUE(pane->PMAttach->actions().contains(remove));
    EXPECT_TRUE(remove->isVisible());
    EXPECT_TRUE(remove->isEnabled());

    // Only the flag changes while the message stays shown, so the result depends on the check made
    // at each opening.
    inbox()->bImap = true;
    emit pane->lvAttach->customContextMenuRequested(QPoint(2, 2));
    pane->PMAttach->hide();
    inbox()->bImap = false;
    EXPECT_FALSE(remove->isVisible());
    // Hidden, not taken out: the action stays in the menu, and the second opening must not add it
    // again.
    EXPECT_EQ(pane->PMAttach->actions().count(remove), 1);
}
