#pragma once
// A small table of records kept whole in one binary file (users file, text blocks, rules, the older
// accounts files). Every record is a list of 8-bit fields: field 0 is the field count as decimal
// text, field 1 the key, the rest values. An optional password enciphers the fields and guards the
// file with a 32-byte check block.
//
// File layout, integers 32-bit little-endian: [check block when enciphered], then per live record
// its length in bytes (from the length field to its last byte), the field count n, and fields 1 to
// n-1 each as length + bytes. No header, no version; an empty file holds no records.
#include <QByteArray>
#include <QList>
#include <QString>

using TdyRecord = QList<QByteArray>;

class TdyRecords
{
public:
    // Remembers the name and creates the file empty when it does not exist.
    explicit TdyRecords(const QString &fileName);
    ~TdyRecords();
    TdyRecords(const TdyRecords &) = delete;
    TdyRecords &operator=(const TdyRecords &) = delete;

    // Reads the whole file into Records. False when the file could not be opened, the password did
    // not match (Encrypted is then cleared) or the file is damaged; records read before the damage stay.
    bool LoadFromFile();
    // Writes the file anew from Records; the old file is replaced only once the new one is complete.
    bool SaveToFile();

    void NewRecord();
    void ClearFields();
    void AddField(const QByteArray &value);
    void AddField(const QString &value); // in the 8-bit code page
    void PostRecord();
    bool StoreRecord(int index);
    bool ReadRecord(int index);
    int FindRecord(const QByteArray &text);
    int FindRecord(const QString &text);
    bool DeleteRecord(int index);

    // Field of a record, empty when there is none.
    QByteArray field(int record, int field) const;
    QString fieldText(int record, int field) const; // from the 8-bit code page

    int FieldCount = 1;
    QString FileName;
    int RecordCount = 0;
    bool Encrypted = false;
    QByteArray Password;
    int CurrentIndex = -1;
    QByteArray CurrentKey;
    TdyRecord FieldBuffer;
    QList<TdyRecord> Records;

    // The text of the message box shown when a file cannot be opened or created.
    static QString openErrorText(const QString &fileName);

private:
    static void reportOpenError(const QString &fileName);
};
