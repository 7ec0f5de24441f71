/*
 * Paints the contact cards and works out their size. The size calculation and paint() share the
 * two measuring helpers, so a change to a margin in one has to be matched in the other or long
 * addresses get cut off. For each card paint() draws the frame, the caption band, the picture or a
 * drawn glyph, and then the three text lines in the space left of the picture.
 */
#include "contacts/page/ContactCards.h"

#include "contacts/ContactFill.h"
#include "contacts/ContactPicture.h"
#include "core/Translation.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QStyle>

#include <algorithm>

QPixmap ContactGlyph(bool list, int size)
{
    QPixmap pix(size, size);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    // Smaller figures start lower: at size 100 and scale 0.85 the head is 23.8 wide and begins at
    // 16.5 instead of 12, and the shoulders begin at 51 instead of 48.
    auto person = [&](double x, double scale, const QColor &colour) {
        p.setBrush(colour);
        const double head = size * 0.28 * scale;
        p.drawEllipse(QRectF(x - head / 2, size * 0.12 + (1 - scale) * size * 0.3, head, head));
        const double body = size * 0.56 * scale;
        // Angles count in sixteenths of a degree, so this fills only the upper half of the ellipse
        // as shoulders.
        p.drawChord(QRectF(x - body / 2, size * 0.48 + (1 - scale) * size * 0.2, body, body * 0.9), 0, 180 * 16);
    };
    if (list) {
        // The paler figure comes first so that the front one overlaps it.
        person(size * 0.34, 0.85, QColor(0x8A, 0xA8, 0xC8));
        person(size * 0.62, 1.0, QColor(0x3A, 0x6E, 0xA5));
    } else {
        person(size * 0.5, 1.0, QColor(0x3A, 0x6E, 0xA5));
    }
    return pix;
}

TContactCardDelegate::TContactCardDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
}

namespace {

constexpr int kCardHeight = 104;

// Measures the translated captions, but never goes below the German "Telefon: "; cardSize() and
// paint() both rely on it for the same text column.
int cardLabelWidth(const QFontMetrics &fm)
{
    int widest = fm.horizontalAdvance(QStringLiteral("Telefon: "));
    for (const QString &label : {QStringLiteral("eMail"), QStringLiteral("Telefon"), QStringLiteral("Mobile")})
        widest = std::max(widest, fm.horizontalAdvance(ShownText(label) + QStringLiteral(": ")));
    return widest + 4;
}

// The side of the picture square of a card of that height.
int cardPictureSide(const QFontMetrics &fm, int cardHeight)
{
    // Takes off the outer margins, the caption band and a gap of 6 above and below the picture.
    // With a font height of 16 and a card of 104 that is 104 - 8 - 24 - 12 = 60.
    return cardHeight - 8 - (fm.height() + 8) - 12;
}

} // namespace

QSize TContactCardDelegate::cardSize()
{
    const QFontMetrics fm(QApplication::font());
    // Margins of the card, the text's indent, label, address, the gap and the picture with its margin.
    const int width = 8 + 8 + cardLabelWidth(fm) + fm.horizontalAdvance(QStringLiteral("vorname.nachname@beispiel-firma.de"))
                      + 16 + cardPictureSide(fm, kCardHeight) + 6;
    // The sample address fits with 7 pixels to spare when the cell has this width and the same
    // font, because paint() leaves gaps of 8 on both sides of the text and 6 beside the picture.
    return {qMax(250, width), kCardHeight};
}

QSize TContactCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return cardSize();
}

QPixmap TContactCardDelegate::picture(const QString &path) const
{
    if (path.isEmpty())
        return {};
    if (QPixmap *hit = m_pictures.object(path))
        return *hit;
    QPixmap pix;
    if (QFileInfo::exists(path))
        pix = QPixmap::fromImage(LoadContactPicture(path, 64));
    // The cache owns the copy. A missing file is stored as a null pixmap too, so the disk is not
    // asked again until the entry drops out or clearPictures() runs.
    m_pictures.insert(path, new QPixmap(pix));
    return pix;
}

void TContactCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QRect card = option.rect.adjusted(4, 4, -4, -4);
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette &pal = option.palette;
    painter->setPen(QPen(selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid), selected ? 2 : 1));
    painter->setBrush(pal.color(QPalette::Base));
    painter->drawRoundedRect(card, 4, 4);

    const int band = option.fontMetrics.height() + 8;
    QRect head(card.left() + 1, card.top() + 1, card.width() - 1, band);
    painter->setPen(Qt::NoPen);
    painter->setBrush(selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::AlternateBase).darker(104));
    painter->drawRoundedRect(head, 3, 3);
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(selected ? QColor(Qt::white) : pal.color(QPalette::Text));
    const QString caption = index.data(Qt::DisplayRole).toString();
    painter->drawText(head.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      QFontMetrics(bold).elidedText(caption, Qt::ElideRight, head.width() - 16));

    const bool isList = index.data(TContactListModel::IsListRole).toBool();
    const int side = cardPictureSide(option.fontMetrics, option.rect.height());
    const QRect pictureRect(card.right() - side - 6, head.bottom() + 6, side, side);
    QPixmap pix = isList ? QPixmap() : picture(index.data(TContactListModel::PictureRole).toString());
    if (pix.isNull())
        pix = ContactGlyph(isList, side);
    // The picture keeps its proportions and is centred: 64 x 48 in a square of 60 becomes 60 x 45,
    // moved down by 7.
    const QPixmap scaled = pix.scaled(pictureRect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter->drawPixmap(pictureRect.left() + (side - scaled.width()) / 2, pictureRect.top() + (side - scaled.height()) / 2,
                        scaled);

    painter->setFont(option.font);
    const QStringList labels{QStringLiteral("eMail"), QStringLiteral("Telefon"), QStringLiteral("Mobile")};
    const QStringList values{index.data(TContactListModel::AddressRole).toString(),
                             index.data(TContactListModel::PhoneRole).toString(),
                             index.data(TContactListModel::MobileRole).toString()};
    const int line = option.fontMetrics.height() + 2;
    const int labelWidth = cardLabelWidth(option.fontMetrics);
    int y = head.bottom() + 6;
    for (int i = 0; i < 3; ++i, y += line) {
        painter->setPen(pal.color(QPalette::PlaceholderText));
        painter->drawText(QRect(card.left() + 8, y, labelWidth, line), Qt::AlignLeft | Qt::AlignVCenter,
                          ShownText(labels[i]) + u':');
        painter->setPen(pal.color(QPalette::Text));
        // Ends the text 8 pixels before the picture; longer values are elided to this width.
        const int width = pictureRect.left() - card.left() - 16 - labelWidth;
        painter->drawText(QRect(card.left() + 8 + labelWidth, y, width, line), Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(values[i], Qt::ElideRight, width));
    }
    painter->restore();
}
