#pragma once
// The off-by-default timing log: with TOLVAR_TIMING_LOG=<file> set, the program appends
// "<event> <monotonic ns> [detail]" lines there, so that a driver outside can time the start and the
// preview as a user feels them. Off, a mark costs one test of a static pointer.
#include <QString>

namespace TimingLog {

// True when the log is switched on.
bool enabled();
// Writes one line with the current monotonic time.
void mark(const char *event, const QString &detail = {});

} // namespace TimingLog
