#include "shell/preview/web/InterimHandOver.h"

#include "platform/web/WebView.h"
#include "shell/base/TimingLog.h"
#include "shell/preview/InterimPreview.h"
#include "shell/preview/web/PreviewPane.h"

#include <QEvent>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>

#include <memory>

namespace {

// The engine composes its first frame of a page shortly after reporting the load: the interim view
// stays that long, so that no empty page shows in between.
constexpr int kFirstFrameMs = 60;
// A view that never reports a load does not keep the interim view for good; one still at its load (the
// engine's first pages take long on a busy machine) keeps it a while longer, up to 8 x 8 s.
constexpr int kFallbackMs = 8000;
constexpr int kFallbackHolds = 7;

// Stamps the timing log at the browser view's first paint after the hand-over.
class EnginePaintStamp : public QObject
{
public:
    explicit EnginePaintStamp(QWidget *renderer) : QObject(renderer) { renderer->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            QTimer::singleShot(0, [] { TimingLog::mark("preview-engine"); });
            deleteLater();
        }
        return false;
    }
};

} // namespace

bool HandOverInterimPreview(TInterimPreview *interim, TPreviewPane *pane)
{
    if (!interim)
        return false;
    if (!pane || !interim->currentItem() || pane->currentItem() != interim->currentItem()) {
        interim->dismiss();
        return false;
    }
    auto waiting = std::make_shared<bool>(false);
    QPointer<TInterimPreview> guarded(interim);
    QPointer<TPreviewPane> guardedPane(pane);
    interim->beginHandOver(kFallbackMs, [guardedPane] {
        auto *view = guardedPane ? qobject_cast<Platform::WebView *>(guardedPane->pctext->currentWidget()) : nullptr;
        return view && view->isLoading();
    }, kFallbackHolds);
    // The visible view has the interim view's message, loaded.
    auto caughtUp = [guarded, guardedPane](Platform::WebView *view) {
        return guarded && guardedPane && guardedPane->pctext->currentWidget() == view && !view->isLoading()
               && (!guarded->currentItem() || guardedPane->currentItem() == guarded->currentItem());
    };
    for (Platform::WebView *view : {pane->EWBText, pane->EWBMSHTML}) {
        QObject::connect(view, &Platform::WebView::documentLoaded, interim, [=](bool ok) {
            // An earlier page replaced by the message's reports a failed load: not the message's.
            if (*waiting || !ok || !caughtUp(view))
                return;
            *waiting = true;
            QTimer::singleShot(kFirstFrameMs, interim, [=] {
                *waiting = false;
                if (!caughtUp(view)) // the user went on meanwhile: the next load decides
                    return;
                QWidget *renderer = view->focusProxy() ? view->focusProxy() : view;
                if (TimingLog::enabled())
                    new EnginePaintStamp(renderer);
                guarded->dismiss();
                renderer->update();
            });
        });
    }
    return true;
}
