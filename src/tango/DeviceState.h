#pragma once

#include "tango/PanelReading.h"

#include <tango.h>

#include <optional>
#include <string_view>

namespace zelk::tango {

// The TANGO state of the device: MOVING for a move a client started, DISABLE while the operator
// holds a jog or a move started at the panel is awaited, otherwise what the status field says:
// ALARM on a limit switch, FAULT when the axis cannot be driven (no connection, no stage, an axis
// that cannot be selected), ON at rest; OFF once the panel is closing.
Tango::DevState deviceState(const PanelReading& reading);

// The switches the status field shows.
bool cwLimit(const PanelReading& reading);
bool ccwLimit(const PanelReading& reading);
bool originSensor(const PanelReading& reading);

// An entry's text as the whole number the panel would send; empty when it holds none.
std::optional<std::int32_t> entryNumber(std::string_view text);

} // namespace zelk::tango
