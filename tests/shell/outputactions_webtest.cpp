// The main window's print, raw-mail, reading-aloud and translation actions over a shown message.
#include "support/TestTime.h"
#include "support/TestShots.h"
#include "PreviewFixture.h"

#include "message/output/SpeechOutput.h"
#include "platform/LateParts.h"
#include "message/output/TfmXEDialogGoogleTranslate.h"
#include "message/output/web/PrintJob.h"
#include "message/output/web/TfmXEDialogShowText.h"
#include "shell/actions/web/OutputActions.h"
#include "shell/pages/web/MessagePages.h"
#include "message/window/web/TfmMainFormEML.h"
#include "transport/rules/RuleDialogs.h"
#include "core/UnitMainIni.h"
#include "core/uToolsCompStyle.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace {

// Stands in for a speech engine: it offers the given voice names and collects the texts it is told
// to read, so a test can check them without any sound.
class OutputSpyEngine : public TSpeechEngine
{
public:
    explicit OutputSpyEngine(QStringList names) : m_names(std::move(names)) {}
    QStringList voices() const override { return m_names; }
    void setVoice(int) override {}
    void say(const QString &text) override
    {
        said << text;
        // Reports speaking at once and does not report an end by itself. The state therefore stays
        // on until stop() is called, which lets a test check it without timing.
        emit speakingChanged(true);
    }
    void pause() override {}
    void resume() override {}
    void stop() override { emit speakingChanged(false); }
    // The texts in the order they were handed over; the last entry is the latest reading.
    QStringList said;

private:
    QStringList m_names;
};

// The final "-" makes pdftotext write to its standard output, in UTF-8 to match the decoding
// below. A failed conversion gives an empty string, so checking that a text is absent means
// something only next to a text that was found.
QString outputPdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    finishProcess(p, {}, 30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// "Drucken" into a PDF file (the printer dialog answered as a person would choose "print to file"),
// read back as text.
QString printedToPdf(QAction *print, const QString &pdf)
{
    // Returning true accepts the dialog. The hook holds the path by reference and is therefore
    // removed again before this function returns.
    setPrintDialogHook([&](QPrinter *printer, bool) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return true;
    });
    // The PDF is read directly afterwards, so the print has to be finished when trigger() returns.
    print->trigger();
    setPrintDialogHook({});
    return outputPdfText(pdf);
}

// The raw-text viewer on the screen, if any.
TfmXEDialogShowText *shownRawViewer()
{
    TfmXEDialogShowText *viewer = nullptr;
    // Viewers that were closed but still exist are skipped by the visibility test. If several are
    // visible, the last in the list is returned; if there is none, the result is null.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *v = qobject_cast<TfmXEDialogShowText *>(w); v && v->isVisible())
            viewer = v;
    return viewer;
}

// Adds a local server that counts connections to the preview fixture. Messages can refer to it,
// and the counter then tells whether showing or printing them loaded anything.
class OutputActionsTest : public PreviewFixture
{
protected:
    void SetUp() override
    {
        PreviewFixture::SetUp();
        // With no port given, the system picks a free one. It has to listen before hostileMail()
        // is called, since that puts the port into the message.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            // Takes every waiting connection, counts it and closes it without an answer; the
            // attempt alone is what matters.
            while (QTcpSocket *s = server.nextPendingConnection()) {
                ++connections;
                s->disconnectFromHost();
            }
        });
    }
    // Builds an HTML message that refers to the local server in four ways: a style sheet, a
    // picture, a CSS background and a frame. The subject contains #To and #Subject, which must be
    // printed literally, and the body has a lone carriage return and a control character, which
    // the raw view must keep.
    QByteArray hostileMail() const
    {
        const QString b = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
        return "From: =?utf-8?q?J=C3=BCrgen?= <j@example.org>\r\nTo: Bob <bob@example.org>\r\n"
               "Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe_an_#To_&_#Subject?=\r\n"
               "Date: Mon, 14 Dec 2026 10:00:00 +0100\r\nMessage-ID: <h@example.org>\r\nMIME-Version: 1.0\r\n"
               "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
            + QStringLiteral("<html><head><link rel=stylesheet href=\"%1/s.css\"></head><body><p>Sehr geehrte Frau Müller,</p>"
                             "<img src=\"%1/i.png\"><div style=\"background:url(%1/bg.png)\">x</div>"
                             "<iframe src=\"%1/f.html\"></iframe>\rNUL:\x01</body></html>\r\n")
                  .arg(b)
                  .toUtf8();
    }
    QTcpServer server;
    int connections = 0;
};

} // namespace

TEST_F(OutputActionsTest, PrintRawAndSpeechFromTheRibbon)
{
    const QByteArray raw = hostileMail();
    const qint32 pos = add(raw);
    ASSERT_GT(fill(), 0);
    // The actions take over the engine, so a plain pointer is kept to look at it later. It may be
    // used only while the actions still hold the engine.
    auto engine = std::make_unique<OutputSpyEngine>(QStringList{QStringLiteral("Deutsch (German)")});
    OutputSpyEngine *spy = engine.get();
    auto *actions = new TOutputActions(window.get(), std::move(engine));
    QAction *print = window->findChild<QAction *>(QStringLiteral("cPrint"));
    QAction *raws = window->findChild<QAction *>(QStringLiteral("cShowRaw"));
    ASSERT_TRUE(print && raws);
    // Without a shown message there is nothing to print. After show() the state is worked out anew
    // by UpdateActions().
    EXPECT_FALSE(print->isEnabled());
    ASSERT_TRUE(show(itemAt(pos)));
    actions->UpdateActions();
    EXPECT_TRUE(print->isEnabled());
    EXPECT_TRUE(raws->isEnabled());

    QTemporaryDir dir;
    const QString printed = printedToPdf(print, dir.filePath(QStringLiteral("druck.pdf")));
    // The printed page's load, which would have opened them, ended before its picture was printed.
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the server to take what the print opened")));
    // The server counts in the event loop, so this check means something only after the wait
    // above; a late connection would otherwise go unnoticed.
    EXPECT_EQ(connections, 0);
    // The header arrives encoded and must be printed decoded, with #To and #Subject still standing
    // as text and not replaced by the recipient or the subject.
    EXPECT_TRUE(printed.contains(QStringLiteral("Grüße an #To & #Subject"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Sehr geehrte Frau Müller")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Bob <bob@example.org>")));

    raws->trigger();
    TfmXEDialogShowText *viewer = shownRawViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Rohmail"));
    const QString saved = dir.filePath(QStringLiteral("raw.txt"));
    ASSERT_TRUE(viewer->SaveToFile(saved));
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compares bytes, so the viewer must not have changed line ends, the lone carriage return or
    // the control character on the way from the message to the saved file.
    EXPECT_EQ(f.readAll(), raw);
    viewer->resize(700, 400);
    // The picture is for looking at; nothing is compared with it.
    viewer->grab().save(TestShots::path(QStringLiteral("output_rawviewer.png")));
    viewer->close();

    // Reading aloud: one voice in the menu, the shown text read.
    ASSERT_EQ(actions->StickyPMVoice->actions().size(), 1);
    EXPECT_TRUE(actions->StickyPMVoice->actions().first()->isChecked());
    EXPECT_TRUE(actions->cVoiceStart->isEnabled());
    actions->cVoiceStart->trigger();
    ASSERT_EQ(spy->said.size(), 1);
    EXPECT_TRUE(spy->said.first().contains(QStringLiteral("Sehr geehrte Frau Müller"))) << spy->said.first().toStdString();
    // The translation panel's "Sprechen" goes to the window by message 665.
    Platform::sendMessage(window->handle(), Platform::WM_MAINCOMMAND, 665, QStringLiteral("Hallo"));
    EXPECT_EQ(spy->said.last(), QStringLiteral("Hallo"));
    EXPECT_TRUE(actions->speech()->speaking());
    // 666 ends the reading: the engine's stop() reports it, and the speaking state follows.
    Platform::sendMessage(window->handle(), Platform::WM_MAINCOMMAND, 666, 0);
    EXPECT_FALSE(actions->speech()->speaking());

    // The translation panel opens disabled, saying why, without settings.
    actions->cTranslate->trigger();
    TfmXEDialogGoogleTranslate *panel = TfmXEDialogGoogleTranslate::instance();
    EXPECT_TRUE(panel->isVisible());
    // The panel takes over the message's text even though its start button stays disabled.
    EXPECT_FALSE(panel->BtnStart->isEnabled());
    EXPECT_TRUE(panel->RichEdit1->toPlainText().contains(QStringLiteral("Sehr geehrte Frau Müller")));
    window->resize(1200, 800);
    window->grab().save(TestShots::path(QStringLiteral("output_mainwindow.png")));
    // The panel is a shared instance, so it is deleted here and the next test starts without it.
    delete panel;
}

// With a message page in front, printing, the raw mail and reading aloud take that page's message, not
// the one the preview shows behind it; closing the page gives them back to the preview.
TEST_F(OutputActionsTest, AMessagePageInFrontIsWhatIsPrintedShownRawAndRead)
{
    // The two messages share no subject or body text, so each output shows which of them it came
    // from. This one is for the preview.
    const QByteArray behind = "From: Vera <vera@example.org>\r\nTo: Bob <bob@example.org>\r\nSubject: Vorschau Beta\r\n"
                              "Date: Mon, 14 Dec 2026 09:00:00 +0100\r\nMessage-ID: <beta@example.org>\r\nMIME-Version: 1.0\r\n"
                              "Content-Type: text/plain; charset=utf-8\r\n\r\nText hinter der Seite\r\n";
    // This one is for the page. It uses ISO-8859-1 and has an attachment, so the checks below
    // cover decoding and the attachment's name as well. The body literal is split after \xDF
    // because the following "e" would otherwise be read as part of the hex escape.
    const QByteArray page = "From: =?iso-8859-1?q?J=FCrgen?= <j@example.org>\r\nTo: Bob <bob@example.org>\r\n"
                            "Subject: =?utf-8?b?U2VpdGUgQWxwaGEgbcO8bmRldA==?=\r\n"
                            "Date: Mon, 14 Dec 2026 10:00:00 +0100\r\nMessage-ID: <alpha@example.org>\r\nMIME-Version: 1.0\r\n"
                            "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
                            "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                            "Gr\xFC\xDF" "e aus der Seite\r\n--b\r\n"
                            "Content-Type: application/pdf; name=\"plan.pdf\"\r\nContent-Disposition: attachment; filename=\"plan.pdf\"\r\n"
                            "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n--b--\r\n";
    const qint32 behindPos = add(behind);
    const qint32 pagePos = add(page);
    ASSERT_EQ(fill(), 2);
    auto engine = std::make_unique<OutputSpyEngine>(QStringList{QStringLiteral("Deutsch (German)")});
    OutputSpyEngine *spy = engine.get();
    auto *actions = new TOutputActions(window.get(), std::move(engine));
    InstallMessagePages(window.get());
    QAction *print = window->findChild<QAction *>(QStringLiteral("cPrint"));
    QAction *raws = window->findChild<QAction *>(QStringLiteral("cShowRaw"));
    ASSERT_TRUE(print && raws);

    // Only a page open, nothing in the preview: the actions serve the page.
    TfmMainFormEML *eml = ShowMailInPage(window.get(), NodeInbox, itemAt(pagePos));
    ASSERT_NE(eml, nullptr);
    // The page loads its documents through the event loop, so the test waits for them before it
    // looks at the actions or prints.
    ASSERT_TRUE(pumpUntil([eml] { return eml->documentsComplete(); }, 15000)) << "the page's documents to load";
    EXPECT_TRUE(print->isEnabled());
    EXPECT_TRUE(raws->isEnabled());
    EXPECT_TRUE(actions->cVoiceStart->isEnabled());
    // With the page closed and the preview still empty, printing has no message left and must be
    // disabled again.
    CloseAllMessagePages(window.get());
    EXPECT_FALSE(print->isEnabled());

    // Now both places hold a message, the preview's behind the page's. The page is opened anew
    // because the earlier one was closed.
    ASSERT_TRUE(show(itemAt(behindPos)));
    eml = ShowMailInPage(window.get(), NodeInbox, itemAt(pagePos));
    ASSERT_NE(eml, nullptr);
    ASSERT_TRUE(pumpUntil([eml] { return eml->documentsComplete(); }, 15000)) << "the page's documents to load";

    QTemporaryDir dir;
    // The same action as before the page was opened; which message it prints depends on what is in
    // front.
    const QString first = printedToPdf(print, dir.filePath(QStringLiteral("seite.pdf")));
    EXPECT_TRUE(first.contains(QStringLiteral("Seite Alpha mündet"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Grüße aus der Seite"))) << first.toStdString();
    // The attachment is listed by its file name on the printed page.
    EXPECT_TRUE(first.contains(QStringLiteral("< plan.pdf >"))) << first.toStdString();
    // The checks above have shown that the PDF could be read, so the absence of the preview's
    // subject is a real result.
    EXPECT_FALSE(first.contains(QStringLiteral("Vorschau Beta"))) << first.toStdString();

    raws->trigger();
    TfmXEDialogShowText *viewer = shownRawViewer();
    ASSERT_NE(viewer, nullptr);
    const QString saved = dir.filePath(QStringLiteral("raw.txt"));
    ASSERT_TRUE(viewer->SaveToFile(saved));
    viewer->close();
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The source of the whole message is expected, with its part boundaries and the encoded
    // attachment, not the decoded text.
    EXPECT_EQ(f.readAll(), page);

    actions->cVoiceStart->trigger();
    // last() needs at least one entry, so an empty list ends the test here.
    ASSERT_FALSE(spy->said.isEmpty());
    EXPECT_TRUE(spy->said.last().contains(QStringLiteral("Grüße aus der Seite"))) << spy->said.last().toStdString();

    // "Übersetzen" shows the page's text where it can be seen over the page.
    actions->cTranslate->trigger();
    TfmXEDialogGoogleTranslate *panel = TfmXEDialogGoogleTranslate::instance();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->RichEdit1->toPlainText().contains(QStringLiteral("Grüße aus der Seite")));
    delete panel;

    // The page closed: the preview's message again.
    CloseAllMessagePages(window.get());
    // Closing the page is enough to switch back; the test does not call UpdateActions() itself.
    EXPECT_TRUE(print->isEnabled());
    const QString second = printedToPdf(print, dir.filePath(QStringLiteral("vorschau.pdf")));
    EXPECT_TRUE(second.contains(QStringLiteral("Vorschau Beta"))) << second.toStdString();
    EXPECT_FALSE(second.contains(QStringLiteral("Seite Alpha"))) << second.toStdString();
}

// The system's speech engine (and with it the speech service) is made at the first reading, not when
// the actions are installed or a message is shown.
namespace {
// The factory below is a plain function without captures, so what it counts and makes is kept in
// globals for the test to read.
int g_enginesMade = 0;
OutputSpyEngine *g_lastEngine = nullptr;
// Registered as an untyped pointer, so this signature must match the type it is cast back to
// before the call; the compiler cannot check that.
TSpeechEngine *makeSpyEngine(QObject *parent)
{
    ++g_enginesMade;
    g_lastEngine = new OutputSpyEngine(QStringList{QStringLiteral("Deutsch (German)")});
    // The parent now owns the engine and deletes it. g_lastEngine is only a view of it and must
    // not be used after the parent is gone.
    g_lastEngine->setParent(parent);
    return g_lastEngine;
}
} // namespace

TEST_F(OutputActionsTest, SpeechStartsAtTheFirstReadingOnly)
{
    // The factory has to be registered before the actions are asked to read; they are created
    // below without an engine of their own.
    LateParts::add(kSystemSpeechEngineName, reinterpret_cast<void *>(&makeSpyEngine));
    const qint32 pos = add(hostileMail());
    ASSERT_GT(fill(), 0);
    auto *actions = new TOutputActions(window.get());
    ASSERT_TRUE(show(itemAt(pos)));
    actions->UpdateActions();
    EXPECT_EQ(g_enginesMade, 0) << "a speech engine was made before anything was read aloud";
    // Reading has to be offered although no engine has been asked for its voices yet, since
    // otherwise the first reading could not be started.
    EXPECT_TRUE(actions->cVoiceStart->isEnabled());

    actions->cVoiceStart->trigger();
    ASSERT_EQ(g_enginesMade, 1);
    ASSERT_EQ(g_lastEngine->said.size(), 1);
    EXPECT_TRUE(g_lastEngine->said.first().contains(QStringLiteral("Sehr geehrte Frau Müller")));
    // The voice menu can be filled only from an engine, so its entry is checked after the first
    // reading.
    ASSERT_EQ(actions->StickyPMVoice->actions().size(), 1);
    EXPECT_TRUE(actions->StickyPMVoice->actions().first()->isChecked());
    Platform::sendMessage(window->handle(), Platform::WM_MAINCOMMAND, 665, QStringLiteral("Hallo"));
    // The second reading goes to the same engine: the count stays at 1 and the new text is added
    // to its list.
    EXPECT_EQ(g_enginesMade, 1);
    EXPECT_EQ(g_lastEngine->said.last(), QStringLiteral("Hallo"));
}

TEST_F(OutputActionsTest, NoVoicesLeaveTheMenuEmptyAndDisabled)
{
    const qint32 pos = add(hostileMail());
    ASSERT_GT(fill(), 0);
    // An engine is present here but names no voices. Unlike the case where no engine has been made
    // yet, reading must then be disabled even with a message shown.
    auto *actions = new TOutputActions(window.get(), std::make_unique<OutputSpyEngine>(QStringList{}));
    ASSERT_TRUE(show(itemAt(pos)));
    actions->UpdateActions();
    EXPECT_TRUE(actions->StickyPMVoice->actions().isEmpty());
    EXPECT_FALSE(actions->StickyPMVoice->isEnabled());
    EXPECT_FALSE(actions->cVoiceStart->isEnabled());

    // The rule settings' log opens in the raw-text viewer.
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("Filter.log"));
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Regel 1: verschoben\r\n");
    // Closed before the viewer opens the log, so the written line is on the disk and not still in
    // the buffer.
    f.close();
    // This test does not set the hook itself, so it makes sure that one is in place before calling
    // it.
    ASSERT_TRUE(TfmXESettingsRules::ShowTextFile);
    TfmXESettingsRules::ShowTextFile(nullptr, log);
    TfmXEDialogShowText *viewer = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *v = qobject_cast<TfmXEDialogShowText *>(w); v && v->isVisible())
            viewer = v;
    ASSERT_NE(viewer, nullptr);
    // The log viewer's title is the file's path, where the raw mail's is a fixed word.
    EXPECT_EQ(viewer->windowTitle(), log);
    EXPECT_TRUE(viewer->MemoRaw->toPlainText().contains(QStringLiteral("Regel 1: verschoben")));
    viewer->close();
    // These hooks are static and would outlive the window and its actions, so they are cleared for
    // the tests that follow.
    TfmXESettingsRules::ShowTextFile = {};
    TfmXESettingsRules::PrintHtml = {};
}

// "Protokoll" of the modal rule page: before any rule has written the filter log it says so; afterwards
// the log opens in the raw-text viewer, and the viewer takes the user's clicks while the page stays open.
TEST_F(OutputActionsTest, RuleLogIsToldMissingAndItsViewerWorksOverTheModalRulePage)
{
    // Not used directly afterwards; it is created for what it sets up for the rule page, whose
    // button opens the log viewer.
    auto *actions = new TOutputActions(window.get(), std::make_unique<OutputSpyEngine>(QStringList{}));
    Q_UNUSED(actions);
    QStringList told;
    // Collects the text of each question and answers it with OK, so no real dialog waits for a
    // person. It writes to the local list, so it must not stay installed after this test.
    NkDlg::setTestHook([&told](const DialogQuestion &q) {
        told << q.text;
        return DialogAnswer{mrOk, false, {}};
    });
    const QString log = GetMailFilePath(QStringLiteral("Filter.log"));
    // A log left behind would hide the first case, in which the button finds no file.
    QFile::remove(log);
    TfmXESettingsRules page(window.get());
    // The steps run inside the page's event loop, so they only note their results here. The checks
    // follow after exec() has returned.
    bool missingSeen = false, shown = false, exposed = false, wrapped = false, pageStillModal = false;
    // exec() blocks until the page is closed. The timer with no delay lets these steps run as soon
    // as its event loop does.
    QTimer::singleShot(0, &page, [&] {
        page.cProtocol->click();
        // Exactly one question is expected, and the test of the size also guards the access to its
        // first entry.
        missingSeen = told.size() == 1 && told[0].startsWith(QStringLiteral("Es gibt noch kein Filterprotokoll."));
        QFile f(log);
        if (f.open(QIODevice::WriteOnly))
            f.write("15.12.2026 10:00 Regel 1: verschoben\r\n");
        f.close();
        page.cProtocol->click();
        // Searching from the page also shows that the viewer belongs to it. Qt lets the child
        // windows of a modal dialog take input, while unrelated windows are blocked.
        TfmXEDialogShowText *viewer = page.findChild<TfmXEDialogShowText *>();
        // Each early way out closes the page, as exec() would otherwise not return. The flags not
        // yet set stay false and make the checks below fail.
        if (!viewer || !viewer->isVisible())
            return page.reject();
        shown = viewer->MemoRaw->toPlainText().contains(QStringLiteral("Regel 1: verschoben"));
        // A click sent to the native window needs that window on the screen, so its exposure is
        // awaited first.
        exposed = QTest::qWaitForWindowExposed(viewer, scaledMs(5000));
        if (!exposed)
            return page.reject();
        // A click through the window system, which a modal window would hold back.
        QWidget *wrap = viewer->ToolBar->widgetForAction(viewer->aWordWrap);
        if (wrap) {
            const bool before = viewer->aWordWrap->isChecked();
            // The click goes to the viewer's window and not to the button, so the middle of the
            // button is converted to the viewer's coordinates.
            QTest::mouseClick(viewer->windowHandle(), Qt::LeftButton, {}, wrap->mapTo(viewer, wrap->rect().center()));
            // Compared with the state before the click, so it does not matter whether word wrap
            // starts on or off.
            wrapped = viewer->aWordWrap->isChecked() != before;
        }
        // Noted before viewer and page are closed: the click must have worked while the page was
        // still modal, not because it had ended.
        pageStillModal = QApplication::activeModalWidget() == &page;
        viewer->close();
        page.reject();
    });
    page.exec();
    EXPECT_TRUE(missingSeen) << told.join(u'|').toStdString();
    EXPECT_TRUE(shown);
    // Checked before the click's result, so that a window that did not appear is reported as a
    // time-out and not as a click that was ignored.
    ASSERT_TRUE(exposed) << timeoutText(scaledMs(5000), QStringLiteral("the log viewer's window")).toStdString();
    EXPECT_TRUE(wrapped) << "the viewer did not take the click while the rule page was open";
    EXPECT_TRUE(pageStillModal);
    NkDlg::setTestHook({});
    TfmXESettingsRules::ShowTextFile = {};
    TfmXESettingsRules::PrintHtml = {};
}
