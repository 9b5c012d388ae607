// Speed over a slow link: the panel over the adapter driver over the emulated adapter, whose
// every answer comes one set round trip after the line that asked, on a pseudo-terminal or on
// loopback TCP:
//   bench_adapter_link pty|tcp LATENCY_MS [cpu]
// It measures the round trip of the smallest exchange (++srq through the driver), a refresh's
// duration beside three of them, the refresh interval during a held jog, release -> stop line
// at the adapter, and the controller's service request -> panel unlocked. With "cpu" it
// measures instead the processor time of the panel's thread per refresh during a held jog,
// beside a plain Python script asking the same three queries over the same emulator.
#include "PostedClicks.h"
#include "SimPanel.h"
#include "adapter/AdapterDriver.h"
#include "adapter/AdapterTarget.h"
#include "adapter_sim/AdapterServer.h"

#include <QApplication>
#include <QEventLoop>
#include <QTest>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

namespace {

using namespace zelk;
using namespace zelk::bench;
using adapter_sim::Transport;

constexpr double kTimerMs = 50;

// The driver with the moments of the refresh's first write and of the end of its last read.
class TimedDriver final : public PassThroughDriver {
  public:
    using PassThroughDriver::PassThroughDriver;

    std::vector<WallClock::time_point> starts;
    std::vector<double> durationsMs;

    int ibwrt(int ud, const void* data, long count) override {
        const std::string_view line(static_cast<const char*>(data),
                                    static_cast<std::size_t>(count));
        if (line == "A1?IB\r\n") {
            start_ = WallClock::now();
            starts.push_back(start_);
        }
        positionAsked_ = line == "A1?S\r\n";
        return PassThroughDriver::ibwrt(ud, data, count);
    }
    int ibrd(int ud, void* buffer, long count) override {
        const int status = PassThroughDriver::ibrd(ud, buffer, count);
        if (positionAsked_) {
            durationsMs.push_back(micros(WallClock::now() - start_) / 1000);
            positionAsked_ = false;
        }
        return status;
    }

  private:
    WallClock::time_point start_{};
    bool positionAsked_ = false;
};

// Lets the events run until `done` holds.
template <class Done> void until(Done done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// The median round trip of the smallest exchange: an SRQ-line query through the driver.
double roundTripMs(gpib::GpibDriver& driver) {
    const int board = driver.ibfind("GPIB0");
    if (board < 0) {
        std::fprintf(stderr, "the emulated adapter did not answer\n");
        std::exit(1);
    }
    std::vector<double> trips;
    for (int i = 0; i < 100; ++i) {
        const auto start = WallClock::now();
        driver.ibwait(board, 0);
        trips.push_back(micros(WallClock::now() - start) / 1000);
    }
    driver.ibonl(board, 0);
    return median(trips);
}

// The processor time of the calling thread.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The script's processor time per refresh, in ms.
double scriptCpuMs(const std::string& where, std::size_t refreshes) {
    const std::string command = std::string("python3 ") + ZELK_BENCH_DIR + "/refresh_queries.py " +
                                where + " " + std::to_string(refreshes);
    FILE* script = ::popen(command.c_str(), "r");
    double ms = -1;
    if (script == nullptr || std::fscanf(script, "%lf", &ms) != 1) {
        std::fprintf(stderr, "the script did not run: %s\n", command.c_str());
        std::exit(1);
    }
    ::pclose(script);
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 ||
        (std::string_view(argv[1]) != "pty" && std::string_view(argv[1]) != "tcp") ||
        (argc == 4 && std::string_view(argv[3]) != "cpu")) {
        std::fprintf(stderr, "usage: bench_adapter_link pty|tcp LATENCY_MS [cpu]\n");
        return 2;
    }
    const bool pty = std::string_view(argv[1]) == "pty";
    const bool cpu = argc == 4;
    const double latencyMs = std::atof(argv[2]);
    useOffscreenPlatform();
    panel::configureApplication();
    QApplication app(argc, argv);

    std::atomic<std::int64_t> stopAtNs{0}; // when the stop line reached the adapter
    adapter_sim::ServerOptions options;
    options.transport = pty ? Transport::Pty : Transport::Tcp;
    options.latency = std::chrono::round<std::chrono::nanoseconds>(
        std::chrono::duration<double, std::milli>(latencyMs));
    adapter_sim::AdapterServer server(options);
    server.withAdapter([&stopAtNs](adapter_sim::Adapter& adapter) {
        adapter.watchDeliveries([&stopAtNs](std::string_view bytes, bool /*eoi*/) {
            if (bytes == "E\r\n") {
                stopAtNs = WallClock::now().time_since_epoch().count();
            }
        });
    });
    const auto stage = [&server] {
        return server.withAdapter(
            [](adapter_sim::Adapter& adapter) { return adapter.controller().axis(1); });
    };
    const adapter::AdapterTarget target =
        pty ? adapter::AdapterTarget{adapter::SerialTarget{server.where()}}
            : adapter::AdapterTarget{adapter::TcpTarget{"127.0.0.1", server.tcpPort()}};
    auto driver = std::make_unique<adapter::AdapterDriver>(adapter::streamTo(target));
    std::printf("== the adapter on %s, %.1f ms round trip set\n", pty ? "a pseudo-terminal" : "TCP",
                latencyMs);
    const double trip = roundTripMs(*driver);

    TimedDriver timed(*driver);
    gpib::ThreadPause pause;
    auto owned = std::make_unique<panel::ZelkControl>(timed, pause);
    panel::ZelkControl& window = *owned;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        qFatal("the panel was never exposed");
    }

    // A held jog of 3 s (more on a slow link): the refreshes' durations and the intervals
    // between their starts, and the processor time of the panel's thread meanwhile.
    timed.starts.clear();
    timed.durationsMs.clear();
    const double cpuAtPress = threadCpuMs();
    QTest::mousePress(&control<QPushButton>(window, "btnMove_0"), Qt::LeftButton);
    idleFor(std::max(cpu ? 6000 : 3000, static_cast<int>(latencyMs * 30)));
    const double jogCpu = threadCpuMs() - cpuAtPress;
    const std::size_t jogRefreshes = timed.durationsMs.size();
    QTest::mouseRelease(&control<QPushButton>(window, "btnMove_0"), Qt::LeftButton);
    until([&stage] { return !stage().moving; });
    if (cpu) {
        // The panel and its driver leave the port to the script.
        owned.reset();
        driver.reset();
        const double panelMs = jogCpu / static_cast<double>(jogRefreshes);
        const double scriptMs = scriptCpuMs(server.where(), jogRefreshes);
        std::printf("processor time per refresh over %zu refreshes: panel's thread %.3f ms, the "
                    "script %.3f ms\n",
                    jogRefreshes, panelMs, scriptMs);
        printFigure("panel beside the script, per refresh", panelMs, "ms", "<= 1.5 x the script",
                    panelMs / scriptMs / 1.5, panelMs <= 1.5 * scriptMs);
        return 0;
    }
    const std::vector<double> refreshes(timed.durationsMs.begin(), timed.durationsMs.end() - 1);
    // An interval cannot be shorter than the refresh that began it; it may be as long as that
    // refresh and the timer's interval together.
    std::vector<double> intervals;
    double worst = 0;
    for (std::size_t i = 1; i < refreshes.size(); ++i) {
        intervals.push_back(micros(timed.starts[i] - timed.starts[i - 1]) / 1000);
        worst = std::max(worst, intervals.back() / (refreshes[i - 1] + kTimerMs));
    }

    // Releases of jogs posted at random times: release delivered -> stop line at the adapter.
    Clicker clicker(control<QPushButton>(window, "btnMove_1"));
    ReleaseWatch released(control<QPushButton>(window, "btnMove_1"));
    std::mt19937 random(11);
    std::uniform_int_distribution<int> holdMs(200, 600);
    std::vector<double> fromDelivery;
    std::vector<double> fromQueue;
    const int runs = latencyMs > 100 ? 5 : 20;
    for (int run = 0; run < runs; ++run) {
        const auto hold = std::chrono::milliseconds(holdMs(random));
        std::atomic<std::int64_t> postedNs{0};
        stopAtNs = 0;
        clicker.post(Clicker::kPress);
        std::thread windowSystem([&clicker, &postedNs, hold] {
            std::this_thread::sleep_for(hold);
            postedNs = WallClock::now().time_since_epoch().count();
            clicker.post(Clicker::kRelease);
        });
        until([&stopAtNs] { return stopAtNs != 0; });
        windowSystem.join();
        until([&stage] { return !stage().moving; });
        const auto stop = std::chrono::nanoseconds(stopAtNs.load());
        fromDelivery.push_back(micros(stop - released.deliveredAt.time_since_epoch()) / 1000);
        fromQueue.push_back(micros(stop - std::chrono::nanoseconds(postedNs.load())) / 1000);
    }

    // Step moves whose ends fall at every phase of the wait: service request -> unlocked.
    QTest::mouseClick(&control<QWidget>(window, "optMoveStyle_1"), Qt::LeftButton);
    control<QLineEdit>(window, "txtSpeed").setText(QStringLiteral("5000"));
    EnableWatch unlocked(control<QWidget>(window, "btnSetPosition"));
    std::vector<double> completions;
    for (int run = 0; run < runs; ++run) {
        control<QLineEdit>(window, "txtStep").setText(QString::number(200 + (run * 337) % 1000));
        QTest::mouseClick(&control<QWidget>(window, run % 2 == 0 ? "btnMove_0" : "btnMove_1"),
                          Qt::LeftButton);
        completions.push_back(micros(sinceEpoch(unlocked.enabledAt) - stage().moveEnd) / 1000);
    }

    const double refresh = median(refreshes);
    const double interval = median(intervals);
    std::printf("round trip of one exchange (++srq): median %.2f ms; refresh: median %.2f ms, max "
                "%.2f ms over %zu; interval: median %.2f ms, min %.2f ms, max %.2f ms\n",
                trip, refresh, percentile(refreshes, 100), refreshes.size(), interval,
                percentile(intervals, 0), percentile(intervals, 100));
    std::printf("release -> stop line: from the queue median %.2f ms, max %.2f ms; service "
                "request -> unlocked: max %.2f ms\n",
                median(fromQueue), percentile(fromQueue, 100), percentile(completions, 100));
    printFigure("refresh beside 3 round trips, median", refresh, "ms", "<= 1.2 x 3 trips",
                refresh / (3 * trip) / 1.2, refresh <= 1.2 * 3 * trip);
    printFigure("jog refresh interval, longest", percentile(intervals, 100), "ms",
                "<= its refresh + 50 ms", worst, worst <= 1);
    const double stop = median(fromDelivery);
    printFigure("release delivered -> stop line, median", stop, "ms", "<= 1 round trip",
                stop / trip, stop <= trip);
    const double completion = median(completions);
    printFigure("service request -> unlocked, median", completion, "ms", "<= 2 round trips",
                completion / (2 * trip), completion <= 2 * trip);
    return 0;
}
