/*
 * Turns separated text into contacts and back. An import decodes the bytes, picks the separator,
 * splits the text into records and pairs field n of a record with row n of the map, whose caption
 * decides the column; importInto() then writes the checked fields into the address book. An export
 * writes the same captions in the same order, so its files can be read back. A text has to be
 * loaded before the preview and the import have anything to work on.
 */
#include "contacts/AddrCsv.h"

#include "contacts/AddrDataBase.h"
#include "platform/CodePage.h"
#include "platform/DataPacketTable.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

const QString AllGroups = QStringLiteral("(Alle)");

// A line counts as captions when at least 2 of its fields are known ones and none holds an @.
// "Firma" beside "Pager" is a header; "Firma" alone among other words is taken for a contact.
bool isHeader(const QStringList &values)
{
    int known = 0;
    for (const QString &v : values) {
        if (v.contains(u'@'))
            return false;
        if (!v.isEmpty() && !ImportFieldOfCaption(v).isEmpty())
            ++known;
    }
    return known >= 2;
}

} // namespace

const QList<std::pair<QString, QString>> &ImportFieldMap()
{
    // Moving an entry changes how files without a header are read. Each column name must be one
    // ContactTextField() knows, because the export uses its result without a test. WORKURL stands
    // here twice: on import the later non-empty field wins, on export both columns get the same
    // value.
    static const QList<std::pair<QString, QString>> map = {
        {"Vorname", "FIRSTNAME"},
        {"Nachname", "N"},
        {"2. Vorname", "FIRSTNAME2"},
        {"Name", "FN"},
        {"Rufname", "NICKNAME"},
        {"E-Mail-Adresse", "EMAIL1"},
        {"Bemerkung", "NOTE"},
        {QString::fromUtf8("Straße (privat)"), "HOMESTREET"},
        {"Ort (privat)", "HOMETOWN"},
        {"Postleitzahl (privat)", "HOMEZIP"},
        {"Bundesland (privat)", "HOMECOUNTRY"},
        {"Land/Region (privat)", "HOMELAND"},
        {"Rufnummer (privat)", "HOMEVOICE"},
        {"Fax (privat)", "HOMEFAX"},
        {"Mobiltelefon", "HOMECELL"},
        {"Webseite (privat)", "HOMEURL"},
        {QString::fromUtf8("Straße (geschäftlich)"), "WORKSTREET"},
        {QString::fromUtf8("Ort (geschäftlich)"), "WORKTOWN"},
        {QString::fromUtf8("Postleitzahl (geschäftlich)"), "WORKZIP"},
        {QString::fromUtf8("Bundesland (geschäftlich)"), "WORKCOUNTRY"},
        {QString::fromUtf8("Land/Region (geschäftlich)"), "WORKLAND"},
        {"Firmenwebseite", "WORKURL"},
        {QString::fromUtf8("Rufnummer (geschäftlich)"), "WORKVOICE"},
        {QString::fromUtf8("Fax (geschäftlich)"), "WORKFAX"},
        {"Pager", "WORKCELL"},
        {"Firma", "ORG"},
        {QString::fromUtf8("Webseite (geschäftlich)"), "WORKURL"},
        {"Anrede", "TITLE"},
    };
    return map;
}

QString ImportFieldOfCaption(const QString &caption)
{
    for (const auto &[c, field] : ImportFieldMap())
        if (c == caption)
            return field;
    // Files written by older exports spell "Strasse"; the address-only export names "Anzeige".
    if (caption == QLatin1String("Strasse (privat)"))
        return QStringLiteral("HOMESTREET");
    if (caption == QString::fromUtf8("Strasse (geschäftlich)"))
        return QStringLiteral("WORKSTREET");
    if (caption == QLatin1String("Anzeige"))
        return QStringLiteral("FN");
    return {};
}

QList<QStringList> ParseSeparatedText(const QString &text, QChar separator)
{
    QList<QStringList> records;
    QStringList fields;
    QString field;
    // fieldStarted makes a quote in the middle of a field plain text; lineHasData tells an empty
    // line from one that holds just "" or a separator.
    bool quoted = false, fieldStarted = false, lineHasData = false;
    auto endField = [&] {
        fields.append(field);
        field.clear();
        fieldStarted = false;
    };
    auto endLine = [&] {
        endField();
        if (lineHasData || fields.size() > 1)
            records.append(fields);
        fields.clear();
        lineHasData = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                // With ; as separator, the text a;"b;""c" gives the fields a and b;"c: the doubled
                // quote adds one quote, the last one ends the quoting.
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
            lineHasData = true;
        } else if (c == separator) {
            endField();
            lineHasData = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            endLine();
        } else {
            field += c;
            fieldStarted = true;
            lineHasData = true;
        }
    }
    // Text without a final line break still has its last record to deliver, and an unclosed quote
    // ends here with all it has gathered.
    if (lineHasData || !field.isEmpty())
        endLine();
    return records;
}

QString JoinSeparatedLine(const QStringList &fields, QChar separator)
{
    QStringList out;
    for (const QString &f : fields) {
        // With ; as separator, a;b"c becomes "a;b""c", which ParseSeparatedText() turns back into
        // the same field.
        if (f.contains(separator) || f.contains(u'"') || f.contains(u'\r') || f.contains(u'\n')) {
            QString q = f;
            out.append(u'"' + q.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"');
        } else {
            out.append(f);
        }
    }
    return out.join(separator);
}

QChar DetectSeparator(const QString &text)
{
    const QString first = text.section(QRegularExpression(QStringLiteral("\r\n|\n|\r")), 0, 0);
    if (first.contains(u'\t'))
        return u'\t';
    return first.contains(u',') ? u',' : u';';
}

QString DecodeTextFile(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return dec.decode(bytes.mid(2));
    }
    // Stateless makes a sequence cut off at the end an error too. The result has to become a
    // QString before hasError() is asked, because the decoding happens in that conversion.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString s = utf8.decode(bytes);
    // Plain ASCII passes as UTF-8, while a byte 0xE4 followed by a letter is invalid there and
    // sends the whole text to the code page.
    return utf8.hasError() ? Platform::fromAnsi(bytes) : s;
}

// ---------------------------------------------------------------------------------------------------

bool ContactCsvImport::load(const QString &path, QString *error)
{
    QFile f(path);
    // A file that is too large is still open at this point, which is how the two error texts are
    // told apart. On failure the earlier records and map remain.
    if (!f.open(QIODevice::ReadOnly) || f.size() > MaxFileSize) {
        if (error)
            *error = f.isOpen() ? QStringLiteral("Die Datei ist zu groß.") : f.errorString();
        return false;
    }
    loadText(DecodeTextFile(f.read(MaxFileSize)));
    return true;
}

void ContactCsvImport::loadText(const QString &text)
{
    separator = DetectSeparator(text);
    records = ParseSeparatedText(text, separator);
    map.clear();
    hadHeader = !records.isEmpty() && isHeader(records.first());
    if (hadHeader) {
        // An unknown caption still gets a row, unchecked and without caption, so that row n keeps
        // matching field n.
        for (const QString &caption : records.first()) {
            const bool known = !ImportFieldOfCaption(caption).isEmpty();
            map.append({known ? caption : QString(), known, QString()});
        }
        records.removeFirst();
    } else {
        for (const auto &[caption, field] : ImportFieldMap())
            map.append({caption, true, QString()});
    }
    firstMovePending = true;
    showPreview(0);
}

void ContactCsvImport::showPreview(int line)
{
    if (records.isEmpty())
        return;
    previewLine = qBound(0, line, int(records.size()) - 1);
    const QStringList &values = records[previewLine];
    while (map.size() < values.size())
        map.append({QString(), false, QString()});
    for (int r = 0; r < map.size(); ++r)
        map[r].value = r < values.size() ? values[r] : QString();
    // This replaces the check marks once; later moves leave the user's choice alone.
    if (previewLine > 0 && firstMovePending) {
        for (ImportMapRow &row : map)
            row.checked = !row.value.isEmpty() && !row.caption.isEmpty();
        firstMovePending = false;
    }
}

void ContactCsvImport::moveRow(int row, int delta)
{
    // The values belong to the columns of the file, so just their meaning moves: with delta -1,
    // row 2 trades caption and check mark with row 1. A move past either end does nothing.
    const int other = row + delta;
    if (row < 0 || other < 0 || row >= map.size() || other >= map.size())
        return;
    std::swap(map[row].caption, map[other].caption);
    std::swap(map[row].checked, map[other].checked);
}

int ContactCsvImport::importInto(TAddrDataBase *db, const QString &group, const std::function<void(int)> &progress)
{
    if (!db || !db->openTable())
        return -1;
    // The state before the import stays in the newest numbered copy.
    if (!SaveContactsWithBackup(db)) {
        db->closeTable();
        return -1;
    }
    int written = 0;
    for (int line = 0; line < records.size(); ++line) {
        TAddrItem item;
        item.GROUP = group;
        bool filled = false;
        const QStringList &values = records[line];
        for (int j = 0; j < values.size() && j < map.size(); ++j) {
            if (values[j].isEmpty() || !map[j].checked)
                continue;
            QString *field = ContactTextField(item, ImportFieldOfCaption(map[j].caption));
            // The group comes from the caller and cannot be set from a file.
            if (!field || field == &item.GROUP)
                continue;
            *field = values[j];
            filled = true;
        }
        if (progress)
            progress(line);
        if (!filled)
            continue;
        // N "Muster" and FIRSTNAME "Eva" give "Muster Eva"; without N the address is used.
        item.SAVEAS = item.N.isEmpty() ? item.EMAIL1 : QStringLiteral("%1 %2").arg(item.N, item.FIRSTNAME);
        // Writing without saving keeps the table open, so the file is written once at the end by
        // closeTable() and not for each contact.
        if (WriteContactRecord(db, &item, false, true))
            ++written;
    }
    db->closeTable();
    return written;
}

// ---------------------------------------------------------------------------------------------------

QStringList ContactCsvHeader(bool onlyAddress)
{
    if (onlyAddress)
        return {QStringLiteral("Anzeige"), QStringLiteral("E-Mail-Adresse")};
    QStringList out;
    for (const auto &[caption, field] : ImportFieldMap())
        out.append(caption);
    return out;
}

int ExportContactsCsv(TAddrDataBase *db, const QString &path, const ContactCsvExportOptions &options, QString *error,
                      const std::function<void(int)> &progress)
{
    if (!db || !db->openTable()) {
        if (error)
            *error = QStringLiteral("Das Adressbuch kann nicht geöffnet werden.");
        return -1;
    }
    const bool all = options.group.isEmpty() || options.group == AllGroups;
    QString out;
    int rows = 0;
    // ReadContactRecord() reads the row that db->Row names, so this member serves as the loop
    // counter.
    for (db->Row = 0; db->Row < db->table().rowCount(); ++db->Row) {
        TAddrItem item;
        ReadContactRecord(db, item, false, false);
        if (progress)
            progress(db->Row);
        if (!all && item.GROUP != options.group)
            continue;
        // The header waits for the first match: when no contact belongs to the group, the file
        // holds just the byte-order mark.
        if (rows == 0)
            out += JoinSeparatedLine(ContactCsvHeader(options.onlyAddress), options.separator) + QStringLiteral("\r\n");
        // Each further address gives a row of its own with the other fields repeated: EMAIL1 and
        // EMAIL3 filled make 2 rows, so the result can exceed the number of contacts. A contact
        // without addresses still gives one row.
        QStringList addresses{item.EMAIL1};
        if (!item.EMAIL2.isEmpty())
            addresses << item.EMAIL2;
        if (!item.EMAIL3.isEmpty())
            addresses << item.EMAIL3;
        for (const QString &address : addresses) {
            QStringList fields;
            if (options.onlyAddress) {
                fields << item.FN << address;
            } else {
                for (const auto &[caption, column] : ImportFieldMap()) {
                    if (column == QLatin1String("EMAIL1"))
                        fields << address;
                    else
                        fields << *ContactTextField(item, column);
                }
            }
            out += JoinSeparatedLine(fields, options.separator) + QStringLiteral("\r\n");
            ++rows;
        }
    }
    db->closeTable();
    QString why;
    if (!Platform::WriteFileAtomically(path, QByteArray("\xEF\xBB\xBF") + out.toUtf8(), &why)) {
        if (error)
            *error = why;
        return -1;
    }
    return rows;
}
