#pragma once
// The hand-over from the interim view (InterimPreview.h) to the browser preview once the browser parts
// are installed.
class TPreviewPane;
class TfmBrisel;

// The interim view stops following the list and goes once the pane's visible view has loaded a page and
// had a moment to paint it. True when the interim view was showing a message then (the pane shows the
// same one); false when there was none to hand over (the interim view, if any, is gone at once).
bool HandOverInterimPreview(TfmBrisel *window, TPreviewPane *pane);
