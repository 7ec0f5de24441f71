#include "core/ShowLetterImage.h"

#include <QLabel>
#include <QPixmap>

void ShowLetterImage(QLabel *image, QChar letter)
{
    if (!image)
        return;
    image->hide();
    if (letter < QLatin1Char('A') || letter > QLatin1Char('Z'))
        return;
    QPixmap picture;
    if (!picture.load(QStringLiteral(":/IMG_%1").arg(letter), "PNG"))
        return;
    image->setPixmap(picture);
    image->show();
}
