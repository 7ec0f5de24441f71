#pragma once
// Printing through the browser: a page goes into a display view (remote content blocked unless the
// caller's view had it allowed) and from there to the printer, the print dialog or the print preview.
// The engine prints asynchronously; every wait here is bounded and keeps events flowing, and a failed
// or timed-out print is reported to the user.
#include "platform/web/WebView.h"

#include <QPageLayout>
#include <QPointer>
#include <QWidget>

#include <functional>

class QPrinter;

// Prints the loaded document of view; false with a German reason on failure or time-out.
bool PrintWebView(Platform::WebView *view, QPrinter *printer, QString *error, int timeoutMs = 120000);

// Decides instead of the print and preview dialogs (tests): gets the printer and whether a preview was
// asked for, sets the printer up and returns false to cancel. An empty hook shows the dialogs again.
using PrintDialogHook = std::function<bool(QPrinter *printer, bool preview)>;
void setPrintDialogHook(PrintDialogHook hook);

// The page set-up ("Einrichten") every later print starts from; invalid until one was chosen.
void SetPrintPageLayout(const QPageLayout &layout);
QPageLayout PrintPageLayout();

// How long a page may take to load before the job ends with an error (milliseconds).
void setPrintLoadTimeout(int ms);

// The hidden print window holding EWBPrint; one for the whole run.
class TfmXEToolsPrintPreview : public QWidget
{
    Q_OBJECT
public:
    static TfmXEToolsPrintPreview *instance();
    // Loads prefix + text (remote content only when allowRemote) and prints it, with the print preview
    // when preview is set; false when the job failed (the user has been told) or was cancelled.
    bool ShowPrintPreview(const QString &text, const QString &prefix, bool preview, bool allowRemote = false,
                          const QUrl &baseUrl = QUrl());
    Platform::WebView *EWBPrint = nullptr;
    int previewFlag() const { return m_preview; }

private:
    explicit TfmXEToolsPrintPreview();
    int m_preview = 0;
};

// Prints or previews the document shown in view, with header in front of its body, in the same view
// and with the same allowances as shown: nothing the display blocked is loaded for printing. The header
// is taken out of the document again afterwards.
bool PrintShownDocument(Platform::WebView *view, const QString &header, bool preview);

// The general entry: body in a print page (Times New Roman, 1.1, 8 pt), printed or previewed.
bool PrintHtmlText(QWidget *owner, const QString &body, bool preview);

// The contacts table (header captions and rows of name, address, private and business phone).
bool PrintContactsTable(QWidget *owner, const QStringList &captions, const QList<QStringList> &rows, bool preview);
