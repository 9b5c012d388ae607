// Refresh cadence during a continuous jog: the intervals between the starts of the refreshes
// over 5 s of a jog on the simulated controller, with the event loop running as in the program.
#include "SimPanel.h"

#include <cmath>
#include <cstdio>

int main(int argc, char** argv) {
    using namespace zelk::bench;
    constexpr double kIntervalMs = 50;
    constexpr int kJogMs = 5000;

    SimPanel panel(argc, argv);
    std::vector<WallClock::time_point> starts;
    panel.bus.onWrite = [&starts](std::string_view line) {
        if (line == "A1?IB\r\n") {
            starts.push_back(WallClock::now());
        }
    };
    panel.press(0);
    idleFor(kJogMs);
    panel.release(0);
    starts.pop_back(); // the refresh of the stop at the release

    std::vector<double> intervals;
    std::vector<double> deviations;
    for (std::size_t i = 1; i < starts.size(); ++i) {
        intervals.push_back(micros(starts[i] - starts[i - 1]) / 1000);
        deviations.push_back(std::abs(intervals.back() - kIntervalMs));
    }
    const double mid = median(intervals);
    const double spread = percentile(deviations, 99);
    std::printf("refresh intervals over a %d ms jog (%zu refreshes): median %.2f ms, 1st %.2f ms, "
                "99th %.2f ms, max %.2f ms\n",
                kJogMs, starts.size(), mid, percentile(intervals, 1), percentile(intervals, 99),
                percentile(intervals, 100));
    printFigure("refresh interval during a jog, median", mid, "ms", "50 ms +- 5 %",
                mid / kIntervalMs, std::abs(mid - kIntervalMs) <= 0.05 * kIntervalMs);
    printFigure("refresh interval, 99th pct of |dev|", spread, "ms", "<= 20 % of 50 ms",
                spread / (0.2 * kIntervalMs), spread <= 0.2 * kIntervalMs);
    return 0;
}
