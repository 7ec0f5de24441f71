#pragma once
// The operations behind the address book's group, list and search dialogs: which rows are copies of a
// contact, assigning a contact to groups, copying and moving contacts into a group, deleting many
// contacts, and searching the book. Each runs with one load and at most one save of the book.
#include "contacts/AddrDataBase.h"
#include "core/AddressBookService.h"
#include "core/TextHtml.h"

#include <functional>

// A row that holds a copy of a contact (the same contact in another group).
struct TContactCopy
{
    qint32 id = 0;
    QString group;
};

// The copies of the contact, itself included: rows with the same first address (ignoring case) and the
// same display and family name. A contact without an address has no copies but itself.
QList<TContactCopy> ContactCopies(TAddrDataBase *db, const TAddrItem &contact);
// The groups of those copies as the group dialog lists them ("(Alle)" for a copy without a group).
QStringList GroupsOfContact(TAddrDataBase *db, const TAddrItem &contact);

// The group dialog's OK: the copies in groups taken out of the assignment are removed, and the contact
// is added (new ID) to each group newly assigned. Copies in groups that stay are not touched; nothing
// changed, nothing written. One save. False when the book could not be loaded or written.
bool AssignContactGroups(TAddrDataBase *db, const TAddrItem &contact, const QStringList &former,
                         const QStringList &groups);

// Asked when a contact's address is already in the target group: skip this contact or stop.
enum class TDuplicateAnswer { Skip, Stop };
using TDuplicateQuestion = std::function<TDuplicateAnswer(const QString &address, const QString &group)>;
// The standard question ("Die Adresse %s ist schon in der Gruppe %s vorhanden..." with OK and Cancel).
TDuplicateAnswer AskDuplicateInGroup(const QString &address, const QString &group);

// Copies (copy set) or moves the contacts into the group ("(Alle)": no group). A contact gone meanwhile
// is skipped. The number of contacts stored; -1 when the book could not be written.
int CopyContactsToGroup(TAddrDataBase *db, const QList<qint32> &ids, const QString &group, bool copy,
                        const TDuplicateQuestion &ask = AskDuplicateInGroup);

struct TDeleteResult
{
    int deleted = 0;
    int missing = 0;    // IDs no longer in the book
    bool saved = false; // false: nothing was written (the user has been told)
};
// Deletes the rows with these IDs in one load and one save. Picture files are deleted only when no
// remaining row refers to them and they are the book's own pictures.
TDeleteResult DeleteContactsByIds(TAddrDataBase *db, const QList<qint32> &ids);

// True when the file is one of the book's own pictures: named "images <n>.<size><ext>" and lying in
// the book's folder.
bool IsOwnContactPicture(TAddrDataBase *db, const QString &path);

// The search form's criteria; empty ones are not used.
struct TFindCriteria
{
    QString display, name, address, phone;
    bool isEmpty() const { return display.isEmpty() && name.isEmpty() && address.isEmpty() && phone.isEmpty(); }
};
struct TFindRow
{
    QString group, fn, n, address, phone;
    qint32 id = 0;
};
// One result row per address of every matching row (any criterion contained, case ignored). stop, when
// given, is read between rows.
QList<TFindRow> FindContacts(TAddrDataBase *db, const TFindCriteria &criteria, const bool *stop = nullptr);
// The ID of the first row of the group whose first address equals the address; -1 when none.
qint32 FindContactIdInGroup(TAddrDataBase *db, const QString &group, const QString &address);

// The book's entries for the mail code.
QList<TBookEntry> BookEntries(TAddrDataBase *db);
// Prefix search over entries: a prefix of the name, of a word of it or of an address matches, ignoring
// case and accents. The folded texts are made once per book state, so a search only compares.
class TBookSearchIndex
{
public:
    void rebuild(const QList<TBookEntry> &entries);
    QList<TBookEntry> find(const QString &prefix, int max) const;
    const QList<TBookEntry> &entries() const { return m_entries; }

private:
    QList<TBookEntry> m_entries;
    QList<QStringList> m_keys; // per entry: folded name, its words, its addresses
};
// The text a prefix search compares: lower case, accents removed.
QString SearchFold(const QString &text);

// Writes one of the address book's options into the current user's section of Options9.ini (nothing
// without the option file).
void WriteContactOption(const QString &key, const QVariant &value);

// Appends the items as new rows (new IDs, CREATED now) with one load and one save; the number stored,
// -1 when the book could not be written.
int AppendContacts(TAddrDataBase *db, const QList<TAddrItem> &items);
