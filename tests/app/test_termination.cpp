// The panel program ended by a termination signal inside each nested event loop: the axis
// gets its stop, the connection closes, and the status is 128 + the signal's number, not the
// 0 of the last window's quit.
#include "RunProgram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* where;
    int signal;
    std::string traffic; // the end of what went on the bus
};

TEST(Termination, TheStatusIsTheSignalsWhateverLoopItBrokeInto) {
    const std::string offline = "ibonl(17)\nibonl(16)\n";
    const std::vector<Case> cases{
        {"refresh", SIGTERM, "A1?IA\n" + offline},
        {"refresh", SIGQUIT, "A1?IA\n" + offline},
        {"wait", SIGTERM, "A1#L100R200F1000P100UG\nE\nA1?IB\nA1?IA\nA1?S\n" + offline},
        {"wait", SIGUSR1, "A1#L100R200F1000P100UG\nE\nA1?IB\nA1?IA\nA1?S\n" + offline},
        {"message", SIGTERM, "A1?S\n" + offline},
        {"message", SIGHUP, "A1?S\n" + offline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.where) + " " + std::to_string(c.signal));
        const zelk::test::Finished probe =
            zelk::test::run(ZELK_TERMINATION_PROBE, {c.where, QString::number(c.signal)});
        // -1 for an abnormal exit or a probe that did not end.
        EXPECT_EQ(probe.status, 128 + c.signal) << probe.err;
        EXPECT_TRUE(probe.out.ends_with(c.traffic)) << probe.out;
    }
}

} // namespace
