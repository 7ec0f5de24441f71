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
// While the person types into another window the keyboard stays there (the window is only raised).
void bringToFrontWhenFree(QWidget *window);
// True while the person types into another window of the program (a key went to the active window a
// moment ago): a window that comes by itself then must not take the keys, which would be lost to it.
// Keys are seen once keepModalWindowsOnTop() is installed.
bool typingElsewhere(const QWidget *window);
// Shows a window that comes by itself: without taking the keyboard while the person types elsewhere,
// and not at all while the program is locked (it then waits for the unlock).
void showWithoutTakingTyping(QWidget *window);
// While the program is locked (minimised with a master password) windows that come by themselves wait
// hidden, and none is brought to the front: nothing of the mail shows before the password. Unlocking
// shows what waited, unless the lock ends with the program.
void setProgramLocked(bool locked, bool showWaiting = true);
// A dialog about to be shown while a modal window is open that blocks the dialog's owner (or the whole
// program) is stacked on that modal: the window manager keeps it above the modal. Stacked with its owner
// instead it would lie under the modal, or come up with the owner over the modal, unseen, and block the
// modal in turn, which then takes no input.
void stackOnOpenModal(QWidget *dialog);
// The window a question without an owner belongs to: the active window, else the program's visible
// main window. Null when there is none.
QWidget *dialogOwner();
// A window made without an owner, about to be shown, is given to the window it is opened from (the
// dialogOwner()): the window manager keeps it with that one, and it opens centred on it. A window
// with a shown owner, or shown already, is left as it is.
void belongToOpener(QWidget *window);

} // namespace Platform
