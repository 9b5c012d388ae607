// The moves below the window: the entry checks, the lines on the bus and their order, the
// wait for the controller's request, the selections.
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
