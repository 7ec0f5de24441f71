// The download window driven by copy-data commands, against a loopback HTTP server.
#include "support/TestTime.h"
#include "pendrel/uWebCopyMain.h"

#include "HttpFixture.h"
#include "support/ResidentMemory.h"
#include "support/SmallDisk.h"
#include "platform/WindowMessages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QSslConfiguration>
#include <QStyle>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Pendrel;

namespace {

constexpr quintptr Sender = 4242;

struct WebCopyReport
{
    int count = 0;
    quintptr sender = 0;
    QByteArray data;
};

struct Window
{
    QPointer<TfmWebCopyMain> form = new TfmWebCopyMain;
    WebCopyReport report;

    Window()
    {
        form->setReporter([this](quintptr sender, const QByteArray &data) {
            ++report.count;
            report.sender = sender;
            report.data = data;
        });
    }
    ~Window() { delete form.data(); }

    Platform::MessageResult send(quintptr code, const QString &text)
    {
        return Platform::sendCopyData(form->handle(), code, Sender, text.toLatin1() + '\0');
    }
    // German texts, the folder and the list of a run, not yet started.
    void prepare(const QString &folder, const QStringList &urls)
    {
        send(1, QStringLiteral("german"));
        send(3, folder);
        send(2, urls.join(QStringLiteral("\r\n")));
    }
    bool waitClosed(int ms = 20000)
    {
        // A close outside any event loop leaves its deferred delete for an outer loop.
        return waitScaled(
            [this] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return form.isNull();
            },
            ms);
    }
    bool waitRunEnded(int ms = 20000)
    {
        return waitScaled([this] { return form && !form->isRunning() && form->isVisible(); }, ms);
    }
    QTreeWidget *lv() const { return form->findChild<QTreeWidget *>(QStringLiteral("LV")); }
    QPushButton *button() const { return form->findChild<QPushButton *>(QStringLiteral("AdvGlowButton1")); }
};

QByteArray body(const QByteArray &name)
{
    QByteArray out;
    for (int i = 0; i < 2000; ++i)
        out += name + "\n";
    return out;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(WebCopyWindow, ThreeFilesAreFetchedRenamedIntoPlaceAndReported)
{
    HttpServer http;
    ASSERT_TRUE(http.ok());
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    Window w;
    EXPECT_FALSE(w.form->isVisible()); // hidden until the start

    EXPECT_EQ(w.send(1, QStringLiteral("GERMAN")), 1);
    EXPECT_EQ(w.send(3, folder + QStringLiteral("ignored.txt")), 1);
    EXPECT_EQ(w.send(2, http.url("/f/a.txt") + "\r\n" + http.url("/f/b%20c.bin") + "\r\n" + http.url("/f/d.txt")
                            + "\r\n"),
              1);
    // A language change in the middle of the run must not turn fetched files into failures.
    QObject::connect(w.form->webCopy(), &WebCopy::fileStarted, w.form, [&w](int i) {
        if (i == 1)
            w.send(1, QStringLiteral("english"));
    });
    EXPECT_EQ(w.send(0x85, QString()), 1); // the top bit is ignored: start
    ASSERT_TRUE(w.waitClosed());

    EXPECT_EQ(entries(dir.path()), (QStringList{"a.txt", "b c.bin", "d.txt"}));
    EXPECT_EQ(readFile(folder + "a.txt"), body("a.txt"));
    EXPECT_EQ(readFile(folder + "b c.bin"), body("b c.bin"));
    EXPECT_EQ(readFile(folder + "d.txt"), body("d.txt"));
    EXPECT_EQ(w.report.count, 1);
    EXPECT_EQ(w.report.sender, Sender);
    const QByteArray f = QFile::encodeName(folder);
    EXPECT_EQ(w.report.data, f + "a.txt\r\n" + f + "b c.bin\r\n" + f + "d.txt\r\n" + QByteArray(1, '\0'));
}

TEST(WebCopyWindow, AFailedFileKeepsTheWindowOpenAndANewStartRunsAfresh)
{
    HttpServer http;
    ASSERT_TRUE(http.ok());
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    Window w;
    w.send(1, QStringLiteral("german"));
    w.send(3, folder);
    w.send(2, http.url("/f/one.txt") + "\r\n" + http.url("/missing/two.txt") + "\r\n" + http.url("/f/three.txt"));
    w.send(5, QString());
    ASSERT_TRUE(w.waitRunEnded());

    QTreeWidget *lv = w.lv();
    ASSERT_EQ(lv->topLevelItemCount(), 3);
    const struct { const char *name, *status; int image; } rows[] = {
        {"one.txt", "erfolgreich", 0}, {"two.txt", "HTTP 404 Not Found", 1}, {"three.txt", "erfolgreich", 0}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lv->topLevelItem(i)->text(0), QString::fromUtf8(rows[i].name));
        EXPECT_EQ(lv->topLevelItem(i)->text(1), QString::fromUtf8(rows[i].status));
        EXPECT_EQ(lv->topLevelItem(i)->data(0, TfmWebCopyMain::ImageRole).toInt(), rows[i].image);
    }
    EXPECT_EQ(w.button()->text(), QStringLiteral("Schliessen"));
    EXPECT_EQ(entries(dir.path()), (QStringList{"one.txt", "three.txt"})); // no error page saved
    EXPECT_EQ(w.form->resultList(), (QStringList{folder + "one.txt", folder + "three.txt"}));

    // Later idle time starts nothing by itself.
    waitScaled([] { return false; }, 200);
    EXPECT_FALSE(w.form->isRunning());
    EXPECT_EQ(lv->topLevelItemCount(), 3);

    // A new list and start: the error flag and the results are reset, the clean run closes the window.
    w.send(2, http.url("/f/four.txt"));
    w.send(5, QString());
    ASSERT_TRUE(w.waitClosed());
    const QByteArray f = QFile::encodeName(folder);
    EXPECT_EQ(w.report.data, f + "four.txt\r\n" + QByteArray(1, '\0'));
}

TEST(WebCopyWindow, UnsafeOrUnusableAddressesAreErrorRowsAndAnExistingFileIsKept)
{
    HttpServer http;
    ASSERT_TRUE(http.ok());
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    {
        QFile old(folder + "keep.txt");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older file");
    }
    const QString urls[] = {
        http.url("/f/"),           // ends in a slash: no name
        http.url("/f/.."),         // the parent folder
        http.url("/f/%2e%2e"),     // the same, encoded
        http.url("/f/keep.txt"),   // name taken
        QStringLiteral("ftp://127.0.0.1/file.txt"),
        QStringLiteral("file:///etc/passwd"),
        http.url("/f/..%2Fevil.txt"), // an encoded slash stays inside the folder
    };
    Window w;
    w.send(1, QStringLiteral("german"));
    w.send(3, folder);
    w.send(2, QStringList(std::begin(urls), std::end(urls)).join(QStringLiteral("\r\n")));
    w.send(5, QString());
    ASSERT_TRUE(w.waitRunEnded());

    QTreeWidget *lv = w.lv();
    ASSERT_EQ(lv->topLevelItemCount(), 7);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(urls[i].toStdString());
        EXPECT_EQ(lv->topLevelItem(i)->data(0, TfmWebCopyMain::ImageRole).toInt(), 1);
        EXPECT_NE(lv->topLevelItem(i)->text(1), QStringLiteral("erfolgreich"));
        EXPECT_FALSE(lv->topLevelItem(i)->text(1).isEmpty());
    }
    EXPECT_EQ(lv->topLevelItem(6)->text(1), QStringLiteral("erfolgreich"));
    EXPECT_EQ(readFile(folder + "keep.txt"), QByteArray("older file"));
    EXPECT_EQ(entries(dir.path()), (QStringList{"..evil.txt", "keep.txt"}));
    EXPECT_FALSE(QFile::exists(dir.path() + "/../evil.txt"));
}

TEST(WebCopyWindow, AnHttpsServerWithAnUntrustedCertificateIsRefused)
{
    QTemporaryDir dir;
    const QString cert = dir.filePath("cert.pem"), key = dir.filePath("key.pem");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                              "/CN=127.0.0.1", "-keyout", key, "-out", cert});
    ASSERT_TRUE(finishProcess(openssl, {}, 30000));
    ASSERT_EQ(openssl.exitCode(), 0);
    HttpServer https({cert, key});
    ASSERT_TRUE(https.ok());
    const QString folder = dir.path() + "/down/";
    QDir().mkpath(folder);
    Window w;
    w.send(3, folder);
    w.send(2, https.url("/f/secret.txt", QStringLiteral("https")));
    w.send(5, QString());
    ASSERT_TRUE(w.waitRunEnded());
    ASSERT_EQ(w.lv()->topLevelItemCount(), 1);
    EXPECT_EQ(w.lv()->topLevelItem(0)->data(0, TfmWebCopyMain::ImageRole).toInt(), 1);
    EXPECT_TRUE(entries(folder).isEmpty());

    // The same server once its certificate is trusted: the refusal was the certificate's.
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    trusting.addCaCertificates(cert);
    QSslConfiguration::setDefaultConfiguration(trusting);
    Window again;
    again.send(3, folder);
    again.send(2, https.url("/f/secret.txt", QStringLiteral("https")));
    again.send(5, QString());
    const bool closed = again.waitClosed();
    QSslConfiguration::setDefaultConfiguration(saved);
    ASSERT_TRUE(closed);
    EXPECT_EQ(entries(folder), QStringList{"secret.txt"});
}

TEST(WebCopyWindow, CancelDuringASlowFileLeavesNoPartialFile)
{
    HttpServer http;
    ASSERT_TRUE(http.ok());
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    Window w;
    w.send(3, folder);
    w.send(2, http.url("/slow/big.iso") + "\r\n" + http.url("/f/after.txt"));
    qint64 received = 0;
    QObject::connect(w.form->webCopy(), &WebCopy::progress, [&](qint64 done, qint64) { received = done; });
    w.send(5, QString());
    // Cancel once bytes have been written (the partial file may be unnamed until complete).
    ASSERT_TRUE(waitScaled([&] { return received > 20000; }, 20000));
    // A new list during the run waits for the next run.
    w.send(2, http.url("/f/x.txt") + "\r\n" + http.url("/f/y.txt") + "\r\n" + http.url("/f/z.txt"));
    EXPECT_EQ(w.form->webCopy()->runItems().size(), 2);
    EXPECT_EQ(w.button()->text(), QStringLiteral("Cancel"));
    w.button()->click();
    ASSERT_TRUE(w.waitClosed()); // cancelled without an earlier error: the window closes
    EXPECT_TRUE(entries(dir.path()).isEmpty());
    EXPECT_EQ(w.report.data, QByteArray(1, '\0'));
}

// A body is written to its file as it comes: 160 MB without a stated length arrive whole while the
// process grows by a few megabytes, not by the body (the network waits for the disk).
TEST(WebCopyWindow, ABodyGoesToItsFileAsItComes)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's own allocator and shadow memory make the peak meaningless";
#endif
    constexpr qint64 kBytes = 160 << 20;
    HttpServer http;
    ASSERT_TRUE(http.ok());
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    Window w;
    w.prepare(folder, {http.url("/endless/big.bin?bytes=" + QString::number(kBytes))});
    ASSERT_TRUE(resetResidentPeak()) << "/proc/self/clear_refs cannot be written";
    const qint64 before = residentNowMb();
    w.send(5, QString());
    ASSERT_TRUE(w.waitClosed(60000));
    const qint64 grown = residentPeakMb() - before;
    EXPECT_EQ(entries(dir.path()), QStringList{"big.bin"});
    EXPECT_EQ(QFileInfo(folder + "big.bin").size(), kBytes);
    EXPECT_LT(grown, 40) << "peak grew by " << grown << " MB";
}

// A server that sends more than its stated length, or stops short of it, fails the file with a German
// text, and nothing is left in the folder, not even the partial file.
TEST(WebCopyWindow, ABodyPastOrShortOfItsStatedLengthLeavesNothing)
{
    HttpServer http;
    ASSERT_TRUE(http.ok());
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    Window w;
    w.prepare(folder, {http.url("/overlong/more.bin"), http.url("/short/less.bin"), http.url("/f/ok.txt")});
    w.send(5, QString());
    ASSERT_TRUE(w.waitRunEnded());
    QTreeWidget *lv = w.lv();
    ASSERT_EQ(lv->topLevelItemCount(), 3);
    EXPECT_EQ(lv->topLevelItem(0)->text(1), QStringLiteral("Der Server sendet mehr als die angekündigten 1000 Bytes"));
    EXPECT_EQ(lv->topLevelItem(0)->data(0, TfmWebCopyMain::ImageRole).toInt(), 1);
    EXPECT_EQ(lv->topLevelItem(1)->data(0, TfmWebCopyMain::ImageRole).toInt(), 1);
    EXPECT_NE(lv->topLevelItem(1)->text(1), QStringLiteral("erfolgreich"));
    EXPECT_EQ(lv->topLevelItem(2)->text(1), QStringLiteral("erfolgreich"));
    EXPECT_EQ(entries(dir.path()), QStringList{"ok.txt"});
}

// A server that states a length of 1 TB and never stops fills the disk, not the memory: the file fails
// with the write error once the disk is full, and its partial file is gone.
TEST(WebCopyWindow, AnEndlessBodyEndsAtAFullDiskAndLeavesNothing)
{
    QTemporaryDir dir;
    SmallDisk disk(dir.filePath(QStringLiteral("small")), 24 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << "no small disk: " << disk.reason().toStdString();
    HttpServer http;
    ASSERT_TRUE(http.ok());
    const QString folder = dir.filePath(QStringLiteral("small")) + u'/';
    Window w;
    w.prepare(folder, {http.url("/huge/endless.iso")});
    w.send(5, QString());
    ASSERT_TRUE(w.waitRunEnded(60000));
    ASSERT_EQ(w.lv()->topLevelItemCount(), 1);
    EXPECT_TRUE(w.lv()->topLevelItem(0)->text(1).startsWith(QStringLiteral("Fehler beim Schreiben: ")))
        << w.lv()->topLevelItem(0)->text(1).toStdString();
    EXPECT_TRUE(entries(folder).isEmpty()) << entries(folder).join(u' ').toStdString();
}

// A file already there fails with a text longer than the status column: the row shows it whole, on as
// many lines as it needs within the list. Cancelling the next file takes its share off the caption.
TEST(WebCopyWindow, AnErrorTextIsShownWholeAndCancellingClearsTheCaption)
{
    HttpServer http;
    ASSERT_TRUE(http.ok());
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    {
        QFile old(folder + "klein1.bin");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    }
    Window w;
    w.prepare(folder, {http.url("/f/klein1.bin"), http.url("/slow/gross.iso")});
    w.send(5, QString());
    ASSERT_TRUE(waitScaled([&] { return w.form->windowTitle().contains(u'%'); }, 20000, QStringLiteral("a share in the caption")));
    EXPECT_TRUE(w.form->windowTitle().startsWith(QStringLiteral("Downloading : "))) << w.form->windowTitle().toStdString();
    EXPECT_TRUE(w.form->windowTitle().endsWith(QStringLiteral("% fertiggestellt"))) << w.form->windowTitle().toStdString();
    EXPECT_EQ(w.button()->text(), QStringLiteral("Abbrechen"));
    w.button()->click();
    ASSERT_TRUE(w.waitRunEnded());
    EXPECT_EQ(w.form->windowTitle(), QStringLiteral("Downloading ..."));
    EXPECT_EQ(w.button()->text(), QStringLiteral("Schliessen"));
    EXPECT_TRUE(entries(dir.path()) == QStringList{"klein1.bin"}) << entries(dir.path()).join(u' ').toStdString();

    QTreeWidget *lv = w.lv();
    ASSERT_EQ(lv->topLevelItemCount(), 2);
    QTreeWidgetItem *row = lv->topLevelItem(0);
    const QString text = QStringLiteral("Die Datei \"klein1.bin\" ist schon vorhanden");
    ASSERT_EQ(row->text(1), text);
    EXPECT_TRUE(lv->topLevelItem(1)->text(1).isEmpty()); // the cancelled file has no status
    // What the row has room for: the status column up to the list's edge, the row's height.
    QApplication::processEvents();
    const QRect cell = lv->visualRect(lv->indexFromItem(row, 1));
    EXPECT_LE(cell.right(), lv->viewport()->width() + 1) << "the status column reaches past the list";
    // The style draws the text this far inside its cell on either side.
    const int margin = lv->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lv) + 1;
    const QRect needed = lv->fontMetrics().boundingRect(QRect(0, 0, cell.width() - 2 * margin, 1000), Qt::TextWordWrap, text);
    EXPECT_GE(cell.height(), needed.height()) << "the row is lower than its text";
    EXPECT_LE(needed.width(), cell.width()) << "the text is wider than its column";
}

TEST(WebCopyWindow, CommandsSetTheirValues)
{
    Window w;
    // The list takes the folder current at that time: a list before the folder gets none.
    w.send(2, QStringLiteral("http://h/a.zip\r\nhttp://h/b.zip"));
    w.send(3, QStringLiteral("/data/down/setup.exe"));
    ASSERT_EQ(w.form->webCopy()->items.size(), 2);
    EXPECT_TRUE(w.form->webCopy()->items[0].folder.isEmpty());
    EXPECT_EQ(w.form->targetFolder(), QStringLiteral("/data/down/"));
    w.send(2, QStringLiteral("http://h/c.zip"));
    ASSERT_EQ(w.form->webCopy()->items.size(), 1);
    EXPECT_EQ(w.form->webCopy()->items[0].folder, QStringLiteral("/data/down/"));
    w.send(3, QStringLiteral("no separator"));
    EXPECT_EQ(w.form->targetFolder(), QString());

    w.send(4, QStringLiteral("proxy.lan:3128"));
    EXPECT_EQ(w.form->webCopy()->proxy, QStringLiteral("proxy.lan:3128"));
    EXPECT_TRUE(w.form->webCopy()->proxyUser.isEmpty());
    w.send(4, QStringLiteral("other:8080\r\n\r\nanna\r\ngeheim"));
    EXPECT_EQ(w.form->webCopy()->proxy, QStringLiteral("other:8080"));
    EXPECT_EQ(w.form->webCopy()->proxyUser, QStringLiteral("anna"));
    EXPECT_EQ(w.form->webCopy()->proxyPassword, QStringLiteral("geheim"));

    w.send(0, QStringLiteral("7"));
    EXPECT_EQ(w.form->styleNumber(), 7);
    w.send(0, QStringLiteral("blau"));
    EXPECT_EQ(w.form->styleNumber(), 0);
    EXPECT_EQ(w.send(99, QStringLiteral("unknown")), 1);

    w.send(1, QStringLiteral("german"));
    EXPECT_EQ(w.form->findChild<QLabel *>(QStringLiteral("Statuslabel"))->text(), QStringLiteral("erfolgreich"));
    EXPECT_EQ(w.form->webCopy()->DlgFileLabel, QStringLiteral("Datei :"));
    EXPECT_EQ(w.button()->text(), QStringLiteral("Abbrechen"));
    EXPECT_FALSE(w.form->isVisible());

    w.form->close();
    ASSERT_TRUE(w.waitClosed());
    EXPECT_EQ(w.report.count, 1);
    EXPECT_EQ(w.report.sender, Sender);
}

TEST(WebCopyWindow, AListWithoutTargetFolderIsRefused)
{
    Window w;
    w.send(1, QStringLiteral("german"));
    w.send(2, QStringLiteral("http://127.0.0.1:1/a.txt"));
    w.send(5, QString());
    ASSERT_TRUE(w.waitRunEnded());
    ASSERT_EQ(w.lv()->topLevelItemCount(), 1);
    EXPECT_EQ(w.lv()->topLevelItem(0)->text(1), QStringLiteral("Kein Zielordner angegeben"));
    EXPECT_TRUE(w.form->hasError());
    EXPECT_TRUE(w.form->resultList().isEmpty());
}

TEST(WebCopyWindow, ClosedBeforeAnyCommandSendsNoReport)
{
    Window w;
    w.form->close();
    ASSERT_TRUE(w.waitClosed());
    EXPECT_EQ(w.report.count, 0);
}

TEST(WebCopyText, FileNamesHostsAndSizes)
{
    const struct { const char *url, *name; } names[] = {
        {"http://h/dir/setup.zip", "setup.zip"},
        {"http://h/dir/a%20b.txt?x=1", "a b.txt"},
        {"http://h/dir/", ""},
        {"http://h/..", ""},
        {"http://h/%2E%2E", ""},
        {"http://h/a%5C..%5Cb.txt", "b.txt"},
        {"http://h/x%3A%2A%3F%22%3C%3E%7C%09y", "xy"},
        {"http://h/%0A", ""},
    };
    for (const auto &c : names)
        EXPECT_EQ(fileNameFromUrl(QString::fromUtf8(c.url)), QString::fromUtf8(c.name)) << c.url;

    EXPECT_EQ(hostFromUrl(QStringLiteral("https://user:pw@dl.example.org:8443/a/b.zip")),
              QStringLiteral("dl.example.org:8443"));
    EXPECT_EQ(hostFromUrl(QStringLiteral("http://h/p@q")), QStringLiteral("h"));

    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(formatSize(999), QStringLiteral("999 bytes"));
    EXPECT_EQ(formatSize(1500), QStringLiteral("1.50 Kb"));
    EXPECT_EQ(formatSize(2500000), QStringLiteral("2.50 Mb"));
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(formatSize(1500), QStringLiteral("1,50 Kb"));
    QLocale::setDefault(QLocale::c());
}
