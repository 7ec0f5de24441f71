#pragma once
// PDF output through the sending library: a worker calls it with the message's HTML and a temporary PDF
// path; the main thread then offers the file for saving (mode 2) or opens it (mode 3).
#include "platform/WorkerThread.h"

#include <QByteArray>
#include <QString>

class TSharpPdfThread : public Platform::WorkerThread
{
public:
    enum Mode { SaveAs = 2, Open = 3 };
    QString FHtml;
    QString FName;
    QString FPdfFile;
    int FMode = SaveAs;

protected:
    void execute() override;
};

// Starts the conversion of the UTF-8 HTML; 0.
int GeneratePdf(const QByteArray &utf8Html, const QString &suggestedName, int mode);
// The end of a conversion on the main thread (also for a failed one).
void FinishPdf(const QString &pdfFile, const QString &suggestedName, int mode);
