/*
 * Gathers from a loaded message the header lines, attachment names and page that a light view can
 * show without a browser engine. BuildInterimContent reads the headers from the parsed message,
 * runs TMessageAttachments and TSynaViewer over its lines, and picks the text or the HTML
 * document. A document over the size limit goes through InterimHtmlToText, so the page lands in
 * either html or plainText, not both.
 */
#include "shell/preview/InterimContent.h"

#include "core/GMimeInclude.h"
#include "core/TextHtml.h"
#include "core/Translation.h"
#include "core/unitGlobal.h"
#include "message/render/MessageAttachments.h"
#include "message/render/SynaViewer.h"
#include "shell/preview/HeaderAddresses.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

QString captions(InternetAddressList *list, QString *firstName = nullptr)
{
    const QList<HeaderAddress> all = HeaderAddresses(list);
    QStringList out;
    for (const HeaderAddress &a : all)
        out << HeaderAddressCaption(a);
    // Gives the first entry's name, or its address when it has no name. An empty list leaves the
    // caller's string untouched.
    if (firstName && !all.isEmpty())
        *firstName = all.first().name.isEmpty() ? all.first().address : all.first().name;
    return out.join(QStringLiteral(", "));
}

QString entity(const QString &name)
{
    static const QHash<QString, QString> named = {
        {QStringLiteral("nbsp"), QStringLiteral(" ")}, {QStringLiteral("amp"), QStringLiteral("&")},
        {QStringLiteral("lt"), QStringLiteral("<")},   {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("quot"), QStringLiteral("\"")}, {QStringLiteral("apos"), QStringLiteral("'")},
        {QStringLiteral("auml"), QStringLiteral("ä")}, {QStringLiteral("ouml"), QStringLiteral("ö")},
        {QStringLiteral("uuml"), QStringLiteral("ü")}, {QStringLiteral("Auml"), QStringLiteral("Ä")},
        {QStringLiteral("Ouml"), QStringLiteral("Ö")}, {QStringLiteral("Uuml"), QStringLiteral("Ü")},
        {QStringLiteral("szlig"), QStringLiteral("ß")}, {QStringLiteral("euro"), QStringLiteral("€")}};
    if (name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const uint code = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive) ? name.mid(2).toUInt(&ok, 16)
                                                                                      : name.mid(1).toUInt(&ok, 10);
        // Zero, surrogates and codes past the end of Unicode are no characters and vanish from the
        // text: #228 and #xE4 both give ä, #xD800 gives nothing.
        if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
            const char32_t c = code;
            return QString::fromUcs4(&c, 1);
        }
        return {};
    }
    // An unknown name goes back as it was written, with its & and semicolon.
    return named.value(name, QLatin1Char('&') + name + QLatin1Char(';'));
}

} // namespace

QString InterimHtmlToText(const QString &html)
{
    static const QRegularExpression hidden(
        QStringLiteral("<(head|style|script|title)\\b[^>]*>.*?</\\1\\s*>|<!--.*?-->"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression breaks(
        QStringLiteral("<(br|/p|/div|/tr|/li|/h[1-6]|/table|/blockquote)\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression entities(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z]{2,8});"));
    static const QRegularExpression spaces(QStringLiteral("[ \\t\\r\\f]+"));
    static const QRegularExpression blankLines(QStringLiteral("\\n\\s*\\n(\\s*\\n)+"));
    QString text = html;
    // The order matters: the contents of styles and scripts must go while their tags still mark
    // them, and block ends must become line breaks before the remaining tags are stripped.
    text.remove(hidden);
    text.replace(breaks, QStringLiteral("\n"));
    text.remove(tags);
    text.replace(spaces, QStringLiteral(" "));
    // Entities last: a decoded "<" must not start a tag.
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (auto it = entities.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        // Decoded text goes to out and is not scanned again, so &amp;lt; ends as the visible text
        // &lt; and is not decoded twice.
        out += entity(m.captured(1));
        from = m.capturedEnd();
    }
    out += QStringView(text).mid(from);
    // Three or more line ends in a row shrink to two, that is one blank line; two stay as they
    // are.
    out.replace(blankLines, QStringLiteral("\n\n"));
    return out.trimmed();
}

TInterimContent BuildInterimContent(THeadersData *item, bool imapFolder, bool firstShowPlain)
{
    TInterimContent c;
    // The record must already be loaded, with its lines and a parsed message; otherwise valid
    // stays false and the other fields empty.
    if (!item || item->Lines.isEmpty() || !item->Message)
        return c;
    GMimeMessage *message = item->Message;
    c.valid = true;
    c.from = captions(g_mime_message_get_from(message), &c.letterSource);
    const char *subject = g_mime_message_get_subject(message);
    c.subject = DecodedHeaderText(subject);
    const QString to = captions(g_mime_message_get_to(message));
    if (!to.isEmpty())
        c.recipients = Translated("Empfänger") + QStringLiteral(": ") + to;
    const QString cc = captions(g_mime_message_get_cc(message));
    if (!cc.isEmpty())
        c.cc = Translated("Kopie") + QStringLiteral(": ") + cc;
    if (GDateTime *d = g_mime_message_get_date(message))
        c.date = Translated(imapFolder ? "Gesendet" : "Datum") + QStringLiteral(": ")
                 + FormatMailDateLong(QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(d)).toLocalTime());

    // The same documents the browser view gets, its inline pictures written to the same folder (a display
    // cache the view finds again).
    TMessageAttachments attachments(item->Lines);
    for (const TAttachmentEntry &e : attachments.entries())
        c.attachments << e.DisplayName;
    TSynaViewer viewer(attachments.files());
    viewer.Execute(&item->Lines, &attachments.decoder());
    c.pictureFolder = attachments.files().folder();
    // Text wins only if the viewer has it and either has no HTML or plain text is preferred. With
    // neither shown the HTML document is taken.
    const bool text = viewer.TextShown && (!viewer.HtmlShown || firstShowPlain);
    const QString page = text ? viewer.textViewDocument() : viewer.htmlViewDocument();
    // The limit itself still passes: 307200 characters stay rich text, 307201 are reduced to their
    // text.
    if (page.size() > kInterimRichLimit)
        c.plainText = InterimHtmlToText(page);
    else
        c.html = page;
    return c;
}
