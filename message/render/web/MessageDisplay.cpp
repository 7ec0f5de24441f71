/*
 * Builds a message's text and HTML documents and loads them into browser views under a rule for
 * pictures. TMessageDisplay::show keeps both finished documents, so allowRemoteImages and
 * applyImageOption can load them again without reading the message a second time. Each load passes
 * through loadDocument, which puts a picture policy into the document according to the view's
 * current image setting; that setting must therefore be made before the load. ReplaceWebBugImages
 * works separately, by script on a document already loaded.
 */
#include "message/render/web/MessageDisplay.h"

#include "core/TextHtml.h"
#include "core/UnitStates.h"
#include "core/web/BrowserDocument.h"
#include "message/render/DisplayGuards.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineSettings>

namespace {

// Passed to both views as the limit for inline loading; longer documents take the file route.
constexpr qsizetype kInlineLimit = 64 * 1024;

void setImagesShown(Platform::WebView *view, bool on)
{
    if (view && view->page())
        view->page()->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, on);
}

bool imagesShown(Platform::WebView *view)
{
    return view->page() && view->page()->settings()->testAttribute(QWebEngineSettings::AutoLoadImages);
}

// withPicturePolicy inserts this text and WithoutPicturePolicy removes it by exact comparison, so
// both must get it from here.
QString picturePolicyTag(bool pictures)
{
    return QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"img-src %1\">")
        .arg(pictures ? QStringLiteral("data: blob: file:") : QStringLiteral("data:"));
}

// The engine keeps the pictures it loaded and shows them again without a request that could be blocked:
// a document that may not show pictures from the internet (or none at all) forbids them itself. The
// policy goes ahead of the message's own markup, after a leading doctype, which must stay first.
QString withPicturePolicy(const QString &document, bool remote, bool pictures)
{
    // Without remote pictures but with the option on, "data:", "blob:" and "file:" sources remain;
    // with the option off just "data:" does, whether remote is set or not.
    if (remote && pictures)
        return document;
    qsizetype at = 0;
    const qsizetype size = document.size();
    // Steps over blanks, byte order marks, comments, processing instructions and the doctype. For
    // "<!DOCTYPE html><html>" the first pass moves at to 15, the second finds "<html>" and stops,
    // so the tag lands between them. An unclosed comment or doctype also ends the loop, and the
    // tag goes ahead of it.
    for (;;) {
        while (at < size && (document.at(at).isSpace() || document.at(at) == QChar(0xFEFF)))
            ++at;
        const QStringView rest = QStringView(document).mid(at);
        qsizetype next = -1;
        if (rest.startsWith(QLatin1String("<!--"))) {
            if (const qsizetype close = document.indexOf(QLatin1String("-->"), at + 4); close >= 0)
                next = close + 3;
        } else if (rest.startsWith(QLatin1String("<?")) || rest.startsWith(QLatin1String("<!doctype"), Qt::CaseInsensitive)) {
            if (const qsizetype close = document.indexOf(u'>', at); close >= 0)
                next = close + 1;
        }
        if (next < 0)
            break;
        at = next;
    }
    return QString(document).insert(at, picturePolicyTag(pictures));
}

// Reads the image setting back from the view, so setImagesShown has to come first; the view must
// not be null.
void loadDocument(Platform::WebView *view, const QString &document, const QUrl &base, bool remote)
{
    view->loadHtml(withPicturePolicy(document, remote, imagesShown(view)), base, remote);
}

} // namespace

QString WithoutPicturePolicy(QString html)
{
    // Removes both forms, since the document does not tell which setting it was loaded under.
    for (bool pictures : {true, false})
        html.remove(picturePolicyTag(pictures));
    return html;
}

TMessageDisplay::TMessageDisplay(QTabWidget *pages, Platform::WebView *textView, Platform::WebView *htmlView,
                                 TAttachmentListView *list)
    : m_pages(pages), m_textView(textView), m_htmlView(htmlView), m_list(list)
{
    // Larger documents load faster from a private file than inline through the engine's data address.
    for (Platform::WebView *view : {textView, htmlView}) {
        if (view)
            view->setInlineLimit(kInlineLimit);
    }
}

// The order matters: the attachments are decoded first, the viewer then builds the texts with
// them, and the picture table is appended before the finished documents are fetched. A null raw
// renders an empty message and leaves the pages as they are.
void TMessageDisplay::show(const QByteArray *raw, int panelWidth)
{
    AttachmentsPending = true;
    const QByteArray empty;
    m_attachments = std::make_shared<TMessageAttachments>(raw ? *raw : empty);
    TSynaViewer viewer(m_attachments->files());
    viewer.Execute(raw, &m_attachments->decoder());
    m_textShown = viewer.TextShown && m_textView;
    m_htmlShown = viewer.HtmlShown;

    QString images;
    if (m_list)
        m_list->showAttachments(m_attachments, images);
    else
        FillAttachmentList(nullptr, *m_attachments, images);
    ImageAttachmentList = images;
    if (!images.isEmpty()) {
        // The table is made 50 narrower than the panel: the default width of 600 gives 550.
        ImageAttachmentList = BuildImageTable(images, panelWidth - 50);
        viewer.appendToText(ImageAttachmentList);
        viewer.appendToHtml(ImageAttachmentList);
    }
    AttachmentsPending = false;

    m_textDocument = viewer.textViewDocument();
    m_htmlDocument = viewer.htmlViewDocument();
    // Relative addresses in the documents resolve against the attachments' folder; without a
    // folder the base stays empty.
    m_baseUrl = m_attachments->files().folder().isEmpty() ? QUrl() : QUrl::fromLocalFile(m_attachments->files().folder());
    if (raw)
        SetupMessagePages(m_pages, viewer.TextShown && m_textView, viewer.HtmlShown);
    if (m_textView) {
        setImagesShown(m_textView, States.HTMLImage);
        loadDocument(m_textView, m_textDocument, m_baseUrl, false);
    }
    if (m_htmlView) {
        setImagesShown(m_htmlView, States.HTMLImage);
        // Drops the filter an earlier allowRemoteImages may have installed, so that the permission
        // given for one message does not carry over to the next.
        m_htmlView->setRemoteImageFilter({});
        loadDocument(m_htmlView, m_htmlDocument, m_baseUrl, false);
    }
}

// Affects the HTML view only and keeps its image setting: with pictures switched off, the policy
// still forbids them. The filter is installed before the load, so it is in place for the first
// request. A later change of the switch or the white list takes effect at the next call.
void TMessageDisplay::allowRemoteImages(const QString &senderAddress)
{
    if (!m_htmlView)
        return;
    // "WebBugs (Wanzen) sperren" blocks; "Hinweis auf Webbugs anzeigen" only decides about the notice.
    const bool guard = States.WebBugBlock && !IsWebBugWhiteListed(senderAddress);
    // The filter runs where the engine handles requests: it holds its own copy of the switch.
    m_htmlView->setRemoteImageFilter([guard](const QUrl &url) {
        return !IsWebBugAddress(url.toString(QUrl::FullyEncoded), guard);
    });
    loadDocument(m_htmlView, m_htmlDocument, m_baseUrl, true);
}

void TMessageDisplay::applyImageOption(bool on, bool withText)
{
    // Nothing has been shown yet, so there is nothing to load again.
    if (m_textDocument.isEmpty() && m_htmlDocument.isEmpty())
        return;
    // A view takes the option at its next load only.
    if (m_textView && withText) {
        setImagesShown(m_textView, on);
        loadDocument(m_textView, m_textDocument, m_baseUrl, false);
    }
    if (m_htmlView) {
        setImagesShown(m_htmlView, on);
        m_htmlView->setRemoteImageFilter({});
        loadDocument(m_htmlView, m_htmlDocument, m_baseUrl, false);
    }
}

// The display object ends with this call; a caller that wants to allow remote pictures or change
// the option later needs a TMessageDisplay of its own.
void ShowMessageInViewer(void *, const QByteArray *raw, QTabWidget *pages, Platform::WebView *textView,
                         Platform::WebView *htmlView)
{
    TMessageDisplay display(pages, textView, htmlView);
    display.show(raw);
}

bool ReplaceWebBugImages(Platform::WebView *browser)
{
    if (!browser)
        return false;
    bool ok = false;
    // Pictures without a src yield an empty string instead of being left out, so that a position
    // in this list is also the position in document.images.
    const QVariant value = browser->runScriptAndWait(
        QStringLiteral("Array.prototype.map.call(document.images, function (i) { return i.getAttribute('src') || ''; })"),
        kBrowserWaitMs, &ok);
    if (!ok)
        return false;
    const QVariantList sources = value.toList();
    QJsonArray replacements;
    for (int i = 0; i < sources.size(); ++i) {
        if (!IsWebBugImage(sources.at(i).toString()))
            continue;
        const QString file = NewWebBugPlaceholderFile();
        if (file.isEmpty())
            continue;
        // Each entry pairs the picture's position with the placeholder's file address. Pictures
        // that are no web bug, or for which no placeholder file could be made, are skipped and
        // stay as they are.
        replacements.append(QJsonArray{i, QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)});
    }
    if (replacements.isEmpty())
        return false;
    const QString list = QString::fromUtf8(QJsonDocument(replacements).toJson(QJsonDocument::Compact));
    // Both values go in through a single arg call: percent codes in the file addresses are then
    // not taken for place markers, as a second arg call could do. A picture gone since the first
    // script is passed over.
    browser->runScriptAndWait(QStringLiteral("(function (list, alt) { var imgs = document.images;"
                                             " list.forEach(function (r) { var i = imgs[r[0]]; if (!i) return;"
                                             " i.alt = alt; i.src = r[1]; i.height = 48; i.width = 48; }); return true; })(%1, %2)")
                                  .arg(list, Platform::WebView::jsString(WebBugPlaceholderText())),
                              kBrowserWaitMs);
    return true;
}
