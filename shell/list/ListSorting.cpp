#include "shell/list/ListSorting.h"

#include "core/TextHtml.h"
#include "store/MailIndex.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

namespace {

QCollator makeGermanCollator()
{
    QCollator c{QLocale(QLocale::German, QLocale::Germany)};
    c.setCaseSensitivity(Qt::CaseSensitive);
    return c;
}

QCollator &germanCollator()
{
    static QCollator collator = makeGermanCollator();
    return collator;
}

} // namespace

QString SortText(const TMIdx &entry, int kind)
{
    switch (kind) {
    case skSubject: return HeaderBytesToText(entry.Texts[TMIdx::Subject]);
    case skSender: return HeaderBytesToText(entry.Texts[TMIdx::From]);
    case skRecipients: return HeaderBytesToText(entry.Texts[TMIdx::To]);
    case skAccount: return entry.textString(TMIdx::Account);
    default: return {};
    }
}

namespace {

// Lists from this size on are keyed and sorted on several threads.
constexpr size_t kThreadedRows = 20000;

unsigned sortThreads(size_t rows)
{
    return rows < kThreadedRows ? 1u : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

// Runs work(i, thread) for i from 0 to count - 1 on up to `threads` threads, the calling one (thread 0)
// among them. Each takes the next item left: on a busy machine the calling thread does the work of a
// helper that has not started yet instead of waiting for it.
template<typename Work> void shareOnThreads(size_t count, unsigned threads, Work work)
{
    std::atomic<size_t> next{0};
    auto run = [&](unsigned thread) {
        for (size_t i = next++; i < count; i = next++)
            work(i, thread);
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads && t < count; ++t)
        pool.emplace_back(run, t);
    run(0);
    for (std::thread &th : pool)
        th.join();
}

// std::stable_sort's result, made on several threads for a large list: parts are sorted side by side,
// then merged in pairs (a merge takes the earlier part's element first among equals, as a stable sort does).
template<typename T, typename Less> void stableSortOnThreads(std::vector<T> &items, Less less)
{
    const size_t n = items.size();
    const unsigned threads = sortThreads(n);
    if (threads <= 1) {
        std::stable_sort(items.begin(), items.end(), less);
        return;
    }
    constexpr size_t kParts = 8;
    std::vector<size_t> bounds;
    for (size_t i = 0; i <= kParts; ++i)
        bounds.push_back(n * i / kParts);
    shareOnThreads(kParts, threads, [&](size_t i, unsigned) {
        std::stable_sort(items.begin() + std::ptrdiff_t(bounds[i]), items.begin() + std::ptrdiff_t(bounds[i + 1]), less);
    });
    std::vector<T> merged(n);
    while (bounds.size() > 2) {
        const size_t runs = bounds.size() - 1;
        shareOnThreads((runs + 1) / 2, threads, [&](size_t m, unsigned) {
            const auto from = std::ptrdiff_t(bounds[2 * m]), middle = std::ptrdiff_t(bounds[std::min(2 * m + 1, runs)]),
                       to = std::ptrdiff_t(bounds[std::min(2 * m + 2, runs)]);
            std::merge(items.begin() + from, items.begin() + middle, items.begin() + middle, items.begin() + to,
                       merged.begin() + from, less);
        });
        std::vector<size_t> next;
        for (size_t i = 0; i < bounds.size(); i += 2)
            next.push_back(bounds[i]);
        if (next.back() != n)
            next.push_back(n);
        bounds = std::move(next);
        items.swap(merged);
    }
}

} // namespace

void TListSortKeys::clear()
{
    m_sortedKind = -1;
    m_sortedRows.clear();
    m_sortedLetters.clear();
    for (auto &store : m_store)
        store.clear();
    for (auto &slotOf : m_slot)
        slotOf.clear();
}

void TListSortKeys::useIndex(const void *index)
{
    if (index != m_index)
        clear();
    m_index = index;
}

void TListSortKeys::forget(const TMIdx *entry)
{
    m_sortedKind = -1; // its letter may change
    for (auto &slotOf : m_slot)
        slotOf.erase(entry);
}

const TListSortKeys::Keyed &TListSortKeys::keyOf(const TMIdx *entry, int kind)
{
    auto &slotOf = m_slot[kind];
    auto &store = m_store[kind];
    auto it = slotOf.find(entry);
    if (it == slotOf.end()) {
        const QString text = SortText(*entry, kind);
        store.push_back(Keyed{germanCollator().sortKey(text), LetterGroupOf(text)});
        it = slotOf.emplace(entry, quint32(store.size() - 1)).first;
    }
    return store[it->second];
}

int TListSortKeys::letterOf(const TMIdx *entry, int kind)
{
    return kind > skDate && kind <= skAccount ? keyOf(entry, kind).letter : int('A');
}

int TListSortKeys::letterAt(size_t row, const TMIdx *entry, int kind)
{
    if (kind == m_sortedKind && row < m_sortedRows.size() && m_sortedRows[row] == entry)
        return m_sortedLetters[row];
    return letterOf(entry, kind);
}

void TListSortKeys::prepare(const std::vector<TMIdx *> &rows, int kind)
{
    auto &slotOf = m_slot[kind];
    auto &store = m_store[kind];
    std::vector<const TMIdx *> missing;
    for (const TMIdx *e : rows)
        if (!slotOf.count(e))
            missing.push_back(e);
    if (missing.empty())
        return;
    // Decoding and collation keys are the slow part of a text sort: a large list makes them on
    // several threads, each with its own collator.
    const unsigned threads = sortThreads(missing.size());
    std::vector<std::optional<Keyed>> made(missing.size());
    std::vector<std::optional<QCollator>> collators(threads);
    constexpr size_t kChunk = 2048;
    shareOnThreads((missing.size() + kChunk - 1) / kChunk, threads, [&](size_t chunk, unsigned thread) {
        if (!collators[thread])
            collators[thread].emplace(makeGermanCollator());
        const QCollator &collator = *collators[thread];
        for (size_t i = chunk * kChunk; i < std::min(missing.size(), (chunk + 1) * kChunk); ++i) {
            const QString text = SortText(*missing[i], kind);
            made[i].emplace(Keyed{collator.sortKey(text), LetterGroupOf(text)});
        }
    });
    store.reserve(store.size() + missing.size());
    slotOf.reserve(slotOf.size() + missing.size());
    for (size_t i = 0; i < missing.size(); ++i) {
        store.push_back(std::move(*made[i]));
        slotOf[missing[i]] = quint32(store.size() - 1);
    }
}

bool TListSortKeys::less(const TMIdx *a, const TMIdx *b, int kind)
{
    if (kind <= skDate || kind > skAccount)
        return a->Date < b->Date;
    return keyOf(a, kind).key.compare(keyOf(b, kind).key) < 0;
}

void TListSortKeys::sort(std::vector<TMIdx *> &rows, int kind, bool descending)
{
    if (kind <= skDate || kind > skAccount) {
        // Dates sort as plain numbers next to their rows.
        std::vector<std::pair<double, TMIdx *>> keyed(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            keyed[i] = {rows[i]->Date, rows[i]};
        if (descending)
            stableSortOnThreads(keyed, [](const auto &a, const auto &b) { return b.first < a.first; });
        else
            stableSortOnThreads(keyed, [](const auto &a, const auto &b) { return a.first < b.first; });
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = keyed[i].second;
        return;
    }
    prepare(rows, kind);
    // The rows with the slotOf of their keys: a comparison reaches two keys of one array, not the table.
    const auto &slotOf = m_slot[kind];
    const Keyed *store = m_store[kind].data();
    std::vector<std::pair<quint32, TMIdx *>> keyed(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        keyed[i] = {slotOf.find(rows[i])->second, rows[i]};
    if (descending)
        stableSortOnThreads(keyed, [store](const auto &a, const auto &b) {
            return store[b.first].key.compare(store[a.first].key) < 0;
        });
    else
        stableSortOnThreads(keyed, [store](const auto &a, const auto &b) {
            return store[a.first].key.compare(store[b.first].key) < 0;
        });
    m_sortedKind = kind;
    m_sortedRows.resize(rows.size());
    m_sortedLetters.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i] = keyed[i].second;
        m_sortedRows[i] = rows[i];
        m_sortedLetters[i] = store[keyed[i].first].letter;
    }
}

void TListSortKeys::mergeAdded(std::vector<TMIdx *> &rows, size_t added, int kind, bool descending)
{
    added = std::min(added, rows.size());
    const auto middle = rows.end() - std::ptrdiff_t(added);
    auto cmp = [&](const TMIdx *a, const TMIdx *b) { return descending ? less(b, a, kind) : less(a, b, kind); };
    std::stable_sort(middle, rows.end(), cmp);
    std::inplace_merge(rows.begin(), middle, rows.end(), cmp);
}

const QStringList &SizeGroupNames()
{
    static const QStringList names = {QStringLiteral("Sehr groß"), QStringLiteral("Groß"), QStringLiteral("mittel"),
                                      QStringLiteral("klein"), QStringLiteral("sehr klein")};
    return names;
}

int SizeGroupOf(qint64 bytes, int multiplier)
{
    const qint64 m = multiplier;
    if (bytes < 1000)
        return 4;
    if (bytes <= m * 1000)
        return 3;
    if (bytes <= m * 10000)
        return 2;
    if (bytes <= m * 100000)
        return 1;
    return 0;
}

QStringList LetterGroupNames()
{
    QStringList names;
    for (char c = 'Z'; c >= 'A'; --c)
        names << QString(QLatin1Char(c));
    names << QStringLiteral("Leer");
    return names;
}

int LetterGroupOf(const QString &text)
{
    // The first letter of the text without its quotes, in upper case. Only that letter is upper-cased
    // (a list of 100,000 asks once a row): upper case maps each character on its own, though one may
    // become two ("ß" gives "SS"), so the first of its result is what the whole text's would begin with.
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char('"'))
        ++i;
    if (i == text.size())
        return 'A';
    const char16_t c = text.at(i).unicode();
    if (c < 0x80)
        return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c >= 'A' && c <= 'Z' ? c : 'A';
    const qsizetype units = QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
    const QString upper = text.mid(i, units).toUpper();
    const QChar first = upper.isEmpty() ? QChar() : upper.at(0);
    return first >= QLatin1Char('A') && first <= QLatin1Char('Z') ? first.unicode() : 'A';
}
