#include "platform/SaveFile.h"

#include "platform/Durability.h"

#include <QFileInfo>
#include <QSaveFile>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace Platform {

bool saveFileAtomically(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions, QString *error,
                        const std::function<void()> &beforeReplace)
{
    return saveFileAtomically(path, [&bytes](const WriteBytes &write) { return write(bytes.constData(), bytes.size()); },
                              permissions, error, beforeReplace);
}

bool saveFileAtomically(const QString &path, const std::function<bool(const WriteBytes &write)> &produce,
                        QFileDevice::Permissions permissions, QString *error, const std::function<void()> &beforeReplace)
{
    QSaveFile file(path);
    // The temporary file is removed when file goes out of scope uncommitted.
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        file.cancelWriting();
        return false;
    };
    // Unbuffered: with a buffer, a write cut short by a full disk or a size limit could be lost in the
    // flush inside commit(), which then still replaced the old file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    // A new file is the user's alone, whatever the umask; an existing one keeps the rights it has.
    if (!permissions && !QFileInfo::exists(path))
        permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (permissions && !file.setPermissions(permissions))
        return fail(file.errorString());
    int writeError = 0;
    const WriteBytes write = [&](const char *data, qint64 size) {
        for (qint64 done = 0; done < size;) {
            const qint64 n = file.write(data + done, size - done);
            if (n <= 0) {
                writeError = errno != 0 ? errno : EIO;
                return false;
            }
            done += n;
        }
        return true;
    };
    if (!produce(write))
        return fail(writeErrorText(writeError != 0 ? writeError : EIO));
    if (!syncDescriptor(int(file.handle())))
        return fail(writeErrorText(errno));
    if (beforeReplace)
        beforeReplace();
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace Platform
