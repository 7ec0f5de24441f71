#pragma once
// Sort and group keys of the message list, on the index entries (no widget): the German collation
// keys of a text kind are made once per fill and reused by every re-sort.
#include <QCollatorSortKey>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

struct TMIdx;

// Sort kinds of the compact layout (the folder's iISort).
enum TSortKind { skDate = 0, skSubject, skSender, skRecipients, skAccount };

// The decoded text of an entry that a sort kind compares.
QString SortText(const TMIdx &entry, int kind);

class TListSortKeys
{
public:
    // Forget all keys.
    void clear();
    // Keys stay while the list shows the same index (entries keep their texts); another index clears them.
    void useIndex(const void *index);
    // An entry whose texts changed.
    void forget(const TMIdx *entry);
    // The letter group of the entry's text of that kind (see LetterGroupOf).
    int letterOf(const TMIdx *entry, int kind);
    // The same for the entry at a row: read from the last sort when it left the entry at that row.
    int letterAt(size_t row, const TMIdx *entry, int kind);
    // a before b, ascending, for the kind (dates: earlier first; texts: German collation).
    bool less(const TMIdx *a, const TMIdx *b, int kind);
    // Sorts rows by kind; descending negates the comparison (equal entries keep their order).
    void sort(std::vector<TMIdx *> &rows, int kind, bool descending);
    // Sorts the last added rows and merges them into the sorted ones before them.
    void mergeAdded(std::vector<TMIdx *> &rows, size_t added, int kind, bool descending);

private:
    struct Keyed
    {
        QCollatorSortKey key;
        int letter;
    };
    const Keyed &keyOf(const TMIdx *entry, int kind);
    // Makes the missing keys of the rows, on several threads for a large list.
    void prepare(const std::vector<TMIdx *> &rows, int kind);
    // The keys of a kind lie side by side (a sort reaches them by slot, not through a table); an
    // entry's slot is found by the map. Keys of forgotten entries stay in the store until clear().
    std::vector<Keyed> m_store[5];
    std::unordered_map<const TMIdx *, quint32> m_slot[5];
    // The rows of the last text sort and their letter groups, in that order.
    int m_sortedKind = -1;
    std::vector<const TMIdx *> m_sortedRows;
    std::vector<int> m_sortedLetters;
    const void *m_index = nullptr;
};

// Group names and the group of a value.
const QStringList &SizeGroupNames();   // "Sehr groß" … "sehr klein", identifiers 0 to 4
int SizeGroupOf(qint64 bytes, int multiplier);
// Letter groups: "Z" … "A" then "Leer"; identifiers are the letters' character codes.
QStringList LetterGroupNames();
int LetterGroupOf(const QString &text);
