#pragma once
// The program's embedded browser: one view for showing mail (page scripts off, remote loads blocked
// unless allowed for the page and then only pictures, local files only from the private temp folder,
// no frames, forms or navigation after the page's own load, links leave the program only for http,
// https and mailto) and for
// editing (design mode, editing commands). The engine answers asynchronously: reads of the document
// are one snapshot taken in one round trip, either with a callback or with a bounded wait that
// keeps events flowing.
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWebEngineView>

#include <deque>
#include <functional>
#include <memory>

class QKeyEvent;
class QTimer;
class QWebEngineProfile;

namespace Platform {

class WebPage;

// Hands a url to the system's program for it; only http, https and mailto leave the program.
bool openUrlExternally(const QUrl &url);
// Replaces the system hand-over (tests); an empty function restores it.
void setExternalUrlOpener(std::function<bool(const QUrl &)> opener);

class WebView : public QWebEngineView {
    Q_OBJECT
public:
    enum class Mode { Display, Edit };

    struct Snapshot {
        bool valid = false;       // false when the page did not answer in time
        QString html;             // the document element's markup
        QString title;
        QString readyState;       // "loading", "interactive", "complete"
        QString selectionType;    // "None", "Caret", "Range"
        QString selectionText;
        bool selectionIsControl = false; // the selection is one element such as a picture
        QString bodyBackground;   // the body's background attribute
    };

    // Decides what a clicked link does; returns true when it took the link (the view stays).
    using LinkHandler = std::function<bool(const QUrl &url, bool isMainFrame)>;

    explicit WebView(QWidget *parent = nullptr, Mode mode = Mode::Display);
    ~WebView() override;

    Mode mode() const { return m_mode; }

    // Loads markup; pages above the inline limit go through a private temporary file. Remote content
    // is allowed for the new page only when asked for here (or later by setRemoteContentAllowed).
    void loadHtml(const QString &html, const QUrl &baseUrl = QUrl(), bool allowRemote = false);
    void setInlineLimit(qsizetype bytes) { m_inlineLimit = bytes; }
    // True once a load has finished; false while loading.
    bool isDocumentLoaded() const { return m_loaded && !m_loading; }
    bool isLoading() const { return m_loading; }
    // Waits for the running load, letting events run; false on time-out.
    bool waitForLoad(int timeoutMs = 15000);

    // Remote pictures for the current page; styles, frames, media and the rest stay blocked.
    void setRemoteContentAllowed(bool allowed);
    bool remoteContentAllowed() const;
    // Decides, while remote pictures are allowed, whether one picture address may load (true) or not;
    // none lets every picture through. Called on the thread that handles the engine's requests.
    using RemoteImageFilter = std::function<bool(const QUrl &url)>;
    void setRemoteImageFilter(RemoteImageFilter filter);
    // Remote requests the view has blocked since its creation (for the display guards and tests).
    int blockedRemoteRequests() const;

    // Runs a script beside the page's own (isolated world, works with page scripts off).
    void runScript(const QString &script, const std::function<void(const QVariant &)> &done = {});
    // The same, waiting for the answer at most timeoutMs while events run; ok tells if it came.
    QVariant runScriptAndWait(const QString &script, int timeoutMs = 5000, bool *ok = nullptr);
    // A script run first, in the same round trip, by every script, command and snapshot of this view
    // (a document that must be made whole before anything reads or changes it); empty for none.
    void setScriptPrefix(const QString &prefix) { m_prefix = prefix; }
    bool hasScriptPrefix() const { return !m_prefix.isEmpty(); }
    // Without the prefix: only for scripts written to know what it makes whole.
    void runScriptRaw(const QString &script, const std::function<void(const QVariant &)> &done = {});
    QVariant runScriptRawAndWait(const QString &script, int timeoutMs = 5000, bool *ok = nullptr);
    // Runs the prefix alone, holding the view's keys, this one first, until the page has answered (then
    // answered runs, before the keys go on): an engine shortcut (select all, copy) acts on the whole
    // document. False when the key is to go on as it is (no prefix, or the key is being handed on).
    bool runPrefixBeforeKey(const QKeyEvent &key, const std::function<void()> &answered);

    // Editing. A command reaches the page by a script, beside the keys' own way to the engine: until
    // its answer has come, the keys meant for the view wait, so what is typed next has its format.
    void setEditable(bool editable);
    // raw: without the script prefix (a command that acts at the caret only).
    void execCommand(const QString &command, const QString &value = QString(), bool raw = false);

    // Opens the engine's source view of the current document in a window of its own.
    void viewSource();

    void takeSnapshot(const std::function<void(const Snapshot &)> &done);
    Snapshot snapshot(int timeoutMs = 5000);

    void setLinkHandler(LinkHandler handler) { m_linkHandler = std::move(handler); }
    // Called by the page for a clicked link; true when the navigation is cancelled.
    bool handleLinkClick(const QUrl &url, bool isMainFrame);

    // The profile every view shares: off the record, nothing stored on disk.
    static QWebEngineProfile *sharedProfile();

    // A script argument: the text as a JavaScript string literal.
    static QString jsString(const QString &text);

signals:
    void documentLoaded(bool ok);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void removePageFile();
    void sendCommand(const QString &command, const QString &value, QElapsedTimer since, bool raw);
    void commandAnswered(quint64 generation);
    void releaseKeys();
    void holdKeys();
    QString withPrefix(const QString &script, bool raw) const;
    QVariant waitForScript(const QString &script, int timeoutMs, bool *ok);

    Mode m_mode;
    WebPage *m_page = nullptr;
    LinkHandler m_linkHandler;
    qsizetype m_inlineLimit = 1536 * 1024;
    QString m_pageFile;
    QString m_prefix;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_processGone = false; // its page process ended and no new one has started
    // Keys held while editing commands are on their way to the page.
    QPointer<QWidget> m_keyTarget;
    std::deque<std::unique_ptr<QEvent>> m_heldKeys;
    int m_commandsInFlight = 0;
    bool m_releasing = false;
    quint64 m_commandGeneration = 0;
    QTimer *m_keyCeiling = nullptr;
};

} // namespace Platform
