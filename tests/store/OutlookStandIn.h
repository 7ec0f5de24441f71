#pragma once
// A stand-in for the Outlook reader process (data/standin_outlook_reader.py), handed to Outlook::Reader
// through Limits.program, and a file whose header the reader takes: a test sets what the reader process
// sends, as a damaged or crafted file could make the real one send it.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtEndian>

namespace OutlookStandIn {

// The program for one case of the stand-in, written into folder.
inline QString program(const QString &folder, const char *name)
{
    const QString path = QDir(folder).filePath(QStringLiteral("standin-%1.sh").arg(QLatin1String(name)));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write("#!/bin/sh\nexec /usr/bin/python3 '" TOLVAR_TEST_DATA "/standin_outlook_reader.py' " + QByteArray(name) + " \"$@\"\n");
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// A Unicode data file of 1 KB with a sound header and nothing behind it.
inline QString dataFile(const QString &folder)
{
    QByteArray bytes(0x400, '\0');
    bytes.replace(0, 4, "!BDN");
    bytes.replace(8, 2, "SM");
    qToLittleEndian<quint16>(23, bytes.data() + 10);
    qToLittleEndian<quint64>(quint64(bytes.size()), bytes.data() + 0xB8);
    const QString path = QDir(folder).filePath(QStringLiteral("standin.pst"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

} // namespace OutlookStandIn
