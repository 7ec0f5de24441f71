#pragma once
// A modal window stays above the window it belongs to, also on a display without a window manager:
// there nothing honours the "transient for" hint, and a window that is shown again (a new native window
// under it, a restore) covers the question that blocks it.
class QWidget;

namespace Platform {

// Installs the keeper on the application once; later calls do nothing.
void keepModalWindowsOnTop();
// Raises a window that came by itself (a reminder) and gives it the keyboard, at once when nothing modal
// is open, else as soon as the last modal window has gone; until then the modal ones stay above it.
void bringToFrontWhenFree(QWidget *window);
// The window a question belongs to: the owner it names, else the active window, else the program's
// visible main window; but where an open modal window blocks that window, the modal (a question owned by
// a blocked window would open below the modal and leave it dead). Null when there is none.
QWidget *dialogOwner(QWidget *wanted = nullptr);

} // namespace Platform
