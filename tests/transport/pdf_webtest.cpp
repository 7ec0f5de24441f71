// PDF output through the sending library, checked by poppler's tools: the file is a PDF and holds the
// message's text; without the library the end handler says the file cannot be opened.
#include "support/TestTime.h"
#include "transport/SharpLibrary.h"
#include "transport/SharpPdfThread.h"

#include "core/ServiceHook.h"
#include "support/PrivateFolderSecret.h"
#include "platform/WindowMessages.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Turns HTML into a PDF on a worker thread and reads the file back with pdfinfo and pdftotext, run
// as child processes whose standard output run() returns as text. The cases fill the thread's
// fields, take a watch from it, start it and wait on the watch before they look at the file.
// Messages the program would show a user are caught by ScopedHeadlessServices and read back as its
// "msg" calls.
QString run(const QString &tool, const QStringList &args, int *code = nullptr)
{
    QProcess p;
    p.start(tool, args);
    finishProcess(p, {}, 30000);
    if (code)
        *code = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(Pdf, HtmlMessageBecomesAPdfThatHoldsItsText)
{
    ScopedHeadlessServices services;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("nachricht.pdf"));
    auto *thread = new TSharpPdfThread;
    thread->FHtml = QStringLiteral("<html><body><h1>Rechnung</h1><p>Grüße aus Köln, Ihre Buchhaltung</p></body></html>");
    thread->FPdfFile = pdf;
    thread->FMode = 0; // neither save nor open: the test reads the file itself
    // The watch is taken before start(); after that the case neither reads nor deletes the thread
    // object and learns of its end through the watch alone.
    const Platform::WorkerWatch watch = thread->watch();
    thread->start();
    ASSERT_TRUE(watch.waitFor(scaledMs(90000))) << "the PDF thread did not end";

    int code = -1;
    const QString info = run(QStringLiteral("pdfinfo"), {pdf}, &code);
    EXPECT_EQ(code, 0) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Pages:"))) << info.toStdString();
    // The dash sends the text to standard output, where run() picks it up; without it pdftotext
    // would write a text file beside the PDF.
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Rechnung"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Grüße aus Köln"))) << text.toStdString();
    EXPECT_TRUE(services->callsOf(QStringLiteral("msg")).isEmpty());
}

// A frame, object or embed naming another file of the private folder prints nothing of it.
TEST(Pdf, FramesPrintNoFileOfThePrivateFolder)
{
    ScopedHeadlessServices services;
    const PrivateFolderSecret secret;
    ASSERT_TRUE(secret.ok());
    const QString url = secret.url();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("nachricht.pdf"));
    auto *thread = new TSharpPdfThread;
    // One call of arg() fills both %1 places, so the iframe and the object point at the same
    // secret file.
    thread->FHtml = QStringLiteral("<html><body><p>Sichtbarer Text</p><iframe src=\"%1\"></iframe>"
                                   "<object data=\"%1\" type=\"text/html\"></object></body></html>")
                        .arg(url);
    thread->FPdfFile = pdf;
    thread->FMode = 0;
    const Platform::WorkerWatch watch = thread->watch();
    thread->start();
    ASSERT_TRUE(watch.waitFor(scaledMs(90000))) << "the PDF thread did not end";
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // The visible text must be there first: an empty or unreadable PDF would lack the secret too,
    // and the next check would then prove nothing.
    EXPECT_TRUE(text.contains(QStringLiteral("Sichtbarer Text"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("GEHEIM"))) << text.toStdString();
}

TEST(Pdf, WithoutTheLibraryTheEndSaysSo)
{
    ScopedHeadlessServices services;
    QTemporaryDir dir, empty;
    // The companion folder is pointed at an empty directory, so the library is not found there.
    // The setting is global and stays until it is put back further down.
    SetCompanionFolder(empty.path());
    const QString pdf = dir.filePath(QStringLiteral("x.pdf"));
    auto *thread = new TSharpPdfThread;
    thread->FHtml = QStringLiteral("<p>x</p>");
    thread->FPdfFile = pdf;
    thread->FMode = TSharpPdfThread::Open;
    const Platform::WorkerWatch watch = thread->watch();
    thread->start();
    ASSERT_TRUE(watch.waitFor(30000));
    // Asked once with the empty folder and again after the reset, where a version must come back.
    // That shows the failure came from the folder and not from a machine that has no library at
    // all.
    EXPECT_EQ(GetNetVersions(), QString());
    SetCompanionFolder(QString());
    EXPECT_TRUE(GetNetVersions().startsWith(QStringLiteral("TolvarViSt ")));
    EXPECT_FALSE(QFile::exists(pdf));
    // The count is an ASSERT because the next line indexes the first message.
    ASSERT_EQ(services->callsOf(QStringLiteral("msg")).size(), 1);
    EXPECT_EQ(services->callsOf(QStringLiteral("msg"))[0].text, QStringLiteral(" Kann Datei: %1 nicht öffnen").arg(pdf));
}

} // namespace
