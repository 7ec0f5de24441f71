/*
 * Reads and writes tables as XML data packets and keeps their rows in memory as lists of QVariant
 * cells, where an invalid variant means no value. Loading converts the bytes to UTF-8, parses
 * them, reads the fields and merges row versions, and replaces the table's members only at the
 * end, so a failed load leaves the old content. Edits pass through convert and set the dirty flag,
 * which a load or a successful save clears. Loaded dates stay in a light form until materialised
 * turns them into date-times. Writing puts out the merged rows without any version history.
 */
#include "platform/DataPacketTable.h"

#include "platform/CodePage.h"
#include "platform/SaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTimeZone>

#include <pugixml.hpp>

#include <algorithm>

namespace Platform {

namespace {

struct TypeName {
    FieldType type;
    const char *fieldType;
    const char *subType;
};

// Used for writing; reading goes through parseType, which knows more names. Types may share a
// fieldtype and differ in the subtype alone, as Int32 and AutoInc do with "i4".
constexpr TypeName TypeNames[] = {
    {FieldType::String, "string", nullptr},
    {FieldType::WideString, "string.uni", nullptr},
    {FieldType::Memo, "bin.hex", "Text"},
    {FieldType::FormattedMemo, "bin.hex", "Formatted"},
    {FieldType::WideMemo, "bin.hex", "WideText"},
    {FieldType::Int16, "i2", nullptr},
    {FieldType::UInt16, "ui2", nullptr},
    {FieldType::Int32, "i4", nullptr},
    {FieldType::Int64, "i8", nullptr},
    {FieldType::AutoInc, "i4", "Autoinc"},
    {FieldType::Boolean, "boolean", nullptr},
    {FieldType::Float, "r8", nullptr},
    {FieldType::DateTime, "dateTime", nullptr},
    {FieldType::Date, "date", nullptr},
    {FieldType::Time, "time", nullptr},
};

const TypeName &typeName(FieldType type)
{
    for (const TypeName &t : TypeNames)
        if (t.type == type)
            return t;
    // A type without an entry is written as a plain string.
    return TypeNames[0];
}

// Matches names without regard to case and folds them into fewer types: "ui4" becomes Int64
// because its upper half does not fit an Int32, and is saved as "i8" afterwards. An unknown name
// becomes String, so it does not fail the load.
FieldType parseType(const QString &fieldType, const QString &subType)
{
    const QString ft = fieldType.toLower();
    const QString st = subType.toLower();
    if (ft == u"string.uni")
        return FieldType::WideString;
    if (ft == u"bin.hex") {
        if (st == u"formatted")
            return FieldType::FormattedMemo;
        if (st == u"widetext")
            return FieldType::WideMemo;
        return FieldType::Memo;
    }
    if (ft == u"i1" || ft == u"i2")
        return FieldType::Int16;
    if (ft == u"ui1" || ft == u"ui2")
        return FieldType::UInt16;
    if (ft == u"i4")
        return st == u"autoinc" ? FieldType::AutoInc : FieldType::Int32;
    if (ft == u"ui4" || ft == u"i8")
        return FieldType::Int64;
    if (ft == u"boolean")
        return FieldType::Boolean;
    if (ft == u"r8" || ft == u"r4" || ft.startsWith(u"fixed"))
        return FieldType::Float;
    if (ft == u"datetime" || ft == u"sqldatetime")
        return FieldType::DateTime;
    if (ft == u"date")
        return FieldType::Date;
    if (ft == u"time")
        return FieldType::Time;
    return FieldType::String;
}

// Memo types count as text although their packet type is called "bin.hex": their cells are read
// and written as plain characters, with no hex conversion.
bool isText(FieldType t)
{
    return t == FieldType::String || t == FieldType::WideString || t == FieldType::Memo
           || t == FieldType::FormattedMemo || t == FieldType::WideMemo;
}

bool isInteger(FieldType t)
{
    return t == FieldType::Int16 || t == FieldType::UInt16 || t == FieldType::Int32 || t == FieldType::Int64
           || t == FieldType::AutoInc;
}

// Packet dates: "yyyymmdd", times "hh:nn:sszzz", date-times both joined by "T". ISO forms are read too.
QDateTime parseDateTime(const QString &text, FieldType type);

// Gives -1 as soon as a character is no digit. The caller must make sure that n characters are
// there; with the at most four used here the sum cannot overflow.
int digits(const char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// The packet's own form read straight from the bytes ("yyyymmdd", "hh:nn:sszzz", both joined by "T");
// false for anything else, which the general reader below takes.
bool parsePacketStamp(const char *s, size_t len, FieldType type, QDate &date, QTime &time)
{
    // Defaults for the half a stamp does not give: a time alone gets the date 1899-12-30, a date
    // alone gets midnight. After a false result the outputs may hold half a stamp and must not be
    // used.
    date = QDate(1899, 12, 30);
    time = QTime(0, 0);
    if (type != FieldType::Time) {
        if (len < 8 || (len > 8 && s[8] != 'T'))
            return false;
        const int y = digits(s, 4), m = digits(s + 4, 2), d = digits(s + 6, 2);
        if (y < 0 || m < 0 || d < 0)
            return false;
        date = QDate(y, m, d);
        if (!date.isValid())
            return false;
        if (len == 8)
            return true;
        // Steps over the eight date digits and the "T". From "20240305T14:30:15250", 20 characters
        // long, the 11 of "14:30:15250" remain.
        s += 9;
        len -= 9;
    }
    // Only these two lengths, without and with milliseconds, are taken; the check also keeps the
    // fixed offsets below inside the text.
    if (len != 8 && len != 11)
        return false;
    if (s[2] != ':' || s[5] != ':')
        return false;
    const int h = digits(s, 2), n = digits(s + 3, 2), sec = digits(s + 6, 2), ms = len == 11 ? digits(s + 8, 3) : 0;
    if (h < 0 || n < 0 || sec < 0 || ms < 0)
        return false;
    time = QTime(h, n, sec, ms);
    return time.isValid();
}

// The tolerant reader for text that parsePacketStamp refuses and for strings given to setValue. It
// trims blanks, takes ISO dates, one-digit hours and a missing seconds part, and returns an
// invalid date-time when the text cannot be read.
QDateTime parseDateTime(const QString &text, FieldType type)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return {};
    QDate date(1899, 12, 30);
    QString timePart;
    if (type == FieldType::Time) {
        timePart = s;
    } else {
        const qsizetype t = s.indexOf(u'T');
        const QString datePart = t >= 0 ? s.left(t) : s;
        timePart = t >= 0 ? s.mid(t + 1) : QString();
        date = QDate::fromString(datePart, QStringLiteral("yyyyMMdd"));
        if (!date.isValid())
            date = QDate::fromString(datePart, Qt::ISODate);
        if (!date.isValid())
            return {};
    }
    QTime time(0, 0);
    if (!timePart.isEmpty()) {
        const QStringList p = timePart.split(u':');
        if (p.size() < 2)
            return {};
        bool ok1 = false, ok2 = false;
        const int h = p[0].toInt(&ok1);
        const int m = p[1].toInt(&ok2);
        int sec = 0, ms = 0;
        if (p.size() > 2) {
            QString rest = p[2];
            const qsizetype dot = rest.indexOf(u'.');
            if (dot >= 0) { // ISO fraction
                // The fraction is padded on the right, so ".5" means 500 ms and not 5; digits
                // after the third are dropped.
                ms = rest.mid(dot + 1, 3).leftJustified(3, u'0').toInt();
                rest = rest.left(dot);
            } else if (rest.size() > 2) { // packet form: seconds then milliseconds
                // No separator stands between the two: "15250" is 15 seconds and 250 milliseconds.
                ms = rest.mid(2, 3).toInt();
                rest = rest.left(2);
            }
            sec = rest.toInt();
        }
        time = QTime(h, m, sec, ms);
        if (!ok1 || !ok2 || !time.isValid())
            return {};
    }
    return QDateTime(date, time);
}

QString formatDateTime(const QDateTime &dt, FieldType type)
{
    if (type == FieldType::Date)
        return dt.date().toString(QStringLiteral("yyyyMMdd"));
    // Milliseconds follow the seconds directly and are padded to three digits, as in
    // "14:30:15007". Without the zeros the text would miss the fixed length that parsePacketStamp
    // expects.
    const QString time = dt.time().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("%1").arg(dt.time().msec(), 3, 10, QLatin1Char('0'));
    if (type == FieldType::Time)
        return time;
    return dt.date().toString(QStringLiteral("yyyyMMdd")) + u'T' + time;
}

// Expects a valid cell that has been through materialised. An unset cell would come out as "0" or
// "FALSE" instead of staying absent, which is why toXml skips those first.
QString formatValue(const FieldDef &f, const QVariant &v)
{
    switch (f.type) {
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case FieldType::Float:
        // Seventeen significant digits are enough for any double to read back as the same value;
        // 0.1 is written as 0.10000000000000001.
        return QString::number(v.toDouble(), 'g', 17);
    case FieldType::DateTime:
    case FieldType::Date:
    case FieldType::Time:
        return formatDateTime(v.toDateTime(), f.type);
    default:
        if (isInteger(f.type))
            return QString::number(v.toLongLong());
        return v.toString();
    }
}

void appendEscaped(QString &out, const QString &text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("&#%1;").arg(c.unicode()); // tabs and line breaks survive attribute reading
            else
                out += c;
        }
    }
}

// Gives the value of the first attribute with that name in any case, or a null string. A null node
// has no attributes, so callers may pass the result of child without testing it.
QString attr(const pugi::xml_node &node, const char *name)
{
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        if (QString::fromUtf8(a.name()).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(a.value());
    return {};
}

// Returns a null node when nothing matches, and also for a null parent, so lookups can be chained
// and tested once at the end.
pugi::xml_node child(const pugi::xml_node &node, const char *name)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && QString::fromUtf8(c.name()).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return c;
    return {};
}

// The bytes as UTF-8: the declaration names UTF-8 (or a byte-order mark says so), else the plain form
// in the system code page, byte by byte.
QByteArray toUtf8Packet(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.mid(3);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return QString(dec.decode(bytes.mid(2))).toUtf8();
    }
    const qsizetype end = bytes.indexOf("?>");
    if (bytes.startsWith("<?xml") && end > 0) {
        const QByteArray decl = bytes.left(end).toLower();
        const qsizetype enc = decl.indexOf("encoding");
        if (enc >= 0) {
            // Skips the eight letters of "encoding", then the equals sign and blanks around it.
            // Only UTF-8 in either kind of quotes is recognised; a packet that declares another
            // encoding is read in the system code page below.
            QByteArray name = decl.mid(enc + 8).trimmed();
            if (name.startsWith('='))
                name = name.mid(1).trimmed();
            if (name.startsWith("\"utf-8\"") || name.startsWith("'utf-8'"))
                return bytes;
        }
    }
    return fromAnsi(bytes).toUtf8();
}

// A loaded date as its wall-clock time. Making a local date-time asks the C library for the time
// zone (it checks the zone file again on every call), so a cell becomes one only when it is read.
struct PendingLocalTime {
    QDate date;
    QTime time;
};

// Case-blind match of an attribute name against a field name given as UTF-8.
bool sameName(const char *attribute, const QByteArray &field, bool fieldIsAscii)
{
    bool ascii = fieldIsAscii;
    // The attribute is scanned only while the field name is plain ASCII; one byte from 0x80 up on
    // either side sends both to the slower Unicode comparison, since qstricmp folds ASCII letters
    // alone.
    for (const char *p = attribute; *p && ascii; ++p)
        ascii = uchar(*p) < 0x80;
    if (!ascii) // beyond ASCII: Unicode rules
        return QString::fromUtf8(attribute).compare(QString::fromUtf8(field), Qt::CaseInsensitive) == 0;
    return qstricmp(attribute, field.constData()) == 0;
}

} // namespace

} // namespace Platform

// The macro has to stand outside any namespace and before the first use of the type in a QVariant,
// so the namespaces are closed here and opened again below.
Q_DECLARE_METATYPE(Platform::PendingLocalTime)

namespace Platform {

namespace {

// Builds the local date-time of a pending cell and returns other cells unchanged. The result is
// not stored back, so each read builds it anew. Code that compares or hands out cells must go
// through here, or a loaded date would not match an equal QDateTime.
QVariant materialised(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<PendingLocalTime>()) {
        const PendingLocalTime p = v.value<PendingLocalTime>();
        return QVariant(QDateTime(p.date, p.time));
    }
    return v;
}

} // namespace

void DataPacketTable::setFields(const QList<FieldDef> &fields)
{
    m_fields = fields;
    // Rows address their cells by field position, so they cannot outlive a change of the field
    // list; the ID counter starts again with them.
    m_rows.clear();
    m_autoInc = 1;
    m_dirty = true;
}

// The first match wins, whatever the case. The -1 for an unknown name may be passed on to value
// and text, whose range checks turn it into an empty result.
int DataPacketTable::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant DataPacketTable::value(int row, int field) const
{
    if (row < 0 || row >= m_rows.size() || field < 0 || field >= m_fields.size())
        return {};
    return materialised(m_rows[row][field]);
}

QString DataPacketTable::text(int row, int field) const
{
    if (row < 0 || row >= m_rows.size() || field < 0 || field >= m_fields.size())
        return {};
    const QVariant &v = m_rows[row][field];
    if (!v.isValid())
        return {};
    // A date comes out in Qt's own text form, not in the packet's "yyyymmdd".
    return v.metaType() == QMetaType::fromType<PendingLocalTime>() ? materialised(v).toString() : v.toString();
}

QVariant DataPacketTable::value(int row, const QString &field) const
{
    return value(row, fieldIndex(field));
}

QString DataPacketTable::text(int row, const QString &field) const
{
    return text(row, fieldIndex(field));
}

// A missing row, an unknown field and an unset cell all give 0; use value where these must be told
// from a stored 0.
qint64 DataPacketTable::integer(int row, const QString &field) const
{
    return value(row, field).toLongLong();
}

bool DataPacketTable::boolean(int row, const QString &field) const
{
    return value(row, field).toBool();
}

QDateTime DataPacketTable::dateTime(int row, const QString &field) const
{
    const QVariant v = value(row, field);
    return v.isValid() ? v.toDateTime() : QDateTime();
}

// Brings a value into the one form the field's cells have: QString, qint64, bool, double or
// QDateTime. Empty text and anything that cannot be converted become an invalid variant, so empty
// and missing are the same state. Storing and searching both use it and therefore compare like
// with like.
QVariant DataPacketTable::convert(const FieldDef &f, const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    if (isText(f.type)) {
        const QString s = value.toString();
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    if (isInteger(f.type)) {
        bool ok = false;
        const qint64 n = value.toLongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    switch (f.type) {
    case FieldType::Boolean:
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString().trimmed().toLower();
            // Text other than these three words counts as false, not as a missing value.
            return QVariant(s == u"true" || s == u"1" || s == u"yes");
        }
        return QVariant(value.toBool());
    case FieldType::Float: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    default: { // dates
        QDateTime dt;
        if (value.typeId() == QMetaType::QString)
            dt = parseDateTime(value.toString(), f.type);
        else if (value.typeId() == QMetaType::QDate)
            dt = QDateTime(value.toDate(), QTime(0, 0));
        else
            dt = value.toDateTime();
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    }
}

// False means an unknown field or row. A value that does not convert still gives true and leaves
// the cell empty.
bool DataPacketTable::setValue(int row, const QString &field, const QVariant &value)
{
    const int f = fieldIndex(field);
    if (f < 0 || row < 0 || row >= m_rows.size())
        return false;
    m_rows[row][f] = convert(m_fields[f], value);
    m_dirty = true;
    return true;
}

int DataPacketTable::appendRow()
{
    QList<QVariant> row(m_fields.size());
    // The new row takes the counter and moves it on: at 8 the row gets 8 and the next one 9. Other
    // cells start unset.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].type == FieldType::AutoInc)
            row[i] = QVariant(m_autoInc++);
    m_rows.append(row);
    m_dirty = true;
    return int(m_rows.size()) - 1;
}

void DataPacketTable::removeRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // Later rows move up by one and their indexes change, so a caller that removes several should
    // go from the last to the first.
    m_rows.removeAt(row);
    m_dirty = true;
}

// Fields and ID counter stay, so rows added later do not get the IDs of the dropped ones.
void DataPacketTable::clearRows()
{
    m_rows = {}; // drops a reference only when a copy of the table still shares the rows
    m_dirty = true;
}

int DataPacketTable::findRow(const QString &field, const QVariant &value) const
{
    const int f = fieldIndex(field);
    if (f < 0)
        return -1;
    // Converted once to the field's type, so the text "12" finds the integer 12. An empty value
    // finds the first row where the cell is unset.
    const QVariant wanted = convert(m_fields[f], value);
    for (int r = 0; r < m_rows.size(); ++r)
        if (materialised(m_rows[r][f]) == wanted)
            return r;
    return -1;
}

bool DataPacketTable::loadFromFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.size() > MaxFileSize) {
        if (error)
            *error = QStringLiteral("file too large");
        return false;
    }
    // Read as far as the file goes, never past the bound: a read of the bound's size at once would ask for a
    // buffer of that size for every table, however small.
    QByteArray bytes;
    bytes.reserve(file.size() + 1);
    while (bytes.size() <= MaxFileSize) {
        // Asks for one byte more than the file reports: a 100-byte file is read whole by a request
        // for 101, and the next, empty read ends the loop. The second limit lets at most one byte
        // past MaxFileSize in, enough for the check below to notice a file that grew after the
        // size test.
        const QByteArray chunk = file.read(qMin<qint64>(qMax<qint64>(file.size(), 1) + 1, MaxFileSize + 1 - bytes.size()));
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    if (file.error() != QFileDevice::NoError || bytes.size() > MaxFileSize) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return loadFromBytes(bytes, error);
}

bool DataPacketTable::loadFromBytes(const QByteArray &bytes, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QByteArray utf8 = toUtf8Packet(bytes);
    pugi::xml_document doc;
    // Attribute whitespace is kept as written: line breaks and tabs inside values are data.
    const unsigned options = (pugi::parse_default & ~pugi::parse_wconv_attribute);
    // The encoding is given explicitly because the bytes are UTF-8 by now, even where the
    // declaration still names something else.
    const pugi::xml_parse_result parsed = doc.load_buffer(utf8.constData(), size_t(utf8.size()), options, pugi::encoding_utf8);
    if (!parsed)
        return fail(QString::fromUtf8(parsed.description()));
    const pugi::xml_node root = doc.document_element();
    if (QString::fromUtf8(root.name()).compare(QLatin1String("DATAPACKET"), Qt::CaseInsensitive) != 0)
        return fail(QStringLiteral("no DATAPACKET"));
    const pugi::xml_node meta = child(root, "METADATA");
    const pugi::xml_node fieldsNode = child(meta, "FIELDS");
    const pugi::xml_node rowData = child(root, "ROWDATA");
    // ROWDATA is not required: without it the loops below find no rows and the table loads empty.
    if (!meta || !fieldsNode)
        return fail(QStringLiteral("no METADATA/FIELDS"));

    QList<FieldDef> fields;
    for (pugi::xml_node f = fieldsNode.first_child(); f; f = f.next_sibling()) {
        if (f.type() != pugi::node_element)
            continue;
        FieldDef def;
        def.name = attr(f, "attrname");
        if (def.name.isEmpty())
            return fail(QStringLiteral("field without name"));
        def.type = parseType(attr(f, "fieldtype"), attr(f, "SUBTYPE"));
        def.width = attr(f, "WIDTH").toInt();
        if (def.type == FieldType::WideString)
            def.width /= 2; // the packet gives the width in bytes
        fields.append(def);
    }
    if (fields.isEmpty())
        return fail(QStringLiteral("no fields"));

    const pugi::xml_node params = child(meta, "PARAMS");
    const QString autoIncText = attr(params, "AUTOINCVALUE");
    const QStringList changeLog = attr(params, "CHANGE_LOG").split(u' ', Qt::SkipEmptyParts);

    // A cell has three states while versions are merged: invalid for not mentioned, an empty
    // string for mentioned but empty, or a value. The first keeps what the older version had, the
    // other two replace it.
    struct RawRow {
        QList<QVariant> values; // invalid: not given in this version
        int state = 0;
    };
    QList<RawRow> raw;
    QList<QByteArray> names;
    QList<bool> asciiNames;
    for (const FieldDef &f : fields) {
        // UTF-8 copies made once per field, so that sameName can compare bytes without converting
        // the field name for each attribute of each row.
        names.append(f.name.toUtf8());
        asciiNames.append(std::all_of(names.last().cbegin(), names.last().cend(), [](char c) { return uchar(c) < 0x80; }));
    }
    for (pugi::xml_node r = rowData.first_child(); r; r = r.next_sibling()) {
        if (r.type() != pugi::node_element)
            continue;
        RawRow row;
        row.values.resize(fields.size());
        int guess = 0; // rows are written in field order: the next field is the likely one
        for (pugi::xml_attribute a = r.first_attribute(); a; a = a.next_attribute()) {
            const char *name = a.name();
            if (qstricmp(name, "RowState") == 0) {
                row.state = QByteArray(a.value()).trimmed().toInt();
                continue;
            }
            int i = -1;
            for (int k = 0; k < fields.size() && i < 0; ++k) {
                // The search starts at the guess and wraps round. With fields A, B, C, D and a row
                // giving A, B, D, the guess after B is 2, so D is found on the second try. The
                // remainder is also needed because the guess can equal the field count.
                const int at = (guess + k) % int(fields.size());
                if (sameName(name, names[at], asciiNames[at]))
                    i = at;
            }
            if (i < 0)
                continue;
            guess = i + 1;
            const FieldDef &f = fields[i];
            const char *text = a.value();
            QVariant v;
            if (isText(f.type)) {
                v = QVariant(QString::fromUtf8(text)); // an empty text is a given value too (it clears an older version's)
            } else if (f.type == FieldType::DateTime || f.type == FieldType::Date || f.type == FieldType::Time) {
                PendingLocalTime stamp;
                if (parsePacketStamp(text, strlen(text), f.type, stamp.date, stamp.time)) {
                    v = QVariant::fromValue(stamp);
                } else {
                    const QDateTime dt = parseDateTime(QString::fromUtf8(text), f.type);
                    // A date that cannot be read counts as given but empty, so it clears the older
                    // version's date instead of letting it show through.
                    v = dt.isValid() ? QVariant::fromValue(PendingLocalTime{dt.date(), dt.time()}) : QVariant(QString());
                }
            } else {
                v = convert(f, QString::fromUtf8(text));
                if (!v.isValid())
                    v = QVariant(QString());
            }
            row.values[i] = std::move(v);
        }
        raw.append(std::move(row));
    }

    // Row versions: base[i] is the older version that row i changes; a version that a newer one
    // changes is superseded; a deleted version removes its whole chain.
    const int n = int(raw.size());
    QList<int> base(n, -1), next(n, -1);
    QList<bool> deleted(n, false);
    // Bits of the row state, used alike for the RowState attribute and for the third number in the
    // change log.
    constexpr int Org = 1, Del = 2, Mod = 8;
    if (changeLog.size() >= 3) {
        // The log holds triples of row, previous row and state, counted from 1. "3 1 8" makes the
        // row at index 2 a change of the one at index 0; a previous row of 0 becomes -1, meaning
        // none. An incomplete triple at the end is ignored.
        for (qsizetype k = 0; k + 2 < changeLog.size(); k += 3) {
            const int rec = changeLog[k].toInt() - 1;
            const int prev = changeLog[k + 1].toInt() - 1;
            const int state = changeLog[k + 2].toInt();
            if (rec < 0 || rec >= n)
                continue;
            // The first link wins: a row gets at most one older and one newer version, so a chain
            // cannot branch. Numbers outside the rows and a row naming itself are passed over.
            if (prev >= 0 && prev < n && prev != rec && next[prev] < 0 && base[rec] < 0) {
                base[rec] = prev;
                next[prev] = rec;
            }
            if (state & Del)
                deleted[rec] = true;
        }
    } else {
        int lastOrg = -1;
        for (int i = 0; i < n; ++i) {
            const int st = raw[i].state;
            // Without a log the order of the rows decides: a changed or deleted row belongs to the
            // last original still waiting. The original is then used up, so states 1, 8, 8 link
            // the first two and leave the third row on its own.
            if ((st & (Mod | Del)) && lastOrg >= 0) {
                base[i] = lastOrg;
                next[lastOrg] = i;
                lastOrg = -1;
            } else if (st & Org) {
                lastOrg = i;
            }
            if (st & Del)
                deleted[i] = true;
        }
    }

    QList<QList<QVariant>> rows;
    for (int i = 0; i < n; ++i) {
        if (base[i] >= 0)
            continue; // a later version, placed at its first version's position
        QList<QVariant> values = std::move(raw[i].values); // a first version is read only here
        bool gone = deleted[i];
        int at = i;
        // Walks from the first version to the newest, overwriting just the cells a version gives:
        // A=1, B=2 followed by B=3 ends as A=1, B=3. One deleted version anywhere in the chain
        // drops the row. The guard bounds the walk by the number of rows.
        for (int guard = 0; next[at] >= 0 && guard < n; ++guard) {
            at = next[at];
            gone = gone || deleted[at];
            for (int f = 0; f < fields.size(); ++f)
                if (raw[at].values[f].isValid())
                    values[f] = raw[at].values[f];
        }
        if (gone)
            continue;
        // The empty strings have cleared the older values by now and become unset cells, the same
        // form that convert gives. Doing this before the merge would bring the old values back.
        for (QVariant &v : values)
            if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
                v = QVariant();
        rows.append(std::move(values));
    }

    qint64 counter = 1;
    // Stored IDs 3 and 7 raise the counter to 8. A given AUTOINCVALUE of 5 then changes nothing,
    // while 12 is taken.
    for (int f = 0; f < fields.size(); ++f)
        if (fields[f].type == FieldType::AutoInc)
            for (const auto &r : rows)
                counter = std::max(counter, r[f].toLongLong() + 1);
    bool ok = false;
    const qint64 given = autoIncText.toLongLong(&ok);
    if (ok)
        counter = std::max(counter, given); // a counter below a stored ID would give an ID twice

    m_fields = fields;
    m_rows = std::move(rows);
    m_autoInc = counter;
    m_dirty = false;
    return true;
}

QByteArray DataPacketTable::toXml() const
{
    QString out;
    // The encoding named here is what makes toUtf8Packet leave the bytes as they are. Without it
    // they would be read in the system code page, and an accented letter would come back as two
    // characters.
    out += QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n");
    out += QLatin1String("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>");
    bool hasAutoInc = false;
    for (const FieldDef &f : m_fields) {
        const TypeName &t = typeName(f.type);
        out += QLatin1String("<FIELD attrname=\"");
        appendEscaped(out, f.name);
        out += QLatin1String("\" fieldtype=\"") + QLatin1String(t.fieldType) + u'"';
        if (f.type == FieldType::AutoInc) {
            out += QLatin1String(" readonly=\"true\"");
            hasAutoInc = true;
        }
        if (t.subType)
            out += QLatin1String(" SUBTYPE=\"") + QLatin1String(t.subType) + u'"';
        if (f.type == FieldType::String && f.width > 0)
            out += QStringLiteral(" WIDTH=\"%1\"").arg(f.width);
        // Loading halves this width from bytes to characters, so it is doubled again: 40 in the
        // file is 20 in memory and 40 when saved.
        if (f.type == FieldType::WideString && f.width > 0)
            out += QStringLiteral(" WIDTH=\"%1\"").arg(f.width * 2);
        out += QLatin1String("/>");
    }
    out += QLatin1String("</FIELDS><PARAMS");
    // Stored because the rows alone do not show IDs that were given and removed: when the row with
    // ID 9 is gone, the file still says 10.
    if (hasAutoInc)
        out += QStringLiteral(" AUTOINCVALUE=\"%1\"").arg(m_autoInc);
    out += QLatin1String("/></METADATA><ROWDATA>");
    for (const auto &row : m_rows) {
        out += QLatin1String("<ROW");
        for (int i = 0; i < m_fields.size(); ++i) {
            // An unset cell is written as no attribute at all, which reads back as unset.
            if (!row[i].isValid())
                continue;
            out += u' ' + m_fields[i].name + QLatin1String("=\"");
            appendEscaped(out, formatValue(m_fields[i], materialised(row[i])));
            out += u'"';
        }
        out += QLatin1String("/>");
    }
    out += QLatin1String("</ROWDATA></DATAPACKET>\r\n");
    return out.toUtf8();
}

bool DataPacketTable::saveToFile(const QString &path, QString *error)
{
    if (!WriteFileAtomically(path, toXml(), error))
        return false;
    // Reached only after the write succeeded; after a failure the table still counts as changed.
    m_dirty = false;
    return true;
}

bool WriteFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    return saveFileAtomically(path, bytes, {}, error);
}

bool RotateFileCopies(const QStringList &names, QString *error)
{
    // Runs from the oldest copy to the newest. With names a, b, c it copies b to c and then a to
    // b; the other way round, a would end up in all three. The first file itself is left in place,
    // and fewer than two names do nothing.
    for (qsizetype n = names.size() - 1; n >= 1; --n) {
        QFile source(names[n - 1]);
        // A gap in the series is skipped, and the next name keeps what it had.
        if (!source.exists())
            continue;
        if (!source.open(QIODevice::ReadOnly)) {
            if (error)
                *error = source.errorString();
            return false;
        }
        const QByteArray bytes = source.readAll();
        if (source.error() != QFileDevice::NoError) {
            if (error)
                *error = source.errorString();
            return false;
        }
        // Stops at the first failure, before the file that could not be copied on is overwritten
        // in the following step.
        if (!WriteFileAtomically(names[n], bytes, error))
            return false;
    }
    return true;
}

QString KeepDamagedFile(const QString &path)
{
    QString target = path + QStringLiteral(".defekt");
    // Tries ".defekt", then ".defekt1", ".defekt2" and so on, so earlier damaged files are kept.
    // Links are tested separately because exists follows them and reports false when the target is
    // gone. An empty result means the rename failed and the file is still under its old name.
    for (int n = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = path + QStringLiteral(".defekt%1").arg(n);
    return QFile::rename(path, target) ? target : QString();
}

} // namespace Platform
