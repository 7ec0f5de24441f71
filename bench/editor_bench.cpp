// The mail editor, each figure against a reference taken by turns in the same run (the machine's load
// cancels out of the ratios). The reference for typing and for opening is the bare engine: the program
// bench_engine_floor beside this one (a QWebEngineView with the engine's defaults, nothing of ours), fed
// the very document the editor holds. Run without QT_QPA_PLATFORM, the program runs itself three times:
// offscreen, under an X server of its own (Xvfb) and under Xvfb with a window manager (openbox, when
// installed); with QT_QPA_PLATFORM set it runs once on that platform.
//   BM_OpenReplyTo1MBHtml: from the raw 1 MB HTML mail to the answer's body loaded and ready for typing
//     (in the edit view an editor before it made ready), against the preview showing that mail and
//     against the bare engine loading the editor's page in design mode and read-only into a view already
//     shown, and in design mode into a new window around a view made ready ahead, as the editor opens;
//   BM_TypeInEmptyDraft, BM_TypeIn10kReply: a key press in the body until the document holds the
//     character, against the same key into the bare view of the same document;
//   BM_TypeInSubject, BM_TypeInAddress: a key in the subject and the "An" field until the field has
//     painted it, against a bare line edit above a bare view;
//   BM_TypeIn1MBDraft: typing into a 1 MB HTML draft against an empty draft.
// TOLVAR_BENCH_FLOOR_AHEAD (e.g. "load,after,native,unmapped") times the bare engine also opening the
// answer's page in a window made whole ahead of need, by each form named (see engine_floor.cpp).
// TOLVAR_BENCH_FLOOR_WINDOW makes the bare typing view as big as the editor's window, not its body view.
// TOLVAR_BENCH_TRACE prints the engine's load stages (for the answer also when the editor's handler of the
// load ran and when what it queued had run); TOLVAR_BENCH_ANSWERS sets the number of answers (25);
// TOLVAR_BENCH_PROBE the engine's own time for one typed character at the start, middle and end of the
// big draft and for reading its whole text.
#include "bench/KeyToPaint.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "message/render/web/MessageDisplay.h"
#include "message/compose/SpellCheck.h"
#include "message/write/EditorScripts.h"
#include "message/write/web/TfmMainWrite7.h"
#include "platform/web/WebView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

QByteArray bigHtml()
{
    QByteArray html;
    int n = 0;
    while (html.size() < 1000 * 1000) {
        html += "<p>Sehr geehrte Damen und Herren, dies ist Absatz " + QByteArray::number(n++)
            + " mit <b>fettem</b> und <a href=\"https://example.org/x\">verlinktem</a> Text, \xc3\xa4\xc3\xb6\xc3\xbc.</p>\r\n";
    }
    return html;
}

QByteArray bigMail()
{
    return "From: Bench <bench@example.org>\r\nTo: ich@example.org\r\nSubject: Rundmail\r\nMessage-ID: <b@bench>\r\n"
           "Date: Mon, 14 Dec 2026 10:00:00 +0100\r\nMIME-Version: 1.0\r\n"
           "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n<html><body>"
        + bigHtml() + "</body></html>\r\n";
}

void closeEditor(TfmMainWrite7 *e)
{
    e->SetModified(false);
    e->close();
    QApplication::processEvents();
}

// The spare edit view that an editor has made ready for the next one, as after a user's pause.
void waitForSpare()
{
    QElapsedTimer t;
    t.start();
    while (!TfmMainWrite7::SpareBodyReady() && t.elapsed() < 5000)
        QTest::qWait(20);
}

// The preview's pair of views in a window of their own, as the main window shows a selected message.
struct Preview {
    QTabWidget pages;
    Platform::WebView *text = new Platform::WebView;
    Platform::WebView *html = new Platform::WebView;
    TMessageDisplay display{&pages, text, html, nullptr};
    Preview()
    {
        pages.addTab(text, QStringLiteral("Text"));
        pages.addTab(html, QStringLiteral("Html"));
        pages.resize(900, 680);
        pages.show();
    }
    void show(const QByteArray &raw)
    {
        display.show(&raw);
        html->waitForLoad(30000);
        text->waitForLoad(30000);
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The bare engine in a process of its own, asked one command at a time (see engine_floor.cpp).
class Floor {
public:
    Floor()
    {
        const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_engine_floor"));
        if (qgetenv("QT_QPA_PLATFORM") == "xcb") {
            // On an X server of its own, as this program's window has its own: two windows of one
            // server would take the keyboard focus from each other, and a window without it gets no
            // caret. With the window manager when this program has one.
            QString command = QStringLiteral("exec ") + program;
            if (qgetenv("TOLVAR_BENCH_WM") == "openbox")
                command = QStringLiteral("openbox >/dev/null 2>&1 & sleep 1; ") + command;
            m_process.setProgram(QStringLiteral("xvfb-run"));
            m_process.setArguments({QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x800x24"),
                                    QStringLiteral("sh"), QStringLiteral("-c"), command});
        } else {
            m_process.setProgram(program);
        }
        if (!qEnvironmentVariableIsSet("TOLVAR_BENCH_TRACE"))
            m_process.setStandardErrorFile(QProcess::nullDevice());
        else
            m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        m_process.waitForStarted(10000);
    }
    ~Floor()
    {
        if (m_process.state() == QProcess::Running) {
            m_process.write("quit\n");
            if (!m_process.waitForFinished(10000))
                m_process.kill();
        }
    }
    QString ask(const QString &line, int timeoutMs = 60000)
    {
        if (m_process.state() != QProcess::Running)
            return QStringLiteral("error not running");
        m_process.write((line + QLatin1Char('\n')).toLocal8Bit());
        QElapsedTimer t;
        t.start();
        while (!m_process.canReadLine() && t.elapsed() < timeoutMs && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(100);
        return QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }
    // Milliseconds, or a negative figure when the floor failed.
    double time(const QString &line)
    {
        bool ok = false;
        const double ms = ask(line).toDouble(&ok);
        return ok ? ms : -1;
    }

private:
    QProcess m_process;
};

// The document a view holds now, as a page file for the bare engine.
QString writeDocument(Platform::WebView *view, const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write("\xEF\xBB\xBF<!DOCTYPE html>\n");
    file.write(view->runScriptAndWait(QStringLiteral("document.documentElement.outerHTML"), 30000).toString().toUtf8());
    return path;
}

void report(benchmark::State &state, const char *name, const std::vector<double> &ours, const std::vector<double> &floor)
{
    if (qEnvironmentVariableIsSet("TOLVAR_BENCH_TRACE")) {
        QString line;
        for (size_t i = 0; i < ours.size(); ++i)
            line += QStringLiteral(" %1/%2").arg(ours[i], 0, 'f', 1).arg(i < floor.size() ? floor[i] : 0, 0, 'f', 1);
        qWarning("%s (ours/floor):%s", name, qPrintable(line));
    }
    state.counters[std::string(name) + "_ms"] = median(ours);
    state.counters["floor_ms"] = median(floor);
    state.counters["ratio"] = median(ours) / std::max(0.001, median(floor));
}

// The load's stages as the engine reports them, in milliseconds from the clock's start.
struct LoadStamps {
    QString text;
    void watch(QWebEnginePage *page, const QElapsedTimer &clock, QObject *context)
    {
        if (!qEnvironmentVariableIsSet("TOLVAR_BENCH_TRACE"))
            return;
        QObject::connect(page, &QWebEnginePage::loadProgress, context, [this, &clock](int p) {
            text += QStringLiteral(" %1%@%2").arg(p).arg(clock.elapsed());
        });
        QObject::connect(page, &QWebEnginePage::renderProcessPidChanged, context, [this, &clock] {
            text += QStringLiteral(" new-renderer@%1").arg(clock.elapsed());
        });
        QObject::connect(page, &QWebEnginePage::loadStarted, context, [this, &clock, page] {
            text += QStringLiteral(" start(%1)@%2").arg(page->requestedUrl().scheme()).arg(clock.elapsed());
        });
        QObject::connect(page, &QWebEnginePage::loadFinished, context, [this, &clock](bool ok) {
            text += QStringLiteral(" end(%1)@%2").arg(ok ? "ok" : "failed").arg(clock.elapsed());
        });
    }
};

void BM_OpenReplyTo1MBHtml(benchmark::State &state)
{
    const QByteArray raw = bigMail();
    Preview preview;
    preview.show(raw);
    {
        // The engine's page process is up before timing.
        auto *warm = new TfmMainWrite7;
        warm->show();
        warm->waitForBody(30000);
        closeEditor(warm);
        waitForSpare();
    }
    Floor floor;
    // The bare engine's new window as big as the editor's (the window system composes it whole).
    if (floor.ask(QStringLiteral("windowsize 900 680")) != QLatin1String("ok"))
        state.SkipWithError("the bare engine did not start");
    QTemporaryDir pages;
    QString pageFile; // the editor's page of the answer, for the bare engine
    std::vector<double> editor, shown, floorEdit, floorRead, floorNew;
    const QStringList aheadForms = qEnvironmentVariable("TOLVAR_BENCH_FLOOR_AHEAD").split(QLatin1Char(','), Qt::SkipEmptyParts);
    std::vector<std::vector<double>> floorAhead(aheadForms.size());
    for (auto _ : state) {
        state.PauseTiming();
        QElapsedTimer p;
        p.start();
        QObject context;
        LoadStamps previewStamps;
        previewStamps.watch(preview.html->page(), p, &context);
        preview.show(raw);
        shown.push_back(double(p.nsecsElapsed()) / 1e6);
        if (qEnvironmentVariableIsSet("TOLVAR_BENCH_TRACE")) {
            preview.html->runScriptAndWait(QStringLiteral("1"), 30000);
            previewStamps.text += QStringLiteral(" idle@%1").arg(p.elapsed());
        }
        if (!pageFile.isEmpty()) {
            floorEdit.push_back(floor.time(QStringLiteral("open %1 edit").arg(pageFile)));
            floorRead.push_back(floor.time(QStringLiteral("open %1 read").arg(pageFile)));
            floorNew.push_back(floor.time(QStringLiteral("open %1 edit new").arg(pageFile)));
            for (qsizetype i = 0; i < aheadForms.size(); ++i)
                floorAhead[i].push_back(floor.time(QStringLiteral("open %1 edit ahead %2").arg(pageFile, aheadForms[i])));
        }
        state.ResumeTiming();

        QElapsedTimer t;
        t.start();
        auto *e = new TfmMainWrite7;
        const qint64 made = t.elapsed();
        LoadStamps stamps;
        stamps.watch(e->EWB->page(), t, e);
        if (qEnvironmentVariableIsSet("TOLVAR_BENCH_TRACE")) {
            // Connected after the editor's own handler of the load: what that handler queued in the page
            // (the cleaning pass) has run when this script returns.
            QObject::connect(e->EWB, &Platform::WebView::documentLoaded, e, [&stamps, &t, e] {
                stamps.text += QStringLiteral(" handled@%1").arg(t.elapsed());
                e->EWB->runScriptRaw(QStringLiteral("1"), [&stamps, &t](const QVariant &) {
                    stamps.text += QStringLiteral(" queued-done@%1").arg(t.elapsed());
                });
            });
        }
        e->SourceRef.mode = 1;
        e->LoadReply(raw, true, QString(), QString());
        const qint64 filled = t.elapsed();
        e->InitWindow(false, false);
        e->show();
        // The preview's size: the offscreen screen is small, and each new editor is placed further down
        // in cascade and narrowed to the screen.
        e->resize(900, 680);
        const qint64 shownAt = t.elapsed();
        e->EWB->waitForLoad(30000);
        const qint64 loaded = t.elapsed();
        if (!e->waitForBody(30000))
            state.SkipWithError("the body did not load");
        // Ready for typing: the page has run what the editor queued after the load (the cleaning pass);
        // a long quote may still be coming in behind it.
        e->EWB->runScriptRawAndWait(QStringLiteral("1"), 30000);
        editor.push_back(double(t.nsecsElapsed()) / 1e6);
        if (qEnvironmentVariableIsSet("TOLVAR_BENCH_TRACE")) {
            // The quote coming in behind: the page answered every 10 ms until all of it is in; the
            // longest answer is how long a key would have waited at worst.
            qint64 longest = 0;
            const QTimer *mover = e->findChild<QTimer *>(QStringLiteral("QuoteTimer"));
            while (e->EWB->hasScriptPrefix() && t.elapsed() < 60000) {
                QElapsedTimer ping;
                ping.start();
                e->EWB->runScriptRawAndWait(QStringLiteral("1"), 30000);
                longest = std::max(longest, ping.elapsed());
                QTest::qWait(10);
            }
            stamps.text += QStringLiteral(" quote-in@%1 (longest answer %2 ms, mover %3)")
                               .arg(t.elapsed())
                               .arg(longest)
                               .arg(mover && mover->isActive() ? QStringLiteral("on") : QStringLiteral("off"));
            qWarning("editor: made %lld, filled %lld, shown %lld,%s, loaded %lld, ready %.0f (%dx%d); preview:%s, shown %.0f",
                     made, filled, shownAt, qPrintable(stamps.text), loaded, editor.back(), e->EWB->width(), e->EWB->height(),
                     qPrintable(previewStamps.text), shown.back());
        }
        state.PauseTiming();
        if (pageFile.isEmpty()) {
            // The first answer is not counted: its page file goes to the bare engine, which then takes
            // its turns with the others.
            editor.pop_back();
            shown.pop_back();
            const QString own = e->EWB->url().toLocalFile();
            pageFile = pages.filePath(QStringLiteral("answer.html"));
            if (own.isEmpty() || !QFile::copy(own, pageFile))
                pageFile = writeDocument(e->EWB, pages, QStringLiteral("answer.html"));
        }
        closeEditor(e);
        waitForSpare();
        state.ResumeTiming();
    }
    state.counters["editor_ms"] = median(editor);
    state.counters["preview_ms"] = median(shown);
    state.counters["ratio"] = median(editor) / std::max(0.001, median(shown));
    state.counters["floor_edit_ms"] = median(floorEdit);
    state.counters["floor_read_ms"] = median(floorRead);
    state.counters["ratio_floor_edit"] = median(editor) / std::max(0.001, median(floorEdit));
    state.counters["floor_new_ms"] = median(floorNew);
    state.counters["ratio_floor_new"] = median(editor) / std::max(0.001, median(floorNew));
    for (qsizetype i = 0; i < aheadForms.size(); ++i)
        state.counters[("floor_ahead_" + aheadForms[i] + "_ms").toStdString()] = median(floorAhead[i]);
    // Each answer against the floor's figures taken just before it: a drift of the machine's load
    // over the run falls out of these.
    auto pairs = [&editor](const std::vector<double> &floorTimes) {
        std::vector<double> r;
        for (size_t i = 0; i < editor.size() && i < floorTimes.size(); ++i)
            r.push_back(editor[i] / std::max(0.001, floorTimes[i]));
        return median(r);
    };
    state.counters["pair_ratio_floor_edit"] = pairs(floorEdit);
    state.counters["pair_ratio_floor_new"] = pairs(floorNew);
}
// TOLVAR_BENCH_ANSWERS answers instead of 25 (a shorter run to look at the stamps, or under a profiler).
int answerRuns()
{
    const int n = qEnvironmentVariableIntValue("TOLVAR_BENCH_ANSWERS");
    return n >= 2 ? n : 25;
}
BENCHMARK(BM_OpenReplyTo1MBHtml)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(answerRuns());

const char kCountTyped[] = "(document.body.textContent.match(/a/g) || []).length";

// An editor window on a draft, the caret at the end of its text, as a user puts it there. The window is
// made active once, as a user's typing goes on in one window.
struct Draft {
    TfmMainWrite7 *e = new TfmMainWrite7;
    Platform::WebView *view = nullptr;
    QWidget *target = nullptr;
    QString lengthScript = QStringLiteral("document.getElementById('end').textContent.length");

    bool open(const QByteArray &body)
    {
        e->SetBodyHtml(QString::fromUtf8("<html><body>" + body + "<p id=\"end\">Ende</p></body></html>"));
        return show();
    }
    // A new mail as "Neue Nachricht" opens it, or the answer to a message. The typed letters are
    // counted: the engine drops the page's white space between blocks at the first key.
    bool openNew()
    {
        lengthScript = QString::fromLatin1(kCountTyped);
        return show();
    }
    bool openReply(const QByteArray &raw)
    {
        lengthScript = QString::fromLatin1(kCountTyped);
        e->SourceRef.mode = 1;
        return e->LoadReply(raw, true, QString(), QString()) && show();
    }
    bool show()
    {
        e->InitWindow(false, false);
        e->resize(1000, 700);
        e->show();
        // Without a window manager the X server takes the focus request only for a mapped window.
        (void)QTest::qWaitForWindowExposed(e);
        e->activateWindow();
        (void)QTest::qWaitForWindowActive(e, 2000);
        if (!e->waitForBody(30000))
            return false;
        view = e->EWB;
        view->setFocus();
        QTest::qWait(100);
        target = view->focusProxy() ? view->focusProxy() : view;
        QTest::keyClick(target, Qt::Key_End, Qt::ControlModifier);
        QTest::qWait(200);
        return true;
    }
    // One key, until the document holds it; milliseconds.
    double type()
    {
        const int before = view->runScriptAndWait(lengthScript).toInt();
        QElapsedTimer t;
        t.start();
        QTest::keyClicks(target, QStringLiteral("a"));
        while (view->runScriptAndWait(lengthScript).toInt() <= before && t.elapsed() < 5000) {
        }
        return double(t.nsecsElapsed()) / 1e6;
    }
    ~Draft() { closeEditor(e); }
};

using BenchKeys::keyToPaint;

constexpr int kKeys = 30;

// Keys in the body of a draft by turns with the same key in the bare engine's view of the same document.
void typeAgainstFloor(benchmark::State &state, Draft &draft)
{
    Floor floor;
    QTemporaryDir dir;
    const QString file = writeDocument(draft.view, dir, QStringLiteral("draft.html"));
    // The bare view as big as the editor's body view, or with TOLVAR_BENCH_FLOOR_WINDOW as big as its
    // whole window (what the window system composes after each change of the page).
    const QSize size = qEnvironmentVariableIsSet("TOLVAR_BENCH_FLOOR_WINDOW") ? draft.e->size() : draft.view->size();
    if (floor.ask(QStringLiteral("size %1 %2").arg(size.width()).arg(size.height())) != QLatin1String("ok")
        || floor.ask(QStringLiteral("key %1").arg(file)) != QLatin1String("ready")) {
        state.SkipWithError("the bare engine did not start");
        return;
    }
    draft.e->activateWindow();
    (void)QTest::qWaitForWindowActive(draft.e, 2000);
    std::vector<double> ours, bare;
    for (auto _ : state) {
        bare.push_back(floor.time(QStringLiteral("type")));
        ours.push_back(draft.type());
        state.SetIterationTime(ours.back() / 1000.0);
    }
    report(state, "editor", ours, bare);
}

void BM_TypeInEmptyDraft(benchmark::State &state)
{
    Draft draft;
    if (!draft.openNew()) {
        state.SkipWithError("the body did not load");
        return;
    }
    typeAgainstFloor(state, draft);
}
BENCHMARK(BM_TypeInEmptyDraft)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kKeys);

// A reply to a normal HTML mail of about 10 kB.
QByteArray normalMail()
{
    QByteArray html;
    for (int n = 0; html.size() < 10 * 1000; ++n)
        html += "<p>Hallo Frau M\xc3\xbcller, anbei Punkt " + QByteArray::number(n)
            + " der Liste mit <b>Terminen</b> f\xc3\xbcr die n\xc3\xa4" "chste Woche und ein <a href=\"https://example.org/\">Verweis</a>.</p>\r\n";
    return "From: =?UTF-8?Q?J=C3=BCrgen_Wei=C3=9F?= <jw@example.org>\r\nTo: ich@example.org\r\n"
           "Subject: =?UTF-8?Q?Termine_f=C3=BCr_n=C3=A4chste_Woche?=\r\nMessage-ID: <n@bench>\r\n"
           "Date: Mon, 14 Dec 2026 10:00:00 +0100\r\nMIME-Version: 1.0\r\n"
           "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n<html><body>"
        + html + "</body></html>\r\n";
}

void BM_TypeIn10kReply(benchmark::State &state)
{
    Draft draft;
    if (!draft.openReply(normalMail())) {
        state.SkipWithError("the body did not load");
        return;
    }
    typeAgainstFloor(state, draft);
}
BENCHMARK(BM_TypeIn10kReply)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kKeys);

// Keys in a header field by turns with a bare line edit above a bare view.
void typeFieldAgainstFloor(benchmark::State &state, QLineEdit *(*field)(TfmMainWrite7 *))
{
    Draft draft;
    Floor floor;
    if (!draft.openNew() || floor.ask(QStringLiteral("field")) != QLatin1String("ready")) {
        state.SkipWithError("the editor or the bare engine did not start");
        return;
    }
    draft.e->activateWindow();
    (void)QTest::qWaitForWindowActive(draft.e, 2000);
    QLineEdit *edit = field(draft.e);
    edit->setFocus();
    QTest::qWait(100);
    std::vector<double> ours, bare;
    for (auto _ : state) {
        bare.push_back(floor.time(QStringLiteral("typefield")));
        if (edit->text().size() > 60)
            edit->clear();
        ours.push_back(keyToPaint(edit));
        state.SetIterationTime(ours.back() / 1000.0);
    }
    report(state, "editor", ours, bare);
}

void BM_TypeInSubject(benchmark::State &state)
{
    typeFieldAgainstFloor(state, [](TfmMainWrite7 *e) { return e->edtSubject; });
}
BENCHMARK(BM_TypeInSubject)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kKeys);

void BM_TypeInAddress(benchmark::State &state)
{
    typeFieldAgainstFloor(state, [](TfmMainWrite7 *e) { return e->edtTo->lineEdit(); });
}
BENCHMARK(BM_TypeInAddress)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kKeys);

// The engine's own time, measured inside the page: one character typed by the editing command at
// the start, in the middle and at the end of the text, and the whole text read once (what the engine
// does for the input method after every change of a designMode document).
const char kProbe[] = R"JS((function () {
    function typed(node) {
        getSelection().collapse(node, 0);
        var t0 = performance.now();
        for (var i = 0; i < 10; ++i) document.execCommand('insertText', false, 'a');
        return ((performance.now() - t0) / 10).toFixed(1);
    }
    var ps = document.body.querySelectorAll('p');
    var r = ['start ' + typed(ps[0].firstChild), 'middle ' + typed(ps[ps.length >> 1].firstChild),
             'end ' + typed(document.getElementById('end').firstChild)];
    var t0 = performance.now();
    var n = document.body.innerText.length;
    r.push('whole text ' + (performance.now() - t0).toFixed(1) + ' (' + n + ' characters)');
    document.execCommand('undo');
    return r.join(', ');
})())JS";

void BM_TypeIn1MBDraft(benchmark::State &state)
{
    Draft big, empty;
    if (!big.open(bigHtml()) || !empty.open("<p>x</p>")) {
        state.SkipWithError("the body did not load");
        return;
    }
    if (qEnvironmentVariableIsSet("TOLVAR_BENCH_PROBE")) {
        qWarning("engine, ms a character: %s", qPrintable(big.view->runScriptAndWait(QString::fromUtf8(kProbe)).toString()));
        // The cleaning pass over the document that follows its load and every insertion (the first one
        // also waits for the layout the typing above left).
        QElapsedTimer t;
        t.start();
        big.view->runScriptAndWait(EditorPrepareScript(QString()), 120000);
        const double firstPass = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        big.view->runScriptAndWait(EditorPrepareScript(QString()), 120000);
        qWarning("cleaning pass %.0f ms, again %.0f ms", firstPass, double(t.nsecsElapsed()) / 1e6);
        t.restart();
        big.view->runScriptAndWait(QStringLiteral("document.designMode = 'off'; document.body.offsetHeight"), 120000);
        const double off = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        big.view->runScriptAndWait(QStringLiteral("document.designMode = 'on'; document.body.offsetHeight"), 120000);
        qWarning("design mode off %.0f ms, on %.0f ms", off, double(t.nsecsElapsed()) / 1e6);
        // The draft's snapshot (markup and text) that storing, sending and the automatic draft take.
        t.restart();
        const QVariantMap snap = big.view->runScriptAndWait(EditorSnapshotScript(QString()), 120000).toMap();
        qWarning("snapshot %.0f ms: %lld characters of markup, %lld of text", double(t.nsecsElapsed()) / 1e6,
                 qlonglong(snap.value(QStringLiteral("html")).toString().size()),
                 qlonglong(snap.value(QStringLiteral("text")).toString().size()));
        // The spelling check's pass over that text, each word looked up where it stands.
        QTemporaryDir dir;
        TSpellOptions o;
        o.dictDir = dir.filePath(QStringLiteral("Dict")); // Debian's dictionaries
        o.custDictDir = dir.filePath(QStringLiteral("Eigen"));
        TSpellChecker checker;
        if (checker.Apply(o)) {
            static const QRegularExpression wordPattern(QStringLiteral("[\\p{L}\\p{N}'-]+"));
            const QString text = snap.value(QStringLiteral("text")).toString();
            t.restart();
            int words = 0, unknown = 0;
            for (auto it = wordPattern.globalMatch(text); it.hasNext(); ++words)
                unknown += checker.Check(it.next().captured(0)) ? 0 : 1;
            qWarning("spelling: %d words looked up in %.0f ms (%d unknown)", words, double(t.nsecsElapsed()) / 1e6, unknown);
        }
        // Design mode switched off and on above took the caret: back to the end of the text.
        big.view->runScriptAndWait(QStringLiteral("(function () { document.body.focus(); var r = document.createRange();"
                                                  " r.selectNodeContents(document.getElementById('end')); r.collapse(false);"
                                                  " var s = getSelection(); s.removeAllRanges(); s.addRange(r); })()"), 30000);
        QTest::qWait(200);
    }
    std::vector<double> times, emptyTimes;
    for (auto _ : state) {
        emptyTimes.push_back(empty.type());
        times.push_back(big.type());
        state.SetIterationTime(times.back() / 1000.0);
    }
    state.counters["median_ms"] = median(times);
    state.counters["empty_median_ms"] = median(emptyTimes);
    state.counters["ratio"] = median(times) / std::max(0.001, median(emptyTimes));
}
BENCHMARK(BM_TypeIn1MBDraft)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

namespace {

QByteArray quoted(const QByteArray &word)
{
    QByteArray q = word;
    q.replace('\'', "'\\''");
    return '\'' + q + '\'';
}

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("?");
}

// This program once per platform: offscreen, under Xvfb, under Xvfb with a window manager.
int runOnEveryPlatform(int argc, char **argv)
{
    QByteArray self = quoted(QFile::encodeName(QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath()));
    for (int i = 1; i < argc; ++i)
        self += ' ' + quoted(argv[i]);
    const QByteArray xvfb = "xvfb-run -a -s '-screen 0 1280x800x24' ";
    const QByteArray env = "env LANG=C.UTF-8 TOLVAR_BENCH_CHILD=1 ";
    struct Run {
        const char *label;
        QByteArray command;
    };
    std::vector<Run> runs = {{"offscreen", env + "QT_QPA_PLATFORM=offscreen " + self},
                             {"Xvfb", xvfb + env + "QT_QPA_PLATFORM=xcb " + self}};
    if (!QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        runs.push_back({"Xvfb with openbox",
                        xvfb + "sh -c " + quoted("openbox >/dev/null 2>&1 & sleep 1; exec " + env + "TOLVAR_BENCH_WM=openbox QT_QPA_PLATFORM=xcb " + self)});
    else
        std::printf("openbox is not installed: no run with a window manager\n");
    int result = 0;
    for (const Run &run : runs) {
        std::printf("== %s (load %s)\n", run.label, loadAverage().constData());
        std::fflush(stdout);
        if (std::system(run.command.constData()) != 0)
            result = 1;
        std::printf("== %s done (load %s)\n", run.label, loadAverage().constData());
        std::fflush(stdout);
    }
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("TOLVAR_BENCH_CHILD"))
        return runOnEveryPlatform(argc, argv);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Offscreen the engine has no display to draw with; under X it runs with the program's own
    // settings (the engine's defaults), as a user has it.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS") && qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu --disable-background-networking");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Nothing of the user's own: settings and drafts go to a folder of the run.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("TOLVAR_DATA_DIR", QFile::encodeName(home.path() + QStringLiteral("/data")));
    // The mail folder too (the editor keeps its text blocks there): never one beside the program, which
    // every later start from the build folder would take for its own.
    UserBaseFolder = home.path() + QStringLiteral("/");
    QApplication app(argc, argv);
    States.SendformatIndex = 1;
    States.HistoryTo = false;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
