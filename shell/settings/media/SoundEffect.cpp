/*
 * Plays a local sound file without waiting for its end and registers the function under
 * kPlaySoundEffectName.
 */
#include "shell/settings/SoundEffect.h"
#include "platform/LateParts.h"

#include <QSoundEffect>
#include <QUrl>

namespace {

void playSoundEffect(QObject *owner, const QString &file)
{
    auto *effect = new QSoundEffect(owner);
    effect->setSource(QUrl::fromLocalFile(file));
    // The signal also comes when playing starts, so the effect is deleted only once it has
    // stopped; until then the owner holds it.
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying())
            effect->deleteLater();
    });
    effect->play();
}

const LateParts::Registration g_soundRegistration(kPlaySoundEffectName, reinterpret_cast<void *>(&playSoundEffect));

} // namespace
