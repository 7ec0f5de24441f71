#include "shell/actions/web/MessageOutput.h"

#include "core/GMimeInclude.h"
#include "core/ServiceHook.h"
#include "core/TextHtml.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "message/output/PrintPage.h"
#include "message/render/MessageAttachments.h"
#include "message/window/web/TfmMainFormEML.h"
#include "platform/Folders.h"
#include "platform/NetStream.h"
#include "platform/web/WebView.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/pages/web/MessagePages.h"
#include "shell/preview/web/PreviewPane.h"
#include "store/MessageParts.h"
#include "transport/SharpLibrary.h"
#include "transport/SharpPdfThread.h"

#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QFrame>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QUrl>

using Platform::WebView;

namespace {

struct TOutputSource
{
    WebView *view = nullptr;
    QByteArray raw;
    QStringList attachments; // the names the attachment panel shows
};

QStringList listedAttachments(const QWidget *panel, const QListWidget *list)
{
    QStringList names;
    if (panel && list && panel->isVisibleTo(panel->parentWidget()))
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
    return names;
}

TOutputSource outputSource(TfmBrisel *window)
{
    TOutputSource s;
    if (TfmMainFormEML *eml = ActiveMessagePage(window)) {
        s.view = qobject_cast<WebView *>(eml->pctexteml->currentWidget());
        s.raw = eml->rawLines();
        s.attachments = listedAttachments(eml->PanelAttach, eml->lvAttach);
    } else if (window->Preview && window->Preview->currentItem()) {
        s.view = qobject_cast<WebView *>(window->Preview->pctext->currentWidget());
        s.raw = window->Preview->currentItem()->Lines;
        s.attachments = listedAttachments(window->Preview->PanelAttach, window->Preview->lvAttach);
    }
    return s;
}

// The print header of the message (the one "Drucken" puts above it), with the attachments its panel lists.
QString printHeader(const TOutputSource &source)
{
    GMimeMessage *message = nullptr;
    LoadMessageFromStrings(message, source.raw);
    if (!message)
        return {};
    const QString header = BuildMailPrintHeader(message, source.attachments);
    g_object_unref(message);
    return header;
}

QUrl baseOf(const WebView *view)
{
    // Pictures of the message lie in the private temp folder; nothing else is a base.
    const QUrl url = view->url();
    return url.isLocalFile() ? url : QUrl();
}

QString printSubject(const QByteArray &raw)
{
    GMimeMessage *message = nullptr;
    LoadMessageFromStrings(message, raw);
    if (!message)
        return {};
    const char *subject = g_mime_message_get_subject(message);
    const QString text = DecodedHeaderText(subject);
    g_object_unref(message);
    return text;
}

// The PDF document: the print document with the source view's base, so that the message's own
// pictures (files of the private temp folder) resolve as they do on screen.
QString pdfDocument(TfmBrisel *window, const TOutputSource &source)
{
    const QString document = BuildPrintDocument(window);
    const QUrl base = source.view ? baseOf(source.view) : QUrl();
    if (document.isEmpty() || !base.isValid())
        return document;
    // A base ahead of everything else (after a doctype, which must stay first) comes first in the head
    // and wins over the message's own.
    const QString tag = QStringLiteral("<base href=\"%1\">").arg(base.toString(QUrl::FullyEncoded).toHtmlEscaped());
    const QString head = document.left(64).trimmed();
    const qsizetype doctypeEnd = head.startsWith(QLatin1String("<!doctype"), Qt::CaseInsensitive) ? document.indexOf(u'>') : -1;
    return doctypeEnd >= 0 ? QString(document).insert(doctypeEnd + 1, tag) : tag + document;
}

QPointer<WebView> &fullImage()
{
    static QPointer<WebView> view;
    return view;
}

} // namespace

QString ShownMessagePrintHeader(TfmBrisel *window)
{
    return printHeader(outputSource(window));
}

QString BuildPrintDocument(TfmBrisel *window)
{
    const TOutputSource source = outputSource(window);
    if (!source.view || source.raw.isEmpty())
        return {};
    // Asked for by the user: a busy machine's renderer may take longer than a quick look would wait, and
    // an empty answer would print or save nothing without a word.
    const WebView::Snapshot snap = source.view->snapshot(Platform::NetStream::scaledCeiling(30000));
    // A page that never came is no document: the header alone would pass for the message.
    if (!snap.valid)
        return {};
    const QString header = printHeader(source);
    QString body;
    if (snap.selectionType == QLatin1String("Range") && !snap.selectionText.isEmpty()) {
        // A selection is text: nothing in it becomes markup of the print document.
        QString text = snap.selectionText.toHtmlEscaped();
        text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        return QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>") + header + QStringLiteral("<p>") + text
            + QStringLiteral("</p></body></html>");
    }
    body = snap.html;
    const qsizetype open = body.indexOf(QStringLiteral("<body"), 0, Qt::CaseInsensitive);
    const qsizetype end = open >= 0 ? body.indexOf(QLatin1Char('>'), open) : -1;
    if (end >= 0)
        return body.insert(end + 1, header);
    return QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>") + header + body + QStringLiteral("</body></html>");
}

bool PrintMessageToPdf(TfmBrisel *window, const QString &pdfFile)
{
    const QString document = pdfDocument(window, outputSource(window));
    return !document.isEmpty() && SharpGeneratePdfFile(document, pdfFile) != 0 && QFileInfo(pdfFile).size() > 0;
}

void PdfOutput(TfmBrisel *window, int mode)
{
    const TOutputSource source = outputSource(window);
    if (!source.view || source.raw.isEmpty())
        return;
    const QString document = pdfDocument(window, source);
    if (document.isEmpty()) {
        Services().messageBox(QStringLiteral("Die PDF-Datei konnte nicht geschrieben werden:\n"
                                             "Die Ansicht der Nachricht hat ihren Inhalt nicht rechtzeitig übergeben."),
                              MsgKind::Error, mbOK);
        return;
    }
    GeneratePdf(document.toUtf8(), printSubject(source.raw), mode);
}

bool FullImageVisible()
{
    return fullImage() && fullImage()->isVisible();
}

void ZoomFullImage(int percent)
{
    WebView *view = fullImage();
    // A document still loading takes no zoom; the finished load applies the current one.
    if (view && view->isDocumentLoaded() && percent > 0)
        view->setZoomFactor(percent / 100.0);
}

void ToggleFullImage(TfmBrisel *window)
{
    QPointer<WebView> &view = fullImage();
    if (view && view->isVisible()) {
        view->close();
        return;
    }
    const TOutputSource source = outputSource(window);
    if (!source.view)
        return;
    if (!view) {
        view = new WebView(window);
        view->setWindowFlag(Qt::Window);
        view->setObjectName(QStringLiteral("TfmFullImage"));
        view->setAttribute(Qt::WA_DeleteOnClose, false);
        WebView *full = view;
        for (const QKeySequence &key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
            auto *close = new QShortcut(key, full);
            QObject::connect(close, &QShortcut::activated, full, &QWidget::close);
        }
        // The zoom is the previews' one (Ctrl+minus works everywhere): the window's own keys run the
        // main window's zoom actions, whose change reaches this window too.
        const std::pair<QKeySequence, const char *> zoomKeys[] = {{QKeySequence(Qt::CTRL | Qt::Key_Plus), "aZoomIn"},
                                                                  {QKeySequence(Qt::CTRL | Qt::Key_Equal), "aZoomIn"},
                                                                  {QKeySequence(Qt::CTRL | Qt::Key_0), "aZoom100"}};
        for (const auto &[key, name] : zoomKeys) {
            auto *zoom = new QShortcut(key, full);
            QObject::connect(zoom, &QShortcut::activated, window, [window, name = name] {
                if (QAction *a = window->findChild<QAction *>(QString::fromLatin1(name)))
                    a->trigger();
            });
        }
        QObject::connect(full, &WebView::documentLoaded, full, [](bool) { ZoomFullImage(States.Zoom); });
    }
    const WebView::Snapshot snap = source.view->snapshot();
    view->loadHtml(snap.html, baseOf(source.view), source.view->remoteContentAllowed());
    // Without a window manager nothing sizes a full-screen window: it takes its screen's place itself.
    if (QScreen *screen = window->screen())
        view->setGeometry(screen->geometry());
    view->showFullScreen();
}

void InstallMessageOutput(TfmBrisel *window)
{
    auto add = [window](const QString &name, const QString &caption) {
        auto *a = new QAction(caption, window);
        a->setObjectName(name);
        return a;
    };
    QAction *pdfSave = add(QStringLiteral("cPdfFile"), QStringLiteral("PDF speichern"));
    QObject::connect(pdfSave, &QAction::triggered, window, [window] { PdfOutput(window, TSharpPdfThread::SaveAs); });
    QAction *pdfOpen = add(QStringLiteral("cPdfOut"), QStringLiteral("PDF öffnen"));
    QObject::connect(pdfOpen, &QAction::triggered, window, [window] { PdfOutput(window, TSharpPdfThread::Open); });
    QAction *full = add(QStringLiteral("aFullImage"), QStringLiteral("Ansicht Vollbild"));
    QObject::connect(full, &QAction::triggered, window, [window] { ToggleFullImage(window); });
    if (window->PMMainMenu) {
        QMenu *menu = window->PMMainMenu->addMenu(QStringLiteral("Ausgabe"));
        menu->setObjectName(QStringLiteral("PMOutput"));
        menu->addAction(pdfSave);
        menu->addAction(pdfOpen);
        menu->addAction(full);
    }
}
