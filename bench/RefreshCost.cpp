// The cost of the panel's own code per refresh: one refresh during a jog on the simulated bus,
// beside the same driver calls made directly and the same two text-box writes made directly.
#include "BenchSupport.h"
#include "RefreshScenario.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace {

using zelk::bench::RefreshScenario;

RefreshScenario* scenario = nullptr;

template <void (RefreshScenario::*Step)()> void run(benchmark::State& state) {
    scenario->startJog();
    for (auto _ : state) {
        (scenario->*Step)();
    }
}

void BM_Refresh(benchmark::State& state) {
    run<&RefreshScenario::refresh>(state);
}
void BM_DriverCalls(benchmark::State& state) {
    run<&RefreshScenario::driverCalls>(state);
}
void BM_TextBoxWrites(benchmark::State& state) {
    run<&RefreshScenario::textBoxWrites>(state);
}

// Every repetition is one jog, short enough to stay clear of the limit switches.
void configure(benchmark::internal::Benchmark* b) {
    b->Iterations(RefreshScenario::kMaxSteps)->Repetitions(9)->ReportAggregatesOnly(true);
}
BENCHMARK(BM_Refresh)->Apply(configure);
BENCHMARK(BM_DriverCalls)->Apply(configure);
BENCHMARK(BM_TextBoxWrites)->Apply(configure);

// Keeps the median time per iteration of each benchmark and prints it with its spread.
class MedianReporter final : public benchmark::BenchmarkReporter {
  public:
    bool ReportContext(const Context& /*context*/) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            if (run.aggregate_name == "median") {
                medians[name] = run.GetAdjustedRealTime();
            } else if (run.aggregate_name == "cv") {
                std::printf("%-18s median %8.0f ns per step over %d runs, spread (cv) %.1f %%\n",
                            name.c_str(), medians[name], static_cast<int>(run.repetitions),
                            100 * run.real_accumulated_time);
            }
        }
    }
    std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char** argv) {
    zelk::bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    zelk::panel::configureApplication();
    RefreshScenario theScenario;
    scenario = &theScenario;
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double refresh = reporter.medians["BM_Refresh"];
    const double driver = reporter.medians["BM_DriverCalls"];
    const double boxes = reporter.medians["BM_TextBoxWrites"];
    const double ours = refresh - driver;
    const double oursBeyondToolkit = ours - boxes;
    std::printf("refresh %.0f ns, driver calls %.0f ns, text-box writes %.0f ns\n", refresh, driver,
                boxes);
    zelk::bench::printFigure("refresh beyond driver calls", 100 * ours / refresh, "%",
                             "<= 5 % of refresh", ours / refresh / 0.05, ours / refresh <= 0.05);
    zelk::bench::printFigure("refresh beyond driver + text boxes",
                             100 * oursBeyondToolkit / refresh, "%", "<= 5 % of refresh",
                             oursBeyondToolkit / refresh / 0.05,
                             oursBeyondToolkit / refresh <= 0.05);
    return 0;
}
