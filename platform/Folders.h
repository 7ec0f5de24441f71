#pragma once
// The platform's folders: where the program lies, the common data folder, documents, and a private
// temp folder per user. Every temp file of the program is made inside the private temp folder.
#include <QString>

namespace Platform {

// The executable's folder.
QString programFolder();
// TOLVAR_DATA_DIR, else the folder set by setCommonDataFolder(), else $XDG_DATA_HOME/Tolvar.
QString commonDataFolder();
void setCommonDataFolder(const QString &folder); // empty: back to the default
// $XDG_DATA_HOME/Tolvar: the data folder when nothing names another.
QString defaultCommonDataFolder();
QString documentsFolder();

// A folder only this user can enter (0700), never a link planted in a shared temp folder.
// Empty when none could be made.
QString privateTempFolder();
// Creates a new empty file with a name nobody else can have taken (O_EXCL) in the private temp folder
// and returns its path; empty on failure. The file is readable by the user only.
QString createTempFile(const QString &prefix = QStringLiteral("tlv"), const QString &suffix = QString());
// True when path lies inside folder (after resolving "." and ".." and links of existing parts).
bool isInsideFolder(const QString &path, const QString &folder);

} // namespace Platform
