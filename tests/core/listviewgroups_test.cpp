/*
 * Checks the date grouping functions and the proxy model that shows flat source rows under group
 * headers. The date tests send ages and day counts through DateAgeInDays and DateGroupOfAge and
 * compare the German group names. The model tests share a fixture: a standard item model is the
 * source, the proxy sits on it, and a model tester watches the proxy while rows are edited, added,
 * removed and sorted. There group() turns the flat list into groups, and shown() puts the
 * resulting tree into one line of text for comparison. The last test joins both halves by grouping
 * rows by their dates.
 */
#include "core/ListViewGroups.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// The upper bound of a group belongs to it, and the table puts the last age of one group beside
// the first of the next: 7 is still "letzte Woche", 8 is already "letzten 4 Wochen". Negative ages
// need a rule of their own, since they lie below every bound and yet must not land in "Heute".
TEST(DateGroups, AgeTableWithItsBoundaries)
{
    const struct
    {
        qint64 age;
        const char *group;
    } cases[] = {
        {0, "Heute"},
        {1, "Gestern"},
        {2, "letzten 3 Tage"},
        {3, "letzten 3 Tage"},
        {4, "letzte Woche"},
        {7, "letzte Woche"},
        {8, "letzten 4 Wochen"},
        {28, "letzten 4 Wochen"},
        {29, "letzten 12 Wochen"},
        {94, "letzten 12 Wochen"},
        {95, "dieses Jahr"},
        {365, "dieses Jahr"},
        {366, "Aelter"},
        {40000, "Aelter"},
        {-1, "Aelter"}, // a date in the future
    };
    for (const auto &c : cases)
        EXPECT_EQ(DateGroupNames().at(DateGroupOfAge(c.age)), QString::fromUtf8(c.group)) << "age " << c.age;
    // The group of an age serves as index into the names, so the list and dgCount have to keep the
    // same length.
    EXPECT_EQ(DateGroupNames().size(), dgCount);
}

// The fraction, the time of day, is dropped before the subtraction. An entry at 46004.999 belongs
// to day 46004 and has the age 1, although only 0.001 of a day separates it from 46005.
TEST(DateGroups, AgeCountsWholeDaysFromTheEntrysDay)
{
    const double today = 46005; // 14 Dec 2025
    EXPECT_EQ(DateAgeInDays(today + 0.99, today), 0) << "late today is today";
    EXPECT_EQ(DateAgeInDays(today - 1 + 0.999, today), 1) << "yesterday shortly before midnight";
    EXPECT_EQ(DateAgeInDays(today - 1.0001, today), 2);
    EXPECT_EQ(DateAgeInDays(today + 1.5, today), -1);
    // No readable date: the age is today's day count, far beyond a year.
    EXPECT_EQ(DateAgeInDays(0, today), 46005);
    EXPECT_EQ(DateGroupOfAge(DateAgeInDays(0, today)), dgOlder);
    // NaN and 1e300 fit no integer type, and converting them directly would be undefined
    // behaviour. Both have to come out like day 0, with the age 46005 - 0.
    EXPECT_EQ(DateAgeInDays(std::numeric_limits<double>::quiet_NaN(), today), 46005);
    EXPECT_EQ(DateAgeInDays(1e300, today), 46005);
    // Today itself comes from the local calendar in the index's day count.
    EXPECT_EQ(TodayInDays(), double(QDate(1899, 12, 30).daysTo(QDate::currentDate())));
}

// Source rows: column 0 the text (checkable), column 1 the group identifier.
class GroupedModel : public ::testing::Test
{
protected:
    // The rows go in before the proxy gets its source, and the tester comes last, so it starts on
    // a filled model. No groups are set here: the proxy is flat until a test calls group().
    void SetUp() override
    {
        source.setColumnCount(2);
        // Groups used: 1, 3 and 4 of 0..4; row order mixes them.
        for (int id : {3, 1, 3, 4, 1, 3})
            addRow(id);
        proxy.setSourceModel(&source);
        tester = std::make_unique<QAbstractItemModelTester>(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    void addRow(int id)
    {
        // The number is taken before the append, so the text keeps naming the row's place at
        // creation after a sort or a removal has moved it. The tests recognise rows by this.
        const int row = source.rowCount();
        auto *text = new QStandardItem(QStringLiteral("r%1").arg(row));
        text->setCheckable(true);
        text->setCheckState(Qt::Checked);
        source.appendRow({text, new QStandardItem(QString::number(id))});
    }
    void group(bool inverted)
    {
        // The callback reads column 1 of the live source when it is called, so an edited
        // identifier counts as soon as the proxy groups again.
        proxy.setGroups(names, inverted, [this](int row) { return source.item(row, 1)->text().toInt(); });
    }
    // "name: r1 r4 | name: …" as the proxy shows it.
    QString shown() const
    {
        QStringList parts;
        // Top-level rows are taken for headers and their children for entries. In flat mode each
        // row would print as a header with nothing after the colon.
        for (int g = 0; g < proxy.rowCount(); ++g) {
            const QModelIndex header = proxy.index(g, 0);
            QStringList rows;
            for (int r = 0; r < proxy.rowCount(header); ++r)
                rows << proxy.index(r, 0, header).data().toString();
            parts << header.data().toString() + ": " + rows.join(' ');
        }
        return parts.join(QStringLiteral(" | "));
    }

    const QStringList names{"null", "eins", "zwei", "drei", "vier"};
    QStandardItemModel source;
    TGroupedListModel proxy;
    // Declared after the proxy and so destroyed before it, as it watches that model. In Fatal mode
    // a broken model rule ends the test program at once.
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(GroupedModel, GroupsInCreationOrderWithoutEmptyGroups)
{
    EXPECT_FALSE(proxy.isGrouped()) << "no groups yet: flat";
    EXPECT_EQ(proxy.rowCount(), 6);

    group(true); // inverted: last name first
    EXPECT_EQ(shown(), QStringLiteral("vier: r3 | drei: r0 r2 r5 | eins: r1 r4"));
    // groupIdAt takes the place among the visible headers, not an identifier. Inverted, "vier" has
    // place 0; in normal order it has place 2, because the empty groups 0 and 2 take no place.
    // Beyond the last header the answer is -1.
    EXPECT_EQ(proxy.groupIdAt(0), 4);
    group(false);
    EXPECT_EQ(shown(), QStringLiteral("eins: r1 r4 | drei: r0 r2 r5 | vier: r3"));
    EXPECT_EQ(proxy.groupIdAt(2), 4);
    EXPECT_EQ(proxy.groupIdAt(3), -1);

    // An identifier outside the groups counts as the first group given.
    source.item(3, 1)->setText(QStringLiteral("99"));
    // Changing the text emits dataChanged, and that alone has to move r3: "vier" loses its only
    // row and goes, "null" appears.
    EXPECT_EQ(shown(), QStringLiteral("null: r3 | eins: r1 r4 | drei: r0 r2 r5"));
}

TEST_F(GroupedModel, HeadersAreBoldLeftAlignedAndNotSelectable)
{
    group(true);
    const QModelIndex header = proxy.index(1, 0);
    ASSERT_TRUE(proxy.isGroupHeader(header));
    EXPECT_TRUE(header.data(TGroupedListModel::GroupHeaderRole).toBool());
    EXPECT_TRUE(qvariant_cast<QFont>(header.data(Qt::FontRole)).bold());
    // The value may carry vertical flags too, so only its horizontal part is compared.
    EXPECT_EQ(header.data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    // Exact equality: enabled and nothing else rules out selecting and checking.
    EXPECT_EQ(proxy.flags(header), Qt::ItemIsEnabled);
    EXPECT_FALSE(header.data(Qt::CheckStateRole).isValid());
    EXPECT_FALSE(proxy.setData(header, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(proxy.index(1, 1).data().isValid());

    const QModelIndex child = proxy.index(0, 0, header);
    EXPECT_FALSE(proxy.isGroupHeader(child));
    EXPECT_TRUE(proxy.flags(child) & Qt::ItemIsSelectable);
    EXPECT_TRUE(proxy.flags(child) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(proxy.headerData(0, Qt::Horizontal), source.headerData(0, Qt::Horizontal));
}

TEST_F(GroupedModel, MapsBothWaysAndWritesThroughAChild)
{
    group(true);
    for (int row = 0; row < source.rowCount(); ++row) {
        for (int column = 0; column < 2; ++column) {
            // Both columns of a source row have to map to the same child row, each in its own
            // column.
            const QModelIndex from = proxy.mapFromSource(source.index(row, column));
            ASSERT_TRUE(from.isValid());
            EXPECT_TRUE(proxy.isGroupHeader(from.parent()));
            EXPECT_EQ(proxy.mapToSource(from), source.index(row, column));
            EXPECT_EQ(from.data(), source.index(row, column).data());
        }
    }
    EXPECT_FALSE(proxy.mapToSource(proxy.index(0, 0)).isValid()) << "a header has no source row";

    // "drei" holds r0 r2 r5: uncheck its second row.
    const QModelIndex r2 = proxy.index(1, 0, proxy.index(1, 0));
    ASSERT_EQ(r2.data().toString(), QStringLiteral("r2"));
    ASSERT_TRUE(proxy.setData(r2, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(source.item(2, 0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(source.item(0, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(r2.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST_F(GroupedModel, ForwardsSourceChangesToTheRightRows)
{
    group(true);
    QSignalSpy changed(&proxy, &QAbstractItemModel::dataChanged);
    source.item(4, 0)->setCheckState(Qt::Unchecked);
    ASSERT_EQ(changed.count(), 1);
    const QModelIndex where = changed.at(0).at(0).value<QModelIndex>();
    EXPECT_EQ(where, proxy.mapFromSource(source.index(4, 0)));
    EXPECT_EQ(where.parent().data().toString(), QStringLiteral("eins"));
    EXPECT_EQ(where.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // A change over several rows arrives as one signal per run of neighbours under one header.
    changed.clear();
    // Source rows 0 to 5 are scattered over three headers, and a range of indexes makes sense only
    // under one parent. The loop adds up the range lengths, b - a + 1 each, and wants all six rows
    // without prescribing how many signals bring them.
    emit source.dataChanged(source.index(0, 0), source.index(5, 0), {Qt::CheckStateRole});
    int rows = 0;
    for (const auto &signal : changed) {
        const QModelIndex a = signal.at(0).value<QModelIndex>(), b = signal.at(1).value<QModelIndex>();
        EXPECT_EQ(a.parent(), b.parent());
        rows += b.row() - a.row() + 1;
    }
    EXPECT_EQ(rows, 6);

    // Rows added and removed, and a sort, regroup; a persistent row follows its message.
    addRow(0);
    EXPECT_EQ(shown(), QStringLiteral("vier: r3 | drei: r0 r2 r5 | eins: r1 r4 | null: r6"));
    // r3 was the only row of "vier", so its header goes as well. The rows behind it move up, which
    // makes r5 source row 4.
    source.removeRow(3);
    EXPECT_EQ(shown(), QStringLiteral("drei: r0 r2 r5 | eins: r1 r4 | null: r6"));
    const QPersistentModelIndex r5 = proxy.mapFromSource(source.index(4, 0));
    ASSERT_EQ(r5.data().toString(), QStringLiteral("r5"));
    const QPersistentModelIndex header = proxy.index(1, 0);
    // The source order becomes r6 r5 r4 r2 r1 r0. The groups keep their places while the rows
    // inside them follow the source, so r5 and its persistent index go from child 2 to child 0.
    source.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(shown(), QStringLiteral("drei: r5 r2 r0 | eins: r4 r1 | null: r6"));
    EXPECT_EQ(r5.data().toString(), QStringLiteral("r5"));
    EXPECT_EQ(r5.row(), 0);
    EXPECT_EQ(header.data().toString(), QStringLiteral("eins"));
}

TEST_F(GroupedModel, FlatModePassesRowsThrough)
{
    group(false);
    // Switching the view off keeps names and callback, which is why setGroupView(true) below
    // brings the groups back without another setGroups.
    proxy.setGroupView(false);
    EXPECT_FALSE(proxy.isGrouped());
    ASSERT_EQ(proxy.rowCount(), 6);
    for (int row = 0; row < 6; ++row) {
        const QModelIndex index = proxy.index(row, 0);
        EXPECT_FALSE(index.parent().isValid());
        EXPECT_FALSE(proxy.hasChildren(index));
        EXPECT_EQ(proxy.mapToSource(index), source.index(row, 0));
        EXPECT_EQ(proxy.mapFromSource(source.index(row, 1)), proxy.index(row, 1));
    }
    ASSERT_TRUE(proxy.setData(proxy.index(5, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(source.item(5, 0)->checkState(), Qt::Unchecked);

    proxy.setGroupView(true);
    EXPECT_EQ(shown(), QStringLiteral("eins: r1 r4 | drei: r0 r2 r5 | vier: r3"));
    proxy.removeAllGroups();
    EXPECT_EQ(proxy.rowCount(), 6);
}

TEST(GroupByDate, SortsRowsIntoTheDateGroups)
{
    const double today = 46005;
    // Ages in row order: 0, 40, 46005 for the missing date, 1, 3, 400, 2. The callback refers to
    // this array, so it has to outlive the proxy.
    const double dates[] = {today + 0.5, today - 40, 0, today - 1 + 0.2, today - 3, today - 400, today - 2};
    QStandardItemModel source;
    for (double d : dates)
        source.appendRow(new QStandardItem(QString::number(d)));
    TGroupedListModel proxy;
    proxy.setSourceModel(&source);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    GroupListViewByDate(proxy, true, [&](int row) { return dates[row]; }, today);
    QStringList shown;
    for (int g = 0; g < proxy.rowCount(); ++g) {
        const QModelIndex header = proxy.index(g, 0);
        QStringList rows;
        for (int r = 0; r < proxy.rowCount(header); ++r)
            rows << QString::number(proxy.mapToSource(proxy.index(r, 0, header)).row());
        shown << header.data().toString() + ": " + rows.join(' ');
    }
    // Rows 4 and 6, with ages 3 and 2, share a group and keep their source order in it. Groups
    // without rows, such as "letzte Woche", leave no header.
    EXPECT_EQ(shown, (QStringList{"Heute: 0", "Gestern: 3", "letzten 3 Tage: 4 6", "letzten 12 Wochen: 1", "Aelter: 2 5"}));

    // The flag turns the order of the groups round, and the new grouping replaces the one already
    // set.
    GroupListViewByDate(proxy, false, [&](int row) { return dates[row]; }, today);
    EXPECT_EQ(proxy.index(0, 0).data().toString(), QStringLiteral("Aelter"));
    EXPECT_EQ(proxy.index(proxy.rowCount() - 1, 0).data().toString(), QStringLiteral("Heute"));
}

} // namespace
