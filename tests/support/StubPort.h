#pragma once

#include "controller/PanelPort.h"

#include <map>
#include <string>
#include <vector>

namespace zelk::test {

// A panel without widgets: settings are plain fields, and what the logic shows is recorded.
struct StubPort final : controller::PanelPort {
    void showStatus(std::string_view text) override { status = text; }
    std::int32_t axisNumber() override { return axis; }
    std::int32_t originMode() override { return origin; }
    std::int32_t boardNumber() override { return board; }
    int boardIndex() override { return board; }
    int addressIndex() override { return address; }
    void showPosition(std::string_view text) override { position = text; }
    controller::MoveStyle moveStyle() override { return style; }
    std::string entryText(controller::Entry entry) override { return entries[entry]; }
    bool NumberCheck(controller::Entry, std::int32_t, std::int32_t) override { return true; }
    void showMessage(std::string_view text) override { messages.emplace_back(text); }
    void ControlEnable(bool) override {}
    void setTimerInterval(int) override {}
    void setTimerEnabled(bool) override {}
    void setCloseEnabled(bool) override {}
    void processEvents() override {}
    void closeWindow() override {}
    std::optional<std::string> askNewPosition() override { return std::nullopt; }

    std::int32_t axis = 1;
    std::int32_t origin = 1;
    std::int32_t board = 0;
    int address = 7;
    controller::MoveStyle style = controller::MoveStyle::Continuous;
    std::map<controller::Entry, std::string> entries;
    std::string status;
    std::string position;
    std::vector<std::string> messages;
};

} // namespace zelk::test
