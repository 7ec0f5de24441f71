#pragma once
// Contacts of the other desktop mail program. Its automation interface does not exist here, so its
// own CSV export (English or German column names) stands in for it, behind a contact source that gives
// each contact under the program's property names; the mapping into the address book runs on those.
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

struct TAddrItem;
class TAddrDataBase;

struct OutlookContactItem {
    QHash<QString, QString> properties; // "FullName", "Email1Address", …
    QString picturePath;                // a picture file the source offers, else empty
};

class ContactSource
{
public:
    virtual ~ContactSource() = default;
    // False with the message to show when the source cannot be opened.
    virtual bool open(QString *error) = 0;
    virtual QList<OutlookContactItem> items() const = 0;
};

// The CSV file the program exports its contacts to.
class OutlookCsvSource : public ContactSource
{
public:
    explicit OutlookCsvSource(const QString &path) : m_path(path) {}
    bool open(QString *error) override;
    QList<OutlookContactItem> items() const override { return m_items; }

private:
    QString m_path;
    QList<OutlookContactItem> m_items;
};

// The property a CSV column names (English or German), empty when none.
QString OutlookPropertyOfColumn(const QString &column);
// A birthday as the program writes it; invalid for its "no date" values.
QDate ParseOutlookDate(const QString &text);
// The contact of an item, in the group "OutLook".
TAddrItem ContactFromOutlook(const OutlookContactItem &item);
// Appends the contacts with one save for the whole import; a contact's picture is copied beside the
// book under the contact's new ID, never over another picture. Returns the number really written.
int ImportOutlookContacts(TAddrDataBase *db, const QList<OutlookContactItem> &items);
