#pragma once
// The files inside a TNEF container ("winmail.dat"), read with libytnef.
#include <QByteArray>
#include <QList>
#include <QString>

struct TTnefFile {
    QString Name; // as the container gives it (long name when present)
    QByteArray Data;
};

// True for "winmail.dat" and "att<number>.dat", in any case.
bool IsTnefFileName(const QString &name);
// The contained files; empty when the data are no TNEF stream.
QList<TTnefFile> ReadTnefFiles(const QByteArray &data);
