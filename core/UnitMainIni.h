#pragma once
// Where every file of the program lives, the current user's identity and the machine-wide main
// settings file brisel.ini.
//
// Three places: the program folder, the common data folder (the platform's, overridable by
// TOLVAR_DATA_DIR) and the mail root of the current user. On this platform the program folder is
// treated like a protected program-files folder: unless brisel.ini already lies beside the program, the
// main settings file, the users file and the default mail folder go into the data folder.
//
// Paths use '/' and folders end with '/'. All functions run on the main thread, except
// GetMailRootFolder and GetMailFilePath, which workers call too (they only read the identity globals).
#include <QList>
#include <QNetworkProxy>
#include <QString>
#include <QStringList>

namespace Platform {
class IniFile;
}

// Identity of the current user. They live until the process ends (logs flush into the mail folder
// while static objects are being destroyed).
extern QString &CurrentUser;    // also the section of the user's options in Options9.ini
extern QString &UserFolderName; // the user's folder below the base folder
extern QString &UserBaseFolder; // the folder that holds the user's folder; empty = program folder
// The shared option file object over Options9.ini in the mail root; created by the main window.
extern Platform::IniFile *OptionsIni;

// Values of brisel.ini.
extern bool DefaultClient;     // [Client] "Default Client"
extern bool NoClientQuestion;  // [Client] "No Client Question"
extern qint32 UpdateTicks;     // [Update] "Update Ticks"
extern qint32 SymbolSize;      // [Symbol] "SymbolIndex": 16, 24 or 32
extern bool SymbolCaption;     // [Symbol] "SymbolCaption"
extern QString ProxyServer;
extern QString ProxyPort;
extern QString ProxyUsername;
extern QString ProxyPassword;  // plain in memory, protected in the file

QString GetProgramFolder();
QString GetProgramFilesFolder(); // empty: this platform has none
bool IsUnderProgramFiles();
// The common data folder + sub folder + "/" (no sub folder: the data folder itself).
QString GetDataFolder(const QString &subFolder = QString(), bool create = false);
QString GetDataFolderFile(const QString &path);
QString GetMainIniName();
QString GetSharedFileName(const QString &fileName, bool copy);
QString GetUsersFileName();
// The user's mail folder with a trailing '/', created when missing. When it cannot be created the
// program stops (ServiceHook::fatalStop); with a hook that returns, the result is empty.
QString GetMailRootFolder();
// The mail root + the name; the name alone when there is no mail root.
QString GetMailFilePath(const QString &fileName);

QString ReadUserFolder(const QString &userName);
void WriteUserFolder(const QString &userName, const QString &baseFolder);
void DeleteUserFolder(const QString &userName);
void ReadUserSettings();
// The mail folder (with its slash) that ReadUserSettings and GetMailRootFolder would give, the settings
// file read only (nothing made or written; the user's own and the folder's name as given where it names
// none); empty when there is no such folder. A guess for work started before the user is known.
// user: set to the user the settings name.
QString ProbableMailRoot(const QString &userDefault, const QString &folderDefault, QString *user = nullptr);
void WriteUserSettings();
void ReadProxySettings(const QString &iniFile);
// The stored HTTP proxy for one network manager (never set for the whole program); DefaultProxy when
// none is stored or its port is not 1 to 65535.
QNetworkProxy ConfiguredProxy();
void WriteProxySettings(const QString &iniFile);
void ReadSymbolSettings(const QString &iniFile);
void WriteSymbolSettings(const QString &iniFile);
// The "-u" switch of the command line (QCoreApplication::arguments(), or the given list with the
// program as its first entry); true when a user was taken from the command line.
bool CheckUserParam();
bool CheckUserParam(const QStringList &arguments);

// The folder name as it may become part of the mail root: path separators and control characters
// become "_", and a name that is empty or only dots never resolves onto the base folder or above it.
QString SafeUserFolderName(const QString &name);

// Forgets the cached paths (tests, and a fresh start after the data folder changed).
void ResetMainIniCache();
// Takes another folder as the program folder (tests); empty goes back to the executable's folder.
void SetProgramFolder(const QString &folder);

// Records of the users file (one record file, unencrypted): field 2 user name, field 3 folder name.
// Each record is its field list: field 0 the count, field 1 the key, then the values.
QList<QStringList> ReadUsersFileRecords(const QString &path);
