/*
 * Appends time-stamped event lines to the file named by TOLVAR_TIMING_LOG and passes the preview's
 * reports on to the hooks set for them. Without that variable no line is written.
 */
#include "shell/base/TimingLog.h"

#include <QFile>

#include <ctime>

namespace TimingLog {
namespace {

QFile *logFile()
{
    // Decided once, at the first call: an unset variable or a file that cannot be opened leaves
    // the log off for the whole run. Unbuffered, so lines already written survive a crash.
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

std::function<void()> g_shown;
std::function<void(QWidget *, std::function<QString()>)> g_loaded;

qint64 nowNs()
{
    timespec ts{};
    // The monotonic clock does not jump when the system time is set, so differences between lines
    // hold.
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
    // A line reads "shown 2000000005", followed by the detail if there is one.
    QByteArray line = QByteArray(event) + ' ' + QByteArray::number(nowNs());
    if (!detail.isEmpty())
        line += ' ' + detail.toUtf8();
    f->write(line + '\n');
}

void previewMessageShown()
{
    if (g_shown)
        g_shown();
}

void previewMessageLoaded(QWidget *renderer, std::function<QString()> serial)
{
    if (g_loaded)
        g_loaded(renderer, std::move(serial));
}

void setPreviewHooks(std::function<void()> shown, std::function<void(QWidget *, std::function<QString()>)> loaded)
{
    g_shown = std::move(shown);
    g_loaded = std::move(loaded);
}

} // namespace TimingLog
