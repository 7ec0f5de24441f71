#pragma once
// The address book's answer to the mail code's questions (core/AddressBookService.h): installed by the
// shell at start-up.
#include "contacts/ContactGroups.h"
#include "core/AddressBookService.h"

#include <QDateTime>

class TContactsBookService : public AddressBookService
{
public:
    QList<TBookEntry> entries() override;
    QList<TBookEntry> find(const QString &prefix, int max) override;
    bool pickRecipients(QWidget *owner, QString &to, QString &cc, QString &bcc) override;
    bool addContact(const QString &name, const QString &email) override;
    bool openVCard(QWidget *owner, const QString &file) override;
    QString checkNames(QWidget *owner, const QString &typed) override;
    bool addAddresses(QWidget *owner, const QString &addressList) override;

private:
    // The search index follows the book's file: rebuilt when its name, time or size changed.
    void refresh();
    TBookSearchIndex m_index;
    QString m_file;
    QDateTime m_stamp;
    qint64 m_size = -1;
};

// Installs the service (once; it lives until the program ends).
void InstallContactsBookService();
