#include "Doubles.h"
#include "FakeDriver.h"
#include "gpib/ControllerLink.h"

#include <gtest/gtest.h>

using zelk::gpib::ControllerLink;
using zelk::test::FakeDriver;
using zelk::test::kFailed;
using zelk::test::kTimedOut;
using Strings = std::vector<std::string>;

namespace {

class LinkTest : public ::testing::Test {
  protected:
    FakeDriver bus;
    zelk::test::CountingPause pause;
    zelk::test::RecordingDisplay display;
    ControllerLink link{bus, pause, display};

    void openConnected() {
        link.GpibOpen(0, 7);
        ASSERT_TRUE(link.connected());
        bus.clear();
    }
    // What the link holds open shows in the offline calls of a close.
    Strings closing() {
        bus.clear();
        link.GpibClose();
        return bus.log();
    }
};

const Strings kBothOffline{"ibonl(17,0)", "ibonl(16,0)"};
const Strings kBoardOffline{"ibonl(16,0)"};

TEST_F(LinkTest, OpenMakesTheCallsInOrderAndWritesNothingOnSuccess) {
    link.GpibOpen(0, 7);
    EXPECT_EQ(bus.log(), (Strings{"ibfind(\"GPIB0\")", "ibconfig(16,7,0)", "ibdev(0,7,0,11,1,5130)",
                                  "ibln(17,7,0)"}));
    EXPECT_EQ(link.device(), 17);
    EXPECT_TRUE(display.texts.empty());
    EXPECT_TRUE(pause.pauses.empty());
    EXPECT_EQ(closing(), kBothOffline);
}

TEST_F(LinkTest, ReopeningTheSameChoiceClosesDeviceThenBoardFirst) {
    link.GpibOpen(0, 7);
    bus.clear();
    link.GpibOpen(0, 7);
    EXPECT_EQ(bus.log(), (Strings{"ibonl(17,0)", "ibonl(16,0)", "ibfind(\"GPIB0\")",
                                  "ibconfig(16,7,0)", "ibdev(0,7,0,11,1,5130)", "ibln(17,7,0)"}));
}

TEST_F(LinkTest, BoardNameIsGpibAndTheNumber) {
    link.GpibOpen(5, 7);
    EXPECT_EQ(bus.log(), (Strings{"ibfind(\"GPIB5\")"}));
}

TEST_F(LinkTest, NoBoardLeavesClosedAndSendsNothing) {
    link.GpibOpen(3, 7);
    EXPECT_EQ(display.texts, (Strings{"GPIBボードがありません"}));
    EXPECT_FALSE(link.connected());
    bus.clear();
    EXPECT_FALSE(link.GpibSend("A1"));
    link.GpibClose();
    EXPECT_EQ(bus.count(), 0U);
}

TEST_F(LinkTest, DeviceOpenFailureHoldsTheBoardUntilTheNextClose) {
    link.GpibOpen(0, -1);
    EXPECT_EQ(display.texts, (Strings{"GPIB接続エラー"}));
    EXPECT_FALSE(link.connected());
    EXPECT_EQ(closing(), kBoardOffline);
    EXPECT_EQ(closing(), Strings{}) << "the board is closed for good";
}

TEST_F(LinkTest, NobodyListeningTriesTenTimesWithAPauseAfterEach) {
    link.GpibOpen(0, 9);
    Strings expected{"ibfind(\"GPIB0\")", "ibconfig(16,7,0)", "ibdev(0,9,0,11,1,5130)"};
    expected.insert(expected.end(), 10, "ibln(17,9,0)");
    expected.emplace_back("ibonl(17,0)");
    EXPECT_EQ(bus.log(), expected);
    EXPECT_EQ(pause.pauses, std::vector<int>(10, 20));
    EXPECT_EQ(display.texts, (Strings{"デバイスが見つかりません"}));
    EXPECT_FALSE(link.connected());
    EXPECT_EQ(closing(), kBoardOffline);
}

TEST_F(LinkTest, ListenerAtTheThirdTryMeansTwoPausesAndNoMessage) {
    bus.script["ibln"] = {{.listener = 0}, {.listener = 0}, {.listener = 1}};
    link.GpibOpen(0, 7);
    EXPECT_EQ(pause.pauses.size(), 2U);
    EXPECT_EQ(link.device(), 17);
    EXPECT_TRUE(display.texts.empty());
}

TEST_F(LinkTest, ErrorAfterTheLastListenerCheckCountsAsNoDevice) {
    bus.script["ibln"] = {{.ret = kFailed, .status = kFailed, .listener = 1}};
    link.GpibOpen(0, 7);
    EXPECT_EQ(display.texts, (Strings{"デバイスが見つかりません"}));
    EXPECT_FALSE(link.connected());
}

TEST_F(LinkTest, ConfigurationFailureDoesNotStopTheOpen) {
    bus.script["ibconfig"] = {{.ret = kFailed, .status = kFailed}};
    link.GpibOpen(0, 7);
    EXPECT_EQ(link.device(), 17);
}

TEST_F(LinkTest, CloseWithNothingOpenMakesNoCall) {
    link.GpibClose();
    EXPECT_EQ(bus.count(), 0U);
}

TEST_F(LinkTest, SendAppendsCrLfAndReportsErrors) {
    openConnected();
    EXPECT_TRUE(link.GpibSend("A1#S-250"));
    EXPECT_TRUE(link.GpibSend(""));
    bus.script["ibwrt"] = {{.ret = kFailed, .status = kFailed}};
    EXPECT_FALSE(link.GpibSend("E"));
    ASSERT_EQ(bus.calls.size(), 3U);
    EXPECT_EQ(bus.calls[0].bytes, "A1#S-250\r\n");
    EXPECT_EQ(bus.calls[0].args[1], 10);
    EXPECT_EQ(bus.calls[1].bytes, "\r\n");
    EXPECT_EQ(bus.calls[1].args[1], 2);
    EXPECT_EQ(link.device(), 17) << "a failed write leaves the connection open";
}

TEST_F(LinkTest, TextReadIs256CharactersPaddedWithBlanks) {
    openConnected();
    bus.pending = "123\r\n";
    std::string data = "old";
    ASSERT_TRUE(link.GpibReceive(data));
    EXPECT_EQ(data, "123\r\n" + std::string(251, ' '));
    EXPECT_EQ(bus.log(), (Strings{"ibrd(17,256)"}));
}

TEST_F(LinkTest, TextReadTakesOnlyTheFirst256Bytes) {
    openConnected();
    bus.script["ibrd"] = {{.bytes = std::string(300, '7')}};
    std::string data;
    ASSERT_TRUE(link.GpibReceive(data));
    EXPECT_EQ(data, std::string(256, '7'));
}

TEST_F(LinkTest, FailedTextReadLeavesTheStringAsItWas) {
    openConnected();
    bus.script["ibrd"] = {{.ret = kTimedOut, .status = kTimedOut, .bytes = "12"}};
    std::string data = "before";
    EXPECT_FALSE(link.GpibReceive(data));
    EXPECT_EQ(data, "before");
}

TEST_F(LinkTest, TransfersWithoutConnectionMakeNoCall) {
    std::string data = "x";
    std::int16_t raw[3] = {5, 6, 7};
    EXPECT_FALSE(link.GpibReceive(data));
    EXPECT_FALSE(link.GpibReceiveBinary(raw, 4));
    link.SrqClear();
    EXPECT_EQ(data, "x");
    EXPECT_EQ(raw[0], 5);
    EXPECT_EQ(bus.count(), 0U);
}

TEST_F(LinkTest, RawReadPlacesBytesLowThenHighAndKeepsTheRest) {
    openConnected();
    bus.pending = std::string("\x81\x02\n\x55", 4);
    std::int16_t raw[3] = {0, static_cast<std::int16_t>(0x7700), 0x1234};
    ASSERT_TRUE(link.GpibReceiveBinary(raw, 4));
    EXPECT_EQ(raw[0], static_cast<std::int16_t>(0x0281));
    EXPECT_EQ(raw[1], static_cast<std::int16_t>(0x770A)) << "the read ends at the LF";
    EXPECT_EQ(raw[2], 0x1234);
    EXPECT_EQ(bus.log(), (Strings{"ibrd(17,4)"}));
}

TEST_F(LinkTest, FailedRawReadKeepsTheBytesThatArrived) {
    openConnected();
    bus.script["ibrd"] = {{.ret = kTimedOut, .status = kTimedOut, .bytes = "\x80"}};
    std::int16_t raw[3] = {0, 0, 0};
    EXPECT_FALSE(link.GpibReceiveBinary(raw, 4));
    EXPECT_EQ(raw[0], 0x80);
}

struct SrqClearCase {
    const char* name;
    std::deque<int> bytes;
    bool errorFirst;
    std::size_t polls;
};

class SrqClearTest : public LinkTest, public ::testing::WithParamInterface<SrqClearCase> {};

TEST_P(SrqClearTest, PollsUntilZeroErrorOrTheBound) {
    openConnected();
    bus.pollBytes = GetParam().bytes;
    if (GetParam().errorFirst) {
        bus.script["ibrsp"] = {{.ret = kFailed, .status = kFailed, .statusByte = 0x40}};
    }
    link.SrqClear();
    EXPECT_EQ(bus.count(), GetParam().polls);
    for (const auto& call : bus.calls) {
        EXPECT_EQ(call.fn, "ibrsp");
        EXPECT_EQ(call.args[0], 17);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SrqClearTest,
                         ::testing::Values(SrqClearCase{"RequestThenZero", {0x40, 0}, false, 2},
                                           SrqClearCase{"NothingPending", {}, false, 1},
                                           SrqClearCase{"ErrorAtFirstPoll", {}, true, 1},
                                           SrqClearCase{"NeverZero", std::deque<int>(100, 0x41),
                                                        false, ControllerLink::kSrqClearMaxPolls}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(LinkTest, SrqTestReadsTheBoardStatusAndGivesOneOrZero) {
    EXPECT_EQ(link.SrqTest(0), 0);
    bus.srq = true;
    EXPECT_EQ(link.SrqTest(0), 1);
    EXPECT_EQ(bus.log(), (Strings{"ibwait(0,0)", "ibwait(0,0)"}));
}

TEST_F(LinkTest, StatusIsNarrowedToSixteenBitsWithErrAsTheSign) {
    bus.script["ibwait"] = {{.ret = 0x10000 | kFailed, .status = 0x10000 | kFailed}};
    link.SrqTest(0);
    EXPECT_EQ(link.status(), static_cast<std::int16_t>(kFailed));
    EXPECT_TRUE(link.errorSet());
}

TEST_F(LinkTest, SerialPollGivesTheByteUnsigned) {
    bus.pollBytes = {0xC1};
    EXPECT_EQ(link.SerialPoll(17), 0xC1);
    EXPECT_EQ(bus.log(), (Strings{"ibrsp(17)"}));
}

} // namespace
