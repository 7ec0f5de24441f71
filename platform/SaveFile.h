#pragma once
// Whole-file saves that never leave a cut-off file behind (made durable through the barriers of
// Durability.h).
#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <functional>

namespace Platform {

// Replaces path with bytes in one step: a temporary file beside it is written unbuffered, every write
// checked, made durable, and only then renamed over the old file. A full disk or a size limit leaves the
// old file whole and returns false with the reason. Non-empty permissions are set on the new file before
// it takes the old one's place; empty ones keep the old file's mode (a new file is 0600).
// beforeReplace runs once the new bytes are durable, right before they take the old file's place (the
// numbered copies of a file are moved on there, so that a failed save leaves them as they were).
bool saveFileAtomically(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions = {},
                        QString *error = nullptr, const std::function<void()> &beforeReplace = {});

// The same for bytes too many to hold at once: produce hands them to write piece by piece, and returns
// false when a write failed (write says so) or it could not go on.
using WriteBytes = std::function<bool(const char *data, qint64 size)>;
bool saveFileAtomically(const QString &path, const std::function<bool(const WriteBytes &write)> &produce,
                        QFileDevice::Permissions permissions = {}, QString *error = nullptr,
                        const std::function<void()> &beforeReplace = {});

} // namespace Platform
