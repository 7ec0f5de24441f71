#include "shell/actions/SafeNames.h"

#include "core/FileTools.h"
#include "core/SystemTools.h"

#include <QDir>

QString SafeAttachmentFileName(const QString &name, const QString &fallback)
{
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    n = n.section(QLatin1Char('/'), -1);
    n = MakeValidFileName(n).trimmed();
    n.remove(QChar(0));
    while (n.startsWith(QLatin1Char('.')) || n.startsWith(QLatin1Char('-')))
        n.remove(0, 1);
    n.replace(QStringLiteral(".."), QStringLiteral("_"));
    while (n.toUtf8().size() > 255) {
        const int dot = n.lastIndexOf(QLatin1Char('.'));
        // Keep the extension; shorten the stem.
        if (dot > 1 && n.size() - dot < 16)
            n.remove(dot - 1, 1);
        else
            n.chop(1);
    }
    return n.isEmpty() ? fallback : n;
}

QString UniqueFileInFolder(const QString &folder, const QString &name)
{
    return UniqueFileName(QDir(folder).filePath(SafeAttachmentFileName(name, QStringLiteral("Anhang"))));
}
