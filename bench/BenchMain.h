/*
 * Supplies a macro that expands to a whole main, so a benchmark source uses it once, at file
 * scope, and defines no main of its own.
 */
#pragma once
// main() of a benchmark program: the store wants an application object (status texts, waits).
#include <QCoreApplication>
#include <benchmark/benchmark.h>

// The application object comes first and, as a local, outlives Shutdown, so it exists during every
// benchmark. Initialize takes its own flags out of argc and argv.
#define TOLVAR_BENCH_MAIN()                                                                                  \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        QCoreApplication app(argc, argv);                                                                    \
        benchmark::Initialize(&argc, argv);                                                                  \
        benchmark::RunSpecifiedBenchmarks();                                                                 \
        benchmark::Shutdown();                                                                               \
        return 0;                                                                                            \
    }
