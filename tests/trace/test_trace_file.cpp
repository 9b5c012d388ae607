// Trace files, and the ones that cannot be written: one line on the diagnostics stream, and
// the calls pass through as they would untraced.
#include "FakeDriver.h"
#include "trace/TracingDriver.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zelk::test {
namespace {

using Strings = std::vector<std::string>;

// A few calls of a connection and a refresh, with everything they return.
Strings converse(gpib::GpibDriver& driver) {
    short listener = 0;
    char buffer[8] = {};
    char statusByte = 0;
    Strings results;
    const auto note = [&results](int result) { results.push_back(std::to_string(result)); };
    note(driver.ibfind("GPIB0"));
    note(driver.ibdev(0, 7, 0, 11, 1, gpib::kEosWord));
    note(driver.ibln(17, 7, 0, &listener));
    note(driver.ibwrt(17, "A1?S\r\n", 6));
    note(driver.ibrd(17, buffer, 8));
    note(driver.ibwait(0, 0));
    note(driver.ibwait(0, 0));
    note(driver.ibrsp(17, &statusByte));
    note(driver.ibrd(17, buffer, 8));
    note(driver.threadIbsta());
    note(driver.threadIberr());
    note(listener);
    note(statusByte);
    results.emplace_back(buffer, 8);
    return results;
}

struct Conversation {
    Strings results;
    Strings calls;
};

Conversation untraced() {
    FakeDriver fake;
    fake.replies["A1?S"] = "12\r\n";
    return {converse(fake), fake.log()};
}

TEST(TraceFile, EachLineIsInTheFileAsSoonAsItIsWritten) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("zelk-trace-" + std::to_string(getpid()) + ".log");
    FakeDriver fake;
    std::ostringstream diagnostics;
    const auto driver =
        trace::TracingDriver::toFile("zelk-panel", path.string(), fake, diagnostics);
    ASSERT_NE(driver, nullptr);
    driver->ibonl(17, 0);
    std::ifstream file(path);
    std::string line;
    ASSERT_TRUE(std::getline(file, line));
    EXPECT_TRUE(line.ends_with(" ibonl(17, 0) = 0x0100 CMPL")) << line;
    EXPECT_FALSE(std::getline(file, line));
    EXPECT_EQ(diagnostics.str(), "");
    std::filesystem::remove(path);
}

TEST(TraceFile, AFileThatCannotBeWrittenGivesOneLineAndTheCallsPassUnchanged) {
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(pipe(pipeEnds), 0);
    close(pipeEnds[0]); // nobody reads: a write fails with EPIPE
    const std::string brokenPipe = "/proc/self/fd/" + std::to_string(pipeEnds[1]);
    struct Case {
        std::string path;
        std::string line;
        bool traced; // a trace driver is made (the file opens)
    };
    const std::vector<Case> cases{
        {"/dev/full",
         "zelk-panel: cannot write the trace file /dev/full: No space left on device; the trace "
         "ends here\n",
         true},
        {brokenPipe,
         "zelk-panel: cannot write the trace file " + brokenPipe +
             ": Broken pipe; the trace ends here\n",
         true},
        {"/nonexistent/trace.log",
         "zelk-panel: cannot open the trace file /nonexistent/trace.log: No such file or "
         "directory; the panel runs without a trace\n",
         false},
    };
    const Conversation expected = untraced();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FakeDriver fake;
        fake.replies["A1?S"] = "12\r\n";
        std::ostringstream diagnostics;
        const auto driver = trace::TracingDriver::toFile("zelk-panel", c.path, fake, diagnostics);
        ASSERT_EQ(driver != nullptr, c.traced);
        if (driver) {
            EXPECT_EQ(converse(*driver), expected.results);
            EXPECT_EQ(fake.log(), expected.calls);
        }
        EXPECT_EQ(diagnostics.str(), c.line);
    }
    close(pipeEnds[1]);
}

} // namespace
} // namespace zelk::test
