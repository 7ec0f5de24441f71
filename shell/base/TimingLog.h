#pragma once
// The off-by-default timing log: with TOLVAR_TIMING_LOG=<file> set, the program appends
// "<event> <monotonic ns> [detail]" lines there, so that a driver outside can time the start and the
// preview as a user feels them. Off, a mark costs one test of a static pointer.
#include <QString>

#include <functional>

class QWidget;

namespace TimingLog {

// True when the log is switched on.
bool enabled();
// Writes one line with the current monotonic time.
void mark(const char *event, const QString &detail = {});

// What a preview reports for the timing probe (shell/app/TimingProbe.h), which sets the hooks when the log
// is on: a message is being shown; its view has loaded it and paints into renderer (serial names the
// message in the log). Without hooks both do nothing.
void previewMessageShown();
void previewMessageLoaded(QWidget *renderer, std::function<QString()> serial);
void setPreviewHooks(std::function<void()> shown, std::function<void(QWidget *, std::function<QString()>)> loaded);

} // namespace TimingLog
