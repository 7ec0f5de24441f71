/*
 * Sets the damaged file aside, tells the user, then tries the copies from number 1 upwards until
 * one both loads and can be written to the path. A second box reports the outcome.
 */
#include "core/DataFileRecovery.h"

#include "core/ServiceHook.h"
#include "core/Translation.h"
#include "platform/DataPacketTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool RecoverDataFile(const QString &path, const QString &damagedText, const std::function<bool(const QString &)> &loads,
                     const std::function<QString(int)> &copyName, int copies)
{
    // Has to come before the loop, since writing a copy to path would replace the damaged data.
    const QString kept = Platform::KeepDamagedFile(path);
    Services().messageBox(ResText(damagedText), MsgKind::Error, mbOK);
    QString restored;
    // restored is also the stop flag: it stays empty when a copy loads but cannot be written, and
    // the next number is tried.
    for (int n = 1; n <= copies && restored.isEmpty(); ++n) {
        const QString copy = copyName(n);
        if (!QFileInfo::exists(copy) || !loads(copy))
            continue;
        QFile source(copy);
        if (source.open(QIODevice::ReadOnly) && Platform::WriteFileAtomically(path, source.readAll()))
            restored = copy;
    }
    QString text = kept.isEmpty()
                       ? QStringLiteral("Die fehlerhafte Datei %1 konnte nicht umbenannt werden.").arg(QDir::toNativeSeparators(path))
                       : QStringLiteral("Die fehlerhafte Datei wurde als %1 aufbewahrt.").arg(QDir::toNativeSeparators(kept));
    text += restored.isEmpty() ? QStringLiteral("\nKeine Datensicherung konnte geladen werden.")
                               : QStringLiteral("\nDie Datensicherung %1 wurde geladen.").arg(QDir::toNativeSeparators(restored));
    Services().messageBox(text, MsgKind::Information, mbOK);
    return !restored.isEmpty();
}
