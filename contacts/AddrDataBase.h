#pragma once
// The address book's table: every contact and distribution list of one book in one data-packet
// table, held while an operation runs and stored as one XML file with three numbered older copies.
// Two books exist (the user's own and the global one shared by all users); "Global Address Book"
// chooses the current one. Main thread only.
//
// A book file that fails to load is never written over: it is kept aside under a new name, the
// numbered copies are tried in order, and the user is told. The global book is guarded by a lock
// file while an operation holds it, so two instances do not overwrite each other's changes.
#include "platform/DataPacketTable.h"

#include <QDateTime>
#include <QLockFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// One row in memory.
struct TAddrItem
{
    qint32 ID = 0;
    qint32 SAVEASID = 0;
    QString GROUP, SAVEAS, N, EMAIL1, EMAIL2, EMAIL3, FIRSTNAME, FIRSTNAME2, FN, NICKNAME, TITLE, NOTE;
    QString HOMESTREET, HOMETOWN, HOMECOUNTRY, HOMEURL, HOMEZIP, HOMELAND, HOMEVOICE, HOMEFAX, HOMECELL;
    QString WORKSTREET, WORKTOWN, WORKCOUNTRY, WORKURL, WORKZIP, WORKLAND, WORKVOICE, WORKFAX, WORKCELL;
    QString ORG, IMAGELINK, VERSION;
    qint32 DLIST = 0;
    QDateTime CREATED, CHANGED, BIRTHDAY, ANNIVERSARY; // invalid = none
};

// Set whenever a row was written or deleted; the lists that show contacts clear it when they reload.
extern bool ContactsChanged;

// The text member of an item for a column name (the columns an item carries as text; GROUP too);
// nullptr for any other name.
QString *ContactTextField(TAddrItem &item, const QString &column);

// The 48 columns of a new book, in file order.
QList<Platform::FieldDef> DefineContactFields();

QString GetContactsFile();
QString GetOwnContactsFile();
QString GetGlobalContactsFile();
QString GetCommonContactsFolder();
QString GetGlobalAddressBookOldFile();
QString GetAddressBookOldFile();
// Folder of the current book + "images <number>.<size text><extension>"; empty without that folder.
QString GetContactImageFile(qint32 number, const QString &sizeText, const QString &extension);

class TAddrDataBase
{
public:
    TAddrDataBase() = default;
    ~TAddrDataBase();

    // Attaches the current book's file; converts the older record-file book into a new file first
    // when the file does not exist.
    void Open();
    void NewItem() { Item = TAddrItem(); }
    // Defines the columns, attaches the path and opens an empty table (nothing written yet).
    void CreateNewFile(const QString &path);
    bool ConvertOldBook(const QString &path);

    // Table conventions: open loads the attached file (recovering a damaged one first), close writes it
    // when rows changed or it does not exist yet. A close whose write fails keeps the rows open and tells
    // the user, so nothing is lost.
    void attach(const QString &path);
    QString fileName() const { return m_file; }
    bool openTable();
    bool closeTable();
    bool isOpen() const { return m_open; }
    Platform::DataPacketTable &table() { return m_table; }

    // The walk: the current row.
    int Row = -1;
    // A failed save of the rows still open has been said: a later close that fails the same way says
    // nothing more, the rows stay for the next try.
    bool SaveFailureSaid = false;

    TAddrItem Item; // the current item

private:
    bool lockShared();

    Platform::DataPacketTable m_table;
    QString m_file;
    bool m_open = false;
    std::unique_ptr<QLockFile> m_lock;
};

extern TAddrDataBase *AddrDataBase;

// Copies the current row into the item: ID and GROUP always, N and EMAIL1 unless idGroupOnly, all other
// fields unless either flag is set. Fields not copied keep their values.
void ReadContactRecord(TAddrDataBase *db, TAddrItem &item, bool idGroupOnly, bool shortRead);
// Appends the item or updates the row with its ID. False when nothing was written: the table could not
// be opened, or the ID to update no longer exists (no other row is touched).
bool WriteContactRecord(TAddrDataBase *db, const TAddrItem *item, bool save, bool append);
std::optional<TAddrItem> FindContactById(TAddrDataBase *db, qint32 id, bool intoCurrent);
bool DeleteContactById(TAddrDataBase *db, qint32 id);
qint32 NextContactId(TAddrDataBase *db);
int CountContacts(TAddrDataBase *db);
void GetGroupsOfAddress(TAddrDataBase *db, const QString &address, QStringList &list);
bool FindContactByAddress(const QString &address);
bool IsAddressInGroup(const QString &address, const QString &group, bool warn);
// name is the address item's name: when empty it is set to the part of the address before "@".
bool AddAddressAsContact(const QString &group, QString &name, const QString &address, bool distributionList);
// Rotates the older copies and writes the open table; false (and the user told) when either fails.
bool SaveContactsWithBackup(TAddrDataBase *db);

// The data module: creates AddrDataBase and test-loads the book.
class TfmAddrDM
{
public:
    TfmAddrDM();
    ~TfmAddrDM();
    void InitAddressBook();
};
extern TfmAddrDM *fmAddrDM;
// Creates the data module and opens (or creates) the book when that has not happened yet; what the
// contacts page does when it is created.
void EnsureAddressBook();
// Frees the data module (program end, tests).
void FreeAddressBook();

// Loads a damaged book's copies: keeps the damaged file aside, restores the first numbered copy that
// loads and tells the user. True when a copy took the file's place.
bool RecoverContactsFile(const QString &path);
