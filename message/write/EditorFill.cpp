/*
 * Turns the raw bytes of an existing message into the values an editor starts with. The fill
 * functions parse the bytes into a local Source, which holds the message twice, as a GMime object
 * for the header fields and as a decoder tree for the parts; ok stays false when that fails.
 * Except for the read receipt, whose text is handed in, the body comes from the tree. Pictures and
 * attachments go through TEditorFolder, which writes them to disk and returns the paths used in
 * the result. Part pointers belong to the decoder and must not outlive the Source.
 */
#include "message/write/EditorFill.h"

#include "core/FileTools.h"
#include "core/SystemTools.h"
#include "core/TextHtml.h"
#include "core/unitGlobal.h"
#include "message/compose/TWriteToMsg.h"
#include "message/write/EditorText.h"
#include "platform/Folders.h"
#include "store/MimeDecoder.h"

#include <QRandomGenerator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include "core/GMimeInclude.h"

namespace {

// ---- the editor's folder ----

QString safeName(const QString &name)
{
    // Backslashes count as separators on every platform, so "..\docs\a.pdf" is reduced to "a.pdf"
    // just like "../docs/a.pdf".
    QString base = QFileInfo(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    base = MakeValidFileName(CleanHeaderLine(base));
    // A leading dot would hide the file on Unix-like systems, and a leading dash can be taken for
    // an option by a command-line program. The loop strips mixed runs too: ".-.a" becomes "a".
    while (base.startsWith(QLatin1Char('.')) || base.startsWith(QLatin1Char('-')))
        base.remove(0, 1);
    // Cuts the middle out so that the extension survives: a name of 130 characters ending in
    // ".pdf" keeps its first 100 and gets ".pdf" again, 104 in all. With the suffix held to 16, a
    // cut name has at most 117 characters.
    if (base.size() > 120) {
        const QString ext = QFileInfo(base).suffix().left(16);
        base = base.left(100) + (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
    }
    return base.isEmpty() ? QStringLiteral("Anhang") : base;
}

// ---- the source message ----

struct Source
{
    // Owned: the destructor drops the one reference. Nothing here copies a Source, since two
    // copies would both release the same message.
    GMimeMessage *message = nullptr;
    TMimeDecoder decoder;
    ~Source()
    {
        if (message)
            g_object_unref(message);
    }
    // Must return true before the header methods are used, because they pass message on unchecked.
    // Blank input fails early. Call it once per object: a second call would overwrite the pointer
    // without releasing the first message.
    bool parse(const QByteArray &raw)
    {
        if (raw.trimmed().isEmpty() || !decoder.decode(raw))
            return false;
        message = ParseGMimeMessage(raw);
        return message != nullptr;
    }
    MailAddressList addresses(GMimeAddressType type) const
    {
        MailAddressList out;
        // The list stays the message's property, so it is not released here.
        InternetAddressList *list = g_mime_message_get_addresses(message, type);
        collect(list, out);
        return out;
    }
    // Flattens groups by calling itself on their members: a group "Team" holding Ann and Bob adds
    // two entries and its own name is lost. A null list adds nothing, which covers an absent
    // field.
    static void collect(InternetAddressList *list, MailAddressList &out)
    {
        if (!list)
            return;
        for (int i = 0; i < internet_address_list_length(list); ++i) {
            InternetAddress *ia = internet_address_list_get_address(list, i);
            if (INTERNET_ADDRESS_IS_GROUP(ia)) {
                collect(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(ia)), out);
            } else if (INTERNET_ADDRESS_IS_MAILBOX(ia)) {
                MailAddress a;
                a.name = CleanHeaderLine(DecodedHeaderText(internet_address_get_name(ia)));
                a.address = CleanHeaderLine(QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(ia))));
                out << a;
            }
        }
    }
    QString subject() const { return CleanHeaderLine(DecodedHeaderText(g_mime_message_get_subject(message))); }
    QString header(const char *name) const
    {
        // A QByteArray made from a null pointer is empty, so a missing field takes the same path
        // as an empty one.
        return CleanHeaderLine(HeaderBytesToText(QByteArray(g_mime_object_get_header(GMIME_OBJECT(message), name))));
    }
    QDateTime date() const
    {
        GDateTime *d = g_mime_message_get_date(message);
        // The instant is kept and shown in local time; without a date the result is an invalid
        // QDateTime, which QuoteHeader hands on to FormatLongDate.
        return d ? QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(d)) : QDateTime();
    }
};

// The "<id>" tokens of a header value, in order.
QStringList messageIds(const QString &value)
{
    // At least one character is needed between the brackets, and blanks, quotes and further
    // brackets end the match. Comments and loose words between two ids are skipped.
    static const QRegularExpression id(QStringLiteral("<[^<>\\s\"]+>"));
    QStringList out;
    for (auto it = id.globalMatch(value); it.hasNext();)
        out << it.next().captured(0);
    return out;
}

// In-Reply-To and References of an answer to the source (RFC 5322 3.6.4).
void threadHeaders(const Source &s, TEditorFill &fill)
{
    // The brackets are taken off and put back so that an id stored without them still counts. A
    // missing field becomes an empty pair of brackets, which messageIds does not match, so own is
    // then empty.
    const QStringList own = messageIds(QLatin1Char('<') + s.header("Message-ID").trimmed().remove(QLatin1Char('<')).remove(QLatin1Char('>'))
                                       + QLatin1Char('>'));
    QStringList chain = messageIds(s.header("References"));
    if (chain.isEmpty()) {
        // In-Reply-To stands in for a missing References only when it names exactly one id; with
        // several there is no telling which one is the parent.
        const QStringList parent = messageIds(s.header("In-Reply-To"));
        if (parent.size() == 1)
            chain = parent;
    }
    if (own.isEmpty()) {
        // Without an id of its own the source cannot be named; its chain still places the answer.
        fill.references = chain.join(QLatin1Char(' '));
        return;
    }
    fill.inReplyTo = own.first();
    // Removed before it is added, so the source's id stands once and last. With References a, b
    // and Message-ID c the answer gets a, b, c; had the chain been a, c, b, it would also become
    // a, b, c.
    chain.removeAll(own.first());
    chain << own.first();
    fill.references = chain.join(QLatin1Char(' '));
}

// Decides for both takeAttachments and attachmentNames what counts as a file. The comparisons
// expect type and disposition in capitals, as the decoder's fields are compared throughout this
// code.
bool isAttachmentPart(const TMimeDecoderPart &p)
{
    if (p.isContainer())
        return false;
    const bool application = p.Primary == QLatin1String("APPLICATION");
    // An application part that states no disposition is taken as an attachment. One that says
    // INLINE keeps that value and has to pass the name test below.
    const QString disposition = p.Disposition.isEmpty() && application ? QStringLiteral("ATTACHMENT") : p.Disposition;
    if (disposition == QLatin1String("ATTACHMENT"))
        return true;
    // A named part that no "cid:" of the body uses: a file for the user, not a picture of the text.
    return !p.FileName.isEmpty() && p.ContentID.isEmpty() && p.Primary != QLatin1String("TEXT");
}

// Visits a part before its children, in message order, containers included. It cannot be stopped
// early, so a caller looking for the first match has to remember that it has one.
void walk(const TMimeDecoderPart &p, const std::function<void(const TMimeDecoderPart &)> &visit)
{
    visit(p);
    for (const auto &child : p.SubParts)
        walk(*child, visit);
}

QString partText(const TMimeDecoderPart &p)
{
    return DecodeCharsetText(p.decodedData(), p.Charset);
}

// The first part of the wanted text type that is no attachment.
const TMimeDecoderPart *firstText(const TMimeDecoderPart *top, const QString &secondary)
{
    // Points into the decoder's tree, so it is valid only as long as the Source it came from. The
    // found check in the callback keeps later matches from replacing the first.
    const TMimeDecoderPart *found = nullptr;
    if (!top)
        return nullptr;
    walk(*top, [&](const TMimeDecoderPart &p) {
        if (!found && !p.isContainer() && p.Primary == QLatin1String("TEXT") && p.Secondary == secondary
            && p.Disposition != QLatin1String("ATTACHMENT"))
            found = &p;
    });
    return found;
}

QString bodyInside(const QString &html)
{
    static const QRegularExpression open(QStringLiteral("<body[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression close(QStringLiteral("</body\\s*>"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = open.match(html);
    // A fragment without a body tag is already what the caller wants and comes back whole.
    if (!m.hasMatch())
        return html;
    const qsizetype start = m.capturedEnd();
    const QRegularExpressionMatch e = close.match(html, start);
    // A length of -1 makes mid() run to the end, so a body that is never closed keeps all its
    // text.
    return html.mid(start, e.hasMatch() ? e.capturedStart() - start : -1);
}

// Writes the parts a "cid:" of the body names into the folder and points the body at the files.
QString placeCidPictures(const QString &html, const TMimeDecoderPart *top, TEditorFolder &folder, QStringList &pictures,
                         QList<TFillAttachment> *inlineParts)
{
    // The search runs on the changed copy. Once a Content-ID has been replaced, a second part with
    // the same id finds no reference left and is not written again.
    QString out = html;
    if (!top)
        return out;
    walk(*top, [&](const TMimeDecoderPart &p) {
        if (p.isContainer() || p.ContentID.isEmpty())
            return;
        const QString id = StripAngleBrackets(p.ContentID).trimmed();
        // Parts the body does not mention are left out before anything is written to disk.
        if (id.isEmpty() || !out.contains(QStringLiteral("cid:") + id, Qt::CaseInsensitive))
            return;
        const QString name = p.FileName.isEmpty() ? QStringLiteral("bild") : p.FileName;
        const QString file = folder.writeFile(name, p.decodedData());
        // When writing fails the "cid:" reference stays in the body as it was, and nothing is
        // listed for the part.
        if (file.isEmpty())
            return;
        pictures << file;
        // Optional list that pairs each written file with its Content-ID. The calls in this code
        // pass null.
        if (inlineParts)
            inlineParts->append({file, name, id});
        out.replace(QStringLiteral("cid:") + id, QUrl::fromLocalFile(file).toString(), Qt::CaseInsensitive);
    });
    return out;
}

// A stored draft names its pictures in the draft-pictures folder of the mail folder: they are copied
// into the editor's folder (the only local place the editor shows and sends pictures from).
QString placeDraftPictures(const QString &html, TEditorFolder &folder, QStringList &pictures)
{
    const QString drafts = DraftPicturesFolder(false);
    if (drafts.isEmpty())
        return html;
    // The first group holds the attribute up to and including its opening quote, the second the
    // address, so the replacement can put a new address between the same quotes. Only
    // double-quoted values match.
    static const QRegularExpression local(QStringLiteral("((?:src|background)\\s*=\\s*\")(file:[^\"]+)\""),
                                          QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    for (auto it = local.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString url = m.captured(2);
        // The address is read from markup, where an ampersand is escaped; it has to be undone
        // before QUrl looks at it. The new address is escaped again below.
        url.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        const QString file = QUrl(url).toLocalFile();
        QString replacement = m.captured(0);
        // Only files inside the draft-pictures folder are copied. For other local addresses, or
        // when the copy fails, the matched text goes back in unchanged.
        if (!file.isEmpty() && Platform::isInsideFolder(file, drafts)) {
            const QString copy = folder.copyFile(file);
            if (!copy.isEmpty()) {
                pictures << copy;
                replacement = m.captured(1) + QUrl::fromLocalFile(copy).toString().toHtmlEscaped() + QLatin1Char('"');
            }
        }
        // Positions refer to the untouched input while the result grows in out, so replacements of
        // a different length do not shift later matches.
        out += html.mid(last, m.capturedStart() - last) + replacement;
        last = m.capturedEnd();
    }
    return out + html.mid(last);
}

// The name counts as well as the type, since a message file may be attached under a general type
// such as application/octet-stream.
bool isMessagePart(const TMimeDecoderPart &p)
{
    return (p.Primary == QLatin1String("MESSAGE") && p.Secondary == QLatin1String("RFC822"))
        || p.FileName.endsWith(QLatin1String(".eml"), Qt::CaseInsensitive);
}

// Writes each named attachment into the folder. An attached message first passes through
// WithoutBccField, so its blind recipients do not travel on with a forward.
void takeAttachments(const TMimeDecoderPart *top, TEditorFolder &folder, QList<TFillAttachment> &out)
{
    if (!top)
        return;
    walk(*top, [&](const TMimeDecoderPart &p) {
        if (!isAttachmentPart(p) || p.FileName.isEmpty())
            return;
        const QString file = folder.writeFile(p.FileName, isMessagePart(p) ? WithoutBccField(p.decodedData()) : p.decodedData());
        // The entry carries the last component of the part's own name, while the path has the
        // cleaned and unique one. Two parts both called "a.pdf" thus keep that name but lie in
        // different files.
        if (!file.isEmpty())
            out.append({file, QFileInfo(QString(p.FileName).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName(), QString()});
    });
}

// Uses the same filter and name shortening as takeAttachments but writes nothing: an answer only
// lists the files that a forward would carry.
QStringList attachmentNames(const TMimeDecoderPart *top)
{
    QStringList names;
    if (!top)
        return names;
    walk(*top, [&](const TMimeDecoderPart &p) {
        if (isAttachmentPart(p) && !p.FileName.isEmpty())
            names << QFileInfo(QString(p.FileName).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    });
    return names;
}

// The body of the source as HTML (inside of its body element) and whether it came from an HTML part.
QString sourceBody(const Source &s, bool &wasHtml)
{
    // HTML is preferred wherever it stands in the tree, and plain text is turned into HTML. With
    // neither the result is empty and wasHtml false.
    const TMimeDecoderPart *top = s.decoder.top();
    if (const TMimeDecoderPart *html = firstText(top, QStringLiteral("HTML"))) {
        wasHtml = true;
        return bodyInside(partText(*html));
    }
    wasHtml = false;
    if (const TMimeDecoderPart *plain = firstText(top, QStringLiteral("PLAIN")))
        return PlainTextToHtml(partText(*plain));
    return QString();
}

} // namespace

QString TEditorFolder::path()
{
    // The folder is checked again on each call: if it was removed in the meantime, a new one is
    // made and m_path changes to it.
    if (!m_path.isEmpty() && QFileInfo(m_path).isDir())
        return m_path;
    const QString root = Platform::privateTempFolder();
    if (root.isEmpty())
        return QString();
    QTemporaryDir dir(root + QStringLiteral("/write-XXXXXX"));
    if (!dir.isValid())
        return QString();
    // The QTemporaryDir is a local object and would delete the folder on return. From here on the
    // folder stays, and this class does not remove it.
    dir.setAutoRemove(false);
    m_path = dir.path();
    return m_path;
}

QString TEditorFolder::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString folder = path();
    if (folder.isEmpty())
        return QString();
    const QString base = safeName(name);
    // A failed open leads to another try with a fresh candidate, as the name may have been taken
    // between UniqueFileName and open. The limit ends the loop when opening fails for a lasting
    // reason, such as a folder without write permission.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString candidate = UniqueFileName(folder + QLatin1Char('/') + base);
        QFile file(candidate);
        // NewOnly: a name taken meanwhile is never written over.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            continue;
        const bool ok = file.write(bytes) == bytes.size();
        file.close();
        // A short write removes the partial file, so a returned path does not stand for a part
        // that was cut off.
        if (!ok) {
            QFile::remove(candidate);
            return QString();
        }
        AddTempImageFile(candidate);
        return candidate;
    }
    return QString();
}

QString TEditorFolder::copyFile(const QString &source, const QString &name)
{
    QFile in(source);
    // Folders are refused before opening. The content is read into memory as a whole and stored
    // through writeFile, so the copy follows the same naming rules as a message part.
    if (!QFileInfo(source).isFile() || !in.open(QIODevice::ReadOnly))
        return QString();
    return writeFile(name.isEmpty() ? QFileInfo(source).fileName() : name, in.readAll());
}

bool TEditorFolder::contains(const QString &file) const
{
    // Does not create the folder: until path() has made one, no file counts as being inside.
    return !m_path.isEmpty() && Platform::isInsideFolder(file, m_path);
}

QString QuoteHeader(int mode, const QString &subject, const QDateTime &date, const QString &to, const QString &from,
                    const QString &cc)
{
    const QStringList labels = {QStringLiteral("Betreff"), QStringLiteral("Gesendet"), QStringLiteral("An"),
                                QStringLiteral("Von"), QStringLiteral("CC")};
    // Matched to the labels by position, so both lists must keep the same order and length. CC is
    // filled in for an answer to all only; the other modes pass an empty value. Escaping happens
    // here because the values become part of HTML.
    const QStringList values = {subject.toHtmlEscaped(), FormatLongDate(date).toHtmlEscaped(), to.toHtmlEscaped(),
                                from.toHtmlEscaped(), mode == 2 ? cc.toHtmlEscaped() : QString()};
    return BuildHTMLReplyHeader(labels, values, true);
}

QString AttachmentQuoteLine(const QString &name)
{
    return QStringLiteral("<span style=\"font-size:10.0pt;font-family:Tahoma,sans-serif\">&lt;&lt;&lt; ")
        + name.toHtmlEscaped() + QStringLiteral(" &gt;&gt;&gt;<br></span>");
}

// Goes through the header block line by line and copies what is kept. "To: a", "Bcc: b," and a
// folded line " c" come out as "To: a" alone, followed by the untouched blank line and body.
QByteArray WithoutBccField(const QByteArray &raw)
{
    QByteArray out;
    out.reserve(raw.size());
    qsizetype pos = 0;
    bool dropping = false;
    while (pos < raw.size()) {
        qsizetype end = raw.indexOf('\n', pos);
        // Each line includes its line feed; a last line without one runs to the end of the data.
        end = end < 0 ? raw.size() : end + 1;
        const QByteArray line = raw.mid(pos, end - pos);
        if (line == "\r\n" || line == "\n") // the header block ends: the body stays as it is
            break;
        // A folded line belongs to the field above it and shares its fate. Without this the rest
        // of a dropped recipient list would remain and attach itself to the field before.
        if (line.startsWith(' ') || line.startsWith('\t')) {
            if (!dropping)
                out += line;
        } else {
            const qsizetype colon = line.indexOf(':');
            // Trimmed and lowered, so "BCC :" is recognised too. A line without a colon has an
            // empty name and is kept.
            const QByteArray name = colon > 0 ? line.left(colon).trimmed().toLower() : QByteArray();
            dropping = name == "bcc" || name.startsWith("x-tolvar-delivered-") || name == "x-tolvar-not-delivered-to";
            if (!dropping)
                out += line;
        }
        pos = end;
    }
    // After the break pos still stands on the blank line, so the separator and body are added byte
    // for byte. If no blank line came, nothing is left to add.
    return out + raw.mid(pos);
}

TEditorFill FillReply(const QByteArray &raw, const TReplyOptions &o, TEditorFolder &folder)
{
    TEditorFill fill;
    Source s;
    if (!s.parse(raw))
        return fill;
    fill.ok = true;
    const MailAddressList from = s.addresses(GMIME_ADDRESS_TYPE_FROM);
    const MailAddressList to = s.addresses(GMIME_ADDRESS_TYPE_TO);
    const MailAddressList cc = s.addresses(GMIME_ADDRESS_TYPE_CC);
    const QString subject = s.subject();
    switch (o.mode) {
    case 1:
    case 4: {
        MailAddressList target = from;
        const MailAddressList replyTo = s.addresses(GMIME_ADDRESS_TYPE_REPLY_TO);
        // Only the first Reply-To address is checked, but when it passes, the whole list replaces
        // the sender.
        if (o.availReplyTo && !replyTo.isEmpty() && !IsInvalidMailAddress(replyTo.first().address))
            target = replyTo;
        fill.to = FormatRecipientList(target);
        break;
    }
    case 2: {
        // One's own message answered to all goes to its readers, not back to oneself; only a message
        // that named nobody else is answered to its sender.
        MailAddressList all = WithoutAddresses(from, {o.ownAddress});
        all += WithoutAddresses(to, {o.ownAddress});
        const MailAddressList copies = WithoutAddresses(cc, {o.ownAddress});
        // Example: a message from Ann to me and Bob is answered to Ann and Bob. A note from me to
        // myself leaves both lists empty and so goes back to me.
        if (all.isEmpty() && copies.isEmpty())
            all = from;
        fill.to = FormatRecipientList(all);
        fill.cc = FormatRecipientList(copies);
        break;
    }
    // A forward starts without recipients.
    default:
        break;
    }
    fill.subject = ReplySubject(o.mode, subject);
    // A forward begins a new thread, so it gets neither In-Reply-To nor References.
    if (o.mode != 3)
        threadHeaders(s, fill);
    // Even in plain mode the body built below is HTML; bodyIsText stays false.
    fill.plain = !o.htmlPage;

    QString text = o.firstLine.isEmpty()
        ? QuoteHeader(o.mode, subject, s.date(), FormatRecipientList(to), FormatRecipientList(from), FormatRecipientList(cc))
        : o.firstLine + QStringLiteral("<br>");
    // A forward takes the files along; an answer only names them in lines between the header and
    // the quote.
    if (o.mode == 3) {
        takeAttachments(s.decoder.top(), folder, fill.attachments);
    } else {
        for (const QString &name : attachmentNames(s.decoder.top()))
            text += AttachmentQuoteLine(name);
    }
    bool wasHtml = false;
    QString body = sourceBody(s, wasHtml);
    if (wasHtml)
        body = placeCidPictures(body, s.decoder.top(), folder, fill.pictures, nullptr);
    // Measured after the pictures were placed, in characters: 65536 or more go into the template.
    // The quote header and attachment lines stay outside it and are part of the page at once.
    if (!fill.plain && body.size() >= kQuoteTemplateFrom) {
        // The empty element first makes the parser read the quote as it reads a body (a stray <td> at
        // its start would otherwise decide the template's mode); the mover drops it. The name is new
        // each time, so no quoted mail can carry it.
        fill.quoteTemplate = QStringLiteral("tlv-quote-")
            + QString::number(QRandomGenerator::global()->generate64(), 16);
        body = QStringLiteral("<template id=\"") + fill.quoteTemplate + QStringLiteral("\"><span></span>") + body
            + QStringLiteral("</template>");
    }
    // The empty paragraph comes first, giving a place to write above the quote.
    fill.body = QStringLiteral("<p></p>") + text + body;
    return fill;
}

TEditorFill FillForEdit(const QByteArray &raw, TEditorFolder &folder)
{
    TEditorFill fill;
    Source s;
    if (!s.parse(raw))
        return fill;
    fill.ok = true;
    const MailAddressList from = s.addresses(GMIME_ADDRESS_TYPE_FROM);
    fill.fromAddress = from.isEmpty() ? QString() : from.first().address;
    fill.to = FormatRecipientList(s.addresses(GMIME_ADDRESS_TYPE_TO));
    fill.cc = FormatRecipientList(s.addresses(GMIME_ADDRESS_TYPE_CC));
    fill.bcc = FormatRecipientList(s.addresses(GMIME_ADDRESS_TYPE_BCC));
    fill.subject = s.subject();
    fill.receipt = !s.header("Disposition-Notification-To").isEmpty();
    // The priority it was stored with ("X-Priority" 1 or 2 high, 4 or 5 low; else "Importance").
    const QString xPriority = s.header("X-Priority").trimmed().left(1);
    // Consulted only when X-Priority is missing. "1 (Highest)" is cut to "1" and gives 2, while
    // X-Priority 3 together with Importance "high" keeps the default 1.
    const QString importance = s.header("Importance").trimmed().toLower();
    if (xPriority == QLatin1String("1") || xPriority == QLatin1String("2") || (xPriority.isEmpty() && importance == QLatin1String("high")))
        fill.priority = 2;
    else if (xPriority == QLatin1String("4") || xPriority == QLatin1String("5") || (xPriority.isEmpty() && importance == QLatin1String("low")))
        fill.priority = 0;
    // A stored answer keeps its place in the thread.
    fill.inReplyTo = messageIds(s.header("In-Reply-To")).value(0);
    // Taken over as stored, not extended as in threadHeaders: this is the same message again, not
    // an answer to it.
    fill.references = messageIds(s.header("References")).join(QLatin1Char(' '));
    fill.messageId = messageIds(s.header("Message-ID")).value(0);
    const TMimeDecoderPart *top = s.decoder.top();
    if (const TMimeDecoderPart *html = firstText(top, QStringLiteral("HTML"))) {
        fill.body = placeCidPictures(bodyInside(partText(*html)), top, folder, fill.pictures, nullptr);
        // Runs on the result of placeCidPictures, so both kinds of picture end up in the same
        // folder and the same list.
        fill.body = placeDraftPictures(fill.body, folder, fill.pictures);
        fill.htmlOnly = !firstText(top, QStringLiteral("PLAIN"));
    } else if (const TMimeDecoderPart *plain = firstText(top, QStringLiteral("PLAIN"))) {
        // The line break that ends a stored text is the store's, not the user's.
        fill.body = partText(*plain).replace(QLatin1String("\r\n"), QLatin1String("\n"));
        // Only one break is removed: a text ending in two keeps the blank line the user left.
        if (fill.body.endsWith(u'\n'))
            fill.body.chop(1);
        fill.plain = true;
        fill.bodyIsText = true;
    }
    takeAttachments(top, folder, fill.attachments);
    return fill;
}

TEditorFill FillFromMessageFile(const QByteArray &raw, TEditorFolder &folder)
{
    TEditorFill fill;
    Source s;
    if (!s.parse(raw))
        return fill;
    fill.ok = true;
    fill.to = FormatRecipientList(s.addresses(GMIME_ADDRESS_TYPE_TO));
    fill.cc = FormatRecipientList(s.addresses(GMIME_ADDRESS_TYPE_CC));
    fill.bcc = FormatRecipientList(s.addresses(GMIME_ADDRESS_TYPE_BCC));
    fill.subject = s.subject();
    const TMimeDecoderPart *top = s.decoder.top();
    // The first text part whatever its transfer encoding; HTML stays HTML.
    const TMimeDecoderPart *text = nullptr;
    // Message order decides here, unlike in sourceBody: when plain text comes before HTML in an
    // alternative, the plain text becomes the body. Text types other than HTML are treated as
    // plain.
    if (top)
        walk(*top, [&](const TMimeDecoderPart &p) {
            if (!text && !p.isContainer() && p.Primary == QLatin1String("TEXT") && p.Disposition != QLatin1String("ATTACHMENT"))
                text = &p;
        });
    if (text)
        fill.body = text->Secondary == QLatin1String("HTML")
            ? placeCidPictures(bodyInside(partText(*text)), top, folder, fill.pictures, nullptr)
            : PlainTextToHtml(partText(*text));
    takeAttachments(top, folder, fill.attachments);
    return fill;
}

TEditorFill FillReadReceipt(const QByteArray &raw, const QString &receiptText)
{
    TEditorFill fill;
    Source s;
    if (!s.parse(raw))
        return fill;
    fill.ok = true;
    // Goes to the From addresses; Reply-To is not looked at.
    fill.to = FormatRecipientList(s.addresses(GMIME_ADDRESS_TYPE_FROM));
    fill.subject = QStringLiteral("Gelesen ") + s.subject();
    fill.body = PlainTextToHtml(receiptText);
    return fill;
}

QString MessageHtmlText(const QByteArray &raw)
{
    Source s;
    if (!s.parse(raw))
        return QString();
    // Returns the whole part, not just the inside of its body, and leaves "cid:" references as
    // they are. An unreadable message and one without HTML both give an empty string.
    const TMimeDecoderPart *html = firstText(s.decoder.top(), QStringLiteral("HTML"));
    return html ? partText(*html) : QString();
}
