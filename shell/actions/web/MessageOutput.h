#pragma once
// Putting the shown message out: as PDF (saved or opened) and in the full-screen view. Both take the
// document of the active view (a message page's or the preview's) and show it in a view of their own
// with the same allowances: remote pictures only when the source view has them allowed.
#include <QString>

class TfmBrisel;

void InstallMessageOutput(TfmBrisel *window);

// The print document: the message header (escaped) above the body, which is the selection of the
// active view as text (escaped) when it has one, else the view's whole document. Empty without a message.
QString BuildPrintDocument(TfmBrisel *window);
// Writes the print document as PDF; false when there is nothing to print or the engine failed.
bool PrintMessageToPdf(TfmBrisel *window, const QString &pdfFile);
// "Ansicht Vollbild": shows the active view's document full screen, or closes it when shown.
void ToggleFullImage(TfmBrisel *window);
bool FullImageVisible();
