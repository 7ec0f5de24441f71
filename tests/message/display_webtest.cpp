#include "support/WebScript.h"
#include "support/TestTime.h"
#include "message/render/web/MessageDisplay.h"

#include "MessageFixtures.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/web/BrowserDocument.h"
#include "message/render/DisplayGuards.h"
#include "platform/Folders.h"

#include "store/MailRootFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace fixtures;
using Platform::WebView;

namespace {

// An HTTP server on loopback that counts the requests it gets, by path, and answers each with a picture.
class CountingServer : public QObject
{
public:
    CountingServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_buffer[s] += s->readAll();
                    const QByteArray &b = m_buffer[s];
                    const qsizetype end = b.indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QList<QByteArray> line = b.left(b.indexOf("\r\n")).split(' ');
                    paths.append(line.size() > 1 ? QString::fromLatin1(line.at(1)) : QString());
                    const QByteArray body = tinyPng();
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: "
                             + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    s->disconnectFromHost();
                    m_buffer.remove(s);
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    QStringList paths;

private:
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffer;
};

template <typename Done>
bool pumpUntil(Done done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < scaledMs(ms))
        QTest::qWait(20);
    return done();
}

// A sign that a page has done what its load set going: the load has ended (the load event waits for the
// pictures, styles and frames the page asks for, and a request let through is answered by the server of
// this thread before that), the page has answered twice since (a message page runs no timers of its
// own to mark a later moment), and the event loop has turned after each answer to take a connection
// opened meanwhile. What comes later still (a refresh) meets the next message's look at the server.
bool settled(WebView *v)
{
    if (!v->waitForLoad(scaledMs(30000))) {
        ADD_FAILURE() << "the page's load did not end";
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        bool ok = false;
        v->runScriptAndWait(QStringLiteral("true"), scaledMs(15000), &ok);
        if (!ok) {
            ADD_FAILURE() << "the page did not answer after its load";
            return false;
        }
        if (!waitEventLoopIdle(5000, QStringLiteral("the event loop to take what came meanwhile")))
            return false;
    }
    return true;
}

QByteArray htmlMessage(const QString &body)
{
    return head("text/html; charset=utf-8") + "\r\n" + body.toUtf8() + "\r\n";
}

struct Views {
    QTabWidget pages;
    WebView *text = new WebView;
    WebView *html = new WebView;
    TAttachmentListView list;
    TMessageDisplay display{&pages, text, html, &list};
    Views()
    {
        pages.addTab(text, QStringLiteral("Text"));
        pages.addTab(html, QStringLiteral("Html"));
        pages.resize(800, 600);
    }
    bool show(const QByteArray &raw)
    {
        display.show(&raw);
        return html->waitForLoad(scaledMs(30000)) && text->waitForLoad(scaledMs(30000));
    }
    QString bodyText(WebView *v) { return scriptResult(v, QStringLiteral("document.body ? document.body.innerText : ''")).toString(); }
    int loadedImages(WebView *v)
    {
        return scriptResult(v, QStringLiteral("Array.prototype.filter.call(document.images, function (i) {"
                                                  " return i.complete && i.naturalWidth > 0; }).length"))
            .toInt();
    }
};

} // namespace

TEST(MessageDisplay, HostileMessagesReachNoServerUntilAllowed)
{
    ScopedMailRoot mail; // the display reads its lists from the mail folder
    CountingServer server;
    const QString b = server.base();
    // A picture outside the private temp folder that a file: reference tries to read.
    QImage outside(8, 8, QImage::Format_RGB32);
    outside.fill(Qt::red);
    const QString outsideFile = QDir::homePath() + QStringLiteral("/aussen.png");
    ASSERT_TRUE(outside.save(outsideFile));

    const QList<QPair<const char *, QString>> hostile = {
        {"img", QStringLiteral("<img src=\"%1/img/a.png\">")},
        {"css import", QStringLiteral("<style>@import url(\"%1/css/import.css\");</style>")},
        {"css url", QStringLiteral("<div style=\"background-image:url('%1/img/bg.png');width:20px;height:20px\"></div>")},
        {"iframe", QStringLiteral("<iframe src=\"%1/frame/f.html\"></iframe>")},
        {"meta refresh", QStringLiteral("<meta http-equiv=\"refresh\" content=\"0;url=%1/nav/refresh\">")},
        {"video", QStringLiteral("<video src=\"%1/media/v.mp4\" autoplay poster=\"%1/img/poster.png\"></video>")},
        {"background", QStringLiteral("<table background=\"%1/img/table.png\"><tr><td>x</td></tr></table>")},
        {"srcset", QStringLiteral("<img srcset=\"%1/img/s1.png 1x, %1/img/s2.png 2x\">")},
        {"svg", QStringLiteral("<img src=\"%1/img/pic.svg\">")},
        {"object", QStringLiteral("<object data=\"%1/object/o.swf\"></object><embed src=\"%1/object/e.swf\">")},
        {"form", QStringLiteral("<form action=\"%1/form/post\" method=post><input name=a value=b></form>")},
        {"link stylesheet", QStringLiteral("<link rel=stylesheet href=\"%1/css/link.css\">")},
        {"web bug", QStringLiteral("<img src=\"%1/track?id=5\" width=1 height=1>")},
        {"file outside", QStringLiteral("<img id=f src=\"file://%2\">")},
    };
    auto fill = [&](QString pattern) {
        return pattern.replace(QStringLiteral("%1"), b).replace(QStringLiteral("%2"), outsideFile);
    };
    Views v;
    for (const auto &h : hostile) {
        const QString body = QStringLiteral("<html><head></head><body><p>Inhalt</p>") + fill(h.second)
            + QStringLiteral("</body></html>");
        ASSERT_TRUE(v.show(htmlMessage(body))) << h.first;
        ASSERT_TRUE(settled(v.html)) << h.first;
        EXPECT_TRUE(server.paths.isEmpty()) << h.first << ": " << server.paths.join(u' ').toStdString();
        EXPECT_EQ(v.bodyText(v.html).trimmed().left(6), QStringLiteral("Inhalt")) << h.first; // still the message
        EXPECT_EQ(v.loadedImages(v.html), 0) << h.first;
    }

    // Allowed for one message: its pictures come, nothing else, and no web bug.
    QString all = QStringLiteral("<html><head></head><body><p>Inhalt</p>");
    for (const auto &h : hostile)
        all += fill(h.second);
    all += QStringLiteral("</body></html>");
    // "WebBugs (Wanzen) sperren" blocks them, also with the notice about them turned off.
    States.WebBugBlock = true;
    States.WebBugInfo = false;
    ASSERT_TRUE(v.show(htmlMessage(all)));
    ASSERT_TRUE(settled(v.html));
    EXPECT_TRUE(server.paths.isEmpty()) << server.paths.join(u' ').toStdString();
    v.display.allowRemoteImages(QStringLiteral("anna@example.org"));
    ASSERT_TRUE(v.html->waitForLoad(scaledMs(30000)));
    EXPECT_TRUE(pumpUntil([&] { return server.paths.contains(QStringLiteral("/img/a.png")); }, 5000));
    ASSERT_TRUE(settled(v.html));
    EXPECT_FALSE(server.paths.isEmpty());
    for (const QString &path : std::as_const(server.paths))
        EXPECT_TRUE(path.startsWith(QStringLiteral("/img/"))) << path.toStdString();
    EXPECT_FALSE(server.paths.contains(QStringLiteral("/track?id=5")));
    EXPECT_GE(v.html->blockedRemoteRequests(), 1);

    // Without the blocking the person's allowing loads the counter too, whatever the notice says.
    States.WebBugBlock = false;
    States.WebBugInfo = true;
    server.paths.clear();
    ASSERT_TRUE(v.show(htmlMessage(all)));
    v.display.allowRemoteImages(QStringLiteral("anna@example.org"));
    ASSERT_TRUE(v.html->waitForLoad(scaledMs(30000)));
    EXPECT_TRUE(pumpUntil([&] { return server.paths.contains(QStringLiteral("/track?id=5")); }, 5000))
        << server.paths.join(u' ').toStdString();
    States.WebBugBlock = true;

    // The next message is blocked again (the page before may still be finishing its own loads).
    server.paths.clear();
    ASSERT_TRUE(v.show(htmlMessage(QStringLiteral("<img src=\"%1/img/next.png\">").arg(b))));
    ASSERT_TRUE(settled(v.html));
    EXPECT_FALSE(server.paths.contains(QStringLiteral("/img/next.png"))) << server.paths.join(u' ').toStdString();
}

TEST(MessageDisplay, InlinePicturesAndTextsInTheirCharsets)
{
    ScopedMailRoot mail; // the display reads its lists from the mail folder
    Views v;
    const QByteArray raw = multipart(
        "mixed",
        {part("Content-Type: text/plain; charset=iso-8859-5\r\nContent-Transfer-Encoding: 8bit\r\n", cyrillicIso88595() + "\r\n"),
         part("Content-Type: text/html; charset=iso-8859-5\r\nContent-Transfer-Encoding: 8bit\r\n",
              "<html><head><meta charset=\"iso-8859-5\"></head><body><p>" + cyrillicIso88595()
                  + "</p><img id=bild src=\"cid:bild@x\"></body></html>\r\n"),
         base64Part("Content-Type: image/png; name=\"bild.png\"\r\nContent-ID: <bild@x>\r\nContent-Disposition: inline\r\n", tinyPng()),
         base64Part("Content-Type: image/png\r\nContent-Disposition: attachment; filename=\"foto.png\"\r\n", tinyPng()),
         base64Part("Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"..%2F..%2Fx\"\r\n", "x")});
    ASSERT_TRUE(v.show(raw));
    EXPECT_TRUE(v.display.textShown() && v.display.htmlShown());
    EXPECT_EQ(v.pages.property("tag").toInt(), 1);
    EXPECT_EQ(v.pages.currentIndex(), 1);
    EXPECT_TRUE(v.bodyText(v.text).contains(cyrillicText())) << v.bodyText(v.text).toStdString();
    EXPECT_TRUE(v.bodyText(v.html).contains(cyrillicText())) << v.bodyText(v.html).toStdString();
    // The inline picture and the picture attachment's table show from the private temp folder.
    EXPECT_TRUE(pumpUntil([&] { return v.loadedImages(v.html) == 2; }, 3000)) << v.loadedImages(v.html);
    EXPECT_EQ(v.loadedImages(v.text), 1);
    ASSERT_EQ(v.list.count(), 2);
    EXPECT_EQ(v.list.item(0)->text(), QStringLiteral("foto.png"));
    EXPECT_EQ(v.list.item(1)->text(), QStringLiteral("x"));
    EXPECT_TRUE(Platform::isInsideFolder(v.list.storedFile(v.list.item(1)), Platform::privateTempFolder()));

    // Pictures switched off: none loads, though the files are there.
    States.HTMLImage = false;
    ASSERT_TRUE(v.show(raw));
    ASSERT_TRUE(settled(v.html));
    ASSERT_TRUE(settled(v.text));
    EXPECT_EQ(v.loadedImages(v.html), 0);
    EXPECT_EQ(v.loadedImages(v.text), 0);
    States.HTMLImage = true;

    // A plain-text message after it: the HTML page does not keep the previous message.
    ASSERT_TRUE(v.show(head("text/plain; charset=utf-8") + "\r\nnur Text\r\n"));
    EXPECT_EQ(v.pages.property("tag").toInt(), 0);
    EXPECT_EQ(v.pages.currentIndex(), 0);
    EXPECT_FALSE(v.bodyText(v.html).contains(cyrillicText()));
    EXPECT_EQ(v.list.count(), 0);
}

TEST(MessageDisplay, QuickSelectionsNeverMix)
{
    ScopedMailRoot mail; // the display reads its lists from the mail folder
    Views v;
    const QByteArray first = htmlMessage(QStringLiteral("<p>ERSTE</p>") + QString(20000, u'a'));
    const QByteArray second = htmlMessage(QStringLiteral("<p>ZWEITE</p>"));
    v.display.show(&first);
    v.display.show(&second);
    ASSERT_TRUE(waitScaled([&] { return v.bodyText(v.html).contains(QStringLiteral("ZWEITE")); }, 30000,
                           QStringLiteral("the second message on the page")));
    ASSERT_TRUE(settled(v.html));
    const QString text = v.bodyText(v.html);
    EXPECT_TRUE(text.contains(QStringLiteral("ZWEITE")));
    EXPECT_FALSE(text.contains(QStringLiteral("ERSTE")));
}

TEST(MessageDisplay, WebBugsAreReplacedByThePlaceholder)
{
    ScopedMailRoot mail; // the display reads its lists from the mail folder
    InitGlobalState();
    States.WebBugBlock = true;
    States.WebBugInfo = false;
    Views v;
    ASSERT_TRUE(v.show(htmlMessage(QStringLiteral("<img src=\"http://t.example/track?id=5\"><img src=\"http://t.example/a.gif\">"
                                                  "<img src=\"http://t.example/open.php\">"))));
    EXPECT_TRUE(ReplaceWebBugImages(v.html));
    const QStringList sources = scriptResult(v.html, QStringLiteral(
        "Array.prototype.map.call(document.images, function (i) { return i.getAttribute('src') + '|' + i.alt + '|' + i.width; })"))
                                    .toStringList();
    ASSERT_EQ(sources.size(), 3);
    EXPECT_TRUE(sources.at(0).contains(QStringLiteral("webbug3.jpg|Hier befindet sich das Z\u00e4hlpixel (WebBug)|48")))
        << sources.at(0).toStdString();
    EXPECT_EQ(sources.at(1).section(u'|', 0, 0), QStringLiteral("http://t.example/a.gif"));
    EXPECT_TRUE(sources.at(2).contains(QStringLiteral("webbug3(1).jpg")));
    EXPECT_TRUE(pumpUntil([&] { return v.loadedImages(v.html) == 2; }, 3000));
    States.WebBugBlock = false;
    ASSERT_TRUE(v.show(htmlMessage(QStringLiteral("<img src=\"http://t.example/track?id=5\">"))));
    EXPECT_FALSE(ReplaceWebBugImages(v.html));
}
