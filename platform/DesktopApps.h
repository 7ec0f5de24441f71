#pragma once
// Which desktop program opens a file: the freedesktop.org associations (the .desktop files' MimeType
// lines, mimeapps.list and defaults.list in the XDG folders) for the file's type and the types it
// derives from. The system's opener itself (xdg-open) says nothing when it finds no program, so the
// program asks first.
#include <QString>
#include <QStringList>

#include <functional>

class QUrl;

namespace Platform {

// The desktop file id ("org.gnome.Evince.desktop") of a program for the file's type; empty when none.
QString DefaultApplicationFor(const QString &file);
// The same for a list of types, most specific first ("x-scheme-handler/https").
QString DefaultApplicationForTypes(const QStringList &types);
// Whether the desktop has a program that opens the address (an association for its scheme, or for web
// addresses a browser the system's opener falls back to).
bool CanOpenAddress(const QUrl &url);
// The name a desktop file gives its program ("Dokumentenbetrachter"), German where it has one; the id
// without ".desktop" when the file has none.
QString ApplicationName(const QString &desktopId);
// Hands the file to the system's opener without waiting for it. The opener tells a failure only by its
// exit code, perhaps long after (it may run as long as the program it started): failed then runs on
// the GUI thread, also when the opener cannot be started. Without the opener, Qt's own is asked at once.
// ended runs on the GUI thread once the opener has ended, however (before failed).
void OpenFileWatched(const QString &file, std::function<void()> failed, std::function<void()> ended = {});

} // namespace Platform
