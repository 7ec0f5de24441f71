#include "transport/imap/ImapPendingDeletes.h"

#include "core/Protocol.h"
#include "platform/Durability.h"
#include "transport/IdIMAP5.h"
#include "transport/ImapParser.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kHead = "Tolvar imap delete 2";
// Written by earlier versions: one UID set, nothing to check a UID against.
const QByteArray kOldHead = "Tolvar imap delete 1";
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

// The check of a file's lines up to its last: SHA-256 of their bytes in hex.
QByteArray fileCheck(const QByteArray &text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
}

// A Message-ID as compared: without blanks and its angle brackets.
QByteArray plainMessageId(const QByteArray &id)
{
    QByteArray v = id.simplified();
    v.replace(' ', "");
    if (v.startsWith('<') && v.endsWith('>'))
        v = v.mid(1, v.size() - 2);
    return v;
}

// The Message-ID field of a header block (folded lines joined); empty when there is none.
QByteArray messageIdOfHeader(const QByteArray &header)
{
    const QList<QByteArray> lines = header.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            break;
        if (!line.toLower().startsWith("message-id:"))
            continue;
        QByteArray value = line.mid(11);
        while (i + 1 < lines.size() && (lines[i + 1].startsWith(' ') || lines[i + 1].startsWith('\t')))
            value += ' ' + lines[++i].trimmed();
        return plainMessageId(value);
    }
    return QByteArray();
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

QByteArray messageIdOfMessage(const QByteArray &text)
{
    return messageIdOfHeader(text);
}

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
                                                               const QList<QPair<quint32, QByteArray>> &messages)
{
    if (mailFolder.isEmpty() || uidValidity == 0 || messages.isEmpty())
        return nullptr;
    QByteArray text = kHead + "\naccount " + oneLine(account.toUtf8()) + "\nmailbox " + oneLine(mailbox.toUtf8())
        + "\nuidvalidity " + QByteArray::number(uidValidity) + '\n';
    for (const auto &[uid, id] : messages) {
        if (uid == 0)
            return nullptr;
        const QByteArray plain = oneLine(id.trimmed());
        text += QByteArray::number(uid) + ' ' + (plain.isEmpty() ? QByteArray("-") : plain) + '\n';
    }
    text += "check " + fileCheck(text) + '\n';
    return write(mailFolder, "imapdel", "imd", text);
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
        const QString where = QStringLiteral("%1/%2").arg(account, mailbox);
        if (!lines.isEmpty() && lines[0] == kOldHead) {
            if (QString::fromUtf8(value(1, "account")) != account || QString::fromUtf8(value(2, "mailbox")) != mailbox)
                continue;
            // A UID set alone: a damaged digit or separator would name other messages.
            WriteLog(LogGeneral, QStringLiteral("IMAP"),
                     QStringLiteral("%1: offene Löschungen einer älteren Version nicht ausgeführt (UID %2), "
                                    "sie sind nicht zu prüfen; die Nachrichten bleiben auf dem Server")
                         .arg(where, QString::fromLatin1(oneLine(value(4, "uids")))));
            QFile::remove(path);
            ++handled;
            continue;
        }
        const qsizetype n = lines.size();
        if (n < 7 || lines[0] != kHead || !lines.last().isEmpty() || !lines[n - 2].startsWith("check ")) {
            // Written only after the local copies' barrier and made durable before the server is asked: a
            // file that is not whole belongs to a run that had not yet expunged anything.
            QFile::remove(path);
            continue;
        }
        const bool intact = fileCheck(lines.mid(0, n - 2).join('\n') + '\n') == lines[n - 2].mid(6);
        if (QString::fromUtf8(value(1, "account")) != account || QString::fromUtf8(value(2, "mailbox")) != mailbox)
            continue;
        bool ok = false;
        const quint32 validity = value(3, "uidvalidity").toUInt(&ok);
        if (!ok || validity != uidValidity) {
            WriteLog(LogGeneral, QStringLiteral("IMAP"),
                     QStringLiteral("%1: offene Löschungen verworfen, UIDVALIDITY %2 statt %3")
                         .arg(where)
                         .arg(uidValidity)
                         .arg(QString::fromLatin1(oneLine(value(3, "uidvalidity")))));
            QFile::remove(path);
            ++handled;
            continue;
        }
        if (!intact)
            WriteLog(LogGeneral, QStringLiteral("ERROR IMAP"),
                     QStringLiteral("%1: Datei offener Löschungen beschädigt (%2), gelöscht wird nur, "
                                    "was der Server als dieselbe Nachricht ausweist")
                         .arg(where, QFileInfo(path).fileName()));
        // Each UID with the Message-ID it had when the delete was asked.
        QHash<quint32, QByteArray> owed;
        for (qsizetype i = 4; i < n - 2; ++i) {
            const qsizetype blank = lines[i].indexOf(' ');
            const quint32 uid = blank > 0 ? lines[i].left(blank).toUInt() : 0;
            const QByteArray id = blank > 0 ? lines[i].mid(blank + 1) : QByteArray();
            if (uid == 0 || id.isEmpty() || owed.contains(uid)) {
                WriteLog(LogGeneral, QStringLiteral("ERROR IMAP"),
                         QStringLiteral("%1: unlesbare Zeile offener Löschungen übergangen: %2")
                             .arg(where, QString::fromUtf8(lines[i].left(200))));
                continue;
            }
            owed.insert(uid, id == "-" ? QByteArray() : plainMessageId(id));
        }
        // What the server holds under those UIDs now: a UID that is not the message asked for stays.
        QList<quint32> uids = owed.keys();
        QHash<quint32, QByteArray> onServer;
        if (!uids.isEmpty()
            && !client->UIDFetch(imapSequenceSet(uids), "UID BODY.PEEK[HEADER.FIELDS (MESSAGE-ID)]", [&](TImapFetch &f) {
                   bool uidOk = false;
                   const quint32 uid = f.uid().toUInt(&uidOk);
                   if (!uidOk || !f.Items)
                       return;
                   for (qsizetype i = 0; i + 1 < f.Items->size(); i += 2)
                       if ((*f.Items)[i].kind == TImapToken::Atom && (*f.Items)[i].text.toUpper().startsWith("BODY[HEADER"))
                           onServer.insert(uid, messageIdOfHeader((*f.Items)[i + 1].string()));
               }))
            continue; // asked again at the next connection
        QList<quint32> sure;
        for (const quint32 uid : std::as_const(uids)) {
            const auto found = onServer.constFind(uid);
            if (found == onServer.constEnd())
                continue; // gone already
            const QByteArray &want = owed.value(uid);
            // Without a Message-ID only a file whose check holds names its UID surely.
            if (want.isEmpty() ? intact && found->isEmpty() : *found == want) {
                sure << uid;
                continue;
            }
            WriteLog(LogGeneral, QStringLiteral("ERROR IMAP"),
                     QStringLiteral("%1: UID %2 nicht gelöscht, die Nachricht auf dem Server ist nicht die vorgemerkte "
                                    "(Message-ID %3 statt %4)")
                         .arg(where)
                         .arg(uid)
                         .arg(QString::fromUtf8(*found), QString::fromUtf8(want.isEmpty() ? "-" : want)));
        }
        if (!sure.isEmpty()) {
            const QByteArray set = imapSequenceSet(sure);
            // EXPUNGE alone would also remove what another client marked \Deleted.
            const bool expunged = client->UIDStoreFlags(set, "+FLAGS.SILENT", "\\Deleted")
                && (client->HasCapability(QStringLiteral("UIDPLUS")) ? client->UIDExpunge(set) : client->Expunge());
            if (!expunged)
                continue; // tried again at the next connection
            WriteLog(LogGeneral, QStringLiteral("IMAP"),
                     QStringLiteral("%1: abgebrochene Löschung beendet (UID %2)").arg(where, QString::fromLatin1(set)));
        }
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
        QList<QPair<quint32, QByteArray>> found;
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
                    found.append({uid, lines[i].mid(blank + 1)});
        }
        if (!searched)
            continue; // asked again at the next connection
        if (!found.isEmpty()) {
            // The copies are in the target: their sources are owed deletes from now on.
            if (!ImapPendingDeletes::record(mailFolder, QString::fromUtf8(value(1, "account")),
                                            QString::fromUtf8(value(2, "mailbox")), validity, found))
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
