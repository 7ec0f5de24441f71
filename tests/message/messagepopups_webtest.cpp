// The message page's popups driven as a user drives them: the attachment list's menu (save one byte for
// byte, save all, the cloud entries) and its double click, the body menu's link copy, picture saving and
// "Bilder dazuladen" (no remote request before it); screenshots of both menus.
#include "support/WebScript.h"
#include "support/TestTime.h"
#include "support/NextDialog.h"
#include "message/window/web/TfmMainFormEML.h"

#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "message/render/MessageAttachments.h"
#include "message/render/TfmXEDialogAttachSaveAll.h"
#include "message/window/MessageWindowLogic.h"
#include "platform/MessageNumbers.h"
#include "platform/WindowMessages.h"
#include "platform/web/WebView.h"
#include "store/MailRootFixture.h"

#include "core/ServiceHook.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

namespace {

// Runs the event loop in 20 ms steps until the condition holds or the scaled time is up. The
// condition is asked once more at the end, so it must be repeatable without side effects, and a
// success during the last step still counts.
template <typename Done>
bool popupWait(Done done, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < scaledMs(ms))
        QTest::qWait(20);
    return done();
}

// 512 bytes, with each value from 0 to 255 occurring twice. A save that treated the content as
// text would stumble over the zero bytes or the line ends and no longer match.
QByteArray allBytes()
{
    QByteArray b;
    for (int i = 0; i < 512; ++i)
        b.append(char(i % 256));
    return b;
}

// Written with CRLF line ends, because the tests compare the saved file and the one handed to the
// calendar with it byte for byte.
const QByteArray kVcs = "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY:Treffen\r\nDTSTART:20270105T100000Z\r\n"
                        "END:VEVENT\r\nEND:VCALENDAR\r\n";
// A 2x2 PNG.
const QByteArray kPng = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP8z8DAwMDAxMDAwMDAAAANHQEDK+mmyAAAAABJRU5ErkJggg==");

// The outer multipart/mixed holds a multipart/related, with the HTML and its inline picture, and
// two attachments. One image refers to the inline part by its Content-ID, the other to the local
// server at the given port, so any attempt to load it can be counted.
QByteArray message(int port)
{
    const QByteArray html = "<html><body><p>Hallo</p><p><a href=\"https://example.org/seite\">Link</a></p>"
                            "<p><img src=\"cid:bild1@x\" width=\"40\" height=\"40\"></p>"
                            "<p><img src=\"http://127.0.0.1:" + QByteArray::number(port) + "/fern.png\" width=\"50\" height=\"50\"></p>"
                            "</body></html>";
    return "From: Absender <absender@example.org>\r\nTo: Bob <bob@example.org>\r\nSubject: Anhaenge\r\n"
           "Date: Mon, 04 Jan 2027 10:00:00 +0100\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"aussen\"\r\n\r\n"
           "--aussen\r\nContent-Type: multipart/related; boundary=\"innen\"\r\n\r\n"
           "--innen\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" + html + "\r\n"
           "--innen\r\nContent-Type: image/png\r\nContent-ID: <bild1@x>\r\nContent-Transfer-Encoding: base64\r\n\r\n"
           + kPng.toBase64() + "\r\n--innen--\r\n"
           "--aussen\r\nContent-Type: application/pdf; name=\"bericht.pdf\"\r\nContent-Disposition: attachment; filename=\"bericht.pdf\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" + allBytes().toBase64() + "\r\n"
           "--aussen\r\nContent-Type: text/x-vcalendar; name=\"termin.vcs\"\r\nContent-Disposition: attachment; filename=\"termin.vcs\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" + kVcs.toBase64() + "\r\n--aussen--\r\n";
}

// Opens a real message window on the test message and replaces its surroundings with recorders: a
// local server for remote pictures, a window that takes the main window's commands, cloud services
// that note their calls, and a hook that answers dialogs. The tests trigger actions and then read
// what was recorded.
class MessagePopups : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The global settings start from their defaults for each test, so a CloudID chosen in one
        // doesn't change the menu in the next.
        States = TStates{};
        States.WebBugInfo = false;
        // Must come before the message is built, since the system picks the port and the HTML
        // needs it.
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        connect = QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the loop runs until
            // nextPendingConnection() returns null. Each is counted and closed unanswered; for
            // these tests the attempt is what matters.
            while (QTcpSocket *s = server.nextPendingConnection()) {
                ++requests;
                s->close();
            }
        });
        main = Platform::registerWindow(
            nullptr,
            [this](const Platform::Message &m) -> Platform::MessageResult {
                // The command's text is a file path. The file is read at once, so the recorded
                // bytes don't depend on how long it exists.
                if (m.id == Platform::WM_MAINCOMMAND && m.code() == 411) {
                    QFile f(m.text());
                    if (f.open(QIODevice::ReadOnly))
                        calendarFiles << f.readAll();
                }
                return 0;
            },
            QStringLiteral("TfmBrisel"));
        TMessageWindowServices s;
        // The name is the same for every cloud id, which makes the caption predictable: "In
        // Cloudspeicher Wolke ablegen".
        s.cloudName = [](int) { return QStringLiteral("Wolke"); };
        s.cloudSave = [this](QWidget *, const QList<QPair<QString, QString>> &files) {
            for (const auto &f : files)
                cloud << f.second;
        };
        s.cloudSettings = [this](QWidget *) { cloud << QStringLiteral("settings"); };
        SetMessageWindowServices(s);
        // Each question is confirmed without a dialog on screen. The path is read when the
        // question comes, so a test has to set fileAnswer or folderAnswer before it triggers the
        // action.
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            questions << q.text;
            return DialogAnswer{mrOk, false, q.kind == DialogQuestion::Kind::Folder ? folderAnswer : fileAnswer};
        });
        eml = std::make_unique<TfmMainFormEML>(main);
        eml->resize(800, 600);
        eml->show();
        // Menus and clicks need real item positions, so the window has to be on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(eml.get()));
        eml->ShowMessageItem(nullptr, nullptr, message(server.serverPort()));
        ASSERT_TRUE(popupWait([this] { return eml->documentsComplete(); }));
        eml->pctexteml->setCurrentWidget(eml->EWBMSHTML);
        ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the message's page to be shown")));
    }
    void TearDown() override
    {
        // The window goes first, while the services, the dialog hook and the main window handle it
        // was given still exist. Only then are those taken away.
        eml.reset();
        NkDlg::setTestHook({});
        SetMessageWindowServices({});
        Platform::unregisterWindow(main);
        QObject::disconnect(connect);
    }
    QListWidgetItem *item(const QString &name)
    {
        // Returns null if no entry has exactly this name.
        const QList<QListWidgetItem *> found = eml->lvAttach->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
    // A right click on the item, as the list's viewport receives it.
    QMenu *rightClick(QListWidgetItem *it)
    {
        // The item becomes current before the event is sent, so the menu opens for it. The event
        // carries the position twice, in viewport and in screen coordinates. The returned menu is
        // the window's own PMAttach, which may not be visible yet, so callers that need it on
        // screen wait.
        eml->lvAttach->setCurrentItem(it);
        const QPoint at = eml->lvAttach->visualItemRect(it).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, eml->lvAttach->viewport()->mapToGlobal(at));
        QApplication::sendEvent(eml->lvAttach->viewport(), &event);
        return eml->PMAttach;
    }

    // Declared first and therefore destroyed last: the mail folder outlives the window and the
    // server.
    ScopedMailRoot mail;
    QTcpServer server;
    QMetaObject::Connection connect;
    int requests = 0;
    Platform::WindowHandle main = 0;
    std::unique_ptr<TfmMainFormEML> eml;
    QList<QByteArray> calendarFiles;
    // cloud collects attachment names as well as the word "settings", so one list shows both what
    // was called and in which order.
    QStringList cloud, questions;
    QString fileAnswer, folderAnswer;
};

} // namespace

TEST_F(MessagePopups, AttachmentMenuSavesOpensAndHandsToTheCloud)
{
    // Only the PDF and the calendar file are listed. The inline picture belongs to the HTML and is
    // left out.
    ASSERT_EQ(eml->lvAttach->count(), 2);
    QMenu *menu = rightClick(item(QStringLiteral("bericht.pdf")));
    ASSERT_TRUE(popupWait([menu] { return menu->isVisible(); }));
    QStringList captions;
    // Separators are recorded as "-", so the comparison covers the grouping as well as the
    // captions and their order.
    for (QAction *a : menu->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Öffnen"), QStringLiteral("Speichern unter..."), QStringLiteral("Alle speichern"),
                                     QStringLiteral("-"), QStringLiteral("Schnelldruck"), QStringLiteral("-"),
                                     QStringLiteral("Cloud Server auswählen"), QStringLiteral("Einstellung Cloud Speicher")}));
    // No cloud chosen yet: the entry opens the cloud settings to choose one.
    ASSERT_TRUE(eml->cCloudAttachSave->isEnabled());
    eml->cCloudAttachSave->trigger();
    EXPECT_EQ(cloud, QStringList{QStringLiteral("settings")});
    // Emptied so that the comparison at the end sees only the calls made after a cloud is chosen.
    cloud.clear();
    // Screenshots are taken only if the variable names a folder; the checks don't depend on them.
    if (const QString keep = qEnvironmentVariable("TOLVAR_SCREENSHOT_DIR"); !keep.isEmpty()) {
        eml->grab().save(keep + QStringLiteral("/message-window.png"));
        menu->grab().save(keep + QStringLiteral("/message-pmattach.png"));
    }
    menu->hide();

    // "Speichern unter...": the file holds the attachment's bytes exactly.
    fileAnswer = mail.root + QStringLiteral("gespeichert.pdf");
    eml->aAttachSaveAs->trigger();
    QFile saved(fileAnswer);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), allBytes());

    // "Alle speichern": both into the chosen folder.
    folderAnswer = mail.root + QStringLiteral("alle");
    // The folder has to exist, because the hook returns its path without creating anything.
    QDir().mkpath(folderAnswer);
    // Registered before the action is triggered, so that the handler is ready when the dialog
    // opens and can press OK.
    onNextDialog<TfmXEDialogAttachSaveAll>([](TfmXEDialogAttachSaveAll *d) { d->BtnOK->click(); },
                                           QStringLiteral("the save-all dialog"));
    eml->aAttachSaveAll->trigger();
    QFile pdf(folderAnswer + QStringLiteral("/bericht.pdf")), vcs(folderAnswer + QStringLiteral("/termin.vcs"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    ASSERT_TRUE(vcs.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdf.readAll(), allBytes());
    EXPECT_EQ(vcs.readAll(), kVcs);

    // A double click on the calendar file hands it to the calendar (through the main window).
    QListWidgetItem *termin = item(QStringLiteral("termin.vcs"));
    const QPoint at = eml->lvAttach->visualItemRect(termin).center();
    // A user's double click starts with a single click, which is sent first here.
    QTest::mouseClick(eml->lvAttach->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(eml->lvAttach->viewport(), Qt::LeftButton, {}, at);
    // Exactly one hand-over is expected, so the preceding single click must not open the file as
    // well. The assertion also protects first(), which needs a list that isn't empty.
    ASSERT_EQ(calendarFiles.size(), 1);
    EXPECT_EQ(calendarFiles.first(), kVcs);

    // With a cloud chosen the entry names it and hands the selected attachment over.
    States.CloudID = 2;
    menu = rightClick(item(QStringLiteral("bericht.pdf")));
    // The double click moved the selection to the calendar file. It is cleared and set again so
    // that the PDF is the only attachment handed over.
    eml->lvAttach->clearSelection();
    item(QStringLiteral("bericht.pdf"))->setSelected(true);
    // Emitted by hand so the caption and the enabled state are worked out again from the present
    // selection and CloudID, whatever the menu did when it opened.
    emit menu->aboutToShow();
    EXPECT_EQ(eml->cCloudAttachSave->text(), QStringLiteral("In Cloudspeicher Wolke ablegen"));
    ASSERT_TRUE(eml->cCloudAttachSave->isEnabled());
    eml->cCloudAttachSave->trigger();
    eml->cCloudSettings->trigger();
    menu->hide();
    EXPECT_EQ(cloud, (QStringList{QStringLiteral("bericht.pdf"), QStringLiteral("settings")}));
}

TEST_F(MessagePopups, BodyMenuLoadsPicturesOnlyOnConsentCopiesLinksAndSavesPictures)
{
    // Both pages have loaded (the load waits for the pictures it fetches): the server has taken what came.
    ASSERT_TRUE(eml->documentsComplete());
    // A connection made during loading may still be waiting in the event loop. Without this pause
    // the count could be zero merely because the server had not been served yet.
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the server to take what the pages opened")));
    EXPECT_EQ(requests, 0); // the remote picture waits for the user
    QStringList captions;
    // Separators and submenus are skipped, so the captions below must be found as direct entries
    // of the menu.
    for (QAction *a : eml->AdvPMBody->actions())
        if (!a->isSeparator() && !a->menu())
            captions << a->text();
    for (const char *wanted : {"Verknüpfung kopieren", "Bilder dazuladen", "Bild speichern unter", "Quellcode anzeigen"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(wanted))) << wanted;

    // The address under the pointer shows in the status line and goes when the pointer leaves the link.
    {
        // Records the status calls for this block only, so the hover further down doesn't disturb
        // the count.
        ScopedHeadlessServices statusLine;
        emit eml->EWBMSHTML->page()->linkHovered(QStringLiteral("https://example.org/seite"));
        emit eml->EWBMSHTML->page()->linkHovered(QString());
        emit eml->EWBMSHTML->page()->linkHovered(QString());
        const auto shown = statusLine->callsOf(QStringLiteral("status"));
        // Three signals lead to two status calls: the address, then the empty text. The second
        // empty signal changes nothing and is not passed on.
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(shown[0].text, QStringLiteral("https://example.org/seite"));
        EXPECT_EQ(shown[1].text, QString()) << "the address stayed after the pointer left the link";
    }
    // The engine reports the link under the pointer; the menu copies it.
    emit eml->EWBMSHTML->page()->linkHovered(QStringLiteral("https://example.org/seite"));
    eml->AdvPMBody->popup(eml->EWBMSHTML->mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(popupWait([this] { return eml->AdvPMBody->isVisible(); }));
    if (const QString keep = qEnvironmentVariable("TOLVAR_SCREENSHOT_DIR"); !keep.isEmpty())
        eml->AdvPMBody->grab().save(keep + QStringLiteral("/message-advpmbody.png"));
    // The address comes from the last hover signal; no element at the menu's position is clicked.
    eml->aCopyLink->trigger();
    eml->AdvPMBody->hide();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("https://example.org/seite"));

    // "Bild speichern unter" on the message's own picture: its bytes, nothing fetched.
    const QString src = scriptResult(eml->EWBMSHTML, QStringLiteral("document.images[0].src")).toString();
    // The HTML named this picture by "cid:", yet the page holds a local file, so the reference was
    // replaced before display.
    ASSERT_TRUE(QUrl(src).isLocalFile()) << src.toStdString();
    // Set directly in place of a right click on the picture; the save action takes its source from
    // here.
    eml->contextImage = src;
    fileAnswer = mail.root + QStringLiteral("bild.png");
    eml->cSaveImageAs->trigger();
    QFile picture(fileAnswer);
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    EXPECT_EQ(picture.readAll(), kPng);
    // Still zero after saving, so the picture came from the message and the remote one was not
    // loaded along the way.
    EXPECT_EQ(requests, 0);

    // "Bilder dazuladen": now the remote picture is asked for.
    eml->cInsertImage->trigger();
    // Any number above zero will do, as the engine may open more than one connection for a picture
    // that gets no answer. The wait is needed because the request arrives through the event loop
    // some time after trigger() returns.
    EXPECT_TRUE(popupWait([this] { return requests > 0; }, 10000)) << "the remote picture was not requested";
}
