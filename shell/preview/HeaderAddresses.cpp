/*
 * Turns a parsed address list into plain name and address pairs, and those into captions and a
 * letter badge. HeaderAddresses flattens the list recursively; the caption and picture functions
 * keep no state and can be used on their own.
 */
#include "shell/preview/HeaderAddresses.h"

#include "core/GMimeInclude.h"
#include "core/TextHtml.h"

#include <QColor>
#include <QFont>
#include <QPainter>

namespace {

void collectHeaderAddresses(InternetAddressList *list, QList<HeaderAddress> &out)
{
    if (!list)
        return;
    const int n = internet_address_list_length(list);
    for (int i = 0; i < n; ++i) {
        InternetAddress *ia = internet_address_list_get_address(list, i);
        // A group is replaced by its members in place and its own name is dropped: a group of two
        // followed by a single mailbox gives three entries.
        if (INTERNET_ADDRESS_IS_GROUP(ia)) {
            collectHeaderAddresses(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(ia)), out);
        } else if (INTERNET_ADDRESS_IS_MAILBOX(ia)) {
            const char *addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(ia));
            const char *name = internet_address_get_name(ia);
            out.append({DecodedHeaderText(name), QString::fromUtf8(addr ? addr : "")});
        }
    }
}

} // namespace

QList<HeaderAddress> HeaderAddresses(InternetAddressList *list)
{
    QList<HeaderAddress> out;
    collectHeaderAddresses(list, out);
    return out;
}

QString HeaderAddressCaption(const HeaderAddress &a)
{
    return a.name.isEmpty() ? a.address : QStringLiteral("%1 <%2>").arg(a.name, a.address);
}

QPixmap HeaderLetterPicture(const QString &text)
{
    const QChar letter = text.isEmpty() ? QChar() : text.at(0).toUpper();
    // An empty text gives the null character, which fails this range test just as Ä or a digit
    // does; "anna" passes as A.
    if (!(letter >= u'A' && letter <= u'Z'))
        return QPixmap();
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x3B, 0x6E, 0xA8));
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 30, 30);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(17);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(pixmap.rect(), Qt::AlignCenter, QString(letter));
    return pixmap;
}
