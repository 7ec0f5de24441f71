#pragma once
// What the mail code (editor, rules, white list) asks of the address book without including it. The
// address book installs its implementation at start-up; until then (and in tests) there is none and
// every caller does without the book.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

struct TBookEntry
{
    QString id;
    QString name;        // display name (or list name)
    QStringList emails;  // EMAIL1..EMAIL3, non-empty ones in order
    QString group;
    bool isList = false; // a distribution list: emails are its members' addresses
    QString sortAs;      // SAVEAS, the caption of the editor's contact panel
};

class AddressBookService
{
public:
    virtual ~AddressBookService() = default;
    // The contacts of the book in use (own or global), in the book's order.
    virtual QList<TBookEntry> entries() = 0;
    // Contacts whose name or an address starts with prefix (case- and accent-insensitive), at most max.
    virtual QList<TBookEntry> find(const QString &prefix, int max) = 0;
    // The recipient picker dialog over the three lines; false when the user cancelled. The lines come in
    // with what the editor holds and go out with the user's choice, formatted as address lists.
    virtual bool pickRecipients(QWidget *owner, QString &to, QString &cc, QString &bcc) = 0;
    // Adds a contact (asking nothing); false when the book cannot be written.
    virtual bool addContact(const QString &name, const QString &email) = 0;
    // "Namen prüfen": the book's entries matching the typed text in a dialog; the chosen one as an address
    // list text, empty when none was chosen.
    virtual QString checkNames(QWidget *owner, const QString &typed)
    {
        Q_UNUSED(owner);
        Q_UNUSED(typed);
        return {};
    }
    // "Hinzufügen": the addresses of the list text into groups the user ticks; false when cancelled.
    virtual bool addAddresses(QWidget *owner, const QString &addressList)
    {
        Q_UNUSED(owner);
        Q_UNUSED(addressList);
        return false;
    }
    // Shows a vCard file (a message's attachment) and offers to copy it into the book; false when the
    // book cannot show it.
    virtual bool openVCard(QWidget *owner, const QString &file)
    {
        Q_UNUSED(owner);
        Q_UNUSED(file);
        return false;
    }
};

// nullptr until the address book installed itself.
AddressBookService *GetAddressBookService();
void SetAddressBookService(AddressBookService *service);

// Tells the windows that show the book's contacts that the book file was written, so they show it as it
// is now. Emitted on the main thread, whichever thread wrote.
class AddressBookEvents : public QObject
{
    Q_OBJECT
public:
    static AddressBookEvents *instance();
signals:
    void changed();
};
void NotifyAddressBookChanged();
