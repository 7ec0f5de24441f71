// Message pages of the content pager: a message opened in a page, answering refused once its folder was
// rewritten, the address actions with hostile display names, and no remote request from a hostile mail.
#include "shell/pages/CalendarPage.h"
#include "support/TestShots.h"
#include "support/WebScript.h"
#include "support/TestTime.h"
#include "PreviewFixture.h"

#include "message/window/web/TfmMainFormEML.h"
#include "shell/pages/web/MessagePages.h"
#include "shell/actions/web/ViewerCommands.h"
#include "message/render/MessageAttachments.h"
#include "message/render/TfmXEDialogVirus.h"
#include "shell/tree/FolderTreePane.h"
#include "core/ListViewGroups.h"
#include "shell/list/MailListPane.h"
#include "shell/actions/SearchResults.h"
#include "shell/actions/SenderActions.h"
#include "core/MessageCipher.h"
#include "core/ServiceHook.h"
#include "platform/CodePage.h"
#include "shell/actions/web/MessageOutput.h"
#include <QProcess>
#include "store/AdvancedSearch.h"
#include "core/TextHtml.h"
#include "store/Compaction.h"
#include "store/MailFolder.h"
#include "store/MailListModel.h"
#include "store/OrdnerFile.h"
#include "shell/base/TfmDataModule.h"
#include "transport/HRules.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "platform/IniFile.h"
#include "transport/SharpLibrary.h"
#include <QClipboard>
#include <QFile>
#include <QTreeView>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QToolButton>

#include <QScopeGuard>
#include <QSet>
#include <csignal>

namespace {

// An HTML mail whose picture (a PNG of that size and colour) comes along under the Content-ID
// "logo@example.org".
QByteArray mailWithPicture(const QByteArray &subject, const QByteArray &id, const QByteArray &body, QSize size, Qt::GlobalColor colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return "From: Anna Berg <anna@example.org>\r\nTo: bob@example.org\r\nSubject: " + subject
        + "\r\nDate: Mon, 14 Dec 2026 10:00:00 +0100\r\nMessage-ID: <" + id + "@example.org>\r\nMIME-Version: 1.0\r\n"
          "Content-Type: multipart/related; boundary=\"b1\"\r\n\r\n--b1\r\n"
          "Content-Type: text/html; charset=utf-8\r\n\r\n<html><body>" + body + "</body></html>\r\n--b1\r\nContent-Type: image/png\r\n"
          "Content-ID: <logo@example.org>\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        + png.toBase64() + "\r\n--b1--\r\n";
}

class MessageWindowPages : public PreviewFixture
{
protected:
    void SetUp() override
    {
        PreviewFixture::SetUp();
        InstallMessagePages(window.get());
        InstallSenderActions(window.get());
        TMessageWindowServices s = MessageWindowServices();
        s.checkAccountsExist = [] { return true; };
        s.openAnswer = [this](const TMessageWindowAnswer &a) { answers << a.kind; };
        s.refuse = [this](QWidget *, const QString &text) { refusals << text; };
        s.addContact = [this](const QString &name, const QString &address) { contacts << name + QLatin1Char('|') + address; };
        s.addRule = [this](const QString &address) { rules << address; };
        SetMessageWindowServices(s);
        NkDlg::setTestHook([](const DialogQuestion &) { return DialogAnswer{mrYes, false, {}}; });
    }
    void TearDown() override
    {
        if (window)
            CloseAllMessagePages(window.get());
        SetMessageWindowServices({});
        HRules.reset();
        PreviewFixture::TearDown();
    }
    TfmMainFormEML *open(qint32 position)
    {
        EXPECT_GE(fill(), 1);
        TfmMainFormEML *eml = ShowMailInPage(window.get(), NodeInbox, itemAt(position));
        if (eml)
            pumpUntil([eml] { return eml->documentsComplete(); }, 15000);
        QTest::qWait(50);
        return eml;
    }

    QList<int> answers;
    QStringList refusals, contacts, rules;
};

TEST_F(MessageWindowPages, PageShowsMessageAndAnswersUntilTheFolderIsCompacted)
{
    const qint32 gone = add(textMail("Alt", "weg"));
    const qint32 pos = add(textMail("Angebot & mehr", "Hallo Bob",
                                    "\"<b>Chef</b> <img src=x>\" <chef@example.org>"));
    TfmMainFormEML *eml = open(pos);
    ASSERT_TRUE(eml);
    EXPECT_EQ(window->PagerShow->count(), 2);
    EXPECT_EQ(window->PagerShow->tabText(1), QStringLiteral("Angebot && mehr"));
    // The display name is text: its markup shows as written.
    EXPECT_TRUE(eml->HeaderLFrom->text().contains(QStringLiteral("&lt;b&gt;Chef&lt;/b&gt; &lt;img src=x&gt;")));
    EXPECT_FALSE(eml->HeaderLFrom->text().contains(QStringLiteral("<img")));
    EXPECT_TRUE(eml->HeaderLTo->text().contains(QStringLiteral("     Datum: ").toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;"))));
    EXPECT_TRUE(text(eml->EWBText).contains(QStringLiteral("Hallo Bob")));
    eml->grab().save(TestShots::path(QStringLiteral("tolvar_message_window.png")));

    // Opening the same record again activates its page.
    window->PagerShow->setCurrentIndex(0);
    EXPECT_EQ(ShowMailInPage(window.get(), NodeInbox, itemAt(pos)), eml);
    EXPECT_EQ(window->PagerShow->count(), 2);
    EXPECT_EQ(window->PagerShow->currentIndex(), 1);

    eml->cAnswer->trigger();
    eml->cWeiterleiten->trigger();
    EXPECT_EQ(answers, (QList<int>{1, 3}));

    // The folder is rewritten under the page: the record has moved, answering is refused.
    ASSERT_TRUE(DeleteMailItem(inbox(), gone, false));
    ASSERT_TRUE(CompressFile(NodeInbox, false));
    eml->cAnswerAll->trigger();
    EXPECT_EQ(answers, (QList<int>{1, 3}));
    ASSERT_EQ(refusals.size(), 1);

    // Escape closes the page; a second Escape on the mail page does nothing.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(window->PagerShow->count(), 1);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(window->PagerShow->count(), 1);
}

// A page's tab shows the message's picture of the list (new, answered ...); a message file has none.
TEST_F(MessageWindowPages, TabShowsTheMessagesListPicture)
{
    const qint32 fresh = add(textMail("Neu", "Text"));
    const qint32 answered = add(textMail("Beantwortet", "Text"), msRead | msAnswered);
    auto picture = [](const QIcon &icon) { return icon.pixmap(QSize(16, 16)).toImage(); };
    const struct
    {
        qint32 position;
        int image;
    } cases[] = {{fresh, kNewMailImage}, {answered, 36}};
    for (const auto &c : cases) {
        TfmMainFormEML *eml = open(c.position);
        ASSERT_TRUE(eml);
        const int tab = window->PagerShow->currentIndex();
        ASSERT_GT(tab, 0);
        EXPECT_FALSE(window->PagerShow->tabIcon(tab).isNull()) << c.image;
        EXPECT_EQ(picture(window->PagerShow->tabIcon(tab)), picture(fmDataModule->MailListImages.icon(c.image))) << c.image;
    }
    EXPECT_NE(picture(window->PagerShow->tabIcon(1)), picture(window->PagerShow->tabIcon(2)));
    TfmMainFormEML *file = ShowMailInPage(window.get(), nullptr, nullptr, textMail("Datei", "Text"));
    ASSERT_TRUE(file);
    EXPECT_TRUE(window->PagerShow->tabIcon(window->PagerShow->currentIndex()).isNull());
    window->PagerShow->tabBar()->grab().save(TestShots::path(QStringLiteral("tolvar-message-tab-pictures.png")));
}

// The header's buttons are pictures as in the preview: the format button shows the other form's
// picture and switches; the S/MIME button opens the signature as a double click on it does.
TEST_F(MessageWindowPages, HeaderButtonsShowPicturesAndTheSmimeButtonOpensTheSignature)
{
    const QByteArray mail = "From: Anna Berg <anna@example.org>\r\nTo: Bob <bob@example.org>\r\nSubject: Signiert\r\n"
                            "Date: Mon, 14 Dec 2026 10:00:00 +0100\r\nMessage-ID: <sig@example.org>\r\nMIME-Version: 1.0\r\n"
                            "Content-Type: multipart/signed; protocol=\"application/pkcs7-signature\"; micalg=sha-256; "
                            "boundary=\"s\"\r\n\r\n--s\r\nContent-Type: multipart/alternative; boundary=\"a\"\r\n\r\n"
                            "--a\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nGr\xC3\xBC\xC3\x9F" "e als Text\r\n"
                            "--a\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>Gr\xC3\xBC\xC3\x9F" "e als HTML</p>\r\n--a--\r\n"
                            "--s\r\nContent-Type: application/pkcs7-signature; name=\"smime.p7s\"\r\n"
                            "Content-Disposition: attachment; filename=\"smime.p7s\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                            "MIIBAgYJKoZIhvcNAQcCoIIB8zCCAe8CAQExDzANBglghkgBZQMEAgEFADALBgkqhkiG9w0BBwE=\r\n--s--\r\n";
    QStringList opened;
    SetAttachmentOpener([&opened](const QString &file) {
        opened << file;
        return true;
    });
    TfmMainFormEML *eml = open(add(mail));
    ASSERT_TRUE(eml);
    auto picture = [](const QIcon &icon) { return icon.pixmap(QSize(16, 16)).toImage(); };
    const TImageList &images = fmDataModule->ToolbarImages;
    ASSERT_TRUE(eml->BtnHtmlOrPlain->isVisible());
    ASSERT_TRUE(eml->Btnsmime->isVisible());
    EXPECT_EQ(eml->BtnHtmlOrPlain->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(eml->pctexteml->currentIndex(), 1);
    EXPECT_EQ(picture(eml->BtnHtmlOrPlain->icon()), picture(images.icon(9)));
    EXPECT_EQ(picture(eml->Btnsmime->icon()), picture(images.icon(55)));
    QTest::mouseClick(eml->BtnHtmlOrPlain, Qt::LeftButton);
    EXPECT_EQ(eml->pctexteml->currentIndex(), 0);
    EXPECT_EQ(picture(eml->BtnHtmlOrPlain->icon()), picture(images.icon(250)));
    eml->PHeader9->grab().save(TestShots::path(QStringLiteral("tolvar-message-header-buttons.png")));

    QTest::mouseClick(eml->Btnsmime, Qt::LeftButton);
    SetAttachmentOpener({});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(QFileInfo(opened.first()).fileName(), QStringLiteral("smime.p7s"));
    QFile signature(opened.first());
    ASSERT_TRUE(signature.open(QIODevice::ReadOnly));
    EXPECT_EQ(signature.readAll(), QByteArray::fromBase64("MIIBAgYJKoZIhvcNAQcCoIIB8zCCAe8CAQExDzANBglghkgBZQMEAgEFADALBgkqhkiG9w0BBwE="));
}

// A message page opens at the previews' zoom and follows the zoom commands, both of its views.
TEST_F(MessageWindowPages, PagesOpenAtTheZoomAndFollowIt)
{
    const QByteArray mail = "From: Anna Berg <anna@example.org>\r\nTo: Bob <bob@example.org>\r\nSubject: Zoom\r\n"
                            "Date: Mon, 14 Dec 2026 10:00:00 +0100\r\nMessage-ID: <zoom@example.org>\r\nMIME-Version: 1.0\r\n"
                            "Content-Type: multipart/alternative; boundary=\"a\"\r\n\r\n"
                            "--a\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nKleiner Text\r\n"
                            "--a\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>Kleiner Text</p>\r\n--a--\r\n";
    pane->SetZoom(140);
    TfmMainFormEML *eml = open(add(mail));
    ASSERT_TRUE(eml);
    auto both = [eml](double factor) {
        return qFuzzyCompare(eml->EWBText->zoomFactor(), factor) && qFuzzyCompare(eml->EWBMSHTML->zoomFactor(), factor);
    };
    EXPECT_TRUE(waitScaled([&] { return both(1.4); }, 15000, QStringLiteral("both views of the page at 140 %")))
        << eml->EWBText->zoomFactor() << " " << eml->EWBMSHTML->zoomFactor();
    window->findChild<QAction *>(QStringLiteral("aZoomIn"))->trigger();
    EXPECT_TRUE(both(1.6)) << eml->EWBText->zoomFactor() << " " << eml->EWBMSHTML->zoomFactor();
    window->findChild<QAction *>(QStringLiteral("aZoom100"))->trigger();
    EXPECT_TRUE(both(1.0)) << eml->EWBText->zoomFactor() << " " << eml->EWBMSHTML->zoomFactor();
}

// The page header shows the sender's letter picture: one per first letter of the name (else of the
// address); a sender that starts with another character shows none.
TEST_F(MessageWindowPages, HeaderShowsTheSendersLetterPicture)
{
    const struct
    {
        QByteArray from;
        bool shown;
    } cases[] = {{"Anna Berg <anna@example.org>", true}, {"zora@example.org", true}, {"\"1&1 Service\" <info@example.org>", false}};
    QList<QImage> pictures;
    for (const auto &c : cases) {
        TfmMainFormEML *eml = open(add(textMail("Bild " + c.from.left(4), "Text", c.from)));
        ASSERT_TRUE(eml);
        EXPECT_EQ(eml->HeaderImage9->isVisible(), c.shown) << c.from.constData();
        if (c.shown) {
            const QImage picture = eml->HeaderImage9->pixmap().toImage();
            EXPECT_EQ(picture.size(), QSize(32, 32)) << c.from.constData();
            EXPECT_FALSE(pictures.contains(picture)) << c.from.constData();
            if (pictures.isEmpty())
                eml->PHeader9->grab().save(TestShots::path(QStringLiteral("tolvar-message-header-letter.png")));
            pictures << picture;
        }
    }
}

// The full-screen view opens at the previews' zoom, follows its changes, zooms with its own keys
// (the same zoom everywhere) and closes with Enter.
TEST_F(MessageWindowPages, FullScreenViewZoomsAndClosesWithEnter)
{
    TfmMainFormEML *eml = open(add(textMail("Vollbild", "Ein großes Bild")));
    ASSERT_TRUE(eml);
    pane->SetZoom(150);
    ToggleFullImage(window.get());
    auto *full = window->findChild<Platform::WebView *>(QStringLiteral("TfmFullImage"));
    ASSERT_TRUE(full);
    ASSERT_TRUE(waitScaled([&] { return full->isDocumentLoaded() && FullImageVisible(); }, 15000,
                           QStringLiteral("the full-screen view's document")));
    EXPECT_DOUBLE_EQ(full->zoomFactor(), 1.5);
    window->findChild<QAction *>(QStringLiteral("aZoomIn"))->trigger();
    EXPECT_DOUBLE_EQ(full->zoomFactor(), 1.7);

    full->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(full));
    QWidget *keys = full->focusProxy() ? full->focusProxy() : full;
    QTest::keyClick(keys, Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(full->zoomFactor(), 1.0);
    EXPECT_EQ(States.Zoom, 100);
    QTest::keyClick(keys, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(full->zoomFactor(), 1.2);
    QTest::keyClick(keys, Qt::Key_Return);
    EXPECT_FALSE(FullImageVisible());
    pane->SetZoom(100);
}

// Menü → Ausgabe → "Ansicht Vollbild" covers the whole screen, with a window manager or without one.
TEST_F(MessageWindowPages, FullScreenViewFromTheMenuCoversTheScreen)
{
    TfmMainFormEML *eml = open(add(textMail("Vollbild", "Ein großes Bild")));
    ASSERT_TRUE(eml);
    QMenu *output = window->PMMainMenu->findChild<QMenu *>(QStringLiteral("PMOutput"));
    ASSERT_TRUE(output);
    QAction *full = nullptr;
    for (QAction *a : output->actions())
        if (a->text() == QStringLiteral("Ansicht Vollbild"))
            full = a;
    ASSERT_TRUE(full);
    full->trigger();
    auto *view = window->findChild<Platform::WebView *>(QStringLiteral("TfmFullImage"));
    ASSERT_TRUE(view);
    const QRect screen = window->screen()->geometry();
    ASSERT_TRUE(waitScaled([&] { return view->isVisible() && view->frameGeometry() == screen && view->geometry() == screen; },
                           15000, QStringLiteral("the full-screen view on the whole screen %1,%2 %3x%4")
                                      .arg(screen.x()).arg(screen.y()).arg(screen.width()).arg(screen.height())))
        << view->frameGeometry().x() << "," << view->frameGeometry().y() << " " << view->frameGeometry().width() << "x"
        << view->frameGeometry().height();
    view->close();
    EXPECT_FALSE(FullImageVisible());
}

TEST_F(MessageWindowPages, AddressActionsTakeTheRealAddressOfHostileNames)
{
    QTemporaryDir dir;
    HRules = std::make_unique<THRules>();
    HRules->JunkListPath = dir.filePath(QStringLiteral("JunkList.txt"));
    HRules->WhiteListPath = dir.filePath(QStringLiteral("WhiteList.txt"));
    struct Case {
        const char *from;
        const char *junk;
        const char *white;
        const char *contact;
    } cases[] = {
        {"\"a@bank.com\" <x@evil.net>", "@evil.net", "x@evil.net", "a@bank.com|x@evil.net"},
        {"\"Bank <service@bank.com>\" <y@EVIL.org>", "@evil.org", "y@EVIL.org", "Bank <service@bank.com>|y@EVIL.org"},
        {"=?utf-8?q?z=40bank=2Ecom?= <z@phish.example>", "@phish.example", "z@phish.example", "z@bank.com|z@phish.example"},
        {"plain@example.com", "@example.com", "plain@example.com", "|plain@example.com"},
    };
    for (const Case &c : cases) {
        QFile::remove(HRules->JunkListPath);
        QFile::remove(HRules->WhiteListPath);
        contacts.clear();
        rules.clear();
        list().model().clear();
        const qint32 pos = add(textMail("Konto", "Bitte bestätigen", c.from));
        TfmMainFormEML *eml = open(pos);
        ASSERT_TRUE(eml) << c.from;
        eml->cToJunkListExecute(1);
        eml->cToWhitelistExecute(1);
        eml->cAddAddrExecute(1);
        eml->cAddRuleExecute(1);
        QFile junk(HRules->JunkListPath), white(HRules->WhiteListPath);
        ASSERT_TRUE(junk.open(QIODevice::ReadOnly)) << c.from;
        ASSERT_TRUE(white.open(QIODevice::ReadOnly)) << c.from;
        EXPECT_TRUE(junk.readAll().startsWith(QByteArray(c.junk) + "=0 ")) << c.from;
        EXPECT_EQ(white.readAll().trimmed(), QByteArray(c.white)) << c.from;
        EXPECT_EQ(contacts, QStringList{QString::fromUtf8(c.contact)}) << c.from;
        EXPECT_EQ(rules, QStringList{QString::fromUtf8(c.white)}) << c.from;
        CloseAllMessagePages(window.get());
    }
}

TEST_F(MessageWindowPages, HostileMailMakesNoRemoteRequest)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = server.nextPendingConnection()) {
            ++connections;
            s->close();
        }
    });
    const QByteArray base = "http://127.0.0.1:" + QByteArray::number(server.serverPort());
    const qint32 pos = add(htmlMail("Gewinn",
                                    "<img src=\"" + base + "/bug.gif\"><link rel=stylesheet href=\"" + base + "/s.css\">"
                                    "<iframe src=\"" + base + "/f\"></iframe><p style=\"background:url(" + base + "/bg)\">Text</p>"
                                    "<script>fetch('" + base + "/js')</script>"));
    TfmMainFormEML *eml = open(pos);
    ASSERT_TRUE(eml);
    QTest::qWait(scaledMs(500));
    EXPECT_EQ(connections, 0);
    // The page did load (the hostile parts were there to be requested).
    EXPECT_TRUE(text(eml->EWBMSHTML).contains(QStringLiteral("Text")));

    // Its PDF is laid out with the same blocks.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("gewinn.pdf"));
    ASSERT_TRUE(PrintMessageToPdf(window.get(), pdf));
    QTest::qWait(scaledMs(300));
    EXPECT_EQ(connections, 0);
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(finishProcess(pdftotext, {}, 20000));
    const QString printed = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Gewinn"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Text"))) << printed.toStdString();
}

// "PDF speichern" from the ribbon of a message page: the sending library converts the message in a
// worker, the save dialog proposes the subject without the characters a file name cannot hold, in
// the folder of the last PDF, with the extension added; the chosen folder is the next start folder.
// Without the library the user is told which file could not be made.
TEST_F(MessageWindowPages, PdfSavedThroughTheLibraryWithTheMessagesPicture)
{
    const QByteArray raw = mailWithPicture("Rechnung: Maerz?", "pdf1", "<p>Betrag offen: 42 Euro</p><img src=\"cid:logo@example.org\">",
                                           QSize(40, 30), Qt::red);
    TfmMainFormEML *eml = open(add(raw));
    ASSERT_TRUE(eml);
    QAction *save = window->findChild<QAction *>(QStringLiteral("cPdfFile"));
    ASSERT_TRUE(save && window->findChild<QAction *>(QStringLiteral("cPdfOut")));

    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("erst")), chosen = dir.filePath(QStringLiteral("neu"));
    QDir().mkpath(first);
    QDir().mkpath(chosen);
    States.PathInsertCal = first;
    NkDlg::setTestHook({}); // the real save dialog, driven below
    struct Seen {
        QString folder, proposed, suffix;
        bool shown = false;
    };
    auto drive = [](Seen &seen, const QString &target) {
        auto *timer = new QTimer;
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, [timer, &seen, target] {
            auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!d)
                return;
            timer->stop();
            timer->deleteLater();
            seen.shown = true;
            seen.folder = d->directory().absolutePath();
            if (auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                seen.proposed = name->text();
            seen.suffix = d->defaultSuffix();
            if (target.isEmpty()) {
                d->reject();
                return;
            }
            // As typed into the name field: the folder and a name without extension.
            d->setDirectory(QFileInfo(target).absolutePath());
            if (auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(QFileInfo(target).fileName());
            static_cast<QDialog *>(d)->accept(); // the file dialog's own accept, as its button runs it
        });
        timer->start();
    };
    Seen one;
    drive(one, chosen + QStringLiteral("/Rechnung"));
    save->trigger();
    const QString pdf = chosen + QStringLiteral("/Rechnung.pdf");
    ASSERT_TRUE(pumpUntil([&] { return one.shown && QFileInfo(pdf).size() > 0; }, 60000)) << "waited for the saved PDF (the save dialog " << (one.shown ? "came" : "did not come") << "); in the folder: " << QDir(chosen).entryList(QDir::Files).join(u',').toStdString();
    EXPECT_EQ(one.folder, first);
    EXPECT_EQ(one.proposed, QStringLiteral("Rechnung Maerz"));
    EXPECT_EQ(one.suffix, QStringLiteral("pdf"));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Betrag offen: 42 Euro"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Rechnung: Maerz?"))) << printed.toStdString();
    QProcess images;
    images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    ASSERT_TRUE(images.waitForFinished(20000));
    EXPECT_TRUE(QString::fromUtf8(images.readAllStandardOutput()).contains(QStringLiteral(" 40    30 "))) << "the message's picture";
    EXPECT_EQ(ShellTestEnv::python(QStringLiteral("import configparser,sys\nc=configparser.ConfigParser(interpolation=None,"
                                                  "strict=False)\nc.optionxform=str\nc.read(sys.argv[1],encoding='cp1252')\n"
                                                  "print(c.get('%1','Path Insert Cal',fallback='<none>'))")
                                       .arg(CurrentUser),
                                   OptionsIni->fileName()),
              chosen);

    // The next save starts in that folder; cancelled, nothing is written.
    Seen two;
    drive(two, QString());
    save->trigger();
    ASSERT_TRUE(pumpUntil([&] { return two.shown; }, 60000)) << "waited for the second save dialog";
    EXPECT_EQ(two.folder, chosen);
    EXPECT_EQ(QDir(chosen).entryList(QDir::Files), QStringList{QStringLiteral("Rechnung.pdf")});

    // No library: the message names the file that could not be made.
    QTemporaryDir empty;
    SetCompanionFolder(empty.path());
    auto *headless = dynamic_cast<HeadlessServices *>(&Services());
    ASSERT_TRUE(headless);
    HeadlessServices &services = *headless;
    services.clear();
    window->findChild<QAction *>(QStringLiteral("cPdfOut"))->trigger();
    const bool toldOnce = pumpUntil([&] { return !services.callsOf(QStringLiteral("msg")).isEmpty(); }, 30000);
    SetCompanionFolder(QString());
    ASSERT_TRUE(toldOnce) << "waited for the message";
    const QStringList told{services.callsOf(QStringLiteral("msg")).first().text};
    EXPECT_TRUE(told.first().startsWith(QStringLiteral(" Kann Datei: ")) && told.first().endsWith(QStringLiteral(".pdf nicht öffnen")))
        << told.first().toStdString();
}

// "PDF speichern" into a folder that takes no file (/proc): the person is told in German which file
// could not be saved, and the next save starts where the last written PDF went, not there.
TEST_F(MessageWindowPages, AFailedPdfSaveSaysSoAndKeepsTheStartFolder)
{
    TfmMainFormEML *eml = open(add(textMail("Rechnung April", "Betrag offen")));
    ASSERT_TRUE(eml);
    QAction *save = window->findChild<QAction *>(QStringLiteral("cPdfFile"));
    ASSERT_TRUE(save);
    QTemporaryDir dir;
    States.PathInsertCal = dir.path();
    NkDlg::setTestHook({}); // the real save dialog, answered below
    auto *headless = dynamic_cast<HeadlessServices *>(&Services());
    ASSERT_TRUE(headless);
    headless->clear();
    // Answers the next save dialog with the target (typed into its name field) or cancels it; the folder
    // it showed first.
    const auto answer = [](QString &shownIn, const QString &target) {
        auto *timer = new QTimer;
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, [timer, &shownIn, target] {
            auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!d)
                return;
            timer->stop();
            timer->deleteLater();
            shownIn = d->directory().absolutePath();
            if (target.isEmpty()) {
                d->reject();
                return;
            }
            d->setDirectory(QFileInfo(target).absolutePath());
            if (auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(QFileInfo(target).fileName());
            static_cast<QDialog *>(d)->accept();
        });
        timer->start();
    };
    QString first;
    answer(first, QStringLiteral("/proc/Rechnung"));
    save->trigger();
    // Each "PDF speichern" makes the PDF first: the shown page's copy (its ceiling 30 s) and the engine's
    // render (60 s for a step that does not move on), both scaled as these waits are. Waited for longer,
    // so that a render that failed is seen by what it said.
    ASSERT_TRUE(pumpUntil([&] { return !headless->callsOf(QStringLiteral("msg")).isEmpty(); }, 150000))
        << "nothing said after the save dialog (" << (first.isEmpty() ? "not shown" : "shown") << ")";
    const QString told = headless->callsOf(QStringLiteral("msg")).first().text;
    EXPECT_TRUE(told.startsWith(QStringLiteral("Die PDF-Datei konnte nicht gespeichert werden:\n/proc/Rechnung.pdf\n")))
        << told.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/Rechnung.pdf")));
    EXPECT_EQ(States.PathInsertCal, dir.path());

    QString second;
    answer(second, QString());
    headless->clear();
    save->trigger();
    // The PDF is made again first.
    ASSERT_TRUE(pumpUntil([&] { return !second.isEmpty() || !headless->callsOf(QStringLiteral("msg")).isEmpty(); }, 150000))
        << "waited for the second save dialog";
    ASSERT_TRUE(headless->callsOf(QStringLiteral("msg")).isEmpty())
        << headless->callsOf(QStringLiteral("msg")).first().text.toStdString();
    EXPECT_EQ(second, QDir(dir.path()).absolutePath());
}

// "PDF speichern" of a message whose view never hands over its page (its page process stopped): once the
// program's own ceiling for that step has passed, the person is told in German that the PDF could not be
// written; no save dialog comes, no file is written, and the start folder stays the one before.
TEST_F(MessageWindowPages, APdfSaveWhosePageNeverComesSaysSoAndWritesNothing)
{
    TfmMainFormEML *eml = open(add(textMail("Rechnung Mai", "Betrag offen")));
    ASSERT_TRUE(eml);
    ASSERT_TRUE(pumpUntil([eml] { return eml->documentsComplete(); }, 15000));
    QAction *save = window->findChild<QAction *>(QStringLiteral("cPdfFile"));
    ASSERT_TRUE(save);
    QTemporaryDir dir;
    const QString before = dir.filePath(QStringLiteral("vorher"));
    QDir().mkpath(before);
    States.PathInsertCal = before;
    NkDlg::setTestHook({});
    auto *headless = dynamic_cast<HeadlessServices *>(&Services());
    ASSERT_TRUE(headless);
    headless->clear();
    // A save dialog that came anyway is answered with a file in the folder, so that what it writes is seen.
    bool dialogCame = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        dialogCame = true;
        d->setDirectory(dir.path());
        if (auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(QStringLiteral("Rechnung"));
        static_cast<QDialog *>(d)->accept();
    });
    answer.start(20);
    // Every page process of the program's views stopped, as a hung engine leaves them.
    QSet<qint64> stopped;
    for (Platform::WebView *view : window->findChildren<Platform::WebView *>() + eml->findChildren<Platform::WebView *>())
        if (const qint64 pid = view->page()->renderProcessPid(); pid > 0 && !stopped.contains(pid) && ::kill(pid_t(pid), SIGSTOP) == 0)
            stopped << pid;
    const auto resume = qScopeGuard([&] {
        for (const qint64 pid : stopped)
            ::kill(pid_t(pid), SIGCONT);
    });
    ASSERT_FALSE(stopped.isEmpty()) << "no page process to stop";
    save->trigger();
    // The view's ceiling (30 s, scaled as these waits are), then the PDF's render if it went on (60 s a step).
    ASSERT_TRUE(pumpUntil([&] { return !headless->callsOf(QStringLiteral("msg")).isEmpty(); }, 120000))
        << "nothing said (a save dialog " << (dialogCame ? "came" : "did not come") << "); in the folder: "
        << QDir(dir.path()).entryList(QDir::Files).join(u',').toStdString();
    answer.stop();
    const QString told = headless->callsOf(QStringLiteral("msg")).first().text;
    EXPECT_TRUE(told.startsWith(QStringLiteral("Die PDF-Datei konnte nicht geschrieben werden:"))) << told.toStdString();
    EXPECT_FALSE(dialogCame) << "a save dialog came for a PDF without its message";
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << QDir(dir.path()).entryList(QDir::Files).join(u',').toStdString();
    EXPECT_EQ(States.PathInsertCal, before);
    EXPECT_NE(ShellTestEnv::python(QStringLiteral("import configparser,sys\nc=configparser.ConfigParser(interpolation=None,"
                                                  "strict=False)\nc.optionxform=str\nc.read(sys.argv[1],encoding='cp1252')\n"
                                                  "print(c.get('%1','Path Insert Cal',fallback='<none>'))")
                                       .arg(CurrentUser),
                                   OptionsIni->fileName())
                  .compare(dir.path()),
              0);
}

TEST_F(MessageWindowPages, SearchResultsListTheStoreHitsAndOpenThem)
{
    add(textMail("Rechnung Maerz", "Betrag offen"));
    add(textMail("Urlaub", "Strand"));
    add(textMail("Re: Rechnung Maerz", "Betrag bezahlt"));
    TAdvancedSearch search;
    search.Criteria.Subject = QStringLiteral("rechnung");
    ASSERT_EQ(search.StartFind(), 2);
    TTreeNode *result = search.ResultNode;
    ASSERT_TRUE(IsSearchResultFolder(result));
    FolderTree->setSelected(result);
    QTest::qWait(50);
    if (MailList->folder() != result)
        window->listPane()->ReadMailsInFolder();
    ASSERT_EQ(MailList->folder(), result);
    ASSERT_EQ(list().count(), 2);
    QStringList subjects;
    int reRow = -1;
    for (int row = 0; row < list().count(); ++row) {
        subjects << HeaderBytesToText(list().model().entryAt(row)->text(TMIdx::Subject));
        if (subjects.last().startsWith(QStringLiteral("Re:")))
            reRow = row;
    }
    subjects.sort();
    EXPECT_EQ(subjects, (QStringList{QStringLiteral("Re: Rechnung Maerz"), QStringLiteral("Rechnung Maerz")}));
    ASSERT_GE(reRow, 0);

    // The preview reads the hit from the folder it was found in.
    THeadersData *hit = list().item(reRow);
    ASSERT_EQ(SearchHitSource(result, hit), NodeInbox);
    ASSERT_TRUE(pane->ShowSelectedMail(result, hit));
    ASSERT_TRUE(idle());
    EXPECT_TRUE(text(pane->EWBText).contains(QStringLiteral("Betrag bezahlt")));

    // And it opens in a page of its own, referring to the source folder's record.
    window->listPane()->view()->setCurrentIndex(window->listPane()->view()->model()->index(0, 0));
    TfmMainFormEML *eml = ShowMailInPage(window.get(), SearchHitSource(result, hit), hit);
    ASSERT_TRUE(eml);
    pumpUntil([eml] { return eml->documentsComplete(); }, 15000);
    EXPECT_TRUE(text(eml->EWBText).contains(QStringLiteral("Betrag bezahlt")));
    EXPECT_EQ(eml->messageRef().folderFile, inbox()->sFileName);
    DeleteSearchResultFiles();
}

TEST_F(MessageWindowPages, SenderActionsOnTheListSelection)
{
    QTemporaryDir dir;
    HRules = std::make_unique<THRules>();
    HRules->JunkListPath = dir.filePath(QStringLiteral("JunkList.txt"));
    for (int i = 0; i < 3; ++i)
        add(textMail("Post " + QByteArray::number(i), "x", "\"service@bank.com\" <x@evil.net>"));
    FolderTree->setSelected(NodeInbox);
    QTest::qWait(20);
    if (MailList->folder() != NodeInbox || list().count() != 3)
        window->listPane()->ReadMailsInFolder();
    ASSERT_EQ(list().count(), 3);
    QItemSelectionModel *sel = window->listPane()->view()->selectionModel();
    for (int row = 0; row < 3; ++row)
        sel->setCurrentIndex(window->listPane()->proxy()->mapFromSource(list().model().index(row, 0)),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::qWait(20);
    window->findChild<QAction *>(QStringLiteral("cCopyAddress"))->trigger();
    // The same sender three times, as the list holds it.
    const QStringList copied = QApplication::clipboard()->text().split(QLatin1Char(','));
    ASSERT_EQ(copied.size(), 3);
    for (const QString &c : copied)
        EXPECT_TRUE(c.contains(QStringLiteral("x@evil.net"))) << c.toStdString();
    window->findChild<QAction *>(QStringLiteral("cToJunkList"))->trigger();
    QFile junk(HRules->JunkListPath);
    ASSERT_TRUE(junk.open(QIODevice::ReadOnly));
    EXPECT_TRUE(junk.readAll().startsWith("@evil.net=0 "));
}

TEST_F(MessageWindowPages, PrintedSelectionStaysText)
{
    const qint32 pos = add(textMail("Preisliste", "Preis <b>99</b> & <img src=x> Euro"));
    TfmMainFormEML *eml = open(pos);
    ASSERT_TRUE(eml);
    scriptResult(eml->EWBText, QStringLiteral("getSelection().selectAllChildren(document.body); true"));
    const QString doc = BuildPrintDocument(window.get());
    EXPECT_TRUE(doc.contains(QStringLiteral("Preis &lt;b&gt;99&lt;/b&gt; &amp; &lt;img src=x&gt; Euro"))) << doc.toStdString();
    // The header shows the message's fields.
    EXPECT_TRUE(doc.contains(QStringLiteral("Preisliste")));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("auswahl.pdf"));
    ASSERT_TRUE(PrintMessageToPdf(window.get(), pdf));
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(finishProcess(pdftotext, {}, 20000));
    const QString printed = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Preis <b>99</b> & <img src=x> Euro"))) << printed.toStdString();
    // The sender as the print header shows it (by default the name alone).
    EXPECT_TRUE(printed.contains(States.ShowOnlyMailname ? QStringLiteral("Anna Berg") : QStringLiteral("anna@example.org")))
        << printed.toStdString();
}

// A message's PDF has the header "Drucken" prints: its rows in their order and the attachments listed.
TEST_F(MessageWindowPages, PdfHeaderIsThePrintHeaderWithTheAttachments)
{
    const QByteArray raw = "From: Anna Berg <anna@example.org>\r\nTo: Bob <bob@example.org>\r\nCc: Carla <carla@example.org>\r\n"
                           "Subject: Angebot\r\nDate: Mon, 14 Dec 2026 10:00:00 +0100\r\nMessage-ID: <pdfatt@example.org>\r\n"
                           "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
                           "Content-Type: text/plain; charset=utf-8\r\n\r\nSiehe Anhang\r\n--b\r\n"
                           "Content-Type: application/pdf; name=\"plan & preis.pdf\"\r\n"
                           "Content-Disposition: attachment; filename=\"plan & preis.pdf\"\r\n"
                           "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n--b--\r\n";
    TfmMainFormEML *eml = open(add(raw));
    ASSERT_TRUE(eml);
    ASSERT_TRUE(eml->PanelAttach->isVisible());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("angebot.pdf"));
    ASSERT_TRUE(PrintMessageToPdf(window.get(), pdf));
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(finishProcess(pdftotext, {}, 20000));
    const QString printed = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (const QString &row : {QStringLiteral("Betreff:"), QStringLiteral("Datum:"), QStringLiteral("Von:"), QStringLiteral("An:"),
                               QStringLiteral("Kopie:"), QStringLiteral("Anhang:")})
        EXPECT_TRUE(printed.contains(row)) << row.toStdString() << "\n" << printed.toStdString();
    EXPECT_LT(printed.indexOf(QStringLiteral("Betreff:")), printed.indexOf(QStringLiteral("Von:"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("< plan & preis.pdf >"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Siehe Anhang"))) << printed.toStdString();
}

TEST_F(MessageWindowPages, DoubleClickInTheListOpensAPageAndAllPagesClose)
{
    add(textMail("Erste", "eins"));
    add(textMail("Zweite", "zwei"));
    FolderTree->setSelected(NodeInbox);
    QTest::qWait(20);
    if (MailList->folder() != NodeInbox || list().count() != 2)
        window->listPane()->ReadMailsInFolder();
    ASSERT_EQ(list().count(), 2);
    QTreeView *view = window->listPane()->view();
    for (int row = 0; row < 2; ++row) {
        const QModelIndex index = window->listPane()->proxy()->mapFromSource(list().model().index(row, 1));
        view->scrollTo(index);
        const QPoint at = view->visualRect(index).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::qWait(50);
        window->PagerShow->setCurrentIndex(0);
    }
    ASSERT_EQ(window->PagerShow->count(), 3);
    QStringList captions{window->PagerShow->tabText(1), window->PagerShow->tabText(2)};
    captions.sort();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Erste"), QStringLiteral("Zweite")}));
    window->findChild<QAction *>(QStringLiteral("aPLCloseAll"))->trigger();
    EXPECT_EQ(window->PagerShow->count(), 1);
}

// Opening a message in a page marks it read at once, with the preview switched off: by a double click on
// its row as by "Öffnen im neuen Fenster". The row, the folder's count and the status byte in the folder
// file say so.
TEST_F(MessageWindowPages, OpeningInAPageMarksTheMessageReadAtOnce)
{
    InstallViewerCommands(window.get());
    const auto previewBack = qScopeGuard([preview = States.PreviewWindow] { States.PreviewWindow = preview; });
    States.PreviewWindow = false;
    const qint32 positions[] = {add(textMail("Erste", "eins")), add(textMail("Zweite", "zwei"))};
    FolderTree->setSelected(NodeInbox);
    QTest::qWait(20);
    if (MailList->folder() != NodeInbox || list().count() != 2)
        window->listPane()->ReadMailsInFolder();
    ASSERT_EQ(list().count(), 2);
    const auto fileStatus = [this](qint32 position) {
        QFile f(GetFolderFilePath(NodeInbox));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        f.seek(position + OrdnerFile::kStatusOffset);
        char c = 0;
        f.getChar(&c);
        return quint8(c);
    };
    const auto rowImage = [this](qint32 position) {
        TMailListModel &model = list().model();
        return model.data(model.index(model.rowOfPosition(position), 0), TMailListModel::ImageRole).toInt();
    };
    QTreeView *view = window->listPane()->view();
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n == 0 ? "double click" : "Öffnen im neuen Fenster");
        ASSERT_EQ(fileStatus(positions[n]) & msRead, 0);
        ASSERT_EQ(rowImage(positions[n]), kNewMailImage);
        const QModelIndex index = window->listPane()->proxy()->mapFromSource(list().model().index(list().model().rowOfPosition(positions[n]), 1));
        view->scrollTo(index);
        const QPoint at = view->visualRect(index).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        // The click's own effect (the row current), then the event loop past what it set going.
        ASSERT_TRUE(waitScaled([&] { return view->currentIndex().row() == index.row(); }, 5000, QStringLiteral("the clicked row current")));
        ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the click to be handled")));
        EXPECT_EQ(fileStatus(positions[n]) & msRead, 0) << "a click without the preview shows and marks nothing";
        if (n == 0)
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        else
            window->findChild<QAction *>(QStringLiteral("cOpenMail"))->trigger();
        ASSERT_TRUE(pumpUntil([&] { return window->PagerShow->count() == n + 2; }, 15000));
        EXPECT_EQ(fileStatus(positions[n]) & msRead, msRead);
        EXPECT_NE(rowImage(positions[n]), kNewMailImage);
        const QString count = n == 0 ? QStringLiteral("Posteingang(1)") : QStringLiteral("Posteingang");
        EXPECT_TRUE(pumpUntil([&] { return NodeInbox->text() == count; }, 5000)) << NodeInbox->text().toStdString();
        window->PagerShow->setCurrentIndex(0);
    }
}

// "Bilder anzeigen" of the preview holds for an open message page too: a page opened with it unticked
// shows its picture once it is ticked.
TEST_F(MessageWindowPages, ShowImagesReachesOpenPages)
{
    const QByteArray raw = mailWithPicture("Bild", "bild", "<p>Mit Bild</p><img id=pic src=\"cid:logo@example.org\">",
                                           QSize(8, 6), Qt::darkGreen);
    QAction *images = pane->findChild<QAction *>(QStringLiteral("cInsertImage"));
    ASSERT_TRUE(images && images->isChecked());
    images->trigger(); // as a person unticks it
    ASSERT_FALSE(States.HTMLImage);
    TfmMainFormEML *eml = open(add(raw));
    ASSERT_TRUE(eml);
    const auto width = [eml] {
        return scriptResult(eml->EWBMSHTML, QStringLiteral("document.getElementById('pic') ? document.getElementById('pic').naturalWidth : -1")).toInt();
    };
    ASSERT_TRUE(pumpUntil([&] { return eml->documentsComplete() && width() == 0; }, 15000)) << width();
    images->trigger();
    EXPECT_TRUE(States.HTMLImage);
    EXPECT_TRUE(pumpUntil([&] { return eml->documentsComplete() && width() == 8; }, 15000)) << width();
    window->grab().save(TestShots::path(QStringLiteral("tolvar-page-pictures-shown.png")));
}

TEST_F(MessageWindowPages, DecipheredBodyShownAsText)
{
    ScopedHeadlessServices services;
    QByteArray cipher = Platform::toAnsi(QStringLiteral("<b>Geheim</b> & <img src=x> für dich"));
    EncryptText(cipher, QStringLiteral("geheim"));
    const QByteArray body = QByteArray(kCipherFrameStart) + "\r\n\r\n" + cipher + "\r\n\r\n" + kCipherFrameEnd;
    services->addPasswordAnswer(QStringLiteral("geheim"));
    TfmMainFormEML *eml = open(add(textMail("Verschluesselt", body)));
    ASSERT_TRUE(eml);
    ASSERT_TRUE(pumpUntil([&] { return text(eml->EWBText).contains(QStringLiteral("Geheim")); }, 10000)) << text(eml->EWBText).toStdString();
    EXPECT_TRUE(text(eml->EWBText).contains(QStringLiteral("<b>Geheim</b> & <img src=x> für dich")));
    EXPECT_EQ(services->callsOf(QStringLiteral("askPassword")).size(), 1);
    // "Bilder anzeigen" changed meanwhile: the deciphered text stays, without a second question.
    QAction *images = pane->findChild<QAction *>(QStringLiteral("cInsertImage"));
    ASSERT_TRUE(images);
    images->trigger();
    ASSERT_TRUE(pumpUntil([&] { return eml->documentsComplete(); }, 10000));
    EXPECT_TRUE(text(eml->EWBText).contains(QStringLiteral("<b>Geheim</b> & <img src=x> für dich"))) << text(eml->EWBText).toStdString();
    EXPECT_EQ(services->callsOf(QStringLiteral("askPassword")).size(), 1);
}

// A message file given on the command line and an attached message opened from a message: each shows in
// a page as the mail's charsets say (an 8-bit UTF-8 body, an encoded subject).
TEST_F(MessageWindowPages, MessageFilesOpenInAPageReadAsTheMailSays)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("brief.eml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("From: =?utf-8?q?J=C3=BCrgen?= <j@example.de>\r\nSubject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=\r\n"
               "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
               "Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln\r\n");
    file.close();
    auto openedPage = [&](const std::function<void()> &open) -> TfmMainFormEML * {
        const int before = window->PagerShow->count();
        open();
        if (!pumpUntil([&] { return window->PagerShow->count() > before; }, 10000))
            return nullptr;
        auto *eml = window->PagerShow->widget(window->PagerShow->count() - 1)->findChild<TfmMainFormEML *>();
        if (eml)
            pumpUntil([eml] { return eml->documentsComplete(); }, 15000);
        return eml;
    };
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"command line", [&] { window->SendMailToExecute(path); }},
        {"attachment", [&] { EXPECT_TRUE(OpenAttachmentInProgram(path)); }},
    };
    for (const auto &[way, open] : ways) {
        TfmMainFormEML *eml = openedPage(open);
        ASSERT_TRUE(eml) << way << ": no page opened";
        EXPECT_EQ(window->PagerShow->tabText(window->PagerShow->count() - 1), QStringLiteral("Grüße")) << way;
        EXPECT_TRUE(pumpUntil([&] { return text(eml->EWBText).contains(QStringLiteral("Grüße aus Köln")); }, 10000))
            << way << ": " << text(eml->EWBText).toStdString();
        eml->grab().save(TestShots::path(QStringLiteral("tolvar_message_file_%1.png")).arg(QString::fromLatin1(way).section(u' ', 0, 0)));
    }
}

} // namespace

// The message pages' tab row stands over the mail page only: the calendar in its place hides it, and a
// message opened from another page brings the mail page back with its tabs.
TEST_F(MessageWindowPages, TabRowOnlyOverTheMailPage)
{
    InstallCalendarPage(window.get());
    const qint32 pos = add(textMail("Reiter", "Inhalt"));
    ASSERT_GT(fill(), 0);
    QTabBar *tabs = window->PagerShow->tabBar();
    ASSERT_TRUE(ShowMailInPage(window.get(), NodeInbox, itemAt(pos), {}));
    ASSERT_EQ(window->PagerShow->count(), 2);
    EXPECT_FALSE(tabs->isHidden());
    window->SetContentPage(2);
    EXPECT_TRUE(tabs->isHidden()) << "tabs over the calendar";
    EXPECT_EQ(window->PagerShow->currentIndex(), 0);
    window->SetContentPage(0);
    EXPECT_FALSE(tabs->isHidden());

    // From the calendar, the same message again: its page and the mail page come back.
    window->SetContentPage(2);
    ASSERT_TRUE(ShowMailInPage(window.get(), NodeInbox, itemAt(pos), {}));
    EXPECT_EQ(window->currentContentPage(), 0);
    EXPECT_EQ(window->PagerShow->currentIndex(), 1);
    EXPECT_FALSE(tabs->isHidden());
}

// A picture from the internet that was allowed once is no longer shown once "Bilder anzeigen" is
// unticked, neither in the preview nor in an open page, though the engine holds it from before; a
// small web server (Python's, sending the picture for a day's keeping as picture servers do) tells
// what was asked for.
TEST_F(MessageWindowPages, UntickingPicturesHidesAPictureLoadedBefore)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    {
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        ASSERT_TRUE(picture.save(root.filePath(QStringLiteral("bild.png")), "PNG"));
    }
    QProcess server;
    server.start(QStringLiteral("python3"),
                 {QStringLiteral("-u"), QStringLiteral("-c"),
                  QStringLiteral("import functools, http.server, sys\n"
                                 "class H(http.server.SimpleHTTPRequestHandler):\n"
                                 "    def end_headers(self):\n"
                                 "        self.send_header('Cache-Control', 'max-age=86400')\n"
                                 "        super().end_headers()\n"
                                 "h = functools.partial(H, directory=sys.argv[1])\n"
                                 "s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), h)\n"
                                 "print(s.server_address[1], flush=True)\n"
                                 "s.serve_forever()\n"),
                  root.path()});
    ASSERT_TRUE(server.waitForStarted());
    const auto stop = qScopeGuard([&server] {
        server.kill();
        server.waitForFinished();
    });
    ASSERT_TRUE(pumpUntil([&] { return server.canReadLine(); }, 10000))
        << "the web server gave no port: " << server.readAllStandardError().toStdString();
    const QByteArray port = server.readLine().trimmed();
    QByteArray log;
    const auto requests = [&] {
        log += server.readAllStandardError();
        return int(log.count("GET /bild.png"));
    };
    const qint32 pos = add(htmlMail("Foto", "<p>Urlaubsfoto</p><img id=\"fern\" src=\"http://127.0.0.1:" + port + "/bild.png\" width=40 height=40>"));
    ASSERT_EQ(fill(), 1);
    const QString shownPicture = QStringLiteral("(function (i) { return !!i && i.complete && i.naturalWidth > 0; })(document.getElementById('fern'))");

    // Loaded once in an open page ("Bilder dazuladen") and in the preview ("Bilder temporär nachladen").
    TfmMainFormEML *eml = open(pos);
    ASSERT_TRUE(eml);
    EXPECT_FALSE(scriptResult(eml->EWBMSHTML, shownPicture).toBool());
    eml->findChild<QAction *>(QStringLiteral("cInsertImage"))->trigger();
    ASSERT_TRUE(pumpUntil([&] { return eml->documentsComplete(); }, 15000));
    ASSERT_TRUE(pumpUntil([&] { return scriptResult(eml->EWBMSHTML, shownPicture).toBool(); }, 10000)) << "the page did not show it";
    EXPECT_GE(requests(), 1);
    window->PagerShow->setCurrentIndex(0);
    ASSERT_TRUE(show(itemAt(pos)));
    pane->findChild<QAction *>(QStringLiteral("cLoadImagesOnce"))->trigger();
    ASSERT_TRUE(idle());
    ASSERT_TRUE(pumpUntil([&] { return scriptResult(pane->EWBMSHTML, shownPicture).toBool(); }, 10000)) << "the picture was not shown";

    // "Bilder anzeigen" unticked, as from the preview's menu.
    QAction *pictures = pane->findChild<QAction *>(QStringLiteral("cInsertImage"));
    ASSERT_TRUE(pictures->isChecked());
    const int asked = requests();
    // The documents shown so far carry a mark that the ones loaded after the change do not.
    for (Platform::WebView *view : {pane->EWBMSHTML, eml->EWBMSHTML})
        scriptResult(view, QStringLiteral("window.tolvarBefore = true"));
    pictures->trigger();
    ASSERT_FALSE(States.HTMLImage);
    ASSERT_TRUE(idle());
    ASSERT_TRUE(pumpUntil([&] { return eml->documentsComplete(); }, 15000));
    ASSERT_TRUE(pumpUntil([&] { return text(pane->EWBMSHTML).contains(QStringLiteral("Urlaubsfoto")); }, 5000));
    // The picture's fate is settled in both new documents (shown from the engine's store, or refused)
    // before they are looked at: the document is whole and the picture no longer waits.
    const QString settled = QStringLiteral("(function (i) { return !window.tolvarBefore && document.readyState === 'complete' "
                                           "&& !!i && i.complete; })(document.getElementById('fern'))");
    ASSERT_TRUE(pumpUntil([&] { return scriptResult(pane->EWBMSHTML, settled).toBool(); }, 10000))
        << "the preview did not load the message again";
    ASSERT_TRUE(pumpUntil([&] { return scriptResult(eml->EWBMSHTML, settled).toBool(); }, 10000))
        << "the open page did not load the message again";
    EXPECT_FALSE(scriptResult(pane->EWBMSHTML, shownPicture).toBool()) << "the preview still shows the picture";
    EXPECT_TRUE(text(eml->EWBMSHTML).contains(QStringLiteral("Urlaubsfoto")));
    EXPECT_FALSE(scriptResult(eml->EWBMSHTML, shownPicture).toBool()) << "the open page still shows the picture";
    EXPECT_EQ(requests(), asked) << log.toStdString();

    // Shown again with the option ticked, the picture stays blocked until it is allowed again: judged
    // in the document the tick loads, once the picture's fate is settled there.
    scriptResult(pane->EWBMSHTML, QStringLiteral("window.tolvarBefore = true"));
    pictures->trigger();
    ASSERT_TRUE(States.HTMLImage);
    ASSERT_TRUE(idle());
    ASSERT_TRUE(pumpUntil([&] { return scriptResult(pane->EWBMSHTML, settled).toBool(); }, 10000))
        << "the preview did not load the message again";
    EXPECT_FALSE(scriptResult(pane->EWBMSHTML, shownPicture).toBool()) << "shown without being allowed";
    EXPECT_EQ(requests(), asked) << log.toStdString();
}
