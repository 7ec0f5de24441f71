#pragma once
// Every window the program shows lies with its whole frame in the free area of its screen: a place
// kept from another screen, a dialog centred over a window near the edge, or a window manager's frame
// around a window placed at the screen's top would otherwise leave a title bar or an edge outside.
#include <QPoint>
#include <QRect>

class QWidget;

namespace Platform {

// Where a frame goes in room: unmoved when it lies inside; else the nearest place inside. Along a side
// longer than room only its start is brought in, so that the title bar and the left edge can be reached.
QPoint FramePlaceInside(const QRect &frame, const QRect &room);

// Installs the keeper on the application once; later calls do nothing. It places a window when it is
// shown and during the short while a window manager frames and sizes it; a window a user moves after
// that stays where the user put it.
void keepWindowsOnScreen();

// True while the keeper still places a window just shown (its frame and the size a window manager grants
// are on their way): a move then is taken for the program's or the manager's; one after it is the user's.
bool isBeingPlaced(const QWidget *window);

} // namespace Platform
