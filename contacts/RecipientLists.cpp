/*
 * Converts recipient lines to rows and back, adds contacts to them without duplicates and searches
 * the book for a typed name. A row or match stands for one mailbox or, with isList set, for a
 * distribution list whose address field holds the whole member text. That text is split into
 * mailboxes only when a recipient line is built. Duplicates are decided by SameMailAddress alone;
 * names play no part in it.
 */
#include "contacts/RecipientLists.h"

namespace {

bool containsAddress(const MailAddressList &list, const QString &address)
{
    for (const MailAddress &m : list)
        if (SameMailAddress(m.address, address))
            return true;
    return false;
}

// A list row is compared by its whole member text, so a mailbox that is also a member of the list
// can still be added. RecipientRowsText drops the duplicate later.
bool targetHas(const QList<TRecipientRow> &rows, const QString &address)
{
    for (const TRecipientRow &r : rows)
        if (SameMailAddress(r.address, address))
            return true;
    return false;
}

} // namespace

QList<TRecipientRow> RecipientRowsFromText(const QString &header)
{
    QList<TRecipientRow> rows;
    for (const MailAddress &m : ParseAddressList(header))
        rows.append({FormatMailbox(m), m.address, m.name, false});
    return rows;
}

QString RecipientRowsText(const QList<TRecipientRow> &rows)
{
    MailAddressList out;
    for (const TRecipientRow &r : rows) {
        // A single row is taken from its name and address, not parsed again from its text. When an
        // address occurs twice, the first row wins, along with its name.
        const MailAddressList items = r.isList ? ParseAddressList(r.address) : MailAddressList{{r.name, r.address}};
        for (const MailAddress &m : items)
            if (!m.address.isEmpty() && !containsAddress(out, m.address))
                out.append(m);
    }
    return FormatAddressList(out);
}

int AddPickedRecipients(const QList<TPickedContact> &picks, QList<TRecipientRow> &target,
                        const std::function<void()> &missing)
{
    int added = 0;
    for (const TPickedContact &p : picks) {
        const QString address = p.address.trimmed();
        if (address.isEmpty()) {
            if (missing)
                missing();
            continue;
        }
        if (targetHas(target, address))
            continue;
        TRecipientRow row;
        row.isList = p.isList;
        row.address = address;
        if (p.isList) {
            row.text = address;
        } else {
            // A comma would separate two mailboxes in an address list, so "Berg, Anna" becomes
            // "Berg  Anna", with both spaces kept.
            row.name = QString(p.caption).replace(QLatin1Char(','), QLatin1Char(' '));
            row.text = FormatMailbox({row.name, address});
        }
        target.append(row);
        ++added;
    }
    return added;
}

QList<TNameMatch> CheckNamesMatches(TAddrDataBase *db, const QString &typed, bool all)
{
    QList<TNameMatch> out;
    if (!db)
        return out;
    // Remembered so that a table the caller had open stays open afterwards.
    const bool wasOpen = db->isOpen();
    if (!db->openTable())
        return out;
    QString name, address;
    // Only the first mailbox of the typed text is searched for.
    const MailAddressList parsed = ParseAddressList(typed.trimmed());
    if (!parsed.isEmpty()) {
        name = parsed.first().name.trimmed().toLower();
        address = parsed.first().address.trimmed().toLower();
    }
    // A bare word parses as an address without a domain: it is as much a name as an address.
    if (name.isEmpty() && !address.contains(QLatin1Char('@')))
        name = address;
    const Platform::DataPacketTable &t = db->table();
    // ReadContactRecord is given no row number, so the loop moves the table's own Row.
    for (db->Row = 0; db->Row < t.rowCount(); ++db->Row) {
        TAddrItem item;
        ReadContactRecord(db, item, false, false);
        // The first address is taken even when empty, so a contact without any address still gives
        // one result.
        QStringList addresses{item.EMAIL1};
        if (!item.EMAIL2.isEmpty())
            addresses << item.EMAIL2;
        if (!item.EMAIL3.isEmpty())
            addresses << item.EMAIL3;
        // contains() is true for an empty text, so without the tests for empty parts every contact
        // would match.
        bool match = all || (!name.isEmpty() && item.FN.toLower().contains(name));
        for (const QString &a : addresses)
            match = match || (!address.isEmpty() && a.toLower().contains(address));
        if (!match)
            continue;
        // One hit brings all the contact's addresses, not just the one that matched.
        for (const QString &a : addresses)
            out.append({item.FN, a, item.ID, item.DLIST == 1});
    }
    if (!wasOpen)
        db->closeTable();
    return out;
}

QString CheckNamesAnswer(const TNameMatch &match)
{
    if (match.isList)
        return match.address;
    return FormatMailbox({match.caption, match.address});
}

QString AddContactToRecipientText(const QString &text, const QString &name, const QString &address, bool isList)
{
    MailAddressList list = ParseAddressList(text);
    const MailAddressList adding = isList ? ParseAddressList(address) : MailAddressList{{name, address.trimmed()}};
    bool added = false;
    for (MailAddress m : adding) {
        // The list grows as members are added, so duplicates within the added list are dropped
        // too.
        if (m.address.isEmpty() || containsAddress(list, m.address))
            continue;
        // A name that only repeats the address is left out.
        if (!isList && m.name.compare(m.address, Qt::CaseInsensitive) == 0)
            m.name.clear();
        list.append(m);
        added = true;
    }
    // With nothing added the caller gets the original text back, not a reformatted one.
    return added ? FormatAddressList(list) : text;
}
