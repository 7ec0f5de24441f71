#pragma once
// Where tests put the pictures and notes they leave for a person to look at: a folder of the user's own
// below /tmp (the test's own temporary folders are gone when it ends), so that runs of different users on
// one machine never meet another's files.
#include <QString>

namespace TestShots {

// The file `name` (may hold a subfolder and "%1" placeholders) in that folder.
QString path(const QString &name);

} // namespace TestShots
