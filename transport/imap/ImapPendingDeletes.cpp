#include "transport/imap/ImapPendingDeletes.h"

#include "core/Protocol.h"
#include "platform/Durability.h"
#include "transport/IdIMAP5.h"
#include "transport/ImapParser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kHead = "Tolvar imap delete 1";
const QByteArray kMoveHead = "Tolvar imap move 1";

// Files of runs still going in this process: another connection must not expunge for them.
std::mutex pendingLock;
QSet<QString> &activeFiles()
{
    static QSet<QString> set;
    return set;
}

// A name or set on one line: no line break may end up inside.
QByteArray oneLine(const QByteArray &value)
{
    QByteArray v = value;
    v.replace('\r', ' ').replace('\n', ' ');
    return v;
}

// A UID set as our own writer makes it: digits, commas and colons only.
bool plainUidSet(const QByteArray &set)
{
    if (set.isEmpty())
        return false;
    for (const char c : set)
        if (!(c >= '0' && c <= '9') && c != ',' && c != ':')
            return false;
    return true;
}

// The lines of a file of this folder that no run of this process still owns: a regular file of its own
// (no link), read within a bound; none when it cannot be read.
std::optional<QList<QByteArray>> journalLines(const QDir &dir, const QString &name)
{
    {
        std::lock_guard lock(pendingLock);
        if (activeFiles().contains(name))
            return std::nullopt;
    }
    const int fd = ::open(QFile::encodeName(dir.filePath(name)).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    QByteArray text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= (1 << 20)) {
        text.resize(qsizetype(st.st_size));
        qsizetype done = 0;
        while (done < text.size()) {
            const ssize_t n = ::read(fd, text.data() + done, size_t(text.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        text.truncate(done);
    } else {
        ::close(fd);
        return std::nullopt;
    }
    ::close(fd);
    return text.split('\n');
}

// The value of the line "key value" at that place, not the unfinished last line.
QByteArray field(const QList<QByteArray> &lines, int i, const char *key)
{
    const QByteArray prefix = QByteArray(key) + ' ';
    return i < lines.size() - 1 && lines[i].startsWith(prefix) ? lines[i].mid(prefix.size()) : QByteArray();
}

// A journal of this folder that no run of this process owns, with its lines.
struct Journal
{
    QString path;
    QList<QByteArray> lines;
    QByteArray value(int i, const char *key) const { return field(lines, i, key); }
};

QList<Journal> journals(const QDir &dir, const QString &pattern)
{
    QList<Journal> found;
    for (const QString &name : dir.entryList({pattern}, QDir::Files, QDir::Name))
        if (std::optional<QList<QByteArray>> lines = journalLines(dir, name))
            found.append({dir.filePath(name), std::move(*lines)});
    return found;
}

} // namespace

std::unique_ptr<ImapPendingDeletes> ImapPendingDeletes::write(const QString &mailFolder, const char *stem,
                                                              const char *extension, const QByteArray &text)
{
    static std::atomic<quint64> counter{0};
    const QString path = QDir(mailFolder).filePath(
        QStringLiteral("%1-%2-%3.%4")
                        .arg(QLatin1String(stem))
                        .arg(::getpid())
                        .arg(counter.fetch_add(1) + 1)
                        .arg(QLatin1String(extension)));
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    {
        std::lock_guard lock(pendingLock);
        activeFiles().insert(QFileInfo(path).fileName());
    }
    std::unique_ptr<ImapPendingDeletes> pending(new ImapPendingDeletes(path));
    qsizetype done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? n : 0;
    }
    ok = ok && Platform::syncDescriptorData(fd);
    ::close(fd);
    if (!ok) {
        pending->done();
        return nullptr;
    }
    return pending;
}

std::unique_ptr<ImapPendingDeletes> ImapPendingDeletes::record(const QString &mailFolder, const QString &account,
                                                               const QString &mailbox, quint32 uidValidity,
                                                               const QByteArray &uidSet)
{
    if (mailFolder.isEmpty() || uidValidity == 0 || !plainUidSet(uidSet))
        return nullptr;
    return write(mailFolder, "imapdel", "imd",
                 kHead + "\naccount " + oneLine(account.toUtf8()) + "\nmailbox " + oneLine(mailbox.toUtf8())
                     + "\nuidvalidity " + QByteArray::number(uidValidity) + "\nuids " + uidSet + '\n');
}

std::unique_ptr<ImapPendingDeletes>
ImapPendingDeletes::recordMove(const QString &mailFolder, const QString &account, const QString &mailbox,
                               quint32 uidValidity, const QString &targetAccount, const QString &targetMailbox,
                               const QList<QPair<quint32, QByteArray>> &messages)
{
    if (mailFolder.isEmpty() || uidValidity == 0 || messages.isEmpty())
        return nullptr;
    QByteArray text = kMoveHead + "\naccount " + oneLine(account.toUtf8()) + "\nmailbox " + oneLine(mailbox.toUtf8())
        + "\nuidvalidity " + QByteArray::number(uidValidity) + "\ntarget " + oneLine(targetAccount.toUtf8())
        + "\ntargetbox " + oneLine(targetMailbox.toUtf8()) + '\n';
    for (const auto &[uid, id] : messages) {
        // Without a Message-ID the target's copy cannot be found again after a crash.
        if (uid == 0 || id.trimmed().isEmpty())
            return nullptr;
        text += QByteArray::number(uid) + ' ' + oneLine(id.trimmed()) + '\n';
    }
    return write(mailFolder, "imapmove", "imm", text);
}

ImapPendingDeletes::ImapPendingDeletes(QString path) : m_path(std::move(path)) {}

ImapPendingDeletes::~ImapPendingDeletes()
{
    std::lock_guard lock(pendingLock);
    activeFiles().remove(QFileInfo(m_path).fileName());
}

void ImapPendingDeletes::done()
{
    if (!m_done)
        QFile::remove(m_path);
    m_done = true;
}

int FinishPendingImapDeletes(TIdIMAP5 *client, const QString &mailFolder, const QString &account,
                             const QString &mailbox, quint32 uidValidity)
{
    if (!client || mailFolder.isEmpty() || uidValidity == 0)
        return 0;
    const QDir dir(mailFolder);
    int handled = 0;
    for (const Journal &journal : journals(dir, QStringLiteral("*.imd"))) {
        const QList<QByteArray> &lines = journal.lines;
        const QString &path = journal.path;
        auto value = [&](int i, const char *key) { return journal.value(i, key); };
        bool ok = false;
        const quint32 validity = value(3, "uidvalidity").toUInt(&ok);
        const QByteArray set = value(4, "uids");
        if (lines.size() < 6 || lines[0] != kHead || !ok || !plainUidSet(set)) {
            // Written only after the local copies' barrier and made durable before the server is asked: a
            // file that is not whole belongs to a run that had not yet expunged anything.
            QFile::remove(path);
            continue;
        }
        if (QString::fromUtf8(value(1, "account")) != account || QString::fromUtf8(value(2, "mailbox")) != mailbox)
            continue;
        if (validity != uidValidity) {
            WriteLog(LogGeneral, QStringLiteral("IMAP"),
                     QStringLiteral("%1/%2: offene Löschungen verworfen, UIDVALIDITY %3 statt %4")
                         .arg(account, mailbox)
                         .arg(uidValidity)
                         .arg(validity));
            QFile::remove(path);
            ++handled;
            continue;
        }
        // EXPUNGE alone would also remove what another client marked \Deleted.
        const bool expunged = client->UIDStoreFlags(set, "+FLAGS.SILENT", "\\Deleted")
            && (client->HasCapability(QStringLiteral("UIDPLUS")) ? client->UIDExpunge(set) : client->Expunge());
        if (!expunged)
            continue; // tried again at the next connection
        WriteLog(LogGeneral, QStringLiteral("IMAP"),
                 QStringLiteral("%1/%2: abgebrochene Löschung beendet (UID %3)")
                     .arg(account, mailbox, QString::fromLatin1(set)));
        QFile::remove(path);
        ++handled;
    }
    return handled;
}

int FinishPendingImapMoves(TIdIMAP5 *client, const QString &mailFolder, const QString &account,
                           const QString &mailbox)
{
    if (!client || mailFolder.isEmpty())
        return 0;
    const QDir dir(mailFolder);
    int handled = 0;
    for (const Journal &journal : journals(dir, QStringLiteral("*.imm"))) {
        const QList<QByteArray> &lines = journal.lines;
        const QString &path = journal.path;
        auto value = [&](int i, const char *key) { return journal.value(i, key); };
        bool ok = false;
        const quint32 validity = value(3, "uidvalidity").toUInt(&ok);
        if (lines.size() < 8 || lines[0] != kMoveHead || !ok || !lines.last().isEmpty()) {
            // Made durable before the target was asked to store anything: a file that is not whole
            // belongs to a move that had not started.
            QFile::remove(path);
            continue;
        }
        if (QString::fromUtf8(value(4, "target")) != account || QString::fromUtf8(value(5, "targetbox")) != mailbox)
            continue;
        QList<quint32> found;
        bool searched = true;
        for (qsizetype i = 6; searched && i < lines.size() - 1; ++i) {
            const qsizetype blank = lines[i].indexOf(' ');
            const quint32 uid = lines[i].left(blank).toUInt();
            const QByteArray id = imapQuoted(lines[i].mid(blank + 1));
            if (blank <= 0 || uid == 0 || id.isEmpty())
                continue; // cannot be looked for: the source keeps it
            QList<TImapResponse> untagged;
            searched = client->SendCmd("UID SEARCH HEADER Message-ID " + id, &untagged);
            for (const TImapResponse &r : untagged)
                if (r.tokens.size() > 1 && r.tokens[0].isAtom("SEARCH"))
                    found << uid;
        }
        if (!searched)
            continue; // asked again at the next connection
        if (!found.isEmpty()) {
            // The copies are in the target: their sources are owed deletes from now on.
            if (!ImapPendingDeletes::record(mailFolder, QString::fromUtf8(value(1, "account")),
                                            QString::fromUtf8(value(2, "mailbox")), validity,
                                            imapSequenceSet(found)))
                continue;
        }
        WriteLog(LogGeneral, QStringLiteral("IMAP"),
                 QStringLiteral("%1/%2: abgebrochene Verschiebung, %3 von %4 Nachrichten im Ziel")
                     .arg(account, mailbox)
                     .arg(found.size())
                     .arg(lines.size() - 7));
        QFile::remove(path);
        ++handled;
    }
    return handled;
}
