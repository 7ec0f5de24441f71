#include "platform/web/WebView.h"

#include "platform/Folders.h"
#include "platform/NetStream.h"
#include "platform/WindowMessages.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace Platform {

namespace {

std::function<bool(const QUrl &)> &externalOpener()
{
    static std::function<bool(const QUrl &)> opener;
    return opener;
}

bool isExternalScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

// Schemes that never reach the network or the disk.
bool isInnerScheme(const QString &scheme)
{
    static const char *const inner[] = {"data", "qrc", "blob", "about"};
    for (const char *s : inner) {
        if (scheme == QLatin1String(s))
            return true;
    }
    return false;
}

bool isFrameOrObject(QWebEngineUrlRequestInfo::ResourceType type)
{
    return type == QWebEngineUrlRequestInfo::ResourceTypeSubFrame || type == QWebEngineUrlRequestInfo::ResourceTypeObject
           || type == QWebEngineUrlRequestInfo::ResourceTypePluginResource
           || type == QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadSubFrame;
}

// Blocks every request that would reach the network unless the page allows pictures, and every
// local file outside the private temp folder (where the program puts what a message shows).
class RemoteBlocker : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme().toLower();
        if (isInnerScheme(scheme))
            return;
        // A message's own parts are pictures and styles: a frame, object or embed could show any other
        // file of the private folder (another message's part, a hand-over file).
        if (isFrameOrObject(info.resourceType())) {
            info.block(true);
            return;
        }
        if (scheme == QLatin1String("file")) {
            const QString root = privateTempFolder();
            if (root.isEmpty() || !isInsideFolder(url.toLocalFile(), root))
                info.block(true);
            return;
        }
        bool allowed = allowRemote.load() && info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeImage;
        if (allowed) {
            QMutexLocker lock(&filterMutex);
            if (imageFilter)
                allowed = imageFilter(url);
        }
        if (!allowed) {
            ++blocked;
            info.block(true);
        }
    }
    std::atomic<bool> allowRemote{false};
    std::atomic<int> blocked{0};
    QMutex filterMutex;
    WebView::RemoteImageFilter imageFilter;
};

// Catches what a link opens in a new window and hands it to the view's link rule.
class LinkCatcherPage : public QWebEnginePage {
public:
    LinkCatcherPage(QWebEngineProfile *profile, WebView *view) : QWebEnginePage(profile, view), m_view(view) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        if (m_view)
            m_view->handleLinkClick(url, true);
        deleteLater();
        return false;
    }

private:
    QPointer<WebView> m_view;
};

} // namespace

class WebPage : public QWebEnginePage {
public:
    WebPage(QWebEngineProfile *profile, WebView *view) : QWebEnginePage(profile, view), m_view(view)
    {
        setUrlRequestInterceptor(&m_blocker);
    }
    ~WebPage() override { setUrlRequestInterceptor(nullptr); }

    RemoteBlocker m_blocker;
    bool m_viewSourceAllowed = false;
    // Set by each load of the view; the first main-frame navigation after it is that load.
    bool m_expectLoad = false;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        switch (type) {
        case NavigationTypeLinkClicked: {
            // Jumps inside the shown document stay here.
            if (url.hasFragment() && url.adjusted(QUrl::RemoveFragment) == this->url().adjusted(QUrl::RemoveFragment))
                return true;
            return m_view ? !m_view->handleLinkClick(url, isMainFrame) : false;
        }
        case NavigationTypeFormSubmitted:
            return false;
        default:
            // Only the view's own loads: no frames, no refresh or redirect the document asks for.
            if (!isMainFrame || !m_expectLoad)
                return false;
            m_expectLoad = false;
            return true;
        }
    }

    QWebEnginePage *createWindow(WebWindowType type) override
    {
        if (!m_view)
            return nullptr;
        if (type == WebBrowserTab && m_viewSourceAllowed) {
            m_viewSourceAllowed = false;
            auto *window = new QWebEngineView;
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->setObjectName(QStringLiteral("SourceWindow"));
            // A window of its own says what it shows: the message's source.
            window->setWindowTitle(QStringLiteral("Quelltext"));
            auto *page = new QWebEnginePage(WebView::sharedProfile(), window);
            page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
            window->setPage(page);
            window->resize(800, 600);
            window->show();
            return page;
        }
        return new LinkCatcherPage(profile(), m_view);
    }

private:
    QPointer<WebView> m_view;
};

bool openUrlExternally(const QUrl &url)
{
    if (!url.isValid() || !isExternalScheme(url))
        return false;
    if (externalOpener())
        return externalOpener()(url);
    return QDesktopServices::openUrl(url);
}

void setExternalUrlOpener(std::function<bool(const QUrl &)> opener)
{
    externalOpener() = std::move(opener);
}

QWebEngineProfile *WebView::sharedProfile()
{
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        profile = new QWebEngineProfile(QCoreApplication::instance()); // no storage name: off the record
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    }
    return profile;
}

WebView::WebView(QWidget *parent, Mode mode) : QWebEngineView(parent), m_mode(mode)
{
    m_page = new WebPage(sharedProfile(), this);
    QWebEngineSettings *s = m_page->settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    s->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    s->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    setPage(m_page);
    if (m_mode == Mode::Edit) {
        // Editable from the document's start: switched on after the load, a large document has its
        // style and layout made twice (100 ms for 1 MB).
        QWebEngineScript editable;
        editable.setName(QStringLiteral("editable"));
        editable.setInjectionPoint(QWebEngineScript::DocumentCreation);
        editable.setWorldId(QWebEngineScript::ApplicationWorld);
        editable.setRunsOnSubFrames(false);
        editable.setSourceCode(QStringLiteral("document.designMode = 'on';"));
        m_page->scripts().insert(editable);
    }
    connect(m_page, &QWebEnginePage::loadStarted, this, [this] {
        m_loading = true;
    });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, [this] {
        m_processGone = true;
        // No answer comes from a page that has gone: what was typed goes on at once.
        m_commandsInFlight = 0;
        ++m_commandGeneration;
        releaseKeys();
    });
    connect(m_page, &QWebEnginePage::renderProcessPidChanged, this, [this](qint64 pid) {
        if (pid > 0)
            m_processGone = false;
    });
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_loading = false;
        m_loaded = true;
        if (m_mode == Mode::Edit)
            setEditable(true);
        emit documentLoaded(ok);
    });
}

WebView::~WebView()
{
    removePageFile();
}

void WebView::removePageFile()
{
    if (!m_pageFile.isEmpty()) {
        QFile::remove(m_pageFile);
        m_pageFile.clear();
    }
}

void WebView::loadHtml(const QString &html, const QUrl &baseUrl, bool allowRemote)
{
    setRemoteContentAllowed(allowRemote);
    removePageFile();
    m_loading = true;
    m_page->m_expectLoad = true;
    const QByteArray bytes = html.toUtf8();
    if (bytes.size() <= m_inlineLimit) {
        m_page->setHtml(html, baseUrl);
        return;
    }
    // Past the engine's limit for inline pages: a private file, marked as UTF-8 by its BOM.
    const QString path = createTempFile(QStringLiteral("Tlv"), QStringLiteral(".html"));
    QFile file(path);
    if (!path.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write("\xEF\xBB\xBF");
        file.write(bytes);
        file.close();
        m_pageFile = path;
        m_page->load(QUrl::fromLocalFile(path));
    } else {
        m_page->setHtml(html, baseUrl);
    }
}

bool WebView::waitForLoad(int timeoutMs)
{
    if (!m_loading)
        return m_loaded;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &WebView::documentLoaded, &loop, &QEventLoop::quit);
    QPointer<WebView> self(this);
    timer.start(timeoutMs);
    execNested(loop);
    return self && !m_loading;
}

void WebView::setRemoteContentAllowed(bool allowed)
{
    m_page->m_blocker.allowRemote = allowed;
    // A page loaded from the private temp folder (a message with its pictures) counts as local: the
    // engine keeps it from every remote address unless told otherwise; the blocker above still decides.
    m_page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, allowed);
}

bool WebView::remoteContentAllowed() const
{
    return m_page->m_blocker.allowRemote.load();
}

void WebView::setRemoteImageFilter(RemoteImageFilter filter)
{
    QMutexLocker lock(&m_page->m_blocker.filterMutex);
    m_page->m_blocker.imageFilter = std::move(filter);
}

int WebView::blockedRemoteRequests() const
{
    return m_page->m_blocker.blocked.load();
}

void WebView::runScript(const QString &script, const std::function<void(const QVariant &)> &done)
{
    runScriptRaw(withPrefix(script, false), done);
}

QString WebView::withPrefix(const QString &script, bool raw) const
{
    return raw || m_prefix.isEmpty() ? script : m_prefix + script;
}

void WebView::runScriptRaw(const QString &script, const std::function<void(const QVariant &)> &done)
{
    if (done)
        m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld, done);
    else
        m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld);
}

QVariant WebView::runScriptAndWait(const QString &script, int timeoutMs, bool *ok)
{
    return waitForScript(withPrefix(script, false), timeoutMs, ok);
}

QVariant WebView::runScriptRawAndWait(const QString &script, int timeoutMs, bool *ok)
{
    return waitForScript(script, timeoutMs, ok);
}

QVariant WebView::waitForScript(const QString &script, int timeoutMs, bool *ok)
{
    struct State {
        bool done = false;
        QVariant result;
        QPointer<QEventLoop> loop;
    };
    if (m_processGone) {
        if (ok)
            *ok = false;
        return {};
    }
    auto state = std::make_shared<State>();
    QEventLoop loop;
    state->loop = &loop;
    runScriptRaw(script, [state](const QVariant &result) {
        state->done = true;
        state->result = result;
        if (state->loop)
            state->loop->quit();
    });
    if (!state->done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        // A page whose process has gone never answers: no use waiting out a long ceiling for it.
        connect(page(), &QWebEnginePage::renderProcessTerminated, &loop, &QEventLoop::quit);
        execNested(loop);
    }
    state->loop = nullptr;
    if (ok)
        *ok = state->done;
    return state->result;
}

void WebView::setEditable(bool editable)
{
    // Reads nothing of the document: never waits for the prefix.
    runScriptRaw(editable ? QStringLiteral("document.designMode = 'on';") : QStringLiteral("document.designMode = 'off';"));
}

void WebView::viewSource()
{
    if (!m_prefix.isEmpty())
        runScriptAndWait(QStringLiteral("void 0"));
    m_page->m_viewSourceAllowed = true;
    m_page->triggerAction(QWebEnginePage::ViewSource);
}

void WebView::execCommand(const QString &command, const QString &value, bool raw)
{
    QWidget *target = focusProxy();
    if (!target || m_processGone) {
        runScriptRaw(withPrefix(QStringLiteral("document.execCommand(%1, false, %2);").arg(jsString(command), jsString(value)), raw));
        return;
    }
    // Keys go to the engine by its input path, the command by a script: on a busy machine a key typed
    // right after "bold" would overtake it. The view's keys wait here until the page has answered.
    holdKeys();
    QElapsedTimer since;
    since.start();
    sendCommand(command, value, since, raw);
}

void WebView::holdKeys()
{
    QWidget *target = focusProxy();
    if (target != m_keyTarget) {
        if (m_keyTarget)
            m_keyTarget->removeEventFilter(this);
        target->installEventFilter(this);
        m_keyTarget = target;
    }
    if (!m_keyCeiling) {
        m_keyCeiling = new QTimer(this);
        m_keyCeiling->setSingleShot(true);
        // Never lose a key to a page that does not answer.
        connect(m_keyCeiling, &QTimer::timeout, this, [this] {
            m_commandsInFlight = 0;
            ++m_commandGeneration;
            releaseKeys();
        });
    }
    ++m_commandsInFlight;
    m_keyCeiling->start(NetStream::scaledCeiling(3000));
}

bool WebView::runPrefixBeforeKey(const QKeyEvent &key, const std::function<void()> &answered)
{
    // A key handed on after the wait goes its way.
    if (m_releasing || !focusProxy() || m_processGone || m_prefix.isEmpty())
        return false;
    holdKeys();
    m_heldKeys.push_back(std::unique_ptr<QEvent>(key.clone()));
    QPointer<WebView> self(this);
    const quint64 generation = m_commandGeneration;
    runScript(QStringLiteral("void 0"), [self, generation, answered](const QVariant &) {
        if (answered)
            answered();
        if (self)
            self->commandAnswered(generation);
    });
    return true;
}

void WebView::sendCommand(const QString &command, const QString &value, QElapsedTimer since, bool raw)
{
    // The click that put the caret into the page travels by the input path too and may still be on
    // its way: a command that finds no caret yet is sent again until it does, and at last as it is.
    const bool last = since.hasExpired(NetStream::scaledCeiling(1000));
    const QString script = last ? QStringLiteral("document.execCommand(%1, false, %2); true;")
                                : QStringLiteral("(function () { var s = window.getSelection();"
                                                 " if (!s || !s.rangeCount) return false;"
                                                 " document.execCommand(%1, false, %2); return true; })()");
    QPointer<WebView> self(this);
    const quint64 generation = m_commandGeneration;
    auto answered = [self, generation, command, value, since, raw](const QVariant &done) {
        if (!self)
            return;
        if (done.toBool() || generation != self->m_commandGeneration || self->m_processGone) {
            self->commandAnswered(generation);
            return;
        }
        QTimer::singleShot(20, self, [self, generation, command, value, since, raw] {
            if (self && generation == self->m_commandGeneration && !self->m_processGone)
                self->sendCommand(command, value, since, raw);
        });
    };
    runScriptRaw(withPrefix(script.arg(jsString(command), jsString(value)), raw), answered);
}

void WebView::commandAnswered(quint64 generation)
{
    if (generation != m_commandGeneration || m_commandsInFlight == 0)
        return;
    if (--m_commandsInFlight == 0) {
        m_keyCeiling->stop();
        releaseKeys();
    }
}

void WebView::releaseKeys()
{
    // In their order; a key handed on may start a command of its own, which holds the rest again.
    const QScopedValueRollback releasing(m_releasing, true);
    while (m_commandsInFlight == 0 && !m_heldKeys.empty()) {
        std::unique_ptr<QEvent> event = std::move(m_heldKeys.front());
        m_heldKeys.pop_front();
        QWidget *target = m_keyTarget ? m_keyTarget.data() : focusProxy();
        if (target)
            QCoreApplication::sendEvent(target, event.get());
    }
}

bool WebView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_keyTarget && (m_commandsInFlight > 0 || !m_heldKeys.empty())) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
            if (m_commandsInFlight == 0)
                break; // being handed on
            m_heldKeys.push_back(std::unique_ptr<QEvent>(event->clone()));
            // Taken: a key left unaccepted would go on to the parents (a tab moving the focus). An
            // unaccepted override lets the window's shortcuts work as before.
            if (event->type() != QEvent::ShortcutOverride)
                event->accept();
            return true;
        default:
            break;
        }
    }
    return QWebEngineView::eventFilter(watched, event);
}

namespace {

const char kSnapshotScript[] = R"JS((function () {
    var d = document, s = window.getSelection(), b = d.body, control = false;
    if (s && s.rangeCount === 1 && s.type === 'Range') {
        var r = s.getRangeAt(0);
        if (r.startContainer === r.endContainer && r.endOffset - r.startOffset === 1) {
            var n = r.startContainer.childNodes[r.startOffset];
            control = !!n && n.nodeType === 1 && !/^(SPAN|B|I|U|FONT|P|DIV|A|EM|STRONG)$/.test(n.nodeName);
        }
    }
    return {
        html: d.documentElement ? d.documentElement.outerHTML : '',
        title: d.title || '',
        readyState: d.readyState,
        selectionType: s ? s.type : 'None',
        selectionText: s ? s.toString() : '',
        selectionIsControl: control,
        bodyBackground: b ? (b.getAttribute('background') || '') : ''
    };
})())JS";

WebView::Snapshot toSnapshot(const QVariant &value)
{
    WebView::Snapshot snap;
    const QVariantMap map = value.toMap();
    if (map.isEmpty())
        return snap;
    snap.valid = true;
    snap.html = map.value(QStringLiteral("html")).toString();
    snap.title = map.value(QStringLiteral("title")).toString();
    snap.readyState = map.value(QStringLiteral("readyState")).toString();
    snap.selectionType = map.value(QStringLiteral("selectionType")).toString();
    snap.selectionText = map.value(QStringLiteral("selectionText")).toString();
    snap.selectionIsControl = map.value(QStringLiteral("selectionIsControl")).toBool();
    snap.bodyBackground = map.value(QStringLiteral("bodyBackground")).toString();
    return snap;
}

} // namespace

void WebView::takeSnapshot(const std::function<void(const Snapshot &)> &done)
{
    runScript(QString::fromUtf8(kSnapshotScript), [done](const QVariant &value) {
        if (done)
            done(toSnapshot(value));
    });
}

WebView::Snapshot WebView::snapshot(int timeoutMs)
{
    bool ok = false;
    const QVariant value = runScriptAndWait(QString::fromUtf8(kSnapshotScript), timeoutMs, &ok);
    return ok ? toSnapshot(value) : Snapshot();
}

bool WebView::handleLinkClick(const QUrl &url, bool isMainFrame)
{
    if (m_linkHandler)
        return m_linkHandler(url, isMainFrame) || isMainFrame;
    // Without a handler of the window: the system takes http, https and mailto; nothing else
    // moves the view away from the message.
    if (isMainFrame)
        openUrlExternally(url);
    return isMainFrame;
}

QString WebView::jsString(const QString &text)
{
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

} // namespace Platform
