#include "shell/list/ListSorting.h"
#include "store/MailIndex.h"

#include <gtest/gtest.h>
#include <QString>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Subjects in their German collation order, ascending (written out by hand): punctuation before digits
// before letters; umlauts and ß sort with their base letters and after them on a tie; lower case before
// upper case on a tie; a text before its longer continuation.
const char *const kAscending[] = {
    "",         "\"2x\"",    "1 Eintrag", "apfel",     "Apfel",   "\xc3\xa4pfel", "\xc3\x84pfel",
    "Apfelbaum", "Bar",      "B\xc3\xa4r", "Baren",    "B\xc3\xa4ren", "Mueller", "Muller",
    "M\xc3\xbcller", "Strasse", "Stra\xc3\x9f" "e", "Strassen", "zebra", "Zebra",
};
constexpr int kSubjects = int(std::size(kAscending));

struct Rows
{
    std::vector<TMIdx> entries;
    std::vector<TMIdx *> rows;
    // copies of each subject in a shuffled order; an entry's Position is its place in that order.
    explicit Rows(int copies)
    {
        std::vector<int> subjectOf;
        for (int c = 0; c < copies; ++c)
            for (int s = 0; s < kSubjects; ++s)
                subjectOf.push_back(s);
        std::shuffle(subjectOf.begin(), subjectOf.end(), std::mt19937(7));
        entries.resize(subjectOf.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            entries[i].Position = qint32(i);
            entries[i].Texts[TMIdx::Subject] = QByteArray(kAscending[subjectOf[i]]);
            entries[i].Date = 45000 + (i * 7919) % 97; // many equal dates
        }
        for (TMIdx &e : entries)
            rows.push_back(&e);
    }
    // The subject order given, each subject's rows in their order before the sort (a stable sort).
    std::vector<qint32> bySubject(bool descending) const
    {
        std::vector<qint32> expected;
        for (int k = 0; k < kSubjects; ++k) {
            const QByteArray subject(kAscending[descending ? kSubjects - 1 - k : k]);
            for (const TMIdx &e : entries)
                if (e.Texts[TMIdx::Subject] == subject)
                    expected.push_back(e.Position);
        }
        return expected;
    }
};

std::vector<qint32> positions(const std::vector<TMIdx *> &rows)
{
    std::vector<qint32> out;
    for (const TMIdx *e : rows)
        out.push_back(e->Position);
    return out;
}

} // namespace

// The same order for a short list and for one large enough to be keyed and sorted on several threads,
// both ways, equal subjects and equal dates keeping the order they had.
TEST(ListSorting, GermanSubjectOrderAndStableTiesSmallAndLarge)
{
    {
        TMIdx umlaut;
        umlaut.Texts[TMIdx::Subject] = "B\xc3\xa4ren";
        EXPECT_EQ(SortText(umlaut, skSubject), QStringLiteral("B\u00e4ren"));
    }
    for (const int copies : {1, 3, 2500}) {
        for (const bool descending : {false, true}) {
            Rows list(copies);
            TListSortKeys keys;
            keys.useIndex(&list);
            keys.sort(list.rows, skSubject, descending);
            EXPECT_EQ(positions(list.rows), list.bySubject(descending)) << copies << " copies, descending " << descending;
            // Sorted again from that order with the kept keys: nothing moves.
            keys.sort(list.rows, skSubject, descending);
            EXPECT_EQ(positions(list.rows), list.bySubject(descending)) << copies << " copies, again";

            // Dates: the newest first when descending, equal dates in the order they had.
            Rows dated(copies);
            std::vector<std::pair<double, qint32>> expected;
            for (const TMIdx &e : dated.entries)
                expected.push_back({descending ? -e.Date : e.Date, e.Position});
            std::sort(expected.begin(), expected.end());
            keys.sort(dated.rows, skDate, descending);
            std::vector<qint32> want;
            for (const auto &p : expected)
                want.push_back(p.second);
            EXPECT_EQ(positions(dated.rows), want) << copies << " copies, dates, descending " << descending;
        }
    }
}

// The letter group is the first letter, quotes left out, in upper case; what upper case makes of a
// letter outside A-Z counts as "A", unless it begins with one ("ß" gives "SS", the ligature "ﬀ" "FF").
TEST(ListSorting, LetterGroupsOfFirstLetters)
{
    const struct
    {
        const char *text;
        char group;
    } cases[] = {
        {"", 'A'},          {"\"", 'A'},          {"\"\"\"", 'A'},        {"zebra", 'Z'},
        {"Zebra", 'Z'},     {"\"quer", 'Q'},      {"\"\"m\"", 'M'},       {"\"9 Leben\"", 'A'},
        {" a", 'A'},        {"\xc3\xa4pfel", 'A'}, {"\xc3\x96l", 'A'},     {"\xc3\x9f" "e", 'S'},
        {"\xef\xac\x80x", 'F'}, {"\xc7\x86", 'A'}, {"\xf0\x9d\x90\x80x", 'A'}, {"_b", 'A'},
        {"\xc2\xa0" "b", 'A'},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LetterGroupOf(QString::fromUtf8(c.text)), int(c.group)) << c.text;
}
