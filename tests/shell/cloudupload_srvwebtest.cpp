// "In Cloud speichern" from the preview's attachment menu with a cloud service chosen and signed in (the
// stand-in of tests/servers/oauthserver.py) and no sync client installed: the upload window opens, its
// "Verbinden" and "Upload" buttons send the attachment to the service, and "Temp Cloud" is left empty.
#include "PreviewFixture.h"

#include "message/render/MessageAttachments.h"
#include "servers/TestServers.h"
#include "shell/online/CloudStorage.h"
#include "shell/online/TfmXEDialogCloud.h"
#include "support/StandInService.h"

#include <QAction>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

// Follows one attachment from the mail to the service. A mail is added and shown, its attachment
// is chosen in the list, and the menu action copies it to "Temp Cloud" and opens the upload
// window. Connecting there uses the sign-in made at the start, and the upload reports its end by a
// signal. The service is then asked over HTTP for what it holds, so the check does not rest on the
// window's own message.
TEST_F(PreviewFixture, AnAttachmentGoesToTheSignedInCloudServiceThroughTheUploadWindow)
{
    TOLVAR_REQUIRE_SERVERS(found);
    QTemporaryDir folder, home;
    StandInService standIn;
    const QString base = standIn.start(found->address, found->root, found->caFile, folder.path());
    ASSERT_FALSE(base.isEmpty());
    const QString token = standInSignIn();
    ASSERT_FALSE(token.isEmpty());
    QStringList messages;
    NkDlg::setTestHook([&messages](const DialogQuestion &q) {
        messages << q.text;
        return DialogAnswer{mrOk, false, {}};
    });
    // The choice is set directly in the program's state, without an options file, and before the
    // menu is prepared, because the action's text is made from it.
    States.CloudID = 1;
    States.CloudIsInstalled = false;
    States.CloudServerFolder = QStringLiteral("Belege");

    const qint32 pos = add("From: a@example.org\r\nTo: b@example.org\r\nSubject: =?UTF-8?Q?Rechnung_M=C3=A4rz?=\r\n"
                           "Date: Mon, 14 Dec 2026 10:00:00 +0100\r\nMessage-ID: <wolke@example.org>\r\nMIME-Version: 1.0\r\n"
                           "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
                           "--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nAnbei.\r\n"
                           "--b1\r\nContent-Type: application/octet-stream; name=\"daten.bin\"\r\n"
                           "Content-Disposition: attachment; filename=\"daten.bin\"\r\n"
                           "Content-Transfer-Encoding: base64\r\n\r\nSGFsbG8gV29sa2Uh\r\n--b1--\r\n");
    ASSERT_GE(pos, 0);
    ASSERT_EQ(fill(), 1);
    ASSERT_TRUE(show(itemAt(pos)));
    // The attachment list may fill after the mail is shown, so events are handled until it has a
    // row; selecting row 0 earlier could hit an empty list.
    ASSERT_TRUE(pumpUntil([&] { return pane->lvAttach->count() > 0; }, 3000));
    pane->lvAttach->setCurrentRow(0);

    QAction *save = pane->PMAttach->findChild<QAction *>(QStringLiteral("cAttachCloud"));
    ASSERT_TRUE(save);
    // The menu is never opened here. The signal is sent by hand so that the action gets its text
    // for the chosen service.
    emit pane->PMAttach->aboutToShow();
    EXPECT_EQ(save->text(), QStringLiteral("In Cloudspeicher Google Drive ablegen"));
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8()); // no sync client installed
    save->trigger();
    qputenv("HOME", oldHome);
    // The window may close and be gone after the upload. The guarded pointer turns null then,
    // which the later conditions test before they use it.
    QPointer<TfmXEDialogCloud> dialog = window->findChild<TfmXEDialogCloud *>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(pumpUntil([&] { return dialog->isVisible(); }, 3000));
    // The copy is made before any connection exists, so the file already waits when the window
    // opens.
    EXPECT_EQ(QDir(GetTempCloudFolder()).entryList(QDir::Files), QStringList{QStringLiteral("daten.bin")});

    ASSERT_TRUE(dialog->bConnect->isEnabled());
    QTest::mouseClick(dialog->bConnect, Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return dialog && dialog->bUpload->isEnabled(); }, 10000)) << messages.join(u'|').toStdString();
    // The spy has to exist before the click, or a signal sent during the click would be lost.
    QSignalSpy done(dialog.data(), &TfmXEDialogCloud::uploadFinished);
    QTest::mouseClick(dialog->bUpload, Qt::LeftButton);
    // The count is looked at first: if the signal already came, wait() would wait for a second one
    // and fail after 30 seconds.
    ASSERT_TRUE(done.count() > 0 || done.wait(30000));
    EXPECT_EQ(done.at(0).at(0).toString(), QStringLiteral("1 von 1 Datei(en) erfolgreich übertragen"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_TRUE(pumpUntil([&] { return !dialog || !dialog->isVisible(); }, 3000)) << "the upload window stays open";
    // The service holds the file whole (its own MD5); nothing waits in "Temp Cloud".
    QNetworkAccessManager net;
    QNetworkReply *listed = standInGet(net, QUrl(base + QStringLiteral("/files?folder=Belege")), token);
    ASSERT_TRUE(listed);
    const QJsonArray items = QJsonDocument::fromJson(listed->readAll()).object().value(QStringLiteral("items")).toArray();
    listed->deleteLater();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0][QStringLiteral("name")].toString(), QStringLiteral("daten.bin"));
    // The Base64 body of the mail, "SGFsbG8gV29sa2Uh", decodes to the 12 bytes "Hallo Wolke!".
    // Equal sums show that the decoded content was sent and not the encoded text.
    EXPECT_EQ(items[0][QStringLiteral("md5")].toString(),
              QString::fromLatin1(QCryptographicHash::hash("Hallo Wolke!", QCryptographicHash::Md5).toHex()));
    EXPECT_TRUE(QDir(GetTempCloudFolder()).entryList(QDir::Files).isEmpty());
    if (dialog)
        dialog->close();
    QApplication::processEvents();
}
