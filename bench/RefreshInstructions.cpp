// The refresh scenario for counting instructions under callgrind, which is stable from run to
// run where times are not: run it with --toggle-collect on the step it names.
//   bench_refresh_instructions refresh|driverCalls|textBoxWrites [COUNT]
#include "BenchSupport.h"
#include "RefreshScenario.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    using zelk::bench::RefreshScenario;
    struct Step {
        const char* name;
        void (RefreshScenario::*run)();
    };
    constexpr Step kSteps[] = {
        {"refresh", &RefreshScenario::refresh},
        {"driverCalls", &RefreshScenario::driverCalls},
        {"textBoxWrites", &RefreshScenario::textBoxWrites},
    };
    const Step* step = nullptr;
    for (const Step& candidate : kSteps) {
        if (argc > 1 && std::strcmp(argv[1], candidate.name) == 0) {
            step = &candidate;
        }
    }
    const int count = argc > 2 ? std::atoi(argv[2]) : 1000;
    if (step == nullptr || count < 1 || count > RefreshScenario::kMaxSteps) {
        std::fprintf(stderr, "usage: %s refresh|driverCalls|textBoxWrites [COUNT]\n", argv[0]);
        return 2;
    }
    zelk::bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    zelk::panel::configureApplication();
    RefreshScenario scenario;
    scenario.startJog();
    for (int i = 0; i < count; ++i) {
        (scenario.*step->run)();
    }
    return 0;
}
