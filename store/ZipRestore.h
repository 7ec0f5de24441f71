#pragma once
// The way back from a ZIP backup: the entries a restore needs are extracted into a new private folder
// of their own (never a shared temp folder where a planted file could be taken for one of them) and
// then either put over the live files or shown as temporary folders below "BackUp Ordner".
//
// A ZIP is outside input: only the last name component of an entry is used, links and special
// entries are skipped, and the entry count and total size are capped before anything is written.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TFolderTree;
class TTreeNode;

namespace ZipRestore {

struct Limits
{
    qint64 maxEntries = 20000;    // entries in the archive
    qint64 maxTotal = -1;         // bytes to write; -1: the free space of the temp folder less a reserve
};

struct Extracted
{
    bool ok = false;
    bool cancelled = false; // the user stopped it (nothing is left extracted)
    QString folder;      // the new private folder, with trailing '/'
    QStringList files;   // full paths of the extracted files
    QString error;       // German text when not ok
};

// How an extraction is shown while it runs: the totals once, then each stretch written (the file in hand
// and the whole); a step that returns false stops the extraction. ended comes however it ends.
struct ExtractProgress
{
    std::function<void(int files, qint64 bytes)> started;
    std::function<bool(const QString &file, qint64 fileDone, qint64 fileSize, qint64 allDone, qint64 allSize)> step;
    std::function<void(bool ok)> ended;
};

// Extracts every regular entry whose file name matches the pattern (without regard to case) into a
// new folder inside the private temp folder. When two entries carry the same file name the first wins.
Extracted ExtractBackupFiles(const QString &zipPath, const QString &pattern, const Limits &limits = {},
                             const ExtractProgress *progress = nullptr);
// Removes the folder that ExtractBackupFiles made (nothing outside the private temp folder).
void RemoveExtracted(const Extracted &extracted);
// The extracted file named fileName (without regard to case), or empty.
QString FindExtracted(const Extracted &extracted, const QString &fileName);

// Puts source over target: the live file is first kept as the numbered copy "(1)" (older copies move
// up to "(3)"), then replaced in one atomic rename.
bool ReplaceLiveFile(const QString &source, const QString &target, QString *error = nullptr);

// Restore parts by the main window's type number.
enum Part {
    MailFolders = 0,
    Accounts = 1,
    OwnContacts = 3,
    GlobalContacts = 4,
    JunkList = 6,
    WhiteList = 7,
    Rules = 9,
    TextBlocks = 10,
    Signatures = 11,
    Calendar = 12,
    Templates = 13
};
QString PartName(int type); // the restore part's name; empty for 0 to 2, 5, 8 and unknown types

// What the restore needs from the forms: the ZIP the user picks (empty: cancelled) and, for the mail
// folders, the files to show (a checked subset of the extracted ones; nothing: cancelled).
struct Ui
{
    std::function<QString()> chooseZip;
    std::function<std::optional<QStringList>(const QStringList &files)> chooseFolders;
    ExtractProgress extracting;
};

// The entry of the restore actions; always 1.
int RestoreBackupPart(int type, const Ui &ui, TFolderTree *tree);

// At the start: a restore of a group of files that a kill cut short is finished (when all its new files
// were in place) or undone (when not). The German text to show, empty when there was none.
QString SettleInterruptedRestore(const QString &mailRoot);

// Adds a temporary backup folder below NodeBackupFolders that reads the extracted file in place.
TTreeNode *AddBackupFolderNode(TFolderTree *tree, const QString &caption, const QString &filePath);

} // namespace ZipRestore
