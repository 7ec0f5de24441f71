/*
 * Builds the HTML for a link or a placed picture by filling fixed tag patterns with escaped text.
 * The size captions and the picture width come from one percent table, so an entry number means
 * the same in both.
 */
#include "message/compose/TagBuilders.h"

#include "message/compose/HtmlScan.h"

#include <QFileInfo>
#include <QUrl>

QString BuildHyperlinkHtml(const QString &link, const QString &name)
{
    const QString text = name.isEmpty() ? link : name;
    // Both values go in with one call of arg, so a "%2" inside the link is not taken for the
    // second place.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(HtmlScan::Escape(link), HtmlScan::Escape(text));
}

int ImageSizePercent(int entry)
{
    static const int percents[] = {30, 60, 90, 100};
    return entry >= 0 && entry < 4 ? percents[entry] : 100;
}

QString ImageSizeCaption(int entry)
{
    static const char *const names[] = {"Klein", "Mittel", "Groß", "Original"};
    if (entry < 0 || entry > 3)
        return QString();
    return QStringLiteral("%1: (%2%)\r\n").arg(QString::fromUtf8(names[entry])).arg(ImageSizePercent(entry));
}

QString BuildImageTagHtml(const QString &alt, const QString &path, int sizeEntry)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QString();
    const QString src = HtmlScan::Escape(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded));
    // Without a width the picture keeps its own size; an entry outside 0 to 3 gets 100 % instead.
    if (sizeEntry == 3)
        return QStringLiteral("<img alt=\"%1\" src=\"%2\">").arg(HtmlScan::Escape(alt), src);
    return QStringLiteral("<img alt=\"%1\" src=\"%2\" width=\"%3%\" height=\"auto\">")
        .arg(HtmlScan::Escape(alt), src)
        .arg(ImageSizePercent(sizeEntry));
}
