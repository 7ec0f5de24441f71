// The users file is a record file: for each record its length, its field count n and fields 1 to n-1
// as length and 8-bit bytes (all integers 32-bit little-endian). Only reading is needed here; the
// user dialogs write it through the record-file store.
#include "core/UnitMainIni.h"

#include "platform/CodePage.h"

#include <QFile>
#include <QtEndian>

QList<QStringList> ReadUsersFileRecords(const QString &path)
{
    QList<QStringList> records;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return records;
    const QByteArray data = file.readAll();
    qsizetype at = 0;
    auto readInt = [&](qint32 *value) {
        if (at + 4 > data.size())
            return false;
        *value = qFromLittleEndian<qint32>(data.constData() + at);
        at += 4;
        return true;
    };
    while (at < data.size()) {
        qint32 length = 0;
        qint32 count = 0;
        if (!readInt(&length) || !readInt(&count) || count < 1)
            break;
        QStringList record;
        record.append(QString::number(count));
        for (qint32 i = 1; i < count; ++i) {
            qint32 size = 0;
            if (!readInt(&size) || size < 0 || at + size > data.size()) {
                // A file that ends inside a record: the missing fields stay empty.
                at = data.size();
                while (record.size() < count)
                    record.append(QString());
                break;
            }
            record.append(Platform::fromAnsi(data.constData() + at, size));
            at += size;
        }
        records.append(record);
    }
    return records;
}
