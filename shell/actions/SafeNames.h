#pragma once
// File names taken from a message (attachment names, subjects) made safe to create in a chosen folder.
#include <QString>

// The last path element with no path separators, no ".." and no leading "." or "-", at most 255 bytes;
// `fallback` when nothing is left.
QString SafeAttachmentFileName(const QString &name, const QString &fallback = QStringLiteral("Anhang"));
// A name in `folder` that no file has yet, made of the safe name.
QString UniqueFileInFolder(const QString &folder, const QString &name);
