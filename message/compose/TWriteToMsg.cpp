/*
 * Turns an edited mail into a finished MIME message, held in memory or written straight to a file.
 * Both public methods end in build(), which settles charset and format, rewrites local pictures,
 * encodes the bodies, opens the attachments, nests the parts and sets the headers last. The Bcc
 * recipients stand on a line of their own in front of the message, and wire() takes that line off
 * again. Drafts are treated differently: their pictures stay local files, their text is not
 * wrapped, and a charset that would lose characters gives way to UTF-8. Errors end the build,
 * while warnings leave the message usable.
 */
#include "message/compose/TWriteToMsg.h"

#include "core/FileTools.h"
#include "core/GMimeInclude.h"
#include "core/MessageCipher.h"
#include "core/Protocol.h"
#include "core/TextHtml.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "message/compose/HtmlScan.h"
#include "platform/CodePage.h"
#include "store/ZipBackup.h"
#include "platform/PrivateFiles.h"
#include "platform/SaveFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <array>
#include <utility>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <iconv.h>

namespace {

// One file extension, with its dot, and the media type it stands for.
struct ContentTypeDef
{
    const char *ext;
    const char *type;
};
// Searched from the top, so the first match wins. The size must follow the number of rows: a row
// too many does not compile, and one too few leaves an entry of null pointers at the end.
constexpr std::array<ContentTypeDef, 28> kContentTypes = {{
    {".htm", "text/html"},        {".html", "text/html"},          {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},      {".gif", "image/gif"},           {".png", "image/png"},
    {".bmp", "image/bmp"},        {".txt", "text/plain"},          {".mpeg", "video/mpeg"},
    {".mpg", "video/mpeg"},       {".pdf", "application/pdf"},     {".exe", "application/binary"},
    {".ps", "application/postscript"}, {".avi", "video/avi"},      {".qt", "video/quicktime"},
    {".mov", "video/quicktime"},  {".au", "audio/basic"},          {".wav", "audio/basic"},
    {".mp3", "audio/mpeg"},       {".mp2", "audio/mpeg"},          {".pdf", "application/pdf"},
    {".ra", "audio/x-realaudio"}, {".tif", "image/tiff"},          {".tiff", "image/tiff"},
    {".zip", "application/zip"},  {".ini", "text/x-windows-ini"},  {".bat", "text/x-windows-bat"},
    {".js", "application/javascript"},
}};

// Takes over one GObject reference and drops it at the end of the scope, so the early returns in
// build() need no cleanup of their own. It adds no reference, may hold null and cannot be copied,
// since two owners would release the same reference twice.
template <class T> struct GRef
{
    T *p = nullptr;
    explicit GRef(T *q = nullptr) : p(q) {}
    ~GRef()
    {
        if (p)
            g_object_unref(p);
    }
    GRef(const GRef &) = delete;
    GRef &operator=(const GRef &) = delete;
    T *get() const { return p; }
};

// Text with LF line ends only and no NUL: GMime writes every LF as CR LF.
QString unixLines(const QString &text)
{
    // The pairs must go first, or each CR LF would become two line breaks: "a\r\nb\rc" gives
    // "a\nb\nc".
    QString s = text;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(u'\r', u'\n');
    s.remove(QChar(0));
    return s;
}

// Decides by the beginning alone and never touches the disk. An address such as "//host/x.png"
// starts with a slash too and so counts as local.
bool isLocalAddress(const QString &value)
{
    const QString v = value.trimmed();
    return v.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) || v.startsWith(u'/')
           || v.startsWith(QLatin1String("\\\\"));
}

QString localPathOf(const QString &value)
{
    const QString v = value.trimmed();
    if (v.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(v);
        if (!url.isValid() || !url.host().isEmpty())
            return QString();
        return url.toLocalFile();
    }
    if (v.startsWith(u'/'))
        return QUrl::fromPercentEncoding(v.toUtf8());
    return QString();
}

// Gives a path two spellings can be compared by, with links resolved. Folders and missing files
// give an empty text, so callers must test for that before they compare.
QString canonical(const QString &path)
{
    const QFileInfo fi(path);
    return fi.isFile() ? fi.canonicalFilePath() : QString();
}

// Values taken into the message: what the account says, else what the snapshot says.
struct Sender
{
    QString name, address, replyTo, accountName;
};

Sender senderOf(const TMailDocument &doc)
{
    Sender s;
    // The sign is tested before the cast, because a negative index would turn into a huge unsigned
    // one.
    if (doc.accountIndex >= 0 && size_t(doc.accountIndex) < Konten.size()) {
        const TKonto &k = Konten[size_t(doc.accountIndex)];
        s.name = k.SignOn;
        s.address = k.Address;
        s.replyTo = k.AddressReplyTo;
        s.accountName = k.AccountName;
    } else {
        // Without a valid account the first address of the From text is used, and the sender stays
        // empty when it holds none.
        const MailAddressList list = ParseAddressList(CleanHeaderValue(doc.from));
        if (!list.isEmpty()) {
            s.name = list.first().name;
            s.address = list.first().address;
        }
    }
    // A reply address typed for this mail goes before the account's.
    if (!doc.replyTo.trimmed().isEmpty())
        s.replyTo = doc.replyTo;
    return s;
}

// Text that holds "=?" could be read as RFC 2047 encoded words ("=?utf-8?q?kein_Wort?=" would arrive
// as "kein Wort"): such a text goes out as encoded words only, so that a reader decodes exactly what was
// typed. Empty when the text needs no such protection.
QByteArray protectedEncodedWords(const QString &text)
{
    if (!text.contains(QLatin1String("=?")))
        return QByteArray();
    // 39 bytes of UTF-8 make 52 base64 characters: a word of 64, so that a header line with one stays
    // within 78 characters.
    QList<QByteArray> words;
    // Gathers whole characters only, so each encoded word can be decoded by itself, as RFC 2047
    // demands.
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken as one step; its halves converted separately would not give
        // valid UTF-8.
        const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray ch = text.mid(i, len).toUtf8();
        // Tested before the character is added. With "€" at three bytes, 13 of them fill a chunk
        // to 39 and the next one starts a new chunk.
        if (chunk.size() + ch.size() > 39) {
            words << chunk;
            chunk.clear();
        }
        chunk += ch;
        i += len;
    }
    if (!chunk.isEmpty())
        words << chunk;
    QByteArray out;
    // A reader drops the space between two neighbouring encoded words, so the pieces join without
    // a gap.
    for (const QByteArray &w : std::as_const(words))
        out += (out.isEmpty() ? "" : " ") + QByteArray("=?utf-8?b?") + w.toBase64() + "?=";
    return out;
}

// The address parser decodes "=?...?=" in names, also inside quotes: it never sees the pair while it
// reads what the user typed, and names that hold it go out as encoded words. The "=" is hidden as a
// private-use character that the typed text does not hold, so a typed one stays what it was.
QChar hiddenEqualsFor(const QString &text)
{
    for (char16_t c = 0xE000; c < 0xF8FF; ++c)
        if (!text.contains(QChar(c)))
            return QChar(c);
    return QChar(0xF8FF); // a text of 6,400 distinct private characters is no address list
}

// Undoes the hiding after the parse, going through groups recursively. It must run on each list
// parsed with a hidden character, or that character would end up in the mail.
void protectNames(InternetAddressList *list, QChar hidden)
{
    if (!list)
        return;
    auto restore = [hidden](const char *text) { return QString::fromUtf8(text).replace(hidden, u'='); };
    for (int i = 0; i < internet_address_list_length(list); ++i) {
        InternetAddress *a = internet_address_list_get_address(list, i);
        if (const char *name = internet_address_get_name(a); name && *name) {
            // A copy of its own is needed here, since setting the new name frees the text that
            // name points to.
            const QString typed = restore(name);
            const QByteArray words = protectedEncodedWords(typed);
            internet_address_set_name(a, words.isEmpty() ? typed.toUtf8().constData() : words.constData());
        }
        if (INTERNET_ADDRESS_IS_MAILBOX(a)) {
            InternetAddressMailbox *mb = INTERNET_ADDRESS_MAILBOX(a);
            // An address cannot carry encoded words, so it only gets its "=" back, and only if
            // something in it was hidden.
            if (const char *addr = internet_address_mailbox_get_addr(mb); addr && QString::fromUtf8(addr).contains(hidden))
                internet_address_mailbox_set_addr(mb, restore(addr).toUtf8().constData());
        } else if (INTERNET_ADDRESS_IS_GROUP(a)) {
            protectNames(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)), hidden);
        }
    }
}

// Returns a list the caller must release, or null for an empty text or one without an address; the
// helpers that take the list accept null.
InternetAddressList *parseList(const QString &text)
{
    QString clean = CleanHeaderValue(text).trimmed();
    if (clean.isEmpty())
        return nullptr;
    const QChar hidden = hiddenEqualsFor(clean);
    clean.replace(QLatin1String("=?"), QString(hidden) + u'?');
    InternetAddressList *list = internet_address_list_parse(nullptr, clean.toUtf8().constData());
    protectNames(list, hidden);
    return list;
}

// Gathers bare addresses without names, and the members of a group one by one. Duplicates are
// kept.
void collectAddresses(InternetAddressList *list, QStringList &out)
{
    if (!list)
        return;
    for (int i = 0; i < internet_address_list_length(list); ++i) {
        InternetAddress *a = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(a)) {
            const char *addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a));
            if (addr && *addr)
                out.append(QString::fromUtf8(addr));
        } else if (INTERNET_ADDRESS_IS_GROUP(a)) {
            collectAddresses(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)), out);
        }
    }
}

// Appending gives the message its own references to the addresses, so the caller still has to
// release the list.
void setAddresses(GMimeMessage *msg, GMimeAddressType type, InternetAddressList *list)
{
    if (list)
        internet_address_list_append(g_mime_message_get_addresses(msg, type), list);
}

// "Bcc: " + the encoded addresses, folded after each comma.
QByteArray bccLine(InternetAddressList *list)
{
    // The line is written even without recipients, as "Bcc: " and a line end, so each built
    // message starts in the same way.
    QByteArray line = "Bcc: ";
    if (list) {
        GMimeFormatOptions *options = g_mime_format_options_get_default();
        for (int i = 0; i < internet_address_list_length(list); ++i) {
            char *text = internet_address_to_string(internet_address_list_get_address(list, i), options, TRUE);
            if (i > 0)
                line += ",\r\n ";
            // The encoder may fold a long name itself. Its breaks become spaces, so the only folds
            // are those after a comma, and each continuation starts with the space that wire()
            // looks for.
            line += QByteArray(text).replace('\r', ' ').replace('\n', ' ');
            g_free(text);
        }
    }
    return line + "\r\n";
}

// Sets charset, content and transfer encoding. The bytes must already be in the named charset,
// since nothing is converted here.
GMimePart *textPart(const char *subtype, const QByteArray &bytes, const QString &charset, bool html)
{
    GMimePart *part = g_mime_part_new_with_type("text", subtype);
    GMimeContentType *ct = g_mime_object_get_content_type(GMIME_OBJECT(part));
    g_mime_content_type_set_parameter(ct, "charset", charset.toLatin1().constData());
    GMimeStream *stream = g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size()));
    // The default encoding marks the content as not yet encoded; the encoding set on the part
    // below is what the writer applies.
    GMimeDataWrapper *content = g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT);
    g_mime_part_set_content(part, content);
    g_object_unref(content);
    g_object_unref(stream);
    g_mime_object_set_disposition(GMIME_OBJECT(part), "inline");
    // HTML stays with quoted-printable, which folds lines of any length.
    GMimeContentEncoding encoding = GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE;
    if (!html) {
        // 8bit as long as every line fits the 998 octets of the wire; plain ASCII is 7bit.
        bool ascii = true, fits = true;
        qsizetype lineStart = 0;
        // Runs one step past the end so that a last line without a line break is measured as well.
        for (qsizetype i = 0; i <= bytes.size(); ++i) {
            if (i == bytes.size() || bytes[i] == '\n') {
                // A line of 998 bytes still fits and one of 999 does not. The count is in bytes of
                // the target charset, not in characters.
                if (i - lineStart > 998)
                    fits = false;
                lineStart = i + 1;
            } else if (uchar(bytes[i]) >= 0x80) {
                ascii = false;
            }
        }
        // Length decides first, because neither 7bit nor 8bit could carry an overlong line, not
        // even one in pure ASCII.
        encoding = !fits ? GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE
                         : ascii ? GMIME_CONTENT_ENCODING_7BIT : GMIME_CONTENT_ENCODING_8BIT;
    }
    g_mime_part_set_content_encoding(part, encoding);
    return part;
}

// A file part, streamed from the disk when written. Null with error set when it cannot be opened.
GMimePart *filePart(const QString &path, const QString &displayName, const QString &contentId, bool inlinePart,
                    QString &error)
{
    GError *gerror = nullptr;
    GMimeStream *stream = g_mime_stream_fs_open(QFile::encodeName(path).constData(), O_RDONLY, 0, &gerror);
    if (!stream) {
        error = QStringLiteral("Der Anhang %1 kann nicht gelesen werden.").arg(path);
        if (gerror)
            g_error_free(gerror);
        return nullptr;
    }
    // The shown name also decides the media type below, so a file stored under a temporary name
    // still gets the type of the name the recipient sees.
    const QString name = displayName.isEmpty() ? QFileInfo(path).fileName() : CleanHeaderValue(displayName);
    const QString suffix = QFileInfo(name).suffix();
    const QString type = GetContentTypeByExt(suffix.isEmpty() ? QString() : u'.' + suffix);
    const qsizetype slash = type.indexOf(u'/');
    GMimePart *part = g_mime_part_new_with_type(type.left(slash).toLatin1().constData(), type.mid(slash + 1).toLatin1().constData());
    GMimeDataWrapper *content = g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT);
    g_mime_part_set_content(part, content);
    // Wrapper and part hold their own references from here on, so the open file lasts exactly as
    // long as the part.
    g_object_unref(content);
    g_object_unref(stream);
    g_mime_object_set_disposition(GMIME_OBJECT(part), inlinePart ? "inline" : "attachment");
    g_mime_part_set_filename(part, name.toUtf8().constData());
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    // The id is passed without angle brackets and must equal the text after "cid:" in the HTML.
    if (!contentId.isEmpty())
        g_mime_object_set_content_id(GMIME_OBJECT(part), CleanHeaderValue(contentId).remove(u' ').toUtf8().constData());
    return part;
}

GMimeMultipart *container(const char *subtype, const char *type = nullptr)
{
    GMimeMultipart *m = g_mime_multipart_new_with_subtype(subtype);
    if (type)
        g_mime_content_type_set_parameter(g_mime_object_get_content_type(GMIME_OBJECT(m)), "type", type);
    return m;
}

// Hands the child over: the multipart takes its own reference and ours is dropped. The caller must
// not unref the child again.
void add(GMimeMultipart *parent, GMimeObject *child)
{
    g_mime_multipart_add(parent, child);
    g_object_unref(child);
}

QString newContentId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral("@tolvar");
}

// Ties a file to the id its picture element now refers to; build() turns each entry into one
// inline part.
struct InlineImage
{
    QString path, contentId;
};

// Outgoing HTML: placed pictures become cid: parts; every other local address is dropped (never read).
// Drafts: placed pictures outside the draft-pictures folder are copied into it.
QString rewriteLocalPictures(const TMailDocument &doc, const QString &html, bool draft, QList<InlineImage> &images)
{
    QString out = html;
    // The callback returns true to put rep in place of the value and false to leave the attribute
    // as it is. An empty rep with true therefore removes the address.
    HtmlScan::RewriteAttributes(out, [&](const HtmlScan::Attribute &a, QString &rep) {
        const bool picture = (a.tag == QLatin1String("img") && a.name == QLatin1String("src"))
                             || a.name == QLatin1String("background")
                             || (a.tag == QLatin1String("input") && a.name == QLatin1String("src"));
        if (picture && isLocalAddress(a.value)) {
            const QString path = localPathOf(a.value);
            // The same permission test serves drafts and outgoing mail; they differ in what
            // happens to a picture that fails it.
            const bool allowed = !path.isEmpty() && MayEmbedLocalFile(doc, path);
            if (draft) {
                if (!allowed)
                    return false; // a draft keeps what it holds; it never leaves the disk
                const QString folder = DraftPicturesFolder(true);
                const QString real = canonical(path);
                // A picture already in the folder needs no second copy. The slash at the end keeps
                // a neighbour such as "Entwurfsbilder2" from matching.
                if (real.startsWith(QDir(folder).canonicalPath() + u'/'))
                    return false;
                // Named by its content: storing the same draft again reuses the copy instead of adding one.
                QFile source(real);
                if (!source.open(QIODevice::ReadOnly))
                    return false;
                QCryptographicHash hash(QCryptographicHash::Sha1);
                hash.addData(&source);
                const QString suffix = QFileInfo(real).suffix();
                const QString copy = QDir(folder).filePath(QString::fromLatin1(hash.result().toHex())
                                                           + (suffix.isEmpty() ? QString() : u'.' + suffix));
                // A copy of its own, the user's alone (a plain copy would take the picture's rights).
                if (!QFileInfo::exists(copy)) {
                    // Hashing has read the file to its end, so without this the copy would be
                    // empty.
                    if (!source.seek(0))
                        return false;
                    if (!Platform::saveFileAtomically(copy, source.readAll(), Platform::privateFilePermissions))
                        return false;
                }
                rep = HtmlScan::Escape(QUrl::fromLocalFile(copy).toString(QUrl::FullyEncoded));
                return true;
            }
            if (!allowed) {
                // Only a vanished picture element is worth a log line; an address that exists but
                // was not placed is dropped without one.
                if (!path.isEmpty() && a.tag == QLatin1String("img") && !QFileInfo::exists(path))
                    WriteLog(LogGeneral, QStringLiteral("ERROR"), QStringLiteral("Image File %1 missing").arg(path));
                rep = QString();
                return true;
            }
            // One part per picture element, also for the same file twice.
            InlineImage image{canonical(path), newContentId()};
            // The entry and the cid: address must carry the same id, or the recipient sees an
            // empty frame.
            images.append(image);
            rep = QStringLiteral("cid:") + HtmlScan::Escape(image.contentId);
            return true;
        }
        // A file base would make relative addresses local for the reader.
        if (!draft && (a.tag == QLatin1String("base") || a.tag == QLatin1String("link")) && a.name == QLatin1String("href")
            && isLocalAddress(a.value)) {
            rep = QString();
            return true;
        }
        // CSS pictures: a local url() is never carried out.
        if (!draft && a.name == QLatin1String("style") && a.value.contains(QLatin1String("file:"), Qt::CaseInsensitive)) {
            static const QRegularExpression url(QStringLiteral("url\\(\\s*['\"]?\\s*file:[^)]*\\)"),
                                                QRegularExpression::CaseInsensitiveOption);
            QString v = a.value;
            v.replace(url, QStringLiteral("none"));
            rep = HtmlScan::Escape(v);
            return true;
        }
        return false;
    });
    if (!draft) {
        // <style> blocks with local url()s.
        static const QRegularExpression url(QStringLiteral("url\\(\\s*['\"]?\\s*file:[^)]*\\)"),
                                            QRegularExpression::CaseInsensitiveOption);
        out.replace(url, QStringLiteral("none"));
    }
    return out;
}

// The document with "<HTML>" in front and "</HTML>" behind when missing.
QString wrappedHtml(const QString &html)
{
    // Both tags are tested separately, so markup that lacks only its end tag gets only that.
    QString s = html;
    if (!s.contains(QLatin1String("<html"), Qt::CaseInsensitive))
        s.prepend(QStringLiteral("<HTML>"));
    if (!s.contains(QLatin1String("</html>"), Qt::CaseInsensitive))
        s.append(QStringLiteral("</HTML>"));
    return s;
}

QString outgoingPlain(const QString &text)
{
    QString s = unixLines(text);
    // Comes before the wrapping, so lines are measured with the quote markers they will really
    // have.
    if (States.QuotReplace)
        s = ConvertQuoteMarkers(s, false);
    const int width = States.ActivateLineLength && States.LineLength > 0 ? States.LineLength : 999;
    // Whatever line ends the wrapping writes are brought back to LF, which the encoders further on
    // expect.
    s = unixLines(WrapMessageText(s, width));
    // Takes off a last line break that appeared on the way; one the user typed stays.
    if (s.endsWith(u'\n') && !text.endsWith(u'\n') && !text.endsWith(u'\r'))
        s.chop(1);
    return s;
}

// Writes the Bcc line and the message into the stream; false on a write error.
bool writeMessage(GMimeMessage *msg, const QByteArray &firstLine, GMimeStream *out)
{
    // A short write counts as a failure, since a cut Bcc line would run into the first header.
    if (g_mime_stream_write(out, firstLine.constData(), size_t(firstLine.size())) != gssize(firstLine.size()))
        return false;
    // The line end is changed on a clone, as the default options are shared by the whole program.
    GMimeFormatOptions *options = g_mime_format_options_clone(g_mime_format_options_get_default());
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    const gssize written = g_mime_object_write_to_stream(GMIME_OBJECT(msg), options, out);
    g_mime_format_options_free(options);
    return written > 0 && g_mime_stream_flush(out) == 0;
}

} // namespace

// Must undo exactly what bccLine puts in front. A message without that line comes back whole.
QByteArray TBuildResult::wire() const
{
    // The Bcc line and its folded continuation lines.
    if (!message.startsWith("Bcc:"))
        return message;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype eol = message.indexOf("\r\n", pos);
        // A Bcc line without an end leaves no message behind it, so the result is empty.
        if (eol < 0)
            return QByteArray();
        pos = eol + 2;
        if (pos >= message.size() || (message[pos] != ' ' && message[pos] != '\t'))
            break;
    }
    return message.mid(pos);
}

// Expects the dot in front and ignores case, so ".PNG" gives "image/png". An empty or unknown
// extension gives the general binary type.
QString GetContentTypeByExt(const QString &extension)
{
    for (const ContentTypeDef &d : kContentTypes)
        if (extension.compare(QLatin1String(d.ext), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(d.type);
    return QStringLiteral("application/octet-stream");
}

QString CleanHeaderValue(const QString &value)
{
    // Each control character but the tab becomes a space, so a value cannot start a header of its
    // own: "Hi\r\nBcc: x" stays one subject, "Hi  Bcc: x". The length does not change.
    QString s = value;
    for (QChar &c : s)
        if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F || c == QChar(0x2028) || c == QChar(0x2029))
            c = u' ';
    return s;
}

bool HasLongLines(const QString &text)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'\r' || text[i] == u'\n') {
            // Exactly 1000 characters pass and 1001 are too long. The CR and LF of a pair each end
            // a line, which only adds an empty one between them.
            if (i - start > 1000)
                return true;
            start = i + 1;
        }
    }
    return false;
}

// Breaks overlong lines behind a tab, space, hyphen or dot and drops no character, because the
// break follows the sign. All line ends come back as CR LF.
QString WrapLongLines(const QString &text)
{
    QString result = text;
    for (int round = 0; round < 64 && HasLongLines(result); ++round) {
        const QStringList lines = result.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        QStringList out;
        bool changed = false;
        for (const QString &line : lines) {
            QString rest = line;
            while (rest.size() > 1000) {
                qsizetype cut = -1;
                // Searches backwards from the thousandth character, so each piece is as long as it
                // may be. A line of 1500 with its last break sign at index 990 gives pieces of 991
                // and 509.
                for (qsizetype i = 999; i >= 0; --i) {
                    const QChar c = rest[i];
                    if (c == u'\t' || c == u' ' || c == u'-' || c == u'.') {
                        cut = i + 1;
                        break;
                    }
                }
                // Without a break sign in the first 1000 characters the rest stays long. For HTML
                // the quoted-printable encoding still folds it on the wire.
                if (cut <= 0)
                    break;
                out.append(rest.left(cut));
                rest = rest.mid(cut);
                changed = true;
            }
            out.append(rest);
        }
        result = out.join(QLatin1String("\r\n"));
        // A pass that cut nothing would cut nothing next time either, so the loop ends although
        // long lines remain.
        if (!changed)
            break;
    }
    return result;
}

// Without create this is only a path that need not exist, so a mere check leaves no folder behind.
QString DraftPicturesFolder(bool create)
{
    const QString folder = QDir(GetMailRootFolder()).filePath(QStringLiteral("Entwurfsbilder"));
    if (create)
        Platform::makePrivateFolder(folder);
    return folder;
}

QString NewMessageId(const QString &senderAddress)
{
    QString domain = AddressDomain(senderAddress).remove(u'@').remove(u'>').trimmed();
    static const QRegularExpression bad(QStringLiteral("[^A-Za-z0-9.-]"));
    // Whatever does not belong in a plain host name is removed, so "müller.de" gives "mller.de".
    // The fixed name steps in when nothing is left.
    domain.remove(bad);
    char *id = g_mime_utils_generate_message_id(domain.isEmpty() ? "tolvar.local" : domain.toLatin1().constData());
    const QString text = QString::fromLatin1(id);
    g_free(id);
    return text;
}

bool MayEmbedLocalFile(const TMailDocument &doc, const QString &path)
{
    // Both sides are compared as real paths. A link inside the drafts folder that points elsewhere
    // therefore fails the folder test below.
    const QString real = canonical(path);
    if (real.isEmpty())
        return false;
    for (const QString &placed : doc.placedPictures)
        if (canonical(placed) == real)
            return true;
    const QString drafts = QFileInfo(DraftPicturesFolder(false)).canonicalFilePath();
    // The test for an empty path is essential: with a missing folder the prefix would be "/" alone
    // and would match every file on the disk.
    return !drafts.isEmpty() && real.startsWith(drafts + u'/');
}

// Characters outside the charset become numeric references in HTML and "?" in plain text. An
// unknown charset returns UTF-8 and sets known to false, and the caller must then change the
// charset it declares.
QByteArray EncodeToCharset(const QString &text, const QString &charset, bool html, QStringList *unrepresentable,
                           bool *known)
{
    if (known)
        *known = true;
    const QByteArray utf8 = text.toUtf8();
    const QByteArray name = charset.trimmed().toLatin1();
    if (name.isEmpty() || name.compare("utf-8", Qt::CaseInsensitive) == 0 || name.compare("utf8", Qt::CaseInsensitive) == 0)
        return utf8;
    EnsureGMimeReady();
    const char *iconvName = g_mime_charset_iconv_name(name.constData());
    iconv_t cd = iconv_open(iconvName ? iconvName : name.constData(), "UTF-8");
    if (cd == iconv_t(-1)) {
        if (known)
            *known = false;
        return utf8;
    }
    QByteArray out;
    out.reserve(utf8.size() + 16);
    char buffer[4096];
    char *in = const_cast<char *>(utf8.constData());
    size_t inLeft = size_t(utf8.size());
    // Each round has a fresh buffer. A full one makes iconv stop with E2BIG, and the next round
    // goes on where the input pointer stands.
    while (inLeft > 0) {
        char *o = buffer;
        size_t oLeft = sizeof buffer;
        const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        // Appended before the result is looked at, because iconv may have converted a good part
        // before it stopped.
        out.append(buffer, qsizetype(o - buffer));
        if (r != size_t(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // One character the charset cannot hold (or broken input): its UTF-8 sequence is skipped.
        const uchar lead = uchar(*in);
        // The first byte tells how long the character is. "€" starts with E2, so three bytes are
        // skipped: ISO-8859-1 gets "&#8364;" in HTML and "?" in plain text.
        size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // Broken input may end inside a character, and the skip must not run past it.
        len = std::min(len, inLeft);
        const QString ch = QString::fromUtf8(in, qsizetype(len));
        const uint code = ch.isEmpty() ? 0xFFFD : ch.toUcs4().value(0, 0xFFFD);
        // Flush a shift state (UTF-7) before the replacement.
        o = buffer;
        oLeft = sizeof buffer;
        iconv(cd, nullptr, nullptr, &o, &oLeft);
        out.append(buffer, qsizetype(o - buffer));
        if (html) {
            out += "&#" + QByteArray::number(code) + ';';
        } else {
            out += '?';
            // Lists each lost character once. HTML loses none, so its callers need no list.
            if (unrepresentable && !unrepresentable->contains(ch))
                unrepresentable->append(ch);
        }
        in += len;
        inLeft -= len;
    }
    // Some charsets must return to their initial state at the end; without this last call those
    // closing bytes would be missing.
    char *o = buffer;
    size_t oLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(buffer, qsizetype(o - buffer));
    iconv_close(cd);
    return out;
}

// An empty path keeps the message in memory, any other writes it to that file. Checks of content
// and attachments come before the parts are made, so most failures have nothing to release.
TBuildResult TWriteToMsg::build(const TMailDocument &doc, TBuildTarget target, const QString &path) const
{
    TBuildResult result;
    if (!doc.valid) {
        result.error = QStringLiteral("Der Inhalt des Editors konnte nicht gelesen werden. Die Nachricht wurde nicht gespeichert.");
        return result;
    }
    EnsureGMimeReady();
    const bool draft = target == TBuildTarget::Drafts;
    const Sender sender = senderOf(doc);

    // The charset this message is written in; an unknown name falls back to UTF-8, said as such.
    QString charset = doc.charset.trimmed().isEmpty() ? QStringLiteral("utf-8") : doc.charset.trimmed();
    bool known = true;
    // An empty text converts nothing; the call only finds out whether the charset can be opened.
    EncodeToCharset(QString(), charset, false, nullptr, &known);
    if (!known) {
        result.warnings.append(QStringLiteral("Der Zeichensatz %1 ist unbekannt; die Nachricht wird in UTF-8 geschrieben.").arg(charset));
        charset = QStringLiteral("utf-8");
    }
    // A draft keeps every character: when its charset cannot hold the text, the draft is UTF-8.
    if (draft) {
        // A trial run whose output is thrown away. The plain text alone is tested, since the HTML
        // can hold any character as a reference.
        QStringList lost;
        EncodeToCharset(doc.plainText, charset, false, &lost);
        if (!lost.isEmpty())
            charset = QStringLiteral("utf-8");
    }

    // The format in effect: body encryption sends the framed text alone; pictures never go as plain.
    enum { Plain = 0, Both = 1, HtmlOnly = 2 } format = doc.format == TMailDocument::Format::Plain ? Plain
                                                         : doc.format == TMailDocument::Format::Both ? Both : HtmlOnly;
    const bool encrypted = doc.encryptBody && !doc.bodyPassword.isEmpty();
    int imageCount = HtmlScan::CountImages(doc.html);
    if (imageCount == 0 && !doc.background.isEmpty())
        imageCount = 1;
    // Encryption goes before everything else, because only one text is encrypted and an HTML part
    // beside it would show the content.
    if (encrypted)
        format = Plain;
    else if (imageCount > 0 && format == Plain)
        format = Both;
    // Must come last: a background without any HTML has just raised the format to Both, and there
    // would be nothing to put into that part.
    if (format != Plain && doc.html.trimmed().isEmpty())
        format = Plain;

    // Bodies.
    QList<InlineImage> images;
    QString html;
    if (format != Plain) {
        // Fills images as it goes; the parts for them are made further down from that list.
        html = rewriteLocalPictures(doc, wrappedHtml(doc.html), draft, images);
        if (!draft && HasLongLines(html))
            html = WrapLongLines(html);
        // Needs the final charset, so that the meta tag, the part's header and the encoded bytes
        // agree.
        HtmlScan::SetMetaCharset(html, charset);
        result.html = html;
    }
    // A draft's text ends with one line break of its own, taken off again when the draft is opened: the
    // text comes back as typed, with or without a last empty line.
    QString plain = draft ? unixLines(doc.plainText) + u'\n' : outgoingPlain(doc.plainText);
    // The text is encrypted as ANSI bytes, so a character without one could not be recovered by
    // the recipient. That ends the build instead of giving a warning.
    if (encrypted) {
        QString lost;
        for (const QChar c : std::as_const(plain))
            if (Platform::unicodeToAnsi(c.unicode()) < 0 && !lost.contains(c))
                lost += c;
        if (!lost.isEmpty()) {
            result.error = QStringLiteral("Der Text enthält Zeichen, die bei der Verschlüsselung verloren gingen: %1\n"
                                          "Bitte entfernen Sie diese Zeichen oder senden Sie ohne Verschlüsselung.")
                               .arg(lost);
            return result;
        }
        // The cipher gets CR LF line ends, while the text around it keeps LF until the message is
        // written.
        QByteArray bytes = Platform::toAnsi(QString(plain).replace(u'\n', QLatin1String("\r\n")));
        EncryptText(bytes, doc.bodyPassword);
        // The encrypted text stands between two marker lines with a blank line on each side. Frame
        // and text then pass through the same charset step as any plain body.
        plain = QString::fromLatin1(kCipherFrameStart) + QLatin1String("\n\n") + unixLines(QString::fromLatin1(bytes))
                + QLatin1String("\n\n") + QString::fromLatin1(kCipherFrameEnd);
    }
    QStringList lost;
    const QByteArray plainBytes = EncodeToCharset(plain, charset, false, &lost);
    if (!lost.isEmpty())
        result.warnings.append(QStringLiteral("Folgende Zeichen kann der Zeichensatz %1 nicht darstellen; im Text stehen sie als \"?\": %2")
                                   .arg(charset, lost.join(QLatin1String(" "))));
    const QByteArray htmlBytes = format == Plain ? QByteArray() : EncodeToCharset(unixLines(html), charset, true);

    // Attachments: one packed file, or one part each.
    QList<TMailAttachment> attachments = doc.attachments;
    // All files are looked at before any is packed or opened, so a missing one costs no work and
    // leaves no archive behind.
    for (const TMailAttachment &a : std::as_const(attachments)) {
        if (!QFileInfo(a.file).isFile()) {
            result.error = QStringLiteral("Der Anhang %1 ist nicht vorhanden.\nDie Nachricht kann nicht versendet werden.").arg(a.file);
            return result;
        }
    }
    if (doc.packAttachments && !attachments.isEmpty()) {
        QStringList files;
        for (const TMailAttachment &a : std::as_const(attachments))
            if (a.contentId.isEmpty())
                files.append(a.file);
        if (!files.isEmpty()) {
            const QString zip = UniqueFileName(GetTempDir() + QStringLiteral("Tolvar-Attach.zip"));
            const ZipBackup::ZipResult zr = ZipBackup::WriteZip(zip, files, false, QString());
            if (!zr.ok || !QFileInfo::exists(zip)) {
                result.error = QStringLiteral("Die Anlagen konnten nicht gepackt werden: %1").arg(zr.error);
                QFile::remove(zip);
                return result;
            }
            // The archive is read again while the message is written, so it cannot be deleted yet;
            // the caller gets its path.
            result.tempFiles.append(zip);
            TMailAttachment packed;
            packed.file = zip;
            packed.displayName = QFileInfo(zip).fileName();
            attachments = {packed};
        }
    }
    result.hasAttachments = !attachments.isEmpty();

    // Parts.
    QString error;
    QList<GMimeObject *> attachmentParts;
    // Parts belong to this method until a multipart takes them. Each return before that must
    // release them.
    auto dropParts = [&] {
        for (GMimeObject *o : std::as_const(attachmentParts))
            g_object_unref(o);
    };
    for (const TMailAttachment &a : std::as_const(attachments)) {
        GMimePart *p = filePart(a.file, a.displayName, a.contentId, a.inlinePart, error);
        if (!p) {
            dropParts();
            result.error = error;
            return result;
        }
        attachmentParts.append(GMIME_OBJECT(p));
    }
    QList<GMimeObject *> imageParts;
    for (const InlineImage &img : std::as_const(images)) {
        GMimePart *p = filePart(img.path, QString(), img.contentId, true, error);
        if (!p) {
            for (GMimeObject *o : std::as_const(imageParts))
                g_object_unref(o);
            dropParts();
            result.error = error;
            return result;
        }
        imageParts.append(GMIME_OBJECT(p));
    }
    // Counted now, because addAll empties the list when the parts move into their container.
    result.inlineParts = int(imageParts.size());
    const bool hasImages = !imageParts.isEmpty();
    const bool hasAttachments = !attachmentParts.isEmpty();
    auto addAll = [](GMimeMultipart *m, QList<GMimeObject *> &parts) {
        for (GMimeObject *o : std::as_const(parts))
            add(m, o);
        parts.clear();
    };

    // The parts nest from the inside out, and each layer appears only when needed. A mail in both
    // formats with a picture and a file becomes mixed(related(alternative(plain, html), picture),
    // file). One reference to the outermost part remains in body.
    GMimeObject *body = nullptr;
    if (format == Plain) {
        GMimeObject *text = GMIME_OBJECT(textPart("plain", plainBytes, charset, false));
        if (hasAttachments) {
            GMimeMultipart *mixed = container("mixed");
            add(mixed, text);
            addAll(mixed, attachmentParts);
            body = GMIME_OBJECT(mixed);
        } else {
            body = text;
        }
    } else {
        GMimeObject *htmlPart = GMIME_OBJECT(textPart("html", htmlBytes, charset, true));
        GMimeObject *content = htmlPart;
        if (format == Both) {
            GMimeMultipart *alt = container("alternative");
            // Plain text goes first, since a reader takes the last alternative it can show and
            // HTML is the richer one.
            add(alt, GMIME_OBJECT(textPart("plain", plainBytes, charset, false)));
            add(alt, htmlPart);
            content = GMIME_OBJECT(alt);
        }
        if (hasImages) {
            // The type parameter names the media type of the first child, so it depends on whether
            // an alternative stands there.
            GMimeMultipart *related = container("related", format == Both ? "multipart/alternative" : "text/html");
            add(related, content);
            addAll(related, imageParts);
            content = GMIME_OBJECT(related);
        }
        if (hasAttachments) {
            GMimeMultipart *mixed = container("mixed");
            add(mixed, content);
            addAll(mixed, attachmentParts);
            content = GMIME_OBJECT(mixed);
        }
        body = content;
    }

    // Header.
    GRef<GMimeMessage> msg(g_mime_message_new(TRUE));
    const QString senderName = CleanHeaderValue(sender.name).trimmed();
    const QByteArray senderWords = protectedEncodedWords(senderName);
    // senderWords is a named variable so that its bytes outlive this call; the unencoded name is a
    // temporary that lives until the end of the statement.
    InternetAddressMailbox *from = INTERNET_ADDRESS_MAILBOX(internet_address_mailbox_new(
        senderWords.isEmpty() ? senderName.toUtf8().constData() : senderWords.constData(),
        CleanHeaderValue(sender.address).trimmed().toUtf8().constData()));
    internet_address_list_add(g_mime_message_get_addresses(msg.get(), GMIME_ADDRESS_TYPE_FROM), INTERNET_ADDRESS(from));
    g_object_unref(from);
    // These lists stay alive to the end of the method, because the Bcc list is written only after
    // the headers.
    GRef<InternetAddressList> to(parseList(doc.to)), cc(parseList(doc.cc)), bcc(parseList(doc.bcc)),
        replyTo(parseList(sender.replyTo));
    setAddresses(msg.get(), GMIME_ADDRESS_TYPE_TO, to.get());
    setAddresses(msg.get(), GMIME_ADDRESS_TYPE_CC, cc.get());
    setAddresses(msg.get(), GMIME_ADDRESS_TYPE_REPLY_TO, replyTo.get());
    collectAddresses(to.get(), result.to);
    collectAddresses(cc.get(), result.cc);
    // The Bcc list is never set on the message itself. It goes into the result and into the line
    // in front.
    collectAddresses(bcc.get(), result.bcc);
    const QString subject = CleanHeaderValue(doc.subject);
    // An empty subject gets no header at all.
    if (!subject.isEmpty()) {
        const QByteArray words = protectedEncodedWords(subject);
        // Encoded words are plain ASCII to the header writer and go out as they stand (folded between words).
        g_mime_message_set_subject(msg.get(), words.isEmpty() ? subject.toUtf8().constData() : words.constData(), "utf-8");
    }
    GDateTime *now = g_date_time_new_now_local();
    g_mime_message_set_date(msg.get(), now);
    g_date_time_unref(now);
    // A draft keeps the Message-ID it was sent under: sent again, its send journal still applies.
    if (!draft || !doc.messageId.isEmpty()) {
        // An id already given is kept, and a new one is made only for outgoing mail. A draft
        // without one gets none.
        const QString id = doc.messageId.isEmpty() ? NewMessageId(sender.address) : doc.messageId;
        g_mime_message_set_message_id(msg.get(), id.toLatin1().constData());
    }
    GMimeObject *top = GMIME_OBJECT(msg.get());
    // An answer names what it answers, so that it threads in every mail program.
    // The writer folds between the ids; an id too long for a line of its own (998 characters) cannot be
    // folded and is left out, as it may be.
    for (const auto &[name, value] : {std::pair{"In-Reply-To", doc.inReplyTo}, std::pair{"References", doc.references}}) {
        // Line breaks and runs of spaces shrink to one space, so the ids can be split at it.
        const QString v = CleanHeaderValue(value).simplified();
        const bool ascii = std::all_of(v.cbegin(), v.cend(), [](QChar c) { return c.unicode() < 0x7F; });
        // An id that is not plain ASCII makes the whole header go, as the Latin-1 conversion would
        // not carry it faithfully.
        if (v.isEmpty() || !ascii)
            continue;
        // Room for one id after the header name, the colon and a space. "In-Reply-To" has 11
        // letters, which leaves 998 - 11 - 2 = 985.
        const qsizetype room = 998 - qsizetype(qstrlen(name)) - 2;
        QStringList ids;
        for (const QString &id : v.split(u' ', Qt::SkipEmptyParts))
            if (id.size() <= room)
                ids << id;
        if (!ids.isEmpty())
            g_mime_object_set_header(top, name, ids.join(u' ').toLatin1().constData(), nullptr);
    }
    // 3 is normal and writes no header. Lower numbers all go out as "2" and higher ones as "4", so
    // 1 and 2 look the same to the recipient.
    if (doc.priority != 3) {
        const bool high = doc.priority < 3;
        g_mime_object_set_header(top, "Priority", high ? "urgent" : "non-urgent", nullptr);
        g_mime_object_set_header(top, "X-Priority", high ? "2" : "4", nullptr);
        g_mime_object_set_header(top, "Importance", high ? "high" : "low", nullptr);
    }
    // The receipt is sent to the sender's address, so without one no request is made.
    if (doc.requestReceipt && !sender.address.isEmpty()) {
        const QByteArray a = CleanHeaderValue(sender.address).trimmed().toUtf8();
        g_mime_object_set_header(top, "Disposition-Notification-To", a.constData(), nullptr);
        g_mime_object_set_header(top, "Return-Receipt-To", a.constData(), nullptr);
    }
    g_mime_message_set_mime_part(msg.get(), body);
    // The message now holds the whole tree of parts, so the error returns below release everything
    // through msg.
    g_object_unref(body);

    const QByteArray first = bccLine(bcc.get());
    if (!path.isEmpty()) {
        // Straight into the file: a large attachment is read from its file while it is encoded and is
        // never held whole in memory.
        // A file for the sending library, not a stored copy: no barrier (a file stream's flush is an
        // fsync of the whole message).
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        GMimeStream *out = fd < 0 ? nullptr : g_mime_stream_pipe_new(fd);
        // The stream must leave the descriptor open, because it is closed below where the result
        // can be checked.
        if (out)
            g_mime_stream_pipe_set_owner(GMIME_STREAM_PIPE(out), FALSE);
        bool written = out && writeMessage(msg.get(), first, out);
        if (out)
            g_object_unref(out);
        // Some file systems report a failed write only on closing. close() stands first in the
        // expression so that it runs even after an error.
        if (fd >= 0)
            written = ::close(fd) == 0 && written;
        if (!written) {
            result.error = QStringLiteral("Die Nachricht konnte nicht geschrieben werden: %1").arg(path);
            return result;
        }
    } else {
        GMimeStream *out = g_mime_stream_mem_new();
        if (writeMessage(msg.get(), first, out)) {
            GByteArray *array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
            // Copied, since the array goes away with the stream in the next step.
            result.message = QByteArray(reinterpret_cast<const char *>(array->data), qsizetype(array->len));
        }
        g_object_unref(out);
        // A failed write leaves the message empty, so this one test covers both cases.
        if (result.message.isEmpty()) {
            result.error = QStringLiteral("Die Nachricht konnte nicht erstellt werden.");
            return result;
        }
    }
    // Set here and nowhere else in this method, so each earlier return leaves the result without
    // it.
    result.ok = true;
    return result;
}

TBuildResult TWriteToMsg::BuildMessage(const TMailDocument &doc, TBuildTarget target) const
{
    return build(doc, target, QString());
}

TBuildResult TWriteToMsg::BuildMessageToFile(const TMailDocument &doc, TBuildTarget target, const QString &path) const
{
    // build() takes an empty path as an order to keep the message in memory; here it would report
    // success without having written a file.
    if (path.isEmpty()) {
        TBuildResult result;
        result.error = QStringLiteral("Die Nachricht konnte nicht erstellt werden.");
        return result;
    }
    return build(doc, target, path);
}
