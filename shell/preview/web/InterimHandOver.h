#pragma once
// The hand-over from the interim view (InterimPreview.h) to the browser preview once the browser parts
// are installed.
class TInterimPreview;
class TPreviewPane;

// The interim view goes once the pane's visible view has loaded the message the interim view shows (or
// any page, when it shows none) and had a moment to paint it. True when the interim view was showing the
// pane's message at the call; false when there was none to hand over (the interim view is gone at once).
bool HandOverInterimPreview(TInterimPreview *interim, TPreviewPane *pane);
