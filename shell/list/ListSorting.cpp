#include "shell/list/ListSorting.h"

#include "core/TextHtml.h"
#include "store/MailIndex.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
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

void TListSortKeys::clear()
{
    for (auto &keys : m_keys)
        keys.clear();
}

void TListSortKeys::useIndex(const void *index)
{
    if (index != m_index)
        clear();
    m_index = index;
}

void TListSortKeys::forget(const TMIdx *entry)
{
    for (auto &keys : m_keys)
        keys.erase(entry);
}

const TListSortKeys::Keyed &TListSortKeys::keyOf(const TMIdx *entry, int kind)
{
    auto &keys = m_keys[kind];
    auto it = keys.find(entry);
    if (it == keys.end()) {
        const QString text = SortText(*entry, kind);
        it = keys.emplace(entry, Keyed{germanCollator().sortKey(text), LetterGroupOf(text)}).first;
    }
    return it->second;
}

int TListSortKeys::letterOf(const TMIdx *entry, int kind)
{
    return kind > skDate && kind <= skAccount ? keyOf(entry, kind).letter : int('A');
}

void TListSortKeys::prepare(const std::vector<TMIdx *> &rows, int kind)
{
    auto &keys = m_keys[kind];
    std::vector<const TMIdx *> missing;
    for (const TMIdx *e : rows)
        if (!keys.count(e))
            missing.push_back(e);
    if (missing.empty())
        return;
    // Decoding and collation keys are the slow part of a text sort: a large list makes them on
    // several threads, each with its own collator.
    const unsigned threads = missing.size() < 20000 ? 1u : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::optional<Keyed>> made(missing.size());
    auto work = [&](size_t from, size_t to) {
        QCollator collator = makeGermanCollator();
        for (size_t i = from; i < to; ++i) {
            const QString text = SortText(*missing[i], kind);
            made[i].emplace(Keyed{collator.sortKey(text), LetterGroupOf(text)});
        }
    };
    if (threads == 1) {
        work(0, missing.size());
    } else {
        std::vector<std::thread> pool;
        const size_t step = (missing.size() + threads - 1) / threads;
        for (unsigned t = 0; t < threads; ++t) {
            const size_t from = t * step, to = std::min(missing.size(), from + step);
            if (from < to)
                pool.emplace_back(work, from, to);
        }
        for (std::thread &th : pool)
            th.join();
    }
    keys.reserve(keys.size() + missing.size());
    for (size_t i = 0; i < missing.size(); ++i)
        keys.emplace(missing[i], std::move(*made[i]));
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
            std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return b.first < a.first; });
        else
            std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = keyed[i].second;
        return;
    }
    prepare(rows, kind);
    {
        // The keys next to their rows: the comparisons then touch no table.
        auto &keys = m_keys[kind];
        std::vector<std::pair<const QCollatorSortKey *, TMIdx *>> keyed(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            keyed[i] = {&keys.find(rows[i])->second.key, rows[i]};
        auto cmp = [](const auto &a, const auto &b) { return a.first->compare(*b.first) < 0; };
        if (descending)
            std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) { return cmp(b, a); });
        else
            std::stable_sort(keyed.begin(), keyed.end(), cmp);
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = keyed[i].second;
        return;
    }
    if (descending)
        std::stable_sort(rows.begin(), rows.end(), [&](const TMIdx *a, const TMIdx *b) { return less(b, a, kind); });
    else
        std::stable_sort(rows.begin(), rows.end(), [&](const TMIdx *a, const TMIdx *b) { return less(a, b, kind); });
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
    QString t = text;
    t.remove(QLatin1Char('"'));
    t = t.toUpper();
    const QChar first = t.isEmpty() ? QChar() : t.at(0);
    return first >= QLatin1Char('A') && first <= QLatin1Char('Z') ? first.unicode() : 'A';
}
