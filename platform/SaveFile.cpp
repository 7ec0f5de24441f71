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
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return fail(writeErrorText(errno));
        done += n;
    }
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
