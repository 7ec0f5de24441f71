#pragma once
// A message shown in a pair of browser views (text page and HTML page): both documents are built whole,
// the picture table of the attachments included, and then each view loads its document once, so two
// quick selections never mix. Remote pictures stay blocked until the user allows them for the message;
// then only pictures load, and the web-bug test decides about each address.
#include "message/render/MessageAttachments.h"
#include "message/render/SynaViewer.h"
#include "platform/web/WebView.h"

#include <QPointer>
#include <QTabWidget>

#include <memory>

class TMessageDisplay
{
public:
    // htmlView is needed; pages, textView and list may be null.
    TMessageDisplay(QTabWidget *pages, Platform::WebView *textView, Platform::WebView *htmlView,
                    TAttachmentListView *list = nullptr);

    // Renders and loads the message; panelWidth sizes the picture table (the attachment panel's width).
    void show(const QByteArray *raw, int panelWidth = 600);
    // Loads the HTML document again with remote pictures allowed (web bugs of a sender not on the white
    // list stay blocked while the web-bug switch is on).
    void allowRemoteImages(const QString &senderAddress = QString());
    // The picture option ("Bilder anzeigen") changed: the documents load again under it (the text view's
    // only with withText), remote pictures blocked again.
    void applyImageOption(bool on, bool withText = true);

    bool textShown() const { return m_textShown; }
    bool htmlShown() const { return m_htmlShown; }
    std::shared_ptr<TMessageAttachments> attachments() const { return m_attachments; }
    QString textDocument() const { return m_textDocument; }
    QString htmlDocument() const { return m_htmlDocument; }
    QUrl baseUrl() const { return m_baseUrl; }

private:
    QPointer<QTabWidget> m_pages;
    QPointer<Platform::WebView> m_textView;
    QPointer<Platform::WebView> m_htmlView;
    QPointer<TAttachmentListView> m_list;
    std::shared_ptr<TMessageAttachments> m_attachments;
    QString m_textDocument;
    QString m_htmlDocument;
    QUrl m_baseUrl;
    bool m_textShown = false;
    bool m_htmlShown = false;
};

// The renderer's entry: renders the raw lines into the views (see TMessageDisplay::show) without an
// attachment list. item is the message-list item or null; it is not used.
void ShowMessageInViewer(void *item, const QByteArray *raw, QTabWidget *pages, Platform::WebView *textView,
                         Platform::WebView *htmlView);

// The document as the message holds it: without the picture policy the display put into it.
QString WithoutPicturePolicy(QString html);

// Replaces every picture of the loaded document whose address is a web bug by the placeholder picture;
// true when at least one was replaced.
bool ReplaceWebBugImages(Platform::WebView *browser);
