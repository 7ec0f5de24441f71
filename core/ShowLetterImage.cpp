#include "core/ShowLetterImage.h"

#include <QLabel>
#include <QPixmap>

void ShowLetterImage(QLabel *image, QChar letter)
{
    // The pictures live in the core library, which a program links statically.
    static const bool registered = [] {
        Q_INIT_RESOURCE(letters);
        return true;
    }();
    Q_UNUSED(registered);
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
