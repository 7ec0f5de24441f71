#include "core/ListViewGroups.h"

#include <QAbstractItemModelTester>
#include <QAbstractTableModel>
#include <QApplication>
#include <QPersistentModelIndex>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Rows given by their group identifiers; column 0 "r<n>", column 1 the identifier. A new set of rows
// comes in with a reset, as a message list's does after thousands of scattered rows were taken out.
class ResettingRows : public QAbstractTableModel
{
public:
    std::vector<int> ids;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(ids.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        return index.column() == 0 ? QVariant(QStringLiteral("r%1").arg(index.row()))
                                   : QVariant(ids[size_t(index.row())]);
    }
    void replace(std::vector<int> next)
    {
        beginResetModel();
        ids = std::move(next);
        endResetModel();
    }
};

class GroupedViewReset : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rows.ids = {3, 1, 3, 4, 1, 3};
        proxy.setSourceModel(&rows);
        tester = std::make_unique<QAbstractItemModelTester>(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
        proxy.setGroups(names, false, [this](int row) { return rows.ids[size_t(row)]; });
        ShowGroupedList(&view, &proxy);
        view.resize(400, 300);
        view.show();
        QApplication::processEvents();
    }
    // What the view shows from the top down, headers in brackets.
    QStringList seen()
    {
        QStringList out;
        for (QModelIndex i = view.model()->index(0, 0); i.isValid(); i = view.indexBelow(i))
            out << (proxy.isGroupHeader(i) ? "[" + i.data().toString() + "]" : i.data().toString());
        return out;
    }
    void expectHeadersOpenAndSpanning()
    {
        for (int g = 0; g < proxy.rowCount(); ++g) {
            EXPECT_TRUE(view.isExpanded(proxy.index(g, 0))) << g;
            EXPECT_TRUE(view.isFirstColumnSpanned(g, QModelIndex())) << g;
        }
    }

    const QStringList names{"null", "eins", "zwei", "drei", "vier"};
    ResettingRows rows;
    TGroupedListModel proxy;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QTreeView view;
};

TEST_F(GroupedViewReset, HeadersStayOpenAndSpanningAcrossAResetOfTheRows)
{
    EXPECT_EQ(seen(), QStringList({"[eins]", "r1", "r4", "[drei]", "r0", "r2", "r5", "[vier]", "r3"}));
    expectHeadersOpenAndSpanning();
    const QPersistentModelIndex drei = proxy.index(1, 0);
    const QPersistentModelIndex vier = proxy.index(2, 0);
    const QPersistentModelIndex r2 = proxy.index(1, 0, drei);
    ASSERT_EQ(r2.data().toString(), QStringLiteral("r2"));

    // Fewer rows under the same groups.
    rows.replace({3, 1, 4, 3});
    EXPECT_EQ(seen(), QStringList({"[eins]", "r1", "[drei]", "r0", "r3", "[vier]", "r2"}));
    expectHeadersOpenAndSpanning();
    EXPECT_EQ(drei.row(), 1);
    EXPECT_FALSE(r2.isValid()) << "a row of the old set names nothing after the reset";

    // One group empties, another comes up: a header that went is gone for its holders too, the new one opens.
    rows.replace({0, 3, 3, 1});
    EXPECT_EQ(seen(), QStringList({"[null]", "r0", "[eins]", "r3", "[drei]", "r1", "r2"}));
    expectHeadersOpenAndSpanning();
    EXPECT_FALSE(vier.isValid());
    EXPECT_EQ(drei.row(), 2);
    EXPECT_EQ(drei.data().toString(), QStringLiteral("drei"));

    // All rows gone, then back.
    rows.replace({});
    EXPECT_EQ(proxy.rowCount(), 0);
    EXPECT_TRUE(seen().isEmpty());
    rows.replace({4, 1});
    EXPECT_EQ(seen(), QStringList({"[eins]", "r1", "[vier]", "r0"}));
    expectHeadersOpenAndSpanning();
}

} // namespace
