/*
 * Gives tests access to the local mail servers that were set up outside the test process. The
 * server data is read once from servers.json in the directory named by an environment variable,
 * and every function that needs it goes through servers(), which yields null if loading failed.
 * The remaining functions work beside the mail protocols: they reserve a user through a lock file,
 * place messages straight into a Maildir, read what the SMTP server stored, and find or end IMAP
 * sessions by their process titles in /proc.
 */
#include "TestServers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace TestServers {

namespace {

// Guards the three variables below: load() writes them once under call_once, and afterwards they
// are only read, so no further lock is needed.
std::once_flag loadOnce;
Info loaded;
bool loadedOk = false;
QString loadError;

void load()
{
    const QString dir = qEnvironmentVariable("TOLVAR_TEST_SERVERS");
    if (dir.isEmpty()) {
        loadError = QStringLiteral("TOLVAR_TEST_SERVERS is not set");
        return;
    }
    QFile f(dir + QStringLiteral("/servers.json"));
    if (!f.open(QIODevice::ReadOnly)) {
        loadError = QStringLiteral("no servers.json in %1: did the servers_start fixture run?").arg(dir);
        return;
    }
    // Unreadable JSON yields an empty object, so every string becomes empty and every port 0; the
    // check at the end then rejects the data.
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    const QJsonObject p = o.value(QStringLiteral("ports")).toObject();
    auto s = [&](const char *k) { return o.value(QLatin1String(k)).toString(); };
    auto port = [&](const char *k) { return quint16(p.value(QLatin1String(k)).toInt()); };
    Info &i = loaded;
    i.root = s("root");
    i.address = s("address");
    i.addressNoTls = s("address_no_tls");
    i.addressNoMove = s("address_no_move");
    i.imap = port("imap");
    i.imaps = port("imaps");
    i.pop3 = port("pop3");
    i.pop3s = port("pop3s");
    i.smtp = port("smtp");
    i.submission = port("submission");
    i.smtps = port("smtps");
    i.wrongCert = port("wrong_cert");
    i.smtpsAlt = port("smtps_alt");
    i.selfSigned = port("self_signed");
    i.selfSigned2 = port("self_signed2");
    i.imapAlt = port("imap_alt");
    i.imapsAlt = port("imaps_alt");
    i.pop3Alt = port("pop3_alt");
    i.pop3sAlt = port("pop3s_alt");
    i.smtpNoTls = port("smtp_no_tls");
    i.dns = port("dns");
    i.user = s("user");
    i.password = s("password");
    for (const QJsonValue &u : o.value(QStringLiteral("users")).toArray())
        i.users << u.toString();
    for (const QJsonValue &u : o.value(QStringLiteral("inbox_prefix_users")).toArray())
        i.inboxPrefixUsers << u.toString();
    i.caFile = s("ca_file");
    // The two certificate paths are derived from root rather than read from the file.
    i.selfSignedPem = i.root + QStringLiteral("/ca/selfsigned.pem");
    i.selfSigned2Pem = i.root + QStringLiteral("/ca/selfsigned2.pem");
    i.otherHost = s("other_host");
    i.dovecotLog = s("dovecot_log");
    for (const QJsonValue &d : o.value(QStringLiteral("self_signed_names")).toArray())
        i.selfSignedNames << d.toString();
    for (const QJsonValue &d : o.value(QStringLiteral("alias_domains")).toArray())
        i.aliasDomains << d.toString();
    i.mailRoot = s("mail_root");
    i.mailUid = o.value(QStringLiteral("mail_uid")).toInt(65534);
    i.smtpStore = s("smtp_store");
    i.refusedRecipient = s("refused_rcpt");
    i.lockFolder = s("lock_folder");
    i.dnsZone = s("dns_zone");
    i.dnsZone2 = s("dns_zone2");
    i.dnsSilentZone = s("dns_silent_zone");
    i.dnsListedIp = s("dns_listed_ip");
    i.dnsListedIp2 = s("dns_listed_ip2");
    i.dnsErrorIp = s("dns_error_ip");
    i.dnsZone2ListedIp = s("dns_zone2_listed_ip");
    // Only the address and the IMAP port decide whether the data counts as loaded; any other entry
    // may be empty or 0 without an error here.
    loadedOk = !i.address.isEmpty() && i.imap != 0;
    if (!loadedOk)
        loadError = QStringLiteral("servers.json in %1 is incomplete").arg(dir);
}

// Owned by the mail user, so Dovecot can work in what we made as root.
void giveToMailUser(const QString &path)
{
    // Only root may give files away, so for other users this does nothing. The one id serves as
    // both user and group. servers() must have succeeded before, as its result is used unchecked.
    if (geteuid() == 0) {
        const Info *i = servers();
        if (chown(QFile::encodeName(path).constData(), uid_t(i->mailUid), gid_t(i->mailUid)) != 0)
            qWarning("chown %s failed", qPrintable(path));
    }
}

bool makeMaildir(const QString &dir)
{
    // The empty entry comes first, so that the Maildir itself gets its owner too and not just the
    // three directories inside it. Directories that already exist are no error.
    for (const char *sub : {"", "/cur", "/new", "/tmp"}) {
        const QString d = dir + QLatin1String(sub);
        if (!QDir().mkpath(d))
            return false;
        giveToMailUser(d);
    }
    return true;
}

} // namespace

// The result points to static data that the caller must not free. error is written only on failure
// and may be null.
const Info *servers(QString *error)
{
    std::call_once(loadOnce, load);
    if (!loadedOk && error)
        *error = loadError;
    return loadedOk ? &loaded : nullptr;
}

// Tells whether servers were meant to be there, even if loading them fails; a caller can thus tell
// a run without servers from a broken setup.
bool expected()
{
    return !qEnvironmentVariableIsEmpty("TOLVAR_TEST_SERVERS");
}

// Takes the first user of the wanted kind whose lock file is free and empties that user's mail
// directory. Returns an empty string if there are no servers or all users are taken.
QString reserveUser(UserKind kind)
{
    const Info *i = servers();
    if (!i)
        return {};
    for (const QString &user : kind == UserKind::InboxPrefix ? i->inboxPrefixUsers : i->users) {
        // The general account from the server data is not handed out, even if it appears in the
        // list.
        if (user == i->user)
            continue;
        const QByteArray lock = QFile::encodeName(i->lockFolder + QLatin1Char('/') + user);
        // Close-on-exec keeps programs started by the test from inheriting the descriptor and
        // holding the lock beyond the test's end.
        const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            continue;
        // Does not wait for a taken lock but tries the next user. flock belongs to the opened
        // file, so a second call within the same process also finds its earlier user taken.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        // The descriptor stays open, and the lock held, until the process ends.
        QDir(i->mailRoot + QLatin1Char('/') + user).removeRecursively();
        return user;
    }
    return {};
}

bool imapCommandRunning(const QString &user, const QString &command)
{
    // Dovecot's verbose process titles: "dovecot/imap [<user> <ip> <running commands>]".
    const QByteArray session = '[' + user.toUtf8() + ' ';
    // The leading space makes the command match only at the start of a word; together with the
    // check further down, FETCH does not match inside a longer word.
    const QByteArray name = ' ' + command.toUtf8().toUpper();
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        if (pid.isEmpty() || !pid.front().isDigit())
            continue;
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // A process may end between the listing and this open; it is then simply passed over.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Arguments in cmdline are separated by NUL bytes, which become spaces so that the title
        // can be searched as one text.
        const QByteArray title = f.read(4096).replace('\0', ' ');
        const qsizetype at = title.indexOf(session);
        if (!title.contains("imap") || at < 0)
            continue;
        const QByteArray inside = title.mid(at, title.indexOf(']', at) - at);
        if (inside.contains(name + ' ') || inside.endsWith(name))
            return true;
    }
    return false;
}

namespace {

// The processes of the user's IMAP sessions, by their titles ("dovecot/imap [<user> <ip>]").
QList<int> imapSessionProcesses(const QString &user)
{
    // The space after the name keeps "anna" from also matching the sessions of "anna2".
    const QByteArray title = "dovecot/imap [" + user.toUtf8() + ' ';
    QList<int> out;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        if (pid.isEmpty() || !pid.front().isDigit())
            continue;
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (f.open(QIODevice::ReadOnly) && f.read(4096).replace('\0', ' ').startsWith(title))
            out << pid.toInt();
    }
    return out;
}

} // namespace

bool imapSessionOpen(const QString &user)
{
    return !user.isEmpty() && !imapSessionProcesses(user).isEmpty();
}

// Returns how many processes accepted the signal. It does not wait for them to exit, so a session
// may still be visible in /proc for a moment.
int endImapSessions(const QString &user)
{
    int ended = 0;
    if (!user.isEmpty())
        for (int pid : imapSessionProcesses(user))
            ended += ::kill(pid, SIGTERM) == 0;
    return ended;
}

// Delivers as Maildir prescribes: the message is written under tmp and then renamed into place, so
// the server does not see a half-written file. Creates the user's directories as needed and
// returns false if a directory, the writing or the rename fails.
bool putMessage(const QString &user, const QByteArray &raw, const QString &folder, bool seen)
{
    const Info *i = servers();
    if (!i || user.isEmpty())
        return false;
    const QString home = i->mailRoot + QLatin1Char('/') + user;
    QDir().mkpath(home);
    giveToMailUser(home);
    QString dir = home + QStringLiteral("/Maildir");
    if (!makeMaildir(dir))
        return false;
    if (!folder.isEmpty()) {
        // Subfolders lie beside cur and new with a leading dot: "Archiv" becomes Maildir/.Archiv,
        // marked by an empty maildirfolder file.
        dir += QStringLiteral("/.") + folder;
        if (!makeMaildir(dir))
            return false;
        QFile marker(dir + QStringLiteral("/maildirfolder"));
        marker.open(QIODevice::WriteOnly);
        marker.close();
        giveToMailUser(marker.fileName());
    }
    static std::atomic<int> counter{0};
    // Seconds, process id and a counter keep names distinct between parallel test processes and
    // between messages of the same second.
    const QString base = QStringLiteral("%1.P%2Q%3.tolvar-test")
                             .arg(QDateTime::currentSecsSinceEpoch())
                             .arg(getpid())
                             .arg(++counter);
    QFile tmp(dir + QStringLiteral("/tmp/") + base);
    if (!tmp.open(QIODevice::WriteOnly) || tmp.write(raw) != raw.size())
        return false;
    tmp.close();
    // The owner is set before the rename, so the server can read the message as soon as it
    // appears.
    giveToMailUser(tmp.fileName());
    // A seen message goes to cur with the flag S in its name; an unseen one goes to new, without
    // flags.
    const QString target = seen ? dir + QStringLiteral("/cur/") + base + QStringLiteral(":2,S")
                                : dir + QStringLiteral("/new/") + base;
    return QFile::rename(tmp.fileName(), target);
}

// Each stored mail is a JSON file with the envelope, whose "file" entry names the file with the
// content. The list follows the order of the JSON file names.
QList<SentMail> receivedMails(const QString &recipient)
{
    QList<SentMail> result;
    const Info *i = servers();
    if (!i)
        return result;
    QDir store(i->smtpStore);
    const QStringList names = store.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        QFile f(store.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        SentMail m;
        m.mailFrom = o.value(QStringLiteral("mail_from")).toString();
        for (const QJsonValue &r : o.value(QStringLiteral("rcpt_tos")).toArray())
            m.rcptTos << r.toString();
        // An empty recipient selects every mail; otherwise one matching envelope recipient is
        // enough, regardless of case.
        if (!recipient.isEmpty() && !m.rcptTos.contains(recipient, Qt::CaseInsensitive))
            continue;
        m.authenticated = o.value(QStringLiteral("authenticated")).toBool();
        m.login = o.value(QStringLiteral("login")).toString();
        m.tls = o.value(QStringLiteral("tls")).toBool();
        m.port = o.value(QStringLiteral("port")).toInt();
        QFile data(store.filePath(o.value(QStringLiteral("file")).toString()));
        // A mail whose content cannot be opened is still listed, with empty data.
        if (data.open(QIODevice::ReadOnly))
            m.data = data.readAll();
        result << m;
    }
    return result;
}

// Tag, process id, milliseconds and counter make an address that no other test uses, so
// receivedMails can pick out one test's mail from the shared store.
QString uniqueRecipient(const QString &tag)
{
    static std::atomic<int> counter{0};
    return QStringLiteral("%1-%2-%3-%4@tolvar.test")
        .arg(tag)
        .arg(getpid())
        .arg(QDateTime::currentMSecsSinceEpoch())
        .arg(++counter);
}

} // namespace TestServers
