// The floor for the editor's benchmark: a bare QWebEngineView with the engine's defaults and nothing of
// the program, driven line by line on stdin so that the benchmark can take its figures by turns with the
// program's own in the same run. Every answer is one line on stdout.
//   size W H            the view's size (as the editor's body view)
//   windowsize W H      the size of the new window that "open FILE edit new" makes (as the editor's)
//   key FILE            loads FILE into the typing view (design mode from the document's start), the caret
//                       at the end; answers "ready"
//   type                one key "a" to the typing view until the document holds it; answers milliseconds
//   field               a window of a line edit above a bare view (as the editor's header above its body);
//                       answers "ready"
//   typefield           one key "a" to the line edit until it has painted it; answers milliseconds
//   open FILE edit|read loads FILE (a file url) into the load view, in design mode or read-only, until
//                       loaded and a script has run after it; answers milliseconds
//   open FILE edit new  the same in a new window around a view made ready ahead (as the editor opens an
//                       answer); answers milliseconds
//   open FILE edit ahead FORM  the same in a window made whole ahead and never shown before the load is
//                       asked for; FORM: "load" (the load asked for, then the window shown), "after" (shown,
//                       then the load asked for), "native" (its X window made ahead, unmapped, and the
//                       engine's page told it is visible; "winid" and "visible" each alone), "viewvisible"
//                       (as "open FILE edit new", the spare view's page told it is visible), "unmapped"
//                       (shown ahead with Qt::WA_DontShowOnScreen, put on the screen when the load is asked
//                       for; under X the window is mapped ahead all the same, so no choice for the program);
//                       answers milliseconds until loaded, a script run after it and the window exposed
//   quit
#include "bench/KeyToPaint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <cstdio>
#include <functional>
#include <unistd.h>
#include <memory>

namespace {

QSize g_size(900, 560);
QSize g_windowSize(900, 680); // the new window of "open FILE edit new"

void answer(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

QVariant runAndWait(QWebEnginePage *page, const QString &script, int timeoutMs = 30000)
{
    QVariant result;
    bool done = false;
    QEventLoop loop;
    page->runJavaScript(script, [&](const QVariant &v) {
        result = v;
        done = true;
        loop.quit();
    });
    if (!done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return result;
}

// Runs `begin` (which asks for a load, and may show the window) and waits for the view's load to end.
bool beginAndWaitLoad(QWebEngineView *view, const std::function<void()> &begin, int timeoutMs = 30000)
{
    bool ok = false, done = false;
    QEventLoop loop;
    auto c = QObject::connect(view, &QWebEngineView::loadFinished, &loop, [&](bool result) {
        ok = result;
        done = true;
        loop.quit();
    });
    begin();
    if (!done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QObject::disconnect(c);
    return ok;
}

bool loadAndWait(QWebEngineView *view, const QUrl &url, int timeoutMs = 30000)
{
    return beginAndWaitLoad(view, [&] { view->load(url); }, timeoutMs);
}

// The load `begin` asks for, timed from t's start until the page has answered a script after it (and,
// with `exposed`, that window is on the screen): the figure in ms, or "error ...".
QString timeLoad(QWebEngineView *view, QWidget *exposed, const QElapsedTimer &t, const std::function<void()> &begin,
                 const QString &trace)
{
    if (!beginAndWaitLoad(view, begin))
        return QStringLiteral("error load");
    const double loaded = double(t.nsecsElapsed()) / 1e6;
    runAndWait(view->page(), QStringLiteral("1"));
    if (exposed && !QTest::qWaitForWindowExposed(exposed, 30000))
        return QStringLiteral("error exposed");
    const double ready = double(t.nsecsElapsed()) / 1e6;
    if (qEnvironmentVariableIsSet("TOLVAR_BENCH_TRACE"))
        qWarning("floor %s: loaded %.0f, ready %.0f", qPrintable(trace), loaded, ready);
    return QString::number(ready, 'f', 2);
}

void designModeFromStart(QWebEngineView *view, bool on)
{
    const QString name = QStringLiteral("design");
    for (const QWebEngineScript &s : view->page()->scripts().find(name))
        view->page()->scripts().remove(s);
    if (!on)
        return;
    QWebEngineScript script;
    script.setName(name);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QStringLiteral("document.designMode = 'on';"));
    view->page()->scripts().insert(script);
}

using BenchKeys::keyToPaint;

void showAndActivate(QWidget *window)
{
    window->show();
    // Without a window manager the X server takes the focus request only for a mapped window.
    (void)QTest::qWaitForWindowExposed(window);
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window, 2000);
}

struct Floor {
    std::unique_ptr<QWidget> typingWindow, loadingWindow;
    QWebEngineView *typing = nullptr, *loading = nullptr;
    std::unique_ptr<QWidget> fieldWindow;
    QLineEdit *line = nullptr;
    QWidget *target = nullptr;

    QString field()
    {
        fieldWindow = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(fieldWindow.get());
        line = new QLineEdit;
        layout->addWidget(line);
        auto *view = new QWebEngineView;
        layout->addWidget(view, 1);
        fieldWindow->resize(1000, 700);
        view->setHtml(QStringLiteral("<html><body><p>x</p></body></html>"));
        showAndActivate(fieldWindow.get());
        QTest::qWait(300);
        line->setFocus();
        QTest::qWait(100);
        return QStringLiteral("ready");
    }

    QString typeField()
    {
        if (!line)
            return QStringLiteral("error no field");
        if (line->text().size() > 60)
            line->clear();
        return QString::number(keyToPaint(line), 'f', 2);
    }

    // A view in a window of its own, as a body view sits in a window.
    QWebEngineView *make(std::unique_ptr<QWidget> &window)
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *view = new QWebEngineView;
        layout->addWidget(view);
        window->resize(g_size);
        showAndActivate(window.get());
        return view;
    }

    QString key(const QString &file)
    {
        typing = make(typingWindow);
        designModeFromStart(typing, true);
        if (!loadAndWait(typing, QUrl::fromLocalFile(file)))
            return QStringLiteral("error load");
        typing->setFocus();
        QTest::qWait(100);
        target = typing->focusProxy() ? typing->focusProxy() : typing;
        QTest::keyClick(target, Qt::Key_End, Qt::ControlModifier);
        // The caret at the end also where the engine has set none yet (offscreen).
        runAndWait(typing->page(), QStringLiteral("(function () { var r = document.createRange(); r.selectNodeContents(document.body);"
                                                  " r.collapse(false); var s = getSelection(); s.removeAllRanges(); s.addRange(r); })()"));
        QTest::qWait(200);
        return QStringLiteral("ready");
    }

    QString type()
    {
        if (!typing)
            return QStringLiteral("error no view");
        // The typed letters are counted: the engine drops the white space between blocks at the first key.
        const QString length = QStringLiteral("(document.body.textContent.match(/a/g) || []).length");
        const int before = runAndWait(typing->page(), length).toInt();
        QElapsedTimer t;
        t.start();
        QTest::keyClicks(target, QStringLiteral("a"));
        while (runAndWait(typing->page(), length).toInt() <= before && t.elapsed() < 5000) {
        }
        return QString::number(double(t.nsecsElapsed()) / 1e6, 'f', 2);
    }

    // As the editor opens an answer: a new window around a view made ready ahead (its page and process
    // up, an empty page loaded from a file as the next document comes), the load asked for before the
    // window shows, until the document has loaded and a script has run after it.
    std::unique_ptr<QWebEngineView> spare, visibleSpare;
    QTemporaryDir spareDir;
    // pageVisible: the spare's page told it is visible before any window holds it.
    void makeSpare(std::unique_ptr<QWebEngineView> &slot, bool pageVisible)
    {
        const QString empty = spareDir.filePath(QStringLiteral("empty.html"));
        QFile file(empty);
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.write("<!DOCTYPE html><html><body></body></html>");
        file.close();
        slot = std::make_unique<QWebEngineView>();
        slot->resize(g_size);
        if (pageVisible)
            slot->page()->setVisible(true);
        loadAndWait(slot.get(), QUrl::fromLocalFile(empty));
    }
    QString openInNewWindow(const QString &file, bool edit, bool pageVisible = false)
    {
        std::unique_ptr<QWebEngineView> &spare = pageVisible ? visibleSpare : this->spare;
        if (!spare)
            makeSpare(spare, pageVisible);
        designModeFromStart(spare.get(), edit);
        QElapsedTimer t;
        t.start();
        auto window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        QWebEngineView *view = spare.release();
        layout->addWidget(view);
        window->resize(g_windowSize);
        const QString ready = timeLoad(
            view, nullptr, t,
            [&] {
                view->load(QUrl::fromLocalFile(file));
                window->show();
            },
            QStringLiteral("new window ") + (edit ? QStringLiteral("edit") : QStringLiteral("read")));
        if (ready.startsWith(QLatin1String("error")))
            return ready;
        window.reset();
        makeSpare(spare, pageVisible);
        return ready;
    }

    // A window made whole ahead of need (its layout, view, page and process; an empty page from a file
    // loaded), by one of the forms above; nothing is mapped before the timed load.
    std::unique_ptr<QWidget> aheadWindow;
    QWebEngineView *aheadView = nullptr;
    QString aheadForm;
    void makeAhead(const QString &form)
    {
        const QString empty = spareDir.filePath(QStringLiteral("empty.html"));
        QFile file(empty);
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.write("<!DOCTYPE html><html><body></body></html>");
        file.close();
        aheadWindow = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(aheadWindow.get());
        layout->setContentsMargins(0, 0, 0, 0);
        aheadView = new QWebEngineView;
        layout->addWidget(aheadView);
        aheadWindow->resize(g_windowSize);
        aheadForm = form;
        if (form == QLatin1String("native") || form == QLatin1String("winid"))
            (void)aheadWindow->winId();
        if (form == QLatin1String("native") || form == QLatin1String("visible"))
            aheadView->page()->setVisible(true);
        if (form == QLatin1String("unmapped")) {
            aheadWindow->setAttribute(Qt::WA_DontShowOnScreen);
            aheadWindow->show();
        }
        loadAndWait(aheadView, QUrl::fromLocalFile(empty));
        QTest::qWait(50);
    }
    QString openAhead(const QString &file, bool edit, const QString &form)
    {
        if (form == QLatin1String("viewvisible"))
            return openInNewWindow(file, edit, true);
        if (!aheadWindow || aheadForm != form)
            makeAhead(form);
        designModeFromStart(aheadView, edit);
        QWidget *window = aheadWindow.get();
        QWebEngineView *view = aheadView;
        QElapsedTimer t;
        t.start();
        const QString ready = timeLoad(
            view, window, t,
            [&] {
                if (form == QLatin1String("after")) {
                    window->show();
                    view->load(QUrl::fromLocalFile(file));
                } else if (form == QLatin1String("unmapped")) {
                    view->load(QUrl::fromLocalFile(file));
                    window->hide();
                    window->setAttribute(Qt::WA_DontShowOnScreen, false);
                    window->show();
                } else {
                    view->load(QUrl::fromLocalFile(file));
                    window->show();
                }
            },
            QStringLiteral("ahead ") + form);
        if (ready.startsWith(QLatin1String("error")))
            return ready;
        aheadWindow.reset();
        makeAhead(form);
        return ready;
    }

    QString open(const QString &file, bool edit)
    {
        if (!loading)
            loading = make(loadingWindow);
        // As the editor's spare view: the engine's page and process exist before timing.
        designModeFromStart(loading, false);
        loadAndWait(loading, QUrl(QStringLiteral("about:blank")));
        designModeFromStart(loading, edit);
        QElapsedTimer t;
        t.start();
        if (!loadAndWait(loading, QUrl::fromLocalFile(file)))
            return QStringLiteral("error load");
        const double loaded = double(t.nsecsElapsed()) / 1e6;
        runAndWait(loading->page(), QStringLiteral("1"));
        if (qEnvironmentVariableIsSet("TOLVAR_BENCH_TRACE"))
            qWarning("floor %s: loaded %.0f, ready %.0f (%dx%d)", edit ? "edit" : "read", loaded, double(t.nsecsElapsed()) / 1e6, loading->width(), loading->height());
        return QString::number(double(t.nsecsElapsed()) / 1e6, 'f', 2);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Floor floor;
    // One command at a time: the benchmark waits for each answer before it sends the next.
    QByteArray pending;
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, n);
        input.setEnabled(false);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QStringList words = QString::fromLocal8Bit(pending.left(end)).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            pending.remove(0, end + 1);
            const QString command = words.value(0);
            if (command == QLatin1String("size") && words.size() == 3) {
                g_size = QSize(words[1].toInt(), words[2].toInt());
                answer(QStringLiteral("ok"));
            } else if (command == QLatin1String("windowsize") && words.size() == 3) {
                g_windowSize = QSize(words[1].toInt(), words[2].toInt());
                answer(QStringLiteral("ok"));
            } else if (command == QLatin1String("key") && words.size() == 2) {
                answer(floor.key(words[1]));
            } else if (command == QLatin1String("field")) {
                answer(floor.field());
            } else if (command == QLatin1String("typefield")) {
                answer(floor.typeField());
            } else if (command == QLatin1String("type")) {
                answer(floor.type());
            } else if (command == QLatin1String("open") && words.size() == 4 && words[3] == QLatin1String("new")) {
                answer(floor.openInNewWindow(words[1], words[2] == QLatin1String("edit")));
            } else if (command == QLatin1String("open") && words.size() == 5 && words[3] == QLatin1String("ahead")) {
                answer(floor.openAhead(words[1], words[2] == QLatin1String("edit"), words[4]));
            } else if (command == QLatin1String("open") && words.size() == 3) {
                answer(floor.open(words[1], words[2] == QLatin1String("edit")));
            } else if (command == QLatin1String("quit")) {
                app.quit();
                return;
            } else {
                answer(QStringLiteral("error ") + command);
            }
        }
        input.setEnabled(true);
    });
    return app.exec();
}
