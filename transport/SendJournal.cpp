/*
 * Keeps a small text file for each outgoing message that says which recipients have been served,
 * so that a repeated send can leave them out. Its name comes from the Message-ID, its recipients
 * from the To, Cc and Bcc fields. Constructing a TSendJournal reads the file into entries that
 * remember where their mark byte stands. ensure writes the list through a temporary file and a
 * rename; the mark methods then overwrite single bytes in place. They work only on recipients
 * already listed, so ensure comes before them, and they rely on m_bytes being an exact copy of the
 * file.
 */
#include "transport/SendJournal.h"

#include "core/GMimeInclude.h"
#include "platform/Durability.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// In bytes; a journal of exactly this size is still read, a larger one is set aside.
constexpr qint64 kJournalLimit = 1024 * 1024;

// Each field of a message's header (within the header bound), its folded lines joined; `take` answers
// whether to read on.
void forEachHeaderField(const QByteArray &raw, const std::function<bool(const QByteArray &, const QByteArray &)> &take)
{
    // A field is handed over only when the next one starts or the header ends, since folded lines
    // may still follow; that is why take is called once more after the loop. "To: a@x," followed
    // by " b@y" arrives as one value, "a@x, b@y".
    QByteArray name, value;
    qsizetype pos = 0;
    while (pos < raw.size() && pos < MaxHeaderBlock) {
        qsizetype end = raw.indexOf('\n', pos);
        if (end < 0)
            end = raw.size();
        QByteArray line = raw.mid(pos, end - pos);
        pos = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            break; // the end of the header
        if ((line[0] == ' ' || line[0] == '\t') && !name.isEmpty()) {
            value += ' ' + line.trimmed();
            continue;
        }
        if (!name.isEmpty() && !take(name, value))
            return;
        name.clear();
        value.clear();
        const qsizetype colon = line.indexOf(':');
        // A line without a colon, or with one in front, leaves the name empty and so yields no
        // field.
        if (colon > 0) {
            name = line.left(colon).trimmed();
            value = line.mid(colon + 1).trimmed();
        }
    }
    if (!name.isEmpty())
        take(name, value);
}

QString journalName(const QByteArray &key)
{
    // The same Message-ID gives the same name, which is how a second attempt finds the journal of
    // the first. Hashing keeps characters such as "/" out of the file name, and 24 hex digits give
    // it a fixed length.
    return QStringLiteral("sendjournal-")
        + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24))
        + QStringLiteral(".sdj");
}

// An address as a journal line may name it: printable UTF-8 without spaces, with something either side
// of an "@".
bool wellFormedAddress(const QByteArray &address)
{
    // The last "@" counts, as a quoted local part may hold another. The bytes are compared
    // unsigned below, so those of UTF-8 sequences, 0x80 and above, pass.
    const qsizetype at = address.lastIndexOf('@');
    if (address.size() > 512 || at <= 0 || at == address.size() - 1)
        return false;
    for (const char ch : address)
        if (uchar(ch) <= 0x20 || uchar(ch) == 0x7f)
            return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion happens when the result becomes a QString; only then does hasError tell
    // anything.
    const QString decoded = utf8(address);
    return !utf8.hasError() && !decoded.isEmpty();
}

// "position message-id folder": the stored copy a message replaces ("-" for no Message-ID).
bool readReplaced(const QByteArray &text, TSendJournal::Replaced &out)
{
    const QList<QByteArray> parts = text.split(' ');
    if (parts.size() < 3)
        return false;
    bool ok = false;
    const qint32 position = parts[0].toInt(&ok);
    const QByteArray id = parts[1];
    // The folder name may itself contain spaces, so it is cut from the original text instead of
    // taken from the parts. In "3 <a@b> Alte Post" it starts at 1 + 5 + 2 = 8.
    const QByteArray folder = text.mid(parts[0].size() + parts[1].size() + 2);
    // The folder must be a plain file name: no path and no leading dot. out is filled only after
    // all checks, so a bad line changes nothing in it.
    if (!ok || position < 0 || folder.isEmpty() || folder.contains('/') || folder.startsWith('.')
        || (id != "-" && !(id.startsWith('<') && id.endsWith('>'))))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString name = utf8(folder);
    if (utf8.hasError())
        return false;
    out.position = position;
    out.messageId = id == "-" ? QByteArray() : id;
    out.folderFile = name;
    return true;
}

QByteArray replacedLine(const TSendJournal::Replaced &r)
{
    // Must match what readReplaced takes apart: position, Message-ID and, last, the folder with
    // its spaces. An invalid value gives no line at all.
    if (!r.valid())
        return QByteArray();
    return "= " + QByteArray::number(r.position) + ' ' + (r.messageId.isEmpty() ? QByteArray("-") : r.messageId) + ' '
        + r.folderFile.toUtf8() + '\n';
}

} // namespace

QStringList AddressFieldMailboxes(const QByteArray &value)
{
    QStringList out;
    if (value.trimmed().isEmpty())
        return out;
    EnsureGMimeReady();
    // The parsed list is owned here and released after the walk; the addresses and group members
    // reached through it are borrowed and must not be released.
    InternetAddressList *list = internet_address_list_parse(nullptr, value.constData());
    if (!list)
        return out;
    std::function<void(InternetAddressList *)> walk = [&](InternetAddressList *l) {
        for (int i = 0; i < internet_address_list_length(l); ++i) {
            InternetAddress *a = internet_address_list_get_address(l, i);
            if (INTERNET_ADDRESS_IS_MAILBOX(a)) {
                const char *addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a));
                if (addr && *addr)
                    out.append(QString::fromUtf8(addr));
            } else if (INTERNET_ADDRESS_IS_GROUP(a)) {
                // A group such as "Team: a@x, b@x;" has no address of its own; its members are
                // collected, nested groups included.
                walk(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)));
            }
        }
    };
    walk(list);
    g_object_unref(list);
    return out;
}

QStringList SendJournalRecipients(const QByteArray &raw)
{
    QStringList out;
    forEachHeaderField(raw, [&out](const QByteArray &name, const QByteArray &value) {
        const QByteArray key = name.toLower();
        // Fields of one name may occur more than once, so the reading goes on to the end of the
        // header. Addresses are lower-cased because the journal's entries are too, and each is
        // kept once, in the order of its first appearance.
        if (key == "to" || key == "cc" || key == "bcc") {
            for (const QString &address : AddressFieldMailboxes(value)) {
                const QString lower = address.toLower();
                if (!out.contains(lower))
                    out.append(lower);
            }
        }
        return true;
    });
    return out;
}

QByteArray SendJournalMessageId(const QByteArray &raw)
{
    QByteArray value;
    forEachHeaderField(raw, [&value](const QByteArray &name, const QByteArray &field) {
        // The first field of this name decides; returning false ends the reading.
        if (qstricmp(name.constData(), "message-id") != 0)
            return true;
        value = field;
        return false;
    });
    value = value.trimmed();
    // Text around the brackets is dropped: "x <a@b> y" gives "<a@b>". A bare "a@b" gets its
    // brackets below, while several words without brackets give no ID.
    const qsizetype open = value.indexOf('<');
    const qsizetype close = open < 0 ? -1 : value.indexOf('>', open);
    if (open >= 0 && close > open)
        return value.mid(open, close - open + 1);
    if (value.isEmpty() || value.contains(' '))
        return QByteArray();
    return '<' + value + '>';
}

QString SendJournalPathForId(const QString &mailFolder, const QByteArray &messageId)
{
    QByteArray id = messageId.trimmed();
    if (mailFolder.isEmpty() || id.isEmpty())
        return QString();
    // Brackets are added so that both spellings of an ID lead to the same journal.
    if (!id.startsWith('<'))
        id = '<' + id + '>';
    return QDir(mailFolder).filePath(journalName(id));
}

QString SendJournalPath(const QString &mailFolder, const QByteArray &raw)
{
    // Without a Message-ID two sends of the same text could not be told from one send tried twice.
    return SendJournalPathForId(mailFolder, SendJournalMessageId(raw));
}

bool SendJournalComplete(const QString &path)
{
    // The constructor reads the file, so even this question sets aside an entry that cannot be a
    // journal.
    return !path.isEmpty() && TSendJournal(path).complete();
}

QStringList SendJournalFiles(const QString &mailFolder)
{
    QStringList out;
    // Entries set aside and temporary files carry something after ".sdj", so the pattern does not
    // match them.
    const QDir dir(mailFolder);
    // Every kind of entry: one that is not a regular file is set aside when it is read.
    for (const QString &name : dir.entryList({QStringLiteral("sendjournal-*.sdj")}, QDir::AllEntries | QDir::System | QDir::Hidden))
        out << dir.filePath(name);
    return out;
}

TSendJournal::TSendJournal(QString path) : m_path(std::move(path))
{
    read();
}

void TSendJournal::setAside(const QString &why)
{
    // The time in milliseconds keeps earlier entries that were set aside under names of their own.
    const QString aside = m_path + QStringLiteral("-damaged-%1").arg(QDateTime::currentMSecsSinceEpoch());
    // rename() moves the entry itself: a link is not followed, a FIFO not opened.
    if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(aside).constData()) == 0) {
        // m_unusable stays false here: the journal now counts as absent, and ensure may write a
        // new one under the old name.
        m_problem = QStringLiteral("Das Versandjournal %1 ist keine lesbare Datei des Mailordners (%2) und wurde als %3 "
                                   "beiseitegelegt. Die Nachricht gilt als noch nicht gesendet.")
                        .arg(QDir::toNativeSeparators(m_path), why, QFileInfo(aside).fileName());
        return;
    }
    // The entry is still in the way. From here on ensure fails and complete answers false, so
    // nothing is built on a journal that could not be read.
    m_unusable = true;
    m_problem = QStringLiteral("Das Versandjournal %1 kann nicht gelesen werden (%2). %3")
                    .arg(QDir::toNativeSeparators(m_path), why, Platform::writeErrorText(errno));
}

void TSendJournal::read()
{
    // All that a former reading found is reset, as ensure calls this again after writing. Without
    // a "stored" line the message counts as stored.
    m_entries.clear();
    m_bytes.clear();
    m_replaced = Replaced();
    m_storedOffset = -1;
    m_stored = true;
    m_exists = m_unusable = m_damaged = false;
    m_problem.clear();
    if (m_path.isEmpty())
        return;
    // Never through a link, and never waiting on a FIFO or a device.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // No file is the ordinary case of a message not yet tried; m_exists stays false and there
        // is no problem to report.
        if (error == ENOENT)
            return;
        // With O_NOFOLLOW a link fails with ELOOP, and a socket fails with ENXIO. Other errors,
        // such as too many open files, may pass, so they leave the entry where it is and only make
        // this object unusable.
        if (error == ELOOP || error == ENXIO || error == EACCES) {
            setAside(error == ELOOP ? QStringLiteral("eine Verknüpfung") : Platform::writeErrorText(error));
            return;
        }
        m_unusable = true;
        m_problem = QStringLiteral("Das Versandjournal %1 kann nicht gelesen werden. %2")
                        .arg(QDir::toNativeSeparators(m_path), Platform::writeErrorText(error));
        return;
    }
    struct stat st = {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // A second name elsewhere would make every mark a change of a file outside the mail folder.
    if (!regular || st.st_nlink != 1 || st.st_size > kJournalLimit) {
        ::close(fd);
        setAside(!regular ? QStringLiteral("keine gewöhnliche Datei")
                 : st.st_nlink != 1 ? QStringLiteral("eine Datei mit einem weiteren Namen")
                                    : QStringLiteral("größer als %1 Bytes").arg(kJournalLimit));
        return;
    }
    // One byte more than the limit, so that a file which grows after fstat shows itself by filling
    // it.
    QByteArray all(kJournalLimit + 1, Qt::Uninitialized);
    qint64 got = 0;
    // read may deliver less than asked for, so it is repeated until it returns 0 at the end of the
    // file; an interrupting signal only repeats the call.
    while (got < all.size()) {
        const ssize_t n = ::read(fd, all.data() + got, size_t(all.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0) {
                const int error = errno;
                ::close(fd);
                m_unusable = true;
                m_problem = QStringLiteral("Das Versandjournal %1 kann nicht gelesen werden. %2")
                                .arg(QDir::toNativeSeparators(m_path), Platform::writeErrorText(error));
                return;
            }
            break;
        }
        got += n;
    }
    ::close(fd);
    if (got > kJournalLimit) { // grew while it was read
        setAside(QStringLiteral("größer als %1 Bytes").arg(kJournalLimit));
        return;
    }
    all.truncate(got);
    m_exists = true;
    m_bytes = all;
    qsizetype pos = 0;
    while (pos < all.size()) {
        const qsizetype end = all.indexOf('\n', pos);
        if (end < 0) { // a torn last line names nobody
            m_damaged = true;
            break;
        }
        QByteArray line = all.mid(pos, end - pos);
        // The offset in the file, kept because the mark is the first byte of its line and is later
        // overwritten there.
        const qsizetype start = pos;
        pos = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (line.startsWith("= ")) {
            if (!readReplaced(line.mid(2), m_replaced))
                m_damaged = true;
            continue;
        }
        if (line == "stored 0" || line == "stored 1") {
            // "stored " is seven characters long, so this is the place of the digit that
            // markStored overwrites.
            m_storedOffset = start + 7;
            m_stored = line.endsWith('1');
            continue;
        }
        Entry e;
        QByteArray address;
        // "+" is delivered, "?" handed over, "-" neither. A line that is only an address counts as
        // delivered and has no mark byte to change.
        if (line.size() > 2 && (line[0] == '+' || line[0] == '-' || line[0] == '?') && line[1] == ' ') {
            e.delivered = line[0] == '+';
            e.handedOver = line[0] == '?';
            e.markOffset = start;
            address = line.mid(2);
        } else {
            e.delivered = true;
            address = line;
        }
        address = address.trimmed();
        // Only this line is lost; the others still count. Its recipient is then missing from the
        // entries and will be served again.
        if (!wellFormedAddress(address)) {
            m_damaged = true;
            continue;
        }
        e.address = QString::fromUtf8(address).toLower();
        m_entries.push_back(e);
    }
    if (m_damaged)
        m_problem = QStringLiteral("Das Versandjournal %1 ist beschädigt. Empfänger, die darin nicht lesbar vermerkt sind, "
                                   "erhalten die Nachricht beim nächsten Senden.")
                        .arg(QDir::toNativeSeparators(m_path));
}

QStringList TSendJournal::delivered() const
{
    QStringList out;
    for (const Entry &e : m_entries)
        if (e.delivered && !out.contains(e.address))
            out << e.address;
    return out;
}

QStringList TSendJournal::listed() const
{
    QStringList out;
    for (const Entry &e : m_entries)
        if (!out.contains(e.address))
            out << e.address;
    return out;
}

QStringList TSendJournal::handedOver() const
{
    QStringList out;
    for (const Entry &e : m_entries)
        if (e.handedOver && !out.contains(e.address))
            out << e.address;
    return out;
}

QStringList TSendJournal::notDelivered(const QStringList &recipients) const
{
    // Recipients merely handed over are still returned, as are those the journal does not know.
    // The result is in lower case and free of duplicates.
    const QStringList done = delivered();
    QStringList out;
    for (const QString &r : recipients) {
        const QString address = r.toLower();
        if (!done.contains(address) && !out.contains(address))
            out << address;
    }
    return out;
}

bool TSendJournal::complete() const
{
    // A journal without entries is not complete; otherwise a missing file would look like a
    // finished send.
    if (m_entries.empty() || m_unusable)
        return false;
    for (const Entry &e : m_entries)
        if (!e.delivered)
            return false;
    return true;
}

bool TSendJournal::ensure(const QStringList &recipients, QString *error, const Replaced &replaced, bool beforeStore)
{
    const auto fail = [&](int code) {
        if (error)
            *error = Platform::writeErrorText(code);
        return false;
    };
    if (m_unusable)
        return fail(EIO);
    QStringList missing;
    // Only recipients not yet listed are added; entries that are no longer among the recipients
    // stay in the journal.
    for (const QString &r : recipients) {
        const QString address = r.toLower();
        const bool known = std::any_of(m_entries.cbegin(), m_entries.cend(), [&](const Entry &e) { return e.address == address; });
        if (!known && !missing.contains(address))
            missing << address;
    }
    // A call that names no replaced copy keeps the one already in the file.
    const Replaced &names = replaced.valid() ? replaced : m_replaced;
    const bool sameReplaced = names.folderFile == m_replaced.folderFile && names.position == m_replaced.position
        && names.messageId == m_replaced.messageId;
    // Still not stored: a rewrite keeps saying so.
    const bool unstoredLine = beforeStore || unstored();
    // Nothing new to say, so the file is left alone. A damaged journal is rewritten even when no
    // recipient is missing, which drops its unreadable lines.
    if (missing.isEmpty() && m_exists && !m_damaged && sameReplaced && unstoredLine == unstored())
        return true;
    QByteArray bytes = replacedLine(names) + (unstoredLine ? QByteArray("stored 0\n") : QByteArray());
    QStringList listed;
    const QStringList done = delivered();
    const QStringList unsure = handedOver();
    bool marks = false;
    // Several lines for one address become one, and the strongest mark wins: "- a@x" and "+ a@x"
    // give "+ a@x", and "?" outranks "-". An address that stood without a mark gets its "+" here
    // and with it a byte at a known place.
    for (const Entry &e : m_entries) {
        if (listed.contains(e.address))
            continue;
        listed << e.address;
        const bool taken = done.contains(e.address);
        marks = marks || taken || unsure.contains(e.address);
        bytes += (taken ? "+ " : unsure.contains(e.address) ? "? " : "- ") + e.address.toUtf8() + '\n';
    }
    for (const QString &address : missing)
        bytes += "- " + address.toUtf8() + '\n';
    // Written beside under a name of its own (exclusive, never through a link) and renamed over the old
    // entry, which replaces the entry itself even where it is a link.
    QString temp;
    int fd = -1;
    // Another name is tried only when the chosen one exists; any other error ends the attempt at
    // once.
    for (int attempt = 0; attempt < 20 && fd < 0; ++attempt) {
        temp = m_path + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return fail(errno);
    }
    if (fd < 0)
        return fail(EEXIST);
    bool ok = Platform::writeWhole(fd, bytes.constData(), bytes.size());
    // A list of recipients not yet taken needs no barrier before the send: lost, it says what no file says,
    // that nothing went. Marks carried over do: they must not be lost behind the new name.
    ok = ok && (!marks || Platform::syncDescriptorData(fd));
    // Saved before close, which may change errno.
    int code = errno;
    ::close(fd);
    if (ok && ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(m_path).constData()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(QFile::encodeName(temp).constData());
        // The old journal is still in place, since the rename comes last; reading it again brings
        // the entries in line with what the disk holds.
        read();
        return fail(code);
    }
    // The lines have moved, so the mark offsets and m_bytes must be taken from the new file before
    // anything is marked.
    read();
    return true;
}

bool TSendJournal::markStored(QString *error)
{
    if (!unstored())
        return true;
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st = {};
    // Only into the very file that was read or written: the same regular file of the same size.
    const bool same = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_size == m_bytes.size();
    const bool ok = same && ::pwrite(fd, "1", 1, off_t(m_storedOffset)) == 1;
    // EIO stands for a file that could be opened but is not the one that was read.
    const int code = fd < 0 ? errno : same ? errno : EIO;
    if (fd >= 0)
        ::close(fd);
    if (!ok) {
        if (error)
            *error = Platform::writeErrorText(code);
        return false;
    }
    m_bytes[m_storedOffset] = '1';
    m_stored = true;
    return true;
}

bool SendJournalBarrier(const QString &journalPath)
{
    // Without a path there is nothing to make durable, and that counts as a failure.
    return !journalPath.isEmpty() && Platform::syncFilesAndFolders({journalPath});
}

bool TSendJournal::markDelivered(const QStringList &recipients, QString *error, bool durable)
{
    // Both open and handed-over entries may become delivered. No caller of writeMarks lists "+"
    // among the old marks, so a delivered entry is never turned back.
    return writeMarks(recipients, '+', "-?", durable, error);
}

bool TSendJournal::markHandedOver(const QStringList &recipients, QString *error)
{
    // Only entries marked "-" change.
    return writeMarks(recipients, '?', "-", false, error);
}

bool TSendJournal::markNotHandedOver(const QStringList &recipients, QString *error)
{
    // Takes back a "?" alone; entries in any other state stay as they are.
    return writeMarks(recipients, '-', "?", false, error);
}

bool TSendJournal::writeMarks(const QStringList &recipients, char mark, const QByteArray &from, bool durable, QString *error)
{
    const auto fail = [&](int code) {
        if (error)
            *error = Platform::writeErrorText(code);
        return false;
    };
    // The marks are set in a copy; m_bytes and the entries change only once the file has been
    // written.
    QByteArray bytes = m_bytes;
    qint64 first = -1, last = -1;
    const auto state = [](const Entry &e) { return e.delivered ? '+' : e.handedOver ? '?' : '-'; };
    for (const Entry &e : m_entries) {
        if (!from.contains(state(e)) || !recipients.contains(e.address, Qt::CaseInsensitive))
            continue;
        if (e.markOffset < 0)
            return fail(EINVAL);
        // first and last enclose all changed marks. In "- a@x\n- b@x\n- c@x\n" the marks stand at
        // 0, 6 and 12; marking a@x and c@x writes 13 bytes from 0, and the "-" of b@x is written
        // back unchanged.
        bytes[e.markOffset] = mark;
        first = first < 0 ? e.markOffset : std::min(first, e.markOffset);
        last = std::max(last, e.markOffset);
    }
    // No entry with a fitting state was named: already marked or unlisted recipients are no error,
    // and the file is not opened.
    if (first < 0)
        return true;
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    // Only into the very file that was read or written: the same regular file of the same size.
    struct stat st = {};
    // The offsets hold only for the file they were taken from; in one of another size a mark could
    // land inside an address.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_size != m_bytes.size()) {
        ::close(fd);
        return fail(EIO);
    }
    // All marks of the copy in one write of the stretch between the first and the last (its other bytes
    // as they are), so a kill cannot leave some of the copy's recipients marked and the others not.
    const qint64 length = last - first + 1;
    bool ok = ::pwrite(fd, bytes.constData() + first, size_t(length), off_t(first)) == length;
    // A journal new since the last barrier needs its folder entry durable too.
    ok = ok && (!durable || (m_entryUnsynced ? Platform::syncFilesAndFolders({m_path}) : Platform::syncDescriptorData(fd)));
    // Kept before close, as in ensure.
    const int code = errno;
    ::close(fd);
    if (!ok)
        return fail(code);
    // Only a durable write settles the folder entry; after any other the flag stays as it was.
    m_entryUnsynced = m_entryUnsynced && !durable;
    m_bytes = bytes;
    // Runs after the write has succeeded. If it failed, the entries keep their old state, and the
    // same call can be made again.
    for (Entry &e : m_entries)
        if (from.contains(state(e)) && recipients.contains(e.address, Qt::CaseInsensitive)) {
            e.delivered = mark == '+';
            e.handedOver = mark == '?';
        }
    return true;
}
