// Writes a synthetic folder file: bench_make_folder <path.ms1> [count].
#include "bench/BenchFolder.h"

#include <QCoreApplication>
#include <cstdio>

// Takes the path and an optional message count from the command line, writes the folder and prints
// its size. Exit code 2 means no path was given, 1 that writing failed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_make_folder <file.ms1> [count]\n");
        return 2;
    }
    const int count = argc > 2 ? std::atoi(argv[2]) : Bench::kBigFolderMessages;
    const qint64 size = Bench::WriteSyntheticFolder(QString::fromLocal8Bit(argv[1]), count);
    if (size < 0)
        return 1;
    std::printf("%d messages, %.1f MB, %.0f bytes a message\n", count, size / 1048576.0, double(size) / count);
    return 0;
}
