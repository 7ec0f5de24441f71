/*
 * Draws the editors' header pictures with QPainter and separates the picture tag from the header's
 * HTML. The name captured from the tag selects a drawing in EditorHeaderPicture, while the HTML
 * without the tag goes to the text widget. AddEditorHeaderRow builds the row and returns the still
 * empty picture label, which the caller fills.
 */
#include "calendar/editor/HeaderPicture.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

namespace {

const QRegularExpression &imageTag()
{
    // Matches one exact form: a single blank, src as the sole attribute and double quotes. Another
    // spelling, apart from upper or lower case, stays in the text.
    static const QRegularExpression tag(QStringLiteral("<IMG src=\"([^\"]*)\">"), QRegularExpression::CaseInsensitiveOption);
    return tag;
}

} // namespace

QPixmap EditorHeaderPicture(const QString &name, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    if (name == QLatin1String("caution")) {
        // A yellow warning triangle with an exclamation mark.
        QPainterPath triangle;
        triangle.moveTo(s / 2, 1);
        triangle.lineTo(s - 1, s - 2);
        triangle.lineTo(1, s - 2);
        triangle.closeSubpath();
        p.setPen(QPen(QColor(0x80, 0x60, 0x00), 1.2));
        p.setBrush(QColor(0xFF, 0xD0, 0x20));
        p.drawPath(triangle);
        p.setPen(QPen(Qt::black, s / 10, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s / 2, s * 0.35), QPointF(s / 2, s * 0.62));
        // With the round cap a point becomes a dot as wide as the pen, 2 pixels at size 20.
        p.drawPoint(QPointF(s / 2, s * 0.78));
    } else if (name == QLatin1String("clock")) {
        // A clock face at ten past ten.
        p.setPen(QPen(QColor(0x30, 0x30, 0x60), 1.4));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(1.5, 1.5, s - 3, s - 3));
        p.setPen(QPen(QColor(0x30, 0x30, 0x60), s / 12, Qt::SolidLine, Qt::RoundCap));
        const QPointF c(s / 2, s / 2);
        p.drawLine(c, QPointF(s * 0.32, s * 0.32));
        p.drawLine(c, QPointF(s * 0.74, s * 0.30));
    } else {
        // A calendar sheet: a red band with rings above a grid of days.
        const QRectF sheet(1.5, 2.5, s - 3, s - 4);
        p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1));
        p.setBrush(Qt::white);
        p.drawRect(sheet);
        p.fillRect(QRectF(sheet.left(), sheet.top(), sheet.width(), s * 0.25), QColor(0xD0, 0x30, 0x30));
        p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
        for (int i = 1; i < 3; ++i) {
            // Two lines each way cut the space below the band into nine cells. At size 20 the band
            // ends at 7.5 and the sheet at 18.5, so the lines lie at about 11.2 and 14.8.
            const qreal y = sheet.top() + s * 0.25 + i * (sheet.height() - s * 0.25) / 3;
            p.drawLine(QPointF(sheet.left() + 1, y), QPointF(sheet.right() - 1, y));
            const qreal x = sheet.left() + i * sheet.width() / 3;
            p.drawLine(QPointF(x, sheet.top() + s * 0.25), QPointF(x, sheet.bottom() - 1));
        }
    }
    return pm;
}

QString HeaderPictureName(const QString &html)
{
    // Without a tag this is an empty text, for which EditorHeaderPicture draws the calendar sheet.
    return imageTag().match(html).captured(1);
}

QString HeaderWithoutPicture(QString html)
{
    return html.remove(imageTag());
}

QLabel *AddEditorHeaderRow(QWidget *editor, QBoxLayout *column, QWidget *text)
{
    auto *row = new QHBoxLayout;
    auto *picture = new QLabel(editor);
    picture->setObjectName(QStringLiteral("HeaderPicture"));
    row->addWidget(picture);
    row->addWidget(text, 1);
    column->addLayout(row);
    return picture;
}
