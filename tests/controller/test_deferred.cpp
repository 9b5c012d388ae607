// What waits behind a refresh, and what ends it: one refresh talks to one axis on one
// connection, every way a hold or the program ends cancels the moves and dialogs that waited,
// a press waits behind a change of connection, and a tick inside a refresh is kept.
#include "SequencerFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;
using zelk::controller::Motion;
using zelk::controller::MoveStyle;
using zelk::controller::PanelLogic;
using namespace zelk::test;

namespace {

const Strings kRefresh2 = refreshLines(2);

class DeferredTest : public SequencerTest {
  protected:
    void SetUp() override {
        SequencerTest::SetUp();
        bus.replies["A2?IB"] = "\x80\r\n";
        bus.replies["A2?IA"] = std::string(1, '\0') + "\r\n";
        bus.replies["A2?S"] = "5\r\n";
    }
    // A bus on which every call takes `perCall`, on the panel's clock.
    void slowBus(std::chrono::milliseconds perCall) {
        bus.onCall = [this, perCall](const FakeDriver::Call&) { port.clock += perCall; };
    }
    // The starts of the refreshes of a held jog over one simulated second, on a bus whose
    // calls take `perCall` each, with the timer running on the panel's clock.
    std::vector<std::chrono::milliseconds> jogRefreshStarts(std::chrono::milliseconds perCall) {
        std::vector<std::chrono::milliseconds> starts;
        bus.onCall = [&](const FakeDriver::Call& call) {
            if (call.bytes == "A1?IB\r\n") {
                starts.push_back(port.clock);
            }
            port.clock += perCall;
        };
        port.onTick = [this] { logic.Timer1_Timer(); };
        logic.btnMove_MouseDown(0);
        while (port.clock < 1000ms) {
            if (port.events.empty()) {
                port.clock = std::max(port.clock, port.nextTick); // idle until the next tick
            }
            port.processEvents();
        }
        bus.onCall = {};
        return starts;
    }
    // Runs `during` as window events at the first exchange of the next refresh.
    void duringNextRefresh(std::vector<std::function<void()>> during) {
        onWrite("A1?IB", [this, during = std::move(during)] {
            for (const auto& event : during) {
                port.events.push_back(event);
            }
        });
    }
};

TEST_F(DeferredTest, AnAxisChosenDuringARefreshIsSelectedAndRefreshedAfterIt) {
    // A slow bus: 200 ms a call. The operator stops, then chooses axis 2 while the refresh
    // that follows the stop is on the bus.
    slowBus(200ms);
    const auto onFirstQuery = bus.onCall;
    bus.onCall = [this, onFirstQuery, chosen = false](const FakeDriver::Call& call) mutable {
        onFirstQuery(call);
        if (!chosen && call.bytes == "A1?IB\r\n") {
            chosen = true;
            port.events.emplace_back([this] {
                port.axis = 2;
                logic.cmbAxis_Click();
            });
        }
    };
    logic.btnStop_Click();
    EXPECT_EQ(bus.traffic(), concat({{"E"}, kRefresh, {"A2"}, kRefresh2}))
        << "the refresh in progress names one axis; the choice follows it";
    EXPECT_EQ(port.position, "5");

    // A Stop inside that window goes out at once and leaves the choice standing.
    bus.clear();
    port.axis = 1;
    logic.cmbAxis_Click();
    bus.clear();
    duringNextRefresh({[this] {
                           port.axis = 2;
                           logic.cmbAxis_Click();
                       },
                       [this] { logic.btnStop_Click(); }});
    logic.Timer1_Timer();
    EXPECT_EQ(bus.traffic(), concat({{"A1?IB", "E", "A1?IA", "A1?S", "A2"}, kRefresh2}));
}

// What waited behind the refresh of a held jog, how the hold or the program ended, and what
// reached the bus from the start of that refresh.
enum class Waiting { StepMove, Dialog, Address, Axis };
enum class Ending { Release, HoldLost, Stop, Close, Terminate };

struct DeferredCase {
    Waiting waiting;
    Ending ending;
    Strings traffic;
};

class DeferredEndTest : public DeferredTest, public ::testing::WithParamInterface<DeferredCase> {
  protected:
    void defer(Waiting waiting) {
        switch (waiting) {
        case Waiting::StepMove:
            port.style = MoveStyle::Step;
            bus.requestAtWait = 1;
            logic.btnMove_MouseUp(1);
            port.style = MoveStyle::Continuous;
            break;
        case Waiting::Dialog:
            port.newPosition = "5";
            logic.btnSetPosition_Click();
            break;
        case Waiting::Address:
            port.address = 8;
            bus.listenerAddress = 8;
            logic.cmbBoardOrAddress_Click();
            break;
        case Waiting::Axis:
            port.axis = 2;
            logic.cmbAxis_Click();
            break;
        }
    }
    void end(Ending ending) {
        switch (ending) {
        case Ending::Release:
            logic.btnMove_MouseUp(0);
            break;
        case Ending::HoldLost:
            logic.btnMove_HoldLost(0);
            break;
        case Ending::Stop:
            logic.btnStop_Click();
            break;
        case Ending::Close:
            EXPECT_FALSE(logic.Form_Unload());
            break;
        case Ending::Terminate:
            logic.Form_Terminate();
            break;
        }
    }
};

TEST_P(DeferredEndTest, MovesAndDialogsAreCancelledAndAChangeOfTargetRunsOnlyWhileTheWindowLives) {
    const DeferredCase& c = GetParam();
    jog();
    bus.clear();
    duringNextRefresh({[this, &c] { defer(c.waiting); }, [this, &c] { end(c.ending); }});
    logic.Timer1_Timer();
    EXPECT_EQ(bus.traffic(), c.traffic);
    EXPECT_NE(logic.motion(), Motion::Jogging);
}

std::string deferredName(const ::testing::TestParamInfo<DeferredCase>& info) {
    constexpr const char* kWaiting[] = {"StepMove", "Dialog", "Address", "Axis"};
    constexpr const char* kEnding[] = {"Release", "HoldLost", "Stop", "Close", "Terminate"};
    return std::string(kWaiting[static_cast<int>(info.param.waiting)]) + "_" +
           kEnding[static_cast<int>(info.param.ending)];
}

// The refresh in progress when the stop went out between its first two exchanges.
const Strings kStopped{"A1?IB", "E", "A1?IA", "A1?S"};
// The stop of a close or a termination: its own read-back, then offline; the refresh that was
// in progress ends there.
const Strings kShutDown = concat({{"A1?IB", "E"}, kRefresh, kOffline});

using enum Waiting;
using enum Ending;

INSTANTIATE_TEST_SUITE_P(
    Ways, DeferredEndTest,
    ::testing::Values(
        DeferredCase{StepMove, Release, concat({kStopped, kRefresh})},
        DeferredCase{StepMove, HoldLost, concat({kStopped, kRefresh})},
        DeferredCase{StepMove, Stop, concat({kStopped, kRefresh})},
        DeferredCase{StepMove, Close, kShutDown}, DeferredCase{StepMove, Terminate, kShutDown},
        DeferredCase{Dialog, Release, concat({kStopped, kRefresh})},
        DeferredCase{Dialog, HoldLost, concat({kStopped, kRefresh})},
        DeferredCase{Dialog, Stop, concat({kStopped, kRefresh})},
        DeferredCase{Dialog, Close, kShutDown}, DeferredCase{Dialog, Terminate, kShutDown},
        DeferredCase{Address, Release, concat({kStopped, kReopen, kRefresh})},
        DeferredCase{Address, HoldLost, concat({kStopped, kReopen, kRefresh})},
        DeferredCase{Address, Stop, concat({kStopped, kReopen, kRefresh})},
        DeferredCase{Address, Close, kShutDown}, DeferredCase{Address, Terminate, kShutDown},
        DeferredCase{Axis, Release, concat({kStopped, {"A2"}, kRefresh2})},
        DeferredCase{Axis, HoldLost, concat({kStopped, {"A2"}, kRefresh2})},
        DeferredCase{Axis, Stop, concat({kStopped, {"A2"}, kRefresh2})},
        DeferredCase{Axis, Close, kShutDown}, DeferredCase{Axis, Terminate, kShutDown}),
    deferredName);

TEST_F(DeferredTest, APressWhileAChangeOfConnectionWaitsJogsOnTheNewConnection) {
    // Stop starts a refresh; the operator chooses address 8 and presses within it.
    port.address = 8;
    bus.listenerAddress = 8;
    onWrite("A1?IB", [this] {
        port.events.emplace_back([this] { logic.cmbBoardOrAddress_Click(); });
        port.events.emplace_back([this] { logic.btnMove_MouseDown(0); });
    });
    logic.btnStop_Click();
    EXPECT_EQ(bus.traffic(), concat({{"E"}, kRefresh, kReopen, kRefresh, kJogLine}))
        << "no jog line on the connection that was about to close";
    logic.btnMove_MouseUp(0);
    EXPECT_EQ(bus.lines().back(), "A1?S");
    EXPECT_EQ(bus.traffic().at(bus.traffic().size() - 4), "E") << "the release stops it";
}

TEST_F(DeferredTest, AReleaseBeforeTheChangeOfConnectionRanCancelsThePress) {
    port.address = 8;
    bus.listenerAddress = 8;
    onWrite("A1?IB", [this] {
        port.events.emplace_back([this] { logic.cmbBoardOrAddress_Click(); });
        port.events.emplace_back([this] { logic.btnMove_MouseDown(0); });
        port.events.emplace_back([this] { logic.btnMove_MouseUp(0); });
    });
    logic.btnStop_Click();
    EXPECT_EQ(bus.traffic(), concat({{"E", "A1?IB", "E", "A1?IA", "A1?S"}, kReopen, kRefresh}))
        << "the stop went out at once; no jog line followed";
    EXPECT_EQ(logic.motion(), Motion::Idle);
}

TEST_F(DeferredTest, AHeldJogRefreshesEveryFiftyMillisecondsOrBackToBackWhenARefreshIsLonger) {
    // Six calls a refresh: 17 ms each make a refresh of 102 ms, 5 ms one of 30 ms.
    const std::pair<std::chrono::milliseconds, std::chrono::milliseconds> cases[] = {
        {17ms, 102ms},
        {5ms, 50ms},
    };
    for (const auto& [perCall, cadence] : cases) {
        SCOPED_TRACE(perCall.count());
        port.clock = {};
        const auto starts = jogRefreshStarts(perCall);
        ASSERT_GE(starts.size(), 8U);
        for (std::size_t i = 1; i < starts.size(); ++i) {
            EXPECT_EQ(starts[i] - starts[i - 1], cadence) << "refresh " << i;
        }
        logic.btnMove_MouseUp(0);
    }
}

} // namespace
