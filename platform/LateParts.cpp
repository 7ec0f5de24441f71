/*
 * Keeps a table of named entry points and loads the media module at most once, either when a
 * lookup misses or ahead of time on a worker thread. Both ways share g_loadOnce, so a lookup
 * during a background load waits for it. Loading fills the table through add(), which is why the
 * registry's mutex must be free at that time.
 */
#include "platform/LateParts.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <dlfcn.h>
#include <map>
#include <future>
#include <mutex>
#include <thread>
#include <string>

namespace LateParts {
namespace {

struct Registry
{
    std::mutex mutex;
    std::map<std::string, void *> entries;
    QString error;
    bool loaded = false;
};

Registry &registry()
{
    // Built on first use, so static registration objects can call add() whatever the order of
    // static initialisation.
    static Registry r;
    return r;
}

std::once_flag g_loadOnce;
std::future<void> g_background;

void loadModule()
{
    const QByteArray path = QFile::encodeName(QDir(Platform::programFolder()).filePath(QStringLiteral("libtolvar_media.so")));
    // Not under the registry's lock: the module's parts register themselves while it loads.
    void *handle = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    if (handle)
        r.loaded = true;
    else
        r.error = QString::fromLocal8Bit(::dlerror());
}

} // namespace

void add(const char *name, void *entry)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    r.entries[name] = entry;
}

void *find(const char *name)
{
    Registry &r = registry();
    {
        std::lock_guard lock(r.mutex);
        if (auto it = r.entries.find(name); it != r.entries.end())
            return it->second;
    }
    // The lock is released before this point, since add() takes it during the load. A failed load
    // is not tried again.
    std::call_once(g_loadOnce, loadModule);
    std::lock_guard lock(r.mutex);
    if (auto it = r.entries.find(name); it != r.entries.end())
        return it->second;
    // A load error is kept, as it explains the missing entry better than the name alone.
    if (r.error.isEmpty())
        r.error = QStringLiteral("%1 fehlt").arg(QString::fromLatin1(name));
    return nullptr;
}

QString lastError()
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    return r.error;
}

void loadInBackground(QObject *context, std::function<void()> then)
{
    QPointer<QObject> target(context);
    std::packaged_task<void()> task([target, then = std::move(then)] {
        std::call_once(g_loadOnce, loadModule);
        // Queued, so `then` runs from the event loop of the context's thread, and it runs even
        // when the load failed.
        if (target)
            QMetaObject::invokeMethod(target.data(), then, Qt::QueuedConnection);
    });
    g_background = task.get_future();
    std::thread(std::move(task)).detach();
}

void finishLoading()
{
    // The future is valid only once a background load was started; otherwise there is nothing to
    // wait for.
    if (g_background.valid())
        g_background.wait();
}

bool moduleLoaded()
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    return r.loaded;
}

} // namespace LateParts
