#pragma once
// Recovery of a data file that failed to load: the damaged file is kept aside under a new name (never
// written over, never deleted), the numbered older copies are tried in order, the first that loads
// takes the file's place, and the user is told what happened. Main thread only.
#include <QString>
#include <functional>

// damagedText: the box shown first (ResText applies). loads: whether a copy reads. copyName: the name of
// copy n (1 = newest). True when a copy took the file's place.
bool RecoverDataFile(const QString &path, const QString &damagedText, const std::function<bool(const QString &)> &loads,
                     const std::function<QString(int)> &copyName, int copies = 3);
