/*
 * Works out from the desktop's own association files which installed program would open a file, a
 * type or an address, finds that program's display name, and hands files to the system's opener. A
 * file is turned into a list of MIME types and an address into a scheme type, and both then go
 * through the same type lookup, which yields a desktop id that the name lookup accepts. Folders
 * come from the XDG variables with the user's own first, and that order matters because the first
 * hit wins. Nothing is kept between calls, so a lookup reads the disk again. Opening a file does
 * not consult the lookup.
 */
#include "platform/DesktopApps.h"

#include "platform/SmallFile.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Desktop files and association lists are small; a larger one is not read.
constexpr qint64 kMaxEntryFile = 256 * 1024;

QStringList envFolders(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    QStringList out;
    // The fallback replaces only an unset or empty variable. Relative entries are dropped, so a
    // variable holding nothing else gives an empty list, not the fallback.
    for (const QString &f : (value.isEmpty() ? fallback : value).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(f))
            out << QDir::cleanPath(f);
    return out;
}

QStringList dataFolders()
{
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        home = QDir::homePath() + QStringLiteral("/.local/share");
    // The user's folder must stay in front: desktopFiles keeps the first file it meets for an id,
    // which lets a user's copy override the system's.
    return QStringList{home} + envFolders("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
}

QStringList configFolders()
{
    QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        home = QDir::homePath() + QStringLiteral("/.config");
    return QStringList{home} + envFolders("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
}

QStringList readLines(const QString &path)
{
    QByteArray bytes;
    // A failed read gives no lines, so callers see such a file as one without entries and need no
    // error path.
    if (!Platform::readSmallFile(path, kMaxEntryFile, bytes))
        return {};
    return QString::fromUtf8(bytes).split(QLatin1Char('\n'));
}

// The value lists of a group of an ini-style file ("key=a;b;").
QHash<QString, QStringList> groupOf(const QString &path, const QString &group)
{
    QHash<QString, QStringList> out;
    bool in = false;
    for (QString line : readLines(path)) {
        line = line.trimmed();
        // A header switches collecting on or off until the next header, so a group that occurs
        // twice is merged.
        if (line.startsWith(QLatin1Char('['))) {
            in = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!in || eq <= 0 || line.startsWith(QLatin1Char('#')))
            continue;
        // "text/plain=a.desktop;b.desktop;" gives the key "text/plain" with two ids, the empty
        // part after the last ";" being skipped. A repeated key appends to its list instead of
        // replacing it.
        out[line.left(eq).trimmed()] += line.mid(eq + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return out;
}

// Whether the system's opener finds a terminal for a program that runs in one ($TERMINAL, else the
// distribution's x-terminal-emulator).
bool terminalAvailable()
{
    const QString named = qEnvironmentVariable("TERMINAL").trimmed();
    // Only the first word counts, as the variable may carry arguments: "xterm -e" is looked up as
    // "xterm".
    const QString program = named.isEmpty() ? QStringLiteral("x-terminal-emulator") : named.section(QLatin1Char(' '), 0, 0);
    return QDir::isAbsolutePath(program) ? QFileInfo(program).isExecutable() : !QStandardPaths::findExecutable(program).isEmpty();
}

struct DesktopEntry
{
    // Filled in even for an entry that is not usable, so test usable before trusting a match here.
    QStringList mimeTypes;
    bool usable = false;
};

DesktopEntry readEntry(const QString &path)
{
    DesktopEntry e;
    const QHash<QString, QStringList> g = groupOf(path, QStringLiteral("Desktop Entry"));
    // groupOf has split every value at ";", so a single-valued key such as Exec is joined together
    // again here. A missing key reads as empty, which makes an unreadable file fail the Type test
    // below.
    const auto value = [&g](const char *key) { return g.value(QString::fromLatin1(key)).join(QLatin1Char(';')).trimmed(); };
    e.usable = value("Type") == QLatin1String("Application") && value("Hidden") != QLatin1String("true")
        && !value("Exec").isEmpty();
    // A program that is not installed opens nothing (the entry's own test, "TryExec").
    const QString tryExec = value("TryExec");
    if (e.usable && !tryExec.isEmpty())
        e.usable = QDir::isAbsolutePath(tryExec) ? QFileInfo(tryExec).isExecutable()
                                                 : !QStandardPaths::findExecutable(tryExec).isEmpty();
    // A terminal program needs a terminal: without one the system's opener fails without a word.
    if (e.usable && value("Terminal") == QLatin1String("true"))
        e.usable = terminalAvailable();
    e.mimeTypes = g.value(QStringLiteral("MimeType"));
    return e;
}

// Every desktop file by its id (its path below an "applications" folder, "/" turned into "-"); the
// first folder that holds an id wins.
QHash<QString, QString> desktopFiles(const QStringList &appFolders)
{
    QHash<QString, QString> out;
    for (const QString &folder : appFolders) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QString id = QDir(folder).relativeFilePath(path);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            // The id is taken before the entry is read. A user's copy marked Hidden=true therefore
            // still claims the id and hides the system's program of the same id.
            if (!out.contains(id))
                out.insert(id, path);
        }
    }
    return out;
}

} // namespace

namespace Platform {

QString DefaultApplicationFor(const QString &file)
{
    const QMimeDatabase db;
    const QMimeType mime = db.mimeTypeForFile(file);
    if (!mime.isValid())
        return {};
    // The type and what it derives from; every type derives from the raw byte type, and a program for
    // raw bytes does not count for a type of its own.
    QStringList types{mime.name()};
    types += mime.aliases();
    for (const QString &parent : mime.allAncestors())
        if (parent != QLatin1String("application/octet-stream"))
            types << parent;
    return DefaultApplicationForTypes(types);
}

bool CanOpenAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty())
        return false;
    // For "mailto:" the type asked for is "x-scheme-handler/mailto".
    if (!DefaultApplicationForTypes({QStringLiteral("x-scheme-handler/") + scheme}).isEmpty())
        return true;
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    // Without an association the system's opener falls back to the browser the environment or the
    // distribution names.
    if (!qEnvironmentVariable("BROWSER").trimmed().isEmpty())
        return true;
    for (const char *browser : {"x-www-browser", "gnome-www-browser", "firefox", "firefox-esr",
                                "chromium", "chromium-browser", "google-chrome", "epiphany", "konqueror"})
        if (!QStandardPaths::findExecutable(QString::fromLatin1(browser)).isEmpty())
            return true;
    return false;
}

QString DefaultApplicationForTypes(const QStringList &types)
{
    QStringList appFolders;
    for (const QString &d : dataFolders())
        appFolders << d + QStringLiteral("/applications");
    const QHash<QString, QString> files = desktopFiles(appFolders);
    QHash<QString, DesktopEntry> entries;
    // Reads an entry at most once per call, on first need. An id without a desktop file, as left
    // in a list by an uninstalled program, is not usable.
    const auto usable = [&](const QString &id) {
        const QString path = files.value(id);
        if (path.isEmpty())
            return false;
        if (!entries.contains(id))
            entries.insert(id, readEntry(path));
        return entries[id].usable;
    };

    // The association lists, most important first: the user's, the system's, then those of the data
    // folders (mimeapps.list and the older defaults.list).
    QStringList lists;
    for (const QString &c : configFolders())
        lists << c + QStringLiteral("/mimeapps.list");
    for (const QString &a : appFolders)
        lists << a + QStringLiteral("/mimeapps.list") << a + QStringLiteral("/defaults.list");
    // Holds "type id" pairs and grows as the lists are walked. A removal in the user's list thus
    // blocks the same id in the system's lists after it, while one in a later list cannot undo an
    // earlier hit.
    QSet<QString> removed;
    for (const QString &type : std::as_const(types)) {
        for (const QString &list : std::as_const(lists)) {
            for (const QString &id : groupOf(list, QStringLiteral("Removed Associations")).value(type))
                removed.insert(type + QLatin1Char(' ') + id);
            // Both groups of one list are tried before the next list, so an association the user
            // added beats a default set by the system.
            for (const char *group : {"Default Applications", "Added Associations"})
                for (const QString &id : groupOf(list, QString::fromLatin1(group)).value(type))
                    if (!removed.contains(type + QLatin1Char(' ') + id) && usable(id))
                        return id;
        }
        // No list named a usable program, so one that declares the type itself will do. The call
        // to usable must precede the access to entries, since it is what reads the entry in.
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            if (!removed.contains(type + QLatin1Char(' ') + it.key()) && usable(it.key())
                && entries[it.key()].mimeTypes.contains(type))
                return it.key();
    }
    return {};
}

QString ApplicationName(const QString &desktopId)
{
    QStringList appFolders;
    for (const QString &d : dataFolders())
        appFolders << d + QStringLiteral("/applications");
    const QString path = desktopFiles(appFolders).value(desktopId);
    const QHash<QString, QStringList> g = path.isEmpty() ? QHash<QString, QStringList>{} : groupOf(path, QStringLiteral("Desktop Entry"));
    // The German name is preferred, then the one without a language; an empty value counts as
    // missing.
    for (const char *key : {"Name[de_DE]", "Name[de]", "Name"}) {
        const QString name = g.value(QString::fromLatin1(key)).join(QLatin1Char(';')).trimmed();
        if (!name.isEmpty())
            return name;
    }
    // Without a name the id serves, less its suffix: sizeof counts the closing zero, so 9 - 1 = 8
    // characters go.
    QString id = desktopId;
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(int(sizeof(".desktop")) - 1);
    return id;
}

// Both callbacks may be empty. When both are due, ended runs before failed, and it marks the end
// of the opener.
void OpenFileWatched(const QString &file, std::function<void()> failed, std::function<void()> ended)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        // Qt's own opener gives its result at once, so the callbacks run before this function
        // returns.
        const bool ok = QDesktopServices::openUrl(QUrl::fromLocalFile(file));
        if (ended)
            ended();
        if (!ok && failed)
            failed();
        return;
    }
    // The application owns the process, as it must outlive this call; deleteLater frees it once
    // its signal is handled.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(opener);
    process->setArguments({file});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    const auto report = [process, failed, ended] {
        process->deleteLater();
        if (ended)
            ended();
        // The program's end kills an opener still running: no failure of the user's.
        if (failed && !QCoreApplication::closingDown())
            failed();
    };
    QObject::connect(process, &QProcess::finished, process, [process, report, ended](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0) {
            report();
        } else {
            process->deleteLater();
            if (ended)
                ended();
        }
    });
    // A process that never started sends no finished signal, so it is reported here. Other errors
    // are left out because a crash also arrives through finished and would be reported twice.
    QObject::connect(process, &QProcess::errorOccurred, process, [report](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            report();
    });
    // Started only after the connections are made, so that an early failure is not missed.
    process->start();
}

} // namespace Platform
