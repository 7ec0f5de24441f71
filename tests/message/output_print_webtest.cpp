/*
 * Prints mails, plain text and contact tables into real PDF files and reads the text back with
 * pdftotext. A hook takes the place of the print dialog and turns the printer into a PDF writer,
 * and a second hook collects the error messages. A local server counts connections, which shows
 * whether displaying or printing a mail loads remote content. Both hooks are global, so the helper
 * objects set them on construction and remove them when they go out of scope.
 */
#include "support/WebScript.h"
#include "support/TestTime.h"
#include "message/output/PrintPage.h"
#include "message/output/web/PrintJob.h"
#include "message/render/web/MessageDisplay.h"

#include "MessageFixtures.h"
#include "core/GMimeInclude.h"
#include "core/uToolsCompStyle.h"
#include "store/MailRootFixture.h"
#include "store/MimeDecoder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using Platform::WebView;

namespace {

// Counts every connection made to it; answers nothing useful.
class PrintCountingServer : public QObject
{
public:
    PrintCountingServer()
    {
        // No port is given, so the system picks a free one; base() reads it back.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the loop takes all of them
            // and the count stays right.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                ++connections;
                s->write("HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
                // The socket closes only after the pending answer has been sent.
                s->disconnectFromHost();
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // Goes up only while the event loop runs, so a test has to let events through before it reads
    // the number.
    int connections = 0;

private:
    QTcpServer m_server;
};

QString pdfText(const QString &pdf)
{
    QProcess p;
    // The final "-" makes pdftotext write to standard output instead of a file. The encoding is
    // fixed so that umlauts can be compared. The program must be installed.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    finishProcess(p, {}, 30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Prints to a PDF file instead of asking; records whether a preview was asked for.
struct PdfHook {
    QString file;
    int calls = 0;
    bool preview = false;
    explicit PdfHook(const QString &path) : file(path)
    {
        // The hook keeps a pointer to this object, so the object must stay in place while the hook
        // is set. As there is one hook at a time, two of these objects must not overlap.
        setPrintDialogHook([this](QPrinter *printer, bool wantPreview) {
            ++calls;
            preview = wantPreview;
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(file);
            // True stands for a confirmed dialog, so printing goes on.
            return true;
        });
    }
    ~PdfHook() { setPrintDialogHook({}); }
};

struct ErrorCatcher {
    QStringList errors;
    ErrorCatcher()
    {
        // Every dialog is answered with OK, but only the texts of errors are kept; questions and
        // hints leave the list empty.
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            if (q.type == MsgKind::Error)
                errors << q.text;
            return DialogAnswer{mrOk, false, {}};
        });
    }
    ~ErrorCatcher() { NkDlg::setTestHook({}); }
};

} // namespace

TEST(OutputPrint, HostileMailPrintsThroughTheShownViewWithoutRemoteLoads)
{
    ScopedMailRoot mail;
    PrintCountingServer server;
    const QString b = server.base();
    // Umlauts, markup characters and placeholder names in one subject, sent as a Base64 encoded
    // word in the header below.
    const QString subject = QStringLiteral("Grüße an #To & <Ärger> ##Date");
    // The body asks for remote content in four ways: a style sheet import, a picture, a CSS
    // background and a frame. Each one points to the counting server.
    const QByteArray raw =
        QByteArray("From: Anna Ölmann <anna@example.org>\r\nTo: Bob <bob@example.org>\r\n")
        + "Subject: =?utf-8?B?" + subject.toUtf8().toBase64() + "?=\r\n"
        + "Date: Mon, 14 Dec 2026 10:00:00 +0100\r\nMIME-Version: 1.0\r\n"
          "Content-Type: text/html; charset=utf-8\r\n\r\n"
        + QStringLiteral("<html><head><style>@import url(\"%1/css/i.css\");</style></head><body>"
                         "<p>Körpertext mit Umlauten</p><img src=\"%1/img/a.png\">"
                         "<div style=\"background-image:url('%1/img/bg.png');width:20px;height:20px\"></div>"
                         "<iframe src=\"%1/frame/f.html\"></iframe></body></html>\r\n")
              .arg(b)
              .toUtf8();
    QTabWidget pages;
    auto *text = new WebView;
    auto *html = new WebView;
    // The tab widget becomes the parent of both views and deletes them, which is why they are
    // created with new.
    pages.addTab(text, QStringLiteral("Text"));
    pages.addTab(html, QStringLiteral("Html"));
    pages.resize(800, 600);
    TMessageDisplay display(&pages, text, html);
    display.show(&raw);
    // The print works on the document shown in this view, so the mail must have finished loading
    // first.
    ASSERT_TRUE(html->waitForLoad(scaledMs(30000)));

    GMimeMessage *message = ParseGMimeMessage(raw);
    ASSERT_NE(message, nullptr);
    const QString header = BuildMailPrintHeader(message, {QStringLiteral("a&b.pdf")});
    // The parsed message belongs to the test. It is released once the header has been built as a
    // separate string.
    g_object_unref(message);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("mail.pdf"));
    {
        PdfHook hook(pdf);
        ErrorCatcher errors;
        // The last argument asks for a preview; the hook records it and still writes the PDF.
        ASSERT_TRUE(PrintShownDocument(html, header, true));
        EXPECT_TRUE(hook.preview);
        EXPECT_TRUE(errors.errors.isEmpty()) << errors.errors.join(u'\n').toStdString();
    }
    // The printed page's load, which would have opened them, ended before its picture was printed.
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the server to take what the print opened")));
    // The server has been counting since before the mail was shown, so zero covers the display as
    // well as the print.
    EXPECT_EQ(server.connections, 0);
    const QString printed = pdfText(pdf);
    // The escaped subject appears in the print as it was written, with "#To" and "##Date" still in
    // it.
    EXPECT_TRUE(printed.contains(subject)) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Körpertext mit Umlauten")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Anna Ölmann")));
    EXPECT_TRUE(printed.contains(QStringLiteral("< a&b.pdf >")));
    // The header is taken out of the shown document again.
    EXPECT_FALSE(scriptResult(html, QStringLiteral("document.body.innerText")).toString().contains(QStringLiteral("Betreff")));
}

TEST(OutputPrint, PlainTextPrintsWithUmlautsAndEntities)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("text.pdf"));
    PdfHook hook(pdf);
    ErrorCatcher errors;
    // Without escaping, "<x>" would be taken for a tag and be missing from the print.
    const QString text = QStringLiteral("Zeile eins: Müller & Söhne <x>\r\nZeile zwei ^ ~ ß\r\n");
    ASSERT_TRUE(PrintHtmlText(nullptr, PlainTextToPrintHtml(text), false));
    EXPECT_EQ(hook.calls, 1);
    EXPECT_FALSE(hook.preview);
    const QString printed = pdfText(pdf);
    EXPECT_TRUE(printed.contains(QStringLiteral("Zeile eins: Müller & Söhne <x>"))) << printed.toStdString() << QFile(pdf).size();
    EXPECT_TRUE(printed.contains(QStringLiteral("Zeile zwei")));
    EXPECT_TRUE(printed.contains(QStringLiteral("ß")));
    EXPECT_TRUE(errors.errors.isEmpty());
}

TEST(OutputPrint, ContactsTablePrintsCutNames)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("contacts.pdf"));
    PdfHook hook(pdf);
    const QString name = QStringLiteral("Müller-Lüdenscheidt, Bernhard Alexander Xaver");
    ASSERT_TRUE(PrintContactsTable(nullptr, {QStringLiteral("Name"), QStringLiteral("Adresse"), QStringLiteral("Telefon privat"),
                                            QStringLiteral("Telefon geschäftlich")},
                                   {{name, QStringLiteral("Weg 1"), QStringLiteral("0301"), QStringLiteral("0302")}}, false));
    const QString printed = pdfText(pdf);
    // The first 25 characters are "Müller-Lüdenscheidt, Bern"; the "h" that follows must not be
    // printed.
    EXPECT_TRUE(printed.contains(name.left(25))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(name.left(26)));
    EXPECT_TRUE(printed.contains(QStringLiteral("Telefon geschäftlich")));
}

TEST(OutputPrint, FailuresAreReported)
{
    // A printer that cannot write its file.
    {
        ErrorCatcher errors;
        // The folder does not exist, so the output file cannot be created. The hook still confirms
        // the dialog, so the false result comes from the printing and not from a cancelled dialog.
        PdfHook hook(QStringLiteral("/nonexistent-folder/x/out.pdf"));
        EXPECT_FALSE(PrintHtmlText(nullptr, QStringLiteral("Text"), false));
        ASSERT_EQ(errors.errors.size(), 1);
        EXPECT_TRUE(errors.errors.first().startsWith(QStringLiteral("Der Druck ist fehlgeschlagen.")));
    }
    // A page that does not finish loading in time.
    {
        ErrorCatcher errors;
        QTemporaryDir dir;
        PdfHook hook(dir.filePath(QStringLiteral("late.pdf")));
        // With no time allowed, the page counts as late at once. The value holds for later prints
        // too, so it is set back right after the call. The check in between is an EXPECT, which
        // does not leave the test before that happens.
        setPrintLoadTimeout(0);
        EXPECT_FALSE(PrintHtmlText(nullptr, QStringLiteral("Text"), false));
        setPrintLoadTimeout(30000);
        // The dialog comes only after the page has loaded, so it is not shown for a page that
        // fails.
        EXPECT_EQ(hook.calls, 0);
        ASSERT_EQ(errors.errors.size(), 1);
        EXPECT_TRUE(errors.errors.first().contains(QStringLiteral("nicht rechtzeitig geladen")));
    }
}
