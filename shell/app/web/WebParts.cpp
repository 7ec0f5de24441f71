// The entry of the browser module (libtolvar_web.so): the program loads it after the list's first paint
// and wires everything that needs the browser engine into the window here.
#include "platform/LateParts.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/app/TimingProbe.h"
#include "shell/actions/web/EditorOpeners.h"
#include "shell/pages/web/MessagePages.h"
#include "shell/actions/web/OutputActions.h"
#include "shell/actions/web/ViewerCommands.h"
#include "shell/app/web/TimingPreview.h"
#include "shell/preview/web/InterimHandOver.h"
#include "shell/preview/web/PreviewPane.h"
#include "shell/frame/web/PreviewInstall.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QTimer>

// Qt's own (exported from Qt GUI): the context every browser view shares.
void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

constexpr int kOutputActionsDelayMs = 1500;

// What a program linked with the engine gets before its application object exists: a shared OpenGL
// context made once, on the GUI thread, before the engine's first object.
void ensureShareContext()
{
    if (QOpenGLContext::globalShareContext())
        return;
    auto *context = new QOpenGLContext(qApp);
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace

extern "C" __attribute__((visibility("default"))) void TolvarInstallWebParts(TfmBrisel *w)
{
    ensureShareContext();
    TimingProbe::mark("engine-start");
    InstallEditorOpeners(w);
    TPreviewPane *pane = InstallPreviewPane(w);
    TimingProbe::attachPreview(w, pane);
    // A message selected before the pane existed is being shown now: the log waits for its paint, unless
    // the interim view has shown it already (its hand-over is stamped on its own).
    const bool handedOver = HandOverInterimPreview(w, pane);
    if (pane && pane->currentItem() && !handedOver)
        TimingProbe::previewMessageShown();
    TimingProbe::mark("engine-started");
    ConnectEditorOpenersToPreview(w);
    InstallMessagePages(w);
    InstallViewerCommands(w);
    // Printing, the raw text and reading aloud a moment later: the system's speech engine starts its
    // service process while it is made, and the first message shown should not wait for that.
    // The speech engine comes with the late parts' module: loaded on a thread, not on the GUI thread.
    QTimer::singleShot(kOutputActionsDelayMs, w, [w] { LateParts::loadInBackground(w, [w] { InstallOutputActions(w); }); });
}
