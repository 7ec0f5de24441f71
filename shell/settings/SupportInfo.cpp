/*
 * Collects file locations and system facts as caption and value rows, and builds support mails
 * from them. The caller passes the rows back in: BuildSupportMail turns them into text lines and
 * adds filtered copies of the ini files, while BuildSupportRequest takes finished lines and
 * attaches nothing. The filter drops a line for its key name or for a password found in its value.
 * Those passwords come from the accounts and settings held in memory at that moment, so these must
 * be loaded before the copies are made.
 */
#include "shell/settings/SupportInfo.h"

#include "calendar/CalDM.h"
#include "contacts/AddrDataBase.h"
#include "core/SystemTools.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "platform/Folders.h"
#include "platform/SaveFile.h"
#include "transport/SharpLibrary.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QSysInfo>

namespace {

// The filter holds a whole file in memory, so a larger file is left out altogether rather than
// cut; one of exactly 4194304 bytes still goes.
constexpr qint64 kMaxAttachedIni = 4 * 1024 * 1024;

// Gathers the passwords in memory for the value check in SanitisedIniText.
QStringList knownSecrets()
{
    QStringList secrets;
    // Empty strings must stay out: every value contains the empty string, so one such entry would
    // remove each key line that has a value. Accounts that share a password add it once.
    auto add = [&secrets](const QString &s) {
        if (!s.isEmpty() && !secrets.contains(s))
            secrets << s;
    };
    for (const TKonto &k : Konten) {
        add(k.Password);
        add(k.AuthPassword);
        add(k.SessionPassword);
    }
    add(ProxyPassword);
    add(MasterPassword);
    return secrets;
}

// Looks for the words anywhere in the key, in any case, so "ProxyPassword" matches through "pass".
// A harmless key such as "Bypass" matches too, which costs only a line in the copy.
bool secretKey(const QByteArray &key)
{
    const QByteArray k = key.trimmed().toLower();
    for (const char *word : {"pass", "pwd", "secret", "token", "kennwort"})
        if (k.contains(word))
            return true;
    return false;
}

} // namespace

QString SupportAddress()
{
    return QStringLiteral("support@tolvar.de");
}

QString MakerHomepage()
{
    return QStringLiteral("https://www.tolvar.de");
}

QString ProgramTitle()
{
    return QStringLiteral("Tolvar");
}

// The mail folder is joined directly to the file patterns, so it has to end in a slash; the
// archive and calendar folders get theirs here.
QList<TInfoRow> InfoFolderRows()
{
    const QString mail = GetMailRootFolder();
    QString archive = States.ArchiveDir;
    if (archive.isEmpty()) // shown as it would be set, without setting it
        archive = GetDataFolderFile(QStringLiteral("Folder Archive"));
    // An empty folder stays empty, since a slash added to it would make the row point at the root
    // of the file system.
    if (!archive.isEmpty() && !archive.endsWith(QLatin1Char('/')))
        archive += QLatin1Char('/');
    QString calendar = GetCalendarFile(QString(), false);
    if (!calendar.isEmpty() && !calendar.endsWith(QLatin1Char('/')))
        calendar += QLatin1Char('/');
    return {
        {QStringLiteral("Hauptoptionen"), GetMainIniName()},
        {QStringLiteral("Benutzer"), GetUsersFileName()},
        {QStringLiteral("Junkliste"), GetSharedFileName(QStringLiteral("JunkList.txt"), false)},
        {QStringLiteral("Whiteliste"), GetSharedFileName(QStringLiteral("WhiteList.txt"), false)},
        {QStringLiteral("Nachrichten"), mail + QStringLiteral("*.ms1")},
        {QStringLiteral("Nachrichten Index"), mail + QStringLiteral("*.idx")},
        {QStringLiteral("Konten"), GetKontenFileName()},
        {QStringLiteral("Adressbuch"), GetAddressBookOldFile()},
        {QStringLiteral("Globales Adressbuch"), GetGlobalAddressBookOldFile()},
        {QStringLiteral("Signaturen"), mail + QStringLiteral("Signature.(Accountname).eml")},
        {QStringLiteral("Textbausteine"), GetTextBlocksFile()},
        {QStringLiteral("Filterregeln"), mail + QStringLiteral("Rules.da1")},
        {QStringLiteral("Optionen"), mail + QStringLiteral("Options9.ini")},
        {QStringLiteral("Mailordner"), GetFolderTreeFile(false)},
        {QStringLiteral("Adressenhistorie"), GetHistoryFile()},
        {QStringLiteral("Kalenderhistorie"), GetCalendarHistoryFile()},
        {QStringLiteral("Kalender & Aufgaben"), calendar + QStringLiteral("*.xml")},
        {QStringLiteral("Backup"), mail + QStringLiteral("Tolvar Backup*.zip")},
        {QStringLiteral("Temporärer Empfang"), mail + QStringLiteral("temp/*.txt")},
        {QStringLiteral("Ordnerarchiv"), archive + QStringLiteral("*.txt")},
    };
}

// The row with neither caption nor value is a gap for display, and SupportMailLines leaves it out.
// Rows with a caption but no value do reach the mail.
QList<TInfoRow> InfoSystemRows()
{
    const QString program = QCoreApplication::applicationFilePath();
    return {
        {QStringLiteral("Programmordner"), GetProgramFolder()},
        {QStringLiteral("Datenordner"), GetDataFolderFile(QString())},
        {QStringLiteral("Dokumente"), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)},
        {QStringLiteral("Benutzerordner"), QDir::homePath()},
        {QStringLiteral("TempDir"), QDir::tempPath()},
        {QStringLiteral("OperatingSystem"), QSysInfo::prettyProductName() + QStringLiteral(" (")
                                                + QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion()
                                                + QLatin1Char(')')},
        {QString(), QString()},
        {QStringLiteral("Computername"), QSysInfo::machineHostName()},
        {QStringLiteral("FileDescription"), QStringLiteral("Tolvar Mailprogramm")},
        {QStringLiteral("InternalName"), QStringLiteral("tolvar")},
        {QStringLiteral("LegalCopyright"), QString()},
        {QStringLiteral("Legaltrademark"), QString()},
        {QStringLiteral("Originalfilename"), QFileInfo(program).fileName()},
        {QStringLiteral("Productname"), ProgramTitle()},
        {QStringLiteral("ProductVersion"), ProgramVersion},
        {QStringLiteral("Qt"), QString::fromLatin1(qVersion())},
    };
}

QStringList InfoCredits()
{
    return {QStringLiteral("Qt 6"), QStringLiteral("GMime 3"), QStringLiteral("OpenSSL 3"), QStringLiteral("nettle"),
            QStringLiteral("pugixml"), QStringLiteral("libzip"), QStringLiteral("libical"), QStringLiteral("Hunspell"),
            QStringLiteral("c-ares"), QStringLiteral("libytnef")};
}

// Puts the system rows first, then the library version, then the folder rows, with an empty line
// after each of the two blocks. Only the system rows are tested for an empty caption.
QStringList SupportMailLines(const QList<TInfoRow> &systemRows, const QList<TInfoRow> &folderRows)
{
    QStringList lines;
    lines << QStringLiteral("----> System/Exe-Info:");
    for (const TInfoRow &row : systemRows)
        if (!row.first.isEmpty())
            lines << row.first + QStringLiteral(" : ") + row.second;
    // The sending library's own version on this system (the line keeps its name for the readers of
    // support mails); empty without the library.
    lines << QStringLiteral("cSharp-Netversions: ") + GetNetVersions();
    lines << QString();
    for (const TInfoRow &row : folderRows)
        lines << row.first + QStringLiteral(" : ") + row.second;
    lines << QString();
    return lines;
}

// Works on bytes, line by line, and copies kept lines unchanged, including a CR at their end.
// "Host=a", "Password=x", "Port=1" comes out as "Host=a", "Port=1".
QByteArray SanitisedIniText(const QByteArray &text, const QStringList &secrets)
{
    QByteArray out;
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const int eq = line.indexOf('=');
        const QByteArray trimmed = line.trimmed();
        // Only lines with a key before the "=" are tested; section headers and lines starting with
        // ";" are copied as they are.
        if (eq > 0 && !trimmed.startsWith('[') && !trimmed.startsWith(';')) {
            const QByteArray value = line.mid(eq + 1).trimmed();
            bool secret = secretKey(line.left(eq));
            // A value is dropped when it contains a secret, not only when it equals one: the
            // secret "80" also removes "Port=8080". Both encodings are tried because the same
            // password has different bytes in each, for example "ü" as C3 BC in UTF-8 and FC in
            // Latin-1.
            for (const QString &s : secrets)
                secret = secret || (!value.isEmpty() && (value.contains(s.toUtf8()) || value.contains(s.toLatin1())));
            if (secret)
                continue; // the whole line goes: neither its value nor a hint of it is sent
        }
        out += line;
        // The split gives one piece more than there are line feeds, so the last piece gets none.
        // Text that ends in a line feed has an empty last piece and keeps its ending.
        if (i + 1 < lines.size())
            out += '\n';
    }
    return out;
}

// Writes the copies under the base names of the originals and leaves the originals untouched.
QStringList SanitisedSupportAttachments(const QString &folder)
{
    QStringList copies;
    const QStringList secrets = knownSecrets();
    const QString mail = GetMailRootFolder();
    const QStringList files = {GetMainIniName(), mail + QStringLiteral("Options9.ini"),
                               mail + QStringLiteral("FormSize9.ini")};
    QDir().mkpath(folder);
    for (const QString &file : files) {
        QFile in(file);
        // A file that is missing, too large or unreadable is passed over, and the others are still
        // copied.
        if (!in.exists() || in.size() > kMaxAttachedIni || !in.open(QIODevice::ReadOnly))
            continue;
        const QString target = QDir(folder).filePath(QFileInfo(file).fileName());
        // The copy is readable and writable for its owner only, and its path is returned only when
        // the write succeeded, so the mail gets no attachment that failed to be written.
        if (Platform::saveFileAtomically(target, SanitisedIniText(in.readAll(), secrets),
                                         QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            copies << target;
    }
    return copies;
}

// Building the mail already writes the attachment copies to disk. The folder is created when
// needed, and nothing here removes the copies afterwards.
TSupportMail BuildSupportMail(const QString &attachmentFolder, const QList<TInfoRow> &systemRows,
                              const QList<TInfoRow> &folderRows)
{
    TSupportMail mail;
    mail.to = SupportAddress();
    // The German locale is named explicitly, so the time stamp does not follow the user's own
    // locale.
    mail.subject = ProgramTitle() + QStringLiteral(" System-Info ")
                   + QLocale(QLocale::German).toString(QDateTime::currentDateTime(), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    mail.lines = SupportMailLines(systemRows, folderRows);
    mail.attachments = SanitisedSupportAttachments(attachmentFolder);
    return mail;
}

// The lines go into the mail exactly as given; the attachment list stays empty, so no folder is
// needed.
TSupportMail BuildSupportRequest(const QStringList &lines)
{
    TSupportMail mail;
    mail.to = SupportAddress();
    mail.subject = ProgramTitle() + QStringLiteral(" Anfrage ")
                   + QLocale(QLocale::German).toString(QDateTime::currentDateTime(), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    mail.lines = lines;
    return mail;
}
