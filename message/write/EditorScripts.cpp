/*
 * Builds the JavaScript that the editor runs in its page: cleaning markup, moving in a long quote,
 * inserting pieces, handling the automatic signature and reading the result back. Each call
 * returns script text, or markup for the signature holder, and runs nothing itself. Scripts that
 * need cleaning carry tlvClean in front, so they do not depend on an earlier one; what must last
 * between runs is kept on window. A parked quote is spared by cleaning only after tlvQuoteRun has
 * recorded it in window.tlvQuote, so a quote run has to come before a script that cleans the
 * document.
 */
#include "message/write/EditorScripts.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Makes a script string literal, its quotes included, which is why the placeholders in the scripts
// have no quotes around them.
QString js(const QString &text)
{
    // The text is wrapped in an array so that the JSON writer does the escaping of quotes,
    // backslashes and line breaks. Cutting the first and last byte takes the brackets off again: a
    // one-element array holding a"b leaves "a\"b".
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

// Cleans everything below root, which may be the document, a fragment or a detached copy; root
// itself is not visited. Active elements go, with meta dropped only for refresh and set-cookie,
// and so do event attributes and script addresses. A scheme is compared without blanks and control
// characters, so "java", a line break and "script:" still reads as javascript. A picture stays
// only if its address begins with own and has no "..", or is a cid or an image data address; one
// on a web server is removed as a whole element.
const char kClean[] = R"JS(
function tlvClean(root, own) {
    // The scheme as the engine reads it (blanks and control characters inside do not count), from the
    // text before the first colon only: a long data address is not copied for it.
    var blank = /[\s\u0000-\u001f]+/g;
    function scheme(v) {
        var c = v.indexOf(':');
        if (c < 0) return '';
        var s = v.substring(0, c).toLowerCase();
        return s === 'http' || s === 'https' || s === 'mailto' ? s : s.replace(blank, '');
    }
    function afterScheme(v) {
        return v.substring(v.indexOf(':') + 1, v.indexOf(':') + 65).replace(blank, '').toLowerCase();
    }
    var active = {script: 1, noscript: 1, iframe: 1, frame: 1, frameset: 1, object: 1, embed: 1, applet: 1,
                  base: 1, form: 1, link: 1, meta: 1, portal: 1, template: 1};
    // One walk over the elements; what goes is taken out after it, so that the walk stays on its way.
    // Most of a large mail's elements have no attributes and cost nothing beyond the walk.
    var drop = [];
    var walk = document.createTreeWalker(root, NodeFilter.SHOW_ELEMENT);
    for (var e = walk.nextNode(); e; e = walk.nextNode()) {
        var tag = e.localName;
        // The quote still on its way into the page (see tlvQuoteRun) stays until it has been moved.
        if (tag === 'template' && window.tlvQuote && window.tlvQuote.t === e) continue;
        if (active[tag] === 1) {
            var eq = tag === 'meta' ? (e.getAttribute('http-equiv') || '').toLowerCase() : '';
            if (tag !== 'meta' || eq === 'refresh' || eq === 'set-cookie') { drop.push(e); continue; }
        }
        if (tag !== 'img' && !e.hasAttributes()) continue;
        var names = e.getAttributeNames();
        for (var k = names.length - 1; k >= 0; --k) {
            var name = names[k].toLowerCase();
            if (name.startsWith('on') || name === 'formaction' || name === 'srcdoc') {
                e.removeAttribute(names[k]); continue;
            }
            var value = e.getAttribute(names[k]);
            if (value === null || value.indexOf(':') < 0) continue;
            var s = scheme(value);
            if (s === 'javascript' || s === 'vbscript' || s === 'livescript') { e.removeAttribute(names[k]); continue; }
            if ((name === 'href' || name === 'xlink:href' || name === 'action') && s === 'data') { e.removeAttribute(names[k]); continue; }
        }
        if (tag === 'img') {
            var src = e.getAttribute('src') || '';
            var sc = scheme(src);
            var mine = own && src.indexOf(own) === 0 && src.indexOf('..') < 0;
            if (!(mine || sc === 'cid' || sc === 'data' && afterScheme(src).indexOf('image/') === 0)) drop.push(e);
        } else if (tag === 'body' || tag === 'table' || tag === 'td') {
            var bg = e.getAttribute('background');
            if (bg && !(own && bg.indexOf(own) === 0)) e.removeAttribute('background');
        }
    }
    for (var d = 0; d < drop.length; ++d)
        drop[d].remove();
}
)JS";

// The body as text, line for line as the user sees it. innerText gives every <p> an empty line before
// and after, but the editor's paragraphs (Enter) show without a gap: a block counts as one line break,
// two only where its margin shows as an empty line.
const char kText[] = R"JS(
function tlvText(root) {
    // The text grows in pieces; only its end is looked at (a look at the whole text per line made a
    // 1 MB draft take seconds).
    var parts = [], size = 0, breaks = 0, space = false;
    function add(t) { parts.push(t); size += t.length; }
    function lastChar() { return parts.length ? parts[parts.length - 1].slice(-1) : ''; }
    function trimSpaces() {
        while (parts.length) {
            var p = parts[parts.length - 1], n = p.length;
            while (n && p.charCodeAt(n - 1) === 32) --n;
            size -= p.length - n;
            if (n) { parts[parts.length - 1] = p.substring(0, n); return; }
            parts.pop();
        }
    }
    function trailingBreaks() {
        var count = 0;
        for (var i = parts.length - 1; i >= 0; --i)
            for (var k = parts[i].length - 1; k >= 0; --k) {
                if (parts[i].charCodeAt(k) !== 10) return count;
                ++count;
            }
        return count;
    }
    function want(n) { if (size) breaks = Math.max(breaks, n); }
    function put(t) {
        if (!t) return;
        if (breaks) {
            // A line ended by <br> already counts towards the break a block end asks for.
            trimSpaces();
            var have = trailingBreaks();
            if (breaks > have) add('\n'.repeat(breaks - have));
            breaks = 0; space = false;
        }
        add(t);
    }
    function gap(e, cs, side) {
        var m = parseFloat(side === 'top' ? cs.marginTop : cs.marginBottom) || 0;
        return m >= 0.5 * (parseFloat(cs.fontSize) || 16) ? 2 : 1;
    }
    function walk(node, parentStyle) {
        if (node.nodeType === 3) {
            var p = node.parentElement, cs = parentStyle || (p ? getComputedStyle(p) : null);
            if (cs && cs.visibility === 'hidden') return;
            var ws = cs ? cs.whiteSpace : 'normal', t = node.data.replace(/\r\n?/g, '\n');
            if (ws === 'pre' || ws === 'pre-wrap' || ws === 'break-spaces') {
                put(t); space = false; return;
            }
            if (ws === 'pre-line') t = t.replace(/[ \t\f]+/g, ' ').replace(/ ?\n ?/g, '\n');
            else t = t.replace(/[ \t\n\f]+/g, ' ');
            if (t.charAt(0) === ' ' && (space || breaks || !size || lastChar() === '\n')) t = t.substring(1);
            if (!t) return;
            put(t);
            space = t.charAt(t.length - 1) === ' ';
            return;
        }
        if (node.nodeType !== 1) return;
        var name = node.nodeName;
        if (/^(SCRIPT|STYLE|HEAD|TITLE|TEMPLATE|NOSCRIPT)$/.test(name)) return;
        var cs = getComputedStyle(node);
        if (cs.display === 'none') return;
        if (name === 'BR') { trimSpaces(); put('\n'); space = false; return; }
        var d = cs.display;
        var cell = d === 'table-cell';
        var block = !cell && !/^(inline|inline-block|inline-flex|inline-grid|inline-table|contents|ruby|ruby-text)$/.test(d);
        if (block) want(name === 'P' ? gap(node, cs, 'top') : 1);
        for (var c = node.firstChild; c; c = c.nextSibling) walk(c, cs);
        if (block) want(name === 'P' ? gap(node, cs, 'bottom') : 1);
        if (cell && node.nextElementSibling) { put('\t'); space = false; }
    }
    walk(root);
    trimSpaces();
    // A no-break space is kept where a line ends with it (the signature's "-- "), unlike a plain one.
    return parts.join('').replace(/\u00a0/g, ' ');
}
)JS";

// Moves a long quote, parked in a template at its place so that the engine lays out the rest first,
// into the page: the template's top-level nodes go in front of it (a signature added after the quote
// stays after it), each cleaned on its way, for budget milliseconds and at most a few hundred nodes a
// run (below zero: all of it); a container of many elements is rebuilt piece by piece so that no single
// run holds the whole mail. The state lives in the page between runs. True once nothing is left and the
// template is gone.
const char kQuote[] = R"JS(
function tlvQuoteRun(id, own, budget) {
    var q = window.tlvQuote;
    if (!q) {
        // The parser may still be filling the template.
        if (document.readyState === 'loading') return false;
        var found = document.getElementById(id);
        if (!found || found.localName !== 'template') return true;
        // The empty element in front only set the parser's mode.
        var first = found.content.firstChild;
        if (first && first.nodeType === 1 && first.localName === 'span' && !first.hasAttributes() && !first.firstChild)
            first.remove();
        q = window.tlvQuote = {t: found, stack: [{src: found.content, dst: null, node: null}], last: null, done: false};
    }
    if (q.done) return true;
    var t = q.t, stack = q.stack, end = budget < 0 ? Infinity : performance.now() + budget;
    // The engine lays out what came in after the run: a few hundred nodes a run keep that short too.
    var left = budget < 0 ? Infinity : 200;
    var split = {div: 1, table: 1, tbody: 1, thead: 1, tfoot: 1, tr: 1, td: 1, th: 1, blockquote: 1, center: 1,
                 section: 1, article: 1, main: 1, ul: 1, ol: 1, dl: 1, font: 1, span: 1};
    var frag = document.createDocumentFragment(), level = null;
    function place() {
        if (!frag.firstChild) return;
        tlvClean(frag, own);
        if (level.dst && level.dst.isConnected) { level.dst.appendChild(frag); return; }
        // A container taken out with an edit: its rest goes in as the top level's does.
        var lastTop = frag.lastChild;
        if (t.isConnected) t.parentNode.insertBefore(frag, t);
        // The template itself was taken out with an edit: what is left follows what came in before.
        else if (q.last && q.last.isConnected) q.last.parentNode.insertBefore(frag, q.last.nextSibling);
        else if (document.body) document.body.appendChild(frag);
        q.last = lastTop;
    }
    while (stack.length) {
        var top = stack[stack.length - 1];
        if (level !== top) { place(); level = top; }
        var n = top.src.firstChild;
        if (!n) {
            stack.pop();
            if (top.node) top.node.remove();
            continue;
        }
        if (left <= 0 || performance.now() >= end) break;
        --left;
        if (n.nodeType === 1 && split[n.localName] === 1 && n.childElementCount > 8) {
            var shell = n.cloneNode(false);
            frag.appendChild(shell);
            place();
            stack.push({src: n, dst: shell, node: n});
            continue;
        }
        frag.appendChild(n);
    }
    place();
    if (stack.length) return false;
    if (t.parentNode) t.remove();
    q.done = true;
    return true;
}
)JS";

} // namespace

// One timed step of moving the parked quote into the page. The script's value is false while work
// remains and true when it is done or no template with that id exists, so the caller repeats it
// until it gets true. A run moves at most 200 nodes. A div with 20 child elements is placed as an
// empty shell and refilled child by child, while one with 8 is moved whole.
QString EditorQuoteScript(const QString &templateId, const QString &ownPrefix, int budgetMs)
{
    // tlvQuoteRun cleans each piece before it enters the page, so the cleaner has to be defined
    // along with it. Its place in the quote is kept in window.tlvQuote; defining the functions
    // again on the next run does not disturb that.
    return EditorCleanScript() + QString::fromUtf8(kQuote)
        + QStringLiteral("tlvQuoteRun(%1, %2, %3);\n").arg(js(templateId), js(ownPrefix), QString::number(budgetMs));
}

// For putting in front of another script that needs the complete text. EditorSnapshotScript is
// such a case: it cleans a copy of the page, where a template still parked is not the recorded one
// and would be dropped along with the quote.
QString EditorQuoteFinishPrefix(const QString &templateId, const QString &ownPrefix)
{
    // A budget of -1 lifts both the time and the node limit, so one run finishes the move. While
    // the document is still loading it moves nothing. The void discards the result, leaving the
    // value of the whole script to what follows.
    return EditorCleanScript() + QString::fromUtf8(kQuote)
        + QStringLiteral("void tlvQuoteRun(%1, %2, -1);\n").arg(js(templateId), js(ownPrefix));
}

// Only defines tlvClean; nothing is cleaned until a script calls it.
QString EditorCleanScript()
{
    // Joined in front of the other scripts after their placeholders are filled, so arg() does not
    // search the cleaner's text.
    return QString::fromUtf8(kClean);
}

// Prepares a loaded page: cleans it, makes Enter start a p element and sets up window.tlvHover,
// which holds an address and a tag name, such as the href and "a" over a link, or two empty
// strings.
QString EditorPrepareScript(const QString &ownPrefix)
{
    // The tlvHoverBound mark keeps a second run on the same page from adding the listeners again.
    // They listen in the capture phase because mouseleave does not bubble and would otherwise not
    // reach the document from an element inside.
    return EditorCleanScript() + QStringLiteral(R"JS(
(function (own) {
    tlvClean(document, own);
    try { document.execCommand('defaultParagraphSeparator', false, 'p'); } catch (e) {}
    // The link or picture under the pointer, for the status bar: its address and its tag.
    if (!window.tlvHoverBound) {
        window.tlvHoverBound = true;
        window.tlvHover = ['', ''];
        document.addEventListener('mouseover', function (e) {
            var t = e.target && e.target.closest ? e.target.closest('a,img') : null;
            window.tlvHover = t ? [t.getAttribute('href') || '', t.tagName.toLowerCase()] : ['', ''];
        }, true);
        document.addEventListener('mouseleave', function () { window.tlvHover = ['', '']; }, true);
    }
    return true;
})(%1);)JS").arg(js(ownPrefix));
}

// Inserts a piece at the caret, or at the end of the body when the caret is not in the text. The
// value is false only when the page has no body. With ownLine, "Hello" before the caret first
// causes a new paragraph, while a line with nothing but blanks before it is used as it is. That
// check also collapses a selection to its start, so selected text is kept; without ownLine the
// insertion replaces it.
QString EditorInsertScript(const QString &html, const QString &ownPrefix, bool ownLine)
{
    // The piece is parsed inside a template, where scripts do not run and pictures do not load,
    // and is cleaned there before it reaches the page. execCommand is tried first because it keeps
    // the insertion in the undo history. All three values go into a single arg() call below:
    // chained calls would also replace a "%2" that happens to stand in the inserted html.
    return EditorCleanScript() + QStringLiteral(R"JS(
(function (html, own, ownLine) {
    // A piece that starts a line of its own (a signature) never joins the text before the caret: with
    // text before it in its line, the line is ended first.
    function textBeforeCaret(s) {
        var caret = s.getRangeAt(0).cloneRange();
        caret.collapse(true);
        s.removeAllRanges();
        s.addRange(caret);
        s.modify('extend', 'backward', 'paragraphboundary');
        var text = s.toString();
        s.removeAllRanges();
        s.addRange(caret);
        return text.replace(/\s+/g, '') !== '';
    }
    var t = document.createElement('template');
    t.innerHTML = html;
    tlvClean(t.content, own);
    var holder = document.createElement('div');
    holder.appendChild(t.content.cloneNode(true));
    var body = document.body;
    if (!body) return false;
    var s = window.getSelection();
    if (!s || s.rangeCount === 0 || !body.contains(s.getRangeAt(0).startContainer)) {
        // No caret in the text: appended at the end, the selection left alone (setting it from here
        // would leave the user's typing nowhere).
        body.appendChild(document.createRange().createContextualFragment(holder.innerHTML));
    } else {
        if (ownLine && textBeforeCaret(s))
            document.execCommand('insertParagraph');
        // The engine may answer false although it inserted (a piece ending in a line break): the
        // piece goes in by hand only when the document did not change.
        var before = body.innerHTML;
        if (!document.execCommand('insertHTML', false, holder.innerHTML) && body.innerHTML === before) {
            var range = s.getRangeAt(0);
            range.deleteContents();
            range.insertNode(document.createRange().createContextualFragment(holder.innerHTML));
        }
    }
    tlvClean(document, own);
    return true;
})(%1, %2, %3);)JS")
        .arg(js(html), js(ownPrefix), ownLine ? QStringLiteral("true") : QStringLiteral("false"));
}

// The class name ties three places together: EditorSignatureHolderScript finds the holder by it,
// and EditorSnapshotScript takes it out of the result. A change here has to be made there too.
QString EditorSignatureHolder(const QString &html)
{
    // An empty line before it, where the person writes: what is typed there stays out of the holder.
    return QStringLiteral("<p><br></p><div class=\"tlvAutoSignature\">") + html + QStringLiteral("</div>");
}

// Works in two steps. With an empty argument it returns the holder's present content, or an empty
// string unless there is exactly one holder. Given that content later, it removes the holder and
// leaves the caret in its place, ready for EditorInsertScript, but only if the content is still
// the same; an edited signature stays and the value is false.
QString EditorSignatureHolderScript(const QString &innerHtml)
{
    // Pass back what the first step returned, not the html once given to EditorSignatureHolder:
    // the engine writes markup in its own form, so the two can differ without an edit. The range
    // is set before the removal because the holder's position is unknown afterwards.
    return QStringLiteral(R"JS(
(function (old) {
    var found = document.querySelectorAll('div.tlvAutoSignature');
    if (old === '') return found.length === 1 ? found[0].innerHTML : '';
    if (found.length !== 1 || found[0].innerHTML !== old) return false;
    var holder = found[0];
    var r = document.createRange();
    r.setStartBefore(holder);
    r.collapse(true);
    holder.parentNode.removeChild(holder);
    var s = window.getSelection();
    s.removeAllRanges();
    s.addRange(r);
    return true;
})(%1);)JS").arg(js(innerHtml));
}

// Reads the page without changing it. Until loading is complete the value has only ready set to
// false, so the caller must check ready before using html, text or background.
QString EditorSnapshotScript(const QString &ownPrefix)
{
    // The html comes from a cleaned copy, so the live page keeps its signature mark for later
    // lookups. The text is read from the live body, because tlvText depends on computed styles
    // that a detached copy lacks. Two paragraphs "a" and "b" without margins give one line break
    // between them; with a margin of 16 px at a font size of 16 px, which is at least half, they
    // give two. The doctype is added by hand since outerHTML does not contain it.
    return EditorCleanScript() + QString::fromUtf8(kText) + QStringLiteral(R"JS(
(function (own) {
    var d = document;
    if (d.readyState !== 'complete' || !d.documentElement) return {ready: false};
    var copy = d.documentElement.cloneNode(true);
    tlvClean(copy, own);
    // The mark of the automatic signature is the editor's own.
    var marked = copy.querySelectorAll('.tlvAutoSignature');
    for (var i = 0; i < marked.length; ++i) {
        marked[i].classList.remove('tlvAutoSignature');
        if (!marked[i].classList.length) marked[i].removeAttribute('class');
    }
    var body = d.body;
    return {
        ready: true,
        html: '<!DOCTYPE html>\n' + copy.outerHTML,
        text: body ? tlvText(body) : '',
        background: body ? (body.getAttribute('background') || '') : ''
    };
})(%1);)JS")
        .arg(js(ownPrefix));
}
