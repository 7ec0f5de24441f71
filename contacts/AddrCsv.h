#pragma once
// Contacts as separated text: the reader and writer behind the import wizard and the export dialog.
// Fields are quoted as RFC 4180 says both ways (separators, quotes and line breaks inside a field), the
// export writes one caption for every column in the order the import expects, and an import that finds
// such a header line takes its column order from it and does not import it as a contact.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TAddrDataBase;

// One row of the import field map: the caption the wizard shows, the column it fills, whether it is
// checked and the value of the preview line.
struct ImportMapRow {
    QString caption;
    bool checked = true;
    QString value;
};

// The 28 captions and their columns, in the default column order of an import file.
const QList<std::pair<QString, QString>> &ImportFieldMap();
// The column of a caption (the first map row with it; the export's "Strasse" spelling too); empty when none.
QString ImportFieldOfCaption(const QString &caption);

// Splits separated text into records of fields (RFC 4180: a quoted field may hold the separator,
// doubled quotes and line breaks). Empty lines give no record.
QList<QStringList> ParseSeparatedText(const QString &text, QChar separator);
QString JoinSeparatedLine(const QStringList &fields, QChar separator);
// Tab when the first line holds a tab, else "," when it holds a comma, else ";".
QChar DetectSeparator(const QString &text);
// Text of a file: a byte-order mark or valid UTF-8 selects UTF-8, else the system code page.
QString DecodeTextFile(const QByteArray &bytes);

class ContactCsvImport
{
public:
    static constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

    // Reads the text; false with the reason when it cannot be read.
    bool load(const QString &path, QString *error = nullptr);
    void loadText(const QString &text);

    QChar separator = u',';
    QList<QStringList> records; // without the header line
    bool hadHeader = false;
    QList<ImportMapRow> map;    // the rows the wizard shows
    int previewLine = 0;
    bool firstMovePending = true;

    // Puts the values of a record into the map rows (adding unchecked rows without caption for extra
    // values); moving to a later line the first time checks exactly the rows with a value.
    void showPreview(int line);
    // Exchanges the caption and check mark of a row with its neighbour (the values stay).
    void moveRow(int row, int delta);
    // Appends one contact per record that sets a field, in the group; one rotating save of the book
    // first. Returns the number of contacts written, -1 when the book could not be opened.
    int importInto(TAddrDataBase *db, const QString &group, const std::function<void(int)> &progress = {});
};

struct ContactCsvExportOptions {
    QChar separator = u',';
    QString group;          // empty or "(Alle)": all groups
    bool onlyAddress = false;
};

// The export header: one caption per column.
QStringList ContactCsvHeader(bool onlyAddress);
// Writes the contacts as UTF-8 text with a byte-order mark and CR LF line ends, replacing the file
// atomically; the number of rows written, -1 on failure (error says why).
int ExportContactsCsv(TAddrDataBase *db, const QString &path, const ContactCsvExportOptions &options,
                      QString *error = nullptr, const std::function<void(int)> &progress = {});
