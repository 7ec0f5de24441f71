#pragma once
// Printing of the calendar and notes pages: Qt's printer dialog, or its print preview, over an HTML
// text or a picture of a view. Nothing is handed to an outside viewer.
#include <QString>

class QPixmap;
class QTextDocument;
class QWidget;

// "Drucken" asks for the printer first and prints nothing when that is cancelled; "Vorschau" shows the
// preview, from which the user prints.
void PrintCalendarHtml(QWidget *owner, const QString &html, bool preview);
void PrintCalendarDocument(QWidget *owner, const QTextDocument &document, bool preview);
// A view as it shows, scaled to the page (landscape).
void PrintCalendarPicture(QWidget *owner, const QPixmap &picture, bool preview);
