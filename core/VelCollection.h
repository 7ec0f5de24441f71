#pragma once
// Owned collections of the in-house object library. A collection owns its items (a collection is
// itself an item, so they nest), keeps them in order, tells each item which collection holds it and
// offers hooks that subclasses use to allow, refuse or react to changes. An entry may be an empty
// slot. Ownership is explicit: an item held by a collection belongs to it; an item taken out with
// Extract, ExtractAt or SetCollection(nullptr) is handed to the caller as a std::unique_ptr.
#include "core/VelDestroy.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TVelCollectionItem;
class TVelCollection;

using VelItemClass = VelClassInfo<TVelCollectionItem>;

// Declares the class descriptor of an item class (inside the class body).
#define VEL_DECLARE_CLASS(Cls)                                                                     \
public:                                                                                            \
    static const VelItemClass &staticClass();                                                      \
    const VelItemClass &classType() const override { return Cls::staticClass(); }                  \
                                                                                                   \
private:

#define VEL_DEFINE_CLASS(Cls, Base)                                                                \
    const VelItemClass &Cls::staticClass()                                                         \
    {                                                                                              \
        static const VelItemClass info{#Cls, &Base::staticClass(),                                 \
                                       []() -> std::unique_ptr<TVelCollectionItem> {               \
                                           return std::make_unique<Cls>();                         \
                                       }};                                                         \
        return info;                                                                               \
    }

#define VEL_DEFINE_ABSTRACT_CLASS(Cls, Base)                                                       \
    const VelItemClass &Cls::staticClass()                                                         \
    {                                                                                              \
        static const VelItemClass info{#Cls, &Base::staticClass(), nullptr};                       \
        return info;                                                                               \
    }

// The notice target of composition items; nothing in the program implements it beyond the notice.
class IVelKomposition
{
public:
    virtual void ItemDestroying(TVelCollectionItem *item) = 0;

protected:
    ~IVelKomposition() = default;
};

class TVelCollectionItem : public TVelInterfacedObject
{
public:
    static const VelItemClass &staticClass();
    virtual const VelItemClass &classType() const { return staticClass(); }
    QString className() const { return QString::fromLatin1(classType().name); }
    bool inheritsFrom(const VelItemClass &cls) const { return classType().inheritsFrom(cls); }

    TVelCollectionItem() = default;
    ~TVelCollectionItem() override;

    TVelCollection *Collection() const { return m_collection; }

    // Moves the item into another collection (which takes it over from the current one). With
    // nullptr the item leaves its collection and the caller receives it. An item that belongs to no
    // collection is put into one with TVelCollection::Add, not here.
    [[nodiscard]] virtual std::unique_ptr<TVelCollectionItem> SetCollection(TVelCollection *collection);
    bool IsChangeIgnored() const { return m_ignoreChange != 0; }
    virtual void IgnoreChange(bool on);
    virtual int GetIndex() const;
    virtual void SetIndex(int index);
    virtual IVelKomposition *GetComposite() const { return nullptr; }
    void Changed() { Change(this); }
    virtual void Assign(const TVelCollectionItem &source);
    virtual void Change(TVelCollectionItem *item);
    virtual int Compare(const TVelCollectionItem &other) const;

private:
    friend class TVelCollection;
    TVelCollection *m_collection = nullptr;
    std::uint32_t m_ignoreChange = 0;
};

class TVelKompositionItem : public TVelCollectionItem
{
    VEL_DECLARE_CLASS(TVelKompositionItem)
public:
    TVelKompositionItem() = default;
    // The composite hears of the item's end first.
    ~TVelKompositionItem() override
    {
        if (m_composite)
            m_composite->ItemDestroying(this);
    }
    IVelKomposition *GetComposite() const override { return m_composite; }
    void SetComposite(IVelKomposition *composite) { m_composite = composite; }

private:
    IVelKomposition *m_composite = nullptr;
};

class TVelCollection : public TVelCollectionItem
{
    VEL_DECLARE_CLASS(TVelCollection)
public:
    enum BusyState : unsigned { Adding = 1, Assigning = 2, Clearing = 4, Destroying = 8 };
    enum MoveMode { MoveInPlace = 0, MoveBefore = 1, MoveAfter = 2 };
    using CompareEvent = std::function<void(TVelCollection *sender, TVelCollectionItem *a,
                                            TVelCollectionItem *b, int &result)>;
    using ItemMovedEvent = std::function<void(TVelCollection *sender, TVelCollectionItem *item,
                                              TVelCollectionItem *formerAtPlace)>;

    TVelCollection() = default;
    ~TVelCollection() override;

    CompareEvent OnCompare;
    ItemMovedEvent OnItemMoved;

    void Assign(const TVelCollectionItem &source) override;

    unsigned busyState() const { return m_busy; }
    virtual void MarkBusy(BusyState state) { m_busy |= state; }
    virtual void UnmarkBusy(BusyState state) { m_busy &= ~unsigned(state); }
    virtual bool CanCreateItem(const VelItemClass &cls);
    virtual bool CanAdd(TVelCollectionItem *item);
    virtual bool CanRemove(TVelCollectionItem *item);
    virtual void BeforeAdd(TVelCollectionItem *item);
    virtual void AfterAdd(TVelCollectionItem *item);
    virtual void BeforeRemove(TVelCollectionItem *item);
    virtual void AfterRemove(TVelCollectionItem *item, int formerIndex);
    virtual void AddDefault();
    virtual void AssignItems(const TVelCollection &source);
    virtual int CompareItems(const TVelCollectionItem *a, const TVelCollectionItem *b) const;
    int Count() const { return int(m_entries.size()); }
    virtual void SetCount(int n);
    bool Sorted() const { return m_sorted; }
    virtual void SetSorted(bool sorted);

    // Takes the item over; on success the caller's pointer is emptied. Refused (CanAdd), the caller
    // keeps the item.
    virtual bool Add(std::unique_ptr<TVelCollectionItem> &&item);
    virtual void AddEmpty();
    virtual bool Contains(const TVelCollection *collection) const;
    virtual TVelCollectionItem *CreateItem(const VelItemClass &cls);
    template <class T> T *CreateItem() { return static_cast<T *>(CreateItem(T::staticClass())); }
    virtual void AddCopies(const TVelCollection &source);
    bool IsValidIndex(int index) const { return index >= 0 && index < Count(); }
    void ClampIndex(int &index) const;
    virtual bool Delete(int index);
    virtual void Clear();
    virtual void MoveRange(int first, int last, int target, int mode);
    virtual void RemoveDuplicates();
    virtual void Sort();

    // Raises VelListError for an index outside the list; an empty slot gives nullptr.
    TVelCollectionItem *Item(int index) const;
    bool Insert(std::unique_ptr<TVelCollectionItem> &&item, bool check);
    // Remove and RemoveAt only change the entry list; the item that was taken out is handed back.
    [[nodiscard]] std::unique_ptr<TVelCollectionItem> Remove(TVelCollectionItem *item, bool check);
    [[nodiscard]] std::unique_ptr<TVelCollectionItem> RemoveAt(int index, bool check);
    // Takes the item at a valid index out for good (with the CanRemove check).
    [[nodiscard]] std::unique_ptr<TVelCollectionItem> ExtractAt(int index);
    [[nodiscard]] std::unique_ptr<TVelCollectionItem> Extract(TVelCollectionItem *item);
    bool FreeItem(TVelCollectionItem *item);
    int IndexOf(const TVelCollectionItem *item) const;

    // The owner view of the collection.
    int OwnedCount() const { return Count(); }
    TVelCollectionItem *GetOwned(int index) const { return IsValidIndex(index) ? Item(index) : nullptr; }

private:
    friend class TVelCollectionItem;
    void freeAt(int index);
    void forgetDying(TVelCollectionItem *item);

    std::vector<std::unique_ptr<TVelCollectionItem>> m_entries;
    bool m_sorted = false;
    unsigned m_busy = 0;
};

class TVelObjectPaarItem : public TVelCollectionItem
{
    VEL_DECLARE_CLASS(TVelObjectPaarItem)
public:
    void Assign(const TVelCollectionItem &source) override;
    const void *First = nullptr;
    const void *Second = nullptr;
};

class TVelObjectPaarCol : public TVelCollection
{
    VEL_DECLARE_CLASS(TVelObjectPaarCol)
public:
    TVelObjectPaarItem *AddPair(const void *first, const void *second);
    TVelObjectPaarItem *Pair(int index) const { return static_cast<TVelObjectPaarItem *>(Item(index)); }
};
