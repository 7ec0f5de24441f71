/*
 * Finds the main settings file and carries the user, mail folder, proxy and symbol settings
 * between ini files and process-wide variables. The program folder leads to the ini name, and the
 * ini's folder leads to the shared files; both results are cached under one mutex until
 * ResetMainIniCache. ReadUserSettings fills the variables from which GetMailRootFolder builds the
 * mail path, and WriteUserSettings stores them again. Settings have to be read before they are
 * written, since a write puts out every user variable at once.
 */
#include "core/UnitMainIni.h"

#include "core/ServiceHook.h"
#include "core/SystemTools.h"
#include "core/Translation.h"
#include "core/ProtectedText.h"

#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

// Bound to heap objects that are not deleted, so late code can still use them while static objects
// are destroyed. The two starting texts also serve ReadUserSettings as defaults when the ini names
// no user or folder.
QString &CurrentUser = *new QString(QStringLiteral("Hauptbenutzer"));
QString &UserFolderName = *new QString(QStringLiteral("Mails"));
QString &UserBaseFolder = *new QString;
Platform::IniFile *OptionsIni = nullptr;

// The starting values from here to SymbolCaption repeat the defaults given in ReadUserSettings and
// ReadSymbolSettings; change both places together.
bool DefaultClient = true;
bool NoClientQuestion = false;
qint32 UpdateTicks = 50;
qint32 SymbolSize = 24;
bool SymbolCaption = false;
QString ProxyServer;
// Kept as typed text; ConfiguredProxy checks that it is a usable number.
QString ProxyPort;
QString ProxyUsername;
QString ProxyPassword;

namespace {

#define kUsers QStringLiteral("Benutzer")
#define kUserFiles QStringLiteral("Benutzer Dateien")

// Immortal: called while static objects are destroyed (the logs' last flush).
QMutex &g_cacheMutex = *new QMutex;
QString &g_programFolder = *new QString; // set for tests
QString &g_mainIniName = *new QString;
QString &g_sharedFolder = *new QString;

// An empty folder stays empty: a slash added to it would turn "not set" into the root folder.
QString withSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// True when the folder lies below the program files folder (the program folder stands in for it when
// the system has none).
bool isBelowProgramFiles(const QString &folder)
{
    QString programFiles = GetProgramFilesFolder();
    if (programFiles.isEmpty())
        programFiles = GetProgramFolder();
    return folder.toLower().contains(programFiles.toLower());
}

} // namespace

void SetProgramFolder(const QString &folder)
{
    // Names already cached keep pointing at the earlier folder, so ResetMainIniCache has to follow
    // if they were asked for before. An empty folder removes the override.
    QMutexLocker lock(&g_cacheMutex);
    g_programFolder = withSlash(folder);
}

void ResetMainIniCache()
{
    QMutexLocker lock(&g_cacheMutex);
    g_mainIniName.clear();
    g_sharedFolder.clear();
}

QString GetProgramFolder()
{
    {
        QMutexLocker lock(&g_cacheMutex);
        if (!g_programFolder.isEmpty())
            return g_programFolder;
    }
    return withSlash(Platform::programFolder());
}

QString GetProgramFilesFolder()
{
    // Always empty here, so isBelowProgramFiles falls back to the program folder.
    // IsUnderProgramFiles then compares that folder with itself and is true, which leaves
    // IsVistaOrLater to decide in GetDataFolderFile.
    return QString();
}

bool IsUnderProgramFiles()
{
    return isBelowProgramFiles(GetProgramFolder());
}

// The path ends in a slash, also after the sub folder, so callers append file names directly. It
// is returned whether or not the folder could be made.
QString GetDataFolder(const QString &subFolder, bool create)
{
    QString folder = withSlash(Platform::commonDataFolder());
    if (folder.isEmpty())
        folder = GetProgramFolder();
    if (!subFolder.isEmpty())
        folder += withSlash(subFolder);
    if (create)
        Platform::makePrivateFolder(folder);
    return folder;
}

QString GetDataFolderFile(const QString &path)
{
    // Only the file name survives the redirection: with a common data folder "/data",
    // "/opt/app/brisel.ini" becomes "/data/Tolvar/brisel.ini". An empty path asks for the folder
    // itself. Without redirection the path comes back unchanged, an empty one included.
    if (IsVistaOrLater() && IsUnderProgramFiles()) {
        const QString folder = GetDataFolder(QStringLiteral("Tolvar"), true);
        if (path.isEmpty())
            return folder;
        return folder + QFileInfo(path).fileName();
    }
    return path;
}

QString GetMainIniName()
{
    {
        QMutexLocker lock(&g_cacheMutex);
        if (!g_mainIniName.isEmpty())
            return g_mainIniName;
    }
    // Worked out with the mutex released, because GetProgramFolder locks the same non-recursive
    // mutex and would deadlock. An ini beside the program wins over the data folder, and the
    // choice holds until the cache is reset.
    QString name = GetProgramFolder() + QStringLiteral("brisel.ini");
    if (!QFileInfo::exists(name))
        name = GetDataFolderFile(name);
    QMutexLocker lock(&g_cacheMutex);
    g_mainIniName = name;
    return name;
}

QString GetSharedFileName(const QString &fileName, bool copy)
{
    QString folder;
    {
        QMutexLocker lock(&g_cacheMutex);
        folder = g_sharedFolder;
    }
    if (folder.isEmpty()) {
        // GetMainIniName takes the mutex itself, so the lock for storing the result may only begin
        // after it returns.
        folder = withSlash(QFileInfo(GetMainIniName()).absolutePath());
        QMutexLocker lock(&g_cacheMutex);
        g_sharedFolder = folder;
    }
    // A file that an older installation kept beside the program is copied once into the data folder.
    // Checked for every file asked with the copy flag, not only the first of the run, so that none of
    // the shared files is left behind.
    if (copy && IsVistaOrLater() && !isBelowProgramFiles(folder)) {
        const QString old = GetProgramFolder() + fileName;
        const QString target = GetDataFolder(QStringLiteral("Tolvar"), true) + fileName;
        // An existing target is left alone, so data changed since the first copy is not replaced
        // by the old file.
        if (QFileInfo(old).isFile() && !QFileInfo::exists(target))
            QFile::copy(old, target);
    }
    return folder + fileName;
}

QString GetUsersFileName()
{
    return GetSharedFileName(QStringLiteral("benutzer.usr"), true);
}

// Makes one path component of the name: "a/b" becomes "a_b", ".." becomes "__", "a..b" stays, and
// an empty name becomes "Mails".
QString SafeUserFolderName(const QString &name)
{
    QString safe = name;
    for (QChar &ch : safe) {
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch.unicode() < 0x20)
            ch = QLatin1Char('_');
    }
    if (safe.isEmpty())
        return QStringLiteral("Mails");
    // Equal counts mean the name is nothing but dots; "." or ".." would otherwise lead to the base
    // folder or its parent.
    if (safe.count(QLatin1Char('.')) == safe.size())
        safe.fill(QLatin1Char('_'));
    return safe;
}

QString GetMailRootFolder()
{
    QString base = UserBaseFolder.isEmpty() ? GetProgramFolder() : withSlash(UserBaseFolder);
    const QString root = base + SafeUserFolderName(UserFolderName);
    if (!Platform::makePrivateFolder(root)) {
        // Translated comes first because the catalogue is looked up by the text with its
        // backslash-n pairs; ResText then makes the line breaks.
        Services().fatalStop(ResText(Translated(
            "Kann Verzeichnis der Mails nicht finden.\\nPrüfen Sie den Abschnitt [Benutzer Dateien] in der "
            "brisel.ini.\\nProgramm wird beendet.")));
        // Reached when fatalStop returns; callers take the empty path as "no mail folder".
        return QString();
    }
    return QFileInfo(root).isDir() ? root + QLatin1Char('/') : QString();
}

QString GetMailFilePath(const QString &fileName)
{
    const QString root = GetMailRootFolder();
    return root.isEmpty() ? fileName : root + fileName;
}

QString ReadUserFolder(const QString &userName)
{
    Platform::IniFile ini(GetMainIniName());
    const QString folder = ini.readString(kUserFiles, userName, GetProgramFolder());
    // The default above covers a missing entry, this check an entry with an empty value.
    return folder.isEmpty() ? GetProgramFolder() : folder;
}

namespace {

// The program folder is what a missing entry means: it is not written, and an entry of an earlier place
// goes, or the data moved back beside the program would be looked for at the old place.
void writeUserFolderEntry(Platform::IniFile &ini, const QString &userName, const QString &baseFolder)
{
    // Compared as exact text, so the program folder is recognised only in the form
    // GetProgramFolder gives, with its closing slash.
    if (baseFolder != GetProgramFolder())
        ini.writeString(kUserFiles, userName, baseFolder);
    else if (ini.valueExists(kUserFiles, userName))
        ini.deleteKey(kUserFiles, userName);
}

} // namespace

void WriteUserFolder(const QString &userName, const QString &baseFolder)
{
    Platform::IniFile ini(GetMainIniName());
    writeUserFolderEntry(ini, userName, baseFolder);
}

void DeleteUserFolder(const QString &userName)
{
    Platform::IniFile ini(GetMainIniName());
    ini.deleteKey(kUserFiles, userName);
}

namespace {

struct UserFolders
{
    // The base is held as read: it may be empty, meaning the program folder, or lack its closing
    // slash.
    QString user, folder, base;
    bool moved = false; // the base became the data folder: the program folder holds no mail folder
};

// The user, the mail folder's name and its base folder as the settings file gives them.
UserFolders readUserFolders(const Platform::IniFile &ini, const QString &userDefault, const QString &folderDefault)
{
    // Writes nothing to the ini and sets no variables; a changed base is only reported through
    // moved. That lets ProbableMailRoot share the lookup with ReadUserSettings.
    UserFolders f;
    f.user = ini.readString(kUsers, QStringLiteral("Name"), userDefault);
    if (f.user.isEmpty())
        f.user = QStringLiteral("Benutzer");
    f.folder = ini.readString(kUsers, QStringLiteral("Ordner"), folderDefault);
    if (f.folder.isEmpty())
        f.folder = QStringLiteral("Mails");
    // Bases are stored under the user's name, so the user must be settled first.
    f.base = ini.readString(kUserFiles, f.user, GetProgramFolder());
    const QString base = f.base.isEmpty() ? GetProgramFolder() : withSlash(f.base);
    if (!QFileInfo(base + SafeUserFolderName(f.folder)).isDir()) {
        // A program folder that is not ours to write: the mail folder goes into the data folder.
        const QString dataFolder = GetDataFolderFile(QString());
        if (dataFolder != f.base) {
            f.base = dataFolder;
            f.moved = true;
        }
    }
    return f;
}

} // namespace

void ReadUserSettings()
{
    Platform::IniFile ini(GetMainIniName());
    // The values in force are the defaults, so a missing entry keeps the current user and folder.
    const UserFolders f = readUserFolders(ini, CurrentUser, UserFolderName);
    CurrentUser = f.user;
    UserFolderName = f.folder;
    UserBaseFolder = f.base;
    // Stored at once, so the next lookup for this user starts from the new base.
    if (f.moved)
        ini.writeString(kUserFiles, CurrentUser, UserBaseFolder);

    DefaultClient = ini.readBool(QStringLiteral("Client"), QStringLiteral("Default Client"), true);
    NoClientQuestion = ini.readBool(QStringLiteral("Client"), QStringLiteral("No Client Question"), false);
    UpdateTicks = ini.readInteger(QStringLiteral("Update"), QStringLiteral("Update Ticks"), 50);
    if (UserBaseFolder.isEmpty())
        UserBaseFolder = GetProgramFolder();
}

QString ProbableMailRoot(const QString &userDefault, const QString &folderDefault, QString *user)
{
    // Answers without touching the variables or creating the mail folder. The user is filled in
    // even when the result is empty.
    const UserFolders f = readUserFolders(Platform::IniFile(GetMainIniName(), 1 << 20), userDefault, folderDefault);
    if (user)
        *user = f.user;
    const QString root = (f.base.isEmpty() ? GetProgramFolder() : withSlash(f.base)) + SafeUserFolderName(f.folder);
    return QFileInfo(root).isDir() ? root + QLatin1Char('/') : QString();
}

void WriteUserSettings()
{
    Platform::IniFile ini(GetMainIniName());
    ini.writeString(kUsers, QStringLiteral("Name"), CurrentUser);
    ini.writeString(kUsers, QStringLiteral("Ordner"), UserFolderName);
    writeUserFolderEntry(ini, CurrentUser, UserBaseFolder);
    ini.writeBool(QStringLiteral("Client"), QStringLiteral("Default Client"), DefaultClient);
    ini.writeBool(QStringLiteral("Client"), QStringLiteral("No Client Question"), NoClientQuestion);
    ini.writeInteger(QStringLiteral("Update"), QStringLiteral("Update Ticks"), UpdateTicks);
}

void ReadProxySettings(const QString &iniFile)
{
    Platform::IniFile ini(iniFile);
    const QString section = QStringLiteral("Proxy");
    ProxyServer = ini.readString(section, QStringLiteral("ProxyServer"));
    ProxyPort = ini.readString(section, QStringLiteral("ProxyPort"));
    ProxyUsername = ini.readString(section, QStringLiteral("ProxyUsername"));
    // Undoes the ProtectUserText of WriteProxySettings; the variable holds the plain password, the
    // file the protected form.
    ProxyPassword = UnprotectUserText(ini.readString(section, QStringLiteral("ProxyPassword")));
}

QNetworkProxy ConfiguredProxy()
{
    bool ok = false;
    const int port = ProxyPort.toInt(&ok);
    // Port "8080" with a server gives an HTTP proxy; an empty server, or port "", "0" or "70000",
    // leaves the choice to Qt's default proxy. The upper limit also keeps the quint16 conversion
    // below from wrapping.
    if (ProxyServer.trimmed().isEmpty() || !ok || port < 1 || port > 65535)
        return QNetworkProxy(QNetworkProxy::DefaultProxy);
    return QNetworkProxy(QNetworkProxy::HttpProxy, ProxyServer.trimmed(), quint16(port), ProxyUsername, ProxyPassword);
}

void WriteProxySettings(const QString &iniFile)
{
    Platform::IniFile ini(iniFile);
    const QString section = QStringLiteral("Proxy");
    ini.writeString(section, QStringLiteral("ProxyServer"), ProxyServer);
    ini.writeString(section, QStringLiteral("ProxyPort"), ProxyPort);
    ini.writeString(section, QStringLiteral("ProxyUsername"), ProxyUsername);
    ini.writeString(section, QStringLiteral("ProxyPassword"), ProtectUserText(ProxyPassword));
}

void ReadSymbolSettings(const QString &iniFile)
{
    // Without the file the current values stay; with it, a missing key resets its value to the
    // default.
    if (!QFileInfo::exists(iniFile))
        return;
    Platform::IniFile ini(iniFile);
    SymbolSize = ini.readInteger(QStringLiteral("Symbol"), QStringLiteral("SymbolIndex"), 24);
    SymbolCaption = ini.readBool(QStringLiteral("Symbol"), QStringLiteral("SymbolCaption"), false);
}

void WriteSymbolSettings(const QString &iniFile)
{
    Platform::IniFile ini(iniFile);
    ini.writeInteger(QStringLiteral("Symbol"), QStringLiteral("SymbolIndex"), SymbolSize);
    ini.writeBool(QStringLiteral("Symbol"), QStringLiteral("SymbolCaption"), SymbolCaption);
}

bool CheckUserParam()
{
    return CheckUserParam(QCoreApplication::arguments());
}

// True when a name followed "-u", even one not found in the users file, or when a user was matched
// and switched to.
bool CheckUserParam(const QStringList &arguments)
{
    bool hasSwitch = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString arg = arguments.at(i).toLower();
        if (arg == QLatin1String("-u") || arg == QLatin1String("/u"))
            hasSwitch = true;
    }
    if (!hasSwitch)
        return false;

    bool result = false;
    QString candidate = QStringLiteral("Hauptbenutzer");
    // Loads the client and update settings too; otherwise WriteUserSettings below would overwrite
    // the stored ones with the starting values.
    ReadUserSettings();
    // Stops one short of the end so that a following argument exists. A closing "-u" has no name
    // and leaves "Hauptbenutzer" as the candidate.
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i).toLower() == QLatin1String("-u")) {
            candidate = arguments.at(i + 1);
            result = true;
            break;
        }
    }
    if (candidate.isEmpty())
        return result;

    const QString usersFile = GetUsersFileName();
    if (!QFileInfo::exists(usersFile))
        return result;
    for (const QStringList &record : ReadUsersFileRecords(usersFile)) {
        // Field 2 is the user name and field 3 the mail folder's name; shorter records are
        // skipped. Case is ignored, but the file's spelling is taken over.
        if (record.size() < 4 || record.at(2).compare(candidate, Qt::CaseInsensitive) != 0)
            continue;
        CurrentUser = record.at(2);
        UserFolderName = record.at(3);
        // Must precede the write, or the previous user's base would be stored under the new name.
        UserBaseFolder = ReadUserFolder(CurrentUser);
        WriteUserSettings();
        // Read back so that the new user's mail folder is checked and the base moved to the data
        // folder if it is missing.
        ReadUserSettings();
        return true;
    }
    return result;
}
