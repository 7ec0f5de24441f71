#pragma once
// Reading a small settings file of the user's or another program's (a sync client's config, an
// association list) that may be anything: only a regular file is read, never a FIFO or a device that
// would block or never end, and only up to a size limit.
#include <QByteArray>
#include <QString>

namespace Platform {

// The whole file, or false when it is missing, not a regular file, larger than maxBytes or unreadable.
bool readSmallFile(const QString &path, qint64 maxBytes, QByteArray &bytes);

} // namespace Platform
