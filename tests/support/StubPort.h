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
    void showMessage(std::string_view text) override {
        messages.emplace_back(text);
        // A modal message runs an event loop of its own until it is answered.
        if (whileShown) {
            whileShown();
        }
    }
    void ControlEnable(bool enable) override { locked = !enable; }
    void refreshEvery(int ms) override {
        timerInterval = ms;
        timerOn = true;
        nextTick = clock + std::chrono::milliseconds(ms);
        timerSwitches.push_back(ms);
    }
    void stopRefreshing() override {
        timerOn = false;
        timerSwitches.push_back(0);
    }
    void setCloseEnabled(bool enabled) override { closeEnabled = enabled; }
    void processEvents() override {
        ++eventPasses;
        for (auto pending = std::exchange(events, {}); !pending.empty(); pending.pop_front()) {
            pending.front()();
        }
        fireTimer();
    }
    void post(std::function<void()> action) override { events.push_back(std::move(action)); }
    // With `onTick` set, the refresh timer runs on `clock` as a periodic Qt timer does: a tick
    // is due at every multiple of the interval, and one that falls due while the timer's own
    // tick is still being handled is lost.
    void fireTimer() {
        if (!timerOn || !onTick || clock < nextTick) {
            return;
        }
        while (nextTick <= clock) {
            nextTick += std::chrono::milliseconds(timerInterval);
        }
        if (!ticking) {
            ticking = true;
            onTick();
            ticking = false;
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
    std::function<void()> whileShown;
    std::function<void()> onTick;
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
    std::chrono::milliseconds nextTick{};
    bool ticking = false;
    std::vector<int> timerSwitches; // every switch of the timer: the interval, or 0 for off
    bool closeEnabled = true;
    int eventPasses = 0;
};

using StubPort = BasicStubPort<controller::PanelPort>;

} // namespace zelk::test
