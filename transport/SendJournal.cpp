#include "transport/SendJournal.h"

#include "platform/Durability.h"
#include "platform/SaveFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qint64 kJournalLimit = 1024 * 1024;

QString journalName(const QByteArray &key)
{
    return QStringLiteral("sendjournal-")
        + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24))
        + QStringLiteral(".sdj");
}

} // namespace

QByteArray SendJournalMessageId(const QByteArray &raw)
{
    qsizetype pos = 0;
    QByteArray value;
    bool inId = false;
    while (pos < raw.size()) {
        qsizetype end = raw.indexOf('\n', pos);
        if (end < 0)
            end = raw.size();
        QByteArray line = raw.mid(pos, end - pos);
        pos = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            break; // the end of the header
        const bool continuation = line[0] == ' ' || line[0] == '\t';
        if (inId && continuation) {
            value += ' ' + line.trimmed();
            continue;
        }
        if (inId)
            break;
        if (!continuation && line.size() > 11 && qstrnicmp(line.constData(), "message-id:", 11) == 0) {
            inId = true;
            value = line.mid(11).trimmed();
        }
    }
    value = value.trimmed();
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
    return !path.isEmpty() && QFile::exists(path) && TSendJournal(path).complete();
}

QStringList SendJournalFiles(const QString &mailFolder)
{
    QStringList out;
    const QDir dir(mailFolder);
    for (const QString &name : dir.entryList({QStringLiteral("sendjournal-*.sdj")}, QDir::Files | QDir::Hidden))
        out << dir.filePath(name);
    return out;
}

TSendJournal::TSendJournal(QString path) : m_path(std::move(path))
{
    read();
}

void TSendJournal::read()
{
    m_entries.clear();
    QFile f(m_path);
    if (m_path.isEmpty() || !f.open(QIODevice::ReadOnly) || f.size() > kJournalLimit)
        return;
    const QByteArray all = f.readAll();
    qsizetype pos = 0;
    while (pos < all.size()) {
        qsizetype end = all.indexOf('\n', pos);
        if (end < 0)
            end = all.size();
        const QByteArray line = all.mid(pos, end - pos);
        Entry e;
        if (line.size() > 2 && (line[0] == '+' || line[0] == '-') && line[1] == ' ') {
            e.delivered = line[0] == '+';
            e.markOffset = pos;
            e.address = QString::fromUtf8(line.mid(2).trimmed()).toLower();
        } else {
            e.delivered = true;
            e.address = QString::fromUtf8(line.trimmed()).toLower();
        }
        if (!e.address.isEmpty())
            m_entries.push_back(e);
        pos = end + 1;
    }
}

QStringList TSendJournal::delivered() const
{
    QStringList out;
    for (const Entry &e : m_entries)
        if (e.delivered)
            out << e.address;
    return out;
}

bool TSendJournal::complete() const
{
    if (m_entries.empty())
        return false;
    for (const Entry &e : m_entries)
        if (!e.delivered)
            return false;
    return true;
}

bool TSendJournal::ensure(const QStringList &recipients, QString *error)
{
    QStringList missing;
    for (const QString &r : recipients) {
        const QString address = r.toLower();
        const bool known = std::any_of(m_entries.cbegin(), m_entries.cend(), [&](const Entry &e) { return e.address == address; });
        if (!known && !missing.contains(address))
            missing << address;
    }
    if (missing.isEmpty() && QFile::exists(m_path))
        return true;
    QByteArray bytes;
    for (const Entry &e : m_entries)
        bytes += (e.delivered ? "+ " : "- ") + e.address.toUtf8() + '\n';
    for (const QString &address : missing)
        bytes += "- " + address.toUtf8() + '\n';
    QString why;
    if (!Platform::saveFileAtomically(m_path, bytes, QFileDevice::ReadOwner | QFileDevice::WriteOwner, &why)) {
        if (error)
            *error = why;
        read();
        return false;
    }
    read();
    return true;
}

bool TSendJournal::markDelivered(const QStringList &recipients, QString *error)
{
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = Platform::writeErrorText(errno);
        return false;
    }
    bool ok = true;
    for (Entry &e : m_entries) {
        if (e.delivered || !recipients.contains(e.address, Qt::CaseInsensitive))
            continue;
        if (e.markOffset < 0 || ::pwrite(fd, "+", 1, off_t(e.markOffset)) != 1) {
            ok = false;
            break;
        }
        e.delivered = true;
    }
    ok = ok && Platform::syncDescriptorData(fd);
    if (!ok && error)
        *error = Platform::writeErrorText(errno);
    ::close(fd);
    return ok;
}
