#pragma once
// The address book's file as another reader sees it: Python's ElementTree, each row as "GROUP|FN", sorted.
#include "contacts/AddrDataBase.h"
#include "support/TestTime.h"

#include <QProcess>
#include <QStringList>

inline QStringList BookGroupAndNameRows()
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys, xml.etree.ElementTree as E\n"
                             "for r in E.parse(sys.argv[1]).getroot().iter('ROW'):\n"
                             "    print(r.get('GROUP', '') + '|' + r.get('FN', ''))\n"),
              GetContactsFile()});
    finishProcess(py, {}, 30000);
    QStringList rows = QString::fromUtf8(py.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    rows.sort();
    return rows;
}
