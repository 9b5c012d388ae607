#pragma once

#include "gpib/ControllerLink.h"

#include <string>
#include <vector>

namespace zelk::test {

// Counts the listener check's pauses instead of sleeping.
struct CountingPause final : gpib::Pause {
    void pauseMs(int ms) override { pauses.push_back(ms); }
    std::vector<int> pauses;
};

// Keeps every text the link writes into the status field.
struct RecordingDisplay final : gpib::StatusDisplay {
    void showStatus(std::string_view text) override { texts.emplace_back(text); }
    std::vector<std::string> texts;
};

} // namespace zelk::test
