// PDF output of the sending library: the HTML is laid out by the browser engine on the program's main
// thread (it lives there) and printed to the file; the calling worker waits for it. The message's
// HTML is outside input: nothing of it reaches the network, and of the disk only the private temp
// folder, where the program keeps the pictures of the messages it shows.
#include "VistHost.h"

#include "platform/Folders.h"
#include "platform/NetStream.h"
#include "platform/WindowMessages.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

namespace {

class PdfRequestGuard : public QWebEngineUrlRequestInterceptor
{
public:
    explicit PdfRequestGuard(QString folder) : m_folder(std::move(folder)) {}
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("data") || scheme == QLatin1String("about") || scheme == QLatin1String("blob"))
            return;
        // Only the message's own pictures: a frame, object or embed could print any file of the folder.
        const auto type = info.resourceType();
        if (type == QWebEngineUrlRequestInfo::ResourceTypeSubFrame || type == QWebEngineUrlRequestInfo::ResourceTypeObject
            || type == QWebEngineUrlRequestInfo::ResourceTypePluginResource) {
            info.block(true);
            return;
        }
        if (scheme == QLatin1String("file") && !m_folder.isEmpty() && Platform::isInsideFolder(url.toLocalFile(), m_folder))
            return;
        info.block(true);
    }

private:
    QString m_folder;
};

bool renderPdf(const QString &html, const QString &pdfFile)
{
    const QString folder = Platform::privateTempFolder();
    PdfRequestGuard guard(folder); // outlives the profile that asks it
    QWebEngineProfile profile;     // off the record: nothing of the message stays behind
    profile.setUrlRequestInterceptor(&guard);
    QWebEnginePage page(&profile);
    QWebEngineSettings *s = page.settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    s->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    QEventLoop loop;
    bool loaded = false, printed = false;
    bool started = false;
    // The ceiling is for a render that has stopped: each step of it (the load moving on, the print)
    // has its own, so a busy machine that is slow at every step does not fail the render.
    const int ceiling = Platform::NetStream::scaledCeiling(60000);
    QTimer stalled;
    stalled.setSingleShot(true);
    QObject::connect(&stalled, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, [&](bool ok) {
        started = true;
        loaded = ok;
        if (!ok) {
            loop.quit();
            return;
        }
        stalled.start(ceiling);
        page.printToPdf(pdfFile, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15)));
    });
    QObject::connect(&page, &QWebEnginePage::pdfPrintingFinished, &loop, [&](const QString &, bool ok) {
        printed = ok;
        loop.quit();
    });
    // Large messages go through a file: setHtml takes at most 2 MB.
    QTemporaryFile source(folder + QStringLiteral("/TlvPdfXXXXXX.html"));
    const QByteArray bytes = html.toUtf8();
    if (bytes.size() > 1024 * 1024 && (!source.open() || source.write(bytes) != bytes.size() || !source.flush()))
        return false;
    const auto startLoad = [&] {
        if (source.isOpen())
            page.load(QUrl::fromLocalFile(source.fileName()));
        else // a base in the private folder lets the message's own pictures (file addresses there) load
            page.setHtml(html, QUrl::fromLocalFile(folder + QLatin1Char('/')));
    };
    // A fresh page was seen to drop its first load without a signal: one that has not started after a
    // while is asked again. A load that has started is never begun anew.
    const auto moving = [&] {
        started = true;
        if (!loaded)
            stalled.start(ceiling);
    };
    QObject::connect(&page, &QWebEnginePage::loadStarted, &loop, moving);
    QObject::connect(&page, &QWebEnginePage::loadProgress, &loop, moving);
    QTimer retry;
    QObject::connect(&retry, &QTimer::timeout, &loop, [&] {
        if (!started)
            startLoad();
        else
            retry.stop();
    });
    startLoad();
    retry.start(Platform::NetStream::scaledCeiling(10000));
    stalled.start(ceiling);
    Platform::execNested(loop);
    return loaded && printed && QFileInfo(pdfFile).size() > 0;
}

} // namespace

TOLVAR_EXPORT int GeneratePdfFile(const char16_t *html, const char16_t *pdfFile)
{
    try {
        const QString text = Vist::text(html);
        const QString path = Vist::text(pdfFile);
        QCoreApplication *app = QCoreApplication::instance();
        if (!app || path.isEmpty())
            return 0;
        bool ok = false;
        if (QThread::currentThread() == app->thread())
            ok = renderPdf(text, path);
        else
            QMetaObject::invokeMethod(app, [&] { ok = renderPdf(text, path); }, Qt::BlockingQueuedConnection);
        return ok ? -1 : 0;
    } catch (...) {
        return 0;
    }
}
