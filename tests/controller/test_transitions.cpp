// The motion as a table: every state, every event, the lines on the bus, the switches of the
// refresh timer and the state that follows. The safety rules read off it: every way out of a
// jog or a wait sends E first, a close or termination after a stop that could not be written
// tries it again, and nothing starts while a move is awaited.
#include "SequencerFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using zelk::controller::Motion;
using zelk::controller::MoveStyle;
using zelk::controller::PanelLogic;
using namespace zelk::test;

namespace zelk::controller {
void PrintTo(Motion m, std::ostream* os) {
    constexpr const char* kNames[] = {"Idle",     "Jogging",    "Awaiting",
                                      "Settling", "StopFailed", "StopOwed"};
    *os << kNames[static_cast<int>(m)];
}
} // namespace zelk::controller

namespace {

enum class Event { Press, Release, HoldLost, StepClick, Stop, Close, Terminate, Tick, MoveEnd };

struct Row {
    Motion state;
    Event event;
    Strings lines;          // on the bus while the event is handled
    std::vector<int> timer; // the timer's switches: an interval, or 0 for off
    Motion next;
};

class TransitionTest : public SequencerTest, public ::testing::WithParamInterface<Row> {
  protected:
    struct Seen {
        Strings lines;
        std::vector<int> timer;
        Motion next;
    };

    Seen handle(Event event) {
        bus.clear();
        port.timerSwitches.clear();
        switch (event) {
        case Event::Press:
            logic.btnMove_MouseDown(0);
            break;
        case Event::Release:
            logic.btnMove_MouseUp(0);
            break;
        case Event::HoldLost:
            logic.btnMove_HoldLost(0);
            break;
        case Event::StepClick:
            port.style = MoveStyle::Step;
            bus.requestAtWait = 1;
            logic.btnMove_MouseUp(0);
            port.style = MoveStyle::Continuous;
            break;
        case Event::Stop:
            logic.btnStop_Click();
            break;
        case Event::Close:
            logic.Form_Unload();
            break;
        case Event::Terminate:
            logic.Form_Terminate();
            break;
        case Event::Tick:
            logic.Timer1_Timer();
            break;
        case Event::MoveEnd:
            bus.requestAtWait = 1;
            break;
        }
        return {bus.lines(), port.timerSwitches, logic.motion()};
    }

    // Brings the sequencer into `state` and handles `event` there. The states that only last
    // while the program waits (the wait for a move, the refresh after a failed stop) take the
    // event from the window's event queue.
    Seen inState(Motion state, Event event) {
        Seen seen;
        const auto during = [&] { seen = handle(event); };
        switch (state) {
        case Motion::Idle:
            return handle(event);
        case Motion::Jogging:
            jog();
            return handle(event);
        case Motion::Settling:
            movingAxis();
            logic.btnStop_Click();
            return handle(event);
        case Motion::Awaiting:
            port.style = MoveStyle::Step;
            port.events.emplace_back([&] {
                port.style = MoveStyle::Continuous;
                during();
                bus.requestAtWait = 1; // the move ends, if nothing ended the wait
            });
            logic.btnMove_MouseUp(0);
            if (event == Event::MoveEnd) {
                seen = {bus.lines(), port.timerSwitches, logic.motion()};
            }
            return seen;
        case Motion::StopFailed:
            bus.script["ibwrt"] = std::deque<FakeDriver::Result>(
                4, FakeDriver::Result{.ret = kFailed, .status = kFailed});
            port.events.emplace_back(during);
            logic.btnStop_Click();
            return seen;
        case Motion::StopOwed:
            bus.script["ibwrt"] = std::deque<FakeDriver::Result>(
                4, FakeDriver::Result{.ret = kFailed, .status = kFailed});
            logic.btnStop_Click();
            return handle(event);
        }
        return seen;
    }
};

TEST_P(TransitionTest, LinesTimerAndNextState) {
    const Row& row = GetParam();
    const Seen seen = inState(row.state, row.event);
    EXPECT_EQ(seen.lines, row.lines);
    EXPECT_EQ(seen.timer, row.timer);
    EXPECT_EQ(seen.next, row.next);
}

std::string rowName(const ::testing::TestParamInfo<Row>& info) {
    constexpr const char* kStates[] = {"Idle",     "Jogging",    "Awaiting",
                                       "Settling", "StopFailed", "StopOwed"};
    constexpr const char* kEvents[] = {"Press", "Release",   "HoldLost", "StepClick", "Stop",
                                       "Close", "Terminate", "Tick",     "MoveEnd"};
    return std::string(kStates[static_cast<int>(info.param.state)]) + "_" +
           kEvents[static_cast<int>(info.param.event)];
}

using enum Motion;
using enum Event;

INSTANTIATE_TEST_SUITE_P(
    Motion, TransitionTest,
    ::testing::Values(
        // At rest: a stop costs nothing and is sent all the same.
        Row{Idle, Press, kJogLine, {50}, Jogging},
        Row{Idle, Release, concat({{"E"}, kRefresh}), {0, 0}, Idle},
        Row{Idle, HoldLost, concat({{"E"}, kRefresh}), {0, 0}, Idle},
        Row{Idle, StepClick, concat({kStepLine, kRefresh}), {200, 0}, Idle},
        Row{Idle, Stop, concat({{"E"}, kRefresh}), {0, 0}, Idle}, Row{Idle, Close, {}, {}, Idle},
        Row{Idle, Terminate, {}, {}, Idle}, Row{Idle, Tick, kRefresh, {}, Idle},
        // A held jog: every way out sends E first.
        Row{Jogging, Press, kJogLine, {50}, Jogging},
        Row{Jogging, Release, concat({{"E"}, kRefresh}), {0, 0}, Idle},
        Row{Jogging, HoldLost, concat({{"E"}, kRefresh}), {0, 0}, Idle},
        Row{Jogging, StepClick, concat({kStepLine, kRefresh}), {200, 0}, Idle},
        Row{Jogging, Stop, concat({{"E"}, kRefresh}), {0, 0}, Idle},
        Row{Jogging, Close, concat({{"E"}, kRefresh}), {0}, Idle},
        Row{Jogging, Terminate, concat({{"E"}, kRefresh}), {0}, Idle},
        Row{Jogging, Tick, kRefresh, {}, Jogging},
        // Following a braking axis (the fake reads it moving): a press jogs at once.
        Row{Settling, Press, kJogLine, {50}, Jogging},
        Row{Settling, Release, concat({{"E"}, kRefresh}), {0, 200}, Settling},
        Row{Settling, HoldLost, concat({{"E"}, kRefresh}), {0, 200}, Settling},
        Row{Settling, StepClick, concat({kStepLine, kRefresh}), {200, 0}, Idle},
        Row{Settling, Stop, concat({{"E"}, kRefresh}), {0, 200}, Settling},
        Row{Settling, Close, {}, {0}, Idle}, Row{Settling, Terminate, {}, {0}, Idle},
        Row{Settling, Tick, kRefresh, {200}, Settling},
        // A move awaited: nothing else starts, the close is refused, a stop ends the wait.
        Row{Awaiting, Press, {}, {}, Awaiting},
        Row{Awaiting, Release, concat({{"E"}, kRefresh}), {0, 0}, Idle},
        Row{Awaiting, HoldLost, concat({{"E"}, kRefresh}), {0, 0}, Idle},
        Row{Awaiting, StepClick, {}, {}, Awaiting},
        Row{Awaiting, Stop, concat({{"E"}, kRefresh}), {0, 0}, Idle},
        Row{Awaiting, Close, {}, {}, Awaiting},
        Row{Awaiting, Terminate, concat({{"E"}, kRefresh}), {0}, Idle},
        Row{Awaiting, Tick, kRefresh, {}, Awaiting}, Row{Awaiting, MoveEnd, kRefresh, {0}, Idle},
        // Inside the refresh after a stop that could not be written: a new stop goes out at
        // once, a new move waits until the refresh is over, a tick is kept.
        Row{StopFailed, Press, kJogLine, {50}, Jogging},
        Row{StopFailed, Release, {"E"}, {0}, Settling},
        Row{StopFailed, HoldLost, {"E"}, {0}, Settling},
        Row{StopFailed, StepClick, {}, {}, StopFailed}, Row{StopFailed, Stop, {"E"}, {0}, Settling},
        Row{StopFailed, Close, concat({{"E"}, kRefresh}), {0}, Idle},
        Row{StopFailed, Terminate, concat({{"E"}, kRefresh}), {0}, Idle},
        Row{StopFailed, Tick, {}, {}, StopFailed},
        // After that refresh the stop is owed until one goes out: the close tries it again.
        Row{StopOwed, Press, kJogLine, {50}, Jogging},
        Row{StopOwed, Release, concat({{"E"}, kRefresh}), {0, 0}, Idle},
        Row{StopOwed, HoldLost, concat({{"E"}, kRefresh}), {0, 0}, Idle},
        Row{StopOwed, StepClick, concat({kStepLine, kRefresh}), {200, 0}, Idle},
        Row{StopOwed, Stop, concat({{"E"}, kRefresh}), {0, 0}, Idle},
        Row{StopOwed, Close, concat({{"E"}, kRefresh}), {0}, Idle},
        Row{StopOwed, Terminate, concat({{"E"}, kRefresh}), {0}, Idle},
        Row{StopOwed, Tick, kRefresh, {}, StopOwed}),
    rowName);

} // namespace
