#pragma once

// The panel's handlers below the window on the recording fake and a panel stub: a controller at
// board 0, address 7, whose axis 1 answers at rest at position 0.
#include "BusLines.h"
#include "Doubles.h"
#include "FakeDriver.h"
#include "StatusWords.h"
#include "StubPort.h"
#include "controller/PanelLogic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace zelk::test {

inline const Strings kRefresh = refreshLines();
inline const Strings kRefreshCalls = refreshCalls();
// What a press of move button (+) writes with the default speeds: a jog, a step of 100.
inline const Strings kJogLine{"A1#L100R200F1000P8000000UG"};
inline const Strings kStepLine{"A1#L100R200F1000P100UG"};
// The connection closed and opened again on axis 1.
inline const Strings kReopen{"ibonl(17)", "ibonl(16)", "A1"};

// A pause that passes on the panel's clock instead of sleeping.
struct ClockPause final : gpib::Pause {
    explicit ClockPause(StubPort& panel) : port(panel) {}
    void pauseMs(int ms) override {
        pauses.push_back(ms);
        port.clock += std::chrono::milliseconds(ms);
    }
    StubPort& port;
    std::vector<int> pauses;
};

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
        ASSERT_EQ(bus.lines(), kJogLine);
    }
    // A step move whose wait runs `during` at its first pass of event processing.
    void stepMove(std::function<void()> during) {
        port.style = controller::MoveStyle::Step;
        port.events.push_back(std::move(during));
        pressAndRelease(0);
    }

    FakeDriver bus;
    StubPort port;
    ClockPause pause{port};
    controller::PanelLogic logic{bus, pause, port};
};

} // namespace zelk::test
