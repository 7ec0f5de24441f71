/*
 * Checks the collection and namespace classes through small local subclasses that make their
 * effects visible: a numbered item, a counting collection and a named member. The collection tests
 * fill a list, act on it and compare the order that numbers() reads back. The namespace tests
 * register members in a scope and read the names they end up with. Each test builds its own
 * objects, so none depends on another having run.
 */
#include "core/VelCollection.h"
#include "core/VelNamespace.h"

#include <gtest/gtest.h>

namespace {

// An item that compares by a number and counts its change notices.
class NumberItem : public TVelCollectionItem
{
    VEL_DECLARE_CLASS(NumberItem)
public:
    int number = 0;
    int changes = 0;
    void Change(TVelCollectionItem *item) override
    {
        // A notice can concern another item, so only those about this one count. The base call
        // keeps the inherited handling working.
        if (item == this)
            ++changes;
        TVelCollectionItem::Change(item);
    }
    int Compare(const TVelCollectionItem &other) const override
    {
        // Zero means equal, a negative result puts this item first. The cast is unchecked, so such
        // items must not share a sorted collection with other types.
        return number - static_cast<const NumberItem &>(other).number;
    }
    void Assign(const TVelCollectionItem &source) override { number = static_cast<const NumberItem &>(source).number; }
};
VEL_DEFINE_CLASS(NumberItem, TVelCollectionItem)

// A collection that counts the changes reaching it.
class CountingCollection : public TVelCollection
{
public:
    int changes = 0;
    void Change(TVelCollectionItem *item) override
    {
        ++changes;
        TVelCollection::Change(item);
    }
};

NumberItem *addNumber(TVelCollection &c, int number)
{
    // The collection owns the new item and the caller only borrows the pointer. The number is set
    // after the item has joined, so it still holds 0 while being inserted.
    auto *item = c.CreateItem<NumberItem>();
    item->number = number;
    return item;
}

std::vector<int> numbers(const TVelCollection &c)
{
    std::vector<int> out;
    // An empty entry reads as -1, so the tests use numbers from 0 up.
    for (int i = 0; i < c.Count(); ++i)
        out.push_back(c.Item(i) ? static_cast<NumberItem *>(c.Item(i))->number : -1);
    return out;
}

} // namespace

TEST(VelCollection, ItemsMoveBetweenCollectionsAndLeaveWhenFreed)
{
    TVelCollection a, b;
    NumberItem *one = addNumber(a, 1);
    addNumber(a, 2);
    addNumber(b, 9);
    // False does not mean that the move failed: the checks below find the item gone from a and
    // appended to b.
    EXPECT_FALSE(one->SetCollection(&b)); // b takes it over
    EXPECT_EQ(numbers(a), (std::vector<int>{2}));
    EXPECT_EQ(numbers(b), (std::vector<int>{9, 1}));
    EXPECT_EQ(one->Collection(), &b);
    EXPECT_EQ(one->GetIndex(), 1);

    EXPECT_TRUE(b.FreeItem(one));
    EXPECT_EQ(b.Count(), 1);

    // Item 1 has left, so index 0 now holds item 2. Extracting passes ownership to the caller and
    // clears the item's collection.
    std::unique_ptr<TVelCollectionItem> taken = a.ExtractAt(0);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->Collection(), nullptr);
    EXPECT_EQ(a.Count(), 0);
    EXPECT_TRUE(b.Add(std::move(taken)));
    EXPECT_FALSE(taken);
    EXPECT_EQ(numbers(b), (std::vector<int>{9, 2}));

    // A collection cannot be put into itself or into one of its own entries.
    auto inner = std::make_unique<TVelCollection>();
    TVelCollection *innerRaw = inner.get();
    ASSERT_TRUE(b.Add(std::move(inner)));
    EXPECT_TRUE(b.Contains(innerRaw));
    // b lives on the stack and is wrapped only because Add takes a unique_ptr. Add has to refuse
    // it and leave the pointer filled; release() then keeps it from deleting b.
    std::unique_ptr<TVelCollectionItem> self(&b);
    EXPECT_FALSE(innerRaw->Add(std::move(self)));
    (void)self.release();
}

TEST(VelCollection, SetIndexErrorsAndMoves)
{
    TVelCollection c;
    for (int i = 0; i < 3; ++i)
        addNumber(c, i);
    auto *first = static_cast<NumberItem *>(c.Item(0));
    try {
        // With three items the valid indexes are 0 to 2.
        first->SetIndex(5);
        FAIL() << "no error";
    } catch (const VelError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Ungültiger Index"));
    }
    // Moving 0 from the front to index 2 shifts the others down, and the moved item gets a single
    // notice.
    first->SetIndex(2);
    EXPECT_EQ(numbers(c), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(first->changes, 1);
    EXPECT_THROW(c.Item(3), VelListError);
}

TEST(VelCollection, MoveRange)
{
    // The letters a to d below are the items 0 to 3. Mode 0 puts the block in the target's place,
    // 1 before it and 2 after it; in mode 0 a target out of range means the nearer end.
    struct Case { int first, last, target, mode; std::vector<int> result; };
    const Case cases[] = {
        {0, 1, 3, 2, {2, 3, 0, 1}},  // after d
        {1, 0, 3, 1, {2, 0, 1, 3}},  // before d, bounds in either order
        {2, 3, 0, 0, {2, 3, 0, 1}},  // in a's place, moving to the front
        {0, 0, 2, 0, {1, 2, 0, 3}},  // in c's place, moving to the end
        {1, 2, -5, 0, {1, 2, 0, 3}}, // before the first
        {0, 1, 99, 0, {2, 3, 0, 1}}, // after the last
        {0, 1, 1, 2, {0, 1, 2, 3}},  // target inside the block
        {0, 1, 2, 1, {0, 1, 2, 3}},  // would not move
    };
    for (const Case &k : cases) {
        TVelCollection c;
        for (int i = 0; i < 4; ++i)
            addNumber(c, i);
        c.MoveRange(k.first, k.last, k.target, k.mode);
        EXPECT_EQ(numbers(c), k.result) << k.first << " " << k.last << " " << k.target << " " << k.mode;
    }

    TVelCollection c;
    for (int i = 0; i < 4; ++i)
        addNumber(c, i);
    std::vector<std::pair<int, int>> moved;
    // Set after the items are added, so only the move is recorded. former is the item that held
    // the position before: 0 1 2 3 becomes 2 3 0 1, so 2 replaces 0, 3 replaces 1, and so on.
    c.OnItemMoved = [&](TVelCollection *, TVelCollectionItem *item, TVelCollectionItem *former) {
        moved.emplace_back(static_cast<NumberItem *>(item)->number, static_cast<NumberItem *>(former)->number);
    };
    c.MoveRange(0, 1, 3, 2);
    EXPECT_EQ(moved, (std::vector<std::pair<int, int>>{{2, 0}, {3, 1}, {0, 2}, {1, 3}}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<NumberItem *>(c.Item(i))->changes, 1);
}

TEST(VelCollection, DuplicatesCountAndSort)
{
    TVelCollection c;
    for (int n : {1, 2, 1, 3, 2})
        addNumber(c, n);
    // The empty entry has to go along with the repeated numbers, or the result would contain -1.
    c.AddEmpty();
    c.RemoveDuplicates();
    EXPECT_EQ(numbers(c), (std::vector<int>{1, 2, 3}));

    TVelCollection empties;
    // Growing fills up with empty entries, which Sort refuses because there is nothing to compare.
    empties.SetCount(5);
    EXPECT_EQ(empties.Count(), 5);
    EXPECT_EQ(empties.Item(4), nullptr);
    EXPECT_THROW(empties.Sort(), VelError);
    empties.SetCount(2);
    EXPECT_EQ(empties.Count(), 5); // empty empties are not freed

    TVelCollection sorted;
    for (int n : {3, 1, 2})
        addNumber(sorted, n);
    sorted.SetSorted(true);
    EXPECT_EQ(numbers(sorted), (std::vector<int>{1, 2, 3}));
    // Unlike the empty entries above, real items are dropped from the end: 2 and 3 go.
    sorted.SetCount(1);
    EXPECT_EQ(numbers(sorted), (std::vector<int>{1}));

    TVelCollection copy;
    copy.Assign(c);
    EXPECT_EQ(numbers(copy), (std::vector<int>{1, 2, 3}));
}

TEST(VelCollection, IgnoredChangesStopTravellingUp)
{
    CountingCollection outer;
    auto inner = std::make_unique<TVelCollection>();
    TVelCollection *innerRaw = inner.get();
    ASSERT_TRUE(outer.Add(std::move(inner)));
    NumberItem *item = addNumber(*innerRaw, 1);

    // Building the chain may already have sent notices, so counting starts afresh here.
    outer.changes = 0;
    item->Changed();
    EXPECT_EQ(outer.changes, 1);

    // The calls nest: two with true need two with false. After the first false the inner
    // collection still holds changes back and the outer count stays at 1.
    innerRaw->IgnoreChange(true);
    innerRaw->IgnoreChange(true);
    item->Changed();
    innerRaw->IgnoreChange(false);
    item->Changed();
    EXPECT_EQ(outer.changes, 1);
    innerRaw->IgnoreChange(false);
    item->Changed();
    EXPECT_EQ(outer.changes, 2);
}

namespace {

class Member : public TVelNamespaceMemberImplementation
{
public:
    explicit Member(const QString &name = QString()) { SetName(name); }
};

} // namespace

TEST(VelNamespace, UniqueNames)
{
    TVelNamespaceImplementation scope;
    Member x1(QStringLiteral("x")), x2(QStringLiteral("x")), x3(QStringLiteral("x"));
    Member e1, e2, dotted(QStringLiteral("a.b"));
    // The order decides the names: the first x keeps its own, later ones get the lowest free
    // number from 2 up. An empty name becomes "_", and the dot goes because it separates the
    // levels of a full name.
    for (Member *m : {&x1, &x2, &x3, &e1, &e2, &dotted})
        m->SetNamespace(&scope);
    EXPECT_EQ(x1.GetName(), QStringLiteral("x"));
    EXPECT_EQ(x2.GetName(), QStringLiteral("x2"));
    EXPECT_EQ(x3.GetName(), QStringLiteral("x3"));
    EXPECT_EQ(e1.GetName(), QStringLiteral("_"));
    EXPECT_EQ(e2.GetName(), QStringLiteral("_2"));
    EXPECT_EQ(dotted.GetName(), QStringLiteral("ab"));

    // Unlike joining a scope, TrySetName does not adjust a name here but refuses it and keeps the
    // old one. A member's own present name is no clash.
    EXPECT_FALSE(x2.TrySetName(QStringLiteral("a.b"), true));
    EXPECT_FALSE(x2.TrySetName(QStringLiteral("x"), true));
    EXPECT_FALSE(x2.TrySetName(QString(), true));
    EXPECT_EQ(x2.GetName(), QStringLiteral("x2"));
    EXPECT_TRUE(x2.TrySetName(QStringLiteral("x2"), true));
    EXPECT_EQ(scope.FindMember(QStringLiteral("x3")), &x3);

    // A freed number is handed out again.
    x2.SetNamespace(nullptr);
    Member again(QStringLiteral("x"));
    again.SetNamespace(&scope);
    EXPECT_EQ(again.GetName(), QStringLiteral("x2"));
    Member fourth(QStringLiteral("x"));
    fourth.SetNamespace(&scope);
    EXPECT_EQ(fourth.GetName(), QStringLiteral("x4"));
}

TEST(VelNamespace, FullNamesAndLifetime)
{
    TVelNamespaceImplementation t;
    t.SetName(QStringLiteral("t"));
    // On the heap, so that it can be destroyed while t and n live on.
    auto s = std::make_unique<TVelNamespaceImplementation>();
    s->SetName(QStringLiteral("s"));
    s->SetNamespace(&t);
    Member n(QStringLiteral("n"));
    n.SetNamespace(s.get());
    EXPECT_EQ(n.GetFullName(), QStringLiteral("t.s.n"));
    // The search accepts the path from the outermost scope although it starts at s.
    EXPECT_EQ(s->FindMemberByFullName(QStringLiteral("t.s.n")), &n);
    s.reset(); // the scope lets its members go
    EXPECT_EQ(n.GetNamespace(), nullptr);
    EXPECT_EQ(t.Count(), 0);
}
