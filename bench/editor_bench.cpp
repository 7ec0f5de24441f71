// The mail editor with big documents, offscreen, each against a reference taken by turns in the same
// run (the machine's load cancels out of the ratios): opening an answer to a 1 MB HTML mail (from the
// raw message to the body loaded and ready for typing, in the edit view an editor before it made ready)
// against the preview showing that mail; typing into a 1 MB HTML draft (a key press to the document
// holding the new character) against typing into an empty draft. TOLVAR_BENCH_TRACE prints the engine's load stages; TOLVAR_BENCH_PROBE the engine's
// own time for one typed character at the start, middle and end of the big draft and for reading its
// whole text.
#include "core/UnitStates.h"
#include "message/render/web/MessageDisplay.h"
#include "message/compose/SpellCheck.h"
#include "message/write/EditorScripts.h"
#include "message/write/web/TfmMainWrite7.h"
#include "platform/web/WebView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

#include <algorithm>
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
    std::vector<double> editor, shown;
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
        state.ResumeTiming();

        QElapsedTimer t;
        t.start();
        auto *e = new TfmMainWrite7;
        const qint64 made = t.elapsed();
        LoadStamps stamps;
        stamps.watch(e->EWB->page(), t, e);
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
        // Ready for typing: the page has run what the editor queued after the load (the cleaning pass).
        e->EWB->runScriptAndWait(QStringLiteral("1"), 30000);
        editor.push_back(double(t.nsecsElapsed()) / 1e6);
        if (qEnvironmentVariableIsSet("TOLVAR_BENCH_TRACE"))
            qWarning("editor: made %lld, filled %lld, shown %lld,%s, loaded %lld, ready %.0f (%dx%d); preview:%s, shown %.0f",
                     made, filled, shownAt, qPrintable(stamps.text), loaded, editor.back(), e->EWB->width(), e->EWB->height(),
                     qPrintable(previewStamps.text), shown.back());
        state.PauseTiming();
        closeEditor(e);
        waitForSpare();
        state.ResumeTiming();
    }
    state.counters["editor_ms"] = median(editor);
    state.counters["preview_ms"] = median(shown);
    state.counters["ratio"] = median(editor) / std::max(0.001, median(shown));
}
BENCHMARK(BM_OpenReplyTo1MBHtml)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);

// An editor window on a draft, the caret at the end of its text, as a user puts it there.
struct Draft {
    TfmMainWrite7 *e = new TfmMainWrite7;
    Platform::WebView *view = nullptr;
    QWidget *target = nullptr;
    const QString lengthScript = QStringLiteral("document.getElementById('end').textContent.length");

    bool open(const QByteArray &body)
    {
        e->SetBodyHtml(QString::fromUtf8("<html><body>" + body + "<p id=\"end\">Ende</p></body></html>"));
        e->InitWindow(false, false);
        e->resize(1000, 700);
        e->show();
        e->activateWindow();
        (void)QTest::qWaitForWindowExposed(e);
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
        e->activateWindow();
        view->setFocus();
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

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu --disable-background-networking");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Nothing of the user's own: settings and drafts go to a folder of the run.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("TOLVAR_DATA_DIR", QFile::encodeName(home.path() + QStringLiteral("/data")));
    QApplication app(argc, argv);
    States.SendformatIndex = 1;
    States.HistoryTo = false;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
