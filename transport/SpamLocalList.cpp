/*
 * Keeps blacklist answers as lines of text in memory and on disk, so that a repeated question for
 * the same address and zone can be answered without a new lookup. The constructor reads the file
 * and sifts out stale lines, lookups and additions work on the list in memory, and the destructor
 * writes it back if it differs. The free functions share one such object under one lock; until
 * CreateSpamLocalList() has run, lookups miss and additions are dropped.
 */
#include "transport/SpamLocalList.h"

#include "core/Protocol.h"
#include "core/UnitMainIni.h"
#include "platform/CodePage.h"
#include "platform/SaveFile.h"

#include <QCoreApplication>
#include <QFile>

#include <memory>
#include <mutex>

namespace {

std::mutex cacheLock;
std::unique_ptr<TSpamLocalList> cache;

constexpr QChar kTab = QLatin1Char('\t');

// Whole hours between the two times, either way round.
qint64 hoursBetween(const QDateTime &a, const QDateTime &b)
{
    // Integer division drops the started hour: 86399 seconds give 23 and 86400 give 24, so with 24
    // expiry hours a line goes at exactly one day.
    return qAbs(a.secsTo(b)) / 3600;
}

} // namespace

TSpamLocalList::TSpamLocalList(const QString &filePath, int expiryHours, const QDateTime &now)
    : FilePath(filePath), ExpiryHours(expiryHours)
{
    if (ExpiryHours < 0)
        return;
    QFile file(FilePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QString text = Platform::fromAnsi(file.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QDateTime time = QDateTime::fromString(line.section(kTab, 3, 3).trimmed(), Qt::RFC2822Date);
        // A dropped line sets Changed, so the file is cleaned up at the end even if no answer is
        // added.
        if (time.isValid() && hoursBetween(time, now) < ExpiryHours)
            Lines.append(line);
        else
            Changed = true;
    }
}

TSpamLocalList::~TSpamLocalList()
{
    if (Changed && !Save())
        qWarning("Spamlocal.dat: cannot write %s", qUtf8Printable(FilePath));
}

int TSpamLocalList::Lookup(const QString &ip, const QString &zone) const
{
    if (ExpiryHours < 0)
        return -1;
    for (const QString &line : Lines) {
        const QStringList fields = line.split(kTab);
        if (fields.size() < 3 || fields.at(0) != ip || fields.at(2) != zone)
            continue;
        bool ok = false;
        // The first matching line decides; if its result is no number, later lines are not tried.
        const int result = fields.at(1).trimmed().toInt(&ok);
        return ok ? result : -1;
    }
    return -1;
}

void TSpamLocalList::Add(const QString &ip, const QString &zone, int result, const QDateTime &now)
{
    const QString text = LineText(ip, result, zone, now);
    Changed = true;
    // Lookup() stops at the first match, so a second line for the same pair would never be seen.
    for (QString &line : Lines) {
        const QStringList fields = line.split(kTab);
        if (fields.size() >= 3 && fields.at(0) == ip && fields.at(2) == zone) {
            line = text;
            return;
        }
    }
    Lines.append(text);
}

bool TSpamLocalList::Save()
{
    if (ExpiryHours < 0)
        return true;
    QByteArray bytes;
    for (const QString &line : std::as_const(Lines))
        bytes += Platform::toAnsi(line) + "\r\n";
    // After a failed write Changed stays set, and the destructor tries once more.
    if (!Platform::saveFileAtomically(FilePath, bytes))
        return false;
    Changed = false;
    return true;
}

QString TSpamLocalList::LineText(const QString &ip, int result, const QString &zone, const QDateTime &time)
{
    return ip + kTab + QString::number(result) + kTab + zone + kTab + InternetDateText(time);
}

void CreateSpamLocalList(int expiryHours)
{
    std::lock_guard guard(cacheLock);
    if (cache)
        return;
    // Written at program end while the application object still lives.
    static bool finalRoutine = false;
    // Without an application object the flag stays false, so a later creation can still register
    // the routine, but never twice.
    if (!finalRoutine && QCoreApplication::instance()) {
        qAddPostRoutine(FreeSpamLocalList);
        finalRoutine = true;
    }
    cache = std::make_unique<TSpamLocalList>(GetMailFilePath(QStringLiteral("Spamlocal.dat")), expiryHours);
}

bool SpamLocalListExists()
{
    std::lock_guard guard(cacheLock);
    return cache != nullptr;
}

int SpamLocalLookup(const QString &ip, const QString &zone)
{
    std::lock_guard guard(cacheLock);
    return cache ? cache->Lookup(ip, zone) : -1;
}

void SpamLocalAdd(const QString &ip, const QString &zone, int result)
{
    std::lock_guard guard(cacheLock);
    if (cache)
        cache->Add(ip, zone, result);
}

void FreeSpamLocalList()
{
    std::lock_guard guard(cacheLock);
    // The destructor writes the file while the lock is held, so no new cache can read it before
    // that.
    cache.reset();
}
