#pragma once
// Finding a picture in a grab of a widget: the picture as the program ships it, drawn unscaled over the
// background of the area searched.
#include <QImage>
#include <QRect>

#include <cstdlib>
#include <map>

namespace {

// The colour most of the area has (its background).
inline QRgb backgroundOf(const QImage &shot, const QRect &area)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[shot.pixel(x, y) & 0xffffff];
    QRgb back = 0;
    int most = -1;
    for (const auto &[colour, n] : counts)
        if (n > most)
            most = n, back = colour;
    return back;
}

// Whether the picture is drawn, unscaled over the cell's background, somewhere in the area.
inline bool drawnIn(const QImage &shot, QRect area, const QImage &picture)
{
    area &= shot.rect();
    if (picture.isNull() || area.isEmpty())
        return false;
    const QRgb back = backgroundOf(shot, area);
    int ink = 0; // pixels of the picture that differ from the background at all
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ink += qAlpha(picture.pixel(x, y)) > 64;
    if (ink == 0)
        return false;
    for (int top = area.top(); top + picture.height() - 1 <= area.bottom(); ++top)
        for (int left = area.left(); left + picture.width() - 1 <= area.right(); ++left) {
            bool match = true;
            for (int y = 0; y < picture.height() && match; ++y)
                for (int x = 0; x < picture.width() && match; ++x) {
                    const QRgb p = picture.pixel(x, y);
                    const double a = qAlpha(p) / 255.0;
                    const QRgb s = shot.pixel(left + x, top + y);
                    auto blend = [&](int fg, int bg) { return fg * a + bg * (1 - a); };
                    match = std::abs(qRed(s) - blend(qRed(p), qRed(back))) < 40
                         && std::abs(qGreen(s) - blend(qGreen(p), qGreen(back))) < 40
                         && std::abs(qBlue(s) - blend(qBlue(p), qBlue(back))) < 40;
                }
            if (match)
                return true;
        }
    return false;
}

// Pixels of the area that differ clearly from its most common colour.
inline int inkIn(const QImage &shot, QRect area)
{
    area &= shot.rect();
    const QRgb back = backgroundOf(shot, area);
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb s = shot.pixel(x, y);
            ink += std::abs(qRed(s) - qRed(back)) + std::abs(qGreen(s) - qGreen(back)) + std::abs(qBlue(s) - qBlue(back)) > 60;
        }
    return ink;
}

} // namespace
