#pragma once
// The timing log's view of the preview (see TimingProbe.h): which message was shown and when its visible
// browser view has loaded it.
class TfmBrisel;
class TPreviewPane;

namespace TimingProbe {

// Watches the preview once it exists; nothing when the log is off.
void attachPreview(TfmBrisel *window, TPreviewPane *pane);

} // namespace TimingProbe
