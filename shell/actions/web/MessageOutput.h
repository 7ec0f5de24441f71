#pragma once
// Putting the shown message out: as PDF (saved or opened, converted by the sending library, which
// loads nothing from the network) and in the full-screen view (a view of its own with the source
// view's allowances: remote pictures only when they are allowed there). Both take the document of the
// active view (a message page's or the preview's).
#include <QString>

class TfmBrisel;

void InstallMessageOutput(TfmBrisel *window);

// The print header of the shown message (a message page's in front, else the preview's) with the
// attachments its panel lists; empty without a message.
QString ShownMessagePrintHeader(TfmBrisel *window);
// The print document: the message header (escaped) above the body, which is the selection of the
// active view as text (escaped) when it has one, else the view's whole document. Empty without a message
// and when the view did not hand over its page within its time.
QString BuildPrintDocument(TfmBrisel *window);
// Writes the print document as PDF through the sending library, at once; false when there is nothing
// to print or the library is missing or failed.
bool PrintMessageToPdf(TfmBrisel *window, const QString &pdfFile);
// "PDF speichern" (mode 2) and "PDF öffnen" (mode 3): the print document converted by the sending
// library in a worker; the end asks where to save it or opens it. A page the view does not hand over
// is said in a box, and nothing is asked or written.
void PdfOutput(TfmBrisel *window, int mode);
// "Ansicht Vollbild": shows the active view's document full screen, or closes it when shown.
// Escape and Enter close it.
void ToggleFullImage(TfmBrisel *window);
bool FullImageVisible();
// The full-screen view at this zoom (percent); nothing while its document is still loading.
void ZoomFullImage(int percent);
