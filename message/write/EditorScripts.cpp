#include "message/write/EditorScripts.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QString js(const QString &text)
{
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

const char kClean[] = R"JS(
function tlvClean(root, own) {
    var bad = root.querySelectorAll('script,noscript,iframe,frame,frameset,object,embed,applet,base,form,'
        + 'link,meta,portal,template,svg script');
    for (var i = 0; i < bad.length; ++i) {
        var n = bad[i];
        if (n.nodeName === 'META') {
            var eq = (n.getAttribute('http-equiv') || '').toLowerCase();
            if (eq !== 'refresh' && eq !== 'set-cookie') continue;
        }
        if (n.nodeName === 'LINK' && (n.getAttribute('rel') || '').toLowerCase() === 'stylesheet') { n.remove(); continue; }
        n.remove();
    }
    function scheme(v) { return (v || '').replace(/[\s\u0000-\u001f]+/g, '').toLowerCase(); }
    var all = root.querySelectorAll('*');
    for (var j = 0; j < all.length; ++j) {
        var e = all[j];
        for (var k = e.attributes.length - 1; k >= 0; --k) {
            var a = e.attributes[k], name = a.name.toLowerCase(), v = scheme(a.value);
            if (name.indexOf('on') === 0 || name === 'formaction' || name === 'srcdoc') { e.removeAttribute(a.name); continue; }
            if (/^(javascript|vbscript|livescript):/.test(v)) { e.removeAttribute(a.name); continue; }
            if ((name === 'href' || name === 'xlink:href' || name === 'action') && /^data:/.test(v)) { e.removeAttribute(a.name); continue; }
        }
        if (e.nodeName === 'IMG') {
            var src = e.getAttribute('src') || '';
            var s = scheme(src);
            var mine = own && src.indexOf(own) === 0 && src.indexOf('..') < 0;
            if (!(mine || /^cid:/.test(s) || /^data:image\//.test(s))) e.remove();
        }
    }
    var bodies = root.querySelectorAll ? root.querySelectorAll('body,table,td') : [];
    for (var b = 0; b < bodies.length; ++b) {
        var bg = bodies[b].getAttribute('background');
        if (bg && !(own && bg.indexOf(own) === 0)) bodies[b].removeAttribute('background');
    }
}
)JS";

} // namespace

QString EditorCleanScript()
{
    return QString::fromUtf8(kClean);
}

QString EditorPrepareScript(const QString &ownPrefix)
{
    return EditorCleanScript() + QStringLiteral(R"JS(
(function (own) {
    tlvClean(document, own);
    try { document.execCommand('defaultParagraphSeparator', false, 'p'); } catch (e) {}
    return true;
})(%1);)JS").arg(js(ownPrefix));
}

QString EditorInsertScript(const QString &html, const QString &ownPrefix)
{
    return EditorCleanScript() + QStringLiteral(R"JS(
(function (html, own) {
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
    } else if (!document.execCommand('insertHTML', false, holder.innerHTML)) {
        var range = s.getRangeAt(0);
        range.deleteContents();
        range.insertNode(document.createRange().createContextualFragment(holder.innerHTML));
    }
    tlvClean(document, own);
    return true;
})(%1, %2);)JS")
        .arg(js(html), js(ownPrefix));
}

QString EditorSnapshotScript(const QString &ownPrefix)
{
    return EditorCleanScript() + QStringLiteral(R"JS(
(function (own) {
    var d = document;
    if (d.readyState !== 'complete' || !d.documentElement) return {ready: false};
    var copy = d.documentElement.cloneNode(true);
    tlvClean(copy, own);
    var body = d.body;
    return {
        ready: true,
        html: '<!DOCTYPE html>\n' + copy.outerHTML,
        text: body ? body.innerText : '',
        background: body ? (body.getAttribute('background') || '') : ''
    };
})(%1);)JS")
        .arg(js(ownPrefix));
}
