// The attachment menu's cloud actions in the preview: with the local folder chosen and the upload set to
// run at once, "In Cloud speichern" puts the selected attachment into that folder.
#include "support/NextDialog.h"
#include "PreviewFixture.h"

#include "message/render/MessageAttachments.h"
#include "shell/online/CloudStorage.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>

// Triggers the same menu action twice on one selected attachment, with the program's state changed
// in between. Without a chosen cloud it opens the settings dialog and copies nothing; with the
// local folder it moves the file without a dialog. The menu's aboutToShow signal is sent by hand
// after each change of state, because the action takes its text from there.
TEST_F(PreviewFixture, CloudActionsOfTheAttachmentMenuMoveTheAttachmentToTheLocalFolder)
{
    QTemporaryDir target;
    const qint32 pos = add("From: a@example.org\r\nTo: b@example.org\r\nSubject: Rechnung\r\nDate: Mon, 14 Dec 2026 10:00:00 +0100\r\n"
                           "Message-ID: <cloud@example.org>\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
                           "--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nAnbei.\r\n"
                           "--b1\r\nContent-Type: application/octet-stream; name=\"daten.bin\"\r\nContent-Disposition: attachment; filename=\"daten.bin\"\r\n"
                           "Content-Transfer-Encoding: base64\r\n\r\nSGFsbG8gV29sa2Uh\r\n--b1--\r\n");
    ASSERT_GE(pos, 0);
    ASSERT_EQ(fill(), 1);
    ASSERT_TRUE(show(itemAt(pos)));
    ASSERT_TRUE(pumpUntil([&] { return pane->lvAttach->count() > 0; }, 3000));

    QAction *save = pane->PMAttach->findChild<QAction *>(QStringLiteral("cAttachCloud"));
    QAction *settings = pane->PMAttach->findChild<QAction *>(QStringLiteral("cAttachCloudSettings"));
    ASSERT_TRUE(save && settings);
    EXPECT_EQ(settings->text(), QStringLiteral("Einstellung Cloud Speicher"));

    // No cloud chosen: the item opens the cloud settings, where one is chosen.
    States.CloudID = -1;
    pane->lvAttach->setCurrentRow(0);
    emit pane->PMAttach->aboutToShow();
    EXPECT_EQ(save->text(), QStringLiteral("Cloud Server auswählen"));
    ASSERT_TRUE(save->isEnabled());
    // Starts as true, so the check after the trigger also fails when the dialog never appeared and
    // the handler did not run.
    bool uploadShown = true;
    // Has to be set up before the trigger, because the handler is what closes the dialog that the
    // trigger opens.
    onNextDialog<QDialog>([&](QDialog *dialog) {
        EXPECT_EQ(dialog->objectName(), QStringLiteral("TfmXEDialogCloud"));
        QWidget *upload = dialog->findChild<QWidget *>(QStringLiteral("bUpload"));
        EXPECT_TRUE(upload);
        uploadShown = upload && upload->isVisibleTo(dialog);
        dialog->close();
    }, QStringLiteral("the cloud settings"));
    save->trigger();
    EXPECT_FALSE(uploadShown);
    // A folder that does not exist yet is as good as an empty one; what counts is that the
    // attachment was not copied.
    EXPECT_FALSE(QDir(GetTempCloudFolder()).exists() && !QDir(GetTempCloudFolder()).isEmpty());

    States.CloudID = kCloudLocalFolder;
    States.CloudIsInstalled = true;
    States.CloudLocalFolder = target.path() + QLatin1Char('/');
    emit pane->PMAttach->aboutToShow();
    EXPECT_EQ(save->text(), QStringLiteral("In Cloudspeicher lokales Verzeichnis ablegen"));
    ASSERT_TRUE(save->isEnabled());
    save->trigger();
    // Opened right after the trigger with no waiting, so the move must be complete when the action
    // returns.
    QFile moved(target.filePath(QStringLiteral("daten.bin")));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    // These are the bytes of the mail's Base64 body after decoding.
    EXPECT_EQ(moved.readAll(), QByteArray("Hallo Wolke!"));
    EXPECT_TRUE(QDir(GetTempCloudFolder()).isEmpty());
}
