// The simulated bus as the driver seam: boards, addresses, descriptors, reads and status words.
#include "gpib/ControllerLink.h"
#include "sim/SimBus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::sim::test {
namespace {

using gpib::kCmpl;
using gpib::kEnd;
using gpib::kErr;
using gpib::kSrqi;
using gpib::kTimo;
using namespace std::chrono_literals;

constexpr char kUntouched = '\xEE'; // never part of a reply

class SimBusTest : public ::testing::Test {
  protected:
    int openDevice(int pad, int eos = gpib::kEosWord) {
        return bus.ibdev(0, pad, gpib::kNoSad, gpib::kT1s, gpib::kEotOn, eos);
    }

    int write(int ud, std::string_view line) {
        return bus.ibwrt(ud, line.data(), static_cast<long>(line.size()));
    }

    // The bytes a read delivers (the buffer is pre-filled with a byte no reply holds).
    struct Read {
        int status;
        std::string bytes;
    };
    Read read(int ud, long count) {
        std::string buffer(static_cast<std::size_t>(count), kUntouched);
        const int status = bus.ibrd(ud, buffer.data(), count);
        EXPECT_EQ(bus.threadIbsta(), status);
        return {status, buffer.substr(0, buffer.find(kUntouched))};
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    SimBus bus{clock, 0ms};
};

TEST_F(SimBusTest, OnlyBoardZeroIsFound) {
    const int board = bus.ibfind("GPIB0");
    EXPECT_GE(board, 16);
    EXPECT_EQ(bus.threadIbsta(), kCmpl);
    EXPECT_EQ(bus.ibconfig(board, gpib::kIbcAutopoll, 0), kCmpl);

    for (const char* name :
         {"GPIB1", "GPIB2", "GPIB3", "GPIB4", "GPIB5", "gpib0", "GPIB00", "GPIB", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(bus.ibfind(name), -1);
        EXPECT_EQ(bus.threadIbsta(), kErr);
    }
}

TEST_F(SimBusTest, DevicesOpenOnBoardZeroAndOnlyAddressSevenListens) {
    struct Case {
        int board;
        int pad;
        int sad;
        bool opens;
        short listener;
    };
    const std::vector<Case> cases{
        {0, 7, 0, true, 1},    {0, 0, 0, true, 0},   {0, 8, 0, true, 0},   {0, 30, 0, true, 0},
        {0, 7, 0x60, true, 0}, {0, -1, 0, false, 0}, {0, 31, 0, false, 0}, {0, 7, 0x20, false, 0},
        {1, 7, 0, false, 0},   {-1, 7, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.board << "/" << c.pad << "/" << c.sad);
        const int ud = bus.ibdev(c.board, c.pad, c.sad, gpib::kT1s, gpib::kEotOn, gpib::kEosWord);
        if (!c.opens) {
            EXPECT_EQ(ud, -1);
            EXPECT_EQ(bus.threadIbsta(), kErr);
            continue;
        }
        EXPECT_GE(ud, 16);
        EXPECT_EQ(bus.threadIbsta(), kCmpl);
        short listener = -1;
        EXPECT_EQ(bus.ibln(ud, c.pad, c.sad, &listener), kCmpl);
        EXPECT_EQ(listener, c.listener);
        EXPECT_EQ(bus.ibonl(ud, 0), kCmpl);
    }
}

TEST_F(SimBusTest, NobodyAnswersAtAnotherAddress) {
    const int ud = openDevice(8);
    EXPECT_EQ(write(ud, "A1?IB\r\n"), kErr);
    EXPECT_EQ(read(ud, 4).status, kErr | kTimo);
    char status = 0;
    EXPECT_EQ(bus.ibrsp(ud, &status), kErr | kTimo);
}

TEST_F(SimBusTest, ReadsEndAfterTheLineFeedOrTheCount) {
    const int ud = openDevice(7);
    ASSERT_EQ(write(ud, "A1?IB\r\nA1?IA\r\n"), kCmpl);
    EXPECT_EQ(read(ud, 4).bytes, "\x80\r\n");
    const Read status = read(ud, 4);
    EXPECT_EQ(status.status, kCmpl | kEnd);
    EXPECT_EQ(status.bytes, std::string("\0\r\n", 3));

    ASSERT_EQ(write(ud, "A1#S-250\r\nA1?S\r\n"), kCmpl);
    const Read head = read(ud, 3);
    EXPECT_EQ(head.status, kCmpl);
    EXPECT_EQ(head.bytes, "-25");
    const Read tail = read(ud, 256);
    EXPECT_EQ(tail.status, kCmpl | kEnd);
    EXPECT_EQ(tail.bytes, "0\r\n");

    EXPECT_EQ(read(ud, 256).status, kErr | kTimo) << "nothing left to read";
}

TEST_F(SimBusTest, TheEndOfStringWordDecidesWhereAReadEnds) {
    struct Case {
        int eos;
        std::string bytes;
    };
    const std::vector<Case> cases{
        {0x140A, "-250\r\n"}, // LF, 8-bit compare
        {0x140D, "-250\r"},   // CR ends the read, the LF waits
        {0x04B2, "-2"},       // 7-bit compare: 0xB2 matches '2'
        {0x14B2, "-250\r\n"}, // 8-bit compare: no match, EOI ends the read
        {0x0032, "-250\r\n"}, // no REOS: the end byte plays no part
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eos);
        const int ud = openDevice(7, c.eos);
        ASSERT_EQ(write(ud, "A1#S-250\r\nA1?S\r\n"), kCmpl);
        const Read r = read(ud, 256);
        EXPECT_EQ(r.status, kCmpl | kEnd);
        EXPECT_EQ(r.bytes, c.bytes);
        bus.controller().consumeReply(bus.controller().pendingReply().size());
        bus.ibonl(ud, 0);
    }
}

TEST_F(SimBusTest, AReadWithNothingPendingWaitsForTheTimeOut) {
    SimBus slow(clock, 30ms);
    const int ud = slow.ibdev(0, 7, 0, gpib::kT1s, gpib::kEotOn, gpib::kEosWord);
    char buffer[4] = {};
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(slow.ibrd(ud, buffer, 4), kErr | kTimo);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 30ms);
    EXPECT_EQ(slow.threadIbsta(), kErr | kTimo);
}

TEST_F(SimBusTest, ReleasedAndForeignDescriptorsFail) {
    const int board = bus.ibfind("GPIB0");
    const int ud = openDevice(7);
    char status = 0;
    EXPECT_EQ(bus.ibrsp(0, &status), kErr) << "the board index is no device";
    EXPECT_EQ(bus.ibrsp(board, &status), kErr);
    EXPECT_EQ(bus.ibrsp(12345, &status), kErr);
    EXPECT_EQ(bus.ibwait(1, 0), kErr) << "there is no board 1";

    EXPECT_EQ(bus.ibonl(ud, 0), kCmpl);
    EXPECT_EQ(bus.ibonl(board, 0), kCmpl);
    short listener = 0;
    EXPECT_EQ(write(ud, "A1?IB\r\n"), kErr);
    EXPECT_EQ(read(ud, 4).status, kErr);
    EXPECT_EQ(bus.ibrsp(ud, &status), kErr);
    EXPECT_EQ(bus.ibln(ud, 7, 0, &listener), kErr);
    EXPECT_EQ(bus.ibonl(ud, 0), kErr);
    EXPECT_EQ(bus.ibconfig(board, gpib::kIbcAutopoll, 0), kErr);
    EXPECT_EQ(bus.ibwait(board, 0), kErr);
    EXPECT_EQ(bus.ibwait(0, 0), kCmpl) << "board 0 stays reachable by its index";
}

// Each failure carries the error code a driver gives for it.
TEST_F(SimBusTest, FailedCallsTellTheirErrorCode) {
    const int board = bus.ibfind("GPIB0");
    const int ud = openDevice(7);
    const int stranger = openDevice(8);
    char status = 0;
    short listener = 0;
    struct Case {
        const char* call;
        std::function<int()> run;
        int error;
    };
    const std::vector<Case> cases{
        {"ibfind GPIB1", [&] { return bus.ibfind("GPIB1"); }, gpib::kEdvr},
        {"ibconfig option", [&] { return bus.ibconfig(board, 99, 0); }, gpib::kEarg},
        {"ibdev board 1", [&] { return bus.ibdev(1, 7, 0, 11, 1, 0); }, gpib::kEneb},
        {"ibdev pad 31", [&] { return bus.ibdev(0, 31, 0, 11, 1, 0); }, gpib::kEarg},
        {"ibln unknown", [&] { return bus.ibln(99, 7, 0, &listener); }, gpib::kEdvr},
        {"ibwrt no listener", [&] { return write(stranger, "A1?S\r\n"); }, gpib::kEnol},
        {"ibwrt negative", [&] { return bus.ibwrt(ud, "A", -1); }, gpib::kEarg},
        {"ibrd nothing pending", [&] { return read(ud, 4).status; }, gpib::kEabo},
        {"ibrsp no answer", [&] { return bus.ibrsp(stranger, &status); }, gpib::kEabo},
        {"ibonl unknown", [&] { return bus.ibonl(99, 0); }, gpib::kEdvr},
        {"ibwait mask", [&] { return bus.ibwait(0, kSrqi); }, gpib::kEarg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        c.run();
        EXPECT_NE(bus.threadIbsta() & kErr, 0);
        EXPECT_EQ(bus.threadIberr(), c.error);
    }
    // A call that succeeds leaves the last error code as it was.
    EXPECT_EQ(bus.ibwait(0, 0), kCmpl);
    EXPECT_EQ(bus.threadIberr(), gpib::kEarg);
}

TEST_F(SimBusTest, AMoveEndRaisesSrqUntilItIsPolled) {
    const int board = bus.ibfind("GPIB0");
    const int ud = openDevice(7);
    ASSERT_EQ(write(ud, "A1#L100R200F1000P100UG\r\n"), kCmpl);
    EXPECT_EQ(bus.ibwait(0, 0), kCmpl);

    clock->advance(1s);
    EXPECT_EQ(bus.ibwait(0, 0), kCmpl | kSrqi);
    EXPECT_EQ(bus.ibwait(board, 0), kCmpl | kSrqi);
    char status = 0;
    EXPECT_EQ(bus.ibrsp(ud, &status), kCmpl);
    EXPECT_EQ(status, 0x40);
    EXPECT_EQ(bus.ibwait(0, 0), kCmpl);
    EXPECT_EQ(bus.ibrsp(ud, &status), kCmpl);
    EXPECT_EQ(status, 0);
}

// The link of the panel, unchanged, on the simulated bus.
struct NoPause final : gpib::Pause {
    void pauseMs(int /*ms*/) override {}
};
struct LastStatus final : gpib::StatusDisplay {
    void showStatus(std::string_view text) override { shown = text; }
    std::string shown;
};

TEST_F(SimBusTest, TheLinkConnectsAndWaitsForAMoveThroughIt) {
    NoPause pause;
    LastStatus display;
    gpib::ControllerLink link(bus, pause, display);
    struct Case {
        std::int16_t board;
        std::int16_t address;
        std::string_view failure;
    };
    const std::vector<Case> failures{
        {1, 7, gpib::kNoBoardText},
        {0, 31, gpib::kConnectErrorText},
        {0, 8, gpib::kNoDeviceText},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.failure);
        link.GpibOpen(c.board, c.address);
        EXPECT_FALSE(link.connected());
        EXPECT_EQ(display.shown, c.failure);
    }

    display.shown.clear();
    link.GpibOpen(0, 7);
    ASSERT_TRUE(link.connected());
    EXPECT_TRUE(display.shown.empty());
    std::string reply;
    ASSERT_TRUE(link.GpibSend("A1?S"));
    ASSERT_TRUE(link.GpibReceive(reply));
    EXPECT_EQ(reply, "0\r\n" + std::string(253, ' '));

    ASSERT_TRUE(link.GpibSend("A1#L100R200F1000P1000UG"));
    clock->advance(1s);
    EXPECT_EQ(link.SrqTest(0), 0);
    clock->advance(200ms);
    EXPECT_EQ(link.SrqTest(0), 1);
    EXPECT_EQ(link.SerialPoll(link.device()), 0x40);
    EXPECT_EQ(link.SrqTest(0), 0);
    link.GpibClose();
}

} // namespace
} // namespace zelk::sim::test
