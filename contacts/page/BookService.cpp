/*
 * Answers the mail code's address questions from the contacts book behind the global AddrDataBase.
 * Both search calls run refresh() first, which rebuilds the index if the book's file changed, and
 * only then read m_index. The other calls go straight to the contact dialogs and helpers, so a
 * contact added through them reaches the index only once the file itself has changed.
 */
#include "contacts/page/BookService.h"

#include "contacts/ContactFill.h"
#include "contacts/TfmXEDialogvCard.h"
#include "contacts/page/PickerDialogs.h"
#include "contacts/page/TfmMainContacts8.h"

#include <QFileInfo>

void TContactsBookService::refresh()
{
    EnsureAddressBook();
    const QString file = AddrDataBase->fileName();
    const QFileInfo info(file);
    // m_size starts at -1, which no file size equals, so the first call rebuilds even when the
    // name is empty.
    if (file == m_file && info.lastModified() == m_stamp && info.size() == m_size)
        return;
    m_index.rebuild(BookEntries(AddrDataBase));
    m_file = file;
    m_stamp = info.lastModified();
    m_size = info.size();
}

QList<TBookEntry> TContactsBookService::entries()
{
    refresh();
    return m_index.entries();
}

QList<TBookEntry> TContactsBookService::find(const QString &prefix, int max)
{
    refresh();
    return m_index.find(prefix, max);
}

bool TContactsBookService::pickRecipients(QWidget *owner, QString &to, QString &cc, QString &bcc)
{
    TfmXEDialogAddrFromBook picker(owner);
    picker.SetList(0, to);
    picker.SetList(1, cc);
    picker.SetList(2, bcc);
    if (picker.exec() != QDialog::Accepted)
        return false;
    // The caller's strings are written only after OK; list numbers 0, 1 and 2 mean the same here
    // as in SetList.
    to = picker.setAdress(0);
    cc = picker.setAdress(1);
    bcc = picker.setAdress(2);
    return true;
}

bool TContactsBookService::addContact(const QString &name, const QString &email)
{
    if (email.trimmed().isEmpty())
        return false;
    QString shown = name;
    AddAddressAsContact(QString(), shown, email.trimmed(), false);
    // A lookup after the add decides the result, so true means the address is in the book, not
    // that this call created it.
    return FindContactByAddress(email.trimmed());
}

bool TContactsBookService::openVCard(QWidget *owner, const QString &file)
{
    EnsureAddressBook();
    if (fmMainContacts8) {
        fmMainContacts8->OpenVCard(file);
        return true;
    }
    return ViewVCardFile(owner, file);
}

QString TContactsBookService::checkNames(QWidget *owner, const QString &typed)
{
    return CheckNames(typed, owner);
}

bool TContactsBookService::addAddresses(QWidget *owner, const QString &addressList)
{
    const MailAddressList addresses = ParseAddressList(addressList);
    if (addresses.isEmpty())
        return false;
    EnsureAddressBook();
    TfmXEDialogAddrToBook dialog(addresses, owner);
    QStringList groups = fmMainContacts8 ? fmMainContacts8->groups() : QStringList();
    if (groups.isEmpty())
        groups = ReadContactGroups(AddrDataBase);
    dialog.FillGroups(groups);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    ContactsChanged = true;
    if (fmMainContacts8)
        fmMainContacts8->EnsureAddressesLoaded();
    return true;
}

void InstallContactsBookService()
{
    static TContactsBookService service;
    SetAddressBookService(&service);
}
