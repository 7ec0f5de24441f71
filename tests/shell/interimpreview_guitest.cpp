// The light interim view that stands in for the browser preview after the start: it shows the selected
// message's header and text before any browser part exists, and loads nothing but the message's own
// inline pictures (no network, no other local file).
#include "support/TestTime.h"
#include "InterimFixture.h"

#include "core/FolderTree.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "shell/list/MailListPane.h"
#include "shell/preview/InterimPreview.h"
#include "shell/tree/FolderTreePane.h"
#include "shell/frame/PaneHosts.h"
#include "store/MailFolder.h"
#include "store/MailList.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTreeView>
#include <QTest>

namespace {

QByteArray pngBytes(QColor colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray plainMail()
{
    return "From: Anna Beispiel <anna@example.org>\r\n"
           "To: ich@example.org\r\n"
           "Cc: Bernd <bernd@example.org>\r\n"
           "Subject: Quartalsbericht\r\n"
           "Date: Mon, 02 Mar 2026 10:15:00 +0100\r\n"
           "Message-ID: <plain@example.org>\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
           "--b1\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
           "Hallo, anbei der Bericht f\xC3\xBCr das erste Quartal.\r\n"
           "--b1\r\nContent-Type: application/pdf; name=\"bericht.pdf\"\r\n"
           "Content-Disposition: attachment; filename=\"bericht.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
           "JVBERi0xLjQK\r\n"
           "--b1--\r\n";
}

// An HTML mail naming a server on loopback, a style sheet there, a local file outside the message and
// an inline picture of its own.
QByteArray htmlMail(quint16 port, const QString &outsideFile)
{
    const QByteArray server = "http://127.0.0.1:" + QByteArray::number(port);
    const QByteArray html = "<html><head><link rel=\"stylesheet\" href=\"" + server + "/style.css\"></head>"
                            "<body background=\"" + server + "/back.png\"><p>Guten Tag, hier der <b>Newsletter</b>.</p>"
                            "<img src=\"" + server + "/pixel.png\"><img src=\"" + QUrl::fromLocalFile(outsideFile).toEncoded()
                          + "\"><img src=\"cid:bild1@example.org\"></body></html>";
    return "From: Versand <news@example.org>\r\n"
           "To: ich@example.org\r\n"
           "Subject: Newsletter\r\n"
           "Date: Tue, 03 Mar 2026 09:00:00 +0100\r\n"
           "Message-ID: <html@example.org>\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/related; boundary=\"r1\"\r\n\r\n"
           "--r1\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
         + html + "\r\n"
           "--r1\r\nContent-Type: image/png; name=\"bild1.png\"\r\nContent-ID: <bild1@example.org>\r\n"
           "Content-Disposition: inline; filename=\"bild1.png\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
         + pngBytes(Qt::red).toBase64() + "\r\n--r1--\r\n";
}

// The picture the document holds for a name, as it lays it out.
QImage pictureOf(QTextDocument *doc, const QUrl &name)
{
    const QVariant r = doc->resource(QTextDocument::ImageResource, name);
    return r.typeId() == QMetaType::QImage ? qvariant_cast<QImage>(r) : QImage::fromData(r.toByteArray());
}

// Every picture the document names, with the colour it shows (none for a refused one).
QList<QPair<QString, QColor>> pictures(QTextDocument *doc)
{
    QList<QPair<QString, QColor>> out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat()) {
                const QString name = f.toImageFormat().name();
                const QImage image = pictureOf(doc, QUrl(name));
                out << qMakePair(name, image.width() > 1 ? image.pixelColor(0, 0) : QColor());
            }
        }
    return out;
}

class InterimPreviewView : public InterimWindowFixture
{
protected:
    void SetUp() override
    {
        InterimWindowFixture::SetUp();
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, [this] { ++connections; });
        ASSERT_TRUE(outside.isValid());
        outsideFile = outside.filePath(QStringLiteral("secret.png"));
        QFile f(outsideFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pngBytes(Qt::blue));
        f.close();
        openWithTwo(plainMail(), htmlMail(server.serverPort(), outsideFile));
    }

    QTcpServer server;
    int connections = 0;
    QTemporaryDir outside;
    QString outsideFile;
    const qint32 &plainPos = first;
    const qint32 &htmlPos = second;
};

} // namespace

TEST_F(InterimPreviewView, ShowsTheSelectedMessageWithItsHeaderBeforeTheBrowserParts)
{
    ASSERT_EQ(w->Preview, nullptr);
    select(plainPos);
    ASSERT_TRUE(interim->isVisible());
    EXPECT_EQ(interim->geometry(), w->PnlPreview->rect());
    EXPECT_EQ(interim->fromLabel()->text(), QStringLiteral("Anna Beispiel <anna@example.org>"));
    EXPECT_EQ(interim->subjectLabel()->text(), QStringLiteral("Quartalsbericht"));
    const QString line = interim->recipientsLabel()->text();
    EXPECT_TRUE(line.startsWith(QStringLiteral("Empfänger: ich@example.org"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("Datum: "))) << line.toStdString();
    auto *cc = interim->findChild<QLabel *>(QStringLiteral("InterimCc"));
    ASSERT_TRUE(cc);
    EXPECT_EQ(cc->text(), QStringLiteral("Kopie: Bernd <bernd@example.org>"));
    EXPECT_TRUE(interim->attachmentsLabel()->isVisible());
    EXPECT_EQ(interim->attachmentsLabel()->text(), QStringLiteral("bericht.pdf"));
    EXPECT_TRUE(interim->textView()->toPlainText().contains(QStringLiteral("anbei der Bericht für das erste Quartal")))
        << interim->textView()->toPlainText().toStdString();

    // The next message replaces it whole; no selection empties the view.
    select(htmlPos);
    EXPECT_EQ(interim->subjectLabel()->text(), QStringLiteral("Newsletter"));
    EXPECT_FALSE(interim->attachmentsLabel()->isVisible());
    EXPECT_FALSE(interim->textView()->toPlainText().contains(QStringLiteral("Quartal")));
    w->treePane()->selectNode(NodeSent);
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the folder change to be handled")));
    EXPECT_EQ(interim->currentItem(), nullptr);
    EXPECT_TRUE(interim->textView()->toPlainText().isEmpty());
    EXPECT_FALSE(interim->header()->isVisible());
}

TEST_F(InterimPreviewView, LoadsNothingButTheMessagesOwnPictures)
{
    select(htmlPos);
    EXPECT_TRUE(interim->textView()->toPlainText().contains(QStringLiteral("Guten Tag, hier der Newsletter")));
    // Painted as a user sees it: the layout asks for every picture.
    interim->grab();
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the server to take what the painting opened")));
    EXPECT_EQ(connections, 0);
    const auto found = pictures(interim->textView()->document());
    ASSERT_EQ(found.size(), 3) << interim->textView()->toHtml().toStdString();
    int loaded = 0;
    for (const auto &[name, colour] : found) {
        // The inline part (red), written into the message's own folder, and nothing else.
        const bool own = !name.startsWith(QLatin1String("http")) && !name.contains(QLatin1String("secret.png"));
        EXPECT_EQ(colour, own ? QColor(Qt::red) : QColor()) << name.toStdString();
        loaded += colour.isValid();
    }
    EXPECT_EQ(loaded, 1);
    // Asked directly, the document refuses the other file (blue) as well as a style sheet.
    QTextDocument *doc = interim->textView()->document();
    EXPECT_LE(pictureOf(doc, QUrl::fromLocalFile(outsideFile)).width(), 1);
    EXPECT_FALSE(doc->resource(QTextDocument::StyleSheetResource,
                               QUrl(QStringLiteral("http://127.0.0.1:%1/style.css").arg(server.serverPort()))).isValid());
    EXPECT_EQ(connections, 0);
}

TEST_F(InterimPreviewView, LinksDoNotOpenAndTheListIsFollowedUntilItGoes)
{
    select(plainPos);
    EXPECT_FALSE(interim->textView()->textInteractionFlags() & Qt::LinksAccessibleByMouse);
    // While the browser preview catches up, a step still shows at once here.
    interim->beginHandOver(60000);
    select(htmlPos);
    EXPECT_EQ(interim->subjectLabel()->text(), QStringLiteral("Newsletter"));
    interim->dismiss();
    // At once: gone with the loop's next turn (its deferred deletes), not after a timer.
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the dismissed interim view to go")));
    EXPECT_TRUE(interim.isNull());
    EXPECT_EQ(InterimPreviewOf(w.get()), nullptr);
}

// Encoded words labelled Latin-1 that hold Windows-1252 bytes (a dash, low and high quotes), folded over
// two lines: the list and the header show the characters, as the body with that label does.
class InterimLatinOneWords : public InterimWindowFixture
{
};

TEST_F(InterimLatinOneWords, ListAndHeaderShowWindowsPunctuation)
{
    const QByteArray mail = "From: =?ISO-8859-1?Q?J=FCrgen_=96_Pr=FCfer?= <j@example.org>\r\n"
                            "To: ich@example.org\r\n"
                            "Subject: =?ISO-8859-1?Q?Gedankenstrich_=96_Pr=FCfung?=\r\n"
                            " =?iso-8859-1?q?_=84gut=93?=\r\n"
                            "Date: Mon, 02 Mar 2026 10:15:00 +0100\r\n"
                            "MIME-Version: 1.0\r\n"
                            "Content-Type: text/plain; charset=iso-8859-1\r\n\r\n"
                            "Hallo\r\n";
    openWithTwo(mail, plainMail());
    ASSERT_FALSE(HasFatalFailure());
    const QString subject = QStringLiteral("Gedankenstrich \u2013 Pr\u00fcfung \u201egut\u201c");
    const QString name = QStringLiteral("J\u00fcrgen \u2013 Pr\u00fcfer");

    int row = -1;
    QStringList rowTexts;
    for (int r = 0; r < MailList->count(); ++r)
        if (MailList->item(r)->Position == first)
            row = r;
    ASSERT_GE(row, 0);
    for (int c = 0; c < MailList->model().columnCount(); ++c)
        rowTexts << MailList->model().text(row, c);
    EXPECT_TRUE(rowTexts.contains(subject)) << rowTexts.join(u'|').toStdString();
    EXPECT_TRUE(rowTexts.join(u'|').contains(name)) << rowTexts.join(u'|').toStdString();

    QTreeView *view = w->listPane()->view();
    const QRect at = view->visualRect(w->listPane()->proxy()->mapFromSource(MailList->model().index(row, 0)));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at.center());
    ASSERT_TRUE(waitScaled([&] { return interim->subjectLabel()->text() == subject; }, 5000))
        << interim->subjectLabel()->text().toStdString();
    EXPECT_EQ(interim->fromLabel()->text(), name + QStringLiteral(" <j@example.org>"));
}
