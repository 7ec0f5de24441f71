#pragma once
// An off-by-default timing log for measuring the running program as a user feels it. With
// TOLVAR_TIMING_LOG=<file> set, the program writes "<event> <monotonic ns> [detail]" lines there: when the
// message list first paints with rows ("list-painted"), when a message shown in the preview has painted
// after its load ("preview-painted"). With it, commands read line by line from standard input drive the
// window the way keys would: "walk <n> [pause ms]" (arrow down n times, each after the last preview
// painted), "folder <path>" (select a folder by its names, separated by "/"), "rows", "grab <png>",
// "bare <file>" (a plain browser view over the preview loads the file: "bare-start", "bare-painted"),
// "dialog" (the open modal dialog's name and texts, or "none"), "click <button name>", "close" (the window's
// close button), "quit" (the menu's "Beenden"). Off, nothing of this exists.
#include <QString>

#include <functional>

class QWidget;
class TfmBrisel;

namespace TimingProbe {

// True when the log is switched on.
bool enabled();
// Writes one line with the current monotonic time.
void mark(const char *event, const QString &detail = {});
// Watches the list and reads commands; call before the window is shown.
void install(TfmBrisel *window);
// What the preview reports (see TimingPreview.h): a message is being shown; its view has loaded it and
// paints into renderer (serial names the message in the log).
void previewMessageShown();
void previewMessageLoaded(QWidget *renderer, std::function<QString()> serial);
// The command "bare <file>": a plain browser view over the preview loads the file, the yardstick for
// showing the same content as a message (the browser side registers it; an empty file puts it out of sight).
void setBareView(std::function<void(const QString &file)> load);

} // namespace TimingProbe
