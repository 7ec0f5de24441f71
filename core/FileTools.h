#pragma once
// File and system helpers that every subsystem calls: temp names, numbered copies, unique names, file
// dates and sizes, resource texts, file operations through the desktop (trash instead of delete), program
// start with an argument list, MIME types, the autostart entry, sounds, plain message boxes and saving a
// picture found at an address. Main thread only.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

class QAbstractItemView;
class QWidget;

// "%s(%d)%s": name without extension, number, extension.
extern const QString NumberedNameFormat;

// Texts and general
QString ReadUTF8File(const QString &path);
QStringList SplitAtDelimiters(const QString &text, const QString &delimiters, int n);
QString BoolToText(bool value);
QString NewGuidText(); // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
QString PowerBroadcastText(int code);

// Temporary files: always in the program's private temp folder unless a folder is given.
QString GetTempDir(); // with a trailing separator
QString GetTempFileNameExt(const QString &extension = QStringLiteral(".tmp"), const QString &folder = QString());
QString NewTempFileName(const QString &prefix, const QString &folder = QString()); // creates the empty file

// Files and folders
bool IsFileLocked(const QString &path);
bool IsImageFile(const QString &fileName);
QString NumberedFileName(const QString &file, int n);
void DeleteNumberedFiles(const QString &file, int n);
void RotateNumberedFiles(const QString &file, int n);
// Saves the file whole, its numbered copies moved on by one only once the new bytes are on the disk:
// a failed save (a full disk) leaves the file and every copy as they were. False with the reason.
bool SaveFileKeepingCopies(const QString &file, const QByteArray &bytes, int n, QString *error = nullptr);
QString UniqueFileName(const QString &path);
// Copies the file; throws std::runtime_error with the reason when it cannot.
bool CopyFileChecked(const QString &source, const QString &target, bool failIfExists);
bool FileNameCharsValid(const QString &path);
bool IsDirectory(const QString &path);
QDateTime GetFileDateTime(const QString &file);
qint64 GetFileSize(const QString &path); // whole size, 0 when there is no such file
QString GetCDDrive(int n);

// Shell folder identifiers the program asks for.
enum SpecialFolder : int {
    CSIDL_DESKTOP = 0x00,
    CSIDL_PERSONAL = 0x05,
    CSIDL_MYMUSIC = 0x0d,
    CSIDL_APPDATA = 0x1a,
    CSIDL_LOCAL_APPDATA = 0x1c,
    CSIDL_COMMON_APPDATA = 0x23,
    CSIDL_PROGRAM_FILES = 0x26,
    CSIDL_MYPICTURES = 0x27,
    CSIDL_PROFILE = 0x28,
    CSIDL_COMMON_DOCUMENTS = 0x2e,
};
QString GetSpecialFolder(int csidl);
// The program's text resources (":/RCDATA/<name>").
bool LoadResourceText(const QString &resourceName, QStringList &lines);
QString ReadResourceText(const QString &resourceName);
// Warns when fewer bytes than the minimum are free on the path's file system.
void CheckDiskSpace(qint64 minimumBytes, const QString &path);

// Registry and shell
QString GetContentTypeOfFile(const QString &fileName);
// Start with the session: an autostart entry "<value name>.desktop" under $XDG_CONFIG_HOME/autostart that
// runs the command (the program path, one argument). True when the entry is as asked.
bool SetAutostart(const QString &command, const QString &valueName, bool on);
QString AutostartFile(const QString &valueName);
// Starts a program (an executable file) with its arguments, or opens a document or address with its
// default program. Above 31 on success; otherwise warns and gives an error code.
int StartProgram(const QString &file, const QString &parameters = QString(), const QString &workingFolder = QString(),
                 int showMode = 1);
int StartProgram(const QString &file, const QStringList &arguments, const QString &workingFolder = QString());
void PlaySoundFile(bool aliasFlag, const QString &file, const QString &alias);
// Folder operations ("MOVE", "COPY", "DELETE", "RENAME"); deleting moves to the trash.
bool ShellFileOperation(const QString &operation, bool renameOnCollision, bool noConfirmation, const QString &target,
                        const QString &source, bool simpleProgress, bool silent);
bool DeleteFolder(const QString &folder);
// File list operation: 1 move, 2 copy, 3 delete (to the trash), 4 rename; 0 means success.
int ShellFileOperationList(const QStringList &files, const QString &target, int operation);

// Windows and message boxes
void SetRedraw(QWidget *control, bool on);
// System metrics by their Windows indexes (frames, caption, scroll bars, screen size).
int SumSystemMetrics(const QList<int> &indexes);
int ListViewHeaderHeight(QAbstractItemView *view);
void BringWindowToFront(QWidget *window);
void BringApplicationToFront();
// Icon flags 16 stop, 32 question, 48 exclamation, 64 information; button flags 0 OK, 1 OK+Cancel,
// 2 Abort+Retry+Ignore, 3 Yes+No+Cancel, 4 Yes+No, 5 Retry+Cancel. Returns the pressed button's number.
int ShowMessageBox(const QString &text, int iconFlags, int buttonFlags);
// Saves the picture behind an http, https or file address under a name the user picks.
// True only when it was saved.
bool SaveImageFromUrl(const QString &url, const QString &initialFolder = QString());
