/*
 * Keeps a table of byte-string records in memory and moves it to and from one binary file as a
 * whole. LoadFromFile parses the file into Records, and SaveToFile writes them all back; adding or
 * changing a record stays in memory until that save, while DeleteRecord saves by itself. A record
 * is built with NewRecord, one AddField per value and then PostRecord, or changed with ReadRecord
 * and StoreRecord. Both ways share one working record (FieldBuffer, FieldCount and CurrentKey), so
 * finish one edit before starting the next.
 */
#include "core/unitdynRecords.h"

#include <cstring>

#include "core/BlowfishCipher.h"
#include "core/ServiceHook.h"
#include "platform/CodePage.h"
#include "platform/SaveFile.h"
#include "platform/PrivateFiles.h"

#include <QFile>
#include <QtEndian>

namespace {

constexpr int kCheckBlockSize = 32;

// Sequential reader over the file's bytes; every count it hands out is bounded by what is left.
class ByteReader
{
public:
    // Keeps a reference to the data, not a copy, so the byte array must outlive the reader.
    explicit ByteReader(const QByteArray &data, qsizetype start = 0) : m_data(data), m_pos(start) {}
    qsizetype remaining() const { return m_data.size() - m_pos; }
    bool atEnd() const { return remaining() <= 0; }
    bool readInt(qint32 *value)
    {
        if (remaining() < 4)
            return false;
        qint32 raw;
        std::memcpy(&raw, m_data.constData() + m_pos, sizeof raw); // no pointer cast: GCC's bounds check misreads it
        *value = qFromLittleEndian(raw);
        m_pos += 4;
        return true;
    }
    bool readBytes(qsizetype size, QByteArray *out)
    {
        // Lengths come from the file and may be negative or too large; a refused read leaves the
        // position and the output unchanged.
        if (size < 0 || size > remaining())
            return false;
        *out = m_data.mid(m_pos, size);
        m_pos += size;
        return true;
    }

private:
    const QByteArray &m_data;
    qsizetype m_pos;
};

void appendInt(QByteArray &out, qint32 value)
{
    char buf[4];
    qToLittleEndian<qint32>(value, buf);
    out.append(buf, 4);
}

int recordFieldCount(const TdyRecord &record)
{
    // Text that is not a number gives 0, which SaveToFile treats as a record to leave out.
    return record.isEmpty() ? 0 : record.at(0).toInt();
}

} // namespace

TdyRecords::TdyRecords(const QString &fileName) : FileName(fileName)
{
    FieldBuffer.append(QByteArray("0"));
    if (!QFile::exists(fileName)) {
        QFile file(fileName);
        if (!Platform::openPrivateFile(file, QIODevice::WriteOnly))
            reportOpenError(fileName);
    }
}

TdyRecords::~TdyRecords()
{
    // The password is a secret: do not leave it in freed memory.
    Password.fill('\0');
}

QString TdyRecords::openErrorText(const QString &fileName)
{
    return fileName + QStringLiteral(" Error: this file cannot open.");
}

void TdyRecords::reportOpenError(const QString &fileName)
{
    Services().messageBox(openErrorText(fileName), MsgDlgType::Error, mbOK);
}

bool TdyRecords::LoadFromFile()
{
    Records.clear();
    RecordCount = 0;

    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        reportOpenError(FileName);
        return false;
    }
    const QByteArray data = file.readAll();
    file.close();

    qsizetype start = 0;
    if (Encrypted) {
        if (data.size() < kCheckBlockSize
            || data.left(kCheckBlockSize) != BlowfishCipher::checkBlock(Password)) {
            // Records is already empty here. A caller that tries another password must set
            // Encrypted again as well, or the next load would parse the enciphered bytes as plain
            // records.
            Encrypted = false;
            return false;
        }
        start = kCheckBlockSize;
    }

    BlowfishCipher cipher;
    if (Encrypted)
        cipher.initFromPassword(Password);

    ByteReader in(data, start);
    bool whole = true;
    while (!in.atEnd()) {
        qint32 recordLength = 0;
        qint32 n = 0;
        if (!in.readInt(&recordLength) || !in.readInt(&n) || n < 1) {
            whole = false;
            break;
        }
        // Every field after field 0 needs at least its 4-byte length: a larger count is damage,
        // not a reason to allocate.
        if (qsizetype(n - 1) > in.remaining() / 4) {
            whole = false;
            break;
        }
        TdyRecord record;
        record.reserve(n);
        record.append(QByteArray::number(n));
        bool complete = true;
        for (qint32 i = 1; i < n; ++i) {
            qint32 length = 0;
            QByteArray value;
            // After the first failed read, complete stops further reading, so the remaining fields
            // are added empty and the record still has the n entries its field 0 promises.
            if (complete && !(in.readInt(&length) && in.readBytes(length, &value))) {
                complete = false; // the missing fields stay empty
                value.clear();
            }
            record.append(value);
        }
        if (Encrypted) {
            // The cipher restarts for each record and then runs through its fields in order,
            // matching SaveToFile; a different order or reset point would make the fields
            // unreadable.
            cipher.reset();
            for (qint32 i = 1; i < n; ++i)
                cipher.decryptCbc(record[i]);
        }
        Records.append(record);
        if (!complete) {
            whole = false;
            break;
        }
    }
    RecordCount = int(Records.size());
    return whole;
}

bool TdyRecords::SaveToFile()
{
    QByteArray out;
    if (Encrypted)
        out.append(BlowfishCipher::checkBlock(Password));

    BlowfishCipher cipher;
    if (Encrypted)
        cipher.initFromPassword(Password);

    for (const TdyRecord &record : std::as_const(Records)) {
        const int n = recordFieldCount(record);
        // This is how a deleted record, whose field 0 is "0", drops out of the file.
        if (n <= 0)
            continue;
        const qsizetype recordStart = out.size();
        appendInt(out, 0); // the record length, filled in below
        appendInt(out, n);
        if (Encrypted)
            cipher.reset();
        for (int i = 1; i < n; ++i) {
            // Enciphered into a copy: Records keep their plain text, so saving twice is harmless.
            QByteArray value = i < record.size() ? record.at(i) : QByteArray();
            if (Encrypted)
                cipher.encryptCbc(value);
            appendInt(out, qint32(value.size()));
            out.append(value);
        }
        // The offset is kept rather than a pointer because appending may move the buffer. A record
        // with key "1" and value "abc" has n = 3 and length 4 + 4 + (4 + 1) + (4 + 3) = 20.
        qToLittleEndian<qint32>(qint32(out.size() - recordStart), out.data() + recordStart);
    }

    if (!Platform::saveFileAtomically(FileName, out)) {
        reportOpenError(FileName);
        return false;
    }
    return true;
}

void TdyRecords::NewRecord()
{
    // The placeholder takes its place in Records at once, and PostRecord later overwrites it. To
    // give the record its own key, set CurrentKey after this call, since it is cleared here.
    Records.append(TdyRecord{QByteArray("1")});
    RecordCount = int(Records.size());
    ClearFields();
    CurrentKey.clear();
}

void TdyRecords::ClearFields()
{
    FieldBuffer.clear();
    FieldBuffer.append(QByteArray("0"));
    FieldCount = 1;
}

void TdyRecords::AddField(const QByteArray &value)
{
    // The first value also puts the key in place, "1" if none was set. After NewRecord, adding
    // "abc" gives the buffer "0", "1", "abc" and FieldCount 3.
    if (FieldCount <= 1) {
        if (CurrentKey.isEmpty())
            CurrentKey = "1";
        FieldBuffer.resize(1);
        FieldBuffer.append(CurrentKey);
        FieldCount = 2;
    }
    FieldBuffer.append(value);
    FieldCount = int(FieldBuffer.size());
}

void TdyRecords::AddField(const QString &value)
{
    AddField(Platform::toAnsi(value));
}

void TdyRecords::PostRecord()
{
    if (Records.isEmpty())
        return;
    // Writes to the last record, whichever that is, so without a preceding NewRecord it replaces
    // an existing one.
    StoreRecord(int(Records.size()) - 1);
}

bool TdyRecords::StoreRecord(int index)
{
    if (index < 0 || index >= Records.size())
        return false;
    TdyRecord record;
    record.reserve(FieldCount);
    // Field 0 comes from FieldCount and the key from CurrentKey, not from the buffer's first two
    // entries; changing CurrentKey after ReadRecord therefore renames the record.
    record.append(QByteArray::number(FieldCount));
    if (FieldCount > 1)
        record.append(CurrentKey);
    for (int i = 2; i < FieldCount; ++i)
        record.append(i < FieldBuffer.size() ? FieldBuffer.at(i) : QByteArray());
    Records[index] = record;
    return true;
}

bool TdyRecords::ReadRecord(int index)
{
    if (index < 0 || index >= Records.size())
        return false;
    const TdyRecord &record = Records.at(index);
    // A count of 0 is raised to 1, because the buffer always holds at least field 0.
    FieldCount = qMax(1, recordFieldCount(record));
    FieldBuffer.clear();
    FieldBuffer.append(QByteArray::number(FieldCount));
    CurrentKey = record.value(1);
    if (FieldCount > 1)
        FieldBuffer.append(CurrentKey);
    for (int i = 2; i < FieldCount; ++i)
        FieldBuffer.append(record.value(i));
    return true;
}

int TdyRecords::FindRecord(const QByteArray &text)
{
    // The first record with an equal key wins. A hit sets CurrentKey but does not fill the buffer;
    // call ReadRecord with the returned index for that. A miss leaves CurrentKey as it was.
    for (int i = 0; i < Records.size(); ++i) {
        const TdyRecord &record = Records.at(i);
        if (record.size() > 1 && record.at(1) == text) {
            CurrentKey = record.at(1);
            return i;
        }
    }
    return -1;
}

int TdyRecords::FindRecord(const QString &text)
{
    return FindRecord(Platform::toAnsi(text));
}

bool TdyRecords::DeleteRecord(int index)
{
    if (index < 0 || index >= Records.size())
        return false;
    ClearFields();
    // Marked rather than removed, so that the save skips it and the reload closes the gap.
    // Afterwards every later record has moved down by one: deleting index 2 turns index 3 into 2.
    // If the save fails, the emptied record stays in the table.
    Records[index] = TdyRecord{QByteArray("0")};
    if (!SaveToFile())
        return false;
    LoadFromFile();
    return true;
}

QByteArray TdyRecords::field(int record, int field) const
{
    if (record < 0 || record >= Records.size())
        return {};
    return Records.at(record).value(field);
}

QString TdyRecords::fieldText(int record, int field) const
{
    return Platform::fromAnsi(this->field(record, field));
}
