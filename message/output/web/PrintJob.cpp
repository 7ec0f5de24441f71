/*
 * Prints web documents and hides from callers that the browser engine does so asynchronously. HTML
 * text goes through the hidden window's EWBPrint, a document already on display stays in its own
 * view; both then meet in runPrintDialogs, which gets a set-up printer from a dialog or the hook
 * and hands it to PrintWebView. That function starts the engine and waits in a nested event loop
 * for its signal or a time-out. The hook, the page layout and the load time-out are process-wide
 * and apply to later jobs.
 */
#include "message/output/web/PrintJob.h"

#include "core/uToolsCompStyle.h"
#include "message/output/PrintPage.h"
#include "platform/WindowMessages.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A static inside the function is built on first use, so the initialisation order of other statics
// does not matter; pageLayout and loadTimeout do the same.
PrintDialogHook &dialogHook()
{
    static PrintDialogHook hook;
    return hook;
}

QPageLayout &pageLayout()
{
    static QPageLayout layout;
    return layout;
}

int &loadTimeout()
{
    static int ms = 30000;
    return ms;
}

void reportPrintError(const QString &reason)
{
    NkDlg::Msg(QStringLiteral("Der Druck ist fehlgeschlagen.\n") + reason, MsgKind::Error, mbOK);
}

// The dialogs (or the hook) around one print of view; true when printed, false when failed or cancelled.
bool runPrintDialogs(Platform::WebView *view, bool preview)
{
    QPrinter printer(QPrinter::HighResolution);
    if (pageLayout().isValid())
        printer.setPageLayout(pageLayout());
    // printed and failed are kept apart because a cancelled dialog is neither: it returns false
    // without an error message.
    QString error;
    bool printed = false;
    bool failed = false;
    // A document printed by the hidden print view: its dialogs stand over the window the user asked from.
    QWidget *owner = view->window();
    if ((!owner->isVisible() || owner->testAttribute(Qt::WA_DontShowOnScreen)) && QApplication::activeWindow())
        owner = QApplication::activeWindow();
    if (dialogHook()) {
        if (!dialogHook()(&printer, preview))
            return false;
        printed = PrintWebView(view, &printer, &error);
        failed = !printed;
    } else if (preview) {
        QPrintPreviewDialog dialog(&printer, owner);
        dialog.setWindowTitle(QStringLiteral("Druckvorschau"));
        LocalizePrintPreview(&dialog);
        // The preview asks for its pages through this signal and may do so repeatedly; one failed
        // run leaves failed set, and the job then counts as not printed even if the dialog was
        // accepted.
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, view, [&](QPrinter *p) {
            if (!PrintWebView(view, p, &error))
                failed = true;
        });
        printed = dialog.exec() == QDialog::Accepted && !failed;
    } else {
        QPrintDialog dialog(&printer, owner);
        dialog.setWindowTitle(QStringLiteral("Drucken"));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        printed = PrintWebView(view, &printer, &error);
        failed = !printed;
    }
    if (failed)
        reportPrintError(error);
    return printed;
}

} // namespace

void setPrintDialogHook(PrintDialogHook hook)
{
    dialogHook() = std::move(hook);
}

void SetPrintPageLayout(const QPageLayout &layout)
{
    pageLayout() = layout;
}

QPageLayout PrintPageLayout()
{
    return pageLayout();
}

void setPrintLoadTimeout(int ms)
{
    loadTimeout() = ms;
}

bool PrintWebView(Platform::WebView *view, QPrinter *printer, QString *error, int timeoutMs)
{
    if (!view || !printer) {
        if (error)
            *error = QStringLiteral("Kein Dokument zum Drucken.");
        return false;
    }
    if (!view->isDocumentLoaded()) {
        if (error)
            *error = QStringLiteral("Das Dokument ist noch nicht geladen.");
        return false;
    }
    QEventLoop loop;
    bool done = false;
    bool success = false;
    auto finish = [&](bool ok) {
        done = true;
        success = ok;
        loop.quit();
    };
    // A PDF file is written by the engine itself, so its text stays text; printers get pictures of
    // the pages.
    const bool pdfFile = printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty();
    const auto c = pdfFile ? QObject::connect(view, &QWebEngineView::pdfPrintingFinished, &loop,
                                              [&](const QString &, bool ok) { finish(ok); })
                           : QObject::connect(view, &QWebEngineView::printFinished, &loop, finish);
    QTimer timer;
    timer.setSingleShot(true);
    // The time-out only leaves the loop and keeps done false, which is how it is recognised below.
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // printToPdf does not see the printer, so layout and page ranges are passed separately.
    if (pdfFile)
        view->printToPdf(printer->outputFileName(), printer->pageLayout(), printer->pageRanges());
    else
        view->print(printer);
    // If the signal came during the call above, quit had no running loop to end, and entering it
    // now would wait for the full time-out.
    if (!done)
        Platform::execNested(loop);
    // The handlers refer to local variables of this call, so a late signal must not reach them.
    QObject::disconnect(c);
    if (!done) {
        if (error)
            *error = QStringLiteral("Der Drucker hat nicht rechtzeitig geantwortet.");
        return false;
    }
    if (!success && error)
        *error = QStringLiteral("Das Dokument konnte nicht an den Drucker übergeben werden.");
    return success;
}

TfmXEToolsPrintPreview *TfmXEToolsPrintPreview::instance()
{
    // QPointer turns null when the window is deleted, so a call after that builds a new one
    // instead of using a dead pointer.
    static QPointer<TfmXEToolsPrintPreview> window;
    if (!window)
        window = new TfmXEToolsPrintPreview;
    return window;
}

TfmXEToolsPrintPreview::TfmXEToolsPrintPreview()
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TfmXEToolsPrintPreview"));
    // runPrintDialogs tests this attribute too and then puts the dialogs over the active window,
    // if there is one.
    setAttribute(Qt::WA_DontShowOnScreen);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    EWBPrint = new Platform::WebView(this, Platform::WebView::Mode::Display);
    EWBPrint->setObjectName(QStringLiteral("EWBPrint"));
    EWBPrint->setAcceptDrops(false);
    layout->addWidget(EWBPrint);
    // The height follows the screen but does not drop below 400: 1040 available give 890, 500 give
    // 400.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(800, qMax(400, screen->availableGeometry().height() - 150));
    // Its page must go before the browser profile does at program end.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { delete this; });
}

bool TfmXEToolsPrintPreview::ShowPrintPreview(const QString &text, const QString &prefix, bool preview,
                                              bool allowRemote, const QUrl &baseUrl)
{
    m_preview = preview ? 1 : 0;
    EWBPrint->loadHtml(prefix + text, baseUrl, allowRemote);
    // PrintWebView refuses a page that is still loading, so the load is awaited first; on a
    // time-out it is stopped rather than left running.
    if (!EWBPrint->waitForLoad(loadTimeout())) {
        EWBPrint->stop();
        reportPrintError(QStringLiteral("Die Seite wurde nicht rechtzeitig geladen."));
        return false;
    }
    return runPrintDialogs(EWBPrint, preview);
}

bool PrintShownDocument(Platform::WebView *view, const QString &header, bool preview)
{
    if (!view || !view->isDocumentLoaded()) {
        reportPrintError(QStringLiteral("Es wird keine Nachricht angezeigt."));
        return false;
    }
    const QString id = QStringLiteral("tolvar-print-header");
    bool ok = false;
    // Both values go into one arg call: a %1 or %2 inside the header is then left alone, where
    // chained calls would replace it.
    view->runScriptAndWait(QStringLiteral("(function(){var d=document.createElement('div');d.id=%1;"
                                          "d.innerHTML=%2;var b=document.body||document.documentElement;"
                                          "b.insertBefore(d,b.firstChild);return true;})()")
                               .arg(Platform::WebView::jsString(id), Platform::WebView::jsString(header)),
                           5000, &ok);
    // The result is held back until the header is out again, so that a cancelled or failed print
    // also leaves the document without it.
    const bool printed = runPrintDialogs(view, preview);
    view->runScript(QStringLiteral("(function(){var d=document.getElementById(%1);if(d)d.remove();})()")
                        .arg(Platform::WebView::jsString(id)));
    return printed;
}

bool PrintHtmlText(QWidget *owner, const QString &body, bool preview)
{
    Q_UNUSED(owner);
    const QString page = BuildPrintPage(body, QStringLiteral("Times New Roman"), QStringLiteral("1.1"),
                                        QStringLiteral("8"));
    // allowRemote keeps its default of false here, so the page is loaded without remote content.
    return TfmXEToolsPrintPreview::instance()->ShowPrintPreview(page, QString(), preview);
}

bool PrintContactsTable(QWidget *owner, const QStringList &captions, const QList<QStringList> &rows, bool preview)
{
    return PrintHtmlText(owner, BuildContactsTableHtml(captions, rows), preview);
}
