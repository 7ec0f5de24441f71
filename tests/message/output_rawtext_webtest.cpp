/*
 * Drives the raw-text viewer and the helpers behind it: opening, editing, saving and clearing a
 * text, following links, checking blacklists and downloading a text. The viewer deletes itself
 * after closing, once the event loop handles deferred deletes, so a pointer to it must not be used
 * later than that. Downloads and blacklist checks report by signal, which is why those tests
 * connect a spy first and then wait. The servers for the downloads run in the test's own thread
 * and answer only while such a wait runs the event loop.
 */
#include "message/output/RawText.h"
#include "message/output/web/TfmXEDialogShowText.h"

#include "core/uToolsCompStyle.h"
#include "platform/web/WebView.h"
#include "store/MailRootFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

namespace {

QByteArray readAllOf(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives a marker text, so it is not confused with an empty file.
    // The clear test depends on that difference.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // An ASSERT needs a function without a return value. When it fails it leaves only this helper,
    // and the calling test runs on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(OutputRawText, SaveWritesTheRecordBytesWhileUnedited)
{
    QTemporaryDir dir;
    // A record with a NUL, a bare CR, a lone LF and 8-bit bytes that are no UTF-8.
    const QByteArray raw("From: a@example.org\r\nSubject: x\r\n\r\nA\0B\rC\nD \xe4\xf6\xfc\r\n", 49);
    ASSERT_EQ(raw.size(), 49);
    auto *w = ShowTextStream(nullptr, QStringLiteral("Rohmail"), raw);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Rohmail"));
    // The three 8-bit bytes are no valid UTF-8 and are shown as single-byte characters.
    EXPECT_TRUE(w->MemoRaw->toPlainText().contains(QStringLiteral("D äöü")));
    const QString saved = dir.filePath(QStringLiteral("raw.txt"));
    ASSERT_TRUE(w->SaveToFile(saved));
    // The text edit turns the different line ends into paragraphs, so the exact bytes cannot be
    // won back from the shown text. They have to come from the record that was passed in.
    EXPECT_EQ(readAllOf(saved), raw);
    // Edited, the text as shown is written.
    w->MemoRaw->moveCursor(QTextCursor::End);
    // Typing at the end marks the document as modified, and from then on saving takes the shown
    // text instead of the record.
    w->MemoRaw->insertPlainText(QStringLiteral("neu"));
    ASSERT_TRUE(w->isModified());
    ASSERT_TRUE(w->SaveToFile(saved));
    EXPECT_TRUE(readAllOf(saved).endsWith("neu"));
    EXPECT_NE(readAllOf(saved), raw);
    w->close();
}

TEST(OutputRawText, ClearEmptiesOnlyClearableFiles)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("x.log"));
    struct Case {
        const char *name;
        bool readOnly;
        bool clearable;
        bool withFile;
        bool cleared;
    };
    // Clearing needs three things: an editable viewer, the clearable mark and a file name. The
    // first row has all of them, and each of the others lacks exactly one.
    const Case cases[] = {
        {"editable and clearable", false, true, true, true},
        {"not marked clearable", false, false, true, false},
        {"read-only", true, true, true, false},
        {"no file name", false, true, false, false},
    };
    for (const Case &c : cases) {
        // Written anew in each round, since the round before may have emptied it.
        writeFile(log, "Inhalt\r\n");
        auto *w = ShowText(nullptr, QStringLiteral("Log"), QStringLiteral("Inhalt"), c.readOnly,
                           c.withFile ? log : QString(), c.clearable);
        EXPECT_EQ(w->aClear->isVisible(), c.cleared) << c.name;
        // ClearText has to refuse by itself and not rely on the action being hidden. A refusal
        // leaves the file as it was.
        EXPECT_EQ(w->ClearText(), c.cleared) << c.name;
        EXPECT_EQ(readAllOf(log), c.cleared ? QByteArray() : QByteArray("Inhalt\r\n")) << c.name;
        // After a successful clear the viewer is not touched again; only the ones that refused are
        // closed here.
        if (!c.cleared)
            w->close();
    }
    // A missing file opens no viewer, so callers have to expect a null pointer.
    EXPECT_EQ(ShowTextFile(nullptr, dir.filePath(QStringLiteral("fehlt.txt"))), nullptr);
    writeFile(log, "Zeile\r\n");
    auto *file = ShowTextFile(nullptr, log);
    ASSERT_NE(file, nullptr);
    // A viewer opened from a file is read-only, and so it does not offer clearing either.
    EXPECT_TRUE(file->MemoRaw->isReadOnly());
    EXPECT_FALSE(file->aClear->isVisible());
    file->close();
}

TEST(OutputRawText, SizeIsKeptInTheMailFolder)
{
    ScopedMailRoot mail;
    auto *w = ShowText(nullptr, QStringLiteral("T"), QStringLiteral("x"), true, QString());
    w->resize(640, 333);
    w->close();
    // The size is already in the file when close() returns, as no event loop runs in between. The
    // root must end with a separator, because the name is simply appended.
    QFile f(mail.root + QStringLiteral("FormSize9.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray ini = f.readAll();
    EXPECT_TRUE(ini.contains("[TfmXEDialogShowText]")) << ini.constData();
    EXPECT_TRUE(ini.contains("Height=333")) << ini.constData();
    auto *again = ShowText(nullptr, QStringLiteral("T"), QStringLiteral("x"), true, QString());
    // The second viewer takes its size from the file that the first one wrote on closing.
    EXPECT_EQ(again->size(), QSize(640, 333));
    again->close();
}

TEST(OutputRawText, LinksLeaveOnlyForWebAndMail)
{
    QStringList opened;
    // Takes the place of the system's opener and reports success, so nothing is really started. It
    // refers to the local list and is therefore removed before the test ends.
    Platform::setExternalUrlOpener([&](const QUrl &u) {
        opened << u.toString();
        return true;
    });
    auto *w = ShowText(nullptr, QStringLiteral("T"),
                       QStringLiteral("https://example.org/a\nfile:///etc/passwd\nmailto:bob@example.org\n"
                                      "javascript:alert(1)"),
                       true, QString());
    w->resize(600, 400);
    // The clicks need real positions, which exist once the window is shown and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    for (int line = 0; line < 4; ++line) {
        // Each line of the text is one block, so the block number is the line number. Three
        // characters to the right, the click lands inside the link and not at its edge.
        QTextCursor c(w->MemoRaw->document()->findBlockByNumber(line));
        c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 3);
        const QRect r = w->MemoRaw->cursorRect(c);
        QTest::mouseClick(w->MemoRaw->viewport(), Qt::LeftButton, {}, r.center());
    }
    // All four lines were clicked, but the file and script links never reach the opener.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("https://example.org/a"), QStringLiteral("mailto:bob@example.org")}));
    Platform::setExternalUrlOpener({});
    w->close();
}

TEST(OutputRawText, HeaderAndZones)
{
    EXPECT_EQ(HeaderLinesOfText(QStringLiteral("A: 1\r\nB: 2\r\n\r\nBody")), (QStringList{QStringLiteral("A: 1"), QStringLiteral("B: 2")}));
    // Lone line feeds separate lines too, and without an empty line the whole text counts as
    // header.
    EXPECT_EQ(HeaderLinesOfText(QStringLiteral("A: 1\nB: 2")).size(), 2);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("spam_default.ini"));
    writeFile(ini, "[Eins]\r\ndnsbl=zen.example\r\n[Zwei]\r\ndnsbl=\r\n[Drei]\r\nother=1\r\ndnsbl=bl.example\r\n");
    // The zones keep the order of the file. The section with an empty value is skipped, and other
    // keys in a section do not matter.
    EXPECT_EQ(BlacklistZonesFromIni(ini), (QStringList{QStringLiteral("zen.example"), QStringLiteral("bl.example")}));
    // Without the file: the services the spam settings offer too.
    EXPECT_FALSE(BlacklistZonesFromIni(dir.filePath(QStringLiteral("fehlt.ini"))).isEmpty());
    // A list without zones: nothing is checked, and the answer says so in German.
    const QString none = dir.filePath(QStringLiteral("ohne.ini"));
    writeFile(none, "[Eins]\r\ndnsbl=\r\n");
    auto *w = ShowText(nullptr, QStringLiteral("T"), QStringLiteral("Received: from x [192.0.2.1]\r\n\r\nb"), true, QString());
    QSignalSpy spy(w, &TfmXEDialogShowText::blacklistChecked);
    NkDlg::setTestHook([](const DialogQuestion &) { return DialogAnswer{mrOk, false, {}}; });
    w->CheckBlacklist(none);
    // wait() sees only signals sent after it was called. Even with nothing to ask, the answer thus
    // arrives through the event loop and not inside CheckBlacklist.
    ASSERT_TRUE(spy.wait(10000));
    EXPECT_EQ(spy.first().first().toString(),
              QStringLiteral("Nichts geprüft: Es ist keine Blacklist eingetragen, gegen die geprüft werden kann."));
    NkDlg::setTestHook({});
    w->close();
}

TEST(OutputRawText, DownloadIsBoundedInTimeAndSize)
{
    // A server that sends a header and then keeps the line open, and one that sends too much.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // The server reads this when it answers, so a test block can change it before starting its
    // download.
    QByteArray mode = "slow";
    QByteArray authorization;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        QTcpSocket *s = server.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, s, [&, s] {
            const QByteArray request = s->readAll();
            const qsizetype at = request.indexOf("Authorization: ");
            if (at >= 0)
                authorization = request.mid(at + 15, request.indexOf("\r\n", at) - at - 15);
            if (mode == "big") {
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 300000\r\n\r\n");
                s->write(QByteArray(300000, 'x'));
            } else {
                // Announces 100 bytes, sends two and does not close, so only the time limit can
                // end this download.
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nab");
            }
        });
    });
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/history.txt").arg(server.serverPort()));
    {
        TTextDownload d;
        // The time limit is far shorter than the wait below, so the failure comes from the
        // download and not from the spy giving up.
        d.setLimits(500, 1000000);
        QSignalSpy failed(&d, &TTextDownload::failed);
        d.start(url, QStringLiteral("nutzer"), QStringLiteral("geheim"));
        ASSERT_TRUE(failed.wait(5000));
        // The server never asks for a login, so the credentials have to be sent with the first
        // request.
        EXPECT_EQ(authorization, "Basic " + QByteArray("nutzer:geheim").toBase64());
    }
    {
        mode = "big";
        TTextDownload d;
        // Here the time is ample, and the 300000 bytes announced exceed the 100000 allowed.
        d.setLimits(5000, 100000);
        QSignalSpy failed(&d, &TTextDownload::failed);
        QSignalSpy finished(&d, &TTextDownload::finished);
        d.start(url, QString(), QString());
        ASSERT_TRUE(failed.wait(5000));
        EXPECT_EQ(failed.first().first().toString(), QStringLiteral("Der Text ist zu groß."));
        // A download that fails must not deliver a text as well.
        EXPECT_TRUE(finished.isEmpty());
    }
}

// A request with credentials follows no redirect: the redirect answer itself is not the text.
TEST(OutputRawText, RedirectAnswerIsNotTheText)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QByteArray status;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        QTcpSocket *s = server.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, s, [&, s] {
            s->readAll();
            // The body matches its announced length, so the answer is complete as far as transfer
            // goes. Only the status tells that "moved" is not the wanted text.
            s->write("HTTP/1.1 " + status + " Weiter\r\nLocation: http://127.0.0.1:1/history.txt\r\n"
                     "Content-Length: 5\r\nConnection: close\r\n\r\nmoved");
            s->flush();
        });
    });
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/history.txt").arg(server.serverPort()));
    for (const char *code : {"301", "302", "303", "307", "308"}) {
        SCOPED_TRACE(code);
        // The server refers to this variable, so each round gets an answer with its own code.
        status = code;
        TTextDownload d;
        d.setLimits(5000, 100000);
        QSignalSpy failed(&d, &TTextDownload::failed);
        QSignalSpy finished(&d, &TTextDownload::finished);
        d.start(url, QStringLiteral("nutzer"), QStringLiteral("geheim"));
        ASSERT_TRUE(failed.wait(5000)) << "the download ended with " << finished.size() << " texts";
        EXPECT_EQ(failed.first().first().toString(), QStringLiteral("Der Text konnte nicht geladen werden."));
        EXPECT_TRUE(finished.isEmpty());
    }
}

// "DNS-Abfrage" shows the resolve dialog modally; closing it ends only the dialog, the viewer stays and
// keeps working.
TEST(OutputRawText, DnsQueryDialogClosesWithoutTakingTheViewerDown)
{
    // The guarded pointer becomes null when the viewer is destroyed, so the checks below can
    // notice it without touching freed memory.
    QPointer<TfmXEDialogShowText> w = ShowText(nullptr, QStringLiteral("Rohmail"),
                                               QStringLiteral("Received: from [127.0.0.1]\r\n"), true, QString(), false);
    ASSERT_TRUE(w);
    // The second round shows that the viewer still works after its dialog has been closed once.
    for (int round = 0; round < 2; ++round) {
        QString input;
        bool closed = false;
        // Queued before the action is triggered, because the modal dialog blocks that call. The
        // timer fires inside the dialog's own event loop and closes it from there.
        QTimer::singleShot(0, w, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            // Without the expected dialog nothing is clicked; "closed" stays false and the check
            // after the action reports it.
            if (!modal || modal->windowTitle() != QStringLiteral("IP oder Adresse auflösen"))
                return;
            if (auto *edit = modal->findChild<QLineEdit *>(QStringLiteral("eInput")))
                input = edit->text();
            if (auto *close = modal->findChild<QPushButton *>(QStringLiteral("bClose"))) {
                close->click();
                closed = true;
            }
        });
        // The address selected in the text goes into the dialog.
        QTextCursor c = w->MemoRaw->document()->find(QStringLiteral("127.0.0.1"));
        ASSERT_FALSE(c.isNull());
        w->MemoRaw->setTextCursor(c);
        w->aDnsQuery->trigger();
        // Deferred deletes are carried out at once, so a viewer wrongly marked for deletion would
        // be gone before the next checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(closed) << "no resolve dialog came up in round " << round;
        EXPECT_EQ(input, QStringLiteral("127.0.0.1"));
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->isVisible());
    }
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing the viewer itself does delete it, in contrast to closing the dialog.
    EXPECT_TRUE(w.isNull());
}
