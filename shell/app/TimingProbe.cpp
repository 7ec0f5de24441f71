/*
 * Measures how long the user-visible steps take by driving the running window and writing marks to
 * the timing log. Commands arrive line by line on standard input; an event filter on the list and
 * on the preview's renderer notices paints. For a preview the order is message shown, message
 * loaded, then the next paint, which writes the mark and, during a walk, schedules the next key.
 * Nothing is set up unless the timing log is enabled.
 */
#include "shell/app/TimingProbe.h"

#include "core/FolderTree.h"
#include "core/unitGlobal.h"
#include "message/output/SpeechOutput.h"
#include "platform/LateParts.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/list/MailListPane.h"
#include "shell/base/TimingLog.h"
#include "shell/settings/SoundEffect.h"
#include "store/CDBurnBackend.h"
#include "shell/tree/FolderTreePane.h"
#include "store/MailListModel.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

#include <functional>

#include <unistd.h>

namespace TimingProbe {
namespace {

// Empty until setBareView is called, so each use tests it first.
std::function<void(const QString &)> g_bareView;

// Walks down one level per path part: for "A/B" it looks for A among the top-level nodes, then for
// B among A's children. A missing part gives null, and so does a path without any parts.
TTreeNode *nodeByPath(const QString &path)
{
    if (!FolderTree)
        return nullptr;
    TTreeNode *node = nullptr;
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
    // The window is the parent, so the probe is deleted with it and g_probe then turns null by
    // itself.
    explicit Probe(TfmBrisel *window) : QObject(window), m_window(window) {}

    void watchList()
    {
        if (TMailListPane *list = m_window->listPane())
            list->view()->viewport()->installEventFilter(this);
    }

    // Starts a new measurement. Clearing m_waitPaint drops a paint still awaited for the message
    // before, so a late repaint of the old page is not counted for the new one.
    void messageShown()
    {
        m_waitLoad = true;
        m_waitPaint = false;
    }

    void messageLoaded(QWidget *renderer, std::function<QString()> serial)
    {
        // A load without a messageShown before it, or a second load for the same message, is
        // ignored.
        if (!m_waitLoad)
            return;
        m_waitLoad = false;
        m_waitPaint = true;
        m_serial = std::move(serial);
        watchRenderer(renderer);
        // A page that painted before its load finished may not paint again: one repaint asked.
        renderer->update();
    }

    // Input is read in the event loop whenever bytes are there, so the window goes on working
    // between commands.
    void readCommands()
    {
        auto *notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
            char buffer[4096];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            // At end of input the descriptor stays readable, so a notifier left on would fire
            // again and again.
            if (n <= 0) {
                notifier->setEnabled(false);
                return;
            }
            m_input.append(buffer, n);
            qsizetype end;
            // A read may end in the middle of a line or hold several. If "ro" arrives first and
            // "ws\nqu" next, "rows" is carried out now and "qu" stays in m_input for the next
            // read.
            while ((end = m_input.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(m_input.left(end)).trimmed();
                m_input.remove(0, end + 1);
                command(line);
            }
        });
    }

protected:
    // A filter sees the event before the widget does, so the paint has not happened yet at this
    // point. It returns false in every case, so the widget still gets its event.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        TMailListPane *list = m_window->listPane();
        // Marked once per run, and only when the model has rows: the paint of a still empty list
        // does not count.
        if (!m_listPainted && list && watched == list->view()->viewport() && list->view()->model()
            && !list->model().rows().empty()) {
            m_listPainted = true;
            // Stamped once the paint has been done and shown.
            QTimer::singleShot(0, this, [rows = list->model().rows().size()] {
                mark("list-painted", QString::number(rows));
                mark("late-parts", LateParts::moduleLoaded() ? QStringLiteral("loaded") : QStringLiteral("unloaded"));
            });
        } else if (m_waitPaint && m_renderer && watched == m_renderer) {
            // Cleared at once, so further paints of the same page write no second mark.
            m_waitPaint = false;
            QTimer::singleShot(0, this, [this] {
                mark("preview-painted", m_serial ? m_serial() : QString());
                // With "walk 2" the first key leaves 1, so its paint schedules another key after
                // the pause. The second key leaves 0, so its paint writes "walk-done" and sets -1,
                // after which later previews no longer touch the walk.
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
    // The filter moves along when the preview switches to another widget. m_renderer is a
    // QPointer, so a renderer deleted in the meantime reads as null and is not touched.
    void watchRenderer(QWidget *r)
    {
        if (r != m_renderer) {
            if (m_renderer)
                m_renderer->removeEventFilter(this);
            m_renderer = r;
            r->installEventFilter(this);
        }
    }

    // Sends one step of the walk. The next step is not started here but by the preview paint that
    // this one leads to.
    void nextKey()
    {
        TMailListPane *list = m_window->listPane();
        if (!list || m_walkLeft <= 0)
            return;
        --m_walkLeft;
        QWidget *target = list->view();
        // A step onto a group header shows no message: the next key follows at once, as a user holds on.
        const int before = list->currentRow();
        // Up to three presses count as a single step, each with its own "key" mark. From row 4, a
        // press that lands on a header is followed by another; the loop ends as soon as the
        // current row is valid and no longer 4.
        for (int tries = 0; tries < 3; ++tries) {
            mark("key");
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
            // sendEvent delivers directly, so the current row can be compared right after the two
            // calls.
            QApplication::sendEvent(target, &press);
            QApplication::sendEvent(target, &release);
            if (list->currentRow() != before && list->currentRow() >= 0)
                break;
        }
    }

    // Carries out one input line: the first word is the verb, the rest its arguments. Unknown
    // verbs, and verbs without a needed argument, do nothing and write no mark.
    void command(const QString &line)
    {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            return;
        const QString verb = words.first();
        TMailListPane *list = m_window->listPane();
        if (verb == QLatin1String("walk") && words.size() >= 2) {
            if (g_bareView)
                g_bareView({}); // out of sight, but not hidden: the engine keeps the page as it was
            m_walkLeft = words[1].toInt();
            // The third word is the pause in milliseconds between a paint and the next key; "walk
            // 20 300" sends twenty steps with 300 between them.
            m_walkPause = words.size() > 2 ? words[2].toInt() : 150;
            // As a user has it: the window active, the list holding the keyboard.
            m_window->activateWindow();
            if (list)
                list->view()->setFocus();
            // The delay lets the event loop handle the activation and focus change before the
            // first key.
            QTimer::singleShot(100, this, [this] { nextKey(); });
        } else if (verb == QLatin1String("folder") && words.size() >= 2) {
            // Takes all that follows the first space, not words[1], so a folder name may contain
            // spaces: "folder A/Old mail" looks for "Old mail" below A.
            TTreeNode *node = nodeByPath(line.mid(line.indexOf(QLatin1Char(' ')) + 1));
            const bool ok = node && m_window->treePane() && m_window->treePane()->selectNode(node);
            QStringList top;
            for (TTreeNode *n = FolderTree ? FolderTree->getFirstNode() : nullptr; n; n = n->getNextSibling())
                top << n->text();
            // The top-level names are written only on failure, so that the log shows which paths
            // could have been asked for.
            mark("folder", ok ? QStringLiteral("ok") : QStringLiteral("missing; top: ") + top.join(QLatin1Char('|')));
        } else if (verb == QLatin1String("bare") && words.size() >= 2) {
            if (g_bareView)
                g_bareView(line.mid(line.indexOf(QLatin1Char(' ')) + 1));
        } else if (verb == QLatin1String("rows")) {
            // -1 tells a missing list pane from a list with 0 rows.
            mark("rows", QString::number(list ? qsizetype(list->model().rows().size()) : -1));
        } else if (verb == QLatin1String("grab") && words.size() >= 2) {
            const bool ok = m_window->grab().save(words[1], "PNG");
            mark("grab", ok ? QStringLiteral("ok") : QStringLiteral("failed"));
        } else if (verb == QLatin1String("grabscreen") && words.size() >= 2) {
            // The whole screen: dialogs and other windows too.
            QScreen *screen = QGuiApplication::primaryScreen();
            const bool ok = screen && screen->grabWindow(0).save(words[1], "PNG");
            mark("grab", ok ? QStringLiteral("ok") : QStringLiteral("failed"));
        } else if ((verb == QLatin1String("trigger") || verb == QLatin1String("click") || verb == QLatin1String("tab")
                    || verb == QLatin1String("row"))
                   && words.size() >= 2) {
            // A user's step on a named action, button, tab page or list row of the window in front (the
            // modal dialog first); queued, so that a dialog it opens does not hold the command reader.
            QTimer::singleShot(0, this, [verb, words] { mark(verb.toLatin1().constData(), driveWidget(verb, words) ? words[1] : QStringLiteral("missing")); });
        } else if (verb == QLatin1String("parts")) {
            // Which of its parts the late parts' module gives (loaded now if it was not yet).
            QStringList found;
            for (const char *name : {CdBurn::kBackendName, kSystemSpeechEngineName, kPlaySoundEffectName})
                if (LateParts::find(name))
                    found << QString::fromLatin1(name);
            mark("parts", found.join(QLatin1Char(' ')));
        } else if (verb == QLatin1String("dialog")) {
            // The window a user must answer before any other: its name and what it says, "none" without one.
            QWidget *modal = QApplication::activeModalWidget();
            QString said;
            if (modal)
                for (const QLabel *label : modal->findChildren<QLabel *>())
                    if (label->isVisible() && !label->text().isEmpty())
                        said += QLatin1Char(' ') + label->text().simplified();
            mark("dialog", modal ? modal->objectName() + said : QStringLiteral("none"));
        } else if (verb == QLatin1String("close")) {
            // The window's close button, as a user ends the program (it may ask first); queued like "click".
            QTimer::singleShot(0, this, [this] { m_window->close(); });
        } else if (verb == QLatin1String("quit")) {
            // Prefers the window's own action, so that whatever is connected to it runs as well;
            // without such an action the window is closed directly.
            if (auto *close = m_window->findChild<QAction *>(QStringLiteral("cClose")))
                close->trigger();
            else
                m_window->close();
        }
    }

    // Looks for the named widget in the modal dialog, then the active window, then the other
    // top-level windows; the first match ends the search. A window may be in the list twice, which
    // only repeats a failed search. The optional third word is a zero-based index: "tab pages 2"
    // picks the third page, "tab pages" the first.
    static bool driveWidget(const QString &verb, const QStringList &words)
    {
        QList<QWidget *> windows;
        for (QWidget *w : {QApplication::activeModalWidget(), QApplication::activeWindow()})
            if (w)
                windows << w;
        windows += QApplication::topLevelWidgets();
        const int n = words.size() > 2 ? words[2].toInt() : 0;
        for (QWidget *w : std::as_const(windows)) {
            if (!w->isVisible())
                continue;
            if (verb == QLatin1String("trigger")) {
                if (auto *a = w->findChild<QAction *>(words[1])) {
                    a->trigger();
                    return true;
                }
            } else if (verb == QLatin1String("click")) {
                if (auto *b = w->findChild<QAbstractButton *>(words[1])) {
                    b->click();
                    return true;
                }
            } else if (verb == QLatin1String("tab")) {
                if (auto *t = w->findChild<QTabWidget *>(words[1])) {
                    t->setCurrentIndex(n);
                    return true;
                }
            } else if (auto *v = w->findChild<QAbstractItemView *>(words[1]); v && v->model()) {
                v->setCurrentIndex(v->model()->index(n, 0));
                return true;
            }
        }
        return false;
    }

    TfmBrisel *m_window;
    std::function<QString()> m_serial;
    QPointer<QWidget> m_renderer;
    // Bytes read after the last newline, kept until the rest of their line arrives.
    QByteArray m_input;
    bool m_listPainted = false;
    // At most one of m_waitLoad and m_waitPaint is true: shown sets the first, loaded swaps them,
    // and the paint clears the second.
    bool m_waitLoad = false;
    bool m_waitPaint = false;
    // Above 0: keys still to send. 0: the last key is out and its paint is awaited. -1: no walk is
    // running.
    int m_walkLeft = -1;
    int m_walkPause = 150;
};

QPointer<Probe> g_probe;

} // namespace

bool enabled()
{
    return TimingLog::enabled();
}

void mark(const char *event, const QString &detail)
{
    TimingLog::mark(event, detail);
}

void install(TfmBrisel *window)
{
    if (!enabled())
        return;
    g_probe = new Probe(window);
    // The hooks hold no pointer to the probe but go through g_probe, so a call after the window's
    // end finds null and does nothing.
    TimingLog::setPreviewHooks([] { previewMessageShown(); }, [](QWidget *renderer, std::function<QString()> serial) {
        previewMessageLoaded(renderer, std::move(serial));
    });
    g_probe->watchList();
    g_probe->readCommands();
}

void setBareView(std::function<void(const QString &file)> load)
{
    g_bareView = std::move(load);
}

void previewMessageShown()
{
    if (g_probe)
        g_probe->messageShown();
}

void previewMessageLoaded(QWidget *renderer, std::function<QString()> serial)
{
    // The renderer is tested here because messageLoaded uses it without a check of its own.
    if (g_probe && renderer)
        g_probe->messageLoaded(renderer, std::move(serial));
}

} // namespace TimingProbe
