#include "store/MailIndex.h"

#include "core/BlowfishCipher.h"
#include "core/GMimeInclude.h"
#include "core/Protocol.h"
#include "core/TextHtml.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "platform/SaveFile.h"
#include "store/IdMessage.h"
#include "store/OrdnerFile.h"
#include "store/StartIndexRead.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <QTimeZone>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#if defined(__linux__)
#include <sys/mman.h>
#endif
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <unistd.h>

namespace {

std::mutex s_notesMutex;
NoteKeysProvider s_noteKeys;

const QDate kDayZero(1899, 12, 30);

QByteArray cut(QByteArray value)
{
    if (value.size() > MailIndexFormat::kMaxStoredText)
        value.truncate(MailIndexFormat::kMaxStoredText);
    return value;
}

// A UID as a mailbox's copy names it: decimal digits that fit 32 bits' worth of places.
bool isUidText(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > 10)
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A shared string of the file image is copied before it goes to another index.
QByteArray deepCopy(const QByteArray &value)
{
    return QByteArray(value.constData(), value.size());
}

QByteArray ansi(const QString &text)
{
    return cut(Platform::toAnsi(text));
}

bool onMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QString folderBase(const TOrdnerData *node)
{
    if (node->KeptOut)
        return node->sFileName;
    const QString root = GetMailRootFolder();
    return root.isEmpty() || node->sFileName.isEmpty() ? QString() : root + node->sFileName;
}

// The first entry's tag while the folder file holds marks that the index file lacks.
const char *const kStaleTag = "FIDXS";
// The tags of an index whose texts are enciphered with its folder's key (an enciphered folder), and
// its stale form.
const char *const kPlainTag = "FIDX2";
const char *const kCipherTag = "FIDXC";
const char *const kCipherStaleTag = "FIDXD";

// The key of this run's search result files: random, never stored.
QString searchResultKey()
{
    static const QString key = [] {
        static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        QString k;
        for (int i = 0; i < 30; ++i)
            k += QLatin1Char(digits[QRandomGenerator::system()->bounded(int(sizeof digits - 1))]);
        return k;
    }();
    return key;
}

bool cipherImage(const QByteArray &image)
{
    return image.startsWith(kCipherTag) || image.startsWith(kCipherStaleTag);
}

// Each text of an enciphered index runs on a chain of its own, begun with its entry's position, date and
// field number: equal texts of two entries do not look alike in the file. The fields that begin it are
// stored with the entry.
void startTextChain(BlowfishCipher &cipher, qint32 position, double date, int field)
{
    char nonce[16];
    qToLittleEndian<qint32>(position, nonce);
    qToLittleEndian<qint32>(field, nonce + 4);
    qToLittleEndian<double>(date, nonce + 8);
    cipher.reset();
    cipher.encryptCbc(nonce, sizeof nonce);
}

qint64 folderSize(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : -1;
}

const char *const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};

// The common RFC 2822 form "[Day,] d Mon yyyy hh:mm[:ss] zone", parsed without allocating.
bool parseDateFast(const QByteArray &value, QDateTime &out)
{
    const char *p = value.constData();
    const char *end = p + value.size();
    auto skipWs = [&] { while (p < end && (*p == ' ' || *p == '\t')) ++p; };
    auto number = [&](int &n, int maxDigits) {
        int digits = 0;
        n = 0;
        while (p < end && *p >= '0' && *p <= '9' && digits < maxDigits) {
            n = n * 10 + (*p - '0');
            ++p;
            ++digits;
        }
        return digits > 0;
    };
    skipWs();
    if (const void *comma = memchr(p, ',', size_t(end - p)))
        p = static_cast<const char *>(comma) + 1;
    skipWs();
    int day, year, hour, minute, second = 0;
    if (!number(day, 2))
        return false;
    skipWs();
    if (end - p < 3)
        return false;
    int month = -1;
    for (int i = 0; i < 12; ++i) {
        if (qstrnicmp(p, kMonths[i], 3) == 0) {
            month = i + 1;
            break;
        }
    }
    if (month < 0)
        return false;
    p += 3;
    skipWs();
    if (!number(year, 4))
        return false;
    if (year < 50)
        year += 2000;
    else if (year < 1000)
        year += 1900;
    skipWs();
    if (!number(hour, 2) || p >= end || *p != ':')
        return false;
    ++p;
    if (!number(minute, 2))
        return false;
    if (p < end && *p == ':') {
        ++p;
        number(second, 2);
    }
    skipWs();
    int offset = 0;
    if (p < end && (*p == '+' || *p == '-')) {
        const int sign = *p == '-' ? -1 : 1;
        ++p;
        int hhmm;
        if (number(hhmm, 4))
            offset = sign * ((hhmm / 100) * 3600 + (hhmm % 100) * 60);
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return false;
    out = QDateTime(date, time, QTimeZone(offset)); // made local once, by DateTimeToDays
    return true;
}

} // namespace

QString TMIdx::textString(Text t) const
{
    return Platform::fromAnsi(Texts[t]);
}

QString TMIdx::headerText(Text t) const
{
    return HeaderBytesToText(Texts[t]);
}

namespace {

qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

int localOffsetAt(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime).offsetFromUtc();
}

// The local zone's offset from UTC at a moment. Asking the zone costs much more than the rest of a
// date's conversion, and an index rebuild or a header sync converts one date per message, in no
// order of time: the offset is kept per UTC day (per thread), unless it changes inside that day.
int localOffset(qint64 msecs)
{
    constexpr int kNotUniform = std::numeric_limits<int>::min();
    thread_local std::unordered_map<qint64, int> days;
    const qint64 day = floorDiv(msecs, 86400000);
    auto it = days.find(day);
    if (it == days.end()) {
        if (days.size() > 20000) // decades of mail; a stray far date does not grow it for ever
            days.clear();
        const int start = localOffsetAt(day * 86400000);
        it = days.emplace(day, localOffsetAt(day * 86400000 + 86399999) == start ? start : kNotUniform).first;
    }
    return it->second != kNotUniform ? it->second : localOffsetAt(msecs);
}

} // namespace

double DateTimeToDays(const QDateTime &dt)
{
    if (!dt.isValid()) {
        const QDateTime local = dt.toLocalTime();
        return double(kDayZero.daysTo(local.date())) + local.time().msecsSinceStartOfDay() / 86400000.0;
    }
    // Whole local days since 1 Jan 1970 plus the part of the day, as the local date and time give it.
    const qint64 localMs = dt.toMSecsSinceEpoch() + qint64(localOffset(dt.toMSecsSinceEpoch())) * 1000;
    const qint64 day = floorDiv(localMs, 86400000);
    return double(day + kDayZero.daysTo(QDate(1970, 1, 1))) + double(localMs - day * 86400000) / 86400000.0;
}

QDateTime DaysToDateTime(double days)
{
    const qint64 whole = qint64(std::floor(days));
    const qint64 msecs = qint64(std::llround((days - double(whole)) * 86400000.0));
    return QDateTime(kDayZero.addDays(whole), QTime(0, 0)).addMSecs(msecs);
}

void SetNoteKeysProvider(NoteKeysProvider provider)
{
    std::lock_guard lock(s_notesMutex);
    s_noteKeys = std::move(provider);
}

RawHeaderFields ParseRawHeader(const QByteArray &text)
{
    RawHeaderFields f;
    const char *base = text.constData();
    const qsizetype size = qMin(text.size(), MaxHeaderBlock); // past it a header is read as body
    QByteArray *current = nullptr;
    bool uidLast = false; // the header's last line so far is X-TOLVAR-UID
    qsizetype pos = 0;
    while (pos < size) {
        const char *nl = static_cast<const char *>(memchr(base + pos, '\n', size_t(size - pos)));
        const qsizetype lineEnd = nl ? nl - base : size;
        qsizetype contentEnd = lineEnd;
        if (contentEnd > pos && base[contentEnd - 1] == '\r')
            --contentEnd;
        if (contentEnd == pos) { // the empty line ends the header
            f.headerEnd = pos;
            if (!uidLast)
                f.uid.clear();
            return f;
        }
        const char first = base[pos];
        if (first == ' ' || first == '\t') {
            if (current) {
                qsizetype s = pos;
                while (s < contentEnd && (base[s] == ' ' || base[s] == '\t'))
                    ++s;
                current->append(' ');
                current->append(base + s, contentEnd - s);
            }
        } else {
            current = nullptr;
            uidLast = false;
            const char *colon = static_cast<const char *>(memchr(base + pos, ':', size_t(contentEnd - pos)));
            if (colon) {
                const qsizetype nameLen = colon - (base + pos);
                auto is = [&](const char *name) {
                    return qsizetype(strlen(name)) == nameLen && qstrnicmp(base + pos, name, uint(nameLen)) == 0;
                };
                switch (first | 0x20) {
                case 's': if (is("subject")) current = &f.subject; break;
                case 'f': if (is("from")) current = &f.from; break;
                case 't': if (is("to")) current = &f.to; break;
                case 'c': if (is("cc")) current = &f.cc; break;
                case 'd': if (is("date")) current = &f.date; break;
                case 'm': if (is("message-id")) current = &f.msgId; break;
                case 'r': if (is("received")) current = &f.received; break;
                case 'x':
                    if (is("x-tolvar-received")) {
                        current = &f.tolvarReceived;
                    } else if (is("x-tolvar-uid")) {
                        f.uid.clear(); // the line this program adds stands last
                        current = &f.uid;
                        uidLast = true;
                    }
                    break;
                default: break;
                }
                if (current && !current->isEmpty())
                    current = nullptr; // the first of a repeated header counts
                if (current) {
                    qsizetype s = colon - base + 1;
                    while (s < contentEnd && (base[s] == ' ' || base[s] == '\t'))
                        ++s;
                    current->append(base + s, contentEnd - s);
                }
            }
        }
        pos = lineEnd + 1;
    }
    f.headerEnd = size;
    f.uid.clear(); // only a header that ends with its empty line was completed by this program
    return f;
}

namespace {
double dateDays(const QByteArray &value)
{
    QDateTime dt;
    if (!value.isEmpty() && !parseDateFast(value, dt)) {
        dt = QDateTime::fromString(QString::fromLatin1(value.trimmed()), Qt::RFC2822Date);
    }
    return dt.isValid() ? DateTimeToDays(dt) : 0;
}
} // namespace

QByteArray MessageMarkKey(const QByteArray &text)
{
    const RawHeaderFields f = ParseRawHeader(text);
    if (!f.msgId.isEmpty())
        return cut(f.msgId);
    return GetHashId(Platform::fromAnsi(text.left(f.headerEnd))).toLatin1();
}

double ParseMailDateDays(const QByteArray &value)
{
    const double days = dateDays(value);
    return days != 0 ? days : DateTimeToDays(QDateTime::currentDateTime());
}

double HeaderDateDays(const QByteArray &date, const QByteArray &received, const QByteArray &tolvarReceived)
{
    if (const double days = dateDays(date); days != 0)
        return days;
    // A Received line ends with "; <date>".
    if (const qsizetype semicolon = received.lastIndexOf(';'); semicolon >= 0)
        if (const double days = dateDays(received.mid(semicolon + 1)); days != 0)
            return days;
    return dateDays(tolvarReceived);
}

// ---------------------------------------------------------------------------------------------------

TMailIndex::TMailIndex(TOrdnerData *node, bool deleteOld) : m_node(node)
{
    if (!node)
        return;
    const QString base = folderBase(node);
    if (base.isEmpty())
        return;
    m_folderPath = base + QStringLiteral(".ms1");
    if (QFileInfo::exists(base + QStringLiteral(".msc"))) {
        m_folderPath = base + QStringLiteral(".msc");
        m_encrypted = true;
        setTextKey(node->FolderPassword);
    }
    // An enciphered folder's index waits for the password: no entries, and its file stays as it is.
    if (m_encrypted && m_textKey.isEmpty())
        return;
    m_indexPath = base + QStringLiteral(".idx");
    // A search result's hits may come from locked folders: its file, which lives for this run only, is
    // enciphered with a key that lives in memory only.
    const bool isResultIndex = node->NotSaved && !QFileInfo::exists(m_folderPath);
    if (isResultIndex)
        setTextKey(searchResultKey());
    if (deleteOld)
        QFile::remove(m_indexPath);
    auto file = std::make_unique<QFile>(m_indexPath);
    if (file->open(QIODevice::ReadOnly)) {
        // The start folder's entries may be made already, from this very file.
        std::optional<StartIndexRead::Taken> early;
        if (!isResultIndex)
            early = StartIndexRead::take(m_indexPath, file->handle());
        if (early)
            file = std::move(early->mapped);
        // The file is mapped, not copied: the entries' strings point into the mapping.
        const qint64 size = file->size();
        const uchar *map = nullptr;
        if (early)
            map = reinterpret_cast<const uchar *>(early->parse->image().constData());
        else if (size > 0 && size < std::numeric_limits<qsizetype>::max())
            map = file->map(0, size);
        const QByteArray image = early ? early->parse->image()
                                 : map ? QByteArray::fromRawData(reinterpret_cast<const char *>(map), qsizetype(size))
                                       : file->readAll();
        // A search result has no folder file of its own: its entries name records of other folders.
        const bool resultIndex = isResultIndex;
        // Records behind the last indexed one were written by a run that ended before its index did
        // (a kill, a crash): they are added to what the file knows, which keeps its UIDs, marks and dates.
        qint64 tail = -1;
        if ((early ? LoadFromParse(*early->parse) : LoadFromStream(image))
            && (resultIndex || MatchesFolderFile(&tail) || (tail >= 0 && addUnindexedRecords(tail)))) {
            if (map)
                m_mapped = std::move(file);
            m_rebuilt = m_changed; // in part from the folder file
            // An enciphered folder's index in clear (an older version's) is written anew enciphered.
            if (!m_textKey.isEmpty() && !cipherImage(image) && !image.isEmpty())
                m_changed = true;
            // Left while marks went into the folder file (the program did not end): those bytes count.
            if (image.startsWith(kStaleTag) || image.startsWith(kCipherStaleTag))
                refreshMarksFromFolderFile();
            else if (m_changed)
                Flush();
            return;
        }
        {
            std::unique_lock lock(m_lock);
            m_entries.clear();
            m_image.clear();
            invalidateMapsLocked();
        }
        file.reset();
        QFile::remove(m_indexPath);
    }
    rebuildAndFlush();
}

TMailIndex::TMailIndex(TOrdnerData *node, const TMailIndex &carry)
    : m_node(node), m_savedMarks(carry.m_savedMarks), m_savedDates(carry.m_savedDates)
{
    const QString base = node ? folderBase(node) : QString();
    if (base.isEmpty())
        return;
    m_folderPath = base + QStringLiteral(".ms1");
    if (QFileInfo::exists(base + QStringLiteral(".msc"))) {
        m_folderPath = base + QStringLiteral(".msc");
        m_encrypted = true;
        setTextKey(node->FolderPassword);
    }
    if (m_encrypted && m_textKey.isEmpty())
        return;
    m_indexPath = base + QStringLiteral(".idx");
    QFile::remove(m_indexPath);
    rebuildAndFlush();
    ForgetKeptDates();
}

TMailIndex::~TMailIndex()
{
    Flush();
}

void TMailIndex::rebuildAndFlush()
{
    Rebuild();
    m_rebuilt = true;
    m_changed = true;
    Flush();
}

bool TMailIndex::Flush()
{
    if (!m_changed || m_indexPath.isEmpty())
        return true;
    // A crash while writing leaves the old file whole: the new one replaces it only when complete. The
    // entries go out piece by piece, never as one image of them all beside them.
    if (!Platform::saveFileAtomically(m_indexPath, [this](const Platform::WriteBytes &write) { return writeEntries(write); },
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    m_changed = false;
    m_staleMarked = false;
    return true;
}

void TMailIndex::MarkFileStale()
{
    std::unique_lock lock(m_lock);
    if (m_staleMarked || m_indexPath.isEmpty())
        return;
    m_staleMarked = true;
    // Every entry's tag is skipped by readers; the first one tells the next load to look again.
    QFile file(m_indexPath);
    const char *tag = textsEnciphered() ? kCipherStaleTag : kStaleTag;
    if (file.open(QIODevice::ReadWrite) && file.size() >= qint64(qstrlen(tag)))
        m_staleMarked = ::pwrite(int(file.handle()), tag, qstrlen(tag), 0) == qint64(qstrlen(tag));
}

void TMailIndex::refreshMarksFromFolderFile()
{
    QFile folder(m_folderPath);
    if (!folder.open(QIODevice::ReadOnly))
        return;
    const int fd = int(folder.handle());
    const qint64 size = folder.size();
    {
        std::unique_lock lock(m_lock);
        for (auto &e : m_entries) {
            if (e->Position < 0 || e->Position + OrdnerFile::kStatusOffset >= size)
                continue;
            char deleted = 0, status = 0;
            if (::pread(fd, &deleted, 1, e->Position) != 1 || ::pread(fd, &status, 1, e->Position + OrdnerFile::kStatusOffset) != 1)
                continue;
            e->Deleted = quint8(deleted);
            e->Status = (e->Status & ~0xFF) | quint8(status);
        }
    }
    m_changed = true;
    Flush();
}

void TMailIndex::RebuildIfFileMissing()
{
    if (!m_indexPath.isEmpty() && !QFileInfo::exists(m_indexPath))
        rebuildAndFlush();
}

void TMailIndex::DropFileUntilFlush()
{
    if (m_indexPath.isEmpty())
        return;
    QFile::remove(m_indexPath);
    m_changed = true;
}

namespace {

// A first string length no load accepts: the file of a suspended index.
constexpr qint32 kSuspendedLength = -1;

qsizetype entryBytes(const TMIdx &e)
{
    qsizetype n = MailIndexFormat::kFixedSize + 4 * TMIdx::TextCount;
    for (const QByteArray &t : e.Texts)
        n += t.size();
    return n;
}

// An entry as the file holds it; with a cipher its texts are enciphered.
char *putEntry(char *p, const TMIdx &e, const char *tag, BlowfishCipher *cipher)
{
    auto put32 = [&](qint32 v) { qToLittleEndian<qint32>(v, p); p += 4; };
    memcpy(p, tag, 5);
    p += 5;
    put32(e.Position);
    *p++ = char(e.Deleted);
    put32(e.Status);
    put32(e.Size);
    put32(e.Mark);
    qToLittleEndian<double>(e.Date, p);
    p += 8;
    for (int field = 0; field < TMIdx::TextCount; ++field) {
        const QByteArray &t = e.Texts[size_t(field)];
        put32(qint32(t.size()));
        if (!t.isEmpty()) {
            memcpy(p, t.constData(), size_t(t.size()));
            if (cipher) {
                startTextChain(*cipher, e.Position, e.Date, field);
                cipher->encryptCbc(p, t.size());
            }
        }
        p += t.size();
    }
    return p;
}

bool pwriteAll(int fd, const char *data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), offset);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

} // namespace

QByteArray TMailIndex::SaveToStream() const
{
    std::shared_lock lock(m_lock);
    QByteArray out(fileBytesLocked(), Qt::Uninitialized);
    char *p = out.data();
    const std::unique_ptr<BlowfishCipher> cipher = newTextCipher();
    for (const auto &e : m_entries)
        p = putEntry(p, *e, entryTag(), cipher.get());
    return out;
}

bool TMailIndex::writeEntries(const std::function<bool(const char *, qint64)> &write) const
{
    constexpr qsizetype kPiece = 1 << 20;
    std::shared_lock lock(m_lock);
    QByteArray piece;
    piece.reserve(kPiece);
    const std::unique_ptr<BlowfishCipher> cipher = newTextCipher();
    for (const auto &e : m_entries) {
        const qsizetype n = entryBytes(*e);
        if (!piece.isEmpty() && piece.size() + n > kPiece) {
            if (!write(piece.constData(), piece.size()))
                return false;
            piece.resize(0);
        }
        const qsizetype at = piece.size();
        piece.resize(at + n);
        putEntry(piece.data() + at, *e, entryTag(), cipher.get());
    }
    return write(piece.constData(), piece.size());
}

qint64 TMailIndex::fileBytesLocked() const
{
    qint64 total = 0;
    for (const auto &e : m_entries)
        total += entryBytes(*e);
    return total;
}

std::vector<TMIdx> TMailIndex::EntriesAtPositions(const std::vector<qint32> &positions) const
{
    std::vector<TMIdx> out(positions.size());
    std::unordered_map<qint32, size_t> slot;
    slot.reserve(positions.size());
    for (size_t i = 0; i < positions.size(); ++i)
        if (positions[i] >= 0)
            slot.emplace(positions[i], i);
    std::shared_lock lock(m_lock);
    for (const auto &e : m_entries) {
        const auto it = slot.find(e->Position);
        if (it == slot.end())
            continue;
        TMIdx &copy = out[it->second];
        copy = *e;
        for (QByteArray &t : copy.Texts)
            t = deepCopy(t); // the loaded file's image may go before the copy does
        slot.erase(it); // the first entry counts
        if (slot.empty())
            break;
    }
    return out;
}

namespace {

// Where each run of entries of an index image starts (every `every` entries), and how many entries
// it holds; false when any entry is damaged (then nothing of the image is taken).
bool scanIndexEntries(const QByteArray &image, size_t every, std::vector<qsizetype> &starts, size_t &count)
{
    const char *base = image.constData();
    const qsizetype size = image.size();
    qsizetype pos = 0;
    count = 0;
    while (pos < size) {
        if (size - pos < MailIndexFormat::kFixedSize)
            return false;
        if (count % every == 0)
            starts.push_back(pos);
        pos += MailIndexFormat::kFixedSize;
        for (int t = 0; t < TMIdx::TextCount; ++t) {
            if (size - pos < 4)
                return false;
            const qint32 len = qFromLittleEndian<qint32>(base + pos);
            pos += 4;
            if (len < 0 || len > MailIndexFormat::kMaxStringBytes || len > size - pos)
                return false;
            pos += len;
        }
        ++count;
    }
    return true;
}

// Memory for entries that are all written at once, in large pages where the system allows it: the first
// touch of 25 MB in small pages (6,000 page faults) was half the time of a 100,000-entry load.
std::unique_ptr<std::byte[]> newEntryBlock(size_t bytes)
{
    auto block = std::make_unique_for_overwrite<std::byte[]>(bytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kLarge = 2u << 20;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block.get()) + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block.get()) + bytes) & ~(kLarge - 1);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE); // a hint: failure changes nothing
#endif
    return block;
}

// Makes the entries [first, end) of a scanned image in place, from the one starting at pos.
void parseIndexEntries(const QByteArray &image, qsizetype pos, size_t first, size_t end, std::byte *block,
                       std::vector<TMIdxPtr> &entries)
{
    const char *base = image.constData();
    TMIdxDelete del;
    del.inBlock = true;
    for (size_t i = first; i < end; ++i) {
        // Not zeroed first: every entry is constructed in place.
        TMIdx *e = new (block + i * sizeof(TMIdx)) TMIdx;
        entries[i] = TMIdxPtr(e, del);
        const char *p = base + pos + 5; // the tag is not compared
        e->Position = qFromLittleEndian<qint32>(p);
        e->Deleted = quint8(p[4]);
        e->Status = qFromLittleEndian<qint32>(p + 5);
        e->Size = qFromLittleEndian<qint32>(p + 9);
        e->Mark = qFromLittleEndian<qint32>(p + 13);
        e->Date = qFromLittleEndian<double>(p + 17);
        pos += MailIndexFormat::kFixedSize;
        for (QByteArray &t : e->Texts) {
            const qint32 len = qFromLittleEndian<qint32>(base + pos);
            pos += 4;
            if (len > 0)
                t = QByteArray::fromRawData(base + pos, len);
            pos += len;
        }
    }
}

} // namespace

void TMailIndex::addToMapsLocked(TMIdx *e)
{
    std::lock_guard maps(m_mapsMutex);
    if (!m_mapsValid)
        return;
    if (!m_byPosition.contains(e->Position))
        m_byPosition.insert(e->Position, e);
    if (!m_byUid.contains(e->Texts[TMIdx::Uid]))
        m_byUid.insert(e->Texts[TMIdx::Uid], e);
    if (!m_byMessageId.contains(e->markKey()))
        m_byMessageId.insert(e->markKey(), e);
}

void TMailIndex::AppendEntries(std::vector<TMIdx> entries)
{
    if (entries.empty())
        return;
    std::unique_lock lock(m_lock);
    // The file is current when nothing changed since it was written: then the new entries follow it.
    bool current = !m_changed && !m_suspended && !m_indexPath.isEmpty();
    QFile file(m_indexPath);
    if (current)
        current = file.open(QIODevice::ReadWrite) && file.size() == fileBytesLocked();
    qsizetype bytes = 0;
    for (const TMIdx &e : entries)
        bytes += entryBytes(e);
    QByteArray image(current ? bytes : 0, Qt::Uninitialized);
    char *p = image.data();
    const std::unique_ptr<BlowfishCipher> cipher = current ? newTextCipher() : nullptr;
    for (TMIdx &e : entries) {
        if (current)
            p = putEntry(p, e, entryTag(), cipher.get());
        auto owned = std::make_unique<TMIdx>(std::move(e));
        addToMapsLocked(owned.get());
        m_entries.push_back(std::move(owned));
    }
    if (!current) {
        m_changed = true;
        return;
    }
    const qint64 end = file.size();
    if (!pwriteAll(int(file.handle()), image.constData(), image.size(), end)) {
        // A full disk: the file stays as it was (no torn entry at its end), the next flush writes it whole.
        (void)::ftruncate(int(file.handle()), end);
        m_changed = true;
    }
}

void TMailIndex::SuspendFile()
{
    {
        std::unique_lock lock(m_lock);
        m_suspended = false;
        if (m_indexPath.isEmpty())
            return;
        if (!m_changed && !m_entries.empty()) {
            QFile file(m_indexPath);
            char bad[4];
            qToLittleEndian<qint32>(kSuspendedLength, bad);
            if (file.open(QIODevice::ReadWrite) && file.size() == fileBytesLocked()
                && pwriteAll(int(file.handle()), bad, 4, MailIndexFormat::kFixedSize)) {
                m_suspended = true;
                return;
            }
        }
    }
    DropFileUntilFlush();
}

bool TMailIndex::ResumeFileWithDeleted(const std::vector<qint32> &positions)
{
    std::unique_lock lock(m_lock);
    std::unordered_set<qint32> wanted(positions.begin(), positions.end());
    size_t first = m_entries.size();
    for (size_t i = 0; i < m_entries.size() && !wanted.empty(); ++i) {
        if (wanted.erase(m_entries[i]->Position)) {
            m_entries[i]->Deleted = 1;
            first = std::min(first, i);
        }
    }
    const bool inPlace = m_suspended && !m_changed;
    m_suspended = false;
    if (inPlace && !m_entries.empty()) {
        // The entries from the first marked one on are written over the file in a few large writes (the
        // marks lie in nearly every page of it; one write per mark costs more); the size stays.
        qint64 offset = 0;
        for (size_t i = 0; i < first; ++i)
            offset += entryBytes(*m_entries[i]);
        QFile file(m_indexPath);
        bool ok = file.open(QIODevice::ReadWrite) && file.size() == offset + [&] {
            qint64 rest = 0;
            for (size_t i = first; i < m_entries.size(); ++i)
                rest += entryBytes(*m_entries[i]);
            return rest;
        }();
        const int fd = ok ? int(file.handle()) : -1;
        QByteArray block;
        constexpr qsizetype kBlock = 1 << 20;
        block.reserve(kBlock + 4096);
        const std::unique_ptr<BlowfishCipher> cipher = newTextCipher();
        for (size_t i = first; ok && i < m_entries.size(); ++i) {
            const qsizetype at = block.size();
            block.resize(at + entryBytes(*m_entries[i]));
            putEntry(block.data() + at, *m_entries[i], entryTag(), cipher.get());
            if (i == 0)
                qToLittleEndian<qint32>(kSuspendedLength, block.data() + MailIndexFormat::kFixedSize);
            if (block.size() >= kBlock || i + 1 == m_entries.size()) {
                ok = pwriteAll(fd, block.constData(), block.size(), offset);
                offset += block.size();
                block.truncate(0);
            }
        }
        // Last: the first length back, and the file loads again.
        char firstLength[4];
        qToLittleEndian<qint32>(qint32(m_entries.front()->Texts[0].size()), firstLength);
        if (ok && pwriteAll(fd, firstLength, 4, MailIndexFormat::kFixedSize))
            return true;
    }
    m_changed = true;
    lock.unlock();
    return Flush();
}

namespace {
constexpr size_t kParseRun = 8192;
}

TIndexImageParse::TIndexImageParse(const QByteArray &image) : m_image(image)
{
    // One allocation for all entries (counted first): a large folder loads without 100,000 small ones.
    m_ok = scanIndexEntries(m_image, kParseRun, m_starts, m_count);
    if (!m_ok)
        m_starts.clear();
    if (m_ok && m_count > 0) {
        m_blocks.push_back(newEntryBlock(m_count * sizeof(TMIdx)));
        m_entries.resize(m_count);
    }
}

size_t TIndexImageParse::threads() const
{
    // Making the entries is mostly the first touch of their memory (25 MB for 100,000): a large index is
    // made on several threads, whose page faults run side by side. When no large page is free the kernel
    // compacts memory first, in the faulting thread: one thread alone then waited 60-120 ms instead of 10.
    return m_count < 3 * kParseRun ? 1
                                   : std::min<size_t>(runs(), std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

void TIndexImageParse::work()
{
    // Each thread takes the next run left: a helper that has not started yet leaves its runs to the others.
    const size_t total = runs();
    for (size_t r = m_next++; r < total; r = m_next++) {
        parseIndexEntries(m_image, m_starts[r], r * kParseRun, std::min(m_count, (r + 1) * kParseRun),
                          m_blocks.front().get(), m_entries);
        std::lock_guard lock(m_doneMutex);
        if (++m_done == total)
            m_doneChanged.notify_all();
    }
}

void TIndexImageParse::finish()
{
    work();
    std::unique_lock lock(m_doneMutex);
    m_doneChanged.wait(lock, [this] { return m_done == runs(); });
}

void TIndexImageParse::makeAll()
{
    std::vector<std::thread> helpers;
    try {
        for (size_t t = 1; t < threads() && runsLeft(); ++t)
            helpers.emplace_back([this] { work(); });
    } catch (const std::system_error &) {
        // Fewer helpers: the runs are taken by those there are.
    }
    finish();
    for (std::thread &h : helpers)
        h.join();
}

bool TMailIndex::LoadFromStream(const QByteArray &image)
{
    TIndexImageParse parse(image);
    parse.makeAll();
    return LoadFromParse(parse);
}

bool TMailIndex::LoadFromParse(TIndexImageParse &parse)
{
    const QByteArray &image = parse.image();
    const bool ok = parse.ok();
    std::vector<std::unique_ptr<std::byte[]>> blocks = parse.takeBlocks(); // declared first: freed after the entries
    std::vector<TMIdxPtr> entries = parse.takeEntries();
    std::unique_lock lock(m_lock);
    m_entries.clear();
    invalidateMapsLocked();
    if (!ok) {
        m_image.clear();
        return false;
    }
    const bool enciphered = cipherImage(image);
    m_textsOpaque = false;
    if (enciphered && m_textKey.isEmpty()) {
        // Without the key only a job that leaves the texts as they are may hold them (a journal's
        // recovery marking records deleted); a folder's own index is made anew.
        if (m_node)
            return false;
        m_textsOpaque = true;
    }
    m_image = image; // the entries' strings live in it
    m_entries = std::move(entries);
    for (auto &b : blocks)
        m_blocks.push_back(std::move(b));
    if (enciphered && !m_textKey.isEmpty()) {
        BlowfishCipher cipher;
        cipher.initFromPassword(m_textKey);
        for (auto &e : m_entries)
            for (int field = 0; field < TMIdx::TextCount; ++field) {
                QByteArray &t = e->Texts[size_t(field)];
                if (t.isEmpty())
                    continue;
                t = QByteArray(t.constData(), t.size());
                startTextChain(cipher, e->Position, e->Date, field);
                cipher.decryptCbc(t);
            }
    }
    return true;
}

bool TMailIndex::textsEnciphered() const
{
    return !m_textKey.isEmpty() || m_textsOpaque;
}

const char *TMailIndex::entryTag() const
{
    return textsEnciphered() ? kCipherTag : kPlainTag;
}

std::unique_ptr<BlowfishCipher> TMailIndex::newTextCipher() const
{
    if (m_textKey.isEmpty())
        return nullptr; // plain, or texts that are enciphered already
    auto cipher = std::make_unique<BlowfishCipher>();
    cipher->initFromPassword(m_textKey);
    return cipher;
}

void TMailIndex::setTextKey(const QString &folderPassword)
{
    m_textKey = folderPassword.isEmpty() ? QByteArray() : FolderPasswordBytes(folderPassword);
}

bool TMailIndex::MatchesFolderFile(qint64 *unindexedTail) const
{
    if (unindexedTail)
        *unindexedTail = -1;
    const qint64 fileSize = folderSize(m_folderPath);
    const qint64 start = m_encrypted ? OrdnerFile::kCheckBlockSize : 0;
    qint64 last = -1;
    {
        std::shared_lock lock(m_lock);
        for (const auto &e : m_entries) {
            if (e->Position < 0)
                continue;
            if (e->Position < start || e->Position >= fileSize)
                return false;
            last = qMax<qint64>(last, e->Position);
        }
    }
    if (fileSize <= start)
        return last < 0;
    QFile file(m_folderPath);
    if (!file.open(QIODevice::ReadOnly))
        return true; // cannot look: keep what there is
    const uchar *map = file.map(0, fileSize);
    if (!map)
        return true;
    qint64 pos = start;
    bool ok = true;
    if (last >= 0) {
        qint32 n = 0;
        ok = FolderRecordScanner::wholeAt(map, fileSize, last, &n);
        pos = last + qint64(n) + OrdnerFile::kRecordOverhead;
    }
    // Records after the last indexed one would be invisible; a damaged tail is no message, nor is a
    // record past the largest position.
    if (ok) {
        const qint64 tailStart = pos;
        FolderRecordScanner scan(map, fileSize, pos);
        qint32 n = 0;
        while (ok && scan.next(pos, n))
            ok = n == 0;
        if (!ok && unindexedTail)
            *unindexedTail = tailStart;
    }
    file.unmap(const_cast<uchar *>(map));
    return ok;
}

int TMailIndex::Rebuild()
{
    if (!m_node || m_folderPath.isEmpty())
        return -1;
    if (!QFileInfo::exists(m_folderPath)) {
        std::unique_lock lock(m_lock);
        m_entries.clear();
        invalidateMapsLocked();
        return -1;
    }
    OrdnerLock mark(m_node);
    return rebuildLocked(currentNoteKeys());
}

QSet<QByteArray> TMailIndex::currentNoteKeys()
{
    NoteKeysProvider provider;
    {
        std::lock_guard lock(s_notesMutex);
        provider = s_noteKeys;
    }
    return provider ? provider() : QSet<QByteArray>(); // once per rebuild, not once per record
}

TMIdxPtr TMailIndex::entryFromRecord(const uchar *map, qint64 pos, qint32 n, const QString &password,
                                     const QSet<QByteArray> &noteKeys) const
{
    if (n <= 0)
        return nullptr;
    const char *nameBytes = reinterpret_cast<const char *>(map + pos + 20);
    const qsizetype nameLen = qsizetype(strnlen(nameBytes, OrdnerFile::kAccountNameSize));
    const char *textStart = reinterpret_cast<const char *>(map + pos + 45);
    QByteArray text;
    if (m_encrypted) {
        text = QByteArray(textStart, n);
        DecryptData(text, password);
    } else {
        text = QByteArray::fromRawData(textStart, n);
    }
    const RawHeaderFields f = ParseRawHeader(text);
    TMIdxPtr e(new TMIdx);
    e->Position = qint32(pos);
    e->Deleted = map[pos];
    e->Status = map[pos + OrdnerFile::kStatusOffset];
    e->Size = n;
    const double named = HeaderDateDays(f.date, f.received, f.tolvarReceived);
    e->Texts[TMIdx::MsgId] = cut(f.msgId);
    e->Texts[TMIdx::Account] = QByteArray(nameBytes, nameLen);
    e->Texts[TMIdx::Subject] = cut(f.subject);
    e->Texts[TMIdx::From] = cut(f.from);
    e->Texts[TMIdx::To] = cut(f.to);
    e->Texts[TMIdx::Cc] = cut(f.cc);
    // A mailbox's copy names the UID it was fetched under: the index finds it again without the server.
    if (m_node && m_node->bImap && !m_node->Mailbox.isEmpty() && e->Deleted == 0 && isUidText(f.uid))
        e->Texts[TMIdx::Uid] = f.uid;
    if (f.msgId.isEmpty())
        e->Texts[TMIdx::HashId] = GetHashId(Platform::fromAnsi(text.left(f.headerEnd))).toLatin1();
    e->Date = named != 0 ? named : keptOrNow(e->markKey());
    e->Mark = LookupColourMark(e->markKey());
    if (!noteKeys.isEmpty() && noteKeys.contains(e->markKey()))
        e->Mark = -1;
    return e;
}

bool TMailIndex::addUnindexedRecords(qint64 from)
{
    if (!m_node)
        return false;
    QFile file(m_folderPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 fileSize = file.size();
    const uchar *map = fileSize > 0 ? file.map(0, fileSize) : nullptr;
    if (!map)
        return false;
    OrdnerLock mark(m_node);
    const QSet<QByteArray> noteKeys = currentNoteKeys();
    const QString password = m_encrypted ? m_node->FolderPassword : QString();
    std::unique_lock lock(m_lock);
    // Entries the header synchronisation listed whose copy the file holds now, and UIDs that have one.
    QHash<QByteArray, TMIdx *> waiting;
    QSet<QByteArray> stored;
    for (const auto &e : m_entries) {
        const QByteArray &uid = e->Texts[TMIdx::Uid];
        if (uid.isEmpty())
            continue;
        if (e->Position < 0)
            waiting.insert(uid, e.get());
        else
            stored.insert(uid);
    }
    FolderRecordScanner scan(map, fileSize, from);
    qint64 pos = 0;
    qint32 n = 0;
    int added = 0;
    while (scan.next(pos, n)) {
        TMIdxPtr e = entryFromRecord(map, pos, n, password, noteKeys);
        if (!e)
            continue;
        const QByteArray uid = e->Texts[TMIdx::Uid];
        if (!uid.isEmpty()) {
            if (TMIdx *listed = waiting.take(uid)) {
                listed->Position = e->Position;
                if (listed->Size <= 0)
                    listed->Size = e->Size;
                stored.insert(uid);
                ++added;
                continue;
            }
            if (stored.contains(uid)) // a second copy of one message is not shown twice
                e->Deleted = 1;
            stored.insert(uid);
        }
        m_entries.push_back(std::move(e));
        ++added;
    }
    file.unmap(const_cast<uchar *>(map));
    invalidateMapsLocked();
    m_changed = true;
    WriteLog(LogGeneral, QStringLiteral("Index"),
             QStringLiteral("%1: %2 Nachrichten hinter dem Index nachgetragen").arg(m_folderPath).arg(added));
    return true;
}

int TMailIndex::rebuildLocked(const QSet<QByteArray> &noteKeys)
{
    if (waitsForKey())
        return -1; // the records cannot be read

    QFile file(m_folderPath);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const qint64 fileSize = file.size();
    const uchar *map = fileSize > 0 ? file.map(0, fileSize) : nullptr;
    QByteArray whole;
    if (!map && fileSize > 0) {
        whole = file.readAll();
        map = reinterpret_cast<const uchar *>(whole.constData());
    }
    const QString password = m_encrypted && m_node ? m_node->FolderPassword : QString();
    const bool mainThread = onMainThread();
    // Built aside and swapped in: readers (also window messages handled below) see the old entries.
    std::vector<TMIdxPtr> entries;
    entries.reserve(size_t(fileSize / 4096 + 16));
    const QString statusFormat =
        QStringLiteral("Bitte warten.... indiziere Mail %1");
    FolderRecordScanner scan(map, fileSize, m_encrypted ? OrdnerFile::kCheckBlockSize : 0);
    qint64 pos = 0;
    qint32 n = 0;
    int count = 0;
    QElapsedTimer progressClock;
    StatusProgress progress;
    QSet<QByteArray> uids;
    while (scan.next(pos, n)) {
        ++count;
        // Progress at most ten times a second: each update repaints, which under X costs more than
        // indexing the records between two of them.
        if (count % 20 == 0 && (!progressClock.isValid() || progressClock.elapsed() >= 100)) {
            progressClock.start();
            progress.show(statusFormat.arg(count));
            if (mainThread)
                QCoreApplication::processEvents();
        }
        if (TMIdxPtr e = entryFromRecord(map, pos, n, password, noteKeys)) {
            const QByteArray &uid = e->Texts[TMIdx::Uid];
            if (!uid.isEmpty() && uids.contains(uid))
                e->Deleted = 1; // a second copy of one message is not shown twice
            if (!uid.isEmpty())
                uids.insert(uid);
            entries.push_back(std::move(e));
        }
    }
    if (!whole.isEmpty() || map == nullptr) {
        // nothing mapped
    } else {
        file.unmap(const_cast<uchar *>(map));
    }
    m_skipped = scan.skipped();
    if (scan.skipped() > 0)
        WriteLog(LogGeneral, QStringLiteral("Error"),
                 QStringLiteral("%1: %2 beschädigte Datensätze beim Indizieren übersprungen (der erste bei %3)")
                     .arg(m_folderPath)
                     .arg(scan.skipped())
                     .arg(scan.lastDamage()));
    if (scan.beyondLimit()) {
        const QString message =
            QStringLiteral("Die Ordnerdatei %1 ist größer als 2 GB; die Nachrichten hinter dieser Grenze können nicht gelesen werden.")
                .arg(m_folderPath);
        ShowStatusText(0, message, false);
        WriteLog(LogGeneral, QStringLiteral("Error"), message);
    }
    std::unique_lock lock(m_lock);
    m_entries = std::move(entries);
    m_image.clear();
    invalidateMapsLocked();
    m_changed = true;
    return count;
}

void TMailIndex::SaveColourMarks()
{
    std::shared_lock lock(m_lock);
    m_savedMarks.clear();
    m_savedDates.clear();
    for (const auto &e : m_entries) {
        if (e->Mark != 0)
            m_savedMarks.insert(e->markKey().toLower(), e->Mark);
        // A message that names no date keeps the one it was given when it was filed.
        if (!e->markKey().isEmpty() && !m_savedDates.contains(e->markKey()))
            m_savedDates.insert(deepCopy(e->markKey()), e->Date);
    }
}

double TMailIndex::LookupKeptDate(const QByteArray &key) const
{
    return key.isEmpty() ? 0 : m_savedDates.value(key, 0);
}

double TMailIndex::keptOrNow(const QByteArray &key) const
{
    const double kept = LookupKeptDate(key);
    return kept != 0 ? kept : DateTimeToDays(QDateTime::currentDateTime());
}

int TMailIndex::LookupColourMark(const QByteArray &key) const
{
    if (m_savedMarks.isEmpty() || key.isEmpty())
        return 0;
    const int mark = m_savedMarks.value(key.toLower(), 0);
    return mark < 0 ? 0 : mark;
}

// ---------------------------------------------------------------------------------------------------
// Entries

TMIdx *TMailIndex::addEntry(std::unique_ptr<TMIdx> entry)
{
    std::unique_lock lock(m_lock);
    TMIdx *e = entry.get();
    m_entries.push_back(std::move(entry));
    addToMapsLocked(e);
    m_changed = true;
    return e;
}

// Keeps the position map right when one entry moves, instead of rebuilding all maps (a cache fill
// moves thousands of entries one by one).
void TMailIndex::movePositionLocked(TMIdx *e, qint32 oldPosition, qint32 newPosition)
{
    std::lock_guard maps(m_mapsMutex);
    if (!m_mapsValid || oldPosition == newPosition)
        return;
    const auto it = m_byPosition.find(oldPosition);
    if (it != m_byPosition.end() && it.value() == e) {
        // Another entry may share the old position (several without a local copy): it takes the key.
        // e was the first entry with that position, so its successor is the first one after e. Fills run
        // in entry order: the search starts where the last one found its entry.
        m_byPosition.erase(it);
        const size_t n = m_entries.size();
        size_t at = n;
        for (size_t k = 0; k < n; ++k) {
            const size_t i = (m_moveHint + k) % n;
            if (m_entries[i].get() == e) {
                at = i;
                break;
            }
        }
        m_moveHint = at < n ? at : 0;
        for (size_t i = at + 1; i < n; ++i)
            if (m_entries[i]->Position == oldPosition) {
                m_byPosition.insert(oldPosition, m_entries[i].get());
                break;
            }
    }
    if (!m_byPosition.contains(newPosition))
        m_byPosition.insert(newPosition, e);
}

TMIdx *TMailIndex::SetEntryPosition(const QString &uid, qint32 position, qint32 size, int status)
{
    TMIdx *e = FindEntryByUid(uid);
    if (!e)
        return nullptr;
    std::unique_lock lock(m_lock);
    const qint32 oldPosition = e->Position;
    e->Position = position;
    if (e->Size <= 0)
        e->Size = size;
    if (status >= 0)
        e->Status = status;
    movePositionLocked(e, oldPosition, position);
    m_changed = true;
    return e;
}

void TMailIndex::invalidateMapsLocked()
{
    std::lock_guard maps(m_mapsMutex);
    m_mapsValid = false;
    m_byPosition.clear();
    m_byUid.clear();
    m_byMessageId.clear();
}

void TMailIndex::ensureMapsLocked() const
{
    std::lock_guard maps(m_mapsMutex);
    if (m_mapsValid)
        return;
    m_byPosition.reserve(qsizetype(m_entries.size()));
    m_byMessageId.reserve(qsizetype(m_entries.size()));
    for (const auto &e : m_entries) {
        if (!m_byPosition.contains(e->Position))
            m_byPosition.insert(e->Position, e.get());
        if (!m_byUid.contains(e->Texts[TMIdx::Uid]))
            m_byUid.insert(e->Texts[TMIdx::Uid], e.get());
        if (!m_byMessageId.contains(e->markKey()))
            m_byMessageId.insert(e->markKey(), e.get());
    }
    m_mapsValid = true;
}

static QByteArray headerHash(const TIdMessage &msg, const QByteArray &lines)
{
    if (!lines.isEmpty()) {
        const RawHeaderFields f = ParseRawHeader(lines);
        return GetHashId(Platform::fromAnsi(lines.left(f.headerEnd))).toLatin1();
    }
    QString text;
    for (const auto &h : msg.Headers)
        text += h.first + QStringLiteral(": ") + h.second + QStringLiteral("\r\n");
    return GetHashId(text).toLatin1();
}

static double messageDateDays(const TIdMessage &msg)
{
    return HeaderDateDays(HeaderTextToBytes(msg.Date()), HeaderTextToBytes(msg.header(QStringLiteral("Received"))),
                          HeaderTextToBytes(msg.header(QStringLiteral("X-TOLVAR-RECEIVED"))));
}

// Header values are kept as the mail has them (as a rebuild reads them from the record) and decoded
// when shown, so that no character is lost to the code page.
static QByteArray rawValue(const QString &value)
{
    return cut(HeaderTextToBytes(value));
}

static std::unique_ptr<TMIdx> entryFromMessage(const TIdMessage &msg, const QByteArray &lines)
{
    auto e = std::make_unique<TMIdx>();
    e->Date = messageDateDays(msg);
    e->Texts[TMIdx::MsgId] = ansi(msg.MsgId());
    e->Texts[TMIdx::Subject] = rawValue(msg.Subject());
    e->Texts[TMIdx::From] = rawValue(msg.From());
    e->Texts[TMIdx::To] = rawValue(msg.Recipients());
    e->Texts[TMIdx::Cc] = rawValue(msg.CCList());
    if (e->Texts[TMIdx::MsgId].isEmpty())
        e->Texts[TMIdx::HashId] = headerHash(msg, lines);
    e->Texts[TMIdx::Uid] = ansi(msg.UID);
    return e;
}

static int flagStatus(const TIdMessage &msg)
{
    return (msg.FlagSeen ? msRead : 0) | (msg.FlagAnswered ? msAnswered : 0) | (msg.FlagDeleted ? msImapDeleted : 0)
         | (msg.FlagForwarded ? msForwarded : 0) | (msg.FlagFlagged ? msImapFlagged : 0);
}

TMIdx *TMailIndex::AddMessage(qint32 position, quint8 deleted, int mark, qint32 size, const TIdMessage &msg,
                              int status, const QString &account)
{
    // Also an entry of size 0 is listed: leaving it out would hide a stored message.
    auto e = entryFromMessage(msg, QByteArray());
    e->Position = position;
    e->Deleted = deleted;
    e->Size = size;
    e->Status = status | flagStatus(msg);
    e->Texts[TMIdx::Account] = ansi(account);
    if (e->Date == 0)
        e->Date = keptOrNow(e->markKey());
    e->Mark = LookupColourMark(e->markKey());
    if (mark != -1)
        e->Mark = mark;
    return addEntry(std::move(e));
}

TMIdx *TMailIndex::AddRawEntry(qint32 position, quint8 deleted, qint32 length, const QByteArray &header, int status,
                               const QString &account)
{
    const RawHeaderFields f = ParseRawHeader(header);
    auto e = std::make_unique<TMIdx>();
    e->Position = position;
    e->Deleted = deleted;
    e->Status = status;
    e->Size = length;
    const double named = HeaderDateDays(f.date, f.received, f.tolvarReceived);
    e->Texts[TMIdx::MsgId] = cut(f.msgId);
    e->Texts[TMIdx::Account] = ansi(account);
    e->Texts[TMIdx::Subject] = cut(f.subject);
    e->Texts[TMIdx::From] = cut(f.from);
    e->Texts[TMIdx::To] = cut(f.to);
    e->Texts[TMIdx::Cc] = cut(f.cc);
    if (f.msgId.isEmpty())
        e->Texts[TMIdx::HashId] = GetHashId(Platform::fromAnsi(header.left(f.headerEnd))).toLatin1();
    e->Date = named != 0 ? named : keptOrNow(e->markKey());
    e->Mark = LookupColourMark(e->markKey());
    return addEntry(std::move(e));
}

void TMailIndex::UpdateMessage(qint32 position, bool encrypted, int mark, const TIdMessage *msg,
                               const QByteArray &lines, qint32 size, int status, const QString &account)
{
    m_encrypted = encrypted;
    if (!m_indexPath.isEmpty() && !QFileInfo::exists(m_indexPath)) {
        rebuildAndFlush();
        // The rebuild has read the new record already.
        if (TMIdx *e = FindEntryByPosition(position)) {
            std::unique_lock lock(m_lock);
            e->Status = status;
            e->Size = size;
            if (mark != -1)
                e->Mark = mark;
            m_changed = true;
            return;
        }
    }
    StoreMessage(position, mark, msg, lines, size, status, account);
    m_changed = true;
}

void TMailIndex::StoreMessage(qint32 position, int mark, const TIdMessage *msg, const QByteArray &lines, qint32 size,
                              int status, const QString &fullAccount)
{
    // The name as the record holds it, so that a rebuild gives the same entry.
    const QString account = Platform::fromAnsi(Platform::toAnsi(fullAccount).left(OrdnerFile::kAccountNameSize));
    if (msg) {
        if (TMIdx *e = FindByUid(*msg)) {
            std::unique_lock lock(m_lock);
            const qint32 oldPosition = e->Position;
            e->Position = position;
            if (e->Size <= 0)
                e->Size = size;
            e->Status = status;
            if (mark != -1)
                e->Mark = mark;
            e->Texts[TMIdx::Subject] = rawValue(msg->Subject());
            movePositionLocked(e, oldPosition, position);
            m_changed = true;
            return;
        }
        AddMessage(position, 0, mark, size, *msg, status, account);
        return;
    }
    const RawHeaderFields f = ParseRawHeader(lines);
    auto e = std::make_unique<TMIdx>();
    e->Position = position;
    e->Size = size;
    e->Status = status;
    const double named = HeaderDateDays(f.date, f.received, f.tolvarReceived);
    e->Texts[TMIdx::MsgId] = cut(f.msgId);
    e->Texts[TMIdx::Account] = ansi(account);
    e->Texts[TMIdx::Subject] = cut(f.subject);
    e->Texts[TMIdx::From] = cut(f.from);
    e->Texts[TMIdx::To] = cut(f.to);
    e->Texts[TMIdx::Cc] = cut(f.cc);
    if (f.msgId.isEmpty())
        e->Texts[TMIdx::HashId] = GetHashId(Platform::fromAnsi(lines.left(f.headerEnd))).toLatin1();
    e->Date = named != 0 ? named : keptOrNow(e->markKey());
    e->Mark = LookupColourMark(e->markKey());
    if (mark != -1)
        e->Mark = mark;
    addEntry(std::move(e));
}

TMIdx *TMailIndex::AddIfMissing(const QString &account, const TIdMessage &msg, qint32 size)
{
    if (TMIdx *found = FindByUid(msg))
        return found;
    AddMessage(-1, 0, -1, size, msg, 0, account);
    return nullptr;
}

std::unique_ptr<TMIdx> TMailIndex::ListedEntry(const QString &account, const TIdMessage &msg, qint32 size)
{
    auto e = entryFromMessage(msg, QByteArray());
    e->Size = size;
    e->Status = flagStatus(msg);
    e->Texts[TMIdx::Account] = ansi(account);
    for (QByteArray &t : e->Texts)
        t.squeeze();
    return e;
}

qint64 TMailIndex::ListedEntryBytes(const TMIdx &entry)
{
    // The entry's block, and each text's: its header, its bytes and the allocator's own words.
    qint64 bytes = qint64(sizeof(TMIdx)) + 16;
    for (const QByteArray &t : entry.Texts)
        if (!t.isNull())
            bytes += 32 + t.capacity();
    // Its place in the entry list and its nodes in the UID and Message-ID maps, each twice while they grow
    // into blocks of double size.
    return bytes + 2 * (qint64(sizeof(TMIdxPtr)) + 2 * 40);
}

TMIdx *TMailIndex::AddListedIfMissing(std::unique_ptr<TMIdx> entry)
{
    if (TMIdx *found = FindEntryByUid(QString::fromLatin1(entry->Texts[TMIdx::Uid])))
        return found;
    if (entry->Date == 0)
        entry->Date = keptOrNow(entry->markKey());
    entry->Mark = LookupColourMark(entry->markKey());
    addEntry(std::move(entry));
    return nullptr;
}

TMIdx *TMailIndex::AddEntryCopy(const TMIdx &entry)
{
    auto e = std::make_unique<TMIdx>(entry);
    for (QByteArray &t : e->Texts)
        t = deepCopy(t);
    return addEntry(std::move(e));
}

bool TMailIndex::RemoveEntry(TMIdx *entry)
{
    std::unique_lock lock(m_lock);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->get() == entry) {
            m_removed.push_back(std::move(*it));
            m_entries.erase(it);
            invalidateMapsLocked();
            return true;
        }
    }
    return false;
}

int TMailIndex::RemoveEntriesFrom(qint64 position)
{
    std::unique_lock lock(m_lock);
    const auto from = std::stable_partition(m_entries.begin(), m_entries.end(),
                                            [position](const TMIdxPtr &e) { return e->Position < position; });
    const int removed = int(m_entries.end() - from);
    if (removed == 0)
        return 0;
    for (auto it = from; it != m_entries.end(); ++it)
        m_removed.push_back(std::move(*it));
    m_entries.erase(from, m_entries.end());
    invalidateMapsLocked();
    m_changed = true;
    return removed;
}

void TMailIndex::SetEntryDeleted(qint32 position, quint8 value)
{
    if (TMIdx *e = FindEntryByPosition(position)) {
        std::unique_lock lock(m_lock);
        e->Deleted = value;
        m_changed = true;
    }
}

void TMailIndex::SetEntryMark(TMIdx *entry, int mark)
{
    if (!entry)
        return;
    std::unique_lock lock(m_lock);
    entry->Mark = mark;
    m_changed = true;
}

void TMailIndex::SetEntryStatus(TMIdx *entry, int status)
{
    if (!entry)
        return;
    std::unique_lock lock(m_lock);
    entry->Status = status;
    m_changed = true;
}

void TMailIndex::SetEntryFlagsByPosition(qint32 position, int status)
{
    if (TMIdx *e = FindEntryByPosition(position)) {
        std::unique_lock lock(m_lock);
        e->Status = status;
        m_changed = true;
    }
}

void TMailIndex::SetEntryFlagsList(const std::vector<FlagUpdate> &updates)
{
    for (const FlagUpdate &u : updates) {
        TMIdx *e = u.uid.isEmpty() ? FindEntryByPosition(u.position) : FindEntryByUid(u.uid);
        if (!e)
            continue;
        std::unique_lock lock(m_lock);
        e->Status = u.status;
        m_changed = true;
    }
}

// ---------------------------------------------------------------------------------------------------
// Look-ups

TMIdx *TMailIndex::FindEntryByPosition(qint32 position) const
{
    std::shared_lock lock(m_lock);
    ensureMapsLocked();
    return m_byPosition.value(position, nullptr);
}

TMIdx *TMailIndex::FindEntryByUid(const QString &uid) const
{
    std::shared_lock lock(m_lock);
    ensureMapsLocked();
    return m_byUid.value(Platform::toAnsi(uid), nullptr);
}

TMIdx *TMailIndex::FindEntryByMessageId(const QString &id) const
{
    std::shared_lock lock(m_lock);
    ensureMapsLocked();
    return m_byMessageId.value(Platform::toAnsi(id), nullptr);
}

TMIdx *TMailIndex::FindByUid(const TIdMessage &msg) const
{
    if (!msg.UID.isEmpty())
        return FindEntryByUid(msg.UID);
    if (!msg.MsgId().isEmpty()) {
        TMIdx *e = FindEntryByMessageId(msg.MsgId());
        return e && !e->Texts[TMIdx::MsgId].isEmpty() ? e : nullptr;
    }
    const double date = messageDateDays(msg);
    const QString subject = DecodeHeaderValue(msg.Subject());
    const QString from = DecodeHeaderValue(msg.From());
    std::shared_lock lock(m_lock);
    for (const auto &e : m_entries) {
        if (e->Date == date && HeaderBytesToText(e->Texts[TMIdx::Subject]).compare(subject, Qt::CaseInsensitive) == 0
            && HeaderBytesToText(e->Texts[TMIdx::From]).compare(from, Qt::CaseInsensitive) == 0)
            return e.get();
    }
    return nullptr;
}

qint64 TMailIndex::GetHighestUid() const
{
    std::shared_lock lock(m_lock);
    qint64 highest = 0;
    for (const auto &e : m_entries) {
        bool ok = false;
        const qint64 uid = e->Texts[TMIdx::Uid].toLongLong(&ok);
        if (ok && uid > highest)
            highest = uid;
    }
    return highest;
}

int TMailIndex::count() const
{
    std::shared_lock lock(m_lock);
    return int(m_entries.size());
}

TMIdx *TMailIndex::entry(int i) const
{
    std::shared_lock lock(m_lock);
    return i >= 0 && size_t(i) < m_entries.size() ? m_entries[size_t(i)].get() : nullptr;
}

void TMailIndex::forEachEntry(const std::function<void(const TMIdx &)> &fn) const
{
    std::shared_lock lock(m_lock);
    for (const auto &e : m_entries)
        fn(*e);
}

std::vector<TMailIndex::LiveRecord> TMailIndex::liveRecords() const
{
    std::vector<LiveRecord> records;
    forEachEntry([&](const TMIdx &e) {
        if (!e.Deleted && e.Position >= 0)
            records.push_back({e.Position, e.textString(TMIdx::Account)});
    });
    return records;
}

// ---------------------------------------------------------------------------------------------------

TMailIndex *MailIndexOf(TOrdnerData *node)
{
    if (!node)
        return nullptr;
    // Made while the folder's password was not known: once it is, the index is read.
    if (node->MailIndex && node->MailIndex->waitsForKey() && !node->FolderPassword.isEmpty()) {
        delete node->MailIndex;
        node->MailIndex = nullptr;
    }
    if (!node->MailIndex)
        node->MailIndex = new TMailIndex(node, false);
    return node->MailIndex;
}

QSet<QByteArray> LiveMessageKeys(TOrdnerData *node)
{
    QSet<QByteArray> keys;
    if (TMailIndex *index = MailIndexOf(node))
        index->forEachEntry([&](const TMIdx &e) {
            if (!e.Deleted && !e.markKey().isEmpty())
                keys.insert(e.markKey());
        });
    return keys;
}

void FreeFolderIndex(TOrdnerData *node)
{
    if (!node)
        return;
    delete node->MailIndex;
    node->MailIndex = nullptr;
}

void RecreateFolderIndex(TOrdnerData *node)
{
    if (!node)
        return;
    delete node->MailIndex;
    node->MailIndex = nullptr;
    node->MailIndex = new TMailIndex(node, true);
}

void RebuildFolderIndex(TOrdnerData *node, bool rebuild)
{
    if (!node)
        return;
    TMailIndex *index = node->MailIndex;
    if (!index) {
        node->MailIndex = new TMailIndex(node, true);
        return;
    }
    index->SaveColourMarks();
    if (rebuild) {
        index->Rebuild();
        index->ForgetKeptDates();
        index->setChanged();
        index->Flush();
    }
}

void RenewFolderIndexFile(TOrdnerData *node, bool keepMarks)
{
    if (!node)
        return;
    if (node->MailIndex) {
        if (keepMarks)
            RebuildFolderIndex(node);
        else
            RecreateFolderIndex(node);
        return;
    }
    const QString base = folderBase(node);
    if (base.isEmpty())
        return;
    const QString indexPath = base + QStringLiteral(".idx");
    // The old file is read only for its marks; its positions name nothing any more.
    std::unique_ptr<TMailIndex> old;
    if (keepMarks) {
        QFile file(indexPath);
        if (file.open(QIODevice::ReadOnly)) {
            old = std::make_unique<TMailIndex>(nullptr, false);
            old->setTextKey(node->FolderPassword); // the texts of an enciphered folder's index
            if (old->LoadFromStream(file.readAll()))
                old->SaveColourMarks();
            else
                old.reset();
        }
    }
    QFile::remove(indexPath);
    if (QFileInfo::exists(base + QStringLiteral(".msc")) && node->FolderPassword.isEmpty())
        return;
    if (old) {
        TMailIndex fresh(node, *old);
    } else {
        TMailIndex fresh(node, true);
    }
}
