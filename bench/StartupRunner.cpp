// Runs the panel's start-up and the bare window's alternately, each as a fresh process, and
// reports the medians of their wall times and peak resident sizes side by side.
#include "BenchSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using zelk::bench::median;
using zelk::bench::printFigure;
using zelk::bench::WallClock;

struct Run {
    double wallMs;
    double peakMiB;
};

struct Samples {
    std::vector<double> wallMs;
    std::vector<double> peakMiB;
    void add(const Run& run) {
        wallMs.push_back(run.wallMs);
        peakMiB.push_back(run.peakMiB);
    }
};

Run runOnce(const char* program) {
    char* argv[] = {const_cast<char*>(program), nullptr};
    // What the programs print would only slow them down on a terminal.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const auto start = WallClock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &quiet, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s\n", program);
        std::exit(2);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto end = WallClock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not end cleanly\n", program);
        std::exit(2);
    }
    return {std::chrono::duration<double, std::milli>(end - start).count(),
            static_cast<double>(usage.ru_maxrss) / 1024.0};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PANEL BARE [RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 10;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The first runs fill the page cache and the font caches for both.
    runOnce(argv[1]);
    runOnce(argv[2]);
    Samples panel;
    Samples bare;
    for (int i = 0; i < runs; ++i) {
        panel.add(runOnce(argv[1]));
        bare.add(runOnce(argv[2]));
    }
    const double panelMs = median(panel.wallMs);
    const double bareMs = median(bare.wallMs);
    const double panelMiB = median(panel.peakMiB);
    const double bareMiB = median(bare.peakMiB);
    // The fastest runs show the ratio with the least of the machine's other load in it.
    const double panelFastest = zelk::bench::percentile(panel.wallMs, 0);
    const double bareFastest = zelk::bench::percentile(bare.wallMs, 0);
    std::printf("start-up, median of %d runs each: panel %.1f ms, %.1f MiB; bare window %.1f ms, "
                "%.1f MiB (fastest runs: %.1f ms and %.1f ms, ratio %.3f)\n",
                runs, panelMs, panelMiB, bareMs, bareMiB, panelFastest, bareFastest,
                panelFastest / bareFastest);
    printFigure("start-up wall time / bare window", panelMs, "ms", "<= 1.2 x bare",
                panelMs / bareMs, panelMs / bareMs <= 1.2);
    printFigure("start-up peak RSS / bare window", panelMiB, "MiB", "<= 1.2 x bare",
                panelMiB / bareMiB, panelMiB / bareMiB <= 1.2);
    return 0;
}
