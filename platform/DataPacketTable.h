#pragma once
// A small in-memory table in the role of the client data set: typed fields, rows in file order, an
// auto-increment counter, and the XML data packet as its file (DATAPACKET, METADATA/FIELDS, PARAMS,
// ROWDATA/ROW). A reader takes both forms of the packet (UTF-8, and the plain form whose bytes are the
// system code page) and applies a change log (RowState rows, CHANGE_LOG) to get the current rows.
// Files are always written as UTF-8 with the change log merged, through an atomic replace.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace Platform {

enum class FieldType {
    String,        // "string", 8-bit text with a width
    WideString,    // "string.uni"
    Memo,          // "bin.hex" Text
    FormattedMemo, // "bin.hex" Formatted
    WideMemo,      // "bin.hex" WideText
    Int16,
    UInt16,
    Int32,
    Int64,
    AutoInc,       // "i4" Autoinc: assigned on append from the counter
    Boolean,
    Float,
    DateTime,
    Date,
    Time,
};

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int width = 0; // strings only
};

class DataPacketTable
{
public:
    // Biggest file a load accepts.
    static constexpr qint64 MaxFileSize = 256 * 1024 * 1024;

    void setFields(const QList<FieldDef> &fields); // drops all rows, counter back to 1
    const QList<FieldDef> &fields() const { return m_fields; }
    int fieldIndex(const QString &name) const; // without regard to case; -1 when the table lacks it
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }

    int rowCount() const { return int(m_rows.size()); }
    // A cell; an invalid QVariant for an empty cell or a field the table lacks.
    QVariant value(int row, const QString &field) const;
    QVariant value(int row, int field) const;
    QString text(int row, const QString &field) const;
    QString text(int row, int field) const; // without the copy of the cell a value() makes
    qint64 integer(int row, const QString &field) const;
    bool boolean(int row, const QString &field) const;
    QDateTime dateTime(int row, const QString &field) const; // invalid when empty
    // Sets a cell (converted to the field's type; an invalid or empty value clears it). False when the
    // table lacks the field or the row does not exist.
    bool setValue(int row, const QString &field, const QVariant &value);
    // Appends an empty row, fills an auto-increment field from the counter; returns its index.
    int appendRow();
    void removeRow(int row);
    void clearRows();
    // Finds the first row whose field equals the value (texts exactly, numbers by value); -1 when none.
    int findRow(const QString &field, const QVariant &value) const;

    qint64 autoIncValue() const { return m_autoInc; }
    void setAutoIncValue(qint64 next) { m_autoInc = next; }

    // True after any change since the last load, save or markClean.
    bool isDirty() const { return m_dirty; }
    void markClean() { m_dirty = false; }

    // Loads a packet; on failure the table is left as it was and error says why.
    bool loadFromFile(const QString &path, QString *error = nullptr);
    bool loadFromBytes(const QByteArray &bytes, QString *error = nullptr);
    // Writes the packet as UTF-8, replacing the file only once the new one is complete.
    bool saveToFile(const QString &path, QString *error = nullptr);
    QByteArray toXml() const;

private:
    QVariant convert(const FieldDef &field, const QVariant &value) const;

    QList<FieldDef> m_fields;
    QList<QList<QVariant>> m_rows;
    qint64 m_autoInc = 1;
    bool m_dirty = false;
};

// Copies names[n-1] over names[n] for n from the last down to 1, skipping sources that do not exist
// (the numbered older copies of a file: names[0] the file, names[1] the newest copy). Each copy is
// written whole before it replaces its target. False with the reason when a copy fails.
bool RotateFileCopies(const QStringList &names, QString *error = nullptr);

// Writes bytes to a file through an atomic replace. False with the reason when it fails.
bool WriteFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Moves a file that failed to load out of the way under a new name beside it ("<name>.defekt", numbered
// when taken) and returns that name; empty when it could not be moved.
QString KeepDamagedFile(const QString &path);

} // namespace Platform
