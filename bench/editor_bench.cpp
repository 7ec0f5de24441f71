// The mail editor with big documents, offscreen: opening an answer to a 1 MB HTML mail (from the raw
// message to the body loaded and ready for typing), and typing into a 1 MB HTML draft (a key press to
// the document holding the new character; median over the presses).
#include "core/UnitStates.h"
#include "message/write/web/TfmMainWrite7.h"
#include "platform/web/WebView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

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

void BM_OpenReplyTo1MBHtml(benchmark::State &state)
{
    const QByteArray raw = bigMail();
    {
        // The engine's page process is up before timing.
        auto *warm = new TfmMainWrite7;
        warm->show();
        warm->waitForBody(30000);
        closeEditor(warm);
    }
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto *e = new TfmMainWrite7;
        const qint64 made = t.elapsed();
        e->SourceRef.mode = 1;
        e->LoadReply(raw, true, QString(), QString());
        const qint64 filled = t.elapsed();
        e->InitWindow(false, false);
        e->show();
        const qint64 shown = t.elapsed();
        e->EWB->waitForLoad(30000);
        const qint64 loaded = t.elapsed();
        if (qEnvironmentVariableIsSet("TOLVAR_BENCH_TRACE"))
            qWarning("made %lld filled %lld shown %lld loaded %lld", made, filled, shown, loaded);
        if (!e->waitForBody(30000))
            state.SkipWithError("the body did not load");
        state.PauseTiming();
        closeEditor(e);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenReplyTo1MBHtml)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_TypeIn1MBDraft(benchmark::State &state)
{
    auto *e = new TfmMainWrite7;
    const QByteArray body = qEnvironmentVariableIsSet("TOLVAR_BENCH_SMALL") ? QByteArray("<p>x</p>") : bigHtml();
    e->SetBodyHtml(QString::fromUtf8("<html><body>" + body + "<p id=\"end\">Ende</p></body></html>"));
    e->InitWindow(false, false);
    e->resize(1000, 700);
    e->show();
    e->activateWindow();
    (void)QTest::qWaitForWindowExposed(e);
    if (!e->waitForBody(30000)) {
        state.SkipWithError("the body did not load");
        return;
    }
    Platform::WebView *view = e->EWB;
    view->setFocus();
    QTest::qWait(100);
    QWidget *target = view->focusProxy() ? view->focusProxy() : view;
    // The caret to the end of the document, as a user puts it there.
    QTest::keyClick(target, Qt::Key_End, Qt::ControlModifier);
    QTest::qWait(200);
    const QString lengthScript = QStringLiteral("document.getElementById('end').textContent.length");
    std::vector<double> times;
    for (auto _ : state) {
        const int before = view->runScriptAndWait(lengthScript).toInt();
        QElapsedTimer t;
        t.start();
        QTest::keyClicks(target, QStringLiteral("a"));
        while (view->runScriptAndWait(lengthScript).toInt() <= before && t.elapsed() < 5000) {
        }
        if (qEnvironmentVariableIsSet("TOLVAR_BENCH_TRACE"))
            qWarning("before %d after %d mode %s sel %s focus %s", before, view->runScriptAndWait(lengthScript).toInt(),
                     qPrintable(view->runScriptAndWait(QStringLiteral("document.designMode")).toString()),
                     qPrintable(view->runScriptAndWait(QStringLiteral("getSelection().type + ' ' + document.hasFocus()")).toString()),
                     QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        const double ms = double(t.nsecsElapsed()) / 1e6;
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    std::sort(times.begin(), times.end());
    if (!times.empty())
        state.counters["median_ms"] = times[times.size() / 2];
    closeEditor(e);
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
    QApplication app(argc, argv);
    States.SendformatIndex = 1;
    States.HistoryTo = false;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
