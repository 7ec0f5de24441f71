/*
 * Times the main window for a driver outside: commands read from standard input walk the list,
 * select folders or load a page, and time-stamped events go to the log file. With the log on,
 * install creates one Probe as a child of the window, and attachPreview then connects it to the
 * preview. A preview is followed from message shown to document loaded to renderer painted, each
 * step arming the next through m_waitLoad and m_waitPaint. The paint is logged one event-loop turn
 * later, and during a walk it also schedules the next key.
 */
#include "shell/main/web/TimingProbe.h"

#include "core/FolderTree.h"
#include "core/unitGlobal.h"
#include "platform/web/WebView.h"
#include "shell/TfmBrisel.h"
#include "shell/list/MailListPane.h"
#include "shell/preview/web/PreviewPane.h"
#include "shell/tree/FolderTreePane.h"
#include "store/MailListModel.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QWebEngineView>

#include <ctime>
#include <unistd.h>

namespace TimingProbe {
namespace {

QFile *logFile()
{
    static QFile *file = [] {
        const QString path = qEnvironmentVariable("TOLVAR_TIMING_LOG");
        if (path.isEmpty())
            return static_cast<QFile *>(nullptr);
        auto *f = new QFile(path);
        // Unbuffered, so each line is handed to the system at once and a reader outside can follow
        // the log while the program runs.
        if (!f->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            delete f;
            return static_cast<QFile *>(nullptr);
        }
        return f;
    }();
    return file;
}

qint64 nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Seconds and nanoseconds joined into one number: 12 s and 5 ns give 12000000005.
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

TTreeNode *nodeByPath(const QString &path)
{
    if (!FolderTree)
        return nullptr;
    TTreeNode *node = nullptr;
    // Descends one level per part: "A/B" looks for A among the top nodes, then for B among A's
    // children. An empty path never enters the loop and gives null.
    for (const QString &name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        TTreeNode *n = node ? node->getFirstChild() : FolderTree->getFirstNode();
        // The shown text may carry a count: the folder's own name counts as well.
        while (n && n->text() != name && !(n->data() && n->data()->sOrgText == name))
            n = n->getNextSibling();
        if (!n)
            return nullptr;
        node = n;
    }
    return node;
}

// Watches paints of the list and of the preview's views, and carries out the commands.
class Probe : public QObject
{
public:
    explicit Probe(TfmBrisel *window) : QObject(window), m_window(window) {}

    void watchList()
    {
        if (TMailListPane *list = m_window->listPane())
            list->view()->viewport()->installEventFilter(this);
    }

    void watchPreview(TPreviewPane *pane)
    {
        m_pane = pane;
        connect(pane, &TPreviewPane::messageShown, this, [this] {
            // A new message waits for its own load first; clearing m_waitPaint keeps a late paint
            // of the previous page from being logged for it.
            m_waitLoad = true;
            m_waitPaint = false;
        });
        for (Platform::WebView *view : {pane->EWBText, pane->EWBMSHTML}) {
            connect(view, &Platform::WebView::documentLoaded, this, [this, view](bool ok) {
                // Logged before the checks below, so failed loads and loads of the view behind
                // appear as well.
                mark(view == m_pane->EWBText ? "step-loaded-text" : "step-loaded-html", ok ? QString() : QStringLiteral("failed"));
                // An earlier page replaced by the message's reports a failed load: not the message's.
                if (!ok || !m_waitLoad || !m_pane || m_pane->pctext->currentWidget() != view)
                    return;
                m_waitLoad = false;
                m_waitPaint = true;
                watchRenderer(view);
                // A page that painted before its load finished may not paint again: one repaint asked.
                if (QWidget *r = view->focusProxy())
                    r->update();
                else
                    view->update();
            });
        }
    }

    void readCommands()
    {
        // The notifier works from the event loop, so waiting for input does not block the window.
        auto *notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
            char buffer[4096];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                // At end of input the descriptor stays readable, and an enabled notifier would
                // fire without pause.
                notifier->setEnabled(false);
                return;
            }
            // A read may end in the middle of a line: "wa" followed by "lk 5" and a newline still
            // gives the one command "walk 5".
            m_input.append(buffer, n);
            qsizetype end;
            while ((end = m_input.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(m_input.left(end)).trimmed();
                m_input.remove(0, end + 1);
                command(line);
            }
        });
    }

protected:
    // Only observes: it returns false on each path, so the watched widgets still get their paint
    // events.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        TMailListPane *list = m_window->listPane();
        // The first paint of an empty list does not count; the mark waits for a paint with a model
        // and at least one row, and is written once.
        if (!m_listPainted && list && watched == list->view()->viewport() && list->view()->model()
            && !list->model().rows().empty()) {
            m_listPainted = true;
            // Stamped once the paint has been done and shown.
            QTimer::singleShot(0, this, [rows = list->model().rows().size()] {
                mark("list-painted", QString::number(rows));
            });
        } else if (m_bareWaitPaint && m_bare && watched == m_bare->focusProxy()) {
            m_bareWaitPaint = false;
            QTimer::singleShot(0, this, [this] {
                mark("bare-painted");
            });
        } else if (m_waitPaint && m_renderer && watched == m_renderer) {
            m_waitPaint = false;
            QTimer::singleShot(0, this, [this] {
                mark("preview-painted", m_pane && m_pane->currentItem() ? QString::number(m_pane->currentItem()->Serial) : QString());
                // The paint drives the walk: for "walk 2" the first paint finds 1 left and
                // schedules a key, the second finds 0 and logs "walk-done". Setting -1 then keeps
                // later paints from logging it again.
                if (m_walkLeft > 0)
                    QTimer::singleShot(m_walkPause, this, [this] { nextKey(); });
                else if (m_walkLeft == 0) {
                    m_walkLeft = -1;
                    mark("walk-done");
                }
            });
        }
        return false;
    }

private:
    void watchRenderer(Platform::WebView *view)
    {
        // The web view draws in its focus proxy, so paints are caught there. When that widget
        // changes, the filter moves along and one renderer is watched at a time.
        QWidget *r = view->focusProxy() ? view->focusProxy() : view;
        if (r != m_renderer) {
            if (m_renderer)
                m_renderer->removeEventFilter(this);
            m_renderer = r;
            r->installEventFilter(this);
        }
    }

    // A plain browser view of the engine's defaults over the preview's place, loading a document file
    // as any browser would: the yardstick for showing the same content as a message.
    void loadBare(const QString &file)
    {
        if (!m_pane)
            return;
        if (!m_bare) {
            m_bare = new QWebEngineView(m_window);
            connect(m_bare, &QWebEngineView::loadFinished, this, [this](bool) {
                // Armed when loading ends, so paints made while the page is still loading are not
                // taken for the finished one.
                m_bareWaitPaint = true;
                if (QWidget *r = m_bare->focusProxy()) {
                    r->removeEventFilter(this);
                    r->installEventFilter(this);
                    r->update();
                }
            });
        }
        QWidget *place = m_pane->pctext;
        // The view is a child of the window, so the place of the preview is converted to window
        // coordinates.
        m_bare->setGeometry(QRect(place->mapTo(m_window, QPoint(0, 0)), place->size()));
        m_bare->show();
        m_bare->raise();
        // Showing the view may paint the page loaded before; that paint must not end the new
        // measurement.
        m_bareWaitPaint = false;
        mark("bare-start");
        m_bare->load(QUrl::fromLocalFile(file));
    }

    void nextKey()
    {
        TMailListPane *list = m_window->listPane();
        if (!list || m_walkLeft <= 0)
            return;
        // Counted down before the key goes out, because the paint that follows reads m_walkLeft to
        // decide whether to go on.
        --m_walkLeft;
        QWidget *target = list->view();
        // A step onto a group header shows no message: the next key follows at once, as a user holds on.
        const int before = list->currentRow();
        for (int tries = 0; tries < 3; ++tries) {
            mark("key");
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
            // sendEvent delivers the key before it returns, so the row can be compared right
            // afterwards. A press that leaves the row unchanged or below zero is followed by
            // another, three at most, each with its own "key" mark.
            QApplication::sendEvent(target, &press);
            QApplication::sendEvent(target, &release);
            if (list->currentRow() != before && list->currentRow() >= 0)
                break;
        }
    }

    void command(const QString &line)
    {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            return;
        const QString verb = words.first();
        TMailListPane *list = m_window->listPane();
        if (verb == QLatin1String("walk") && words.size() >= 2) {
            if (m_bare)
                m_bare->lower(); // out of sight, but not hidden: the engine keeps the page as it was
            // "walk 20 50" makes 20 steps with 50 ms between a logged paint and the next key;
            // without the third word the pause is 150 ms.
            m_walkLeft = words[1].toInt();
            m_walkPause = words.size() > 2 ? words[2].toInt() : 150;
            // As a user has it: the window active, the list holding the keyboard.
            m_window->activateWindow();
            if (list)
                list->view()->setFocus();
            QTimer::singleShot(100, this, [this] { nextKey(); });
        } else if (verb == QLatin1String("folder") && words.size() >= 2) {
            // The path is the rest of the line after the first space, not words[1], so folder
            // names containing spaces stay whole.
            TTreeNode *node = nodeByPath(line.mid(line.indexOf(QLatin1Char(' ')) + 1));
            const bool ok = node && m_window->treePane() && m_window->treePane()->selectNode(node);
            QStringList top;
            // The names of the top folders are added to the "missing" answer, so the driver can
            // see what it could have asked for.
            for (TTreeNode *n = FolderTree ? FolderTree->getFirstNode() : nullptr; n; n = n->getNextSibling())
                top << n->text();
            mark("folder", ok ? QStringLiteral("ok") : QStringLiteral("missing; top: ") + top.join(QLatin1Char('|')));
        } else if (verb == QLatin1String("bare") && words.size() >= 2) {
            loadBare(line.mid(line.indexOf(QLatin1Char(' ')) + 1));
        } else if (verb == QLatin1String("rows")) {
            // -1 tells a missing list pane from a list with 0 rows.
            mark("rows", QString::number(list ? qsizetype(list->model().rows().size()) : -1));
        } else if (verb == QLatin1String("grab") && words.size() >= 2) {
            const bool ok = m_window->grab().save(words[1], "PNG");
            mark("grab", ok ? QStringLiteral("ok") : QStringLiteral("failed"));
        } else if (verb == QLatin1String("quit")) {
            if (auto *close = m_window->findChild<QAction *>(QStringLiteral("cClose")))
                close->trigger();
            else
                m_window->close();
        }
    }

    TfmBrisel *m_window;
    QPointer<TPreviewPane> m_pane;
    QPointer<QWidget> m_renderer;
    QPointer<QWebEngineView> m_bare;
    bool m_bareWaitPaint = false;
    QByteArray m_input;
    bool m_listPainted = false;
    bool m_waitLoad = false;
    bool m_waitPaint = false;
    // Steps still to send: -1 means no walk, 0 that the last key is out and its paint is awaited.
    int m_walkLeft = -1;
    int m_walkPause = 150;
};

// Becomes null when the window deletes the probe, which attachPreview relies on.
QPointer<Probe> g_probe;

} // namespace

bool enabled()
{
    return logFile() != nullptr;
}

void mark(const char *event, const QString &detail)
{
    QFile *f = logFile();
    if (!f)
        return;
    QByteArray line = QByteArray(event) + ' ' + QByteArray::number(nowNs());
    if (!detail.isEmpty())
        line += ' ' + detail.toUtf8();
    f->write(line + '\n');
}

void install(TfmBrisel *window)
{
    if (!enabled())
        return;
    g_probe = new Probe(window);
    g_probe->watchList();
    g_probe->readCommands();
}

void attachPreview(TfmBrisel *, TPreviewPane *pane)
{
    // Does nothing before install has run, so a preview must be attached after it to be timed.
    if (g_probe && pane)
        g_probe->watchPreview(pane);
}

} // namespace TimingProbe
