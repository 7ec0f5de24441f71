#pragma once
// A small scanner over the tags of an HTML text for the builder: it finds attribute values (picture
// addresses, backgrounds, charset declarations) and rewrites them in place, leaving everything else
// byte for byte. It does not build a document tree; text outside tags is never touched.
#include <QString>

#include <functional>

namespace HtmlScan {

// One attribute of a tag as found in the text.
struct Attribute
{
    QString tag;        // lower case
    QString name;       // lower case
    QString value;      // entities decoded
    qsizetype valueStart = -1, valueEnd = -1; // the raw value's span (without quotes); -1 without value
};

// Calls fn for every attribute of every tag, in document order. fn returns true and sets replacement
// (raw HTML, quoted by the scanner) to change the value; returning true with a null replacement
// removes the attribute's value (it becomes empty).
void RewriteAttributes(QString &html, const std::function<bool(const Attribute &, QString &replacement)> &fn);

// Count of <img> tags.
int CountImages(const QString &html);

// HTML-escapes text for an element or a quoted attribute value.
QString Escape(const QString &text);
// Decodes the entities of an attribute value (&amp; &lt; &gt; &quot; &#39; &#N; &#xN;).
QString DecodeEntities(const QString &text);

// The document's charset declarations (<meta charset> and the content of <meta http-equiv=
// "Content-Type">) say charset; when there is none, one is put after <head> (or made).
void SetMetaCharset(QString &html, const QString &charset);

} // namespace HtmlScan
