#pragma once
// Routines the viewer, the editor and the main window share for their embedded browsers: load
// markup, read the source back, insert markup, highlight search hits, read the selection, wait
// for loading, body background, and links handed to the system. Reads take one snapshot of the
// document in one round trip; every wait is bounded and keeps events flowing.
#include "platform/web/WebView.h"

#include <QObject>
#include <QString>

#include <functional>


// Holds one notification event of a window; Invoke with dispatch id 0 calls it.
class TEventObject : public QObject {
    Q_OBJECT
public:
    using Event = std::function<void(TEventObject *sender)>;
    explicit TEventObject(Event event, QObject *parent = nullptr);
    // True when the id was 0 and the event ran (S_OK); false for any other id (E_NOTIMPL).
    bool Invoke(int dispatchId);

private:
    Event m_event;
};

// Search flags of WBHighlightText.
enum WBFindFlag { wbfWholeWord = 2, wbfMatchCase = 4 };

// Time the routines wait for the engine at most (milliseconds).
constexpr int kBrowserWaitMs = 15000;

void WBLoadHTML(Platform::WebView *browser, const QString &html);
QString WBGetDocumentSource(Platform::WebView *browser);
QString GetBrowserHTML(Platform::WebView *browser);
QString GetWrappedHTML(Platform::WebView *browser);
void WBAppendBodyHTML(Platform::WebView *browser, const QString &html);
void WBInsertHTMLAtSelection(Platform::WebView *browser, const QString &html);
bool WBSetTitle(Platform::WebView *browser, const QString &title);
void WBViewSource(Platform::WebView *browser);
bool WBDocumentLoaded(Platform::WebView *browser);
void WBFocusDocument(Platform::WebView *browser);
// Wraps every hit in the highlight span and scrolls the last one into view; returns the hits.
// With frames, each frame is searched without flags. count is kept for the callers; every hit
// of the document is marked.
int WBHighlightText(Platform::WebView *document, const QString &text, int count, int flags);
bool DocumentHasSelection(Platform::WebView *document);
QString GetDocumentSelection(Platform::WebView *document);
// Waits, events running, until the document is complete or kBrowserWaitMs pass; false on time-out.
bool WaitForDocumentComplete(Platform::WebView *browser);
QString GetBodyBackground(Platform::WebView *browser);
void SetBodyBackground(Platform::WebView *browser, const QString &value);
// Hands a clicked link to the system when it is a url of the top-level document; true when the
// system took it (the caller cancels the navigation).
bool OpenLinkExternally(const QString &url, bool fromTopLevelBrowser);
