// The panel program ended by a termination signal inside each nested event loop: the axis
// gets its stop, the connection closes, and the status is 128 + the signal's number, not the
// 0 of the last window's quit.
#include <QProcess>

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
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        probe.setProcessEnvironment(environment);
        probe.start(ZELK_TERMINATION_PROBE, {c.where, QString::number(c.signal)});
        ASSERT_TRUE(probe.waitForFinished(30000));
        const std::string out = probe.readAllStandardOutput().toStdString();
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.exitCode(), 128 + c.signal) << probe.readAllStandardError().toStdString();
        EXPECT_TRUE(out.ends_with(c.traffic)) << out;
    }
}

} // namespace
