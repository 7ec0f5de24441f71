/*
 * Drives an embedded WebView from C++ by two routes: reads take a snapshot or wait for a script's
 * result, while edits are handed over as scripts and report nothing back from the page. Routines
 * that need a finished page test isDocumentLoaded first, so a call made too early does nothing or
 * returns an empty value. Text meant for a script passes through WebView::jsString, because the
 * scripts use it as a JavaScript string literal without adding quotes. The free functions keep no
 * state between calls; what they change lives in the page.
 */
#include "core/web/BrowserDocument.h"

#include "core/TextHtml.h"

#include <QCoreApplication>

using Platform::WebView;

TEventObject::TEventObject(Event event, QObject *parent) : QObject(parent), m_event(std::move(event)) {}

bool TEventObject::Invoke(int dispatchId)
{
    if (dispatchId != 0)
        return false;
    // Calling an empty std::function would throw std::bad_function_call, so it is skipped; id 0
    // still counts as handled then.
    if (m_event)
        m_event(this);
    return true;
}

void WBLoadHTML(WebView *browser, const QString &html)
{
    if (!browser)
        return;
    browser->loadHtml(html);
    // The result of the wait is dropped, so a time-out shows only when the caller asks
    // WBDocumentLoaded afterwards.
    browser->waitForLoad(kBrowserWaitMs);
}

QString WBGetDocumentSource(WebView *browser)
{
    if (!browser || !browser->isDocumentLoaded())
        return QString();
    const WebView::Snapshot snap = browser->snapshot(kBrowserWaitMs);
    // An empty string can mean no browser, an unfinished page or an invalid snapshot; callers
    // cannot tell these apart.
    return snap.valid ? snap.html : QString();
}

QString GetBrowserHTML(WebView *browser)
{
    return WBGetDocumentSource(browser);
}

QString GetWrappedHTML(WebView *browser)
{
    QString html = WBGetDocumentSource(browser);
    // Each end is tested on its own and ignoring case. An empty source fails both tests and comes
    // out as "<HTML></HTML>", so the result is never empty.
    if (!html.startsWith(QLatin1String("<HTML>"), Qt::CaseInsensitive))
        html.prepend(QLatin1String("<HTML>"));
    if (!html.endsWith(QLatin1String("</HTML>"), Qt::CaseInsensitive))
        html.append(QLatin1String("</HTML>"));
    return html;
}

void WBAppendBodyHTML(WebView *browser, const QString &html)
{
    if (!browser)
        return;
    // insertAdjacentHTML parses only the new markup; assigning innerHTML would rebuild the nodes
    // already there. A page without a body stays as it is.
    browser->runScript(QStringLiteral("if (document.body) document.body.insertAdjacentHTML('beforeend', %1);")
                           .arg(WebView::jsString(html)));
}

// The script first looks for a range that spans exactly one child of one container. An element
// such as IMG there stops the insertion, while the listed text tags do not. One selected character
// in a text node also has an offset difference of 1, but a text node has no children, so n is
// undefined and the insertion goes on. In design mode execCommand goes first, which keeps the edit
// in the undo history; otherwise the range is replaced by hand and the caret set behind the last
// new node.
void WBInsertHTMLAtSelection(WebView *browser, const QString &html)
{
    if (!browser)
        return;
    // A selected element (a picture, a control) is left alone; otherwise the markup replaces the
    // selection or goes in at the caret (at the end of the body when there is no caret).
    static const char script[] = R"JS((function (html) {
    var d = document, s = window.getSelection();
    if (s && s.rangeCount === 1 && s.type === 'Range') {
        var r0 = s.getRangeAt(0);
        if (r0.startContainer === r0.endContainer && r0.endOffset - r0.startOffset === 1) {
            var n = r0.startContainer.childNodes[r0.startOffset];
            if (n && n.nodeType === 1 && !/^(SPAN|B|I|U|FONT|P|DIV|A|EM|STRONG)$/.test(n.nodeName))
                return false;
        }
    }
    if (!d.body) return false;
    if (!s || s.rangeCount === 0) {
        d.body.insertAdjacentHTML('beforeend', html);
        return true;
    }
    if (d.designMode === 'on' && d.execCommand('insertHTML', false, html))
        return true;
    var r = s.getRangeAt(0);
    r.deleteContents();
    var frag = r.createContextualFragment(html);
    var last = frag.lastChild;
    r.insertNode(frag);
    if (last) { r.setStartAfter(last); r.collapse(true); s.removeAllRanges(); s.addRange(r); }
    return true;
})(%1))JS";
    browser->runScript(QString::fromUtf8(script).arg(WebView::jsString(html)));
}

bool WBSetTitle(WebView *browser, const QString &title)
{
    if (!WBDocumentLoaded(browser))
        return false;
    browser->runScript(QStringLiteral("document.title = %1;").arg(WebView::jsString(title)));
    // True means the script was handed over, not that the page has run it.
    return true;
}

void WBViewSource(WebView *browser)
{
    if (browser && browser->isDocumentLoaded())
        browser->viewSource();
}

bool WBDocumentLoaded(WebView *browser)
{
    return browser && browser->isDocumentLoaded();
}

void WBFocusDocument(WebView *browser)
{
    if (!WBDocumentLoaded(browser))
        return;
    if (QWidget *target = browser->focusProxy())
        target->setFocus(Qt::OtherFocusReason);
    else
        browser->setFocus(Qt::OtherFocusReason);
}

int WBHighlightText(WebView *document, const QString &text, int count, int flags)
{
    Q_UNUSED(count)
    if (!document || text.isEmpty() || !document->isDocumentLoaded())
        return 0;
    // The text is escaped, so "a.b" matches only literally, and whole words are bounded by Unicode
    // letters, digits and "_" because \b knows ASCII only: "Tür" is not hit in "Türe". Text nodes
    // are collected before any is replaced, since changing the tree during the walk would disturb
    // it. Each node is searched alone, so a word split by tags is not found. With frames present
    // the outer document is not searched, and a frame that cannot be read adds nothing.
    static const char script[] = R"JS((function (text, matchCase, wholeWord) {
    function pattern(mc, ww) {
        var p = text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
        if (ww) p = '(?<![\\p{L}\\p{N}_])' + p + '(?![\\p{L}\\p{N}_])';
        return new RegExp(p, mc ? 'gu' : 'giu');
    }
    function mark(d, re) {
        if (!d || !d.body) return 0;
        var walker = d.createTreeWalker(d.body, NodeFilter.SHOW_TEXT, null), nodes = [];
        while (walker.nextNode()) {
            var p = walker.currentNode.parentNode;
            if (p && (p.nodeName === 'SCRIPT' || p.nodeName === 'STYLE')) continue;
            nodes.push(walker.currentNode);
        }
        var hits = 0, last = null;
        nodes.forEach(function (node) {
            var s = node.nodeValue, pos = 0, frag = null, m;
            re.lastIndex = 0;
            while ((m = re.exec(s)) !== null) {
                if (!frag) frag = d.createDocumentFragment();
                frag.appendChild(d.createTextNode(s.substring(pos, m.index)));
                var span = d.createElement('span');
                span.setAttribute('style', 'background-color: Yellow; font-weight: bolder;');
                span.textContent = m[0];
                frag.appendChild(span);
                last = span;
                ++hits;
                pos = m.index + m[0].length;
            }
            if (frag) {
                frag.appendChild(d.createTextNode(s.substring(pos)));
                node.parentNode.replaceChild(frag, node);
            }
        });
        if (last) last.scrollIntoView();
        return hits;
    }
    try {
        var frames = document.querySelectorAll('iframe, frame');
        if (frames.length === 0) return mark(document, pattern(matchCase, wholeWord));
        var total = 0;
        for (var i = 0; i < frames.length && i < 100; ++i) {
            try { total += mark(frames[i].contentDocument, pattern(false, false)); } catch (e) {}
        }
        return total;
    } catch (e) { return 0; }
})(%1, %2, %3))JS";
    bool ok = false;
    // The arg() call with several values fills all places in one pass, so a search text containing
    // "%2" is not taken for a placeholder. Flags 6 (2 + 4) sets both conditions.
    const QVariant hits = document->runScriptAndWait(
        QString::fromUtf8(script).arg(WebView::jsString(text), (flags & wbfMatchCase) ? QStringLiteral("true") : QStringLiteral("false"),
                                      (flags & wbfWholeWord) ? QStringLiteral("true") : QStringLiteral("false")),
        kBrowserWaitMs, &ok);
    return ok ? hits.toInt() : 0;
}

bool DocumentHasSelection(WebView *document)
{
    return !GetDocumentSelection(document).isEmpty();
}

QString GetDocumentSelection(WebView *document)
{
    if (!WBDocumentLoaded(document))
        return QString();
    const WebView::Snapshot snap = document->snapshot(kBrowserWaitMs);
    // A DOM selection of type "Caret" spans nothing; only "Range" has text. Trimming makes a
    // selection of mere blanks empty too, so DocumentHasSelection reports none.
    if (!snap.valid || snap.selectionType != QLatin1String("Range"))
        return QString();
    return snap.selectionText.trimmed();
}

bool WaitForDocumentComplete(WebView *browser)
{
    if (!browser)
        return false;
    return browser->waitForLoad(kBrowserWaitMs);
}

QString GetBodyBackground(WebView *browser)
{
    if (!WBDocumentLoaded(browser))
        return QString();
    const WebView::Snapshot snap = browser->snapshot(kBrowserWaitMs);
    return snap.valid ? snap.bodyBackground : QString();
}

void SetBodyBackground(WebView *browser, const QString &value)
{
    if (!WBDocumentLoaded(browser))
        return;
    // An empty value leaves an empty attribute in place; it does not remove it.
    browser->runScript(QStringLiteral("if (document.body) document.body.setAttribute('background', %1);")
                           .arg(WebView::jsString(value)));
}

bool OpenLinkExternally(const QString &url, bool fromTopLevelBrowser)
{
    if (!fromTopLevelBrowser || !IsURL(url))
        return false;
    const bool opened = Platform::openUrlExternally(QUrl(url));
    // Event handlers can run inside this call, so a caller must expect its own state to have
    // changed on return.
    QCoreApplication::processEvents();
    return opened;
}
