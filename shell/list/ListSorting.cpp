#include "shell/list/ListSorting.h"

#include "core/TextHtml.h"
#include "store/MailIndex.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

namespace {

QCollator &germanCollator()
{
    static QCollator collator = [] {
        QCollator c{QLocale(QLocale::German, QLocale::Germany)};
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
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

const QCollatorSortKey &TListSortKeys::keyOf(const TMIdx *entry, int kind)
{
    auto &keys = m_keys[kind];
    auto it = keys.find(entry);
    if (it == keys.end())
        it = keys.emplace(entry, germanCollator().sortKey(SortText(*entry, kind))).first;
    return it->second;
}

bool TListSortKeys::less(const TMIdx *a, const TMIdx *b, int kind)
{
    if (kind <= skDate || kind > skAccount)
        return a->Date < b->Date;
    return keyOf(a, kind).compare(keyOf(b, kind)) < 0;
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
    {
        auto &keys = m_keys[kind];
        keys.reserve(rows.size());
        for (const TMIdx *e : rows)
            keyOf(e, kind);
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
