/*
 * Turns the bytes of a mail into headers, a raw body and a list of parts, and writes messages back
 * as bytes ready to send. LoadMessageFromStrings fills headers and body in mode 0 and otherwise
 * runs ExtractMimeParts, where PartAdder sorts the decoder's parts into texts held in memory and
 * attachments held in temp files. The text getters read that result, while the attachment checks
 * and the cid image functions work on the bytes or on the decoder's tree. Saving uses the headers
 * and the raw body, not the list of parts.
 */
#include "store/MessageParts.h"

#include "core/FileTools.h"
#include "core/SystemTools.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "store/MimeDecoder.h"

#include <QFile>
#include <QSet>
#include <QUrl>

#include "core/GMimeInclude.h"

#include <algorithm>
#include <array>

namespace {

// A name not yet given to another part of the same message: "name(1).ext", "name(2).ext", …
// These are the names the parts show and are saved under, not files of the temp folder (their data
// lie in files of their own), so a name is taken when another part of the message has it.
QString uniqueName(const QString &name, const QSet<QString> &taken)
{
    // The set must hold lower-case names, so that "A.txt" and "a.txt" count as the same name.
    if (!taken.contains(name.toLower()))
        return name;
    // Only the last dot splits: "a.tar.gz" gives "a.tar(1).gz". A dot in first place starts no
    // extension, so ".txt" gives ".txt(1)".
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1(%2)%3").arg(base, QString::number(n), ext);
        if (!taken.contains(candidate.toLower()))
            return candidate;
    }
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The flush brings out a write error, such as a full disk, while it can still be reported.
    return file.write(data) == data.size() && file.flush();
}

// A new file of the private temp folder holding data; empty when none could be made.
QString newTempFileWith(const QByteArray &data)
{
    const QString path = Platform::createTempFile(QStringLiteral("Tlv"), QStringLiteral(".tmp"));
    if (path.isEmpty())
        return path;
    if (!writeFile(path, data)) {
        // Removes what was written so far; the empty path then tells the callers that they own no
        // temp file.
        QFile::remove(path);
        return QString();
    }
    return path;
}

// Only nothing at all or a single line end counts as blank; a part of two empty lines is still a
// text.
bool isBlankText(const QByteArray &data)
{
    return data.isEmpty() || data == "\r\n" || data == "\n";
}

// Lives for one ExtractMimeParts call and appends to the message it refers to. m_names carries the
// names given so far from part to part, which keeps them distinct across the whole tree.
class PartAdder
{
public:
    explicit PartAdder(TIdMessage &msg) : m_msg(msg)
    {
        // Attachments the message already has keep their names, so new parts must avoid them.
        for (const auto &p : msg.MessageParts) {
            if (p->isAttachment())
                m_names.insert(static_cast<const TIdAttachment &>(*p).FileName.toLower());
        }
    }

    // Adds the part and, depth first, the sub-parts the decoder holds (at most three levels).
    void addTree(const TMimeDecoderPart &part)
    {
        // A container adds nothing itself, but its sub-parts are still visited.
        add(part);
        for (const auto &sub : part.SubParts)
            addTree(*sub);
    }

    // Disposition and file name decide first; the media type decides only for parts these leave
    // open. The comparisons are with upper-case words, so the decoder's fields have to be in upper
    // case.
    void add(const TMimeDecoderPart &part)
    {
        if (part.isContainer())
            return;
        QByteArray data = part.decodedData();
        const QString &d = part.Disposition;
        QString f = part.FileName;
        // Another disposition leaves attachment false even when there is a file name, and the type
        // then decides below.
        const bool dispositionKnown = d.isEmpty() || d == u"INLINE" || d == u"ATTACHMENT";
        bool attachment = false;
        if ((d.isEmpty() || d == u"INLINE") && f.isEmpty()) {
            attachment = false;
        } else if (dispositionKnown && !f.isEmpty()) {
            attachment = true;
        } else if (d == u"ATTACHMENT" && f.isEmpty()) {
            f = part.ContentID.isEmpty() ? QStringLiteral("NoName") : part.ContentID;
            if (!f.contains(u'.'))
                f += u'.' + part.Secondary;
            attachment = true;
        }
        const QString type = part.Primary.isEmpty() ? QString() : part.Primary + u'/' + part.Secondary;
        if (!attachment) {
            // An enclosed message is listed as a text file, while a delivery status is meant to be
            // read and goes on to addText.
            if (part.Primary == u"MESSAGE" && part.Secondary != u"DELIVERY-STATUS") {
                auto a = std::make_unique<TIdAttachment>();
                a->StoredPathName = newTempFileWith(data);
                // Marked as a temp file only when one was made; without it the part is still
                // listed, with an empty path.
                a->FileIsTempFile = !a->StoredPathName.isEmpty();
                a->FileName = takeName(uniqueName(QStringLiteral("MessageRFC822.txt"), m_names));
                a->ContentType = type;
                m_msg.MessageParts.push_back(std::move(a));
                return;
            }
            if (part.Primary == u"IMAGE") {
                // An image without a content id would get a name of only its extension.
                const QString id = MakeValidFileName(part.ContentID);
                f = (id.isEmpty() ? QStringLiteral("NoName") : id) + u'.' + part.Secondary;
            } else if (part.Secondary == u"CALENDAR") {
                // Has to be asked before the test for TEXT, or a TEXT/CALENDAR part would be shown
                // as plain text.
                f = uniqueName(QStringLiteral("Calendar.vcs"), m_names);
            } else if (!part.Primary.isEmpty() && part.Primary != u"TEXT" && part.Primary != u"MESSAGE") {
                // Data without a name (a PDF, a sound) is no text to show: it is listed as a file.
                f = QStringLiteral("NoName.") + part.Secondary;
            } else {
                // What remains is text, a delivery status or a part without a type.
                addText(part, type, data);
                return;
            }
        }
        addAttachment(part, type, d, f, data);
    }

    // add would skip this part because it is a container, so a TEXT/PLAIN part takes its place. It
    // gets no transfer encoding, as data is decoded already.
    void addUnsplit(const TMimeDecoderPart &part)
    {
        QByteArray data = part.decodedData();
        TMimeDecoderPart plain;
        plain.Primary = QStringLiteral("TEXT");
        plain.Secondary = QStringLiteral("PLAIN");
        plain.Charset = part.Charset;
        addText(plain, QStringLiteral("TEXT/PLAIN"), data);
    }

private:
    // Each attachment name has to pass through here; otherwise uniqueName would give the same name
    // to a later part.
    QString takeName(const QString &name)
    {
        m_names.insert(name.toLower());
        return name;
    }

    void addText(const TMimeDecoderPart &part, const QString &type, QByteArray &data)
    {
        // Blank texts get no entry, so a message can end up without a text part although it has
        // one in its structure.
        if (isBlankText(data))
            return;
        // The document's own declaration must name the charset its bytes are in.
        if (part.Secondary == u"HTML" && !part.Charset.isEmpty() && data.contains("charset=utf-8"))
            data.replace("charset=utf-8", "charset=" + part.Charset.toLatin1());
        auto t = std::make_unique<TIdText>();
        t->Body = data;
        t->ContentType = type.toLower();
        t->ContentTransfer = part.Encoding.toLower();
        t->CharSet = part.Charset;
        m_msg.MessageParts.push_back(std::move(t));
    }

    void addAttachment(const TMimeDecoderPart &part, const QString &type, QString disposition, QString f,
                       const QByteArray &data)
    {
        auto a = std::make_unique<TIdAttachment>();
        a->StoredPathName = newTempFileWith(data);
        a->FileIsTempFile = !a->StoredPathName.isEmpty();
        // Here the name consists of two quote characters, an empty name still in its quotes.
        if (f == u"\"\"")
            f = uniqueName(part.Primary == u"TEXT" ? QStringLiteral("noname.txt") : QStringLiteral("noname.") + part.Primary, m_names);
        // Cleaning comes before the check for doubles because it can make names equal: "a/x.txt"
        // and "b/x.txt" both become "x.txt", and the second is then listed as "x(1).txt".
        a->FileName = takeName(uniqueName(SafeAttachmentFileName(f), m_names));
        a->ContentType = type;
        a->ContentTransfer = part.Encoding.toLower();
        a->ContentID = part.ContentID.toLower();
        // Application data without a disposition is recorded as an attachment.
        if (part.Primary == u"APPLICATION" && disposition.isEmpty())
            disposition = QStringLiteral("attachment;");
        a->ContentDisposition = disposition.toLower();
        a->CharSet = part.Charset;
        m_msg.MessageParts.push_back(std::move(a));
    }

    TIdMessage &m_msg;
    QSet<QString> m_names; // lower case
};

// Looks at the sub-parts on all levels but not at the disposition of the part passed in, so a
// message of one single part gives false.
bool hasAttachmentBelow(const TMimeDecoderPart &part)
{
    for (const auto &sub : part.SubParts) {
        if (sub->Disposition == u"ATTACHMENT" || hasAttachmentBelow(*sub))
            return true;
    }
    return false;
}

QString charsetOfContentType(const QString &contentType)
{
    if (contentType.isEmpty())
        return QString();
    EnsureGMimeReady();
    GMimeContentType *type = g_mime_content_type_parse(nullptr, contentType.toUtf8().constData());
    if (!type)
        return QString();
    // The string belongs to type and has to be copied before the unref below.
    const char *charset = g_mime_content_type_get_parameter(type, "charset");
    const QString result = charset ? QString::fromUtf8(charset) : QString();
    g_object_unref(type);
    return result;
}

// Puts a line end between two texts only where it is needed: "a" and "b" give "a", CR LF, "b",
// while "a" with its own line end is followed by "b" directly. An empty text adds nothing.
void appendText(QString &out, const QString &text)
{
    if (!out.isEmpty() && !out.endsWith(u'\n') && !text.isEmpty())
        out += QStringLiteral("\r\n");
    out += text;
}

// The header value as one line: folds removed, blanks at both ends trimmed.
QString unfold(const char *raw)
{
    QByteArray value(raw ? raw : "");
    // Only the line end goes; the blank that starts the continued line stays and separates the
    // words. CR LF is replaced first, since removing LF alone would leave the CR behind.
    value.replace("\r\n", "");
    value.replace('\n', "");
    return Platform::fromAnsi(value.trimmed());
}

// Offset of the first byte after the blank line that ends the header, or -1 without one.
qsizetype bodyOffset(const QByteArray &lines)
{
    // For "A: 1", CR LF, CR LF, "Hi" the first line ends at offset 5, the blank line takes 6 and
    // 7, and the result is 8, where "Hi" starts.
    qsizetype start = 0;
    while (start < lines.size()) {
        qsizetype end = lines.indexOf('\n', start);
        const qsizetype lineEnd = end < 0 ? lines.size() : end;
        qsizetype len = lineEnd - start;
        if (len > 0 && lines.at(lineEnd - 1) == '\r')
            --len;
        // An empty line at the very end gives the size of the input, which means an empty body and
        // not a missing one.
        if (len == 0)
            return end < 0 ? lines.size() : end + 1;
        if (end < 0)
            return -1;
        start = end + 1;
    }
    return -1;
}

// A lone "." as the last line would end the message early when it is sent.
void dropLoneDotLine(QByteArray &lines)
{
    if (lines == "." || lines == ".\r\n" || lines == ".\n") {
        lines.clear();
        return;
    }
    for (const char *tail : {"\r\n.\r\n", "\n.\n", "\r\n.", "\n."}) {
        if (lines.endsWith(tail)) {
            // Keeps the line end before the dot: "Hi", CR LF, ".", CR LF loses 5 - 2 = 3 bytes and
            // still ends in CR LF.
            lines.chop(qsizetype(qstrlen(tail)) - (tail[0] == '\r' ? 2 : 1));
            return;
        }
    }
}

} // namespace

// Reduces a name taken from a mail to a bare file name that can be joined to a folder. The result
// is not empty, but it may equal that of another part, which is why addAttachment applies
// uniqueName afterwards.
QString SafeAttachmentFileName(const QString &name)
{
    QString base = name;
    // Either kind of slash may come from the sender's system, so the later of the two ends the
    // folder.
    const qsizetype slash = std::max(base.lastIndexOf(u'/'), base.lastIndexOf(u'\\'));
    if (slash >= 0)
        base = base.mid(slash + 1);
    base = MakeValidFileName(base);
    base.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    base = base.trimmed();
    // Leading and trailing dots go as well, so ".." becomes empty and then "NoName" instead of
    // pointing to the parent folder.
    qsizetype lead = 0;
    while (lead < base.size() && (base.at(lead) == u'.' || base.at(lead) == u' '))
        ++lead;
    base.remove(0, lead);
    while (base.endsWith(u'.') || base.endsWith(u' '))
        base.chop(1);
    if (base.isEmpty())
        return QStringLiteral("NoName");
    // Keep within what file systems take (255 bytes), the extension intact.
    return CutFileNameToBytes(base, 200);
}

// The former parts go before decoding, so after a false result they are gone as well. With
// attachmentsOnly the text parts already there are kept.
bool ExtractMimeParts(TIdMessage &msg, const QByteArray &lines, bool attachmentsOnly)
{
    if (attachmentsOnly)
        msg.removeAttachmentParts();
    else
        msg.MessageParts.clear();
    TMimeDecoder decoder;
    if (!decoder.decode(lines) || !decoder.top())
        return false;
    // Refers into the decoder, which must therefore live until the last part has been added.
    const TMimeDecoderPart &top = *decoder.top();
    // Made after the removal above, so the names of removed attachments are free again.
    PartAdder adder(msg);
    if (top.SubParts.empty() && top.isContainer()) {
        // A multipart that could not be split: its text is kept rather than showing nothing.
        adder.addUnsplit(top);
    } else if (top.SubParts.empty()) {
        adder.add(top);
    } else {
        for (const auto &sub : top.SubParts)
            adder.addTree(*sub);
    }
    return true;
}

// Counts only sub-parts that state the disposition ATTACHMENT. That is narrower than PartAdder,
// which also lists named parts without a disposition.
bool MessageHasAttachments(const QByteArray &lines)
{
    TMimeDecoder decoder;
    if (!decoder.decode(lines) || !decoder.top())
        return false;
    return hasAttachmentBelow(*decoder.top());
}

namespace {

// Whether the bytes hold "attachment" in any letter case: a Horspool search over case-folded bytes,
// with its shift table built once.
bool containsAttachmentWord(const QByteArray &bytes)
{
    static constexpr char needle[] = "attachment";
    // The closing zero byte is not counted, which leaves 10.
    static constexpr int n = sizeof needle - 1;
    static const auto shifts = [] {
        std::array<quint8, 256> t;
        t.fill(n);
        // The last letter is left out, since its distance would be 0 and the search would stop
        // moving. Later letters overwrite earlier ones: "t" gets 8 at index 1 and then 7 at index
        // 2, and 7 stays.
        for (int i = 0; i < n - 1; ++i) {
            t[uchar(needle[i])] = quint8(n - 1 - i);
            t[uchar(needle[i] - 32)] = quint8(n - 1 - i);
        }
        return t;
    }();
    const auto fold = [](uchar c) { return uchar(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    const uchar *p = reinterpret_cast<const uchar *>(bytes.constData());
    // Input shorter than the word never enters the loop and gives false.
    for (qsizetype at = 0; at + n <= bytes.size();) {
        int i = n - 1;
        while (i >= 0 && fold(p[at + i]) == uchar(needle[i]))
            --i;
        if (i < 0)
            return true;
        // Moves by the byte under the window's end: an "m" there moves it by 3, a byte that is not
        // in the word by the full 10.
        at += shifts[p[at + n - 1]];
    }
    return false;
}

} // namespace

// A message whose top part is no container has none, and a container none of whose bytes read
// "attachment" (in any case) has no such disposition: only the rest is parsed.
bool MessageHasAttachmentsQuick(const QByteArray &lines)
{
    // Expects CR LF line ends. The 2 keeps the line end of the last header line within header.
    const qsizetype headerEnd = lines.indexOf("\r\n\r\n");
    const QByteArray header = (headerEnd < 0 ? lines : lines.left(headerEnd + 2));
    bool container = false;
    qsizetype at = 0;
    while (at < header.size()) {
        qsizetype end = header.indexOf("\r\n", at);
        if (end < 0)
            end = header.size();
        if (end - at > 13 && qstrnicmp(header.constData() + at, "content-type:", 13) == 0) {
            // The value may be folded onto the next lines.
            qsizetype valueEnd = end;
            // valueEnd + 2 is the first byte of the next line; a blank or TAB there continues the
            // value.
            while (valueEnd + 2 < header.size() && (header[valueEnd + 2] == ' ' || header[valueEnd + 2] == '\t')) {
                const qsizetype next = header.indexOf("\r\n", valueEnd + 2);
                valueEnd = next < 0 ? header.size() : next;
            }
            const QByteArray value = header.mid(at + 13, valueEnd - at - 13).trimmed().toLower();
            container = value.startsWith("multipart/") || value.startsWith("message/");
            // The first Content-Type header decides; later ones are not looked at.
            break;
        }
        at = end + 2;
    }
    // Ordered by cost: the header test first, then the search through the bytes, and the full
    // decoding only when both hold.
    return container && containsAttachmentWord(lines) && MessageHasAttachments(lines);
}

namespace {
// When the message itself is declared as HTML, its first text part counts whatever type that part
// has. The pointer belongs to msg and is valid only while its parts stay.
const TIdText *firstHtmlText(const TIdMessage &msg)
{
    const bool messageIsHtml = msg.ContentType().contains(QStringLiteral("html"), Qt::CaseInsensitive);
    for (const auto &p : msg.MessageParts) {
        if (p->isText() && (messageIsHtml || p->ContentType.contains(QStringLiteral("html"), Qt::CaseInsensitive)))
            return static_cast<const TIdText *>(p.get());
    }
    return nullptr;
}
} // namespace

bool MessageHasHtmlPart(const TIdMessage &msg)
{
    return firstHtmlText(msg) != nullptr;
}

// An empty result can mean an empty part as well as none; MessageHasHtmlPart tells the two apart.
QString GetMessageHtmlText(const TIdMessage &msg)
{
    const TIdText *text = firstHtmlText(msg);
    return text ? text->bodyText() : QString();
}

QString GetMessagePlainText(const TIdMessage &msg)
{
    QString out;
    const QString contentType = msg.ContentType().toLower();
    // The raw body is used only when it was not marked as encoded, and an HTML body is kept out of
    // the plain text.
    if (!msg.IsEncoded && !(contentType.contains(QStringLiteral("html")) && !msg.Body.isEmpty()))
        appendText(out, DecodeCharsetText(msg.Body, charsetOfContentType(msg.ContentType())));
    const bool messageIsPlain = contentType.contains(QStringLiteral("plain"));
    for (const auto &p : msg.MessageParts) {
        // Compared in lower case only, which fits the types addText stores.
        if (p->isText() && (messageIsPlain || p->ContentType.contains(QStringLiteral("plain"))))
            appendText(out, static_cast<const TIdText &>(*p).bodyText());
    }
    return out;
}

// Mode 0 replaces headers and body and leaves the message without parsed parts; another mode
// rebuilds only the parts. The UID is put back at the end because it does not come from the bytes.
bool LoadMessageFromStrings(TIdMessage &msg, const QByteArray &input, int mode)
{
    const QByteArray lines = CapHeaderBlock(input);
    const QString uid = msg.UID;
    bool ok = true;
    if (mode == 0) {
        msg.Clear();
        const qsizetype offset = bodyOffset(lines);
        const QByteArray head = offset < 0 ? lines : lines.left(offset);
        msg.Body = offset < 0 ? QByteArray() : lines.mid(offset);
        // Makes GetMessagePlainText skip the raw body and take its text from the parts alone.
        msg.IsEncoded = true;
        // Only the header goes to the parser: the body is kept as it came.
        QByteArray block = head;
        // The parser gets a block that ends in a blank line even when the input stops in the
        // middle of a header.
        if (!block.endsWith('\n'))
            block += "\r\n";
        block += "\r\n";
        GMimeMessage *message = ParseGMimeMessage(block);
        if (message) {
            GMimeHeaderList *list = g_mime_object_get_header_list(GMIME_OBJECT(message));
            const int count = list ? g_mime_header_list_get_count(list) : 0;
            // Walks the list in order, so repeated headers stay separate entries. Names and values
            // belong to the message and are copied before the unref.
            for (int i = 0; i < count; ++i) {
                GMimeHeader *h = g_mime_header_list_get_header_at(list, i);
                msg.Headers.append({QString::fromLatin1(g_mime_header_get_name(h)), unfold(g_mime_header_get_raw_value(h))});
            }
            g_object_unref(message);
        }
        // Input without a single readable header counts as failed, although Body has been filled
        // by then.
        ok = !msg.Headers.isEmpty();
    } else {
        ok = ExtractMimeParts(msg, lines, false);
    }
    if (!uid.isEmpty())
        msg.UID = uid;
    return ok;
}

bool SaveMessageToStrings(QByteArray &lines, TIdMessage &msg)
{
    if (!msg.MsgId().isEmpty())
        msg.setHeader(QStringLiteral("Message-Id"), msg.MsgId());
    lines.clear();
    for (const TIdMessage::Header &h : std::as_const(msg.Headers)) {
        // Bcc is left out, or each recipient could read the hidden addresses.
        if (h.first.compare(QStringLiteral("Bcc"), Qt::CaseInsensitive) == 0)
            continue;
        lines += Platform::toAnsi(h.first) + ": " + Platform::toAnsi(h.second) + "\r\n";
    }
    lines += "\r\n";
    // The body goes out as stored; changes to MessageParts have no effect on it.
    lines += msg.Body;
    dropLoneDotLine(lines);
    return true;
}

// On success the caller owns the message and has to release it with g_object_unref; on failure
// message is null.
bool LoadMessageFromStrings(GMimeMessage *&message, const QByteArray &lines)
{
    message = ParseGMimeMessage(lines);
    return message != nullptr;
}

bool SaveMessageToStrings(QByteArray &lines, GMimeMessage *message)
{
    lines.clear();
    if (!message)
        return false;
    EnsureGMimeReady();
    if (const char *id = g_mime_message_get_message_id(message)) {
        // id points into the message, and the setter replaces that very string, so it needs a copy
        // to read from.
        const QByteArray kept(id);
        g_mime_message_set_message_id(message, kept.constData());
    }
    GMimeFormatOptions *options = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    // Hides the header in this output only; the message object keeps it.
    g_mime_format_options_add_hidden_header(options, "Bcc");
    GMimeStream *stream = g_mime_stream_mem_new();
    g_mime_object_write_to_stream(GMIME_OBJECT(message), options, stream);
    g_mime_format_options_free(options);
    GByteArray *array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    // The array belongs to the stream, so its bytes are copied before the stream is released.
    if (array)
        lines = QByteArray(reinterpret_cast<const char *>(array->data), qsizetype(array->len));
    g_object_unref(stream);
    dropLoneDotLine(lines);
    return true;
}

QString RewriteCidImageSources(const QString &html, const std::function<QString(const QString &)> &resolve,
                               int *imageCount)
{
    QString out;
    out.reserve(html.size());
    int images = 0;
    // End of the input already taken over into out; text between two replacements is copied only
    // when the second is made.
    qsizetype copied = 0;
    qsizetype pos = 0;
    const qsizetype n = html.size();
    auto isSpace = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; };
    while ((pos = html.indexOf(QStringLiteral("<img"), pos, Qt::CaseInsensitive)) >= 0) {
        qsizetype i = pos + 4;
        if (i < n && !isSpace(html.at(i)) && html.at(i) != u'/' && html.at(i) != u'>') {
            pos = i; // another tag, e.g. <imgx>
            continue;
        }
        ++images;
        qsizetype srcStart = -1, srcLength = 0;
        // Each pass takes one attribute. Quoted values are skipped as a whole, so a ">" inside
        // quotes does not end the tag.
        while (i < n && html.at(i) != u'>') {
            while (i < n && (isSpace(html.at(i)) || html.at(i) == u'/'))
                ++i;
            const qsizetype nameStart = i;
            while (i < n && !isSpace(html.at(i)) && html.at(i) != u'=' && html.at(i) != u'>' && html.at(i) != u'/')
                ++i;
            const QString name = html.mid(nameStart, i - nameStart);
            while (i < n && isSpace(html.at(i)))
                ++i;
            if (i >= n || html.at(i) != u'=')
                continue;
            ++i;
            while (i < n && isSpace(html.at(i)))
                ++i;
            qsizetype valueStart = i, valueEnd = i;
            if (i < n && (html.at(i) == u'"' || html.at(i) == u'\'')) {
                const QChar quote = html.at(i);
                valueStart = i + 1;
                valueEnd = html.indexOf(quote, valueStart);
                // A quote that is not closed makes the value run to the end of the text.
                if (valueEnd < 0)
                    valueEnd = n;
                i = std::min(n, valueEnd + 1);
            } else {
                while (i < n && !isSpace(html.at(i)) && html.at(i) != u'>')
                    ++i;
                valueEnd = i;
            }
            // Of several src attributes the first one counts.
            if (srcStart < 0 && name.compare(QStringLiteral("src"), Qt::CaseInsensitive) == 0) {
                srcStart = valueStart;
                srcLength = valueEnd - valueStart;
            }
        }
        if (srcStart >= 0) {
            const QString source = html.mid(srcStart, srcLength);
            if (source.contains(QStringLiteral("cid:"), Qt::CaseInsensitive)) {
                const QString path = resolve ? resolve(source) : QString();
                // An empty path leaves the source as it was.
                if (!path.isEmpty()) {
                    out += QStringView(html).mid(copied, srcStart - copied);
                    // Fully encoded, because a blank in the path would end a value written without
                    // quotes.
                    out += QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
                    copied = srcStart + srcLength;
                }
            }
        }
        pos = i;
    }
    out += QStringView(html).mid(copied);
    if (imageCount)
        *imageCount = images;
    return out;
}

// Searches the direct sub-parts of the top part for an INLINE part with this content id and writes
// its data to the temp folder. An empty result leaves the image source unchanged.
QString InlinePartFileForCid(const TMimeDecoder &decoder, const QString &source)
{
    const TMimeDecoderPart *top = decoder.top();
    if (!top)
        return QString();
    for (const auto &part : top->SubParts) {
        if (part->Disposition != u"INLINE")
            continue;
        QString id = part->ContentID;
        id.remove(u'<').remove(u'>');
        // The id "<a1@x>" becomes "cid:a1@x", the form in which the source names it.
        if (!id.contains(QStringLiteral("cid:"), Qt::CaseInsensitive))
            id.prepend(QStringLiteral("cid:"));
        if (id.compare(source, Qt::CaseInsensitive) != 0)
            continue;
        if (part->FileName.isEmpty())
            return QString();
        const QString folder = GetTempDir();
        if (folder.isEmpty())
            return QString();
        const QString path = folder + SafeAttachmentFileName(part->FileName);
        // The path is checked before the write, so nothing is written outside the temp folder.
        if (!Platform::isInsideFolder(path, folder) || !writeFile(path, part->decodedData()))
            return QString();
        AddTempImageFile(path);
        return path;
    }
    return QString();
}

// True as soon as the text has an img tag, even if no source was replaced.
bool PrepareHtmlCidImages(QString &html, const TMimeDecoder &decoder)
{
    int images = 0;
    html = RewriteCidImageSources(
        html, [&](const QString &source) { return InlinePartFileForCid(decoder, source); }, &images);
    return images > 0;
}

// Decodes the first uuencoded block of the body and returns it as text with CR LF line ends;
// without a block the result is empty.
QString ExtractUUEncodedParts(const QString &bodyText)
{
    QStringList lines = bodyText.split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // Stays at the end when no begin line is found, so the decoding loop does not run.
    qsizetype start = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        bool isNumber = false;
        // In "begin 644 a.txt" the characters 6 to 8 hold the number and character 9 is the blank
        // before the name.
        const int mode = line.mid(6, 3).toInt(&isNumber);
        if (line.size() >= 10 && line.left(6).compare(QStringLiteral("BEGIN "), Qt::CaseInsensitive) == 0
            && isNumber && mode > 0 && line.at(9) == u' ') {
            start = i + 1;
            break;
        }
    }
    EnsureGMimeReady();
    QByteArray decoded;
    // The begin line has been skipped already, so the decoder is told that it is past it. state
    // and save carry its position from line to line.
    int state = GMIME_UUDECODE_STATE_BEGIN;
    guint32 save = 0;
    for (qsizetype i = start; i < lines.size(); ++i) {
        if (lines.at(i).trimmed().toUpper() == u"END")
            break;
        // The split took the line end away, but the decoder needs it to know where the next line
        // starts.
        const QByteArray in = Platform::toAnsi(lines.at(i)) + '\n';
        QByteArray out(in.size() + 4, Qt::Uninitialized);
        const size_t written = g_mime_encoding_uudecode_step(reinterpret_cast<const unsigned char *>(in.constData()),
                                                             size_t(in.size()),
                                                             reinterpret_cast<unsigned char *>(out.data()), &state, &save);
        decoded.append(out.constData(), qsizetype(written));
        if (state & GMIME_UUDECODE_STATE_END)
            break;
    }
    QStringList text = Platform::fromAnsi(decoded).split(u'\n');
    for (QString &line : text) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // Decoded text that ends in a line end splits into one empty last entry; it is dropped so that
    // the line end added below is not a second one.
    if (!text.isEmpty() && text.last().isEmpty())
        text.removeLast();
    return text.isEmpty() ? QString() : text.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}
