#pragma once
// The program's own files and folders: mail, archives, backups, settings. They are the user's alone
// (files 0600, folders 0700) whatever the umask, and never reached through a link planted in their place.
#include <QFile>
#include <QString>

namespace Platform {

inline constexpr QFileDevice::Permissions privateFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Opens a program file like QFile::open, but a file it creates is 0600, an existing one with rights for
// others loses them, a link in its place is refused and so is anything but a regular file. The file's
// name must be set; on failure the reason is in errorText when given.
bool openPrivateFile(QFile &file, QIODevice::OpenMode mode, QString *errorText = nullptr);

// Makes the folder with its missing parents; every folder it makes is 0700. An existing folder keeps its
// rights (it may be one the user chose). False when it is not a folder afterwards.
bool makePrivateFolder(const QString &path);

// The program's own state files (journals, spool lists): read whole, but never through a link, never
// anything but a regular file with one name, never more than limit bytes.
enum class StateFileRead { Missing, Read, Refused, Failed };
// Refused: the file is not one to read (why says what it is); the caller sets it aside. Failed: it could
// not be read (why holds the system's reason).
StateFileRead readStateFile(const QString &path, qint64 limit, QByteArray *bytes, QString *why = nullptr);
// Renames a refused state file to "<name>-damaged-<milliseconds>" beside it: the link itself, never
// what it points to, and a second name of the file stays as it is. The new path, empty when it failed.
QString setStateFileAside(const QString &path);

// Takes the rights of group and others from the folder and everything below it that belongs to this
// user; never adds a right and never follows a link. A file with several names is narrowed only when
// all of them lie below the folder: a name elsewhere keeps its rights. For the program's own folders at
// the start, so that what earlier versions left open is closed.
void tightenFolderTree(const QString &path);

} // namespace Platform
