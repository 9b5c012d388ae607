// Completion latency: from the moment the simulated controller ends a step move, and with it
// asserts its service request, to the moment the panel is unlocked again. The step moves vary
// in length so that their ends fall at every phase of the 200 ms refresh timer, which runs
// throughout the wait.
#include "SimPanel.h"

#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

int main(int argc, char** argv) {
    using namespace zelk::bench;
    constexpr int kWarmUp = 3;
    constexpr int kRuns = 40;
    constexpr double kTargetMs = 1.0;

    SimPanel panel(argc, argv);
    panel.chooseMoveStyle(1);
    control<QLineEdit>(panel.window, "txtRate").setText(QStringLiteral("100"));
    control<QLineEdit>(panel.window, "txtSpeed").setText(QStringLiteral("5000"));
    auto& setPosition = control<QPushButton>(panel.window, "btnSetPosition");
    auto& step = control<QLineEdit>(panel.window, "txtStep");
    EnableWatch unlocked(setPosition); // the last control the unlock enables
    int timerRefreshes = 0;
    panel.bus.onWrite = [&](std::string_view line) {
        // A refresh while the panel is locked is one of the timer's.
        const bool locked = !setPosition.isEnabled();
        timerRefreshes += locked && line == "A1?IB\r\n" ? 1 : 0;
    };

    std::vector<double> latencies;
    for (int run = 0; run < kWarmUp + kRuns; ++run) {
        if (run == kWarmUp) {
            timerRefreshes = 0;
        }
        // 200 to 1190 pulses: moves of about 0.1 s to 0.3 s.
        step.setText(QString::number(200 + (run * 337) % 1000));
        panel.pressAndRelease(run % 2); // up and down in turn, so the stage stays near home
        const auto moveEnd = panel.bus.controller().axis(1).moveEnd;
        if (run >= kWarmUp) {
            latencies.push_back(micros(sinceEpoch(unlocked.enabledAt) - moveEnd) / 1000);
        }
    }
    std::printf("completion latency over %d step moves (%d timer refreshes during the waits): "
                "median %.3f ms, 90th %.3f ms, max %.3f ms\n",
                kRuns, timerRefreshes, median(latencies), percentile(latencies, 90),
                percentile(latencies, 100));
    const double value = median(latencies);
    printFigure("completion latency, median", value, "ms", "<= 1 ms", value / kTargetMs,
                value <= kTargetMs);
    return 0;
}
