#pragma once

#include "controller/Numbers.h"
#include "controller/PanelPort.h"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zelk::test {

// A panel without widgets: settings are plain fields, the entry checks are the real ones on
// the entry texts, and what the logic shows and asks of the window is recorded. Window events
// are functions queued in `events`; processEvents runs those queued when it is called. `Port`
// is the interface it stands in for: the panel port or one derived from it.
template <class Port> struct BasicStubPort : Port {
    void showStatus(std::string_view text) override {
        status = text;
        statuses.emplace_back(text);
    }
    std::int32_t axisNumber() override { return axis; }
    std::int32_t originMode() override { return origin; }
    std::int32_t boardNumber() override { return board; }
    int boardIndex() override { return board; }
    int addressIndex() override { return address; }
    void showPosition(std::string_view text) override { position = text; }
    controller::MoveStyle moveStyle() override { return style; }
    std::string entryText(controller::Entry entry) override { return entries[entry]; }
    bool NumberCheck(controller::Entry entry, std::int32_t low, std::int32_t high) override {
        checked.push_back(entry);
        return controller::entryPasses(entries[entry], low, high);
    }
    void showMessage(std::string_view text) override { messages.emplace_back(text); }
    void ControlEnable(bool enable) override { locked = !enable; }
    void setTimerInterval(int ms) override { timerInterval = ms; }
    void setTimerEnabled(bool enabled) override { timerOn = enabled; }
    void setCloseEnabled(bool enabled) override { closeEnabled = enabled; }
    void processEvents() override {
        ++eventPasses;
        for (auto pending = std::exchange(events, {}); !pending.empty(); pending.pop_front()) {
            pending.front()();
        }
    }
    std::chrono::milliseconds now() override { return clock; }
    void closeWindow() override {
        if (onClose) {
            onClose();
        }
    }
    std::optional<std::string> askNewPosition() override { return newPosition; }

    std::int32_t axis = 1;
    std::int32_t origin = 1;
    std::int32_t board = 0;
    int address = 7;
    controller::MoveStyle style = controller::MoveStyle::Continuous;
    std::map<controller::Entry, std::string> entries{{controller::Entry::InitialSpeed, "100"},
                                                     {controller::Entry::Rate, "200"},
                                                     {controller::Entry::DriveSpeed, "1000"},
                                                     {controller::Entry::Step, "100"}};
    std::optional<std::string> newPosition;
    std::function<void()> onClose;
    std::deque<std::function<void()>> events;
    std::chrono::milliseconds clock{};

    std::string status; // the last status shown
    std::vector<std::string> statuses;
    std::string position;
    std::vector<std::string> messages;
    std::vector<controller::Entry> checked;
    bool locked = false;
    bool timerOn = false;
    int timerInterval = 0;
    bool closeEnabled = true;
    int eventPasses = 0;
};

using StubPort = BasicStubPort<controller::PanelPort>;

} // namespace zelk::test
