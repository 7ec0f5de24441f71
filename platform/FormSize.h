#pragma once
// The form-size store: a window's geometry in a section of an ini file (FormSize9.ini of the mail
// folder), and a stored geometry made usable on the screens there are now.
#include <QList>
#include <QSize>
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

// Keeps a window's size and place in a section of the form-size file: restored, made usable on the
// screens there are now, when the window is first shown; stored each time it is hidden (closed, done).
// iniFile names the file at that moment; an empty name keeps nothing. A maximised window keeps its
// normal geometry and comes back maximised. Without restore the window opens where its owner put it
// and only its last place is stored.
void KeepFormSize(QWidget *window, const QString &section, std::function<QString()> iniFile,
                  const QSize &minimum = QSize(200, 150), bool restore = true);
// Gives a window kept so its stored size and place now, when they were not given yet; the keeper of
// the screen calls it before it places a window it shows, so that a stored place is not taken for none.
// False for a window not kept so.
bool RestoreFormSize(QWidget *window);
// A window kept so and restored before it had a frame stands with the window itself at the stored place:
// once a window manager has framed it, its frame is put there (the place the file keeps is the frame's).
// The keeper of the screen calls it while it watches a window just shown.
void FrameAtStoredPlace(QWidget *window);
