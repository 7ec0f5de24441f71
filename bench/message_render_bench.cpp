// Showing a message in an offscreen pair of browser views, from the selection (the raw bytes handed
// to the display) to the views' load finished: a 1 MB HTML message with 20 inline pictures (first
// display: pictures written; again: found), and a 100 KB plain-text message. "CPU" is this process's
// share (parsing, decoding, files, the engine's browser side); engine_cpu_ms the page renderer's.
#include "core/UnitStates.h"
#include "message/render/web/MessageDisplay.h"

#include "platform/MemoryTuning.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTabWidget>

#include <unistd.h>

#include <memory>

namespace {

// Builds synthetic mails in memory and times how long a shared pair of web views takes to show
// them. Each benchmark fetches the views, shows one message before the clock matters, then repeats
// the display, with new messages built while timing is paused. The serial counter is shared by the
// benchmarks, so a new message does not repeat an earlier Message-ID. The HTML benchmarks also
// read the CPU time of the child processes from /proc before and after the loop and report the
// average per display.
struct Views {
    QTabWidget pages;
    // The tab widget becomes the parent of both views in addTab and deletes them with itself.
    Platform::WebView *text = new Platform::WebView;
    Platform::WebView *html = new Platform::WebView;
    TAttachmentListView list;
    // Declared last, so it is built after the objects it points to and destroyed before them.
    TMessageDisplay display{&pages, text, html, &list};
    Views()
    {
        pages.addTab(text, QStringLiteral("Text"));
        pages.addTab(html, QStringLiteral("Html"));
        pages.resize(1000, 800);
        pages.show();
    }
    void show(const QByteArray &raw)
    {
        // Waits for both views, whichever the message uses, each for at most 30 seconds; a
        // time-out is not reported and simply shows up as a long iteration.
        display.show(&raw);
        html->waitForLoad(30000);
        text->waitForLoad(30000);
    }
};

std::unique_ptr<Views> g_views;

Views &views()
{
    // Made on the first call and not as a static object, because widgets need the QApplication
    // that main creates.
    if (!g_views)
        g_views = std::make_unique<Views>();
    return *g_views;
}

QByteArray picture(int n)
{
    QImage image(160, 120, QImage::Format_RGB32);
    // The hue steps by 37 degrees and wraps at 360: picture 9 has 333, picture 10 has 10. The 20
    // pictures therefore differ in colour as well as in text.
    image.fill(QColor::fromHsv((n * 37) % 360, 160, 220));
    QPainter p(&image);
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Bild %1").arg(n));
    // The painter has to let go of the image before it is saved.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The message; serial changes its bytes, so its pictures get a folder of their own.
QByteArray htmlMessage(int serial)
{
    QByteArray html = "<html><head><meta charset=\"utf-8\"><style>p{font-family:sans-serif}</style></head><body>";
    int next = 0;
    while (html.size() < 1000 * 1000) {
        html += "<p>Sehr geehrte Damen und Herren, dies ist Absatz " + QByteArray::number(next)
            + " der Rundmail mit <b>fetten</b> und <a href=\"https://example.org/" + QByteArray::number(next)
            + "\">verlinkten</a> W\xc3\xb6rtern, \xc3\xa4\xc3\xb6\xc3\xbc und etwas Text, damit die Zeile lang wird.</p>\r\n";
        // Paragraphs 0, 400, 800 and so on are followed by a picture: after paragraph 800 comes
        // bild2. The limit of 20 keeps the references within the parts attached below, whose
        // Content-ID has to match the cid.
        if (next % 400 == 0 && next / 400 < 20)
            html += "<img src=\"cid:bild" + QByteArray::number(next / 400) + "@bench\" alt=\"Bild\">\r\n";
        ++next;
    }
    html += "</body></html>\r\n";
    QByteArray raw = "From: Bench <bench@example.org>\r\nTo: a@example.org\r\nSubject: Rundmail\r\nMessage-ID: <"
        + QByteArray::number(serial) + "@bench>\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/related; boundary=\"BB\"\r\n\r\n--BB\r\n"
        "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + html;
    for (int i = 0; i < 20; ++i) {
        raw += "--BB\r\nContent-Type: image/png; name=\"bild" + QByteArray::number(i) + ".png\"\r\nContent-ID: <bild"
            + QByteArray::number(i) + "@bench>\r\nContent-Disposition: inline\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        const QByteArray b64 = picture(i).toBase64();
        // Base64 is broken into lines of 76 characters, the longest MIME allows; the last line
        // takes what is left.
        for (qsizetype k = 0; k < b64.size(); k += 76)
            raw += b64.mid(k, 76) + "\r\n";
    }
    raw += "--BB--\r\n";
    return raw;
}

QByteArray plainMessage(int serial)
{
    QByteArray text;
    int line = 0;
    while (text.size() < 100 * 1000) {
        ++line;
        // The literal is split before the "e", since a hex escape would otherwise swallow it as
        // another digit.
        text += "Zeile " + QByteArray::number(line) + ": Gr\xc3\xbc\xc3\x9f" "e aus dem Text, mit einem Link http://example.org/"
            + QByteArray::number(line) + " darin.\r\n";
    }
    return "From: Bench <bench@example.org>\r\nTo: a@example.org\r\nSubject: Text\r\nMessage-ID: <" + QByteArray::number(serial)
        + "@plain>\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
        + text;
}

int g_serial = 0;

// CPU time (ms) of the engine's processes started by this one (page renderer, zygotes): the share of a
// load that the page's own parsing and layout take.
double engineCpuMs()
{
    const QDir proc(QStringLiteral("/proc"));
    // Starts with this process, which counts as a parent only; its own time is not added, because
    // its parent is not in the set.
    QSet<qint64> ours{qint64(getpid())};
    double total = 0;
    for (int depth = 0; depth < 3; ++depth) { // children, then theirs
        // Each pass starts the sum again, so a process found in several passes counts once.
        // Repeating is needed because /proc may list a child before its parent; three passes are
        // sure to reach three generations down.
        total = 0;
        for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile file(QStringLiteral("/proc/%1/stat").arg(entry));
            // A process may end between the listing and this open; it is then left out.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray stat = file.readAll();
            // The command name stands in parentheses and may itself contain spaces or a
            // parenthesis, so splitting starts after the last one. Field 0 is then the state, 1
            // the parent's id, 11 and 12 the user and system time.
            const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 13 && ours.contains(fields.at(1).toLongLong())) {
                ours.insert(entry.toLongLong());
                // The times are in clock ticks: at 100 ticks a second, 250 ticks are 2500 ms.
                total += (fields.at(11).toDouble() + fields.at(12).toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
            }
        }
    }
    return total;
}

void BM_Html1MBWith20Pictures_FirstDisplay(benchmark::State &state)
{
    Views &v = views();
    v.show(htmlMessage(++g_serial)); // the engine's page process is up before timing
    const double engineBefore = engineCpuMs();
    for (auto _ : state) {
        state.PauseTiming();
        // A new serial for each round, as a repeated message would find its pictures already
        // written.
        const QByteArray raw = htmlMessage(++g_serial);
        state.ResumeTiming();
        v.show(raw);
    }
    state.counters["engine_cpu_ms"] = (engineCpuMs() - engineBefore) / double(state.iterations());
    state.counters["html_MB"] = double(htmlMessage(0).size()) / 1e6;
}
// Real time is what counts here, since much of the work runs in other processes and does not
// appear in this one's CPU time.
BENCHMARK(BM_Html1MBWith20Pictures_FirstDisplay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_Html1MBWith20Pictures_Again(benchmark::State &state)
{
    Views &v = views();
    const QByteArray raw = htmlMessage(++g_serial);
    // This untimed display writes the pictures, so the loop with the same bytes only meets
    // existing ones.
    v.show(raw);
    const double engineBefore = engineCpuMs();
    for (auto _ : state)
        v.show(raw);
    state.counters["engine_cpu_ms"] = (engineCpuMs() - engineBefore) / double(state.iterations());
}
BENCHMARK(BM_Html1MBWith20Pictures_Again)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_Plain100KB(benchmark::State &state)
{
    Views &v = views();
    v.show(plainMessage(++g_serial));
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray raw = plainMessage(++g_serial);
        state.ResumeTiming();
        v.show(raw);
    }
}
BENCHMARK(BM_Plain100KB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    Platform::keepLargeBlocksInHeap(); // as the program does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The environment is set before the application object exists, so that Qt sees it at start-up;
    // values the caller has already given for the platform and the flags are kept.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu --disable-background-networking");
    // Qt requires this attribute before the application object is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    States.HTMLImage = true;
    States.ThumbNails = true;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_views.reset(); // before the engine's profile goes with the application
    return 0;
}
