/*
 * Offers the program's helpers for text, file names, copying, starting programs and message boxes,
 * built on Qt and POSIX calls. Rotation, deletion and unique names share NumberedFileName, so they
 * agree on which file is copy n. Folder operations pass through ShellFileOperation and copyTree,
 * which hands single files to copyOver; ShellFileOperationList sends its folders the same way.
 * Most helpers report failure by their result, while CopyFileChecked throws. The one piece of
 * changing shared state is the atomic temp name counter.
 */
#include "core/FileTools.h"
#include "core/UnitMainIni.h"

#include "core/SystemTools.h"
#include "core/ToolsDeps.h"
#include "core/uToolsCompStyle.h"
#include "platform/Folders.h"
#include "platform/SaveFile.h"
#include "platform/WindowMessages.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStyle>
#include <QTableView>
#include <QTime>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

const QString NumberedNameFormat = QStringLiteral("%s(%d)%s");

namespace {

QString res(const char *text)
{
    return ToolsDeps::resText(QString::fromUtf8(text));
}

// Name without extension and the extension (with its dot), as the program splits file names.
std::pair<QString, QString> splitExtension(const QString &file)
{
    // A dot counts only behind the last separator: "a.b/c" has no extension, and "a.b/c.txt" gives
    // "a.b/c" and ".txt". With neither dot nor separator both positions are -1, which also means
    // no extension. A name such as ".conf" is all extension.
    const qsizetype slash = qMax(file.lastIndexOf(u'/'), file.lastIndexOf(u'\\'));
    const qsizetype dot = file.lastIndexOf(u'.');
    if (dot <= slash)
        return {file, QString()};
    return {file.left(dot), file.mid(dot)};
}

bool copyOver(const QString &source, const QString &target)
{
    // QFile::copy refuses an existing target, so the old file has to go first. The result of the
    // removal is not needed: if it failed, the copy fails too.
    QFile::remove(target);
    return QFile::copy(source, target);
}

// Copies a folder tree; links are made again as links, never followed out of the tree.
bool copyTree(const QString &source, const QString &target)
{
    if (!QDir().mkpath(target))
        return false;
    QDir src(source);
    // In the loop the copying call stands left of &&, so it runs even after an earlier failure.
    // One unreadable file makes the result false but the remaining entries are still copied.
    bool ok = true;
    // Hidden brings in dot files and System brings in broken links, both of which a plain listing
    // would leave out of the copy.
    for (const QFileInfo &fi : src.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString dest = target + u'/' + fi.fileName();
        // Has to be asked before isDir(), which looks through a link: a link to a folder would be
        // copied as a tree, and one pointing upwards would recurse without end.
        if (fi.isSymLink()) {
            QFile::remove(dest);
            ok = QFile::link(fi.symLinkTarget(), dest) && ok;
        } else if (fi.isDir()) {
            ok = copyTree(fi.filePath(), dest) && ok;
        } else {
            ok = copyOver(fi.filePath(), dest) && ok;
        }
    }
    return ok;
}

bool confirm(const QString &text)
{
    return NkDlg::Msg(text, MsgDlgType::Confirmation, mbYesNo) == mrYes;
}

// Where a copy or move of source to target lands: into target when that is an existing folder.
QString destinationOf(const QString &source, const QString &target)
{
    const QFileInfo t(target);
    // cleanPath drops a trailing slash of the source, without which fileName() would be empty.
    // "/a/b/" into the existing folder "/c" gives "/c/b"; if "/c" does not exist, the result is
    // "/c" itself.
    if (t.isDir())
        return QDir::cleanPath(target + u'/' + QFileInfo(QDir::cleanPath(source)).fileName());
    return QDir::cleanPath(target);
}

// Milliseconds of the steady clock, which does not jump when the time of day is set. The starting
// point is arbitrary, so the number is no date.
qint64 tickCount()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Highest counter handed out by GetTempFileNameExt in this run, shared by all threads.
std::atomic<qint64> g_lastTempCounter{0};

} // namespace

// ---- Texts and general ----

QString ReadUTF8File(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty text, just as an empty file does. A caller
    // that must tell the two apart has to open it as well, as LoadResourceText does.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return QString::fromUtf8(bytes);
}

QStringList SplitAtDelimiters(const QString &text, const QString &delimiters, int n)
{
    if (text.isEmpty() || n < 0)
        return {};
    // A nonempty text gives n + 1 fields, however many delimiters it holds. "a;b;c" at ";" with n
    // = 1 gives "a" and "b;c", since the last field takes the rest uncut; with n = 3 it gives "a",
    // "b", "c" and an empty field. An empty text gives an empty list instead.
    QStringList out(n + 1);
    int cut = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size() && cut < n; ++i) {
        if (delimiters.contains(text[i])) {
            out[cut++] = text.mid(start, i - start);
            start = i + 1;
        }
    }
    out[cut] = text.mid(start);
    return out;
}

QString BoolToText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString NewGuidText()
{
    const QUuid id = QUuid::createUuid();
    // Should no id come back, the local time of day takes its place. The UTF-16 text has two bytes
    // per character, hence the factor 2.
    if (id.isNull()) {
        const QString now = QTime::currentTime().toString(QLocale::system().timeFormat(QLocale::LongFormat));
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(now.utf16()), now.size() * 2).toBase64());
    }
    return id.toString(QUuid::WithBraces).toUpper();
}

// A code without a case, such as 12, ends in the default, which puts the number into the text.
QString PowerBroadcastText(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("PBT_APMQUERYSUSPEND, Info: Request for permission to suspend. In Windows Server 2008 and "
                              "Windows Vista, use the SetThreadExecutionState function instead.");
    case 1:
        return QStringLiteral("PBT_APMQUERYSTANDBY");
    case 2:
        return QStringLiteral("PBT_APMQUERYSUSPENDFAILED");
    case 3:
        return QStringLiteral("PBT_APMQUERYSTANDBYFAILE, Info: Suspension request denied. In Windows Server 2008 and "
                              "Windows Vista, use SetThreadExecutionState instead.D");
    case 4:
        return QStringLiteral("PBT_APMSUSPEND, Info: System is suspending operation.");
    case 5:
        return QStringLiteral("PBT_APMSTANDBY");
    case 6:
        return QStringLiteral("PBT_APMRESUMECRITICAL, Info: Operation resuming after critical suspension. In Windows "
                              "Server 2008 and Windows Vista, use PBT_APMRESUMEAUTOMATIC instead.");
    case 7:
        return QStringLiteral("PBT_APMRESUMESUSPEND, Info: Operation is resuming from a low-power state. This message is "
                              "sent after PBT_APMRESUMEAUTOMATIC if the resume is triggered by user input, such as "
                              "pressing a key.");
    case 8:
        return QStringLiteral("PBT_APMRESUMESTANDBY");
    case 9:
        return QStringLiteral("PBT_APMBATTERYLOW, Info: Battery power is low. In Windows Server 2008 and Windows Vista, "
                              "use PBT_APMPOWERSTATUSCHANGE instead.");
    case 10:
        return QStringLiteral("PBT_APMPOWERSTATUSCHANGE, Info: Power status has changed.");
    case 11:
        return QStringLiteral("PBT_APMOEMEVENT, Info: OEM-defined event occurred. In Windows Server 2008 and Windows "
                              "Vista, this event is not available because these operating systems support only ACPI; "
                              "APM BIOS events are not supported.");
    case 18:
        return QStringLiteral("PBT_APMRESUMEAUTOMATIC, Info: Operation is resuming automatically from a low-power state. "
                              "This message is sent every time the system resumes.");
    case 536:
        return QStringLiteral("WM_POWERBROADCAST");
    case 32787:
        return QStringLiteral("PBT_POWERSETTINGCHANGE, Info: A power setting change event has been received.");
    default:
        return QStringLiteral("Unknown Message \"%1\"").arg(code);
    }
}

// ---- Temporary files ----

QString GetTempDir()
{
    const QString folder = Platform::privateTempFolder();
    // An empty folder stays empty: with the slash added it would name the root of the file system.
    return folder.isEmpty() ? QString() : folder + u'/';
}

// Picks a name but does not create the file; NewTempFileName is the one that does. An extension is
// accepted with or without its dot, and an empty result means there is no temp folder.
QString GetTempFileNameExt(const QString &extension, const QString &folder)
{
    QString dir = folder.isEmpty() ? GetTempDir() : folder;
    if (dir.isEmpty())
        return QString();
    if (!dir.endsWith(u'/'))
        dir += u'/';
    QString ext = extension.isEmpty() ? QStringLiteral(".tmp") : extension;
    if (!ext.startsWith(u'.'))
        ext.prepend(u'.');
    // The counter never repeats within a run, so two calls in one millisecond get two names even though
    // neither file exists yet.
    qint64 counter = tickCount();
    qint64 last = g_lastTempCounter.load();
    // When another thread stored a value in between, the exchange fails and loads that value into
    // last, and the counter steps past it before the next try. With last at 500 and a tick of 500,
    // this call takes 501.
    do {
        if (counter <= last)
            counter = last + 1;
    } while (!g_lastTempCounter.compare_exchange_weak(last, counter));
    // Names left by earlier runs are skipped. Counter 255 gives "Tlv000000FF.tmp".
    for (;; ++counter) {
        const QString name = dir + QStringLiteral("Tlv") + QString::number(counter, 16).toUpper().rightJustified(8, u'0') + ext;
        if (!QFileInfo::exists(name)) {
            // Skipping may have led past the number stored above, so the shared counter is raised
            // to the one really used. It is not lowered when another thread is already further on.
            qint64 seen = g_lastTempCounter.load();
            while (seen < counter && !g_lastTempCounter.compare_exchange_weak(seen, counter)) {
            }
            return name;
        }
    }
}

QString NewTempFileName(const QString &prefix, const QString &folder)
{
    // At most three characters of the prefix enter the name.
    const QString pre = prefix.left(3);
    // Both an empty folder and the private temp folder given by name are left to the platform
    // function, so the loop below serves other folders only.
    if (folder.isEmpty() || QDir::cleanPath(folder) == Platform::privateTempFolder())
        return Platform::createTempFile(pre, QStringLiteral(".tmp"));
    // A folder of the caller's: the file is made with O_EXCL, so an existing file is never taken over.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // The attempt number shifts the clock value, so each try has another name even within one
        // millisecond. The cast to 32 bits keeps it to eight hex digits.
        const QString name = QDir(folder).filePath(pre + QString::number(quint32(tickCount() + attempt), 16).toUpper()
                                                   + QStringLiteral(".tmp"));
        QFile f(name);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        // The open failed although no such file exists, so the folder is at fault, for instance
        // missing or not writable. Another name would not help.
        if (!QFileInfo::exists(name))
            return QString();
    }
    return QString();
}

// ---- Files and folders ----

bool IsFileLocked(const QString &path)
{
    if (path.isEmpty())
        return false;
    // Any failure to open counts as locked, so a missing file or one without write permission
    // gives true as well. O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return true;
    // LOCK_NB makes the attempt return at once instead of waiting for the holder. flock is
    // advisory and sees only locks of its own kind. The answer holds just for this moment, as the
    // lock is given back right away.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!locked)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return locked;
}

bool IsImageFile(const QString &fileName)
{
    // Goes by the name alone and ignores case, so "A.JPG" passes without the file being opened or
    // having to exist.
    const QString ext = splitExtension(fileName).second.toLower().left(5);
    return ext == QLatin1String(".gif") || ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg")
           || ext == QLatin1String(".bmp") || ext == QLatin1String(".png");
}

QString NumberedFileName(const QString &file, int n)
{
    const auto [name, ext] = splitExtension(file);
    // "dir/letter.txt" with 2 gives "dir/letter(2).txt". The three values go into one arg() call,
    // which fills them in a single pass; chained calls would also replace a "%2" that happens to
    // be part of the file name.
    return QStringLiteral("%1(%2)%3").arg(name, QString::number(n), ext);
}

void DeleteNumberedFiles(const QString &file, int n)
{
    // Removes copies 1 to n; the file itself stays.
    for (int k = n; k >= 1; --k) {
        const QString copy = NumberedFileName(file, k);
        if (QFileInfo::exists(copy))
            QFile::remove(copy);
    }
}

namespace {

// target becomes a second name of source: no room for data is needed, so a full disk cannot leave a
// copy removed and not written again. Files are only ever replaced whole, never written in place, so
// the names part at the file's next save. A copy where links are refused.
void linkOver(const QString &source, const QString &target)
{
    const QByteArray to = QFile::encodeName(target);
    ::unlink(to.constData());
    // link() does not replace an existing name, which is why target is unlinked before. A target
    // that was not there makes unlink fail, and that result is not needed.
    if (::link(QFile::encodeName(source).constData(), to.constData()) != 0)
        QFile::copy(source, target);
}

} // namespace

void RotateNumberedFiles(const QString &file, int n)
{
    // Runs from the highest number down, since going up would overwrite copy 2 with copy 1 before
    // copy 2 had moved on. With n = 2, copy 2 becomes 3, copy 1 becomes 2 and the file becomes
    // copy 1, so n + 1 copies can exist. Gaps are skipped. The file keeps its own name throughout.
    for (int k = n; k >= 0; --k) {
        const QString from = k == 0 ? file : NumberedFileName(file, k);
        if (QFileInfo::exists(from))
            linkOver(from, NumberedFileName(file, k + 1));
    }
}

bool SaveFileKeepingCopies(const QString &file, const QByteArray &bytes, int n, QString *error)
{
    // The rotation is passed as a callback, not run beforehand, which leaves its moment to the
    // saving function. The lambda holds references to the parameters, so it must not be kept
    // beyond this call.
    return Platform::saveFileAtomically(file, bytes, {}, error, [&] { RotateNumberedFiles(file, n); });
}

QString UniqueFileName(const QString &path)
{
    // exists() looks through links and is false for one whose target is gone. The second test
    // keeps such a name from counting as free.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return path;
    // Tries "name(1).ext", "name(2).ext" and so on. The name is only found, not reserved, so the
    // caller should use it soon.
    for (int n = 1;; ++n) {
        const QString candidate = NumberedFileName(path, n);
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

// Each failure throws a runtime_error with a German text in UTF-8, so the result is true whenever
// the function returns. Callers must be ready to catch.
bool CopyFileChecked(const QString &source, const QString &target, bool failIfExists)
{
    QFile in(source);
    if (!in.exists())
        throw std::runtime_error(QStringLiteral("Die Datei %1 wurde nicht gefunden.").arg(source).toStdString());
    // The target is cleared beforehand because QFile::copy does not overwrite. Doing it here also
    // gives a refused overwrite its own message.
    if (QFileInfo::exists(target)) {
        if (failIfExists)
            throw std::runtime_error(QStringLiteral("Die Datei %1 existiert bereits.").arg(target).toStdString());
        if (!QFile::remove(target))
            throw std::runtime_error(QStringLiteral("Die Datei %1 kann nicht überschrieben werden.").arg(target).toStdString());
    }
    if (!in.copy(target))
        throw std::runtime_error(QStringLiteral("Kopieren von %1 nach %2 fehlgeschlagen: %3")
                                     .arg(source, target, in.errorString())
                                     .toStdString());
    return true;
}

bool FileNameCharsValid(const QString &path)
{
    // Folders in front are not judged: of "a?b/c.txt" only "c.txt" is looked at. Without a
    // separator the position is -1 and the whole text is the name.
    const qsizetype cut = qMax(qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')), path.lastIndexOf(u':'));
    const QString name = path.mid(cut + 1);
    static const QString bad = QStringLiteral("%*/:;<>?|");
    for (qsizetype i = 0; i + 1 < name.size(); ++i)
        if (bad.contains(name[i]))
            return false;
    return true;
}

bool IsDirectory(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QDateTime GetFileDateTime(const QString &file)
{
    const QFileInfo fi(file);
    // A missing file gets the current time, so a caller cannot tell from the result that it is
    // absent.
    if (!fi.exists())
        return QDateTime::currentDateTime();
    QDateTime t = fi.lastModified().toLocalTime();
    // Clearing the lowest bit of the seconds rounds down to an even number, and the new QTime
    // carries no milliseconds: 12:30:45.600 becomes 12:30:44.000. A time to be compared with this
    // one has to be cut the same way.
    const QTime time = t.time();
    t.setTime(QTime(time.hour(), time.minute(), time.second() & ~1)); // DOS times count two seconds
    return t;
}

qint64 GetFileSize(const QString &path)
{
    const QFileInfo fi(QDir::current().absoluteFilePath(path));
    // Folders and missing files give 0, the same as an empty file.
    return (fi.exists() && fi.isFile()) ? fi.size() : 0;
}

QString GetCDDrive(int n)
{
    int found = 0;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        const QByteArray type = volume.fileSystemType().toLower();
        if (type != "iso9660" && type != "udf")
            continue;
        // n counts from 0 and only over volumes with a disc file system, as found grows after the
        // type test. The order is that of the mounted volumes, and a mounted disc image counts
        // too. Too large an n gives an empty text.
        if (found++ == n)
            return volume.rootPath().endsWith(u'/') ? volume.rootPath() : volume.rootPath() + u'/';
    }
    return QString();
}

QString GetSpecialFolder(int csidl)
{
    auto loc = [](QStandardPaths::StandardLocation l) { return QStandardPaths::writableLocation(l); };
    switch (csidl) {
    case CSIDL_DESKTOP:
        return loc(QStandardPaths::DesktopLocation);
    case CSIDL_PERSONAL:
        return Platform::documentsFolder();
    case CSIDL_MYMUSIC:
        return loc(QStandardPaths::MusicLocation);
    case CSIDL_APPDATA:
        return loc(QStandardPaths::GenericConfigLocation);
    case CSIDL_LOCAL_APPDATA:
        return loc(QStandardPaths::GenericDataLocation);
    case CSIDL_COMMON_APPDATA:
    case CSIDL_COMMON_DOCUMENTS:
        // absolutePath() names the folder that holds the entry, so "/opt/app" gives "/opt". Both
        // common folders share this answer.
        return QFileInfo(Platform::commonDataFolder()).absolutePath();
    case CSIDL_PROGRAM_FILES:
        return QFileInfo(Platform::programFolder()).absolutePath();
    case CSIDL_MYPICTURES:
        return loc(QStandardPaths::PicturesLocation);
    case CSIDL_PROFILE:
        return QDir::homePath();
    default:
        return QString();
    }
}

bool LoadResourceText(const QString &resourceName, QStringList &lines)
{
    // Opened only to learn whether the resource exists, since the reading function returns an
    // empty text either way. On failure the caller's lines stay as they were.
    QFile f(QStringLiteral(":/RCDATA/") + resourceName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QString text = ReadResourceText(resourceName);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines = text.split(u'\n');
    // A line break at the end of the text leaves one empty element behind the split: "a\nb\n" is
    // meant as two lines, not three. Only one is removed, so further blank lines at the end stay.
    // An empty resource gives an empty list.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return true;
}

QString ReadResourceText(const QString &resourceName)
{
    return ReadUTF8File(QStringLiteral(":/RCDATA/") + resourceName);
}

void CheckDiskSpace(qint64 minimumBytes, const QString &path)
{
    QFileInfo fi(path);
    // The storage query needs an existing path, so a file that may not be written yet is
    // represented by its folder.
    const QStorageInfo storage(fi.isDir() ? fi.absoluteFilePath() : fi.absolutePath());
    if (!storage.isValid())
        return;
    // Only a warning: the function returns nothing, and the caller goes on whether or not the
    // space suffices.
    if (storage.bytesAvailable() < minimumBytes)
        ShowMessageBox(res("Der freie Plattenspeicher ist sehr klein."), 0, 0);
}

// ---- Registry and shell ----

QString GetContentTypeOfFile(const QString &fileName)
{
    // Cut down to the bare name first, so dots in folder names play no part.
    const QString ext = splitExtension(QFileInfo(fileName).fileName()).second;
    const QString fallback = QStringLiteral("application/octet-stream");
    if (ext.size() < 2)
        return fallback;
    // The made-up name "x" plus extension keeps special whole file names from matching, and
    // MatchExtension decides without opening a file. An unknown extension yields the default type,
    // which leads to the fallback.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x") + ext, QMimeDatabase::MatchExtension);
    return (type.isValid() && !type.isDefault()) ? type.name() : fallback;
}

namespace {

// One argument of an Exec line: quoted where the desktop entry rules ask, "%" doubled, and the string
// escapes of the file applied on top.
QString execArgument(const QString &arg)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument needs quotes as well, or it would vanish from the line.
    bool quote = arg.isEmpty();
    for (const QChar c : arg)
        quote = quote || reserved.contains(c);
    QString out;
    for (const QChar c : arg) {
        // A single "%" starts a field code in an Exec line, so a literal one is written twice.
        if (c == u'%')
            out += QLatin1String("%%");
        else if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            out += u'\\' + QString(c);
        else if (c == u'\n' || c == u'\r')
            out += u' ';
        else
            out += c;
    }
    if (quote)
        out = u'"' + out + u'"';
    // Has to be the last step, as it covers the backslashes added above. The entry's string
    // escapes are undone before its quoting is read, so a "$" inside quotes ends up in the file
    // behind two backslashes.
    out.replace(u'\\', QLatin1String("\\\\"));
    return out;
}

} // namespace

QString AutostartFile(const QString &valueName)
{
    // An unset or empty variable means the folder .config in the user's home, as the XDG base
    // directory rules have it.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    QString name = MakeValidFileName(valueName).trimmed();
    name.replace(u' ', u'-');
    // The prefix prevents an empty name and a leading dot, which would make the entry a hidden
    // file.
    if (name.isEmpty() || name.startsWith(u'.'))
        name.prepend(QStringLiteral("tolvar"));
    return QDir::cleanPath(base + QStringLiteral("/autostart/") + name + QStringLiteral(".desktop"));
}

// command must be the path of one program: it is written as a single argument, so a path with
// spaces works, while options appended to it would be taken as part of the name.
bool SetAutostart(const QString &command, const QString &valueName, bool on)
{
    const QString file = AutostartFile(valueName);
    if (!on) {
        // Switching off what is not there counts as success.
        if (!QFileInfo::exists(file))
            return true;
        return QFile::remove(file);
    }
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false; // nowhere to write: nothing happens
    QString name = valueName;
    // The entry format is one key per line, so a line break in the name would start a new line
    // that is read as a key of its own.
    name.replace(u'\n', u' ').replace(u'\r', u' ');
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nTerminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(name, execArgument(command));
    return Platform::saveFileAtomically(file, text.toUtf8());
}

// Returns 42 on success and 2, 8 or 31 on failure, after telling the user in a box. The arguments
// and the working folder apply only when file is an executable; an address or a document goes to
// the desktop, which picks the program.
int StartProgram(const QString &file, const QStringList &arguments, const QString &workingFolder)
{
    const QUrl url(file);
    // A scheme of one letter is taken for a drive, as in "C:/x", and a file that exists is
    // preferred to an address of the same spelling.
    const bool isAddress = url.isValid() && url.scheme().size() > 1 && !QFileInfo::exists(file);
    bool started = false;
    int error = 2; // file not found
    if (isAddress) {
        const QString scheme = url.scheme().toLower();
        // Other schemes are not passed to the desktop; they end in the warning below with 31.
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")
            || scheme == QLatin1String("ftp") || scheme == QLatin1String("file"))
            started = QDesktopServices::openUrl(url);
        error = 31; // no program for it
    } else {
        const QFileInfo fi(file);
        // isFile() matters, because folders usually carry the executable bit too; they go to the
        // branch below and are opened by the desktop.
        if (fi.isFile() && fi.isExecutable()) {
            // A program: started directly with its argument list, never through a shell.
            started = QProcess::startDetached(fi.absoluteFilePath(), arguments,
                                              workingFolder.isEmpty() ? fi.absolutePath() : workingFolder);
            error = 8;
        } else if (fi.exists()) {
            started = QDesktopServices::openUrl(QUrl::fromLocalFile(fi.absoluteFilePath()));
            error = 31;
        }
    }
    if (started)
        return 42;
    NkDlg::Msg(res("Kann Programm %s nicht starten.").replace(QLatin1String("%s"), file), MsgDlgType::Warning, mbOK);
    return error;
}

int StartProgram(const QString &file, const QString &parameters, const QString &workingFolder, int showMode)
{
    Q_UNUSED(showMode);
    // splitCommand keeps text in double quotes together: -o "a b" becomes the two arguments -o and
    // a b. The list picks the overload above.
    return StartProgram(file, QProcess::splitCommand(parameters), workingFolder);
}

void PlaySoundFile(bool aliasFlag, const QString &file, const QString &alias)
{
    Q_UNUSED(alias);
    if (!aliasFlag && file.isEmpty())
        return;
    // With aliasFlag set, or when file is missing, no player is tried and the beep below is the
    // sound.
    if (!aliasFlag && QFileInfo(file).isFile()) {
        // The desktop's sound players take the file as one argument.
        for (const char *player : {"pw-play", "paplay", "aplay"}) {
            const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(player));
            // True means only that the player was started, not that it could play the file. If
            // starting fails, the next one in the list is tried.
            if (!exe.isEmpty() && QProcess::startDetached(exe, {QFileInfo(file).absoluteFilePath()}))
                return;
        }
    }
    // The beep needs a QApplication; in a program without a user interface nothing is heard.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

// Works on whole folders; a source that is a plain file gives false. The operation word may be in
// either case, and an unknown one gives false. Exceptions are turned into false as well, so
// callers need to look only at the result.
bool ShellFileOperation(const QString &operation, bool renameOnCollision, bool noConfirmation, const QString &target,
                        const QString &source, bool simpleProgress, bool silent)
{
    Q_UNUSED(simpleProgress);
    Q_UNUSED(silent);
    try {
        const QString src = QDir::cleanPath(source);
        if (source.isEmpty() || !QFileInfo(src).isDir())
            return false;
        const QString op = operation.toUpper();
        if (op == QLatin1String("DELETE")) {
            if (!noConfirmation
                && !confirm(QStringLiteral("Wollen Sie den Ordner \"%1\" in den Papierkorb verschieben?").arg(src)))
                return false;
            // Deleting means moving to the trash, so the target is not looked at and the folder
            // can be brought back from there.
            return QFile::moveToTrash(src);
        }
        if (target.isEmpty())
            return false;
        // RENAME takes target as the full new name. COPY and MOVE go into target when that folder
        // exists: "/a/b" to an existing "/c" lands in "/c/b".
        QString dest = op == QLatin1String("RENAME") ? QDir::cleanPath(target) : destinationOf(src, target);
        if (dest == src || Platform::isInsideFolder(dest, src))
            return false; // a folder never goes into itself
        if (QFileInfo::exists(dest)) {
            // A fresh name such as "b(1)" avoids the question and the merging. Otherwise RENAME
            // refuses an occupied name, while COPY and MOVE merge into it, after a question unless
            // noConfirmation is set.
            if (renameOnCollision)
                dest = UniqueFileName(dest);
            else if (op == QLatin1String("RENAME"))
                return false;
            else if (!noConfirmation
                     && !confirm(QStringLiteral("Der Ordner \"%1\" existiert bereits.\nWollen Sie die Dateien ersetzen?").arg(dest)))
                return false;
        }
        if (op == QLatin1String("COPY"))
            return copyTree(src, dest);
        if (op == QLatin1String("MOVE") || op == QLatin1String("RENAME")) {
            // The quick way, possible only while the destination is free. RENAME ends here when
            // that fails; MOVE goes on to copying.
            if (!QFileInfo::exists(dest) && QDir().rename(src, dest))
                return true;
            if (op == QLatin1String("RENAME"))
                return false;
            // Another file system or a folder to merge into: copy, then remove the original only when
            // everything arrived.
            if (!copyTree(src, dest))
                return false;
            return QDir(src).removeRecursively();
        }
        return false;
    } catch (...) {
        return false;
    }
}

bool DeleteFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    QString f = folder;
    // One trailing separator is dropped; the length test keeps the lone "/" from turning into an
    // empty path.
    if (f.size() > 1 && (f.endsWith(u'/') || f.endsWith(u'\\')))
        f.chop(1);
    // The third argument suppresses the question, so the folder goes to the trash without asking.
    return ShellFileOperation(QStringLiteral("DELETE"), false, true, QString(), f, false, true);
}

// Goes through the whole list even after a failure. The result is 0 when all succeeded and
// otherwise 1, whatever the number of failures. An empty list gives 0.
int ShellFileOperationList(const QStringList &files, const QString &target, int operation)
{
    int failures = 0;
    for (const QString &file : files) {
        const QFileInfo fi(file);
        // A link whose target is gone does not exist by the first test, yet it can still be moved
        // or deleted, so it is let through.
        if (!fi.exists() && !fi.isSymLink()) {
            ++failures;
            continue;
        }
        bool ok = false;
        switch (operation) {
        case 1: // move
        case 2: { // copy
            const QString dest = destinationOf(file, target);
            if (fi.isDir()) {
                // Gets target and not dest, because the called function works out the destination
                // itself; with an existing dest it would append the folder name a second time.
                ok = ShellFileOperation(operation == 1 ? QStringLiteral("MOVE") : QStringLiteral("COPY"), false, true,
                                        target, file, false, true);
            } else if (operation == 1) {
                QFile::remove(dest);
                // If renaming fails, the file is copied, and && removes the original only once the
                // copy has succeeded.
                ok = QFile::rename(file, dest) || (copyOver(file, dest) && QFile::remove(file));
            } else {
                ok = copyOver(file, dest);
            }
            break;
        }
        case 3:
            ok = QFile::moveToTrash(file);
            break;
        case 4:
            // target is the full new name here, and an existing one is refused, so this suits a
            // list of one file.
            ok = !QFileInfo::exists(target) && QFile::rename(file, target);
            break;
        default:
            break;
        }
        if (!ok)
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}

// ---- Windows and message boxes ----

void SetRedraw(QWidget *control, bool on)
{
    if (!control)
        return;
    // Calls belong in pairs: after false the control is not painted until a later call with true.
    control->setUpdatesEnabled(on);
    if (on)
        control->update();
}

int SumSystemMetrics(const QList<int> &indexes)
{
    // Without a QApplication there is neither style nor screen to ask.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return 0;
    const QStyle *style = QApplication::style();
    const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry() : QRect();
    int sum = 0;
    // An index without a case adds nothing, and one listed twice counts twice, so a width with two
    // borders can be asked for in one call.
    for (int index : indexes) {
        switch (index) {
        case 0: // screen width
            sum += screen.width();
            break;
        case 1: // screen height
            sum += screen.height();
            break;
        case 2: // vertical scroll bar width
        case 3: // horizontal scroll bar height
            sum += style->pixelMetric(QStyle::PM_ScrollBarExtent);
            break;
        case 4:  // caption
        case 51: // small caption
            sum += style->pixelMetric(QStyle::PM_TitleBarHeight);
            break;
        case 5: // border
        case 6:
            sum += 1;
            break;
        case 7: // fixed frame
        case 8:
        case 32: // sizing frame
        case 33:
            sum += style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
            break;
        case 15: // menu bar
            sum += style->pixelMetric(QStyle::PM_MenuBarItemSpacing) + QFontMetrics(QApplication::font()).height() + 6;
            break;
        case 45: // 3-D edge
        case 46:
            sum += style->pixelMetric(QStyle::PM_DefaultFrameWidth);
            break;
        default:
            break;
        }
    }
    return sum;
}

int ListViewHeaderHeight(QAbstractItemView *view)
{
    int h = 0;
    // A header not yet on screen has no settled height, so its size hint is used in that case.
    if (auto *tree = qobject_cast<QTreeView *>(view))
        h = tree->header()->isVisible() ? tree->header()->height() : tree->header()->sizeHint().height();
    else if (auto *table = qobject_cast<QTableView *>(view))
        h = table->horizontalHeader()->height();
    // Stands in for other kinds of view and for headers that report no height, so that callers get
    // a positive number.
    return h > 0 ? h : 24;
}

void BringWindowToFront(QWidget *window)
{
    if (window)
        window->raise();
}

void BringApplicationToFront()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // An active window is raised alone. When the program has none, its visible top-level windows
    // are raised one after another.
    if (QWidget *w = QApplication::activeWindow())
        w->raise();
    else
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->isWindow())
                top->raise();
}

// Both flag arguments are compared as whole values, not as bits, so icon and buttons must be
// passed apart: 48 and 4 give a warning with yes and no, answered by 6 or 7. An unknown icon value
// gives a box titled with the application name, and an unknown button value gives a single OK.
int ShowMessageBox(const QString &text, int iconFlags, int buttonFlags)
{
    QString title;
    MsgDlgType type = MsgDlgType::Custom;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (iconFlags) {
    case 16:
        title = res("Fehler");
        type = MsgDlgType::Error;
        icon = QMessageBox::Critical;
        break;
    case 32:
        title = res("Bestätigung");
        type = MsgDlgType::Confirmation;
        icon = QMessageBox::Question;
        break;
    case 48:
        title = res("Warnung");
        type = MsgDlgType::Warning;
        icon = QMessageBox::Warning;
        break;
    case 64:
        title = res("Information");
        type = MsgDlgType::Information;
        icon = QMessageBox::Information;
        break;
    default:
        title = QCoreApplication::applicationName();
        break;
    }
    struct B {
        int result;
        const char *caption;
        QMessageBox::ButtonRole role;
    };
    // The order of the entries matters: the last one supplies the result when there is no
    // QApplication and when the box closes without a match. For yes and no that is 7, with cancel
    // added it is 2.
    QList<B> buttons;
    MsgDlgButtons set = 0;
    switch (buttonFlags) {
    case 1:
        buttons = {{1, "OK", QMessageBox::AcceptRole}, {2, "Abbrechen", QMessageBox::RejectRole}};
        set = mbOK | mbCancel;
        break;
    case 2:
        buttons = {{3, "&Abbrechen", QMessageBox::RejectRole}, {4, "&Wiederholen", QMessageBox::AcceptRole},
                   {5, "&Ignorieren", QMessageBox::AcceptRole}};
        set = mbAbort | mbRetry | mbIgnore;
        break;
    case 3:
        buttons = {{6, "&Ja", QMessageBox::YesRole}, {7, "&Nein", QMessageBox::NoRole}, {2, "Abbrechen", QMessageBox::RejectRole}};
        set = mbYesNoCancel;
        break;
    case 4:
        buttons = {{6, "&Ja", QMessageBox::YesRole}, {7, "&Nein", QMessageBox::NoRole}};
        set = mbYesNo;
        break;
    case 5:
        buttons = {{4, "&Wiederholen", QMessageBox::AcceptRole}, {2, "Abbrechen", QMessageBox::RejectRole}};
        set = mbRetry | mbCancel;
        break;
    default:
        buttons = {{1, "OK", QMessageBox::AcceptRole}};
        set = mbOK;
        break;
    }
    DialogQuestion q;
    q.kind = DialogQuestion::Kind::PlainMessage;
    q.title = title;
    q.text = text;
    q.type = type;
    q.buttons = set;
    // Asked before a QApplication is looked for, so a test can answer without a window being
    // shown.
    if (const auto answer = NkDlg::askTestHook(q))
        return answer->result;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return buttons.constLast().result;
    QMessageBox box(icon, title, text, QMessageBox::NoButton, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ShowMessageBox"));
    // exec() gives no usable number for buttons added by text and role, so each button is
    // remembered together with its result.
    QList<QPair<QAbstractButton *, int>> map;
    for (const B &b : buttons)
        map << qMakePair(static_cast<QAbstractButton *>(box.addButton(QString::fromUtf8(b.caption), b.role)), b.result);
    box.exec();
    for (const auto &[button, result] : map)
        if (box.clickedButton() == button)
            return result;
    return buttons.constLast().result;
}

namespace {

// Downloads the address into a new file of the private temp folder; empty when that failed
// (no connection, an error status, or nothing written).
QString downloadToTemp(const QUrl &url, const QString &extension)
{
    const QString file = Platform::createTempFile(QStringLiteral("Tlv"), extension);
    if (file.isEmpty())
        return QString();
    QNetworkAccessManager manager;
    manager.setProxy(ConfiguredProxy());
    QNetworkRequest request(url);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Given in milliseconds: a transfer that stands still for a minute is aborted and then ends
    // the loop as an error.
    request.setTransferTimeout(60000);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Waits in a nested event loop, so other events of the program are handled meanwhile and the
    // caller's state may change before this returns.
    if (!reply->isFinished())
        Platform::execNested(loop);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    // A reply without an HTTP status reads as 0 and is accepted when it reports no error.
    const bool ok = reply->error() == QNetworkReply::NoError && (status == 0 || (status >= 200 && status < 300));
    reply->deleteLater();
    QFile out(file);
    // The tests run in order: out is opened only after a good reply and written only when open. A
    // short write counts as failure, and the file is removed so that no partial picture stays
    // behind.
    if (!ok || !out.open(QIODevice::WriteOnly) || out.write(body) != body.size()) {
        QFile::remove(file);
        return QString();
    }
    return file;
}

} // namespace

bool SaveImageFromUrl(const QString &address, const QString &initialFolder)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    // "/img/a.png" gives "a.png", from which come the extension and the name proposed in the
    // dialog. The query part of an address is not in path().
    const QString lastSegment = url.path().section(u'/', -1);
    const QString ext = splitExtension(lastSegment).second; // with its dot
    QString local;
    QString downloaded;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        downloaded = downloadToTemp(url, ext);
        local = downloaded;
    } else if (scheme == QLatin1String("file")) {
        // Only the program's own pictures (written to the private temp folder) are local addresses.
        const QString path = url.toLocalFile();
        if (Platform::isInsideFolder(path, Platform::privateTempFolder()))
            local = path;
    }
    if (local.isEmpty() || !QFileInfo(local).isFile()) {
        ShowMessageBox(res("Kann Bild nicht finden"), 0, 0);
        return false;
    }
    // Removes the download on every return below, including a cancelled dialog. For a file address
    // downloaded is empty, so the program's own picture stays.
    struct Cleanup {
        QString file;
        ~Cleanup()
        {
            if (!file.isEmpty())
                QFile::remove(file);
        }
    } cleanup{downloaded};

    const QString baseName = splitExtension(lastSegment).first;
    // An address that ends in a slash has no name to propose, so nothing is saved.
    if (baseName.isEmpty())
        return false;
    TMySaveDialog dialog(QApplication::activeWindow());
    // The suffix is set without its dot, which mid(1) cuts off.
    dialog.setDefaultSuffix(ext.mid(1));
    dialog.setOverwritePrompt(true);
    dialog.setDirectory(initialFolder.isEmpty() ? Platform::documentsFolder() : initialFolder);
    dialog.selectFile(baseName);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QString chosen = dialog.fileName();
    if (chosen.isEmpty())
        return false;
    // A name typed without a suffix gets the one from the address: "photo" becomes "photo.png".
    if (QFileInfo(chosen).suffix().isEmpty() && !ext.isEmpty())
        chosen += ext;
    if (!copyOver(local, chosen)) {
        ShowMessageBox(res("Kann Datei %s nicht speichern").replace(QLatin1String("%s"), chosen), 0, 0);
        return false;
    }
    return true;
}
