/*
 * Keeps an ordered list whose slots own their items or stand empty, and moves items between such
 * lists. Ownership lies in m_entries, while a listed item points back through m_collection;
 * Insert, RemoveAt and SetCollection work together to keep the two in step, so a change to one
 * side needs the other. A collection is itself an item, so lists nest into trees, and a change is
 * handed from an item to its owner. Before and After hooks run around adding and removing an item.
 */
#include "core/VelCollection.h"

#include <algorithm>
#include <limits>

namespace {

// Keeps a busy mark for the length of a scope, also when the work inside fails.
class BusyScope
{
public:
    // m_wasSet is taken before the mark is set. A nested scope for the same state thus leaves the
    // mark alone at its end, and the outermost one clears it.
    BusyScope(TVelCollection &collection, TVelCollection::BusyState state)
        : m_collection(collection), m_state(state), m_wasSet(collection.busyState() & state)
    {
        m_collection.MarkBusy(m_state);
    }
    ~BusyScope()
    {
        if (!m_wasSet)
            m_collection.UnmarkBusy(m_state);
    }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    TVelCollection &m_collection;
    TVelCollection::BusyState m_state;
    bool m_wasSet;
};

} // namespace

// ---- TVelCollectionItem

const VelItemClass &TVelCollectionItem::staticClass()
{
    static const VelItemClass info{"TVelCollectionItem", nullptr, []() -> std::unique_ptr<TVelCollectionItem> {
                                       return std::make_unique<TVelCollectionItem>();
                                   }};
    return info;
}

TVelCollectionItem::~TVelCollectionItem()
{
    // Only reached with a collection when the item was deleted behind its owner's back.
    if (m_collection)
        m_collection->forgetDying(this);
}

// Does three jobs. For an item just listed by Insert it merely sets the back link; with null it
// takes the item out and hands it to the caller; with another collection it moves the item there.
// A result that is not empty owns the item, so dropping it destroys the very item the call was
// made on. CanRemove is not asked.
std::unique_ptr<TVelCollectionItem> TVelCollectionItem::SetCollection(TVelCollection *collection)
{
    if (collection == m_collection)
        return {};
    const bool listed = collection && collection->IndexOf(this) >= 0;
    if (collection && !listed) {
        if (!m_collection)
            return {}; // a free item is owned by the caller; it goes in with Add
        if (!collection->CanAdd(this))
            return {};
    }
    std::unique_ptr<TVelCollectionItem> owned;
    if (m_collection) {
        const int index = m_collection->IndexOf(this);
        if (index >= 0)
            owned = m_collection->RemoveAt(index, false);
    }
    m_collection = collection;
    if (collection && !listed && owned) {
        if (!collection->Insert(std::move(owned), false)) {
            // Refused (it would contain itself): the item cannot stay anywhere else.
            m_collection = nullptr;
        }
    }
    // Empty after a successful move; after a refused Insert it still holds the item, which then
    // goes to the caller.
    return owned;
}

// Calls nest: two with true need two with false before changes pass again. A surplus false does
// nothing, and a full counter throws instead of wrapping to 0.
void TVelCollectionItem::IgnoreChange(bool on)
{
    if (on) {
        if (m_ignoreChange == std::numeric_limits<std::uint32_t>::max())
            throw VelError(QStringLiteral("FIgnoreChange-Puffer ist voll"));
        ++m_ignoreChange;
    } else if (m_ignoreChange > 0) {
        --m_ignoreChange;
    }
}

int TVelCollectionItem::GetIndex() const
{
    return m_collection ? m_collection->IndexOf(this) : -1;
}

void TVelCollectionItem::SetIndex(int index)
{
    if (!m_collection)
        return;
    const int current = GetIndex();
    if (current == index)
        return;
    TVelCollection *collection = m_collection;
    if (!collection->IsValidIndex(index))
        throw VelError(QStringLiteral("Ungültiger Index"));
    if (current < 0) {
        m_collection = nullptr;
        throw VelError(QStringLiteral("Verbindung zwischen Collection und Item ist abgerissen"));
    }
    auto &entries = collection->m_entries;
    // The rotation shifts the slots between the two positions by one: in a b c d, moving d to 1
    // gives a d b c, and moving a to 2 gives b c a d.
    if (index < current)
        std::rotate(entries.begin() + index, entries.begin() + current, entries.begin() + current + 1);
    else
        std::rotate(entries.begin() + current, entries.begin() + current + 1, entries.begin() + index + 1);
    for (int i = std::min(index, current); i <= std::max(index, current); ++i)
        if (TVelCollectionItem *item = entries[size_t(i)].get())
            item->Changed();
}

void TVelCollectionItem::Assign(const TVelCollectionItem &)
{
}

void TVelCollectionItem::Change(TVelCollectionItem *item)
{
    if (!IsChangeIgnored() && m_collection)
        m_collection->Change(item);
}

int TVelCollectionItem::Compare(const TVelCollectionItem &) const
{
    return 0;
}

VEL_DEFINE_CLASS(TVelKompositionItem, TVelCollectionItem)

// ---- TVelCollection

VEL_DEFINE_CLASS(TVelCollection, TVelCollectionItem)

TVelCollection::~TVelCollection()
{
    MarkBusy(Destroying);
    Clear();
}

void TVelCollection::Assign(const TVelCollectionItem &source)
{
    const auto *collection = dynamic_cast<const TVelCollection *>(&source);
    if (!collection || collection == this)
        return;
    {
        BusyScope busy(*this, Assigning);
        AssignItems(*collection);
    }
    Change(this);
}

bool TVelCollection::CanCreateItem(const VelItemClass &)
{
    return true;
}

// The item is null when AddEmpty asks, and CanRemove gets null for an empty slot during Clear, so
// overrides of both must cope with that.
bool TVelCollection::CanAdd(TVelCollectionItem *)
{
    return true;
}

bool TVelCollection::CanRemove(TVelCollectionItem *)
{
    return true;
}

void TVelCollection::BeforeAdd(TVelCollectionItem *)
{
}

void TVelCollection::AfterAdd(TVelCollectionItem *)
{
    Change(this);
}

void TVelCollection::BeforeRemove(TVelCollectionItem *)
{
}

// The item is already out of the list but still alive, and the index is its former place; for an
// empty slot the item is null.
void TVelCollection::AfterRemove(TVelCollectionItem *, int)
{
    Change(this);
}

void TVelCollection::AddDefault()
{
    AddEmpty();
}

// The old items are freed first, so a source inside this collection has to be copied beforehand,
// as TVelBinaryTag::Assign does.
void TVelCollection::AssignItems(const TVelCollection &source)
{
    Clear();
    AddCopies(source);
}

int TVelCollection::CompareItems(const TVelCollectionItem *a, const TVelCollectionItem *b) const
{
    if (!a && !b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    return a->Compare(*b);
}

// Shrinking the list a, empty, b to 1 frees b and leaves a and the empty slot, so Count() is then
// 2. Growing goes through AddDefault, which by default adds nothing where CanAdd refuses an empty
// slot.
void TVelCollection::SetCount(int n)
{
    if (n < 0)
        return;
    const int count = Count();
    if (n < count) {
        // Empty slots among the freed entries stay in place.
        for (int i = count - 1; i >= n; --i)
            if (i < Count() && m_entries[size_t(i)])
                freeAt(i);
    } else {
        for (int i = count; i < n; ++i)
            AddDefault();
    }
}

void TVelCollection::SetSorted(bool sorted)
{
    m_sorted = sorted;
    if (sorted)
        Sort();
}

// On false the item still belongs to the caller, because Insert moves from the reference after its
// tests have passed.
bool TVelCollection::Add(std::unique_ptr<TVelCollectionItem> &&item)
{
    return Insert(std::move(item), true);
}

void TVelCollection::AddEmpty()
{
    if (!CanAdd(nullptr))
        return;
    {
        BusyScope busy(*this, Adding);
        m_entries.push_back(nullptr);
    }
    AfterAdd(nullptr);
}

bool TVelCollection::Contains(const TVelCollection *collection) const
{
    if (collection == this)
        return true;
    for (const auto &entry : m_entries)
        if (const auto *inner = dynamic_cast<const TVelCollection *>(entry.get()); inner && inner->Contains(collection))
            return true;
    return false;
}

// The result is borrowed; the list owns the item. CanCreateItem is asked here in place of CanAdd,
// and a new item that Insert refuses is destroyed on return.
TVelCollectionItem *TVelCollection::CreateItem(const VelItemClass &cls)
{
    if (!cls.create || !CanCreateItem(cls))
        return nullptr;
    std::unique_ptr<TVelCollectionItem> item = cls.create();
    TVelCollectionItem *raw = item.get();
    return Insert(std::move(item), false) ? raw : nullptr;
}

void TVelCollection::AddCopies(const TVelCollection &source)
{
    const int count = source.Count(); // the source may be this collection
    for (int i = 0; i < count; ++i) {
        const TVelCollectionItem *from = source.m_entries[size_t(i)].get();
        if (!from) {
            AddEmpty();
        } else if (TVelCollectionItem *copy = CreateItem(from->classType())) {
            copy->Assign(*from);
        }
    }
}

void TVelCollection::ClampIndex(int &index) const
{
    if (index > Count() - 1)
        index = Count() - 1;
    if (index < 0)
        index = 0;
}

bool TVelCollection::Delete(int index)
{
    if (!IsValidIndex(index))
        return false;
    if (m_entries[size_t(index)])
        freeAt(index);
    return true;
}

void TVelCollection::Clear()
{
    if (m_entries.empty())
        return;
    {
        BusyScope busy(*this, Clearing);
        for (int i = Count() - 1; i >= 0; --i) {
            // Hooks run by the freeing may have shortened the list further.
            if (i >= Count())
                continue;
            if (m_entries[size_t(i)])
                freeAt(i);
            else
                (void)RemoveAt(i, true);
        }
    }
    Change(this);
}

// Moves the block from first to last next to target. With a b c d e, block 1 to 2, target 4 and
// neither MoveBefore nor MoveAfter, the gap is 5 and the result a d e b c: moving right lands
// behind the target, moving left before it.
void TVelCollection::MoveRange(int first, int last, int target, int mode)
{
    const int n = Count();
    if (n < 2)
        return;
    if (last < first)
        std::swap(first, last);
    ClampIndex(first);
    ClampIndex(last);
    if (target >= first && target <= last)
        return;
    // The gap (0 to n) in the present order before which the block will stand.
    int gap;
    if (target < 0)
        gap = 0;
    else if (target >= n)
        gap = n;
    else if (mode == MoveBefore)
        gap = target;
    else if (mode == MoveAfter)
        gap = target + 1;
    else
        gap = target < first ? target : target + 1;
    if (gap >= first && gap <= last + 1)
        return;

    std::vector<TVelCollectionItem *> before;
    before.reserve(size_t(n));
    for (const auto &entry : m_entries)
        before.push_back(entry.get());
    auto begin = m_entries.begin();
    if (gap < first)
        std::rotate(begin + gap, begin + first, begin + last + 1);
    else
        std::rotate(begin + first, begin + last + 1, begin + gap);

    // Filled completely before the first OnItemMoved call, so the handler is first called with the
    // new order in place. A pair holds the item now in a slot and the one that stood there before:
    // going from a b c d e to a d e b c gives d b, e c, b d and c e.
    TVelObjectPaarCol moves;
    for (int i = 0; i < n; ++i) {
        TVelCollectionItem *now = m_entries[size_t(i)].get();
        if (now == before[size_t(i)])
            continue;
        moves.AddPair(now, before[size_t(i)]);
        if (now)
            now->Changed();
    }
    if (OnItemMoved) {
        for (int i = 0; i < moves.Count(); ++i) {
            const TVelObjectPaarItem *pair = moves.Pair(i);
            OnItemMoved(this, const_cast<TVelCollectionItem *>(static_cast<const TVelCollectionItem *>(pair->First)),
                        const_cast<TVelCollectionItem *>(static_cast<const TVelCollectionItem *>(pair->Second)));
        }
    }
}

// The first of equal items stays: 3 1 3 1 becomes 3 1. An item is compared with those before it,
// so the list need not be sorted; OnCompare is not asked. Empty slots are dropped without calling
// the hooks.
void TVelCollection::RemoveDuplicates()
{
    std::erase_if(m_entries, [](const auto &entry) { return !entry; });
    for (int i = Count() - 1; i >= 1; --i) {
        if (i >= Count())
            continue;
        for (int j = 0; j < i; ++j) {
            if (CompareItems(m_entries[size_t(j)].get(), m_entries[size_t(i)].get()) == 0) {
                freeAt(i);
                break;
            }
        }
    }
}

// Empty slots are looked for before anything moves, so this throw leaves the order as it was and
// OnCompare gets no null. Equal items keep their order, and a handler that leaves the result alone
// means equal.
void TVelCollection::Sort()
{
    for (const auto &entry : m_entries)
        if (!entry)
            throw VelError(QStringLiteral("Eine Liste mit leeren Einträgen kann nicht sortiert werden"));
    std::stable_sort(m_entries.begin(), m_entries.end(), [this](const auto &a, const auto &b) {
        int result = 0;
        if (OnCompare)
            OnCompare(this, a.get(), b.get(), result);
        else
            result = CompareItems(a.get(), b.get());
        return result < 0;
    });
}

TVelCollectionItem *TVelCollection::Item(int index) const
{
    if (!IsValidIndex(index))
        throw VelListError(QStringLiteral("Listenindex überschreitet das Maximum (%1)").arg(index));
    return m_entries[size_t(index)].get();
}

bool TVelCollection::Insert(std::unique_ptr<TVelCollectionItem> &&item, bool check)
{
    if (!item)
        return false;
    TVelCollectionItem *raw = item.get();
    if (check && !CanAdd(raw))
        return false;
    // A collection may not end up inside itself: nobody would own the pair any more.
    if (const auto *inner = dynamic_cast<const TVelCollection *>(raw); inner && inner->Contains(this))
        return false;
    BeforeAdd(raw);
    {
        BusyScope busy(*this, Adding);
        m_entries.push_back(std::move(item));
    }
    (void)raw->SetCollection(this);
    AfterAdd(raw);
    return true;
}

std::unique_ptr<TVelCollectionItem> TVelCollection::Remove(TVelCollectionItem *item, bool check)
{
    if (!item || item->m_collection != this)
        return {};
    const int index = IndexOf(item);
    return index >= 0 ? RemoveAt(index, check) : nullptr;
}

// The back link of the item is left as it is; SetCollection and ExtractAt cut it. BeforeRemove
// must not shift the entries, as the index is used again afterwards without a test.
std::unique_ptr<TVelCollectionItem> TVelCollection::RemoveAt(int index, bool check)
{
    if (!IsValidIndex(index))
        return {};
    TVelCollectionItem *item = m_entries[size_t(index)].get();
    if (check && !CanRemove(item))
        return {};
    BeforeRemove(item);
    // Taken out first, because erasing a filled slot would destroy the item before AfterRemove
    // sees it.
    std::unique_ptr<TVelCollectionItem> owned = std::move(m_entries[size_t(index)]);
    m_entries.erase(m_entries.begin() + index);
    AfterRemove(item, index);
    return owned;
}

std::unique_ptr<TVelCollectionItem> TVelCollection::ExtractAt(int index)
{
    std::unique_ptr<TVelCollectionItem> owned = RemoveAt(index, true);
    if (owned)
        (void)owned->SetCollection(nullptr);
    return owned;
}

std::unique_ptr<TVelCollectionItem> TVelCollection::Extract(TVelCollectionItem *item)
{
    if (!item || item->m_collection != this)
        return {};
    // CanRemove is not asked on this way, unlike in ExtractAt.
    return item->SetCollection(nullptr);
}

bool TVelCollection::FreeItem(TVelCollectionItem *item)
{
    if (!item || !item->m_collection)
        return false;
    TVelCollection *owner = item->m_collection;
    const int index = owner->IndexOf(item);
    if (index < 0)
        return false;
    owner->freeAt(index);
    return true;
}

int TVelCollection::IndexOf(const TVelCollectionItem *item) const
{
    if (!item)
        return -1;
    // An item is listed once at most; from the back, because appending and clearing work there.
    for (size_t i = m_entries.size(); i-- > 0;)
        if (m_entries[i].get() == item)
            return int(i);
    return -1;
}

// Needs a filled slot. The link is cut before the item is destroyed; otherwise its destructor
// would call forgetDying, and a dying collection would still report changes to its former owner.
void TVelCollection::freeAt(int index)
{
    TVelCollectionItem *item = m_entries[size_t(index)].get();
    std::unique_ptr<TVelCollectionItem> owned = item->SetCollection(nullptr);
    owned.reset();
}

// The entry is released instead of freed: the item is already in its destructor, and destroying it
// through the entry would run that twice. No hooks are called.
void TVelCollection::forgetDying(TVelCollectionItem *item)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->get() == item) {
            (void)it->release();
            m_entries.erase(it);
            return;
        }
    }
}

// ---- pairs

VEL_DEFINE_CLASS(TVelObjectPaarItem, TVelCollectionItem)

void TVelObjectPaarItem::Assign(const TVelCollectionItem &source)
{
    // A pair borrows both pointers; copying it does not copy what they point to.
    if (const auto *pair = dynamic_cast<const TVelObjectPaarItem *>(&source)) {
        First = pair->First;
        Second = pair->Second;
    }
}

VEL_DEFINE_CLASS(TVelObjectPaarCol, TVelCollection)

TVelObjectPaarItem *TVelObjectPaarCol::AddPair(const void *first, const void *second)
{
    auto *pair = CreateItem<TVelObjectPaarItem>();
    if (pair) {
        pair->First = first;
        pair->Second = second;
    }
    return pair;
}
