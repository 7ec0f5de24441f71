/*
 * Turns LDIF text into entries and writes them as contacts into one group of the address book.
 * ParseLdif cuts the text into records of unfolded lines, ldapEntry::Parse splits a record into
 * its DN and named attributes, and ImportLdifEntries carries these through LdifFieldMap into
 * contact columns. Attribute names are compared without regard to case throughout. Once the import
 * has opened the table, it makes the backup save before the first write and closes the table on
 * each way out.
 */
#include "contacts/Ldif.h"

#include "contacts/AddrDataBase.h"

#include <QRegularExpression>
#include <QSet>

void ldapEntry::Clear()
{
    DN.clear();
    Attributes.clear();
}

void ldapEntry::AddAttributeValue(const QString &name, const QString &value)
{
    // The DN lives in its own field. Parse tests for "dn" before it calls this, so parsing never
    // triggers the exception.
    if (name.compare(QLatin1String("DN"), Qt::CaseInsensitive) == 0)
        throw ELDAP("Cannot Modify DN of Entry");
    // A repeated name extends the attribute already there: "mail: a" followed by "Mail: b" gives
    // one attribute "mail" with the values a and b.
    for (ldapAttribute &a : Attributes)
        if (a.Name.compare(name, Qt::CaseInsensitive) == 0) {
            a.AddValue(value);
            return;
        }
    Attributes.append({name, {value}});
}

// The result points into Attributes, so it holds only until the entry is changed or destroyed;
// null means there is no such attribute.
const ldapAttribute *ldapEntry::GetAttribute(const QString &name) const
{
    for (const ldapAttribute &a : Attributes)
        if (a.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

QString ldapEntry::GetAttributeValue(const QString &name, int index) const
{
    const ldapAttribute *a = GetAttribute(name);
    return a ? a->GetValue(index) : QString();
}

void ldapEntry::Parse(const QStringList &lines)
{
    Clear();
    for (const QString &line : lines) {
        const qsizetype colon = line.indexOf(u':');
        // A line without a colon is kept as a value of the attribute with the empty name.
        if (colon < 0) {
            AddAttributeValue(QString(), line);
            continue;
        }
        QString name = line.left(colon);
        QString value = line.mid(colon + 1);
        // Options of a description ("cn;lang-de") name the same attribute.
        name = name.section(u';', 0, 0).trimmed();
        if (value.startsWith(u'<'))
            continue; // a value by URL: never fetched
        // The first colon is already cut off, so a second one marks base64: "cn:: SsO8cmdlbg=="
        // gives "Jürgen".
        if (value.startsWith(u':')) {
            const QByteArray bytes = QByteArray::fromBase64(value.mid(1).trimmed().toLatin1());
            value = QString::fromUtf8(bytes);
        } else {
            qsizetype start = 0;
            // Only leading spaces are dropped; trailing ones stay part of the value.
            while (start < value.size() && value[start] == u' ')
                ++start;
            value = value.mid(start);
        }
        if (name.compare(QLatin1String("dn"), Qt::CaseInsensitive) == 0)
            DN = value;
        else
            AddAttributeValue(name, value);
    }
}

ldapentryList ParseLdif(const QString &text)
{
    ldapentryList entries;
    QStringList record;
    // Closes the record collected so far. With nothing collected it does nothing, so several blank
    // lines in a row produce no empty entries.
    auto finish = [&] {
        if (record.isEmpty())
            return;
        ldapEntry entry;
        entry.Parse(record);
        record.clear();
        // Catches a version line standing alone after the first entry, where the test in the loop
        // below no longer applies.
        const bool onlyVersion = entry.DN.isEmpty() && entry.Attributes.size() == 1
                                 && entry.Attributes.first().Name.compare(QLatin1String("version"), Qt::CaseInsensitive) == 0;
        if (!onlyVersion)
            entries.append(entry);
    };
    // Comments can be folded too. Without this flag their continuation would be glued to the
    // attribute line before the comment.
    bool inComment = false;
    for (const QString &raw : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        if (raw.startsWith(u' ')) { // a folded line continues the one before it
            if (!inComment && !record.isEmpty())
                record.last() += raw.mid(1);
            continue;
        }
        inComment = raw.startsWith(u'#');
        if (inComment)
            continue;
        if (raw.trimmed().isEmpty()) {
            finish();
            continue;
        }
        // "version: 1" ahead of the first record belongs to no entry.
        if (entries.isEmpty() && record.isEmpty() && raw.startsWith(QLatin1String("version:"), Qt::CaseInsensitive))
            continue;
        record.append(raw);
    }
    finish();
    return entries;
}

// No column occurs twice, so one attribute can't overwrite what another has filled.
const QList<std::pair<QString, QString>> &LdifFieldMap()
{
    static const QList<std::pair<QString, QString>> map = {
        {"givenName", "FIRSTNAME"},
        {"sn", "N"},
        {"2. Vorname", "FIRSTNAME2"},
        {"cn", "FN"},
        {"Nickname", "NICKNAME"},
        {"mail", "EMAIL1"},
        {"custom1", "NOTE"},
        {"homePostalAddress", "HOMESTREET"},
        {"mozillaHomeLocalityName", "HOMETOWN"},
        {"mozillaHomePostalCode", "HOMEZIP"},
        {"Bundesland (privat)", "HOMECOUNTRY"},
        {"mozillaHomeCountryName", "HOMELAND"},
        {"homePhone", "HOMEVOICE"},
        {"facsimileTelephoneNumber", "HOMEFAX"},
        {"mobile", "HOMECELL"},
        {"homeurl", "HOMEURL"},
        {"postalAddress", "WORKSTREET"},
        {"l", "WORKTOWN"},
        {"postalCode", "WORKZIP"},
        {"st", "WORKCOUNTRY"},
        {"c", "WORKLAND"},
        {"workurl", "WORKURL"},
        {"telephoneNumber", "WORKVOICE"},
        {"o", "ORG"},
        {"title", "TITLE"},
    };
    return map;
}

namespace {

// Who a contact is, for telling a second import of the same file from new people.
QString ldifPersonKey(const QString &email, const QString &name)
{
    const QString mail = email.trimmed();
    return mail.isEmpty() ? QStringLiteral("name:") + name.trimmed() : QStringLiteral("mail:") + mail.toCaseFolded();
}

} // namespace

int ImportLdifEntries(TAddrDataBase *db, const ldapentryList &entries, const QString &group,
                      const std::function<void(int)> &progress, int *known)
{
    if (known)
        *known = 0;
    if (!db || !db->openTable())
        return -1;
    // If the backup fails, nothing is imported.
    if (!SaveContactsWithBackup(db)) {
        db->closeTable();
        return -1;
    }
    // Holds the persons in the group before the import. It isn't extended in the loop, so two
    // entries of one file with the same address are both written.
    QSet<QString> held;
    {
        const Platform::DataPacketTable &t = db->table();
        for (int row = 0; row < t.rowCount(); ++row)
            if (t.text(row, QStringLiteral("GROUP")) == group)
                held.insert(ldifPersonKey(t.text(row, QStringLiteral("EMAIL1")), t.text(row, QStringLiteral("FN"))));
    }
    int written = 0;
    for (int i = 0; i < entries.size(); ++i) {
        TAddrItem item;
        item.GROUP = group;
        for (const auto &[attribute, column] : LdifFieldMap()) {
            const ldapAttribute *a = entries[i].GetAttribute(attribute);
            if (!a)
                continue;
            // Several values of one attribute are kept side by side.
            const QString value = a->Values.join(u' ').trimmed();
            if (QString *field = ContactTextField(item, column); field && !value.isEmpty())
                *field = value;
        }
        // "Berg" and "Anna" give "Berg Anna"; without a last name the address is used. The
        // two-argument arg() replaces both places in one pass, so a "%2" inside a name stays as it
        // is.
        item.SAVEAS = item.N.isEmpty() ? item.EMAIL1 : QStringLiteral("%1 %2").arg(item.N, item.FIRSTNAME);
        if (held.contains(ldifPersonKey(item.EMAIL1, item.FN))) {
            if (known)
                ++*known;
        } else if (WriteContactRecord(db, &item, false, true)) {
            ++written;
        }
        // Called with the zero-based index of each entry, skipped ones included.
        if (progress)
            progress(i);
    }
    db->closeTable();
    return written;
}
