/*
 * Turns one received message into a text page and an HTML document that a view can load whole.
 * Execute walks the flattened parts, gathering plain text until the first HTML part that is not
 * blank, then passes over all parts again to write the pictures that HTML references. Each written
 * picture adds a pair to ContentIdMap, and ReplaceReferences puts the file URLs in at the end.
 * Markup is appended after Execute, because HtmlShown decides where it goes. No field is reset
 * between calls, so each message needs its own viewer.
 */
#include "message/render/SynaViewer.h"

#include "core/TextHtml.h"
#include "core/UnitStates.h"
#include "store/MimeDecoder.h"

#include <QRegularExpression>
#include <QTabWidget>
#include <QUrl>
#include <QUtf8StringView>

#include <algorithm>
#include <map>
#include <vector>

#include "message/render/MessageAttachments.h"

bool AttachmentsPending = false;

namespace {

const QString kTextSeparator = QStringLiteral("<br><br><hr noshade width=\"400\" size=\"2\" align=\"left\">");

// Just the empty body and a single line break count as blank; spaces or two breaks are still
// shown.
bool isBlankBody(const QByteArray &data)
{
    return data.isEmpty() || data == "\r\n" || data == "\n";
}

// Pure ASCII gives false although it is valid UTF-8, so true is real evidence for UTF-8: the bytes
// C3 A9 pass, a lone E9 before a letter does not.
bool isValidUtf8WithHighBytes(const QByteArray &bytes)
{
    bool high = false;
    for (const char c : bytes) {
        if (uchar(c) > 127) {
            high = true;
            break;
        }
    }
    return high && QUtf8StringView(bytes).isValidUtf8();
}

bool isUtf8Name(const QString &name)
{
    const QString n = name.trimmed().toLower();
    return n == u"utf-8" || n == u"utf8";
}

// The region reaches at least 2048 bytes and further when the head is longer, but never past the
// data: a head ending at 500 gives 2048, one at 3000 gives 3000, a 100-byte document 100. A head
// end in mixed case is not found and leaves 2048.
qsizetype declarationRegion(const QByteArray &bytes)
{
    const qsizetype head = bytes.indexOf("</head");
    qsizetype end = 2048;
    if (head < 0) {
        const qsizetype upper = bytes.indexOf("</HEAD");
        if (upper > end)
            end = upper;
    } else if (head > end) {
        end = head;
    }
    return std::min(end, bytes.size());
}

// "=" and "(" open a reference without quotes, as in src=cid:x and url(cid:x); ")" and ">" are
// their closing partners in isBoundaryAfter.
bool isBoundaryBefore(QChar c)
{
    return c == u'"' || c == u'\'' || c == u'=' || c == u'(' || c.isSpace();
}

bool isBoundaryAfter(QChar c)
{
    return c == u'"' || c == u'\'' || c == u')' || c == u'>' || c.isSpace();
}

} // namespace

QString HtmlDocumentCharset(const QByteArray &bytes, const QString &mimeCharset)
{
    // The quote is optional so that both charset="x" and content="text/html; charset=x" match.
    static const QRegularExpression declaration(QStringLiteral("charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:-]+)"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QString region = QString::fromLatin1(bytes.left(declarationRegion(bytes)));
    const QRegularExpressionMatch m = declaration.match(region);
    const QString declared = m.hasMatch() ? m.captured(1) : QString();
    // Used once the declared "utf-8" has no support in the bytes; a MIME charset that says UTF-8
    // too is then no better, so Windows-1252 is taken.
    auto fallback = [&] {
        return (!mimeCharset.isEmpty() && !isUtf8Name(mimeCharset)) ? mimeCharset : QStringLiteral("windows-1252");
    };
    if (declared.isEmpty()) {
        // Without a declaration the MIME charset stands, except a UTF-8 the bytes contradict. Pure
        // ASCII keeps it.
        if (isUtf8Name(mimeCharset) && !isValidUtf8WithHighBytes(bytes) && !QUtf8StringView(bytes).isValidUtf8())
            return QStringLiteral("windows-1252");
        return mimeCharset.isEmpty() ? QStringLiteral("windows-1252") : mimeCharset;
    }
    if (isUtf8Name(declared)) {
        // Pure ASCII reads the same in every charset this could fall back to.
        return isValidUtf8WithHighBytes(bytes) ? QStringLiteral("utf-8") : fallback();
    }
    // The bytes C3 A9 under this declaration would otherwise show as two characters instead of one
    // "é".
    if (declared.compare(QStringLiteral("iso-8859-1"), Qt::CaseInsensitive) == 0 && isValidUtf8WithHighBytes(bytes))
        return QStringLiteral("utf-8");
    return declared;
}

QString DecodeHtmlPart(const QByteArray &bytes, const QString &mimeCharset)
{
    static const QRegularExpression declaration(QStringLiteral("(charset\\s*=\\s*[\"']?\\s*)([A-Za-z0-9_.:-]+)"),
                                                QRegularExpression::CaseInsensitiveOption);
    QString text = DecodeCharsetText(bytes, HtmlDocumentCharset(bytes, mimeCharset));
    // Counted in characters of the decoded text, not bytes. A missing head end gives -1 + 1 = 0,
    // so 4096 applies; one at 6000 gives 6001. The text's own size caps both.
    const qsizetype region = std::min<qsizetype>(text.size(), std::max<qsizetype>(4096, text.indexOf(QStringLiteral("</head"), 0, Qt::CaseInsensitive) + 1));
    QString head = text.left(region);
    head.replace(declaration, QStringLiteral("\\1utf-8"));
    // Only the head changes: the rest of a large document is not copied again.
    if (QStringView(head) != QStringView(text).left(region))
        text.replace(0, region, head);
    return text;
}

// All searches run on the unchanged html, so an inserted URL is never searched for further keys.
// Hits are gathered key by key, then sorted by position so that the gaps between them can be
// copied in one pass.
QString ReplaceReferences(const QString &html, const QList<QPair<QString, QString>> &references)
{
    struct Hit {
        qsizetype pos;
        qsizetype end;
        qsizetype key;
    };
    std::vector<Hit> hits;
    std::map<qsizetype, qsizetype> taken; // start -> end of the references kept so far
    for (qsizetype k = references.size() - 1; k >= 0; --k) {
        const QString &key = references.at(k).first;
        if (key.isEmpty())
            continue;
        qsizetype pos = 0;
        while ((pos = html.indexOf(key, pos)) >= 0) {
            const qsizetype end = pos + key.size();
            // Both neighbours are tested so that "cid:img1" does not match the start of
            // "cid:img10".
            const bool before = pos == 0 || isBoundaryBefore(html.at(pos - 1));
            const bool after = end >= html.size() || isBoundaryAfter(html.at(end));
            if (before && after) {
                // A reference inside one that an earlier key replaced is gone by then.
                auto next = taken.lower_bound(pos);
                // Kept ranges never overlap each other, so checking the nearest one on either side
                // is enough. In src="my pic.png" a later key "my pic.png" holds 5 to 15; "pic.png"
                // at 8 then finds the previous end 15 > 8 and is dropped.
                const bool overlapsNext = next != taken.end() && next->first < end;
                const bool overlapsPrevious = next != taken.begin() && std::prev(next)->second > pos;
                if (!overlapsNext && !overlapsPrevious) {
                    taken.emplace(pos, end);
                    hits.push_back({pos, end, k});
                }
            }
            pos = end;
        }
    }
    if (hits.empty())
        return html;
    std::sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) { return a.pos < b.pos; });
    QString out;
    out.reserve(html.size() + qsizetype(hits.size()) * 64);
    qsizetype copied = 0;
    for (const Hit &hit : hits) {
        out += QStringView(html).mid(copied, hit.pos - copied);
        out += references.at(hit.key).second;
        copied = hit.end;
    }
    out += QStringView(html).mid(copied);
    return out;
}

void TSynaViewer::Execute(const QByteArray *raw, const TMimeDecoder *decoded)
{
    if (!raw || raw->isEmpty())
        return;
    // Declared outside the if because parts holds pointers into the decoder until the end of the
    // function.
    TMimeDecoder own;
    if (!decoded || !decoded->top()) {
        if (!own.decode(*raw))
            return;
        decoded = &own;
    }
    const std::vector<const TMimeDecoderPart *> parts = FlattenParts(*decoded);
    for (size_t slot = 0; slot < parts.size(); ++slot) {
        // A blank HTML part does not set the flag, so the walk goes on to the next candidate.
        if (m_htmlSeen)
            break; // every part after the first HTML part only serves its pictures
        walkDisplayPart(*parts[slot], int(slot));
    }
    if (m_htmlSeen) {
        // Starts again at slot 0, since a picture may stand before the HTML part. The slot picks
        // the file's sub-folder and must stay the index in FlattenParts.
        for (size_t slot = 0; slot < parts.size(); ++slot)
            extractInlineImage(*parts[slot], int(slot));
        m_htmlDocument = ReplaceReferences(HtmlText, ContentIdMap);
        m_foldedHtml.clear();
        HtmlShown = true;
    }
}

// A container is skipped only as itself; its sub-parts are entries of their own in the walk.
void TSynaViewer::walkDisplayPart(const TMimeDecoderPart &part, int)
{
    if (part.isContainer() || part.Disposition == u"ATTACHMENT" || part.Primary != u"TEXT")
        return;
    if (part.Secondary != u"HTML" && part.Secondary != u"PLAIN")
        return;
    QByteArray data = part.decodedData();
    if (isBlankBody(data))
        return;
    if (part.Secondary == u"HTML") {
        showHtmlPart(data, part.Charset);
        return;
    }
    showTextPart(DecodeCharsetText(data, part.Charset));
}

// "a\r\nb\r\n" splits into "a", "b" and an empty line; the empty one is removed and its break
// added back at the end, giving "a<BR>\r\nb<BR>\r\n".
void TSynaViewer::showTextPart(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // A text ending in a line break leaves one empty last line: that break still ends the text.
    const bool endsWithBreak = !lines.isEmpty() && lines.last().isEmpty() && lines.size() > 1;
    if (endsWithBreak)
        lines.removeLast();
    // A lone dot ends a message in SMTP and POP3 transfer and is not part of the text. It is
    // looked for after the empty last line is gone, so ".\r\n" is caught too.
    if (!lines.isEmpty() && lines.last() == u".")
        lines.removeLast();
    TextToHTMLLinks(lines);
    QString html = lines.join(QStringLiteral("<BR>\r\n"));
    if (endsWithBreak && !lines.isEmpty())
        html += QStringLiteral("<BR>\r\n");
    if (TextAppendMode)
        m_textBody += kTextSeparator + html;
    else
        m_textBody = html;
    TextShown = true;
    TextAppendMode = true;
}

// Setting m_htmlSeen ends the display walk; HtmlShown waits until the references are replaced.
void TSynaViewer::showHtmlPart(const QByteArray &bytes, const QString &mimeCharset)
{
    m_htmlSeen = true;
    HtmlText = DecodeHtmlPart(bytes, mimeCharset);
}

void TSynaViewer::extractInlineImage(const TMimeDecoderPart &part, int slot)
{
    // The generic binary type is accepted as well, so a picture sent without an image type can
    // still be matched by its reference.
    const bool imageType = part.Primary == u"IMAGE" || (part.Primary == u"APPLICATION" && part.Secondary == u"OCTET-STREAM");
    if (part.isContainer() || !imageType || part.ContentID.isEmpty())
        return;
    // "<img1@x>" becomes "img1@x" and the key "cid:img1@x". When the id occurs nowhere in the
    // HTML, the file name is tried as the key.
    QString id = part.ContentID;
    id.remove(u'<').remove(u'>');
    id = id.trimmed();
    QString key;
    // One folded copy serves every picture: a case-blind search of a large document each time was slow.
    if (!id.isEmpty() && m_foldedHtml.isEmpty())
        m_foldedHtml = HtmlText.toCaseFolded();
    if (!id.isEmpty() && m_foldedHtml.contains(id.toCaseFolded()))
        key = id.contains(QStringLiteral("cid:"), Qt::CaseInsensitive) ? id : QStringLiteral("cid:") + id;
    else
        key = part.FileName;
    // A picture the document does not reference is not shown and not written.
    if (key.isEmpty() || !HtmlText.contains(key))
        return;
    // The first part with a key wins; a later duplicate is neither written nor mapped.
    for (const auto &entry : std::as_const(ContentIdMap)) {
        if (entry.first == key)
            return;
    }
    const QString name = part.FileName.isEmpty() ? QStringLiteral("image.") + part.Secondary.toLower() : part.FileName;
    // The part is decoded only if its file is not there yet; file() calls the lambda before it
    // returns, so the captured reference stays valid.
    const QString path = m_files.file(slot, name, [&part] { return part.decodedData(); });
    if (path.isEmpty())
        return;
    // Encoding turns a space into %20, so the URL stays one value even in an attribute without
    // quotes.
    ContentIdMap.append({key, QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
}

QString TSynaViewer::textDocument() const
{
    return TextShown ? BuildHTMLPage(m_textBody) : QString();
}

namespace {
// The last body end is taken, so an earlier one quoted in the content is passed over; without one
// the markup goes at the very end.
void appendBeforeBodyEnd(QString &document, const QString &html)
{
    const qsizetype end = document.lastIndexOf(QStringLiteral("</body"), -1, Qt::CaseInsensitive);
    if (end < 0)
        document += html;
    else
        document.insert(end, html);
}
} // namespace

void TSynaViewer::appendToText(const QString &html)
{
    if (TextShown && !m_textBody.isEmpty())
        m_textBody += html;
}

// Without an HTML part the markup is kept for the otherwise empty page that htmlViewDocument
// builds.
void TSynaViewer::appendToHtml(const QString &html)
{
    if (HtmlShown)
        appendBeforeBodyEnd(m_htmlDocument, html);
    else
        m_htmlExtra += html;
}

QString TSynaViewer::textViewDocument() const
{
    return TextShown ? textDocument() : BuildHTMLPage(QString());
}

QString TSynaViewer::htmlViewDocument() const
{
    return HtmlShown ? m_htmlDocument : BuildHTMLPage(m_htmlExtra);
}

void SetupMessagePages(QTabWidget *pages, bool textShown, bool htmlShown)
{
    if (!pages)
        return;
    pages->setUpdatesEnabled(false);
    // Stays 2 for HTML alone and for a message with neither; both show page 1. FirstShowPlain
    // counts only when both kinds exist.
    int tag = 2;
    if (textShown && htmlShown) {
        pages->setCurrentIndex(States.FirstShowPlain ? 0 : 1);
        tag = 1;
    } else if (textShown) {
        pages->setCurrentIndex(0);
        tag = 0;
    } else {
        pages->setCurrentIndex(1);
    }
    pages->setProperty("tag", tag);
    pages->setUpdatesEnabled(true);
}
