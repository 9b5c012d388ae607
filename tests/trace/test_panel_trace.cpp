// The trace of the panel's own conversations on the recording fake: a step move, a held jog,
// a read that fails, and a jog traced into a pipe nobody reads.
#include "Controls.h"
#include "Doubles.h"
#include "FakeDriver.h"
#include "PanelDriving.h"
#include "ShowPanel.h"
#include "TraceSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

namespace zelk::test {
namespace {

using Strings = std::vector<std::string>;

class PanelTraceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        answer(bus, 1, '\x80', '\x00', "0");
        panel = showPanel(traced.driver, pause, messages);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        bus.clear();
        traced.restart();
    }
    void TearDown() override {
        // A move the test left open must not hold the window's close.
        QTest::mouseClick(control<QWidget>(*panel, "btnStop"), Qt::LeftButton);
    }

    FakeDriver bus;
    Traced traced{bus};
    CountingPause pause;
    QStringList messages;
    std::unique_ptr<panel::ZelkControl> panel;
};

const Strings kRefresh{
    R"(ibwrt(17, "A1?IB\r\n", 7) = 0x0100 CMPL)",
    R"(ibrd(17, 4) = 0x2100 END|CMPL, read "\x80\r\n")",
    R"(ibwrt(17, "A1?IA\r\n", 7) = 0x0100 CMPL)",
    R"(ibrd(17, 4) = 0x2100 END|CMPL, read "\x00\r\n")",
    R"(ibwrt(17, "A1?S\r\n", 6) = 0x0100 CMPL)",
    R"(ibrd(17, 256) = 0x2100 END|CMPL, read "0\r\n")",
};

// The lines with their times, the first at `first` and each 0.25 ms after the one before.
Strings timed(double first, std::initializer_list<Strings> parts) {
    Strings lines;
    double at = first;
    for (const Strings& part : parts) {
        for (const std::string& text : part) {
            std::array<char, 16> time{};
            std::snprintf(time.data(), time.size(), "%10.3f", at);
            lines.push_back(std::string(time.data()) + " " + text);
            at += 0.25;
        }
    }
    return lines;
}

TEST_F(PanelTraceTest, AStepMoveWaitsForTheRequestInOneLine) {
    chooseMoveStyle(*panel, 1);
    traced.restart();
    bus.requestAtWait = 3;
    pressAndRelease(*panel, 0);

    EXPECT_EQ(traced.lines,
              (Strings{
                  "     0.250 ibrsp(17) = 0x0100 CMPL, status byte 0x00",
                  "     0.500 ibwrt(17, \"A1#L100R200F1000P100UG\\r\\n\", 24) = 0x0100 CMPL",
                  "     0.750 ibwait(0, 0) = 0x0100 CMPL, 2 times until 1.000",
                  "     1.250 ibwait(0, 0) = 0x1100 SRQI|CMPL",
                  "     1.500 ibrsp(17) = 0x0100 CMPL, status byte 0x40",
                  "     1.750 ibwrt(17, \"A1?IB\\r\\n\", 7) = 0x0100 CMPL",
                  "     2.000 ibrd(17, 4) = 0x2100 END|CMPL, read \"\\x80\\r\\n\"",
                  "     2.250 ibwrt(17, \"A1?IA\\r\\n\", 7) = 0x0100 CMPL",
                  "     2.500 ibrd(17, 4) = 0x2100 END|CMPL, read \"\\x00\\r\\n\"",
                  "     2.750 ibwrt(17, \"A1?S\\r\\n\", 6) = 0x0100 CMPL",
                  "     3.000 ibrd(17, 256) = 0x2100 END|CMPL, read \"0\\r\\n\"",
              }));
    EXPECT_EQ(bus.count(), traced.lines.size() + 1) << "the two tests folded into one line";
}

TEST_F(PanelTraceTest, AHeldJogIsItsStartItsStopAndARefresh) {
    pressAndRelease(*panel, 0);
    EXPECT_EQ(traced.lines,
              timed(0.25, {{"ibrsp(17) = 0x0100 CMPL, status byte 0x00",
                            "ibwrt(17, \"A1#L100R200F1000P8000000UG\\r\\n\", 28) = 0x0100 CMPL",
                            "ibwrt(17, \"E\\r\\n\", 3) = 0x0100 CMPL"},
                           kRefresh}));
}

TEST_F(PanelTraceTest, AReadThatTimesOutShowsItsErrorAndTheBytesThatCame) {
    bus.failAt = 4; // the jog's first refresh read
    bus.readFailure = FakeDriver::ReadFailure::TimeoutPartway;
    pressAndRelease(*panel, 0);
    ASSERT_GE(traced.lines.size(), 5U);
    EXPECT_EQ(traced.lines[4],
              "     1.250 ibrd(17, 4) = 0xC100 ERR|TIMO|CMPL iberr EABO, read \"\\x80\"");
    EXPECT_EQ(bus.log()[4], "ibrd(17,4)");
}

// The reader of a FIFO stops reading during a held jog: the pipe fills, and the refreshes and
// the release go on as if nothing were traced.
TEST(PanelTraceToAStalledReader, AFullPipeHoldsBackNeitherTheJogNorItsStop) {
    const std::string fifo = ::testing::TempDir() + "zelk-stalled-" + std::to_string(getpid());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int capacity = fcntl(reader, F_SETPIPE_SZ, 4096); // the smallest pipe: full at once
    ASSERT_GT(capacity, 0);

    FakeDriver bus;
    answer(bus, 1, '\x80', '\x00', "0");
    std::ostringstream diagnostics;
    auto traced = trace::TracingDriver::toFile("zelk-panel", fifo, bus, diagnostics);
    ASSERT_NE(traced, nullptr);
    CountingPause pause;
    QStringList messages;
    auto panel = showPanel(*traced, pause, messages);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));

    auto* const plus = moveButton(*panel, 0);
    QTest::mousePress(plus, Qt::LeftButton);
    // Each traced call is a line of 40 bytes at least: twice what the pipe holds, and more.
    const auto calls = static_cast<std::size_t>(capacity) * 2 / 40 + 100;
    QTRY_VERIFY_WITH_TIMEOUT(bus.count() > calls, 30'000);
    int unread = 0;
    ASSERT_EQ(ioctl(reader, FIONREAD, &unread), 0);
    EXPECT_GT(unread, capacity / 2) << "the pipe is full: a write to it waits";
    bus.clear();
    QTest::mouseRelease(plus, Qt::LeftButton);
    EXPECT_EQ(bus.lines(), (Strings{"E", "A1?IB", "A1?IA", "A1?S"}));

    panel.reset();
    traced.reset(); // gives up on the reader after its wait
    ::close(reader);
    std::filesystem::remove(fifo);
    EXPECT_EQ(diagnostics.str(), "");
}

} // namespace
} // namespace zelk::test
