// Filling a template: a 1 MB template that uses 5,000 of the user's own placeholders and has percent
// signs in its text ("5 % Rabatt", a line of discounts), against an ini file of those 5,000 placeholders.
// When each '%' was compared with every key this took 2,045 ms (RelWithDebInfo -O1, loaded machine); with
// the keys in a table, 34 ms. Counters: template_kb, placeholders, filled_kb.
#include "message/compose/Templates.h"

#include "bench/BenchMain.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

void BM_FillLargeTemplate(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("NkTemplate.ini"));
    const QString tpl = dir.filePath(QStringLiteral("Gross.txt"));
    const int placeholders = 5000;
    {
        QByteArray text = "[DEFAULT]\r\nTSubject=Betreff\r\nTEOL=Zeilenende\r\n[CUSTOM]\r\n";
        for (int n = 0; n < placeholders; ++n)
            text += "Feld" + QByteArray::number(n) + "=Wert " + QByteArray::number(n) + "\r\n";
        QFile f(ini);
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
    QByteArray body;
    for (int n = 0; body.size() < 1024 * 1024; ++n) {
        body += "Sehr geehrte Kundin, 5 % Rabatt auf alles; Ihr Zeichen %Feld" + QByteArray::number(n % placeholders)
                + "% vom %TSubject%.\r\n";
        body += "Staffel: 10 % ab 2, 15 % ab 5, 20 % ab 10, 25 % ab 20, 30 % ab 50, 35 % ab 100, 40 % ab 500 St.\r\n";
    }
    {
        QFile f(tpl);
        f.open(QIODevice::WriteOnly);
        f.write(body);
    }
    const QByteArray message = "From: Anna <anna@example.org>\r\nSubject: Angebot\r\n\r\nText\r\n";
    qsizetype filled = 0;
    for (auto _ : state) {
        const QString text = FillTemplate(ini, tpl, message);
        filled = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["template_kb"] = double(body.size()) / 1024.0;
    state.counters["placeholders"] = placeholders;
    state.counters["filled_kb"] = double(filled) / 1024.0;
}
BENCHMARK(BM_FillLargeTemplate)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

TOLVAR_BENCH_MAIN()
