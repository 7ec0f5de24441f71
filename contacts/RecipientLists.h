#pragma once
// The logic of the recipient pickers: the To, Cc and Bcc lists of the picker built from and turned
// back into address lists, moving picked contacts into them, the name check's search and answer, and
// adding a contact of the editor's contact panel to a recipient line. Address lists are read by
// ParseAddressList and written by FormatAddressList only.
#include "contacts/AddrDataBase.h"
#include "core/TextHtml.h"

#include <functional>

// A row of a target list: what it shows, its address (a member list for a distribution list) and name.
struct TRecipientRow
{
    QString text;
    QString address;
    QString name;
    bool isList = false;
};

// One row per mailbox of the header text.
QList<TRecipientRow> RecipientRowsFromText(const QString &header);
// The rows joined into one address list: every mailbox once (addresses compared whole, case ignored),
// a distribution list's members taken one by one.
QString RecipientRowsText(const QList<TRecipientRow> &rows);

// A picked row of the book list.
struct TPickedContact
{
    QString caption; // the display name
    QString address; // the member list for a distribution list
    bool isList = false;
};
// Appends the picks to the target in order: a pick without an address is refused (missing() is called
// for each), one whose address the target already has is skipped. The number of rows added.
int AddPickedRecipients(const QList<TPickedContact> &picks, QList<TRecipientRow> &target,
                        const std::function<void()> &missing);

// The name check: every row whose display name contains the typed name, or one of whose addresses
// contains the typed address (case ignored; an empty part matches nothing), one result per address.
// all: every row of the book.
struct TNameMatch
{
    QString caption;
    QString address;
    qint32 id = 0;
    bool isList = false;
};
QList<TNameMatch> CheckNamesMatches(TAddrDataBase *db, const QString &typed, bool all);
// The text a chosen match puts into the recipient line.
QString CheckNamesAnswer(const TNameMatch &match);

// The recipient line with the contact (name and address) or the distribution list (its member text)
// added; unchanged when every address of it is already there.
QString AddContactToRecipientText(const QString &text, const QString &name, const QString &address, bool isList);
