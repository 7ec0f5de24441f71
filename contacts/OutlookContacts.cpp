/*
 * Reads a CSV export of contacts and appends them to the address book. OutlookCsvSource::open
 * decodes the file, translates the header captions into property names and keeps one item per
 * further record; ContactFromOutlook turns an item into a contact, and ImportOutlookContacts
 * writes the contacts. The property names are the only link between these steps, so a name spelled
 * differently in columnMap and ContactFromOutlook leaves its field empty without an error. open()
 * has to succeed before items() has anything to deliver.
 */
#include "contacts/OutlookContacts.h"

#include "contacts/AddrCsv.h"
#include "contacts/AddrDataBase.h"
#include "core/FileTools.h"
#include "platform/PrivateFiles.h"
#include "platform/SaveFile.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Keeps only lower-case letters and digits, so captions that differ in case, spaces or punctuation
// compare equal: "E-Mail 2: Adresse" becomes "email2adresse". Umlauts count as letters and stay.
QString normalized(const QString &name)
{
    QString out;
    for (QChar c : name.toLower())
        if (c.isLetterOrNumber())
            out += c;
    return out;
}

// The keys are stored normalized, so a lookup must normalize its caption as well. The table is
// built on the first call.
const QHash<QString, QString> &columnMap()
{
    static const QHash<QString, QString> map = [] {
        const std::pair<const char *, const char *> pairs[] = {
            {"First Name", "FirstName"},           {"Vorname", "FirstName"},
            {"Middle Name", "MiddleName"},         {"Weitere Vornamen", "MiddleName"},
            {"Last Name", "LastName"},             {"Nachname", "LastName"},
            {"Title", "Title"},                    {"Anrede", "Title"},
            {"Nickname", "NickName"},              {"Spitzname", "NickName"},
            {"Company", "CompanyName"},            {"Firma", "CompanyName"},
            {"E-mail Address", "Email1Address"},   {"E-Mail-Adresse", "Email1Address"},
            {"E-mail 2 Address", "Email2Address"}, {"E-Mail 2: Adresse", "Email2Address"},
            {"E-mail 3 Address", "Email3Address"}, {"E-Mail 3: Adresse", "Email3Address"},
            {"Birthday", "Birthday"},              {"Geburtstag", "Birthday"},
            {"Home Street", "HomeAddressStreet"},  {"Straße privat", "HomeAddressStreet"},
            {"Home City", "HomeAddressCity"},      {"Ort privat", "HomeAddressCity"},
            {"Home Postal Code", "HomeAddressPostalCode"}, {"Postleitzahl privat", "HomeAddressPostalCode"},
            {"Home State", "HomeAddressState"},    {"Bundesland/Kanton privat", "HomeAddressState"},
            {"Home Country/Region", "HomeAddressCountry"}, {"Land/Region privat", "HomeAddressCountry"},
            {"Home Phone", "HomeTelephoneNumber"}, {"Telefon (privat)", "HomeTelephoneNumber"},
            {"Home Fax", "HomeFaxNumber"},         {"Fax privat", "HomeFaxNumber"},
            {"Mobile Phone", "MobileTelephoneNumber"}, {"Mobiltelefon", "MobileTelephoneNumber"},
            {"Web Page", "WebPage"},               {"Webseite", "WebPage"},
            {"Business Street", "BusinessAddressStreet"}, {"Straße geschäftlich", "BusinessAddressStreet"},
            {"Business City", "BusinessAddressCity"}, {"Ort geschäftlich", "BusinessAddressCity"},
            {"Business Postal Code", "BusinessAddressPostalCode"}, {"Postleitzahl geschäftlich", "BusinessAddressPostalCode"},
            {"Business State", "BusinessAddressState"}, {"Region geschäftlich", "BusinessAddressState"},
            {"Business Country/Region", "BusinessAddressCountry"}, {"Land/Region geschäftlich", "BusinessAddressCountry"},
            {"Business Phone", "BusinessTelephoneNumber"}, {"Telefon geschäftlich", "BusinessTelephoneNumber"},
            {"Business Fax", "BusinessFaxNumber"}, {"Fax geschäftlich", "BusinessFaxNumber"},
            {"Business Phone 2", "Business2TelephoneNumber"}, {"Telefon geschäftlich 2", "Business2TelephoneNumber"},
        };
        QHash<QString, QString> m;
        // The captions contain umlauts and are read as UTF-8; the property names are plain ASCII.
        for (const auto &[column, property] : pairs)
            m.insert(normalized(QString::fromUtf8(column)), QString::fromLatin1(property));
        return m;
    }();
    return map;
}

} // namespace

QString OutlookPropertyOfColumn(const QString &column)
{
    return columnMap().value(normalized(column));
}

QDate ParseOutlookDate(const QString &text)
{
    const QString t = text.trimmed();
    // The first format that fits decides, and the separator tells day-first from month-first:
    // "3.4.1985" is 3 April, "3/4/1985" is 4 March.
    for (const char *format : {"d.M.yyyy", "d.M.yy", "M/d/yyyy", "M/d/yy", "yyyy-MM-dd"}) {
        QDate d = QDate::fromString(t, QLatin1String(format));
        if (!d.isValid())
            continue;
        // Qt places two-digit years in the 1900s, so those below 30 are moved up a century:
        // "1.2.25" becomes 2025, while "1.2.85" stays 1985. The separator in the test keeps the
        // four-digit formats out, so a written-out 1925 isn't moved.
        if (QLatin1String(format).endsWith(QLatin1String("/yy")) || QLatin1String(format).endsWith(QLatin1String(".yy")))
            d = d.addYears(d.year() < 1930 ? 100 : 0);
        // The program's "no date" is 1 January 4501.
        if (d.year() < 1800 || d.year() >= 4500)
            return {};
        return d;
    }
    return {};
}

bool OutlookCsvSource::open(QString *error)
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > ContactCsvImport::MaxFileSize) {
        // The file is open here only if its size was the reason for the refusal; otherwise opening
        // it failed and Qt's message is used.
        if (error)
            *error = f.isOpen() ? QStringLiteral("Die Datei ist zu groß.") : f.errorString();
        return false;
    }
    // A repeated open() replaces the items instead of adding to them.
    m_items.clear();
    // The limit on the read holds even if the file has grown since its size was checked.
    const QString text = DecodeTextFile(f.read(ContactCsvImport::MaxFileSize));
    const QList<QStringList> records = ParseSeparatedText(text, DetectSeparator(text));
    if (records.isEmpty()) {
        if (error)
            *error = QStringLiteral("Die Datei enthält keine Kontakte.");
        return false;
    }
    // Runs parallel to the columns of the header; an empty text marks a column that isn't
    // imported.
    QStringList properties;
    for (const QString &column : records.first())
        properties << OutlookPropertyOfColumn(column);
    // Refuses the file only when no caption at all is known; a single known column is enough.
    if (properties.count(QString()) == properties.size()) {
        if (error)
            *error = QStringLiteral("Die Datei ist kein Kontakte-Export.");
        return false;
    }
    for (qsizetype r = 1; r < records.size(); ++r) {
        OutlookContactItem item;
        // A record can be shorter or longer than the header, hence both bounds. Empty cells are
        // left out, so they can't wipe a value that another column with the same property has
        // supplied.
        for (qsizetype c = 0; c < records[r].size() && c < properties.size(); ++c)
            if (!properties[c].isEmpty() && !records[r][c].isEmpty())
                item.properties.insert(properties[c], records[r][c]);
        // The full name is put together from its parts, leaving out empty ones so no double space
        // appears: "Anna", "" and "Berg" give "Anna Berg".
        const QStringList names{item.properties.value("FirstName"), item.properties.value("MiddleName"),
                                item.properties.value("LastName")};
        QStringList parts;
        for (const QString &n : names)
            if (!n.isEmpty())
                parts << n;
        item.properties.insert(QStringLiteral("FullName"), parts.join(u' '));
        m_items << item;
    }
    return true;
}

TAddrItem ContactFromOutlook(const OutlookContactItem &o)
{
    // A property the item lacks gives an empty text, so the assignments below need no tests.
    const auto p = [&o](const char *name) { return o.properties.value(QLatin1String(name)); };
    TAddrItem item;
    item.GROUP = QStringLiteral("OutLook");
    item.SAVEAS = p("FullName");
    item.N = p("LastName");
    item.EMAIL1 = p("Email1Address");
    item.EMAIL2 = p("Email2Address");
    item.EMAIL3 = p("Email3Address");
    // Without a valid date BIRTHDAY keeps the value a new TAddrItem has.
    const QDate birthday = ParseOutlookDate(p("Birthday"));
    if (birthday.isValid())
        item.BIRTHDAY = QDateTime(birthday, QTime(0, 0));
    item.FIRSTNAME = p("FirstName");
    item.FIRSTNAME2 = p("MiddleName");
    item.FN = p("FullName");
    item.NICKNAME = p("NickName");
    item.TITLE = p("Title");
    item.HOMESTREET = p("HomeAddressStreet");
    item.HOMETOWN = p("HomeAddressCity");
    item.HOMEZIP = p("HomeAddressPostalCode");
    // The COUNTRY fields take the state or region and the LAND fields the country; WORKCOUNTRY and
    // WORKLAND below follow the same split.
    item.HOMECOUNTRY = p("HomeAddressState");
    item.HOMELAND = p("HomeAddressCountry");
    item.HOMEVOICE = p("HomeTelephoneNumber");
    item.HOMEFAX = p("HomeFaxNumber");
    item.HOMECELL = p("MobileTelephoneNumber");
    // The export has one web page, which fills both the private and the business field.
    item.HOMEURL = p("WebPage");
    item.WORKURL = p("WebPage");
    item.WORKSTREET = p("BusinessAddressStreet");
    item.WORKTOWN = p("BusinessAddressCity");
    item.WORKZIP = p("BusinessAddressPostalCode");
    item.WORKCOUNTRY = p("BusinessAddressState");
    item.WORKLAND = p("BusinessAddressCountry");
    item.WORKVOICE = p("BusinessTelephoneNumber");
    item.WORKFAX = p("BusinessFaxNumber");
    // The second business number goes here, since the only mobile number fills HOMECELL.
    item.WORKCELL = p("Business2TelephoneNumber");
    item.ORG = p("CompanyName");
    return item;
}

int ImportOutlookContacts(TAddrDataBase *db, const QList<OutlookContactItem> &items)
{
    // A missing or unopenable book gives 0, the same result as an import that wrote nothing.
    if (!db || !db->openTable())
        return 0;
    int written = 0;
    for (const OutlookContactItem &o : items) {
        TAddrItem item = ContactFromOutlook(o);
        // OutlookCsvSource sets no picture path, so this runs only for items from another source.
        if (!o.picturePath.isEmpty() && IsImageFile(o.picturePath)) {
            // Named after the ID the row is about to get, made unique so no other picture is replaced.
            const QString suffix = QFileInfo(o.picturePath).suffix();
            const QString folder = QFileInfo(db->fileName()).absolutePath();
            // With the next ID 17 and "photo.jpg" the proposed name is "images 17.92x92.jpg" in
            // the book's folder. The arguments are filled in before the folder is put in front, so
            // a percent sign in the path isn't taken for a placeholder.
            const QString target = UniqueFileName(
                folder + QStringLiteral("/images %1.92x92.%2").arg(db->table().autoIncValue()).arg(suffix));
            // A copy of its own for the user alone (a plain copy would take the picture's rights).
            QFile picture(o.picturePath);
            // If the copy fails, the contact is still written, only without a picture.
            if (picture.open(QIODevice::ReadOnly)
                && Platform::saveFileAtomically(target, picture.readAll(), Platform::privateFilePermissions))
                item.IMAGELINK = target;
        }
        if (WriteContactRecord(db, &item, false, true))
            ++written;
    }
    // The save is skipped when no contact was written.
    if (written > 0)
        SaveContactsWithBackup(db);
    db->closeTable();
    return written;
}
