/*
 * Drives a real web engine view through the document functions: loading, reading back, editing,
 * highlighting, link handling and printing. Page work runs asynchronously in the engine, so the
 * tests first wait for the load and then inspect the page through its source or a script result.
 * Time limits pass through a scaling helper. Several tests check what must not happen, such as a
 * network connection or foreign file content in a printout, and some of these pair that check with
 * a positive one to show that the observation itself works.
 */
#include "support/WebScript.h"
#include "support/TestTime.h"
#include "core/web/BrowserDocument.h"
#include "platform/Folders.h"
#include "support/PrivateFolderSecret.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using Platform::WebView;

namespace {

int countOf(const QString &haystack, const QString &needle)
{
    return int(haystack.count(needle));
}

// Lets events run for ms milliseconds or until done() holds.
template <typename Done>
bool pumpUntil(Done done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < scaledMs(ms))
        QTest::qWait(20);
    return done();
}

} // namespace

TEST(BrowserDocument, LoadReadBackAndEdit)
{
    WebView view;
    view.resize(640, 480);
    WBLoadHTML(&view, QStringLiteral("<html><head><title>t</title></head><body background=\"bg.png\">"
                                     "<p id=p>Hallo Welt</p><img id=i src=\"x.png\"></body></html>"));
    ASSERT_TRUE(WBDocumentLoaded(&view));
    const QString source = WBGetDocumentSource(&view);
    EXPECT_TRUE(source.contains(QLatin1String("Hallo Welt"))) << source.toStdString();
    EXPECT_TRUE(GetWrappedHTML(&view).startsWith(QLatin1String("<html>"), Qt::CaseInsensitive));
    // The attribute comes back as written in the markup, not resolved to a full address.
    EXPECT_EQ(GetBodyBackground(&view), QStringLiteral("bg.png"));
    SetBodyBackground(&view, QStringLiteral("other.png"));
    EXPECT_EQ(GetBodyBackground(&view), QStringLiteral("other.png"));
    EXPECT_TRUE(WBSetTitle(&view, QStringLiteral("Neu")));
    EXPECT_EQ(view.snapshot().title, QStringLiteral("Neu"));

    // With the picture selected nothing is inserted; with text selected the markup replaces it.
    view.setEditable(true);
    // selectNode puts the range around the picture element itself, so the selection holds a node
    // and no text. The closing 1 gives the script a plain value to return.
    scriptResult(&view, QStringLiteral("var r = document.createRange(); r.selectNode(document.getElementById('i'));"
                                         "getSelection().removeAllRanges(); getSelection().addRange(r); 1"));
    WBInsertHTMLAtSelection(&view, QStringLiteral("<b>NEU</b>"));
    EXPECT_FALSE(WBGetDocumentSource(&view).contains(QLatin1String("NEU")));
    // Offsets 6 to 10 in "Hallo Welt" cover exactly "Welt", the text that the next insertion
    // replaces.
    scriptResult(&view, QStringLiteral("var r = document.createRange(); var t = document.getElementById('p').firstChild;"
                                         "r.setStart(t, 6); r.setEnd(t, 10);"
                                         "getSelection().removeAllRanges(); getSelection().addRange(r); 1"));
    EXPECT_TRUE(DocumentHasSelection(&view));
    EXPECT_EQ(GetDocumentSelection(&view), QStringLiteral("Welt"));
    WBInsertHTMLAtSelection(&view, QStringLiteral("<b>Leute</b>"));
    WBAppendBodyHTML(&view, QStringLiteral("<p>Ende</p>"));
    const QString edited = WBGetDocumentSource(&view);
    // The closing paragraph tag right after the new markup shows that it went in at the place of
    // the old word, inside the paragraph.
    EXPECT_TRUE(edited.contains(QLatin1String("<b>Leute</b></p>"))) << edited.toStdString();
    // Appended markup becomes the last content of the body, directly before its end tag.
    EXPECT_TRUE(edited.contains(QLatin1String("<p>Ende</p></body>"))) << edited.toStdString();
    EXPECT_FALSE(edited.contains(QLatin1String("Welt")));
}

TEST(BrowserDocument, LargePageGoesThroughAPrivateFile)
{
    // Declared outside the block so that the path is still known once the view is gone.
    QString file;
    {
        WebView view;
        // The body alone has more than 4000 characters, well over this limit, so the page is
        // loaded from a file instead of being handed over inline.
        view.setInlineLimit(1024);
        QString body = QStringLiteral("<p>Gr\u00fc\u00dfe</p>");
        body += QString(4000, QLatin1Char('x'));
        WBLoadHTML(&view, QStringLiteral("<html><body>%1</body></html>").arg(body));
        ASSERT_TRUE(WBDocumentLoaded(&view));
        EXPECT_TRUE(view.url().isLocalFile());
        file = view.url().toLocalFile();
        EXPECT_TRUE(QFileInfo::exists(file));
        // The umlauts must survive being written to the file and read by the engine, which fails
        // if the two sides disagree on the encoding.
        EXPECT_TRUE(WBGetDocumentSource(&view).contains(QStringLiteral("Gr\u00fc\u00dfe")));
    }
    // The view owns its file and removes it on destruction.
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST(BrowserDocument, HighlightMarksEveryHit)
{
    WebView view;
    view.resize(640, 480);
    WBLoadHTML(&view, QStringLiteral("<html><body><p>Rot und rot</p><p>Abendrot und <i>ROT</i></p></body></html>"));
    // Whole words without wbfMatchCase: "Rot", "rot" and "ROT" count, whereas the ending of
    // "Abendrot" does not.
    EXPECT_EQ(WBHighlightText(&view, QStringLiteral("rot"), 1, wbfWholeWord), 3);
    const QString source = WBGetDocumentSource(&view);
    EXPECT_EQ(countOf(source, QStringLiteral("<span style=\"background-color: Yellow; font-weight: bolder;\">")), 3);
    EXPECT_TRUE(source.contains(QStringLiteral("Abendrot")));

    WBLoadHTML(&view, QStringLiteral("<html><body>Rot rot Abendrot</body></html>"));
    // Now case matters and word limits do not: "rot" and the end of "Abendrot" match, "Rot" is
    // skipped. Hence 2, by a different route than above.
    EXPECT_EQ(WBHighlightText(&view, QStringLiteral("rot"), 1, wbfMatchCase), 2);
    // An empty search text marks nothing and returns 0.
    EXPECT_EQ(WBHighlightText(&view, QString(), 1, 0), 0);
}

TEST(BrowserDocument, RemoteLoadsBlockedUnlessAllowed)
{
    QTcpServer server;
    // Without a port argument the system picks a free one; the page below takes it from
    // serverPort.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        // One signal may stand for several waiting connections, so the queue is drained. Closing
        // without a reply is enough, since the test counts connections and needs no content.
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            ++connections;
            socket->close();
            socket->deleteLater();
        }
    });
    const QString page = QStringLiteral("<html><body>Bild <img src=\"http://127.0.0.1:%1/web-bug.gif\">"
                                        "<link rel=stylesheet href=\"http://127.0.0.1:%1/s.css\"></body></html>")
                             .arg(server.serverPort());
    WebView view;
    WBLoadHTML(&view, page);
    ASSERT_TRUE(WBDocumentLoaded(&view));
    // The load waits for the picture and the style it fetches: the listener has taken what came.
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the listener to take what the page opened")));
    // Zero means something only because of the second half: the same page and listener do produce
    // a connection once loading is allowed.
    EXPECT_EQ(connections, 0);

    // The listener does see the page once remote content is allowed for it, and only for it.
    view.loadHtml(page, QUrl(), true);
    EXPECT_TRUE(pumpUntil([&] { return connections > 0; }, 5000));
    view.waitForLoad(scaledMs(30000));
    WBLoadHTML(&view, page);
    EXPECT_FALSE(view.remoteContentAllowed());
}

// A mail that names another file of the program's private folder in a frame (another message's part, a
// hand-over file) does not show it: printed by the engine itself and read back by poppler.
TEST(BrowserDocument, FramesShowNoFileOfThePrivateFolder)
{
    const QString root = Platform::privateTempFolder();
    const PrivateFolderSecret secret;
    ASSERT_TRUE(secret.ok());
    const QString url = secret.url();
    QTemporaryDir out;
    WebView view;
    view.resize(800, 600);
    // The single arg call fills all three %1 places, so the same file is tried through a frame, an
    // object and an embed element. The base address is the private folder itself, with the
    // trailing slash that marks it as a directory, so the page counts as a local one from that
    // folder.
    view.loadHtml(QStringLiteral("<html><body><p>Sichtbarer Text</p><iframe src=\"%1\" width=400 height=200></iframe>"
                                 "<object data=\"%1\" type=\"text/html\" width=400 height=200></object>"
                                 "<embed src=\"%1\" type=\"text/html\" width=400 height=200></body></html>")
                      .arg(url),
                  QUrl::fromLocalFile(root + QLatin1Char('/')), false);
    ASSERT_TRUE(view.waitForLoad(scaledMs(30000)));
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the load's end to be handled")));
    const QString pdf = out.filePath(QStringLiteral("ansicht.pdf"));
    // The spy has to exist before printing starts: printToPdf returns at once and the signal
    // reports the end later.
    QSignalSpy printed(view.page(), &QWebEnginePage::pdfPrintingFinished);
    view.page()->printToPdf(pdf);
    ASSERT_TRUE(printed.wait(scaledMs(30000))) << "the engine did not print";
    QProcess p;
    // The dash sends the extracted text to standard output, where it is read after the process
    // ends.
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(scaledMs(30000)));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Finding the visible paragraph shows that printing and text extraction worked. Without it, an
    // empty PDF would pass the next check as well.
    EXPECT_TRUE(text.contains(QStringLiteral("Sichtbarer Text"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("GEHEIM"))) << text.toStdString();
}

TEST(BrowserDocument, LinksLeaveOnlyForWebAndMail)
{
    QList<QUrl> opened;
    // The opener is set for the whole process and refers to the local list, so it must be taken
    // out again before this test returns. Nothing is really opened; the addresses are just
    // collected.
    Platform::setExternalUrlOpener([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    EXPECT_TRUE(OpenLinkExternally(QStringLiteral("https://example.org/a"), true));
    EXPECT_TRUE(OpenLinkExternally(QStringLiteral("mailto:a@b.de"), true));
    EXPECT_FALSE(OpenLinkExternally(QStringLiteral("https://example.org/a"), false)); // inner frame
    EXPECT_FALSE(OpenLinkExternally(QStringLiteral("file:///etc/passwd"), true));
    EXPECT_FALSE(OpenLinkExternally(QStringLiteral("smb://host/share"), true));
    EXPECT_FALSE(OpenLinkExternally(QStringLiteral("relative/path"), true));
    // Just the two accepted calls reached the opener. The refused ones returned false without
    // passing anything on.
    EXPECT_EQ(opened.size(), 2);

    // A view without a handler of its own keeps the document and hands web links out.
    WebView view;
    EXPECT_TRUE(view.handleLinkClick(QUrl(QStringLiteral("http://example.org/")), true));
    // True means that the click is dealt with and the view stays on its document, not that
    // something was opened. The count of 3 shows that of these two clicks the web link alone was
    // handed out.
    EXPECT_TRUE(view.handleLinkClick(QUrl(QStringLiteral("file:///etc/passwd")), true));
    EXPECT_EQ(opened.size(), 3);
    Platform::setExternalUrlOpener({});

    int calls = 0;
    TEventObject event([&](TEventObject *sender) { calls += sender ? 1 : 0; });
    EXPECT_TRUE(event.Invoke(0));
    // Id 0 runs the handler and any call counts only with a sender that is not null. Id 1 is
    // refused and leaves the count at 1.
    EXPECT_FALSE(event.Invoke(1));
    EXPECT_EQ(calls, 1);
}

// "Quelltext anzeigen" opens a window of its own whose caption says what it shows.
TEST(BrowserDocument, SourceWindowHasACaption)
{
    WebView view;
    view.resize(400, 300);
    view.loadHtml(QStringLiteral("<html><body><p>Quelle</p></body></html>"), QUrl(), false);
    ASSERT_TRUE(view.waitForLoad(scaledMs(30000)));
    view.viewSource();
    QWidget *source = nullptr;
    const bool opened = waitScaled(
        [&] {
            // The new window is not returned by viewSource, so it is looked for among the
            // top-level widgets: a visible web view other than the one under test. The search
            // repeats until it appears or time runs out.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<QWebEngineView *>(w) && w != &view && w->isVisible())
                    source = w;
            return source != nullptr;
        },
        30000, QStringLiteral("the source window"));
    ASSERT_TRUE(opened);
    EXPECT_EQ(source->windowTitle(), QStringLiteral("Quelltext"));
    source->close();
}

// A format command that reaches the page before the click that puts the caret into it (the click goes
// by the engine's input path, the command by a script) is carried out once the caret is there, once.
TEST(BrowserDocument, ACommandAheadOfTheCaretWaitsForIt)
{
    WebView view(nullptr, WebView::Mode::Edit);
    view.resize(400, 300);
    view.show();
    view.loadHtml(QStringLiteral("<html><body><p id=p>Hallo</p></body></html>"), QUrl(), false);
    ASSERT_TRUE(view.waitForLoad(scaledMs(30000)));
    ASSERT_TRUE(view.focusProxy());
    // Clearing the selection leaves the page without a caret, the state in which the command below
    // has to wait.
    ASSERT_EQ(scriptResult(&view, QStringLiteral("getSelection().removeAllRanges(); getSelection().rangeCount")).toInt(), 0);
    view.execCommand(QStringLiteral("insertText"), QStringLiteral("X"));
    // Scripts run in the order they were sent: this caret comes after the command's first try.
    view.runScript(QStringLiteral("var t = document.getElementById('p').firstChild; getSelection().collapse(t, t.length);"));
    const auto text = [&] { return scriptResult(&view, QStringLiteral("document.body.textContent")).toString(); };
    ASSERT_TRUE(waitScaled([&] { return text() == QStringLiteral("HalloX"); }, 10000, QStringLiteral("the command's text")))
        << text().toStdString();
    // A second command finds the caret at once; its text follows the first's, which came once.
    view.execCommand(QStringLiteral("insertText"), QStringLiteral("Y"));
    // Waits just for the final Y and leaves the exact comparison to the next line. If the first
    // command were carried out again in the meantime, the text would read "HalloXXY" and fail
    // there.
    ASSERT_TRUE(waitScaled([&] { return text().endsWith(QLatin1Char('Y')); }, 10000, QStringLiteral("the second command's text")));
    EXPECT_EQ(text(), QStringLiteral("HalloXY"));
}
