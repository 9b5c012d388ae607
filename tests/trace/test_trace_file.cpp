// Trace files, and the ones that cannot be written: one line on the diagnostics stream, and
// the calls pass through as they would untraced. A file that does not keep up never holds the
// caller: its lines are dropped and counted.
#include "FakeDriver.h"
#include "trace/TraceText.h"
#include "trace/TracingDriver.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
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

std::filesystem::path scratchPath(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("zelk-trace-" + std::to_string(getpid()) + "-" + name);
}

Strings linesOf(const std::filesystem::path& path) {
    std::ifstream file(path);
    Strings lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(TraceFile, EachLineIsInTheFileWhileTheProgramRuns) {
    const auto path = scratchPath("trace.log");
    FakeDriver fake;
    std::ostringstream diagnostics;
    const auto driver =
        trace::TracingDriver::toFile("zelk-panel", path.string(), fake, diagnostics);
    ASSERT_NE(driver, nullptr);
    driver->ibonl(17, 0);
    // Written by the sink's thread: soon, not before the call returns.
    Strings lines;
    for (int i = 0; i < 500 && lines.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        lines = linesOf(path);
    }
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(R"( {5}0\.000 trace begins \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)"
                             R"(\.\d{6}[+-]\d\d:\d\d)")))
        << lines[0];
    EXPECT_TRUE(lines[1].ends_with(" ibonl(17, 0) = 0x0100 CMPL")) << lines[1];
    EXPECT_EQ(diagnostics.str(), "");
    std::filesystem::remove(path);
}

TEST(TraceFile, TheOriginIsLocalTimeWithItsOffset) {
    using namespace std::chrono;
    // 2026-12-25 04:00:31.25 UTC
    const sys_time<microseconds> at = sys_days{year{2026} / December / 25} + hours{4} + minutes{0} +
                                      seconds{31} + microseconds{250'000};
    struct Case {
        const char* zone;
        const char* text;
    };
    const char* const saved = std::getenv("TZ");
    const std::string before = saved != nullptr ? saved : "";
    for (const Case& c : {Case{"UTC0", "2026-12-25T04:00:31.250000+00:00"},
                          Case{"JST-9", "2026-12-25T13:00:31.250000+09:00"},
                          Case{"NST+3:30", "2026-12-25T00:30:31.250000-03:30"},
                          Case{"XST+5", "2026-12-24T23:00:31.250000-05:00"},
                          Case{"YST-14", "2026-12-25T18:00:31.250000+14:00"}}) {
        setenv("TZ", c.zone, 1);
        tzset();
        EXPECT_EQ(trace::wallClockText(at), c.text) << c.zone;
    }
    if (saved != nullptr) {
        setenv("TZ", before.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(TraceFile, AFileThatCannotBeWrittenGivesOneLineAndTheCallsPassUnchanged) {
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(pipe(pipeEnds), 0);
    close(pipeEnds[0]); // nobody reads: a write fails with EPIPE
    const std::string brokenPipe = "/proc/self/fd/" + std::to_string(pipeEnds[1]);
    const std::string fifo = scratchPath("fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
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
        {fifo,
         "zelk-panel: cannot open the trace file " + fifo +
             ": a FIFO without a reader; the panel runs without a trace\n",
         false},
    };
    const Conversation expected = untraced();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FakeDriver fake;
        fake.replies["A1?S"] = "12\r\n";
        std::ostringstream diagnostics;
        auto driver = trace::TracingDriver::toFile("zelk-panel", c.path, fake, diagnostics);
        ASSERT_EQ(driver != nullptr, c.traced);
        if (driver) {
            EXPECT_EQ(converse(*driver), expected.results);
            EXPECT_EQ(fake.log(), expected.calls);
        }
        driver.reset(); // the sink's thread has told what it found
        EXPECT_EQ(diagnostics.str(), c.line);
    }
    close(pipeEnds[1]);
    std::filesystem::remove(fifo);
}

// Runs `call`; one that has not returned within a generous time ends the test program, which
// cannot wait for it.
template <typename Call> void mustReturn(Call call) {
    std::promise<void> finished;
    auto done = finished.get_future();
    std::thread([&call, &finished] {
        call();
        finished.set_value();
    }).detach();
    if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        std::fprintf(stderr, "a trace call has not returned after 30 s\n");
        std::_Exit(1);
    }
}

// Every line written is in the file or counted by a drop line at its place, in order.
void expectEveryLineOrItsCount(const Strings& written, const Strings& received) {
    const std::regex dropLine(
        R"(\*\*\* (\d+) lines? dropped here: the trace file did not keep up)");
    std::size_t next = 0;
    std::size_t drops = 0;
    for (const std::string& line : received) {
        std::smatch count;
        if (std::regex_match(line, count, dropLine)) {
            ++drops;
            next += std::stoul(count[1]);
        } else {
            ASSERT_LT(next, written.size()) << line;
            ASSERT_EQ(line, written[next]);
            ++next;
        }
    }
    EXPECT_EQ(next, written.size());
    EXPECT_GE(drops, 1U) << "a reader that stops loses lines";
    EXPECT_LT(drops, received.size()) << "and not all of them";
}

// A FIFO whose reader stops reading: the pipe fills, the writes go on returning at once, and
// once the reader reads again the trace says how many lines it lost and where.
TEST(TraceFile, AReaderThatStopsLosesLinesButNeverHoldsTheWriter) {
    const std::string fifo = scratchPath("stalled").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::ostringstream diagnostics;
    auto sink = trace::FileSink::open("zelk-panel", fifo, diagnostics, 64);
    ASSERT_NE(sink, nullptr);

    Strings written;
    for (int i = 0; i < 20000; ++i) { // about 1 MB: many times what the pipe holds
        written.push_back("line " + std::to_string(i) + " of a trace nobody reads for now");
    }
    mustReturn([&] { // a write that waited for the reader would never return
        for (const std::string& line : written) {
            sink->writeLine(line);
        }
    });

    // The reader comes back; what is written from then on arrives.
    ASSERT_EQ(fcntl(reader, F_SETFL, 0), 0);
    std::string bytes;
    std::thread reading([&] {
        char buffer[4096];
        for (ssize_t n = 0; (n = ::read(reader, buffer, sizeof buffer)) > 0;) {
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
    });
    for (int i = 0; i < 10; ++i) {
        written.push_back("after " + std::to_string(i));
        sink->writeLine(written.back());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    sink.reset(); // writes what is left and closes: the reader sees the end
    reading.join();
    ::close(reader);
    std::filesystem::remove(fifo);

    Strings received;
    std::istringstream stream(bytes);
    for (std::string line; std::getline(stream, line);) {
        received.push_back(line);
    }
    expectEveryLineOrItsCount(written, received);
    EXPECT_EQ(received.back(), "after 9") << "once the reader reads, lines arrive again";
    EXPECT_EQ(diagnostics.str(), "");
}

// The end waits a little for a reader that does not read, then leaves the lines behind.
TEST(TraceFile, TheEndDoesNotWaitForeverForAReaderThatStopped) {
    int ends[2] = {-1, -1};
    ASSERT_EQ(pipe(ends), 0);
    std::ostringstream diagnostics;
    auto sink = trace::FileSink::open("zelk-panel", "/proc/self/fd/" + std::to_string(ends[1]),
                                      diagnostics);
    ASSERT_NE(sink, nullptr);
    const std::string line(1000, 'x');
    for (int i = 0; i < 1000; ++i) { // 1 MB into a pipe of 64 KiB
        sink->writeLine(line);
    }
    mustReturn([&] { sink.reset(); });
    ::close(ends[0]); // the thread left behind ends with EPIPE
    ::close(ends[1]);
}

} // namespace
} // namespace zelk::test
