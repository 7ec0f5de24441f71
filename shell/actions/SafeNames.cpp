/*
 * Turns a name from outside into one that can be created in a folder, in steps that build on each
 * other: last path element, valid characters, leading dots and dashes, double dots, byte length.
 */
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
    qsizetype lead = 0;
    while (lead < n.size() && (n.at(lead) == u'.' || n.at(lead) == u'-'))
        ++lead;
    n.remove(0, lead);
    // At this step "a...b" becomes "a_.b".
    n.replace(QStringLiteral(".."), QStringLiteral("_"));
    n = CutFileNameToBytes(n, 255);
    return n.isEmpty() ? fallback : n;
}

QString UniqueFileInFolder(const QString &folder, const QString &name)
{
    // QDir::filePath returns an absolute name unchanged, so the separators must be gone before the
    // join.
    return UniqueFileName(QDir(folder).filePath(SafeAttachmentFileName(name, QStringLiteral("Anhang"))));
}
