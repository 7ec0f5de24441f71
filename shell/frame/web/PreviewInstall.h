#pragma once
// The browser preview put into the main window: built into the preview panel, given to the IMAP side
// and the attachments' cloud actions, following the list's selection; and the interim view's hand-over.
class TPreviewPane;
class TfmBrisel;

// Builds the preview into the main window's preview panel, hands the window its entry and follows the
// message list's selection.
TPreviewPane *InstallPreviewPane(TfmBrisel *window);
// The window's interim view hands over to the pane (shell/preview/web/InterimHandOver.h).
bool HandOverInterimPreview(TfmBrisel *window, TPreviewPane *pane);
