#pragma once

#include "gpib/ControllerLink.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zelk::controller {

// The numeric entries of the panel that the motion handling checks and sends.
enum class Entry { InitialSpeed, Rate, DriveSpeed, Step };

// The move style chosen on the panel.
enum class MoveStyle { Continuous, Step, OriginReturn };

// What the panel logic needs of the main window. The window holds the settings; every handler
// reads them afresh through this interface. Texts are UTF-8.
class PanelPort : public gpib::StatusDisplay {
  public:
    // Item data of the selected entries; -1 when a list has no selection.
    virtual std::int32_t axisNumber() = 0;
    virtual std::int32_t originMode() = 0;
    virtual std::int32_t boardNumber() = 0;
    // Positions of the selected entries of the board-number and address lists; -1 for none.
    virtual int boardIndex() = 0;
    virtual int addressIndex() = 0;

    virtual void showPosition(std::string_view text) = 0;
    virtual MoveStyle moveStyle() = 0;
    virtual std::string entryText(Entry entry) = 0;
    // Checks an entry; on failure the entry is selected and focused (when it can take focus).
    virtual bool NumberCheck(Entry entry, std::int32_t lLow, std::int32_t lHigh) = 0;
    // A modal message with an OK button only.
    virtual void showMessage(std::string_view text) = 0;
    virtual void ControlEnable(bool bEnable) = 0;
    // The refresh timer: ticks every `ms` from now on, or not at all.
    virtual void refreshEvery(int ms) = 0;
    virtual void stopRefreshing() = 0;
    virtual void setCloseEnabled(bool enabled) = 0;
    virtual void processEvents() = 0;
    // Runs `action` from the event loop once the event in hand has been handled.
    virtual void post(std::function<void()> action) = 0;
    // A monotonic time, for the limits of the stop's retries and of the watch after a stop.
    virtual std::chrono::milliseconds now() = 0;
    // Asks for the window to be closed; the close then goes through the unload handling.
    virtual void closeWindow() = 0;
    // Shows the set-position dialog; the entry text when confirmed with a valid entry.
    virtual std::optional<std::string> askNewPosition() = 0;
};

} // namespace zelk::controller
