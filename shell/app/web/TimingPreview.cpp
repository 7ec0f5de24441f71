/*
 * Feeds the timing log with what the preview does, and offers a bare browser view to compare it
 * with. The pane's messageShown goes straight to the log; when the visible view has loaded, the
 * log gets the widget to watch and a function that reads the message's serial. A file passed to
 * the bare view's hook is loaded over the preview's place and stamped at its start and at its
 * first paint after loading. With the log off nothing is connected.
 */
#include "shell/app/web/TimingPreview.h"

#include "core/unitGlobal.h"
#include "platform/web/WebView.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/app/TimingProbe.h"
#include "shell/preview/web/PreviewPane.h"

#include <QEvent>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

namespace TimingProbe {
namespace {

// A plain browser view of the engine's defaults over the preview's place, loading a document file as any
// browser would: the yardstick for showing the same content as a message.
class BareView : public QObject
{
public:
    BareView(TfmBrisel *window, TPreviewPane *pane) : QObject(pane), m_window(window), m_pane(pane) {}

    void load(const QString &file)
    {
        // An empty name only puts the view behind the others; it is kept for the next load.
        if (file.isEmpty()) {
            if (m_view)
                m_view->lower();
            return;
        }
        if (!m_view) {
            m_view = new QWebEngineView(m_window);
            // The end of a load only arms the wait. The update asks for a fresh paint, since the
            // page may already be drawn and no other paint need follow. The focus proxy can differ
            // from one load to the next, so the filter is put on again each time.
            connect(m_view, &QWebEngineView::loadFinished, this, [this](bool) {
                m_waitPaint = true;
                if (QWidget *r = m_view->focusProxy()) {
                    r->removeEventFilter(this);
                    r->installEventFilter(this);
                    r->update();
                }
            });
        }
        QWidget *place = m_pane->pctext;
        // The view is a child of the window, so the place's corner is converted to window
        // coordinates, anew at each load because the pane can have moved or changed size.
        m_view->setGeometry(QRect(place->mapTo(m_window, QPoint(0, 0)), place->size()));
        m_view->show();
        m_view->raise();
        m_waitPaint = false;
        mark("bare-start");
        m_view->load(QUrl::fromLocalFile(file));
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Clearing the flag lets one paint count for each load. The filter runs before the widget
        // has painted, so the stamp waits for the next turn of the event loop.
        if (event->type() == QEvent::Paint && m_waitPaint && m_view && watched == m_view->focusProxy()) {
            m_waitPaint = false;
            QTimer::singleShot(0, this, [] { mark("bare-painted"); });
        }
        return false;
    }

private:
    TfmBrisel *m_window;
    TPreviewPane *m_pane;
    QPointer<QWebEngineView> m_view;
    bool m_waitPaint = false;
};

} // namespace

void attachPreview(TfmBrisel *window, TPreviewPane *pane)
{
    if (!enabled() || !pane)
        return;
    QObject::connect(pane, &TPreviewPane::messageShown, pane, [] { previewMessageShown(); });
    for (Platform::WebView *view : {pane->EWBText, pane->EWBMSHTML}) {
        QObject::connect(view, &Platform::WebView::documentLoaded, pane, [pane, view](bool ok) {
            mark(view == pane->EWBText ? "step-loaded-text" : "step-loaded-html", ok ? QString() : QStringLiteral("failed"));
            // An earlier page replaced by the message's reports a failed load: not the message's.
            if (!ok || pane->pctext->currentWidget() != view)
                return;
            // The serial is read when the log calls the function, not now; a pane gone by then, or
            // one without a message, gives an empty text.
            QPointer<TPreviewPane> guarded(pane);
            previewMessageLoaded(view->focusProxy() ? view->focusProxy() : view, [guarded] {
                return guarded && guarded->currentItem() ? QString::number(guarded->currentItem()->Serial) : QString();
            });
        });
    }
    if (window) {
        auto *bare = new BareView(window, pane);
        // The bare view belongs to the pane and goes with it, while the hook may stay set.
        QPointer<BareView> guarded(bare);
        setBareView([guarded](const QString &file) {
            if (guarded)
                guarded->load(file);
        });
    }
}

} // namespace TimingProbe
