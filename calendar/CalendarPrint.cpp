/*
 * Sends a calendar text or picture to the printer or to a preview. The public functions differ
 * only in page orientation and in the paint callback they hand to one shared routine, which runs
 * the dialog and calls back with the printer.
 */
#include "calendar/CalendarPrint.h"

#include "core/uToolsCompStyle.h"

#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

#include <functional>

namespace {

// Returns only after the dialog has closed, which is why callbacks may hold references to the
// caller's locals.
void runPrint(QWidget *owner, bool preview, QPageLayout::Orientation orientation, const std::function<void(QPrinter *)> &paint)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(orientation);
    if (preview) {
        QPrintPreviewDialog dialog(&printer, owner);
        LocalizePrintPreview(&dialog);
        // The preview can request painting more than once, for instance after a layout change, so
        // "paint" must draw everything anew on each call.
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&paint](QPrinter *p) { paint(p); });
        dialog.exec();
        return;
    }
    QPrintDialog dialog(&printer, owner);
    if (dialog.exec() == QDialog::Accepted)
        paint(&printer);
}

} // namespace

void PrintCalendarHtml(QWidget *owner, const QString &html, bool preview)
{
    QTextDocument document;
    document.setHtml(html);
    PrintCalendarDocument(owner, document, preview);
}

void PrintCalendarDocument(QWidget *owner, const QTextDocument &document, bool preview)
{
    runPrint(owner, preview, QPageLayout::Portrait, [&document](QPrinter *p) { document.print(p); });
}

void PrintCalendarPicture(QWidget *owner, const QPixmap &picture, bool preview)
{
    runPrint(owner, preview, QPageLayout::Landscape, [&picture](QPrinter *p) {
        QPainter painter(p);
        const QRect page = painter.viewport();
        // Fits the picture at the top left without distortion: 800 x 400 on a 3000 x 2000 page
        // becomes 3000 x 1500.
        painter.drawPixmap(QRect(page.topLeft(), picture.size().scaled(page.size(), Qt::KeepAspectRatio)), picture);
    });
}
