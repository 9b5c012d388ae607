// What waited behind a refresh against the event loops that the deferred actions run of their
// own (a move's wait, a dialog), and a change of connection against a held jog: one awaited move
// at a time, no re-open while a move is awaited or a jog is held.
#include "SequencerFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;
using zelk::controller::Motion;
using zelk::controller::MoveStyle;
using namespace zelk::test;

namespace {

class NestedTest : public SequencerTest {
  protected:
    // Every call takes 20 ms on the panel's clock, and the refresh timer runs on that clock;
    // `during` runs as window events at the first exchange of the stop's refresh.
    void stopWithEventsInItsRefresh(std::vector<std::function<void()>> during) {
        port.onTick = [this] { logic.Timer1_Timer(); };
        bus.onCall = [this, during = std::move(during),
                      sent = false](const FakeDriver::Call& call) mutable {
            port.clock += 20ms;
            if (!sent && call.bytes == "A1?IB\r\n") {
                sent = true;
                for (const auto& event : during) {
                    port.events.push_back(event);
                }
            }
            if (call.bytes == kStepLine.front() + "\r\n" && onStepLine) {
                onStepLine();
            }
            if (call.fn == "ibwait" && onWait) {
                onWait(waits());
            }
            // A wait that nothing would end is stopped, and the test fails on what it saw.
            if (call.fn == "ibwait" && waits() > 500) {
                port.events.emplace_back([this] { logic.btnStop_Click(); });
            }
        };
        logic.btnStop_Click();
    }
    void stepClick() {
        port.style = MoveStyle::Step;
        pressAndRelease(0);
    }
    // Called at every wait for the end of a move, with the number of waits so far.
    std::function<void(int)> onWait;
    std::function<void()> onStepLine;
};

TEST_F(NestedTest, TwoClicksWithinARefreshMoveOneAfterTheOtherNeverDuringTheFirstsWait) {
    // The first move ends at the 30th wait, long after the timer's first tick in the wait, the
    // second at the 60th.
    bus.requestAtWait = 30;
    onWait = [this](int count) {
        if (count == 30) {
            bus.requestAtWait = 60;
        }
    };
    int steps = 0;
    int stepsWhileAwaited = 0;
    onStepLine = [&] {
        ++steps;
        stepsWhileAwaited += logic.moving() ? 1 : 0;
    };
    stopWithEventsInItsRefresh({[this] { stepClick(); }, [this] { stepClick(); }});
    EXPECT_EQ(stepsWhileAwaited, 0) << "a step line went out while a move was awaited";
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(logic.motion(), Motion::Idle);
}

TEST_F(NestedTest, AChangeOfConnectionChosenBeforeAMoveWaitsUntilTheMoveIsOver) {
    // Within the stop's refresh: a step click, then address 8. The move goes out on address 7
    // after the refresh; the operator stops it during its wait.
    bus.listenerAddress = 8;
    onWait = [this](int count) {
        if (count == 30) {
            port.events.emplace_back([this] { logic.btnStop_Click(); });
        }
    };
    stopWithEventsInItsRefresh({[this] { stepClick(); },
                                [this] {
                                    port.address = 8;
                                    logic.cmbBoardOrAddress_Click();
                                }});
    const Strings traffic = bus.traffic();
    const auto step = std::find(traffic.begin(), traffic.end(), kStepLine.front());
    ASSERT_NE(step, traffic.end());
    const auto offline = std::find(traffic.begin(), traffic.end(), "ibonl(17)");
    const auto stop = std::find(step, traffic.end(), "E");
    ASSERT_NE(stop, traffic.end());
    EXPECT_LT(stop, offline) << "the stop of the move must reach the device that moves";
    EXPECT_NE(offline, traffic.end()) << "the change of connection runs after the move";
    EXPECT_EQ(logic.motion(), Motion::Idle);
}

TEST_F(NestedTest, AStepClickHeldBackBehindAChangeOfAxisDoesNotJogWhenTheStyleChangesAfterIt) {
    bus.replies["A2?IB"] = "\x80\r\n";
    bus.replies["A2?IA"] = std::string(1, '\0') + "\r\n";
    bus.replies["A2?S"] = "0\r\n";
    bus.requestAtWait = 1;
    // Within the stop's refresh: axis 2, a click in step style, then the continuous style.
    stopWithEventsInItsRefresh({[this] {
                                    port.axis = 2;
                                    logic.cmbAxis_Click();
                                },
                                [this] { stepClick(); },
                                [this] { port.style = MoveStyle::Continuous; }});
    const Strings lines = bus.lines();
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "A2#L100R200F1000P8000000UG"), lines.end())
        << "a jog that no hold will stop";
    EXPECT_NE(std::find(lines.begin(), lines.end(), "A2#L100R200F1000P100UG"), lines.end());
    EXPECT_NE(logic.motion(), Motion::Jogging);
}

TEST_F(NestedTest, AChangeOfConnectionUnderAHeldJogStopsTheJogOnItsOwnConnectionFirst) {
    const std::function<void()> chooseAddress8 = [this] {
        port.address = 8;
        bus.listenerAddress = 8;
        logic.cmbBoardOrAddress_Click();
    };
    // Chosen while a refresh of the jog is on the bus, or between two refreshes.
    for (const bool inRefresh : {true, false}) {
        SCOPED_TRACE(inRefresh);
        port.address = 7;
        bus.listenerAddress = 7;
        logic.cmbBoardOrAddress_Click();
        bus.clear();
        jog();
        bus.clear();
        if (inRefresh) {
            onWrite("A1?IB", [this, chooseAddress8] { port.events.push_back(chooseAddress8); });
            logic.Timer1_Timer();
        } else {
            chooseAddress8();
        }
        bus.onCall = {};
        const Strings traffic = bus.traffic();
        const auto offline = std::find(traffic.begin(), traffic.end(), "ibonl(17)");
        ASSERT_NE(offline, traffic.end());
        EXPECT_NE(std::find(traffic.begin(), offline, "E"), offline)
            << "the jog lost its connection without its stop";
        EXPECT_NE(logic.motion(), Motion::Jogging);
        logic.btnMove_MouseUp(0); // the release that follows stops again; harmless
        bus.clear();
    }
}

// A stop that could not be written is owed to the device that may still run; a change of
// connection tries it there before that connection closes.
TEST_F(NestedTest, AChangeOfConnectionWhileAStopIsOwedTriesItOnTheOldConnectionFirst) {
    jog();
    bus.script["ibwrt"].assign(4, FakeDriver::Result{.ret = kFailed, .status = kFailed});
    logic.btnMove_MouseUp(0);
    ASSERT_EQ(logic.motion(), Motion::StopOwed);
    bus.clear();
    port.address = 8;
    bus.listenerAddress = 8;
    logic.cmbBoardOrAddress_Click();
    const Strings traffic = bus.traffic();
    const auto offline = std::find(traffic.begin(), traffic.end(), "ibonl(17)");
    ASSERT_NE(offline, traffic.end());
    EXPECT_EQ(traffic.front(), "E") << "the owed stop goes to the old device, before anything";
    EXPECT_EQ(logic.motion(), Motion::Idle);
}

TEST_F(NestedTest, APressAfterTheStopOfAChangeOfConnectionUnderAJogJogsOnTheNewConnection) {
    jog();
    bus.clear();
    // The operator lets go and presses again as soon as the stop is out.
    onWrite("E", [this] {
        port.events.emplace_back([this] { logic.btnMove_MouseUp(0); });
        port.events.emplace_back([this] { logic.btnMove_MouseDown(0); });
    });
    port.address = 8;
    bus.listenerAddress = 8;
    logic.cmbBoardOrAddress_Click();
    const Strings traffic = bus.traffic();
    ASSERT_GE(traffic.size(), 3U);
    EXPECT_EQ((Strings{traffic.begin(), traffic.begin() + 3}),
              (Strings{"E", "ibonl(17)", "ibonl(16)"}))
        << "nothing between the stop and the connection's close";
    EXPECT_EQ(logic.motion(), Motion::Jogging);
    logic.btnMove_MouseUp(0);
}

} // namespace
