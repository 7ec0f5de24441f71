// The users file is a record file of the record-file store; here it is only read.
#include "core/UnitMainIni.h"

#include "core/unitdynRecords.h"

QList<QStringList> ReadUsersFileRecords(const QString &path)
{
    QList<QStringList> records;
    TdyRecords store(path);
    if (!store.LoadFromFile() && store.Records.isEmpty())
        return records;
    for (int r = 0; r < store.Records.size(); ++r) {
        QStringList fields;
        for (int f = 0; f < store.Records.at(r).size(); ++f)
            fields.append(store.fieldText(r, f));
        records.append(fields);
    }
    return records;
}
