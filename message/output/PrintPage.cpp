/*
 * Builds the HTML that is printed: a header table for a message, the page around a body, and a
 * contacts table. The two header builders, one for a parsed message and one for a message being
 * written, collect their values in TPrintHeaderFields and leave the layout to FillPrintHeader,
 * which encodes the values and fills the template. JoinPrintHeader then places such a header
 * inside a finished document.
 */
#include "message/output/PrintPage.h"

#include "core/GMimeInclude.h"
#include "core/TextHtml.h"
#include "core/UnitStates.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

namespace {

QString row(const QString &name, bool boldValue = false)
{
    // Two signs mark the label and one sign the value, so the row for "Date" holds "##Date" and
    // "#Date" for FillPrintHeader to replace.
    const QString value = boldValue ? QStringLiteral("<b>#%1</b>").arg(name) : QStringLiteral("#%1").arg(name);
    return QStringLiteral("<tr><td nowrap valign=\"top\"><b>##%1</b></td><td width=\"90%\">%2</td></tr>\r\n")
        .arg(name, value);
}

QString listText(InternetAddressList *list)
{
    if (!list)
        return {};
    // The last argument asks for readable text rather than encoded words; the string returned is
    // the caller's and must be released with g_free.
    char *text = internet_address_list_to_string(list, nullptr, false);
    const QString result = QString::fromUtf8(text ? text : "");
    g_free(text);
    return result;
}

} // namespace

QString PrintHeaderTemplate(bool withCopies)
{
    QString t = QStringLiteral("<div style=\"background-color:#EFEFEF\">\r\n"
                               "<table border=\"0\" style=\"font-size:8pt; font-family:Arial, Helvetica, sans-serif;\">\r\n");
    // The subject's value is bold only in the form without a copies row.
    t += row(QStringLiteral("Subject"), !withCopies);
    t += row(QStringLiteral("Date"));
    t += row(QStringLiteral("From"));
    t += row(QStringLiteral("To"));
    if (withCopies)
        t += row(QStringLiteral("CC"));
    t += row(QStringLiteral("Attach"));
    t += QStringLiteral("</table>\r\n</div><br>\r\n");
    return t;
}

QString FillPrintHeader(const TPrintHeaderFields &fields)
{
    const bool copies = !fields.cc.isEmpty();
    QHash<QString, QString> values;
    values.insert(QStringLiteral("##Subject"), QStringLiteral("Betreff: "));
    values.insert(QStringLiteral("#Subject"), HTMLEncode(fields.subject));
    values.insert(QStringLiteral("##From"), QStringLiteral("Von:"));
    values.insert(QStringLiteral("#From"), HTMLEncode(fields.from));
    values.insert(QStringLiteral("##Date"), QStringLiteral("     Datum: "));
    values.insert(QStringLiteral("#Date"),
                  fields.date.isValid() ? HTMLEncode(QLocale().toString(fields.date, QLocale::ShortFormat))
                                        : QString());
    values.insert(QStringLiteral("##To"), QStringLiteral("An: "));
    values.insert(QStringLiteral("#To"), HTMLEncode(fields.to));
    if (copies) {
        values.insert(QStringLiteral("##CC"), QStringLiteral("Kopie:"));
        values.insert(QStringLiteral("#CC"), HTMLEncode(fields.cc));
    }
    if (fields.attachRow && !fields.attachments.isEmpty()) {
        values.insert(QStringLiteral("##Attach"), QStringLiteral("Anhang:"));
        QString list;
        // The angle brackets are encoded along with the name, while the line break is added
        // afterwards so that it stays a tag.
        for (const QString &name : fields.attachments)
            list += HTMLEncode(QStringLiteral("< ") + name + QStringLiteral(" >")) + QStringLiteral("<br>");
        values.insert(QStringLiteral("#Attach"), list);
    } else {
        // The template holds the attachment row in any case, so both cells are emptied here and no
        // label is printed.
        values.insert(QStringLiteral("##Attach"), QString());
        values.insert(QStringLiteral("#Attach"), QString());
    }
    // One pass over the template only: replaced text is never searched again.
    static const QRegularExpression placeholder(QStringLiteral("##?(Subject|Date|From|To|CC|Attach)"));
    const QString tpl = PrintHeaderTemplate(copies);
    QString out;
    out.reserve(tpl.size() * 2);
    qsizetype last = 0;
    for (auto it = placeholder.globalMatch(tpl); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(tpl).mid(last, m.capturedStart() - last);
        // A placeholder without an entry in the table becomes empty text.
        out += values.value(m.captured(0));
        last = m.capturedEnd();
    }
    out += QStringView(tpl).mid(last);
    return out;
}

QString BuildMailPrintHeader(GMimeMessage *message, const QStringList &attachments)
{
    TPrintHeaderFields f;
    // Without a message the header still comes out, with empty values beside its labels.
    if (message) {
        const char *subject = g_mime_message_get_subject(message);
        f.subject = DecodedHeaderText(subject);
        f.from = DisplayNameDecoded(listText(g_mime_message_get_from(message)), States.ShowOnlyMailname);
        if (GDateTime *d = g_mime_message_get_date(message))
            f.date = QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(d)).toLocalTime();
        f.to = listText(g_mime_message_get_to(message));
        f.cc = listText(g_mime_message_get_cc(message));
    }
    f.attachments = attachments;
    return FillPrintHeader(f);
}

QString BuildNewMailPrintHeader(const QString &subject, const QString &sender, const QString &recipients,
                                const QString &copies)
{
    TPrintHeaderFields f;
    f.subject = subject;
    f.from = DisplayNameDecoded(sender, States.ShowOnlyMailname);
    f.date = QDateTime::currentDateTime();
    f.to = recipients;
    f.cc = copies;
    // The attachment row stays empty for a message still being written.
    f.attachRow = false;
    return FillPrintHeader(f);
}

QString BuildPrintPage(const QString &body, const QString &fontName, const QString &lineHeight,
                       const QString &fontSize)
{
    // An empty size becomes 10 points. The body goes in unchanged, so plain text must first pass
    // through PlainTextToPrintHtml.
    const QString size = fontSize.isEmpty() ? QStringLiteral("10") : fontSize;
    // The page is handed over as Unicode, so it names its character set.
    return QStringLiteral("<HTML><HEAD>\r\n<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">\r\n"
                          "<style type=\"text/css\">  <!--body { font-family: ")
        + fontName + QStringLiteral("; font-size: ") + size + QStringLiteral("pt;  line-height: ") + lineHeight
        + QStringLiteral("em;}  --></style>\r\n</HEAD><BODY>") + body + QStringLiteral("</BODY></HTML>");
}

QString JoinPrintHeader(const QString &header, const QString &document)
{
    static const QRegularExpression bodyTag(QStringLiteral("<body\\b[^>]*>"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = bodyTag.match(document);
    // A document without a body tag, such as a bare fragment, gets the header in front. Otherwise
    // it goes directly behind the first body tag, whose attributes then apply to the header as
    // well.
    if (!m.hasMatch())
        return header + document;
    QString out = document;
    out.insert(m.capturedEnd(), header);
    return out;
}

QString PlainTextToPrintHtml(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            out += QStringLiteral("<BR>\r\n");
            // Steps over the LF of the pair, which would otherwise give a second break.
            ++i;
        } else if (c == u'\n') {
            out += QStringLiteral("<BR>\r\n");
        } else if (c.isLetterOrNumber() || c == u'_' || c == u' ') {
            // Letters beyond ASCII, such as umlauts, stay as they are, since BuildPrintPage
            // declares the page as UTF-8.
            out += c;
        } else if (c == u'&') {
            out += QStringLiteral("&amp;");
        } else {
            out += EntityOf(c);
        }
    }
    return out;
}

QString BuildContactsTableHtml(const QStringList &captions, const QList<QStringList> &rows)
{
    auto makeRow = [](const QStringList &cells) {
        QString r = QStringLiteral("<tr><td width=\"23%\">#View</td><td width=\"23%\">#Address</td>"
                                   "<td width=\"23%\">#PhonePrivat</td><td width=\"23%\">#Phone</td></tr>");
        // Cells one after the other, each put in after the one before: one pass over the row.
        const QStringList names{QStringLiteral("#View"), QStringLiteral("#Address"), QStringLiteral("#PhonePrivat"),
                                QStringLiteral("#Phone")};
        // "#Phone" is also the beginning of "#PhonePrivat", so the longer name has to be filled
        // first. Searching on from behind the last value also keeps a contact named "#Address"
        // from being taken for a place to fill.
        qsizetype from = 0;
        for (int i = 0; i < 4; ++i) {
            const qsizetype at = r.indexOf(names[i], from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            // The cut to 25 characters comes before the encoding, so it cannot split an entity; a
            // row with fewer than four cells gets empty ones.
            const QString value = HTMLEncode(cells.value(i).left(25));
            r.replace(at, names[i].size(), value);
            from = at + value.size();
        }
        return r;
    };
    QStringList lines;
    lines << QStringLiteral("<table border=\"0\" style=\"font-size:9pt; font-family:Arial, Helvetica, sans-serif;\">");
    // The captions take the same path as the contacts and are cut and encoded likewise.
    lines << makeRow(captions);
    for (const QStringList &r : rows)
        lines << makeRow(r);
    lines << QStringLiteral("</table>");
    return lines.join(QStringLiteral("\r\n"));
}
