// Stop latency during the completion wait: from the moment a Stop click reaches the
// application's event queue, at a random time during a long step move, to the moment the stop
// command reaches the bus; beside it the pass time of the wait's loop, the time between its
// service-request tests.
#include "PostedClicks.h"
#include "SimPanel.h"

#include <cstdio>
#include <random>
#include <string>
#include <thread>

namespace {

using namespace zelk::bench;

// How long the operator holds the Stop button down before its release makes the click.
constexpr auto kPressToRelease = std::chrono::milliseconds(20);

} // namespace

int main(int argc, char** argv) {
    constexpr int kWarmUp = 2;
    constexpr int kRuns = 30;

    SimPanel panel(argc, argv);
    panel.chooseMoveStyle(1);
    // 20 s at 1000 pps: Stop ends it
    control<QLineEdit>(panel.window, "txtStep").setText(QStringLiteral("20000"));
    auto& stop = control<QPushButton>(panel.window, "btnStop");
    Clicker clicker(stop);
    ReleaseWatch released(stop);

    std::vector<WallClock::time_point> tests; // the service-request tests of the present run
    tests.reserve(std::size_t{1} << 22);
    WallClock::time_point stopSentAt{};
    panel.bus.onWait = [&tests] { tests.push_back(WallClock::now()); };
    panel.bus.onWrite = [&stopSentAt](std::string_view line) {
        if (line == "E\r\n") {
            stopSentAt = WallClock::now();
        }
    };

    std::mt19937 random(6);
    std::uniform_int_distribution<int> delayMs(50, 450); // some stops come after a refresh
    std::vector<double> latencies;
    std::vector<double> handling;
    std::vector<double> passes;
    int mostTestsBefore = 0;
    for (int run = 0; run < kWarmUp + kRuns; ++run) {
        tests.clear();
        WallClock::time_point clickedAt{};
        const auto delay = std::chrono::milliseconds(delayMs(random));
        std::thread window([&clicker, &clickedAt, delay] {
            std::this_thread::sleep_for(delay - kPressToRelease);
            clicker.post(Clicker::kPress);
            std::this_thread::sleep_for(kPressToRelease);
            clicker.post(Clicker::kRelease); // the release makes the click
            clickedAt = WallClock::now();
        });
        panel.pressAndRelease(run % 2);
        window.join();
        panel.untilStageStands();
        if (run < kWarmUp) {
            continue;
        }
        latencies.push_back(micros(stopSentAt - clickedAt));
        handling.push_back(micros(stopSentAt - released.deliveredAt));
        // A click that arrives during a pass waits for that pass's service-request test at
        // most: the next event processing takes it up.
        int testsBefore = 0;
        for (std::size_t i = 0; i < tests.size(); ++i) {
            testsBefore += tests[i] > clickedAt && tests[i] < stopSentAt ? 1 : 0;
            if (i > 0) {
                passes.push_back(micros(tests[i] - tests[i - 1]));
            }
        }
        mostTestsBefore = std::max(mostTestsBefore, testsBefore);
    }
    std::printf("stop latency over %d stops: median %.1f us, 99th %.1f us (of which the button's "
                "own handling of the release: median %.1f us); service-request tests between click "
                "and stop command: at most %d\n",
                kRuns, median(latencies), percentile(latencies, 99), median(handling),
                mostTestsBefore);
    std::printf("wait pass time over %zu passes: median %.2f us, 99th %.2f us, max %.1f us\n",
                passes.size(), median(passes), percentile(passes, 99), percentile(passes, 100));
    printCounted("stop latency, median", median(latencies), "us", "within 1 pass",
                 std::to_string(mostTestsBefore) + " SRQ tests between, at most",
                 mostTestsBefore <= 1);
    printReported("wait pass time, median", median(passes), "us");
    return 0;
}
