/*
 * Appends event lines with a monotonic time stamp to the file named by an environment variable,
 * and does nothing when there is none.
 */
#include "shell/main/TimingLog.h"

#include <QFile>

#include <ctime>

namespace TimingLog {
namespace {

QFile *logFile()
{
    // The static is initialised on the first call, so the variable is read once and a failed open
    // leaves the log off until the program ends.
    static QFile *file = [] {
        const QString path = qEnvironmentVariable("TOLVAR_TIMING_LOG");
        if (path.isEmpty())
            return static_cast<QFile *>(nullptr);
        auto *f = new QFile(path);
        if (!f->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            delete f;
            return static_cast<QFile *>(nullptr);
        }
        return f;
    }();
    return file;
}

qint64 nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace

bool enabled()
{
    return logFile() != nullptr;
}

void mark(const char *event, const QString &detail)
{
    QFile *f = logFile();
    if (!f)
        return;
    QByteArray line = QByteArray(event) + ' ' + QByteArray::number(nowNs());
    if (!detail.isEmpty())
        line += ' ' + detail.toUtf8();
    f->write(line + '\n');
}

} // namespace TimingLog
