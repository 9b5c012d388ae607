// Every way out of a hold or of the program, Stop and what follows it, below the window: the
// stop goes out first, is tried again when it cannot be written, and the panel follows the
// axis to rest.
#include "SequencerFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace std::chrono_literals;
using zelk::controller::Entry;
using zelk::controller::MoveStyle;
using zelk::controller::PanelLogic;
using namespace zelk::test;

namespace {

// Every way a hold or the program can end, and what reaches the bus, in order.
struct EndCase {
    const char* name;
    bool duringWait; // during a step move's wait, else during a held jog
    std::function<void(PanelLogic&)> end;
    Strings traffic; // after the move's own line
};

const auto kClose = [](PanelLogic& l) { EXPECT_FALSE(l.Form_Unload()) << "the close goes on"; };
const auto kTerminate = [](PanelLogic& l) { l.Form_Terminate(); };
const auto kProcessExit = [](PanelLogic& l) { l.processExiting(); };

class EndTest : public SequencerTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndTest, TheStopGoesOutBeforeTheConnectionCloses) {
    const EndCase& c = GetParam();
    if (c.duringWait) {
        stepMove([this, &c] { c.end(logic); });
    } else {
        jog();
        c.end(logic);
    }
    const Strings all = bus.traffic();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(Strings(all.begin() + 1, all.end()), c.traffic);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EndTest,
    ::testing::Values(
        EndCase{"JogReleased", false, [](PanelLogic& l) { l.btnMove_MouseUp(0); },
                concat({{"E"}, kRefresh})},
        EndCase{"JogHoldLost", false, [](PanelLogic& l) { l.btnMove_HoldLost(0); },
                concat({{"E"}, kRefresh})},
        EndCase{"JogStopButton", false, [](PanelLogic& l) { l.btnStop_Click(); },
                concat({{"E"}, kRefresh})},
        EndCase{"JogCloseButton", false, [](PanelLogic& l) { l.btnClose_Click(); },
                concat({{"E"}, kRefresh})},
        EndCase{"JogWindowClosed", false, kClose, concat({{"E"}, kRefresh, kOffline})},
        EndCase{"JogTerminated", false, kTerminate, concat({{"E"}, kRefresh, kOffline})},
        EndCase{"JogProcessExit", false, kProcessExit, concat({{"E"}, kOffline})},
        EndCase{"WaitStopButton", true, [](PanelLogic& l) { l.btnStop_Click(); },
                concat({{"E"}, kRefresh, kRefresh})},
        EndCase{"WaitCloseRefused", true,
                [](PanelLogic& l) {
                    EXPECT_TRUE(l.Form_Unload()) << "no close while a move is awaited";
                    l.btnStop_Click();
                },
                concat({{"E"}, kRefresh, kRefresh})},
        EndCase{"WaitTerminated", true, kTerminate, concat({{"E"}, kRefresh, kOffline})},
        EndCase{"WaitProcessExit", true, kProcessExit, concat({{"E"}, kOffline})}),
    [](const auto& tc) { return std::string(tc.param.name); });

// A client's Stop ends no hold on a move button: the step move that the release then starts is
// awaited like any other, so a close is refused and a termination stops it.
TEST_F(SequencerTest, AStopBetweenAStepPressAndItsReleaseLeavesTheMoveThatFollowsAwaited) {
    port.style = MoveStyle::Step;
    logic.btnMove_MouseDown(0);
    logic.btnStop_Click();
    bus.clear();
    bool refused = false;
    // At the wait's second pass: the first must not end it.
    port.events.emplace_back([this, &refused] {
        port.post([this, &refused] {
            refused = logic.Form_Unload();
            logic.Form_Terminate();
        });
    });
    logic.btnMove_MouseUp(0);
    EXPECT_TRUE(refused) << "no close while a move is awaited";
    const Strings all = bus.traffic();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), kStepLine.front());
    EXPECT_EQ(Strings(all.begin() + 1, all.end()), concat({{"E"}, kRefresh, kOffline}));
}

TEST_F(SequencerTest, AClosedIdlePanelOnlyGoesOffline) {
    kClose(logic);
    EXPECT_EQ(bus.traffic(), kOffline);
}

TEST_F(SequencerTest, ATerminatedIdlePanelOnlyGoesOffline) {
    kTerminate(logic);
    EXPECT_EQ(bus.traffic(), kOffline);
}

TEST_F(SequencerTest, AfterAStopThePanelFollowsTheAxisUntilItRests) {
    jog();
    statusBytes({'\x80', '\x80', '\0'});
    logic.btnMove_MouseUp(0);
    EXPECT_EQ(port.status, "動作中");
    EXPECT_TRUE(port.timerOn);
    EXPECT_EQ(port.timerInterval, 200);
    EXPECT_FALSE(port.locked);
    logic.Timer1_Timer();
    EXPECT_TRUE(port.timerOn);
    logic.Timer1_Timer();
    EXPECT_EQ(port.status, "停止");
    EXPECT_FALSE(port.timerOn);
    EXPECT_EQ(bus.traffic(), concat({kJogLine, {"E"}, kRefresh, kRefresh, kRefresh}));
}

TEST_F(SequencerTest, AnAxisAlreadyAtRestGetsOneRefreshAfterTheStop) {
    jog();
    logic.btnMove_MouseUp(0);
    EXPECT_FALSE(port.timerOn);
    EXPECT_EQ(bus.traffic(), concat({kJogLine, {"E"}, kRefresh}));
}

TEST_F(SequencerTest, TheWatchAfterAStopEndsAtAnErrorOrAfterThirtySeconds) {
    movingAxis();
    logic.btnStop_Click();
    port.clock += 29'999ms;
    logic.Timer1_Timer();
    EXPECT_TRUE(port.timerOn);
    port.clock += 1ms;
    logic.Timer1_Timer();
    EXPECT_FALSE(port.timerOn) << "30 s after the stop";

    logic.btnStop_Click();
    ASSERT_TRUE(port.timerOn);
    bus.replies.erase("A1?IB"); // the controller stops answering
    logic.Timer1_Timer();
    EXPECT_EQ(port.status, "ＧＰＩＢ受信エラー発生");
    EXPECT_FALSE(port.timerOn);
}

TEST_F(SequencerTest, APressDuringTheWatchJogsAtOnce) {
    movingAxis();
    logic.btnStop_Click();
    bus.clear();
    logic.btnMove_MouseDown(1);
    EXPECT_EQ(bus.lines(), Strings{"A1#L100R200F1000P8000000DG"});
    EXPECT_EQ(port.timerInterval, 50);
    EXPECT_TRUE(port.timerOn);
}

const FakeDriver::Result kFailedWrite{.ret = kFailed, .status = kFailed};

TEST_F(SequencerTest, AStopThatCannotBeWrittenIsTriedAgainAfterSpacedPausesThenReported) {
    jog();
    bus.script["ibwrt"] = {kFailedWrite, kFailedWrite};
    logic.btnMove_MouseUp(0);
    EXPECT_EQ(bus.traffic(), concat({kJogLine, {"E", "E", "E"}, kRefresh}));
    EXPECT_EQ(pause.pauses, (std::vector{100, 300}));
    EXPECT_EQ(port.status, "停止");

    bus.clear();
    pause.pauses.clear();
    movingAxis();
    bus.script["ibwrt"] = {kFailedWrite, kFailedWrite, kFailedWrite, kFailedWrite};
    logic.btnStop_Click();
    EXPECT_EQ(bus.traffic(), concat({{"E", "E", "E", "E"}, kRefresh})) << "four attempts at most";
    EXPECT_EQ(pause.pauses, (std::vector{100, 300, 600}));
    EXPECT_EQ(port.status, "ＧＰＩＢ送信エラー発生") << "not the refresh's word for a running axis";
    EXPECT_FALSE(port.timerOn);
}

// A jog whose stop failed on every attempt may still run: every way out of the program tries
// the stop again before the connection goes offline, until a stop has gone out.
struct OwedCase {
    const char* name;
    std::function<void(PanelLogic&)> end;
    Strings traffic; // after the failed stop's refresh
};

class OwedStopTest : public SequencerTest, public ::testing::WithParamInterface<OwedCase> {};

TEST_P(OwedStopTest, TheStopIsTriedAgainBeforeTheConnectionGoesOffline) {
    jog();
    bus.script["ibwrt"] = {kFailedWrite, kFailedWrite, kFailedWrite, kFailedWrite};
    logic.btnMove_MouseUp(0);
    ASSERT_EQ(bus.traffic(), concat({kJogLine, {"E", "E", "E", "E"}, kRefresh}));
    ASSERT_EQ(port.status, "ＧＰＩＢ送信エラー発生");
    bus.clear();
    GetParam().end(logic);
    EXPECT_EQ(bus.traffic(), GetParam().traffic);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, OwedStopTest,
    ::testing::Values(OwedCase{"WindowClosed", kClose, concat({{"E"}, kRefresh, kOffline})},
                      OwedCase{"Terminated", kTerminate, concat({{"E"}, kRefresh, kOffline})},
                      OwedCase{"ProcessExit", kProcessExit, concat({{"E"}, kOffline})},
                      OwedCase{"StoppedThenClosed",
                               [](PanelLogic& l) {
                                   l.btnStop_Click();
                                   kClose(l);
                               },
                               concat({{"E"}, kRefresh, kOffline})}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(SequencerTest, AStopWriteThatTimesOutStillLeavesRetriesWithinTwoSecondsOfItsFailure) {
    // Each failing write takes its 1 s time-out: the first fails at 1 s, the retry after 100 ms
    // fails at 2.1 s, the one after 300 ms more at 3.4 s; the next would start after 3 s.
    bus.onCall = [this](const FakeDriver::Call& call) {
        if (call.bytes == "E\r\n") {
            port.clock += 1000ms;
        }
    };
    bus.script["ibwrt"] = {kFailedWrite, kFailedWrite, kFailedWrite};
    logic.btnStop_Click();
    EXPECT_EQ(bus.traffic(), concat({{"E", "E", "E"}, kRefresh}));
    EXPECT_EQ(pause.pauses, (std::vector{100, 300}));
    EXPECT_EQ(port.status, "ＧＰＩＢ送信エラー発生");
}

TEST_F(SequencerTest, AStopIsNotTriedAgainWithoutAConnection) {
    logic.Form_Terminate();
    bus.clear();
    logic.btnStop_Click();
    EXPECT_TRUE(bus.traffic().empty());
    EXPECT_TRUE(pause.pauses.empty());
}

TEST_F(SequencerTest, AReleaseWaitingBehindARefreshGoesOutAfterTheExchangeInProgress) {
    jog();
    bus.clear();
    onWrite("A1?IB", [this] { port.events.emplace_back([this] { logic.btnMove_MouseUp(0); }); });
    logic.Timer1_Timer();
    const Strings log = bus.log();
    ASSERT_GE(log.size(), 3U);
    EXPECT_EQ(Strings(log.begin(), log.begin() + 3),
              (Strings{R"(ibwrt(17,"A1?IB\r\n"))", "ibrd(17,4)", "ibwrt(17,\"E\\r\\n\")"}))
        << "between two exchanges, never inside one";
    EXPECT_EQ(bus.traffic(), concat({{"A1?IB", "E", "A1?IA", "A1?S"}, kRefresh}))
        << "the refresh goes on, then the stop's own refresh follows";
}

TEST_F(SequencerTest, WhatWouldStartSomethingWaitsUntilTheRefreshIsOver) {
    jog();
    logic.btnMove_MouseUp(0);
    bus.clear();
    port.address = 9; // a choice made while the refresh ran
    onWrite("A1?IB", [this] {
        port.events.emplace_back([this] { logic.cmbBoardOrAddress_Click(); });
        port.events.emplace_back([this] { logic.Timer1_Timer(); }); // a tick falls away
    });
    logic.Timer1_Timer();
    const Strings all = bus.traffic();
    ASSERT_GE(all.size(), 4U);
    EXPECT_EQ(Strings(all.begin(), all.begin() + 4), concat({kRefresh, {"ibonl(17)"}}));
}

} // namespace
