#pragma once
// The program users (profiles) behind the user settings dialog: the users file, checks on new and
// imported names, and the folder work of delete and move. No widgets: the dialog asks, these act.
//
// A user's data folder is its base folder + its folder name. Every folder operation first proves that
// the folder is strictly inside its base folder and belongs to that user alone, so a bad name can
// never reach the main user's mail or the base folder itself.
#include <QList>
#include <QString>

struct TUserRow
{
    QString name;
    QString folder;
};

// The rows of the users file in file order; without a file (or an empty one) the main user alone.
QList<TUserRow> LoadUserRows();
// Keeps two numbered copies of the old file and writes the rows; false when it could not be written.
bool SaveUserRows(const QList<TUserRow> &rows);
// True when the users file holds more than one user.
bool HasSeveralUsers();

// The name as the user typed it, cleaned like a file name (separators, wildcards, CR LF TAB go).
QString CleanUserName(const QString &typed);
// Why a cleaned name cannot become a new user in that base folder; empty when it can. Refused: an
// empty name, ".", "..", names of only blanks and dots, a name (or a folder name) another user has in
// any case, and a folder that exists already in the base folder.
QString CheckNewUserName(const QString &name, const QList<TUserRow> &rows, const QString &baseFolder);

// The data folder of a row (no trailing slash); empty when the folder name could leave the base folder.
QString UserDataFolder(const QString &baseFolder, const QString &folderName);
// The base folder recorded for the user (the program folder when none is recorded).
QString UserBaseOf(const QString &userName);

struct TUserResult
{
    bool ok = false;
    QString reason; // German, for the message box
};

// Deletes the data folder of rows[index]. Refused for the first row, for the current user, for a
// folder that is not strictly inside its base folder or that another row shares. The folder is first
// renamed aside (nothing changes when that fails), then removed.
TUserResult DeleteUserData(const QList<TUserRow> &rows, int index, const QString &currentUser);

// Moves a data folder into another base folder: a rename on the same file system; otherwise a copy
// beside the target, compared file by file, made durable, renamed into place, and only then is the
// source removed. A failure leaves the source as it was and removes the partial copy.
TUserResult MoveUserData(const QString &baseFolder, const QString &folderName, const QString &newBaseFolder);

// The import of an existing data folder: the user name taken from its last component.
struct TImportCheck
{
    bool ok = false;
    QString userName;
    QString baseFolder; // with a trailing slash
    QString reason;
};
TImportCheck CheckImportFolder(const QString &folder, const QList<TUserRow> &rows);

// The accounts' master password. Both write the new accounts file before the old form is removed;
// on failure the old password is back and the files are as they were.
bool SetAccountsPassword(const QString &password);
// Asks the current password (by loading the enciphered accounts); false when it was wrong, or the
// plain file or the private S/MIME keys could not be written: then notWritten says why (the password
// stays in force).
bool RemoveAccountsPassword(QString *notWritten = nullptr);
// At the start, once the accounts are read under the password in force: private keys that a cut-short
// change left under another secret are put under this one (reading the accounts settled their files).
void SettlePasswordChange();
// The same, put off until the private keys' library is first used (the start: after the first paint).
void SettlePasswordChangeBeforeUse();
