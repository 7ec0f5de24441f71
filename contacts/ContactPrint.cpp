/*
 * Builds an HTML table of contacts by filling one fixed row template for each list of values, the
 * header included, and joining the lines with CR LF.
 */
#include "contacts/ContactPrint.h"

#include <QRegularExpression>

namespace {

const QString RowTemplate = QStringLiteral("<tr><td width=\"23%\">#View</td><td width=\"23%\">#Address</td>"
                                           "<td width=\"23%\">#PhonePrivat</td><td width=\"23%\">#Phone</td></tr>");

} // namespace

// Only the template is scanned, so a "#Phone" inside a value stays as it is. Values are taken in
// the order of names, and a list that is too short leaves empty cells.
QString FillContactRow(const QStringList &values)
{
    // Longer names first, so "#PhonePrivat" is not taken for "#Phone".
    static const QRegularExpression placeholder(QStringLiteral("#(View|Address|PhonePrivat|Phone)"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QStringList names{QStringLiteral("view"), QStringLiteral("address"), QStringLiteral("phoneprivat"),
                                   QStringLiteral("phone")};
    QString out;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = placeholder.globalMatch(RowTemplate);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(RowTemplate).mid(last, m.capturedStart() - last);
        const int which = int(names.indexOf(m.captured(1).toLower()));
        // Cut to 25 characters before escaping, so the cut cannot fall inside an entity such as
        // the one for an ampersand.
        out += values.value(which).left(25).toHtmlEscaped();
        last = m.capturedEnd();
    }
    out += QStringView(RowTemplate).mid(last);
    return out;
}

QString ContactsTableHtml(const QStringList &header, const QList<QStringList> &rows)
{
    QStringList lines{
        QStringLiteral("<table border=\"0\" style=\"font-size:9pt; font-family:Arial, Helvetica, sans-serif;\">")};
    lines << FillContactRow(header);
    for (const QStringList &r : rows)
        lines << FillContactRow(r);
    lines << QStringLiteral("</table>");
    return lines.join(QStringLiteral("\r\n"));
}
