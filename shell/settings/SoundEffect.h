#pragma once
// The settings' "play" button on Qt Multimedia (shell/settings/media/), reached through LateParts:
// the program loads the multimedia libraries only when a sound is tried out.
class QObject;
class QString;

using PlaySoundEffectEntry = void(QObject *owner, const QString &file);
inline constexpr const char *kPlaySoundEffectName = "PlaySoundEffect";
