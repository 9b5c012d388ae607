// Starts the shipped simulator program as an operator does, with the view and with --no-view,
// and the bare window, in rounds, each as a fresh process. The probe, preloaded into every
// run, ends the program at the first paint of the refresh; the bare window ends at its own
// first paint. Each round pairs the panel's runs with that round's bare run: the figures are
// the medians of the pairs' ratios.
#include "BenchSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using zelk::bench::median;
using zelk::bench::printFigure;
using zelk::bench::WallClock;

struct Run {
    double wallMs;
    double peakMiB;
};

Run runOnce(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    // What the programs print would only slow them down on a terminal.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const auto start = WallClock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(2);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto end = WallClock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not end cleanly\n", argv[0]);
        std::exit(2);
    }
    return {std::chrono::duration<double, std::milli>(end - start).count(),
            static_cast<double>(usage.ru_maxrss) / 1024.0};
}

// One way of starting the panel, and its runs' ratios to the bare window's of the same round.
struct Series {
    Series(const char* seriesName, std::vector<std::string> words)
        : name(seriesName), command(std::move(words)) {}

    const char* name;
    std::vector<std::string> command;
    std::vector<double> wallMs;
    std::vector<double> peakMiB;
    std::vector<double> timeRatios;
    std::vector<double> memoryRatios;

    void add(const Run& run, const Run& bare) {
        wallMs.push_back(run.wallMs);
        peakMiB.push_back(run.peakMiB);
        timeRatios.push_back(run.wallMs / bare.wallMs);
        memoryRatios.push_back(run.peakMiB / bare.peakMiB);
    }
    // Each figure is the run's median; its ratio is the median of the pairs' ratios.
    void report() const {
        const double time = median(timeRatios);
        const double memory = median(memoryRatios);
        std::printf("%s: ratios of the pairs' start-up from %.3f to %.3f\n", name,
                    zelk::bench::percentile(timeRatios, 0),
                    zelk::bench::percentile(timeRatios, 100));
        printFigure(std::string("start-up ") + name, median(wallMs), "ms", "<= 1.2 x bare", time,
                    time <= 1.2);
        printFigure(std::string("peak RSS ") + name, median(peakMiB), "MiB", "<= 1.2 x bare",
                    memory, memory <= 1.2);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s PROBE PANEL_SIM BARE [ROUNDS]\n", argv[0]);
        return 2;
    }
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 10;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("LD_PRELOAD", argv[1], 1);
    const std::vector<std::string> bareCommand{argv[3]};
    std::vector<Series> series{{"with the view", {argv[2]}},
                               {"with --no-view", {argv[2], "--no-view"}}};
    // The first runs fill the page cache and the font caches for all.
    runOnce(bareCommand);
    for (const Series& s : series) {
        runOnce(s.command);
    }
    std::vector<double> bareMs;
    std::vector<double> bareMiB;
    for (int i = 0; i < rounds; ++i) {
        const Run bare = runOnce(bareCommand);
        bareMs.push_back(bare.wallMs);
        bareMiB.push_back(bare.peakMiB);
        for (Series& s : series) {
            s.add(runOnce(s.command), bare);
        }
    }
    std::printf("start-up to the first paint of the refresh, %d rounds: bare window median %.1f "
                "ms, %.1f MiB\n",
                rounds, median(bareMs), median(bareMiB));
    for (const Series& s : series) {
        s.report();
    }
    return 0;
}
