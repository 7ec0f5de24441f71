#pragma once
// ZIP backups of the user's data: mail folders, the folder tree, accounts, rules, address books,
// calendar, templates and signatures in one ZIP file with a text log beside it.
//
// The ZIP is written by libzip into a temporary file that replaces the old one only when it is
// complete, so a failed backup leaves the last good one in place; old backups are pruned only after a
// good one. Folder files are captured as they stood at one moment under their busy mark (they are
// append-only), never with half a record being appended.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

class TFolderTree;

namespace ZipBackup {

// "Tolvar Backup <user> yyyy-mm-dd"
QString BaseName(const QString &user, const QDate &date);

struct Selection
{
    int mail = 1; // 0 all messages, 1 all without "gelöschte Mails", 2 none
    bool accounts = true;
    bool filter = true;
    bool books = true;
    bool calendar = true;
    bool templates = true;
    bool signatures = true;
};
// The item texts of the mail choice, by index.
QString MailItemText(int index);

struct FileSet
{
    QStringList files; // full paths
    QStringList log;   // log lines
};

// Adds the regular files (no links) of folder whose names match the pattern without regard to case
// and whose size is above 0; with a header, first "" and "--> saved: " + header go to the log.
void AddFiles(FileSet &set, const QString &folder, const QString &pattern, const QString &header);
// Every group of the selection, in the order of the backup.
FileSet CollectBackupFiles(const Selection &selection, const QString &mailRoot, TFolderTree *tree);

// fraction of the whole in 0..1; return false to cancel.
using Progress = std::function<bool(double fraction)>;
// The file being packed (its full path) and how much of it is read, with each report of the whole.
using FileProgress = std::function<void(const QString &file, qint64 done, qint64 size)>;

struct ZipResult
{
    bool ok = false;
    int files = 0;
    QString error;
};
// Writes the files into zipPath, replacing it only on success. With storeDirs an entry keeps its
// folder path, relative to baseDir when the file lies inside it (else the path without its leading
// "/"); without it only the file name (numbered when two share one). Folder files of the tree are
// read under their busy mark.
ZipResult WriteZip(const QString &zipPath, const QStringList &files, bool storeDirs, const QString &baseDir,
                   TFolderTree *tree = nullptr, const Progress &progress = {}, const FileProgress &fileProgress = {});

// Deletes all but the three newest "Tolvar Backup <user> yyyy-mm-dd.<ext>" files of folder (names of
// other users, even those beginning with the same name, are left alone). The deleted paths.
QStringList PruneOldBackups(const QString &folder, const QString &user, const QString &ext);

struct BackupResult
{
    bool ok = false;
    bool declined = false; // the user did not want the existing file replaced
    QString zipPath;
    QString error;
};
// The whole backup: asks before an existing file is replaced, collects, writes the ZIP, writes the
// log (old lines first), prunes when "BackUp Three Times" is set and only after success, and keeps a
// new folder as "BackUp Dir".
BackupResult RunBackup(const QString &fileWithoutExt, const Selection &selection, const QString &user,
                       const QString &mailRoot, TFolderTree *tree, const Progress &progress = {},
                       const FileProgress &fileProgress = {});

// The backup folder for this run: "BackUp Dir" when it exists, else mail root + "Tolvar Backup".
QString BackupFolder(const QString &mailRoot);

} // namespace ZipBackup
