#include "BenchSupport.h"

#include <QByteArray>
#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace zelk::bench {

double micros(std::chrono::nanoseconds span) {
    return std::chrono::duration<double, std::micro>(span).count();
}

double percentile(std::vector<double> samples, double p) {
    if (samples.empty()) {
        return 0;
    }
    std::sort(samples.begin(), samples.end());
    const auto rank =
        static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(samples.size())));
    return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

namespace {

void printLine(std::string_view figure, double value, std::string_view unit,
               std::string_view target, std::string_view verdict) {
    char measured[48];
    std::snprintf(measured, sizeof measured, "%.4g %.*s", value, static_cast<int>(unit.size()),
                  unit.data());
    std::printf("%-40.*s %-16s target %-20.*s %.*s\n", static_cast<int>(figure.size()),
                figure.data(), measured, static_cast<int>(target.size()), target.data(),
                static_cast<int>(verdict.size()), verdict.data());
    std::fflush(stdout);
}

} // namespace

void printFigure(std::string_view figure, double value, std::string_view unit,
                 std::string_view target, double ratio, bool met) {
    char verdict[48];
    std::snprintf(verdict, sizeof verdict, "ratio %6.3f  %s", ratio, met ? "met" : "NOT MET");
    printLine(figure, value, unit, target, verdict);
}

void printCounted(std::string_view figure, double value, std::string_view unit,
                  std::string_view target, std::string_view counted, bool met) {
    printLine(figure, value, unit, target, std::string(counted) + "  " + (met ? "met" : "NOT MET"));
}

void printReported(std::string_view figure, double value, std::string_view unit) {
    printLine(figure, value, unit, "(none)", "reported");
}

void useOffscreenPlatform() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

void idleFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int WatchedBus::ibwrt(int ud, const void* data, long count) {
    if (onWrite) {
        onWrite(std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(count)));
    }
    return PassThroughDriver::ibwrt(ud, data, count);
}

int WatchedBus::ibwait(int ud, int mask) {
    if (onWait) {
        onWait();
    }
    return PassThroughDriver::ibwait(ud, mask);
}

} // namespace zelk::bench
