/*
 * Parses raw mail bytes with GMime into a tree of part descriptions, fetches a part's content on
 * demand and turns bytes in a mail charset into a QString. decode() repairs a missing header end,
 * parses, and lets build() walk the MIME objects from the top part down. The resulting parts hold
 * names and types as copies but reach their content through pointers into the parsed message. The
 * tree is therefore usable until the next decode(), clear() or the decoder's destruction.
 */
#include "store/MimeDecoder.h"

#include "platform/CodePage.h"

#include <QSet>

#include "core/GMimeInclude.h"


namespace {

// A message whose header runs straight into its text, without the empty line: the first line that is
// neither a header field nor its continuation starts the body (as other mail readers do); the parser
// would drop it and every line after it as broken header lines.
QByteArray WithHeaderEnd(const QByteArray &raw)
{
    // line is the offset of the line under test; the scan ends at the first empty line, at the
    // first line that cannot belong to a header, or at the end of the bytes.
    qsizetype line = 0;
    while (line < raw.size()) {
        const qsizetype nl = raw.indexOf('\n', line);
        const qsizetype end = nl < 0 ? raw.size() : nl;
        const QByteArrayView text = QByteArrayView(raw).sliced(line, end - line);
        if (text.isEmpty() || text == "\r")
            return raw; // the header ends where it should
        const bool continuation = text.front() == ' ' || text.front() == '\t';
        bool field = false;
        for (const char c : text) {
            if (c == ':') {
                field = &c != text.data();
                break;
            }
            // A space, control byte or non-ASCII byte before the colon rules out a field name, so
            // "Hello there: x" counts as body text.
            if (uchar(c) <= 32 || uchar(c) >= 127)
                break;
        }
        // An mbox "From " line has a space before any colon and would fail the field test, so it
        // is let through, but only as the very first line.
        const bool mboxFrom = line == 0 && text.startsWith("From ");
        if (!continuation && !field && !mboxFrom) {
            if (line == 0)
                return raw; // no header at all: the parser's own reading stands
            // The inserted empty line copies the previous line's ending. In "Subject: a\r\nHello"
            // the body starts at 12 and byte 10 is '\r', so the result is "Subject:
            // a\r\n\r\nHello".
            const bool crlf = line >= 2 && raw.at(line - 2) == '\r';
            return raw.left(line) + (crlf ? "\r\n" : "\n") + raw.mid(line);
        }
        if (nl < 0)
            break;
        line = nl + 1;
    }
    return raw;
}

} // namespace

GMimeMessage *ParseGMimeMessage(const QByteArray &raw)
{
    EnsureGMimeReady();
    const QByteArray capped = CapHeaderBlock(WithHeaderEnd(raw));
    GMimeStream *stream = g_mime_stream_mem_new_with_buffer(capped.constData(), size_t(capped.size()));
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    // The parser holds its own reference to the stream, so this one can be dropped before parsing.
    g_object_unref(stream);
    g_mime_parser_set_format(parser, GMIME_FORMAT_MESSAGE);
    GMimeMessage *message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    return message;
}

QString DecodeCharsetText(const QByteArray &bytes, const QString &charset)
{
    const QByteArray name = charset.trimmed().toLatin1().toLower();
    if (name.isEmpty())
        return Platform::fromAnsi(bytes);
    if (name == "utf-8" || name == "utf8")
        return QString::fromUtf8(bytes);
    // Mail labelled Latin-1 or ASCII is mostly written on Windows: its 0x80-0x9F are the dashes and quotes of
    // Windows-1252, never control characters, so it is read as mail readers and browsers read it.
    static const QSet<QByteArray> windowsLabels = {"iso-8859-1", "iso8859-1", "iso_8859-1", "iso88591", "latin1",
                                                   "latin-1", "l1", "cp819", "ibm819", "csisolatin1", "iso-ir-100",
                                                   "iso_8859-1:1987", "us-ascii", "ascii", "windows-1252", "cp1252",
                                                   "x-cp1252"};
    // The name was lowered above, so "US-ASCII" matches here; a new label in the set must be
    // written in lower case.
    if (windowsLabels.contains(name))
        return Platform::fromAnsi(bytes);
    EnsureGMimeReady();
    // Maps the mail's charset name to the one iconv knows; the mail's own name is tried when there
    // is no mapping.
    const char *iconvName = g_mime_charset_iconv_name(name.constData());
    iconv_t cd = g_mime_iconv_open("UTF-8", iconvName ? iconvName : name.constData());
    if (cd == (iconv_t)-1)
        return Platform::fromAnsi(bytes);
    char *out = g_mime_iconv_strndup(cd, bytes.constData(), size_t(bytes.size()));
    g_mime_iconv_close(cd);
    if (!out)
        return Platform::fromAnsi(bytes);
    const QString text = QString::fromUtf8(out);
    g_free(out);
    return text;
}

namespace {

QString upperText(const char *s)
{
    // GMime's getters give null for a missing value, which becomes an empty string here, so
    // callers can pass their results straight in.
    return s ? QString::fromUtf8(s).trimmed().toUpper() : QString();
}

QString plainText(const char *s)
{
    return s ? QString::fromUtf8(s).trimmed() : QString();
}

QByteArray takeStreamBytes(GMimeStream *stream)
{
    // The array belongs to the stream: its bytes must be copied before the unref below. This
    // function takes over the caller's reference to the stream.
    GByteArray *array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    QByteArray bytes = array ? QByteArray(reinterpret_cast<const char *>(array->data), qsizetype(array->len))
                             : QByteArray();
    g_object_unref(stream);
    return bytes;
}

} // namespace

QByteArray TMimeDecoderPart::decodedData() const
{
    // The part made up for a message without a body has no GMime object and gives empty content.
    if (!m_object)
        return QByteArray();
    if (GMIME_IS_MESSAGE_PART(m_object)) {
        GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(m_object));
        if (!inner)
            return QByteArray();
        GMimeStream *stream = g_mime_stream_mem_new();
        g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, stream);
        return takeStreamBytes(stream);
    }
    if (GMIME_IS_MULTIPART(m_object)) {
        // What stands before the first boundary: all of it when the part could not be split.
        const char *prologue = g_mime_multipart_get_prologue(GMIME_MULTIPART(m_object));
        return prologue ? QByteArray(prologue) : QByteArray();
    }
    if (!GMIME_IS_PART(m_object))
        return QByteArray();
    GMimeDataWrapper *content = g_mime_part_get_content(GMIME_PART(m_object));
    if (!content)
        return QByteArray();
    GMimeStream *stream = g_mime_stream_mem_new();
    // Writing through the wrapper undoes the transfer encoding, so base64 "SGk=" comes out as
    // "Hi". The charset is not converted; text still has to go through DecodeCharsetText.
    g_mime_data_wrapper_write_to_stream(content, stream);
    return takeStreamBytes(stream);
}

TMimeDecoder::~TMimeDecoder()
{
    clear();
}

void TMimeDecoder::clear()
{
    // The parts point into the message, so they go before it is released.
    m_top.reset();
    if (m_message) {
        g_object_unref(m_message);
        // Reset so that a second clear(), such as the destructor's, does not release the message
        // twice.
        m_message = nullptr;
    }
}

bool TMimeDecoder::decode(const QByteArray &raw)
{
    // The old result goes first, so after a failed parse top() is null rather than the previous
    // message's tree.
    clear();
    m_message = ParseGMimeMessage(raw);
    if (!m_message)
        return false;
    // The body is borrowed from the message and must not be unreferenced here.
    GMimeObject *body = g_mime_message_get_mime_part(m_message);
    if (body) {
        m_top = build(body, 0);
    } else {
        // A header without a body: an empty text part.
        m_top = std::make_unique<TMimeDecoderPart>();
        m_top->Primary = QStringLiteral("TEXT");
        m_top->Secondary = QStringLiteral("PLAIN");
    }
    return true;
}

std::unique_ptr<TMimeDecoderPart> TMimeDecoder::build(GMimeObject *object, int level)
{
    auto part = std::make_unique<TMimeDecoderPart>();
    part->m_object = object;
    if (GMimeContentType *type = g_mime_object_get_content_type(object)) {
        part->Primary = upperText(g_mime_content_type_get_media_type(type));
        part->Secondary = upperText(g_mime_content_type_get_media_subtype(type));
        part->Charset = plainText(g_mime_content_type_get_parameter(type, "charset"));
    }
    // "text" without a subtype is plain text (RFC 2045); GMime would take it for octet-stream.
    const QByteArray rawType = QByteArray(g_mime_object_get_header(object, "Content-Type")).trimmed();
    // Splits the type from its parameters: "text; charset=utf-8" gives typeEnd 4, is recognised as
    // bare "text", and is parsed again as "text/plain; charset=utf-8" to get the charset.
    const qsizetype typeEnd = rawType.indexOf(';') < 0 ? rawType.size() : rawType.indexOf(';');
    if (rawType.left(typeEnd).trimmed().toLower() == "text") {
        part->Primary = QStringLiteral("TEXT");
        part->Secondary = QStringLiteral("PLAIN");
        if (GMimeContentType *type = g_mime_content_type_parse(nullptr, ("text/plain" + rawType.mid(typeEnd)).constData())) {
            part->Charset = plainText(g_mime_content_type_get_parameter(type, "charset"));
            // Unlike the type taken from the object above, this one was newly created by the parse
            // and has to be released.
            g_object_unref(type);
        }
    }
    if (GMimeContentDisposition *disposition = g_mime_object_get_content_disposition(object))
        part->Disposition = upperText(g_mime_content_disposition_get_disposition(disposition));
    if (GMIME_IS_PART(object)) {
        part->FileName = plainText(g_mime_part_get_filename(GMIME_PART(object)));
    } else {
        // For containers and embedded messages the name is looked up by hand, the disposition's
        // "filename" before the content type's "name".
        part->FileName = plainText(g_mime_object_get_content_disposition_parameter(object, "filename"));
        if (part->FileName.isEmpty())
            part->FileName = plainText(g_mime_object_get_content_type_parameter(object, "name"));
    }
    part->ContentID = plainText(g_mime_object_get_header(object, "Content-ID"));
    part->Encoding = upperText(g_mime_object_get_header(object, "Content-Transfer-Encoding"));
    // An embedded message stays a single leaf: its own parts do not appear in SubParts, and
    // decodedData() returns it whole.
    part->m_message = GMIME_IS_MESSAGE_PART(object);

    if (GMIME_IS_MULTIPART(object)) {
        // Set before the depth test, so a container at level 3 still reports isContainer()
        // although its SubParts stay empty.
        part->m_multipart = true;
        // Parts below the third level are not looked at: this also bounds hostile nesting.
        if (level < MaxLevels) {
            GMimeMultipart *multipart = GMIME_MULTIPART(object);
            const int count = g_mime_multipart_get_count(multipart);
            part->SubParts.reserve(size_t(count));
            for (int i = 0; i < count; ++i) {
                // A missing child is skipped, so SubParts can be shorter than count and its
                // indexes need not match GMime's.
                if (GMimeObject *child = g_mime_multipart_get_part(multipart, i))
                    part->SubParts.push_back(build(child, level + 1));
            }
        }
    }
    return part;
}
