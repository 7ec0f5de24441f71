/*
 * Stores an account's signature as one MIME message file and reads it back for the settings and
 * the editor. SaveSignature sends the HTML and text through the ordinary message builder, swaps
 * the mail headers for two setting headers and writes the file in one atomic step.
 * GetSignatureInfo reads those two headers without any MIME parsing, while LoadSignature walks the
 * parts, extracts the pictures to temporary files and points the HTML at them.
 * SignatureHtmlForEditor then lets through only local pictures found in a given list, and
 * SignatureBodyHtml cuts the markup down to what fits inside another page.
 */
#include "message/compose/Signatures.h"

#include "core/FileTools.h"
#include "core/GMimeInclude.h"
#include "core/SystemTools.h"
#include "core/TextHtml.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "message/compose/HtmlScan.h"
#include "message/compose/TWriteToMsg.h"
#include "platform/SaveFile.h"
#include "store/MessageParts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

namespace {

// An empty file gives an empty array with ok true, so callers must test ok and not the bytes. The
// size is checked before reading, so an oversized file never reaches memory.
QByteArray readFile(const QString &path, bool *ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    // A signature is a few kilobytes with its pictures; a far bigger file is not one.
    if (*ok && f.size() > 32 * 1024 * 1024)
        *ok = false;
    return *ok ? f.readAll() : QByteArray();
}

// The caller owns the returned message and must unref it; null means GMime could build none.
// Parser and stream can be released here because the message holds its own references to what it
// still needs.
GMimeMessage *parse(const QByteArray &bytes)
{
    EnsureGMimeReady();
    GMimeStream *stream = g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size()));
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage *msg = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    g_object_unref(stream);
    return msg;
}

// Writing the wrapper to a stream undoes the transfer encoding, so a base64 picture comes back as
// its real bytes.
QByteArray decodedContent(GMimePart *part)
{
    GMimeDataWrapper *content = g_mime_part_get_content(part);
    if (!content)
        return QByteArray();
    GMimeStream *out = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(content, out);
    GByteArray *array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
    // The array belongs to the stream and goes with it, so the bytes are copied before the unref.
    QByteArray bytes(reinterpret_cast<const char *>(array->data), qsizetype(array->len));
    g_object_unref(out);
    return bytes;
}

} // namespace

TSignatureInfo GetSignatureInfo(const QString &accountName)
{
    TSignatureInfo info;
    QFile f(SignatureFile(accountName));
    if (!f.open(QIODevice::ReadOnly))
        return info;
    // The header block only: nothing of the parts is decoded or written anywhere.
    QByteArray header;
    // The cap is tested before each read, so a file without a blank line is not read to its end. A
    // line above 64 KB arrives in pieces.
    while (!f.atEnd() && header.size() < MaxHeaderBlock) {
        const QByteArray line = f.readLine(64 * 1024);
        if (line == "\r\n" || line == "\n")
            break;
        header += line;
    }
    for (const QByteArray &raw : header.split('\n')) {
        const QByteArray line = raw.trimmed();
        // Lines without a colon, or with nothing before it, are skipped.
        // "XTolvar_Signature_Insert: 2" gives the value "2" and so insertPosition 2; the trim has
        // already removed the CR. Folded lines are not joined, which is enough for these short
        // values.
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name.compare("XTolvar_Signature_Insert", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const int n = value.toInt(&ok);
            // A value that is no number counts as 0, which means inserting by hand. If the header
            // occurs twice, the later one wins.
            info.insertPosition = ok ? n : 0;
        } else if (name.compare("XTolvar_Signature_Separator", Qt::CaseInsensitive) == 0) {
            info.separator = value == "1";
        }
    }
    return info;
}

TSignature LoadSignature(const QString &accountName)
{
    TSignature sig;
    bool ok = false;
    const QByteArray bytes = readFile(SignatureFile(accountName), &ok);
    if (!ok)
        return sig;
    GMimeMessage *msg = parse(bytes);
    if (!msg)
        return sig;
    // Set as soon as the file parses, so a signature without any usable text part still counts as
    // found.
    sig.found = true;
    QMap<QString, QString> pictures; // "cid:" key -> extracted file
    GMimePartIter *iter = g_mime_part_iter_new(GMIME_OBJECT(msg));
    bool htmlSeen = false;
    if (g_mime_part_iter_is_valid(iter)) {
        do {
            GMimeObject *current = g_mime_part_iter_get_current(iter);
            // In a do-while loop, continue jumps to the condition, so the iterator still moves on
            // to the next part.
            if (!GMIME_IS_PART(current))
                continue;
            GMimeContentType *ct = g_mime_object_get_content_type(current);
            const QByteArray type = QByteArray(g_mime_content_type_get_media_type(ct)).toLower();
            const QByteArray subtype = QByteArray(g_mime_content_type_get_media_subtype(ct)).toLower();
            // After the first non-empty HTML part, further text parts are ignored. A plain part is
            // therefore kept only when it comes before the HTML, which is the order the message
            // builder writes.
            if (type == "text" && !htmlSeen && GMIME_IS_TEXT_PART(current)) {
                char *text = g_mime_text_part_get_text(GMIME_TEXT_PART(current));
                QString s = QString::fromUtf8(text ? text : "");
                g_free(text);
                if (s.isEmpty() || s == QLatin1String("\r\n"))
                    continue;
                // Removes a last line that holds only a dot but keeps the line break before it:
                // "Hi\r\n.\r\n" becomes "Hi\r\n".
                if (s.endsWith(QLatin1String("\r\n.\r\n")))
                    s.chop(3);
                if (subtype == "html") {
                    sig.html = s;
                    htmlSeen = true;
                } else if (subtype == "plain") {
                    sig.plain = s;
                    // The replacement works on a copy, so sig.plain keeps its CR LF while the page
                    // is built from clean lines.
                    QStringList lines = QString(s).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(u'\n');
                    TextToHTMLLinks(lines);
                    sig.plainPage = BuildHTMLPageCharset(lines.join(QLatin1String("<BR>\r\n")), QStringLiteral("utf-8"));
                }
            } else if (type == "image") {
                const char *id = g_mime_object_get_content_id(current);
                if (!id || !*id)
                    continue;
                // "<A1@tolvar>" becomes "cid:A1@tolvar", the form in which the HTML refers to the
                // picture.
                QString key = QString::fromUtf8(id).remove(u'<').remove(u'>');
                if (!key.startsWith(QLatin1String("cid:"), Qt::CaseInsensitive))
                    key.prepend(QStringLiteral("cid:"));
                if (pictures.contains(key))
                    continue;
                const char *fileName = g_mime_part_get_filename(GMIME_PART(current));
                // The name comes from the message, so it is cleaned before it is joined to the
                // temporary folder. A nameless picture gets a generated name with its subtype as
                // extension, such as ".png".
                const QString name = fileName ? SafeAttachmentFileName(QString::fromUtf8(fileName))
                                              : QFileInfo(GetTempFileNameExt(u'.' + QString::fromLatin1(subtype))).fileName();
                const QString path = UniqueFileName(GetTempDir() + name);
                QFile out(path);
                if (out.open(QIODevice::WriteOnly)) {
                    out.write(decodedContent(GMIME_PART(current)));
                    out.close();
                    AddTempImageFile(path);
                    // Recorded only once the file could be opened; otherwise the HTML keeps its
                    // cid: address.
                    pictures.insert(key, path);
                    sig.pictures << path;
                }
            }
        } while (g_mime_part_iter_next(iter));
    }
    g_mime_part_iter_free(iter);
    g_object_unref(msg);
    // Runs from the last key to the first, so a longer key is replaced before one that is its
    // beginning. Going forwards, "cid:a" would also hit the start of "cid:a1" and spoil that
    // address.
    for (auto it = pictures.constEnd(); it != pictures.constBegin();) {
        --it;
        sig.html.replace(it.key(), QUrl::fromLocalFile(it.value()).toString(QUrl::FullyEncoded));
    }
    return sig;
}

QString SignatureHtmlForEditor(const QString &html, const QStringList &ownPictures,
                               const std::function<QString(const QString &)> &place)
{
    QStringList own;
    // Canonical paths make links and ".." compare equal. A missing file has an empty one and is
    // left out.
    for (const QString &p : ownPictures)
        if (const QString real = QFileInfo(p).canonicalFilePath(); !real.isEmpty())
            own << real;
    QString out = html;
    HtmlScan::RewriteAttributes(out, [&](const HtmlScan::Attribute &a, QString &rep) {
        const bool picture = a.name == QLatin1String("src") || a.name == QLatin1String("background")
                             || a.name == QLatin1String("srcset") || a.name == QLatin1String("poster");
        const QString v = a.value.trimmed();
        const bool local = v.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) || v.startsWith(u'/')
                           || v.startsWith(QLatin1String("\\\\"));
        if (!picture || !local)
            return false;
        QString path;
        if (v.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            const QUrl url(v);
            if (url.isValid() && url.host().isEmpty())
                path = url.toLocalFile();
        }
        const QString real = path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
        // place is called only for a file on the own list; a missing callback drops the picture as
        // well.
        const QString copy = !real.isEmpty() && own.contains(real) && place ? place(real) : QString();
        rep = copy.isEmpty() ? QString() : HtmlScan::Escape(QUrl::fromLocalFile(copy).toString(QUrl::FullyEncoded));
        return true;
    });
    return out;
}

QString SignatureBodyHtml(const QString &html)
{
    // The lazy group ends at the first closing body tag, or at the end of the text when there is
    // none. "<body class=a><p>Hi</p></body>" gives "<p>Hi</p>".
    static const QRegularExpression body(QStringLiteral("<body\\b[^>]*>(.*?)(?:</body\\s*>|$)"),
                                         QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = body.match(html);
    // Whole head, style and title elements come first in the pattern, so they go with their
    // content; the later branches take single tags left over, also inside the body.
    static const QRegularExpression frame(
        QStringLiteral("<head\\b.*?</head\\s*>|<style\\b.*?</style\\s*>|<title\\b.*?</title\\s*>|<!doctype[^>]*>|</?html\\b[^>]*>|"
                       "</?head\\b[^>]*>|<meta\\b[^>]*>|<!--.*?-->"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString inner = m.hasMatch() ? m.captured(1) : html;
    return inner.remove(frame).trimmed();
}

bool SaveSignature(const QString &accountName, const QString &html, const QString &plainText, int insertPosition,
                   bool separator, const QStringList &placedPictures)
{
    TMailDocument doc;
    doc.format = TMailDocument::Format::Both;
    doc.html = html;
    doc.plainText = plainText;
    doc.placedPictures = placedPictures;
    doc.from = QStringLiteral("signatur@localhost");
    // The Outbox target is what turns placed pictures into embedded parts; a draft would keep them
    // as links to local files.
    const TBuildResult built = TWriteToMsg().BuildMessage(doc, TBuildTarget::Outbox);
    if (!built.ok)
        return false;
    GMimeMessage *msg = parse(built.wire());
    if (!msg)
        return false;
    GMimeObject *o = GMIME_OBJECT(msg);
    // The file is no mail, so what the builder wrote about sender and recipients is taken out
    // again before the setting headers go in.
    for (const char *h : {"From", "To", "Cc", "Subject", "Message-Id", "Bcc"})
        g_mime_object_remove_header(o, h);
    QString atom;
    // Only ASCII letters and digits survive, so the id holds no character that Latin-1 or a header
    // could spoil: "Müller 2" gives "Mller2".
    for (const QChar c : accountName)
        if (c.isLetterOrNumber() && c.unicode() < 0x80)
            atom += c;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + atom;
    g_mime_message_set_message_id(msg, id.toLatin1().constData());
    // The two names must stay the same as those GetSignatureInfo looks for.
    g_mime_object_set_header(o, "XTolvar_Signature_Insert", QByteArray::number(insertPosition).constData(), nullptr);
    g_mime_object_set_header(o, "XTolvar_Signature_Separator", separator ? "1" : "0", nullptr);
    GMimeFormatOptions *options = g_mime_format_options_clone(g_mime_format_options_get_default());
    // Set on a clone, because the default options are shared by the whole program.
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    char *text = g_mime_object_to_string(o, options);
    const QByteArray bytes(text ? text : "");
    g_free(text);
    g_mime_format_options_free(options);
    g_object_unref(msg);
    return Platform::saveFileAtomically(SignatureFile(accountName), bytes);
}
