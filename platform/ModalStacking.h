#pragma once
// A modal window stays above the window it belongs to, also on a display without a window manager:
// there nothing honours the "transient for" hint, and a window that is shown again (a new native window
// under it, a restore) covers the question that blocks it.
class QWidget;

namespace Platform {

// Installs the keeper on the application once; later calls do nothing.
void keepModalWindowsOnTop();
// The window a question without an owner belongs to: the active window, else the program's visible
// main window. Null when there is none.
QWidget *dialogOwner();

} // namespace Platform
