#pragma once
// The process's resident memory as the kernel counts it (/proc/self/status), for the tests that show a
// bound on what a peer can make the program hold: the size now, and the peak since the last reset.
#include <QByteArray>
#include <QFile>
#include <QList>

namespace ResidentMemoryDetail {
// A line of /proc/self/status in MB ("VmRSS:", "VmHWM:"), or -1.
inline qint64 statusMb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong() / 1024;
    return -1;
}
} // namespace ResidentMemoryDetail

inline qint64 residentNowMb()
{
    return ResidentMemoryDetail::statusMb("VmRSS:");
}

// The peak resident size in MB since the last reset.
inline qint64 residentPeakMb()
{
    return ResidentMemoryDetail::statusMb("VmHWM:");
}

// Starts counting the peak anew from the current size.
inline bool resetResidentPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}
