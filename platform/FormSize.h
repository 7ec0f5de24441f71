#pragma once
// The form-size store: a window's geometry in a section of an ini file (FormSize9.ini of the mail
// folder), and a stored geometry made usable on the screens there are now.
#include <QList>
#include <QRect>
#include <QString>

struct TFormSize
{
    QRect geometry; // normal (not maximised) geometry
    bool maximized = false;
    bool valid = false;
};
TFormSize ReadFormSize(const QString &iniFile, const QString &section);
void WriteFormSize(const QString &iniFile, const QString &section, const TFormSize &size);
// A stored geometry made usable on the given screens (available areas, the first one the primary):
// no larger than the screen it is shown on, at least the minimum, and well inside a screen.
QRect BoundedGeometry(const QRect &stored, const QList<QRect> &screens, const QSize &minimum);
