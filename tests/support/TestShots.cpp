#include "support/TestShots.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace TestShots {

QString path(const QString &name)
{
    static const QString folder = [] {
        const QString own = QStringLiteral("/tmp/tolvar-shots-%1").arg(uint(::getuid()));
        // Made by someone else (a name taken in a shared /tmp): the test's own temporary folder instead.
        if (QDir().mkpath(own) && QFileInfo(own).ownerId() == ::getuid())
            return own;
        return QDir::tempPath();
    }();
    return folder + QLatin1Char('/') + name;
}

} // namespace TestShots
