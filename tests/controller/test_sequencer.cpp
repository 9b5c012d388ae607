// The panel's handlers below the window: the lines on the bus and their order, on the
// recording fake and a panel stub.
#include "Doubles.h"
#include "FakeDriver.h"
#include "StubPort.h"
#include "controller/PanelLogic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace std::chrono_literals;
using zelk::controller::Entry;
using zelk::controller::MoveStyle;
using zelk::controller::PanelLogic;
using zelk::test::FakeDriver;
using zelk::test::kFailed;
using Strings = std::vector<std::string>;

namespace {

const Strings kRefresh{"A1?IB", "A1?IA", "A1?S"};
// The driver calls of one refresh of axis 1.
const Strings kRefreshCalls{R"(ibwrt(17,"A1?IB\r\n"))", "ibrd(17,4)",
                            R"(ibwrt(17,"A1?IA\r\n"))", "ibrd(17,4)",
                            R"(ibwrt(17,"A1?S\r\n"))",  "ibrd(17,256)"};
const std::string kClear = "ibrsp(17)"; // the press polls a pending request away
const Strings kOffline{"ibonl(17)", "ibonl(16)"};

Strings concat(std::initializer_list<Strings> parts) {
    Strings out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

class SequencerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        bus.replies["A1?IB"] = "\x80\r\n";
        restingAxis();
        bus.replies["A1?S"] = "0\r\n";
        logic.cmbBoardOrAddress_Click(); // board 0, address 7
        ASSERT_EQ(bus.lines(), concat({{"A1"}, kRefresh}));
        bus.clear();
        port.statuses.clear();
    }
    void restingAxis() { bus.replies["A1?IA"] = std::string(1, '\0') + "\r\n"; }
    void movingAxis() { bus.replies["A1?IA"] = "\x80\r\n"; }
    // The status bytes of the next status queries, the last one staying.
    void statusBytes(std::vector<char> bytes) {
        bus.onCall = [this, bytes, next = std::size_t{0}](const FakeDriver::Call& call) mutable {
            if (call.fn == "ibwrt" && call.bytes == "A1?IA\r\n") {
                bus.replies["A1?IA"] =
                    std::string{bytes.at(std::min(next++, bytes.size() - 1))} + "\r\n";
            }
        };
    }
    // Runs `action` when the fake records the first write of `line`.
    void onWrite(const std::string& line, std::function<void()> action) {
        bus.onCall = [line, action = std::move(action)](const FakeDriver::Call& call) mutable {
            if (call.fn == "ibwrt" && call.bytes == line + "\r\n" && action) {
                std::exchange(action, {})();
            }
        };
    }
    [[nodiscard]] int waits() const {
        return static_cast<int>(std::count_if(bus.calls.begin(), bus.calls.end(),
                                              [](const auto& c) { return c.fn == "ibwait"; }));
    }
    void pressAndRelease(int index) {
        logic.btnMove_MouseDown(index);
        logic.btnMove_MouseUp(index);
    }
    void jog() {
        logic.btnMove_MouseDown(0);
        ASSERT_EQ(bus.lines(), Strings{"A1#L100R200F1000P8000000UG"});
    }
    // A step move whose wait runs `during` at its first pass of event processing.
    void stepMove(std::function<void()> during) {
        port.style = MoveStyle::Step;
        port.events.push_back(std::move(during));
        pressAndRelease(0);
    }

    FakeDriver bus;
    zelk::test::CountingPause pause;
    zelk::test::StubPort port;
    PanelLogic logic{bus, pause, port};
};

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

TEST_F(SequencerTest, AClosedIdlePanelOnlyGoesOffline) {
    kClose(logic);
    EXPECT_EQ(bus.traffic(), kOffline);
}

TEST_F(SequencerTest, ATerminatedIdlePanelOnlyGoesOffline) {
    kTerminate(logic);
    EXPECT_EQ(bus.traffic(), kOffline);
}

// What was typed, and the line that goes out: the value that was checked, in plain decimal.
struct TypedCase {
    const char* initial;
    const char* rate;
    const char* drive;
    const char* step;
    const char* line;
};

TEST_F(SequencerTest, TheLinesCarryTheCheckedValuesInPlainDecimal) {
    const TypedCase cases[] = {
        {"100", "200", "1000", "100", "A1#L100R200F1000P100UG"},
        {" 100", "200 ", "\t1000", "100", "A1#L100R200F1000P100UG"},
        {"+100", "+200", "+1000", "+100", "A1#L100R200F1000P100UG"},
        {"0100", "0009999", "0999999", "08000000", "A1#L100R9999F999999P8000000UG"},
        {"10", "1", "1", "-0", "A1#L10R1F1P0UG"},
    };
    port.style = MoveStyle::Step;
    bus.requestAtWait = 1;
    for (const TypedCase& c : cases) {
        port.entries = {{Entry::InitialSpeed, c.initial},
                        {Entry::Rate, c.rate},
                        {Entry::DriveSpeed, c.drive},
                        {Entry::Step, c.step}};
        bus.clear();
        bus.requestAtWait = 1;
        logic.btnMove_MouseUp(0);
        ASSERT_FALSE(bus.lines().empty());
        EXPECT_EQ(bus.lines().front(), c.line) << c.initial << "|" << c.rate << "|" << c.drive;
    }
    port.style = MoveStyle::Continuous;
    port.entries[Entry::InitialSpeed] = " +0100 ";
    bus.clear();
    logic.btnMove_MouseDown(1);
    EXPECT_EQ(bus.lines(), Strings{"A1#L100R1F1P8000000DG"});
}

TEST_F(SequencerTest, TheEntriesAreCheckedInOrderAndTheFirstFailureIsReported) {
    port.style = MoveStyle::OriginReturn;
    port.entries[Entry::DriveSpeed] = "0";
    port.entries[Entry::Step] = "x";
    logic.btnMove_MouseUp(0);
    EXPECT_EQ(port.checked, (std::vector{Entry::InitialSpeed, Entry::Rate, Entry::DriveSpeed}));
    EXPECT_EQ(port.messages, Strings{"駆動速度が不正です"});
    port.entries[Entry::DriveSpeed] = "1";
    port.messages.clear();
    logic.btnMove_MouseUp(0);
    EXPECT_EQ(port.messages, Strings{"移動量が不正です"})
        << "the step amount refuses an origin return";
    EXPECT_EQ(bus.count(), 0U);
}

// A wrong entry of a move: the first one in the check order is reported and nothing is sent.
struct EntryCase {
    const char* name;
    MoveStyle style;
    std::map<Entry, std::string> entries;
    const char* message;
};

class EntryCheckTest : public SequencerTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryCheckTest, TheFirstWrongEntryIsReportedAndNothingIsSent) {
    port.style = GetParam().style;
    for (const auto& [entry, text] : GetParam().entries) {
        port.entries[entry] = text;
    }
    pressAndRelease(0);
    if (GetParam().style == MoveStyle::Continuous) {
        // the jog's release stops all the same
        EXPECT_EQ(bus.lines(), concat({{"E"}, kRefresh}));
    } else {
        EXPECT_EQ(bus.lines(), Strings{});
        EXPECT_FALSE(logic.moving());
    }
    EXPECT_EQ(port.messages, Strings{GetParam().message});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EntryCheckTest,
    ::testing::Values(
        EntryCase{"JogInitialSpeed",
                  MoveStyle::Continuous,
                  {{Entry::InitialSpeed, "9"}},
                  "初速度が不正です"},
        EntryCase{"StepInitialSpeedHigh",
                  MoveStyle::Step,
                  {{Entry::InitialSpeed, "10000"}},
                  "初速度が不正です"},
        EntryCase{"OnlyTheFirstIsReported",
                  MoveStyle::Step,
                  {{Entry::InitialSpeed, "x"}, {Entry::DriveSpeed, "0"}},
                  "初速度が不正です"},
        EntryCase{"RateZero", MoveStyle::Step, {{Entry::Rate, "0"}}, "加減速レートが不正です"},
        EntryCase{"DriveSpeedHigh",
                  MoveStyle::OriginReturn,
                  {{Entry::DriveSpeed, "1000000"}},
                  "駆動速度が不正です"},
        EntryCase{
            "StepAmountHigh", MoveStyle::Step, {{Entry::Step, "8000001"}}, "移動量が不正です"},
        EntryCase{"StepAmountRefusesOriginReturn",
                  MoveStyle::OriginReturn,
                  {{Entry::Step, "1.5"}},
                  "移動量が不正です"},
        EntryCase{"StepAmountNeverRefusesAJog",
                  MoveStyle::Continuous,
                  {{Entry::Step, "-1"}, {Entry::InitialSpeed, "5"}},
                  "初速度が不正です"}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(SequencerTest, EntriesAtTheirBoundsGoOutInPlainDecimal) {
    port.style = MoveStyle::Step;
    port.entries = {{Entry::InitialSpeed, "9999"},
                    {Entry::Rate, "1"},
                    {Entry::DriveSpeed, "0999999"},
                    {Entry::Step, "8000000"}};
    bus.requestAtWait = 1;
    pressAndRelease(1);
    EXPECT_EQ(bus.lines().at(0), "A1#L9999R1F999999P8000000DG");
    EXPECT_TRUE(port.messages.empty());
}

TEST_F(SequencerTest, AStepMoveIsAwaitedUntilTheRequestThenRefreshed) {
    port.style = MoveStyle::Step;
    bus.requestAtWait = 1;
    pressAndRelease(0);
    EXPECT_EQ(bus.log(), concat({{kClear, "ibwrt(17,\"A1#L100R200F1000P100UG\\r\\n\")",
                                  "ibwait(0,0)", "ibrsp(17)"},
                                 kRefreshCalls}));
}

TEST_F(SequencerTest, AnOriginReturnSendsModeThenReturnFromEitherButton) {
    port.style = MoveStyle::OriginReturn;
    port.origin = 6; // the sixth entry of the mode list
    for (int button : {0, 1}) {
        bus.clear();
        bus.requestAtWait = 1;
        pressAndRelease(button);
        EXPECT_EQ(bus.lines(), concat({{"A1*M16", "A1#L100R200F1000OG"}, kRefresh})) << button;
        EXPECT_FALSE(port.locked) << "unlocked after the move";
    }
}

TEST_F(SequencerTest, ARequestWithoutTheEndBitKeepsWaiting) {
    port.style = MoveStyle::Step;
    // another device asks for service twice before the controller's request
    bus.onCall = [this](const FakeDriver::Call& call) {
        if (call.fn == "ibwait" && bus.pollBytes.empty() && !bus.srq) {
            bus.srq = true;
            bus.pollBytes = {0x01, 0x02, 0x41};
        }
    };
    pressAndRelease(1);
    const Strings log = bus.log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "ibrsp(17)"), 1 + 3);
    EXPECT_EQ(std::count(log.begin(), log.end(), "ibwait(0,0)"), 3);
}

TEST_F(SequencerTest, AnErrorOfTheRequestTestEndsTheWait) {
    port.style = MoveStyle::Step;
    bus.script["ibwait"] = {{.ret = kFailed, .status = kFailed}};
    pressAndRelease(0);
    EXPECT_EQ(bus.log(),
              concat({{kClear, "ibwrt(17,\"A1#L100R200F1000P100UG\\r\\n\")", "ibwait(0,0)"},
                      kRefreshCalls}));
}

TEST_F(SequencerTest, StopDuringTheWaitEndsItWithTwoRefreshes) {
    stepMove([this] { logic.btnStop_Click(); });
    EXPECT_EQ(bus.log(), concat({{kClear, "ibwrt(17,\"A1#L100R200F1000P100UG\\r\\n\")",
                                  "ibwrt(17,\"E\\r\\n\")"},
                                 kRefreshCalls,
                                 kRefreshCalls}));
    EXPECT_FALSE(logic.moving());
    EXPECT_FALSE(port.timerOn);
    EXPECT_TRUE(port.closeEnabled);
}

TEST_F(SequencerTest, AMoveWhoseLineWasNotWrittenIsNotAwaited) {
    for (const MoveStyle style : {MoveStyle::Step, MoveStyle::OriginReturn}) {
        port.style = style;
        bus.clear();
        // The step line, or the origin return line after the mode line.
        if (style == MoveStyle::OriginReturn) {
            bus.script["ibwrt"] = {{}, {.ret = kFailed, .status = kFailed}};
        } else {
            bus.script["ibwrt"] = {{.ret = kFailed, .status = kFailed}};
        }
        logic.btnMove_MouseUp(0);
        EXPECT_EQ(waits(), 0);
        EXPECT_EQ(port.status, "ＧＰＩＢ送信エラー発生");
        EXPECT_FALSE(port.locked);
        EXPECT_FALSE(port.timerOn);
        EXPECT_FALSE(logic.moving());
    }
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
    EXPECT_EQ(bus.traffic(),
              concat({{"A1#L100R200F1000P8000000UG", "E"}, kRefresh, kRefresh, kRefresh}));
}

TEST_F(SequencerTest, AnAxisAlreadyAtRestGetsOneRefreshAfterTheStop) {
    jog();
    logic.btnMove_MouseUp(0);
    EXPECT_FALSE(port.timerOn);
    EXPECT_EQ(bus.traffic(), concat({{"A1#L100R200F1000P8000000UG", "E"}, kRefresh}));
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

TEST_F(SequencerTest, AStopThatCannotBeWrittenIsTriedAgainThenReported) {
    jog();
    bus.script["ibwrt"] = {{.ret = kFailed, .status = kFailed},
                           {.ret = kFailed, .status = kFailed}};
    logic.btnMove_MouseUp(0);
    EXPECT_EQ(bus.traffic(), concat({{"A1#L100R200F1000P8000000UG", "E", "E", "E"}, kRefresh}));
    EXPECT_EQ(port.status, "停止");

    bus.clear();
    movingAxis();
    bus.script["ibwrt"] = {{.ret = kFailed, .status = kFailed},
                           {.ret = kFailed, .status = kFailed},
                           {.ret = kFailed, .status = kFailed}};
    logic.btnStop_Click();
    EXPECT_EQ(bus.traffic(), concat({{"E", "E", "E"}, kRefresh})) << "three attempts at most";
    EXPECT_EQ(port.status, "ＧＰＩＢ送信エラー発生") << "not the refresh's word for a running axis";
    EXPECT_FALSE(port.timerOn);
}

TEST_F(SequencerTest, TheStopsAttemptsEndAfterOneSecond) {
    // Each failing write takes 600 ms: a second attempt starts within the second, a third not.
    bus.onCall = [this](const FakeDriver::Call& call) {
        if (call.bytes == "E\r\n") {
            port.clock += 600ms;
        }
    };
    bus.script["ibwrt"] = {{.ret = kFailed, .status = kFailed},
                           {.ret = kFailed, .status = kFailed}};
    logic.btnStop_Click();
    EXPECT_EQ(bus.traffic(), concat({{"E", "E"}, kRefresh}));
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

TEST_F(SequencerTest, AFailedOpenClearsThePosition) {
    port.position = "1234";
    port.address = 9; // nobody listens there
    logic.cmbBoardOrAddress_Click();
    EXPECT_EQ(port.status, "デバイスが見つかりません");
    EXPECT_EQ(port.position, "");
}

TEST_F(SequencerTest, AnAxisChoiceSendsTheDesignatorThenRefreshesWhenConnected) {
    port.axis = 2;
    logic.cmbAxis_Click();
    ASSERT_GE(bus.lines().size(), 2U);
    EXPECT_EQ(bus.lines()[0], "A2");
    EXPECT_EQ(bus.lines()[1], "A2?IB");
    logic.Form_Unload();
    bus.clear();
    logic.cmbAxis_Click();
    EXPECT_EQ(bus.count(), 0U);
}

} // namespace
