#pragma once
// Small system, window and version helpers that the whole program calls: text functions, screen scaling,
// the system's version facts, file version and size, JPEG helpers and the folder picker.
// Main thread only. On this platform the Windows facts have fixed neutral answers (see the functions).
#include <QByteArray>
#include <QFont>
#include <QLocale>
#include <QString>
#include <QWidget>

#include <memory>

class QAction;
class QBuffer;
class QImage;
class QObject;

// The user's locale settings with the long time format replaced by the short one (times without seconds).
struct FormatSettings {
    QLocale locale;
    QString shortDateFormat;
    QString longDateFormat;
    QString shortTimeFormat;
    QString longTimeFormat;
    QChar decimalSeparator;
    QChar thousandSeparator;
};

// The program's version text ("major.minor.release.build"); empty when the program file has none.
// The shell may set it from the build at start-up.
extern QString ProgramVersion;
extern FormatSettings UserFormatSettings;

// Text and general
QString DeleteFirst(const QString &text, const QString &part);
QAction *FindActionByName(const QString &name, QObject *owner);
bool InRangeInt(int low, int high, int value);
int ScaleByDPI(int pixels);
int ScaleByDPI(int pixels, int dotsPerInch);
int ToolsDummy();
std::unique_ptr<QBuffer> StreamFromAnsiString(const QByteArray &bytes); // open for reading, at 0
int PosNoCase(const QString &part, const QString &text);                   // 1-based, 0 when absent
int PosExNoCase(const QString &part, const QString &text, int start);      // start is 1-based
QString InsertThousandSeparator(const QString &digits, QChar separator);
QString RemoveChar(QChar ch, const QString &text);
QString MakeValidFileName(const QString &fileName);
// A name from outside (a folder in another program's files, a mailbox file's name) as a folder name:
// every run of control characters (line breaks, tabs, DEL, the C1 range, Unicode's line and
// paragraph separators) becomes one blank, none at the ends.
QString WithoutControlChars(const QString &name);
// The longest start of the text, in whole characters, whose UTF-8 form takes at most maxBytes.
QString Utf8Prefix(const QString &text, qsizetype maxBytes);
// A file name cut to at most maxBytes of UTF-8, a short extension (up to 16 characters) kept whole.
QString CutFileNameToBytes(const QString &name, qsizetype maxBytes);
QString RepeatString(const QString &text, int n); // n + 1 copies; empty for n < 0
QString ReplaceCharAll(const QString &text, QChar oldChar, QChar newChar);
bool IsNthStep(qint64 counter, qint64 n); // false for n <= 0
void ProcessMessagesEvery(qint64 counter, qint64 n);
// Handles window messages until more than the given time has passed, sleeping between them.
void WaitWithMessages(int milliseconds);

// Screen, window and input
QWidget *FindFormByHandle(WId handle);
QString FontPixelHeightText(const QFont &font, int extraPixels);
// Sends the key with the modifiers of the shift state (bit 0 Shift, 1 Alt, 2 Ctrl) to the program's
// focused widget. Key strokes into other programs do not exist here.
void SendKeyStroke(int virtualKey, int shiftState, bool extended = false);
// DDE does not exist here: always empty.
QString GetBrowserURL(const QString &ddeService);

// The system's version as the program sees it: this platform reports itself as NT 6.2 (a system
// after Windows 8), so that every "Vista or later" path is taken.
struct SystemVersion {
    enum Family { Win9x, NT } family = NT;
    int major = 6;
    int minor = 2;
};
SystemVersion ReportedSystemVersion();
bool IsVistaOrLater();
bool IsWin7OrLater();
bool IsWindows10(); // from the program's registry store; false when the key is not there
int GetWindowsVersionCode();
int WindowsVersionCode(const SystemVersion &version, bool isWindows10); // the code table, 0 to 10
// The registry this program writes is the user's own store, so the user has the rights it needs.
bool IsUserAdmin();
bool IsRunningFromRemovableDrive(); // always false here

// Files and pictures
QString GetExeBaseName();
struct FileVersion {
    int major = 0, minor = 0, release = 0, build = 0;
};
// Program files here carry no version resource: false and empty.
bool GetFileVersion(const QString &file, FileVersion *version);
QString GetFileVersionText(const QString &file);
// The whole size (64 bits) when the file can be opened for reading, else -1.
qint64 GetFileSizeInt(const QString &path);
// The program's picture resource ":/JPEG/<name>"; throws std::runtime_error when missing.
QImage LoadJPEGResource(const QString &resourceName);
// Scales the picture so its longer side has n pixels; throws std::runtime_error on a read or write error.
void ResizeJPEGFile(const QString &source, const QString &target, int longestSide);

// Folder picker: true and the chosen folder on OK, false and an empty path on cancel.
bool BrowseForFolder(const QString &title, const QString &rootFolder, const QString &startFolder, bool allowCreate,
                     QString *chosen);
bool SelectFolderDialog(QString &path, bool allowCreate);
