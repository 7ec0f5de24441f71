/*
 * Reads an Outlook data file through libpst and rebuilds its mails as complete MIME messages with
 * GMime. Opening loads the library's index and then walks the folder tree once, which fills both
 * the folder list and a map from folder id to tree node. Reading a folder looks its id up in that
 * map, so it yields nothing until opening has succeeded. Each item is parsed, turned into bytes by
 * buildMessage and freed before the caller receives the result. Embedded messages take the same
 * path recursively, down to a fixed depth. Sets of visited nodes and depth limits make the walks
 * end even on circular data.
 */
#include "store/outlookreader/PstFile.h"

#include "core/GMimeInclude.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QLocale>
#include <QtEndian>

#include <libpst/libpst.h>
extern "C" {
#include <libpst/lzfu.h> // declared without C linkage
}

#include <cstdlib>
#include <cstring>

namespace Outlook {

namespace {

// Descriptor ids carry their kind in the low five bits.
constexpr quint64 kNidTypeMask = 0x1f;
constexpr quint64 kNidNormalFolder = 0x02;
constexpr quint64 kNidSearchFolder = 0x03;

// An embedded message inside an embedded message ... is followed only this deep.
constexpr int kMaxEmbedding = 4;

// Masks out everything but the kind: id 0x122 gives 0x122 & 0x1f = 0x02, a normal folder. The walk
// uses this to pick folders, while the item loops use it to leave sub folders out.
bool isFolderId(quint64 id)
{
    const quint64 type = id & kNidTypeMask;
    return type == kNidNormalFolder || type == kNidSearchFolder;
}

// Folders whose items are mail: no class given, notes, meeting requests, reports.
bool isMailType(int type)
{
    return type == 0 || type == PST_TYPE_NOTE || type == PST_TYPE_SCHEDULE || type == PST_TYPE_REPORT;
}

// Converts the string inside the item itself, then returns a copy, so the result stays valid after
// pst_freeItem. A missing string gives an empty array.
QByteArray utf8Of(pst_item *item, pst_string &s)
{
    if (!s.str)
        return {};
    pst_convert_utf8(item, &s);
    return QByteArray(s.str);
}

QString textOf(pst_item *item, pst_string &s)
{
    return QString::fromUtf8(utf8Of(item, s)).trimmed();
}

// A FILETIME counts 100 ns steps since 1601, so the ticks are divided down to seconds and shifted
// by the 11644473600 seconds between 1601 and 1970. 116444736000000000 ticks become second 0, 1
// January 1970. A null pointer or zero ticks give an invalid QDateTime, which buildMessage takes
// as the sign to try its next date.
QDateTime fileTimeToUtc(const FILETIME *ft)
{
    if (!ft)
        return {};
    const quint64 ticks = (quint64(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
    if (ticks == 0)
        return {};
    const qint64 seconds = qint64(ticks / 10000000ULL) - 11644473600LL;
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// The C locale keeps day and month names English on every system, as mail headers require. The
// fixed +0000 is only right because the argument is already UTC: second 0 gives "Thu, 1 Jan 1970
// 00:00:00 +0000".
QByteArray rfc2822Date(const QDateTime &utc)
{
    return QLocale::c().toString(utc, QStringLiteral("ddd, d MMM yyyy HH:mm:ss")).toLatin1() + " +0000";
}

QByteArray encodeText(const QString &text)
{
    EnsureGMimeReady();
    char *encoded = g_mime_utils_header_encode_text(nullptr, text.toUtf8().constData(), "utf-8");
    const QByteArray out(encoded ? encoded : "");
    // GMime allocates the string with GLib, so it goes back through g_free once its bytes are
    // copied.
    g_free(encoded);
    return out;
}

// A mailbox (or a bare name with an empty address when the file holds none) as a header value.
QByteArray mailboxText(const QString &name, const QString &address)
{
    EnsureGMimeReady();
    QByteArray out;
    if (address.isEmpty()) {
        char *phrase = g_mime_utils_header_encode_phrase(nullptr, name.toUtf8().constData(), "utf-8");
        out = QByteArray(phrase ? phrase : "") + " <>";
        g_free(phrase);
    } else {
        InternetAddress *a = internet_address_mailbox_new(name.isEmpty() ? nullptr : name.toUtf8().constData(),
                                                          address.toUtf8().constData());
        char *text = internet_address_to_string(a, g_mime_format_options_get_default(), TRUE);
        out = QByteArray(text ? text : "");
        g_free(text);
        g_object_unref(a);
    }
    // A line break left in the value would end the header line and start a new field, so each CR
    // or LF becomes a space.
    return out.replace('\r', ' ').replace('\n', ' ');
}

// Takes the semicolon list of display names and joins the entries with commas. "Sales; ;Support"
// gives "Sales <>, Support <>": the blank entry is skipped.
QByteArray nameListText(const QString &names)
{
    QByteArray out;
    for (const QString &name : names.split(u';', Qt::SkipEmptyParts)) {
        const QString n = name.trimmed();
        if (n.isEmpty())
            continue;
        if (!out.isEmpty())
            out += ", ";
        // An entry that has an @ and no space is taken as an address and serves as both name and
        // address; anything else is a bare name.
        out += mailboxText(n, n.contains(u'@') && !n.contains(u' ') ? n : QString());
    }
    return out;
}

// The header fields of the file's transport header, without those that describe the original body's
// MIME structure (the body is built anew). CR LF lines; the empty line that ends the header is not kept.
QByteArray transportFields(const QByteArray &raw)
{
    QByteArray text = raw;
    // CR LF is reduced first, so the second replacement meets only lone CRs and does not turn one
    // line end into two.
    text.replace("\r\n", "\n").replace('\r', '\n');
    const qsizetype end = text.indexOf("\n\n");
    // Keeps the newline that ends the last field and cuts off the rest. Without an empty line the
    // whole text counts as header.
    if (end >= 0)
        text.truncate(end + 1);
    static const QByteArrayList dropped = {"content-type", "content-transfer-encoding", "mime-version",
                                           "content-disposition", "content-id"};
    QByteArray out;
    bool keep = true;
    for (const QByteArray &line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        // A folded line shares the fate of the field it continues, which is what keep remembers
        // between rounds. One that comes before any kept field is dropped.
        if (line[0] == ' ' || line[0] == '\t') {
            if (keep && !out.isEmpty())
                out += line + "\r\n";
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) { // not a field: dropped with what continues it
            keep = false;
            continue;
        }
        keep = !dropped.contains(line.left(colon).trimmed().toLower());
        if (keep)
            out += line + "\r\n";
    }
    return out;
}

// Matches a name only at the start of a line, so "Reply-To:" does not pass for "To:". Case is
// ignored on both sides.
bool hasField(const QByteArray &fields, const QByteArray &name)
{
    const QByteArray lower = fields.toLower();
    const QByteArray key = name.toLower() + ':';
    return lower.startsWith(key) || lower.contains("\n" + key);
}

QByteArray partBytes(GMimeObject *object)
{
    GMimeStream *stream = g_mime_stream_mem_new();
    GMimeFormatOptions *options = g_mime_format_options_clone(g_mime_format_options_get_default());
    // Mail lines end in CR LF, and the header fields put in front of this output already do.
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    g_mime_object_write_to_stream(object, options, stream);
    g_mime_format_options_free(options);
    GByteArray *array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    // The array belongs to the stream, so its bytes are copied before the stream is released.
    QByteArray bytes = array ? QByteArray(reinterpret_cast<const char *>(array->data), qsizetype(array->len)) : QByteArray();
    g_object_unref(stream);
    return bytes;
}

// The part keeps its own reference to the content, so both local references are dropped here. The
// bytes are handed over unencoded; the transfer encoding set on the part is applied when it is
// written.
void setContent(GMimePart *part, const QByteArray &bytes)
{
    GMimeStream *stream = g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size()));
    GMimeDataWrapper *content = g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT);
    g_mime_part_set_content(part, content);
    g_object_unref(content);
    g_object_unref(stream);
}

GMimePart *textPart(const char *subtype, const QByteArray &text, const QByteArray &charset = "utf-8")
{
    GMimePart *part = g_mime_part_new_with_type("text", subtype);
    g_mime_content_type_set_parameter(g_mime_object_get_content_type(GMIME_OBJECT(part)), "charset", charset.constData());
    QByteArray bytes = text;
    // Going through plain LF first keeps an existing CR LF from growing into CR CR LF.
    bytes.replace("\r\n", "\n").replace("\n", "\r\n");
    setContent(part, bytes);
    bool ascii = true;
    for (char c : bytes)
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    g_mime_part_set_content_encoding(part, ascii ? GMIME_CONTENT_ENCODING_7BIT : GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    if (ascii) // long lines still need an encoding that wraps them
        g_mime_part_set_content_encoding(part, g_mime_part_get_best_content_encoding(part, GMIME_ENCODING_CONSTRAINT_7BIT));
    return part;
}

// The MIME name of a Windows code page as the file's internet code page names it.
QByteArray charsetOfCodePage(int cp)
{
    // The number carries over directly: 1252 gives "windows-1252". In the next range the offset is
    // 28590, so 28591 gives "iso-8859-1" and 28605 gives "iso-8859-15".
    if (cp >= 1250 && cp <= 1258)
        return "windows-" + QByteArray::number(cp);
    if (cp >= 28591 && cp <= 28606)
        return "iso-8859-" + QByteArray::number(cp - 28590);
    switch (cp) {
    case 20127: return "us-ascii";
    case 932: return "shift_jis";
    case 936: return "gb2312";
    case 949: return "euc-kr";
    case 950: return "big5";
    case 20866: return "koi8-r";
    case 21866: return "koi8-u";
    case 50220: return "iso-2022-jp";
    case 51932: return "euc-jp";
    case 54936: return "gb18030";
    default: return "utf-8"; // 65001 and what is not known here
    }
}

bool isToken(const QByteArray &s)
{
    if (s.isEmpty())
        return false;
    // The cast to uchar is needed because std::isalnum is undefined for negative char values,
    // which bytes above 0x7f can be.
    for (char c : s)
        if (!(std::isalnum(uchar(c)) || std::strchr("!#$&-^_.+", c)))
            return false;
    return true;
}

// Builds a base64 part from raw bytes; the caller owns the reference it gets back. An empty name
// or content id leaves that header information out.
GMimePart *attachmentPart(const QByteArray &data, const QString &name, const QByteArray &mimeType, const QString &contentId,
                          bool inlinePart = false)
{
    QByteArray type = mimeType.trimmed().toLower();
    const qsizetype slash = type.indexOf('/');
    // Both halves must be plain tokens. "image/png" passes, while "image/png; name=x" fails on the
    // semicolon and the space and falls back to the generic type, as does a type without a slash.
    if (slash <= 0 || !isToken(type.left(slash)) || !isToken(type.mid(slash + 1)))
        type = "application/octet-stream";
    // Searched again because type may just have been replaced, which moves the slash.
    const qsizetype s = type.indexOf('/');
    GMimePart *part = g_mime_part_new_with_type(type.left(s).constData(), type.mid(s + 1).constData());
    setContent(part, data);
    g_mime_object_set_disposition(GMIME_OBJECT(part), inlinePart ? "inline" : "attachment");
    if (!name.isEmpty())
        g_mime_part_set_filename(part, name.toUtf8().constData());
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    if (!contentId.isEmpty())
        g_mime_object_set_content_id(GMIME_OBJECT(part), contentId.toUtf8().constData());
    return part;
}

// Control characters become spaces, so "a\nb" turns into "a b" and the name stays on one line in
// headers and in the folder list.
QString cleanName(QString name)
{
    for (QChar &c : name)
        if (c.unicode() < 0x20)
            c = u' ';
    return name.trimmed();
}

QByteArray buildMessage(pst_file *pf, pst_item *item, int depth);

// The message of an embedded-message attachment, empty when it cannot be read.
QByteArray embeddedMessage(pst_file *pf, pst_item_attach *attach, int depth)
{
    // The top mail is built at depth 0 and each embedded one at depth + 1. With a limit of 4,
    // messages at depths 1 to 4 are built, and what is attached to the one at depth 4 is left out.
    if (depth >= kMaxEmbedding || !attach->i_id)
        return {};
    pst_index_ll *index = pst_getID(pf, attach->i_id);
    if (!index)
        return {};
    // pst_parse_item wants a tree node, so a temporary one is made that holds only the index
    // entry. The attachment's own id2 list goes along, so that the inner item's sub nodes are
    // looked up there.
    pst_desc_tree desc;
    std::memset(&desc, 0, sizeof desc);
    desc.desc = index;
    pst_item *inner = pst_parse_item(pf, &desc, attach->id2_head);
    if (!inner)
        return {};
    QByteArray bytes = inner->email ? buildMessage(pf, inner, depth + 1) : QByteArray();
    pst_freeItem(inner);
    return bytes;
}

// Requires item->email to be set; both callers check it first. The steps depend on their order:
// header fields, then bodies and attachments, each fed into the hash, and only then the boundaries
// taken from that hash.
QByteArray buildMessage(pst_file *pf, pst_item *item, int depth)
{
    EnsureGMimeReady();
    pst_item_email *email = item->email;
    QByteArray fields = email->header.str ? transportFields(QByteArray(email->header.str)) : QByteArray();
    // What the transport header lacks comes from the item's properties.
    if (!hasField(fields, "Date")) {
        // Tries the sent date, then the arrival date, then the creation date. If none is valid the
        // message gets no Date field, so the result does not depend on the time of the import.
        QDateTime when = fileTimeToUtc(email->sent_date);
        if (!when.isValid())
            when = fileTimeToUtc(email->arrival_date);
        if (!when.isValid())
            when = fileTimeToUtc(item->create_date);
        if (when.isValid())
            fields += "Date: " + rfc2822Date(when) + "\r\n";
    }
    if (!hasField(fields, "From")) {
        QString name = textOf(item, email->outlook_sender_name);
        if (name.isEmpty())
            name = textOf(item, email->outlook_sender_name2);
        QString address;
        // The first candidate that looks like an Internet address wins. Other forms, such as a
        // directory name without an @, are passed over, and the name then stands with an empty
        // address.
        for (pst_string *candidate : {&email->sender_address, &email->sender2_address}) {
            const QString a = textOf(item, *candidate);
            if (a.contains(u'@') && !a.contains(u' ')) {
                address = a;
                break;
            }
        }
        if (!name.isEmpty() || !address.isEmpty())
            fields += "From: " + mailboxText(cleanName(name), address) + "\r\n";
    }
    if (!hasField(fields, "To")) {
        const QByteArray to = nameListText(cleanName(textOf(item, email->sentto_address)));
        if (!to.isEmpty())
            fields += "To: " + to + "\r\n";
    }
    if (!hasField(fields, "Cc")) {
        const QByteArray cc = nameListText(cleanName(textOf(item, email->cc_address)));
        if (!cc.isEmpty())
            fields += "Cc: " + cc + "\r\n";
    }
    if (!hasField(fields, "Subject")) {
        QString subject = QString::fromUtf8(utf8Of(item, item->subject));
        for (QChar &c : subject)
            if (c.unicode() < 0x20)
                c = u' ';
        // Short ASCII subjects go out as they are: 899 characters plus "Subject: " make 908, below
        // the 998 that a mail line may hold. Longer ones, or those with other characters, go
        // through the encoder.
        bool plainAscii = subject.size() < 900;
        for (QChar c : std::as_const(subject))
            plainAscii = plainAscii && c.unicode() < 0x7f;
        if (!subject.isEmpty())
            fields += "Subject: " + (plainAscii ? subject.toLatin1() : encodeText(subject)) + "\r\n";
    }
    if (!hasField(fields, "Message-ID")) {
        // Line breaks are removed rather than turned into spaces, since an id broken across lines
        // has to come out in one piece.
        const QString id = textOf(item, email->messageid).remove(u'\r').remove(u'\n');
        if (!id.isEmpty())
            fields += "Message-ID: " + id.toUtf8() + "\r\n";
    }
    if (!hasField(fields, "In-Reply-To")) {
        const QString id = textOf(item, email->in_reply_to).remove(u'\r').remove(u'\n');
        if (!id.isEmpty())
            fields += "In-Reply-To: " + id.toUtf8() + "\r\n";
    }

    // The body: plain text and HTML side by side, or whichever the item has.
    const QByteArray plain = utf8Of(item, item->body);
    // The HTML body is kept in the bytes and the character set the file names for it: its own
    // declaration inside the document must stay true.
    const QByteArray html = email->htmlbody.str ? QByteArray(email->htmlbody.str) : QByteArray();
    // Stays utf-8 when the library marks the HTML as UTF-8. Otherwise the item's internet code
    // page decides, and without one the library's default character set, provided it is a valid
    // token.
    QByteArray htmlCharset = "utf-8";
    if (!html.isEmpty() && !email->htmlbody.is_utf8 && item->internet_cpid > 0) {
        htmlCharset = charsetOfCodePage(item->internet_cpid);
    } else if (!html.isEmpty() && !email->htmlbody.is_utf8) {
        char buffer[64] = {};
        const char *name = pst_default_charset(item, int(sizeof buffer), buffer);
        if (name && *name && isToken(QByteArray(name)))
            htmlCharset = QByteArray(name);
    }
    // The boundaries come from what the message holds, not from chance: building the same item again
    // gives the same bytes, which is what tells a message imported before from a new one. Content that
    // held its own boundary would have to hold its own hash.
    QCryptographicHash content(QCryptographicHash::Sha256);
    // The length in front keeps the fields apart in the hash: "ab" then "c" is fed as "2:ab1:c",
    // but "a" then "bc" as "1:a2:bc". Without it both would give the same boundary.
    const auto addContent = [&content](const QByteArray &bytes) {
        content.addData(QByteArray::number(bytes.size()) + ':');
        content.addData(bytes);
    };
    addContent(fields);
    addContent(plain);
    addContent(html);
    addContent(htmlCharset);
    GMimeMultipart *alternative = nullptr;
    GMimeObject *body = nullptr;
    if (!plain.isEmpty() && !html.isEmpty()) {
        alternative = g_mime_multipart_new_with_subtype("alternative");
        GMimePart *p = textPart("plain", plain), *h = textPart("html", html, htmlCharset);
        // Plain text goes first because readers prefer the last alternative they can show. The
        // multipart takes its own references, so the local ones are released below.
        g_mime_multipart_add(alternative, GMIME_OBJECT(p));
        g_mime_multipart_add(alternative, GMIME_OBJECT(h));
        g_object_unref(p);
        g_object_unref(h);
        body = GMIME_OBJECT(alternative);
    } else {
        // With neither body present this makes an empty plain text part, so body is set on both
        // paths.
        body = GMIME_OBJECT(html.isEmpty() ? textPart("plain", plain) : textPart("html", html, htmlCharset));
    }

    QList<GMimeObject *> attachments;
    // The RTF is used only when the item has no other text, and then as an attachment beside the
    // empty body. The decompressed buffer comes from malloc, hence free and not g_free.
    if (plain.isEmpty() && html.isEmpty() && email->rtf_compressed.data && email->rtf_compressed.size > 0) {
        size_t size = 0;
        char *rtf = pst_lzfu_decompress(email->rtf_compressed.data, uint32_t(email->rtf_compressed.size), &size);
        if (rtf) {
            addContent(QByteArray(rtf, qsizetype(size)));
            attachments << GMIME_OBJECT(attachmentPart(QByteArray(rtf, qsizetype(size)), QStringLiteral("rtf-body.rtf"),
                                                       "application/rtf", {}));
            free(rtf);
        }
    }
    // Counts every entry, including embedded messages and those skipped, so a default name tells
    // the position: an unnamed third entry becomes "Anlage3".
    int number = 0;
    for (pst_item_attach *a = item->attach; a; a = a->next) {
        ++number;
        // libpst keeps the long file name in filename2 and the short one in filename1, so the long
        // one is tried first.
        QString name = cleanName(textOf(item, a->filename2));
        if (name.isEmpty())
            name = cleanName(textOf(item, a->filename1));
        // Brackets are removed because the HTML refers to the bare id after "cid:", and GMime puts
        // its own brackets around the id it is given.
        const QString contentId = textOf(item, a->content_id).remove(u'<').remove(u'>').remove(u' ');
        if (a->method == PST_ATTACH_EMBEDDED) {
            const QByteArray inner = embeddedMessage(pf, a, depth);
            if (inner.isEmpty())
                continue;
            addContent(name.toUtf8());
            addContent(inner);
            // The inner message exists as finished bytes, so it is parsed back into an object that
            // a message part can hold. An entry that yields no message is left out and the loop
            // goes on.
            GMimeParser *parser = g_mime_parser_new();
            GMimeStream *stream = g_mime_stream_mem_new_with_buffer(inner.constData(), size_t(inner.size()));
            g_mime_parser_init_with_stream(parser, stream);
            GMimeMessage *message = g_mime_parser_construct_message(parser, nullptr);
            g_object_unref(stream);
            g_object_unref(parser);
            if (!message)
                continue;
            GMimeMessagePart *part = g_mime_message_part_new_with_message("rfc822", message);
            g_object_unref(message);
            g_mime_object_set_disposition(GMIME_OBJECT(part), "attachment");
            if (!name.isEmpty())
                g_mime_object_set_content_disposition_parameter(GMIME_OBJECT(part), "filename", name.toUtf8().constData());
            attachments << GMIME_OBJECT(part);
            continue;
        }
        QByteArray data;
        // Content is either already in memory with the item or fetched through its block id. The
        // fetched buffer belongs to this function and is freed once copied.
        if (a->data.data) {
            data = QByteArray(a->data.data, qsizetype(a->data.size));
        } else if (a->i_id) {
            pst_binary bytes = pst_attach_to_mem(pf, a);
            if (!bytes.data)
                continue;
            data = QByteArray(bytes.data, qsizetype(bytes.size));
            free(bytes.data);
        } else {
            continue; // an entry without content
        }
        if (name.isEmpty())
            name = QStringLiteral("Anlage%1").arg(number);
        // Inline only where the HTML body shows it.
        const bool shown = !contentId.isEmpty() && html.contains("cid:" + contentId.toUtf8());
        const QByteArray mimeType = a->mimetype.str ? QByteArray(a->mimetype.str) : QByteArray();
        // Whatever shapes the part goes into the hash, and it has to do so before content.result()
        // is read below.
        for (const QByteArray &part : {name.toUtf8(), mimeType, contentId.toUtf8(), data})
            addContent(part);
        attachments << GMIME_OBJECT(attachmentPart(data, name, mimeType, contentId, shown));
    }

    // "=_" cannot occur in quoted-printable or base64 output. With 40 hex digits and a
    // two-character suffix the boundary has 44 characters, within the 70 that MIME allows. The
    // suffixes keep the nested alternative apart from the mixed part around it.
    const QByteArray boundary = "=_" + content.result().toHex().left(40);
    if (alternative)
        g_mime_multipart_set_boundary(alternative, (boundary + "_a").constData());
    GMimeObject *top = body;
    if (!attachments.isEmpty()) {
        GMimeMultipart *mixed = g_mime_multipart_new_with_subtype("mixed");
        g_mime_multipart_set_boundary(mixed, (boundary + "_m").constData());
        g_mime_multipart_add(mixed, body);
        // The mixed part now holds its own reference, so releasing top later frees the body and
        // the attachments with it.
        g_object_unref(body);
        for (GMimeObject *a : std::as_const(attachments)) {
            g_mime_multipart_add(mixed, a);
            g_object_unref(a);
        }
        top = GMIME_OBJECT(mixed);
    }
    const QByteArray mime = partBytes(top);
    g_object_unref(top);
    // The serialized part begins with its own Content headers, so it continues the header block
    // directly. MIME-Version is written here because transportFields removed any earlier one.
    return fields + "MIME-Version: 1.0\r\n" + mime;
}

// The bytes a block holds: a data block its own size (inflated where the file compresses it), a tree
// of data blocks the total its header names. Bounded by what a block could hold (8 KB, inflated a few
// times that in the newer offline files), so a damaged entry cannot ask for more than the file gives.
quint64 blockBytes(pst_file *pf, uint64_t bid)
{
    constexpr quint64 kDataBlock = 64 * 1024;
    if (!bid)
        return 0;
    pst_index_ll *entry = pst_getID(pf, bid);
    if (!entry)
        return 0;
    // Bit 0x02 of a block id marks an internal block, which lists other blocks instead of holding
    // data.
    if (!(bid & 0x02)) // a data block
        return qMin(qMax(entry->size, entry->inflated_size), kDataBlock);
    char *buffer = nullptr;
    const size_t n = pst_ff_getIDblock_dec(pf, bid, &buffer);
    quint64 total = 0;
    if (buffer && n >= 8 && buffer[0] == 0x01) {
        const quint8 level = quint8(buffer[1]);
        const quint64 entries = qFromLittleEndian<quint16>(buffer + 2);
        // The total is taken from the block itself, so it is capped by what its entries could
        // hold: at level 1, 3 entries allow at most 3 * 65536 = 196608 bytes, however large the
        // stated total.
        const quint64 most = entries * kDataBlock * (level >= 2 ? 1021 : 1);
        total = qMin<quint64>(qFromLittleEndian<quint32>(buffer + 4), most);
    }
    free(buffer);
    return total;
}

// The bytes of the blocks a tree of sub nodes names (an item's attachments, their data, what those hold).
quint64 subnodeBytes(pst_file *pf, uint64_t bid, int depth)
{
    // The depth limit also ends the recursion where a tree refers back to itself.
    if (!bid || depth > 8)
        return 0;
    char *buffer = nullptr;
    const size_t n = pst_ff_getIDblock_dec(pf, bid, &buffer);
    quint64 total = 0;
    const bool wide = pf->do_read64 != 0;
    const size_t header = wide ? 8 : 4;
    if (buffer && n >= header && buffer[0] == 0x02) {
        const bool leaf = buffer[1] == 0;
        const size_t entries = qFromLittleEndian<quint16>(buffer + 2);
        const size_t width = wide ? 8 : 4;
        // Leaf entries have three fields and inner entries two, each 8 bytes wide in 64-bit files
        // and 4 in others: a leaf step is 24 or 12 bytes.
        const size_t step = width * (leaf ? 3 : 2);
        // The entry count is not enough on its own; each entry must also lie fully within the n
        // bytes read. With a header of 8 and a step of 24, a 32-byte block yields one entry,
        // because a second would need 56.
        for (size_t i = 0; i < entries && header + (i + 1) * step <= n; ++i) {
            const char *e = buffer + header + i * step;
            const auto field = [&](int k) -> uint64_t {
                return wide ? qFromLittleEndian<quint64>(e + k * 8) : qFromLittleEndian<quint32>(e + k * 4);
            };
            // In a leaf, field 1 names the data block and field 2 a nested tree, either of which
            // may be 0 and then adds nothing. In an inner node, field 1 leads to the next node
            // down.
            if (leaf)
                total += blockBytes(pf, field(1)) + subnodeBytes(pf, field(2), depth + 1);
            else
                total += subnodeBytes(pf, field(1), depth + 1);
        }
    }
    free(buffer);
    return total;
}

} // namespace

// Holds the open library file and what was learned from it. The nodes in byId belong to pf, so
// they are valid only until pst_close.
struct PstFile::Data
{
    pst_file pf;
    bool opened = false;
    pst_item *root = nullptr;
    QList<FolderInfo> folders;
    QHash<quint64, pst_desc_tree *> byId;

    // What the items of a folder (not its sub folders) take in the file.
    quint64 itemBytes(pst_desc_tree *folder)
    {
        quint64 total = 0;
        QSet<pst_desc_tree *> seen;
        for (pst_desc_tree *c = folder->child; c && !seen.contains(c); c = c->next) {
            seen.insert(c);
            if (isFolderId(c->d_id))
                continue;
            // Either pointer may be null, in which case that share counts as nothing.
            if (c->desc)
                total += blockBytes(&pf, c->desc->i_id);
            if (c->assoc_tree)
                total += subnodeBytes(&pf, c->assoc_tree->i_id, 0);
        }
        return total;
    }

    QSet<pst_desc_tree *> walked; // a damaged tree may lead back to a folder already listed

    // Goes through siblings in a loop and into children by recursion, adding each folder before
    // its sub folders, with paths such as "A/B". A folder that cannot be parsed or does not hold
    // mail is left out together with everything below it.
    void walk(pst_desc_tree *d, const QString &parentPath, int depth)
    {
        for (; d && !walked.contains(d); d = d->next) {
            walked.insert(d);
            if (!isFolderId(d->d_id))
                continue;
            pst_item *item = pst_parse_item(&pf, d, nullptr);
            if (!item)
                continue;
            if (item->folder && isMailType(item->type)) {
                FolderInfo info;
                info.id = d->d_id;
                info.name = cleanName(textOf(item, item->file_as));
                info.path = parentPath.isEmpty() ? info.name : parentPath + u'/' + info.name;
                info.depth = depth;
                info.count = qMax(0, int(item->folder->item_count));
                // The cap of 2^50 keeps the unsigned sum well inside the range of qint64, so it
                // cannot turn negative.
                info.bytes = qint64(qMin<quint64>(itemBytes(d), quint64(1) << 50));
                folders << info;
                byId.insert(d->d_id, d);
                if (d->child && depth < 64)
                    walk(d->child, info.path, depth + 1);
            }
            pst_freeItem(item);
        }
    }
};

PstFile::PstFile() : d(std::make_unique<Data>())
{
    // pst_file is a plain C struct without a constructor, so its fields have no defined values
    // until this clears them.
    std::memset(&d->pf, 0, sizeof d->pf);
}

PstFile::~PstFile()
{
    // The root item is released before the file it was parsed from is closed.
    if (d->root)
        pst_freeItem(d->root);
    if (d->opened)
        pst_close(&d->pf);
}

// Call it once per object, since walk adds to the lists without clearing them. The index must be
// loaded before any item can be parsed, and the root item is needed to find the top folder. Each
// failure gives the same text, and error may be null.
bool PstFile::open(const QString &path, QString *error)
{
    const QString damaged = QStringLiteral("Die Outlook-Datendatei %1 ist beschädigt: ihr Verzeichnis der Ordner "
                                           "kann nicht gelesen werden.")
                                .arg(path);
    if (pst_open(&d->pf, QFile::encodeName(path).constData(), nullptr) != 0) {
        if (error)
            *error = damaged;
        return false;
    }
    // Set as soon as the file is open, so the destructor closes it even when a later step fails.
    d->opened = true;
    if (pst_load_index(&d->pf) != 0) {
        if (error)
            *error = damaged;
        return false;
    }
    pst_load_extended_attributes(&d->pf);
    d->root = d->pf.d_head ? pst_parse_item(&d->pf, d->pf.d_head, nullptr) : nullptr;
    pst_desc_tree *top = d->root ? pst_getTopOfFolders(&d->pf, d->root) : nullptr;
    if (!top) {
        if (error)
            *error = damaged;
        return false;
    }
    // The walk starts at the children, so the top folder itself is not listed and its direct sub
    // folders have depth 0.
    d->walk(top->child, QString(), 0);
    return true;
}

const QList<FolderInfo> &PstFile::folders() const
{
    return d->folders;
}

bool PstFile::forEachMail(quint64 folderId, const std::function<bool(const MailItem &)> &mail,
                          const std::function<void()> &unreadable)
{
    // An id that walk did not record gives a null node; the call then counts as finished without
    // invoking either callback.
    pst_desc_tree *folder = d->byId.value(folderId);
    if (!folder)
        return true;
    QSet<pst_desc_tree *> seen; // each item once, even where a damaged list runs in a circle
    for (pst_desc_tree *c = folder->child; c && !seen.contains(c); c = c->next) {
        seen.insert(c);
        if (isFolderId(c->d_id))
            continue;
        pst_item *item = pst_parse_item(&d->pf, c, nullptr);
        if (!item) {
            unreadable();
            continue;
        }
        // Items without mail data, of another type or flagged as associated are passed over
        // silently; unreadable is called only for those that fail to parse.
        const bool isMail = item->email && isMailType(item->type) && !(item->flags & PST_FLAG_ASSOCIATED);
        MailItem out;
        if (isMail) {
            out.message = buildMessage(&d->pf, item, 0);
            out.read = (item->flags & PST_FLAG_READ) != 0;
        }
        // The item can go before the callback runs because out holds its own copy of the message,
        // and this way it is also freed when mail stops the loop.
        pst_freeItem(item);
        if (isMail && !mail(out))
            return false;
    }
    return true;
}

} // namespace Outlook
