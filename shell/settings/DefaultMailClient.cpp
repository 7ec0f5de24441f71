/*
 * Makes the program the desktop's default for mailto links and message files, undoes that, and
 * asks whether it is in force. Registering first asks xdg-mime for the current handlers, then
 * writes a desktop entry, stores those handlers in the main ini file, switches both types over and
 * reads the result back. Unregistering uses the stored names to restore them. Both go through one
 * blocking runner for xdg-mime, while a separate asynchronous query answers through a callback.
 * The last part tells from sysfs whether the program lies on a removable drive and, if so, asks
 * the user before registering.
 */
#include "shell/settings/DefaultMailClient.h"

#include "core/UnitMainIni.h"
#include "core/uToolsCompStyle.h"
#include "platform/IniFile.h"
#include "platform/SaveFile.h"
#include "platform/SmallFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTimer>

#include <memory>

namespace {

constexpr int kXdgTimeoutMs = 15000;

// Handed out by reference so that SetXdgMimeProgram can write to it. While it is empty, each run
// searches the PATH for xdg-mime.
QString &xdgMimeProgram()
{
    static QString program;
    return program;
}

// Runs xdg-mime; the trimmed output, or nothing with the reason.
bool runXdgMime(const QStringList &arguments, QString *output, QString *error)
{
    const QString program = xdgMimeProgram().isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("xdg-mime"))
                                                       : xdgMimeProgram();
    if (program.isEmpty()) {
        if (error)
            *error = QStringLiteral("Das Programm \"xdg-mime\" (Paket xdg-utils) wurde nicht gefunden.");
        return false;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, arguments);
    // Blocks the caller. Start and finish each get the full limit, so a hanging program can hold
    // it for up to 30 seconds.
    if (!p.waitForStarted(kXdgTimeoutMs) || !p.waitForFinished(kXdgTimeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        if (error)
            *error = QStringLiteral("\"xdg-mime %1\" antwortet nicht.").arg(arguments.join(QLatin1Char(' ')));
        return false;
    }
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("\"xdg-mime %1\" ist fehlgeschlagen (%2): %3")
                         .arg(arguments.join(QLatin1Char(' ')))
                         .arg(p.exitCode())
                         .arg(QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
        return false;
    }
    // Callers that only need success or failure pass a null output. Otherwise only the first line
    // is handed back.
    if (output)
        *output = out.section(QLatin1Char('\n'), 0, 0).trimmed();
    return true;
}

// Quoting of one Exec argument (desktop entry rules): reserved characters inside double quotes, and
// the backslash doubled again for the string value itself.
QString execArgument(const QString &argument)
{
    // The percent sign counts as reserved, so a path containing one also takes the quoted branch
    // below, where it is doubled.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=%");
    bool quote = false;
    for (const QChar c : argument)
        quote = quote || reserved.contains(c);
    if (!quote)
        return argument;
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    // Must run after the loop, because it also doubles the backslashes added there. A path part
    // a$b becomes a\$b in the loop and a\\$b here, and a single backslash ends up as four.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return out.replace(QLatin1Char('%'), QStringLiteral("%%"));
}

QString previousKey(const QString &mimeType)
{
    return QStringLiteral("Previous ") + mimeType;
}

// Removes our entry as default of the types from the user's mimeapps.list (xdg-mime has no "unset").
void removeOwnDefaults(const QStringList &types)
{
    const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                         + QStringLiteral("/mimeapps.list");
    QByteArray bytes;
    if (!Platform::readSmallFile(file, 1024 * 1024, bytes))
        return;
    const QList<QByteArray> lines = bytes.split('\n');
    QByteArray out;
    // Tracks the section while walking the lines, so the same type under another heading, such as
    // added associations, stays untouched.
    bool inDefaults = false;
    for (const QByteArray &line : lines) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('['))
            inDefaults = trimmed == "[Default Applications]";
        // A line is dropped only when its key is one of the types and its whole value is our
        // desktop file name. Spaces around either part do not matter.
        const int eq = trimmed.indexOf('=');
        if (inDefaults && eq > 0 && types.contains(QString::fromUtf8(trimmed.left(eq).trimmed()))
            && trimmed.mid(eq + 1).trimmed() == MailClientDesktopFileName().toUtf8())
            continue;
        out += line + '\n';
    }
    // The loop ends each piece with a newline, including the last one from the split, which had
    // none. Removing one character restores the original ending: "a\n" splits into "a" and an
    // empty piece, is rebuilt as "a\n\n" and becomes "a\n" again.
    out.chop(1);
    Platform::saveFileAtomically(file, out);
}

} // namespace

const QStringList &MailClientMimeTypes()
{
    // The order matters: the checks for being registered ask only about the first type, the mailto
    // links. The desktop entry's MimeType line names the same two types and has to change with
    // this list.
    static const QStringList types = {QStringLiteral("x-scheme-handler/mailto"), QStringLiteral("message/rfc822")};
    return types;
}

QString MailClientDesktopFileName()
{
    return QStringLiteral("tolvar.desktop");
}

QString MailClientDesktopFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) + QLatin1Char('/')
           + MailClientDesktopFileName();
}

QString MailClientDesktopEntry(const QString &programPath)
{
    // Only %1 is filled in. The %u has no digit, so arg() leaves it for the desktop, which puts
    // the clicked link there.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Version=1.0\n"
                          "Name=Tolvar\n"
                          "GenericName=Mailprogramm\n"
                          "Comment=E-Mails lesen und schreiben\n"
                          "Exec=%1 %u\n"
                          "Terminal=false\n"
                          "NoDisplay=false\n"
                          "MimeType=x-scheme-handler/mailto;message/rfc822;\n"
                          "Categories=Network;Email;\n")
        .arg(execArgument(programPath));
}

// An empty result means either a failed query or no handler reported. Only the error text tells
// them apart; it is left alone on success, which RegisterDefaultMailClient relies on.
QString QueryDefaultHandler(const QString &mimeType, QString *error)
{
    QString out;
    if (!runXdgMime({QStringLiteral("query"), QStringLiteral("default"), mimeType}, &out, error))
        return QString();
    return out;
}

bool IsRegisteredMailClient()
{
    return QueryDefaultHandler(MailClientMimeTypes().first()) == MailClientDesktopFileName();
}

// Asks without blocking. The callback can run before this function returns, namely when xdg-mime
// is not found, and it is dropped if the context is destroyed first.
void QueryRegisteredMailClient(QObject *context, std::function<void(bool)> done)
{
    const QString program = xdgMimeProgram().isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("xdg-mime"))
                                                       : xdgMimeProgram();
    if (program.isEmpty()) {
        done(false);
        return;
    }
    // Not a child of the context: a context that goes first must neither kill it nor be called back.
    auto *p = new QProcess;
    auto *limit = new QTimer(p);
    limit->setSingleShot(true);
    // Killing the process makes it finish with a crash status, so a timeout reaches the callback
    // as false through the handler below.
    QObject::connect(limit, &QTimer::timeout, p, [p] { p->kill(); });
    auto answered = std::make_shared<bool>(false);
    QObject::connect(p, &QProcess::finished, context, [p, done, answered](int code, QProcess::ExitStatus status) {
        const QString out = QString::fromLocal8Bit(p->readAllStandardOutput()).trimmed();
        if (!*answered)
            done(status == QProcess::NormalExit && code == 0 && out == MailClientDesktopFileName());
        *answered = true;
    });
    // A process that never started emits no finished signal, so this case has to answer by itself.
    // Other errors are left to the finished handler, and the shared flag keeps the answer to one.
    QObject::connect(p, &QProcess::errorOccurred, context, [done, answered](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && !*answered) {
            *answered = true;
            done(false);
        }
    });
    // Bound to the process itself and not to the context, so it is freed after finishing or
    // failing to start even when the context is gone. The timer goes with it as its child.
    QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
    QObject::connect(p, &QProcess::errorOccurred, p, [p](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            p->deleteLater();
    });
    limit->start(kXdgTimeoutMs);
    p->start(program, {QStringLiteral("query"), QStringLiteral("default"), MailClientMimeTypes().first()});
}

bool RegisterDefaultMailClient(const QString &programPath, QString *error)
{
    // What was there before, unless it is our own entry from an earlier registration.
    Platform::IniFile ini(GetMainIniName());
    // Filled in the order of MailClientMimeTypes, as the loop that stores the names pairs both by
    // index. All queries come before the first write, so a failing one leaves everything as it
    // was.
    QStringList previous;
    for (const QString &type : MailClientMimeTypes()) {
        QString why;
        const QString handler = QueryDefaultHandler(type, &why);
        if (!why.isEmpty()) {
            if (error)
                *error = why;
            return false;
        }
        previous << handler;
    }

    const QString file = MailClientDesktopFile();
    QDir().mkpath(QFileInfo(file).path());
    if (!Platform::saveFileAtomically(file, MailClientDesktopEntry(programPath).toUtf8())) {
        if (error)
            *error = QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(file);
        return false;
    }
    // Stored before the switch because the rollback below reads these names. An empty handler is
    // written too and replaces an older stored name. Our own name is skipped, so registering twice
    // keeps the program that was there before the first time.
    for (int i = 0; i < MailClientMimeTypes().size(); ++i)
        if (previous.at(i) != MailClientDesktopFileName())
            ini.writeString(QStringLiteral("Client"), previousKey(MailClientMimeTypes().at(i)), previous.at(i));
    ini.updateFile();

    for (const QString &type : MailClientMimeTypes()) {
        if (!runXdgMime({QStringLiteral("default"), MailClientDesktopFileName(), type}, nullptr, error)) {
            // Takes back the types already switched. The null error keeps the message of the
            // failed call for the caller.
            UnregisterMailClient(nullptr);
            return false;
        }
    }
    // Read back: the desktop may not take the choice (another mimeapps.list wins).
    if (!IsRegisteredMailClient()) {
        if (error)
            *error = QStringLiteral("Tolvar wurde eingetragen, ist aber nicht das Standard-Mailprogramm geworden.");
        return false;
    }
    return true;
}

bool UnregisterMailClient(QString *error)
{
    Platform::IniFile ini(GetMainIniName());
    bool ok = true;
    QStringList withoutPrevious;
    for (const QString &type : MailClientMimeTypes()) {
        const QString previous = ini.readString(QStringLiteral("Client"), previousKey(type));
        QString why;
        const QString current = QueryDefaultHandler(type, &why);
        if (current != MailClientDesktopFileName())
            continue; // the user chose another program meanwhile: leave that
        // Without another program to go back to, xdg-mime cannot help, so the type is collected
        // and its line is removed from the file in one pass after the loop.
        if (previous.isEmpty() || previous == MailClientDesktopFileName()) {
            withoutPrevious << type;
        } else if (!runXdgMime({QStringLiteral("default"), previous, type}, nullptr, error)) {
            ok = false;
        }
    }
    if (!withoutPrevious.isEmpty())
        removeOwnDefaults(withoutPrevious);
    // If a restore failed, the stored names and the desktop file stay, so the call can be
    // repeated.
    if (ok) {
        for (const QString &type : MailClientMimeTypes())
            ini.deleteKey(QStringLiteral("Client"), previousKey(type));
        ini.updateFile();
        QFile::remove(MailClientDesktopFile());
    }
    return ok;
}

bool IsRemovableBlockDevice(const QString &deviceName, const QString &sysRoot)
{
    // The name becomes part of a path below, so one that could lead out of the block folder is
    // refused.
    if (deviceName.isEmpty() || deviceName.contains(u'/') || deviceName.startsWith(u'.'))
        return false;
    // /sys/class/block/<name> leads to the device; a partition's disk is the folder above it.
    QString device = QFileInfo(sysRoot + QStringLiteral("/class/block/") + deviceName).canonicalFilePath();
    if (device.isEmpty())
        return false;
    // Only the whole disk has the removable mark. For sda1 the path ends in sda/sda1, which holds
    // a file named partition, so the mark is read from sda.
    if (QFileInfo::exists(device + QStringLiteral("/partition")))
        device = QFileInfo(device).path();
    QByteArray removable;
    return Platform::readSmallFile(device + QStringLiteral("/removable"), 16, removable) && removable.trimmed() == "1";
}

bool IsOnRemovableDrive(const QString &path)
{
    const QString device = QString::fromLocal8Bit(QStorageInfo(path).device());
    if (!device.startsWith(QStringLiteral("/dev/")))
        return false; // no block device: a network or virtual file system
    // The canonical path is empty when the node does not exist; the name as reported is used then.
    const QString real = QFileInfo(device).canonicalFilePath(); // /dev/disk/by-... leads to the device node
    return IsRemovableBlockDevice(QFileInfo(real.isEmpty() ? device : real).fileName());
}

// True means go on. The question appears only for a removable drive, and any answer but yes counts
// as no.
bool ConfirmRemovableDriveRegistration(const QString &programPath)
{
    if (!IsOnRemovableDrive(programPath))
        return true;
    return NkDlg::Msg(QStringLiteral("Sie haben Tolvar auf einem Wechsel Laufwerk installiert.\nMöchten Sie Tolvar wirklich "
                                     "als Standard-Mailclient einrichten?\n"),
                      MsgDlgType::Warning, mbYesNo)
           == mrYes;
}

// Applies to all later runs, blocking or not. An empty string brings back the search in the PATH.
void SetXdgMimeProgram(const QString &program)
{
    xdgMimeProgram() = program;
}
