#pragma once
// The window's side of the panes: what the folder tree, the message list and the previews get of the
// main window, filled in here so that the panes know nothing of the window, its rooms or the frame.
#include "shell/list/MailListPane.h"
#include "shell/preview/PreviewHost.h"
#include "shell/tree/FolderTreePane.h"

class TInterimPreview;
class TfmBrisel;

TFolderTreeHost FolderTreeHostOf(TfmBrisel *window);
TMailListHost MailListHostOf(TfmBrisel *window);
TPreviewHost PreviewHostOf(TfmBrisel *window);

// Puts the interim view over the window's preview panel and shows the selected message in it (once;
// null when the browser preview is already there or the window has no preview panel).
TInterimPreview *InstallInterimPreview(TfmBrisel *window);
// The window's interim view while it exists.
TInterimPreview *InterimPreviewOf(TfmBrisel *window);
