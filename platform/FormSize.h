#pragma once
// The form-size store: a window's geometry in a section of an ini file (FormSize9.ini of the mail
// folder), and a stored geometry made usable on the screens there are now.
#include <QList>
#include <QRect>
#include <QString>

#include <functional>

class QWidget;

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

// Keeps a window's size and place in a section of an ini file: restored on the screens there are now
// when the window is first shown, written each time it is hidden. The file is asked for each time (the
// mail folder may come later); an empty name, or a folder that does not exist, keeps nothing.
void KeepFormSize(QWidget *window, std::function<QString()> iniFile, const QString &section);
