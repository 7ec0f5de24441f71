/*
 * Hands the text of a browser document to the translation panel, reading it under a wait cursor.
 */
#include "message/output/web/TranslatePanel.h"

#include "core/web/BrowserDocument.h"
#include "message/output/TfmXEDialogGoogleTranslate.h"

#include <QApplication>

TfmXEDialogGoogleTranslate *ShowTranslatePanel(Platform::WebView *browser, QWidget *host)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString text;
    if (browser) {
        if (DocumentHasSelection(browser))
            text = GetDocumentSelection(browser).trimmed();
        // A blank selection counts as none. Without a browser both reads are skipped and the panel
        // gets an empty text.
        if (text.isEmpty())
            text = browser->runScriptAndWait(QStringLiteral("document.body ? document.body.innerText : ''"),
                                             kBrowserWaitMs)
                       .toString();
    }
    QApplication::restoreOverrideCursor();
    TfmXEDialogGoogleTranslate *panel = TfmXEDialogGoogleTranslate::instance();
    panel->ShowWithText(text, host);
    return panel;
}
