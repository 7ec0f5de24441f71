#include "shell/app/WebModule.h"

#include "core/Protocol.h"
#include "core/uToolsCompStyle.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/base/TimingLog.h"
#include "shell/preview/InterimPreview.h"
#include "shell/frame/PaneHosts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPointer>
#include <QTimer>

#include <dlfcn.h>
#include <future>
#include <thread>

// Qt's own (exported from Qt GUI): the context every browser view shares.
void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace WebModule {
namespace {

struct Loaded
{
    void *handle = nullptr;
    QString error;
    QOpenGLContext *shareContext = nullptr;
};

std::future<Loaded> g_loading;
bool g_started = false;
bool g_installed = false;
bool g_failed = false;

QtMessageHandler g_previousHandler = nullptr;

// Loaded after the application object, the engine warns that its OpenGL context should have been set up
// before that object: here it is made before the engine's first use, as the engine itself would.
void passMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && text.startsWith(QLatin1String("Qt WebEngine seems to be initialized from a plugin")))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

Loaded load(const QByteArray &path)
{
    Loaded result;
    // All relocations now, on this thread, rather than on the GUI thread at the first call.
    result.handle = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!result.handle) {
        result.error = QString::fromLocal8Bit(::dlerror());
        return result;
    }
    // The context the browser views share, made as a program linked with the engine makes it before its
    // application object, but here: the driver's libraries load with it. It is used on the GUI thread.
    auto *context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (context->create()) {
        context->moveToThread(qApp->thread());
        result.shareContext = context;
    } else {
        delete context; // the module makes one on the GUI thread
    }
    return result;
}

} // namespace

void preload()
{
    if (g_started)
        return;
    g_started = true;
    g_previousHandler = qInstallMessageHandler(passMessage);
    const QByteArray path = QFile::encodeName(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libtolvar_web.so")));
    std::packaged_task<Loaded()> task([path] { return load(path); });
    g_loading = task.get_future();
    std::thread(std::move(task)).detach();
}

bool install(TfmBrisel *window)
{
    if (g_installed)
        return true;
    if (g_failed)
        return false;
    preload();
    const Loaded loaded = g_loading.get();
    TimingLog::mark("web-loaded");
    using Entry = void (*)(TfmBrisel *);
    const auto entry = loaded.handle ? reinterpret_cast<Entry>(::dlsym(loaded.handle, "TolvarInstallWebParts")) : nullptr;
    if (!entry) {
        g_failed = true;
        const QString error = loaded.error.isEmpty() ? QStringLiteral("TolvarInstallWebParts fehlt") : loaded.error;
        WriteLog(LogGeneral, QStringLiteral("Fehler"), QStringLiteral("Browser-Modul: ") + error);
        NkDlg::Msg(QStringLiteral("Die Browser-Komponente konnte nicht geladen werden:\n") + error
                       + QStringLiteral("\n\nNachrichten können nicht angezeigt und keine Mails geschrieben werden."),
                   MsgDlgType::Error, mbOK);
        return false;
    }
    g_installed = true;
    if (loaded.shareContext && !QOpenGLContext::globalShareContext()) {
        loaded.shareContext->setParent(qApp);
        qt_gl_set_global_share_context(loaded.shareContext);
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    } else {
        delete loaded.shareContext;
    }
    // The parts give the window a new native window. One whose place the program never set is placed anew
    // by a window manager, away from where it stood and from a question already centred on it: it keeps
    // its place.
    if (window->isVisible() && !window->testAttribute(Qt::WA_Moved)
        && !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        window->move(window->pos());
    entry(window);
    // Once the event loop runs again the parts are in place and the window's new surface is out to the
    // display (the timing log's drivers wait for this).
    QTimer::singleShot(0, window, [] { TimingLog::mark("web-installed"); });
    return true;
}

void installSoon(TfmBrisel *window)
{
    // Until the browser preview is there, the selected message is shown in a light view of our own.
    InstallInterimPreview(window);
    preload();
    // Polled, so that the window answers (scrolling, keys) while the libraries load.
    auto *poll = new QTimer(window);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, window, [poll, window] {
        if (!g_installed && !g_failed && g_loading.valid()
            && g_loading.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return;
        poll->deleteLater();
        install(window);
    });
    poll->start();
}

bool installed()
{
    return g_installed;
}

void finishLoading()
{
    if (g_loading.valid())
        g_loading.wait();
}

} // namespace WebModule
