/*
 * Reports to the timing probe when the preview shows a message and when the view in front has
 * loaded its document. The load is reported with the widget that does the drawing and a callback
 * naming the message.
 */
#include "shell/main/web/TimingPreview.h"

#include "core/unitGlobal.h"
#include "platform/web/WebView.h"
#include "shell/main/TimingProbe.h"
#include "shell/preview/web/PreviewPane.h"

#include <QPointer>
#include <QTabWidget>

namespace TimingProbe {

void attachPreview(TfmBrisel *, TPreviewPane *pane)
{
    if (!enabled() || !pane)
        return;
    QObject::connect(pane, &TPreviewPane::messageShown, pane, [] { previewMessageShown(); });
    for (Platform::WebView *view : {pane->EWBText, pane->EWBMSHTML}) {
        QObject::connect(view, &Platform::WebView::documentLoaded, pane, [pane, view](bool ok) {
            // An earlier page replaced by the message's reports a failed load: not the message's.
            if (!ok || pane->pctext->currentWidget() != view)
                return;
            // The callback may outlive the pane, so it holds a guarded pointer and gives an empty
            // text once the pane is gone.
            QPointer<TPreviewPane> guarded(pane);
            previewMessageLoaded(view->focusProxy() ? view->focusProxy() : view, [guarded] {
                return guarded && guarded->currentItem() ? QString::number(guarded->currentItem()->Serial) : QString();
            });
        });
    }
}

} // namespace TimingProbe
