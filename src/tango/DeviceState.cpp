/*
 * Derives the TANGO state, the switch flags and entry numbers from the values passed in, keeping
 * nothing between calls. deviceState decides in layers: a closed panel outranks the activity, and
 * the status word counts only while the activity is Idle.
 */
#include "tango/DeviceState.h"

#include <charconv>

namespace zelk::tango {

using remote::Activity;
using remote::StatusWord;

Tango::DevState deviceState(const PanelReading& reading) {
    if (!reading.open) {
        return Tango::OFF;
    }
    switch (reading.activity) {
    case Activity::RemoteMove:
        return Tango::MOVING;
    case Activity::JogHeld:
    case Activity::PanelMove:
        return Tango::DISABLE;
    case Activity::Idle:
        break;
    }
    switch (reading.shown.word) {
    case StatusWord::Idle:
    case StatusWord::Origin:
        return Tango::ON;
    case StatusWord::Moving:
        return Tango::MOVING;
    case StatusWord::CwLimit:
    case StatusWord::CcwLimit:
        return Tango::ALARM;
    case StatusWord::NoStage:
    case StatusWord::NoAxis:
    case StatusWord::Error:
        break;
    }
    return Tango::FAULT;
}

bool cwLimit(const PanelReading& reading) {
    return reading.shown.word == StatusWord::CwLimit;
}

bool ccwLimit(const PanelReading& reading) {
    return reading.shown.word == StatusWord::CcwLimit;
}

bool originSensor(const PanelReading& reading) {
    return reading.shown.word == StatusWord::Origin;
}

// The number must fill the whole text: from_chars skips no spaces and takes no plus sign, so "-5"
// gives -5, while "+5", " 5" and "5.0" give nothing. 2147483648 is out of range and gives nothing
// either.
std::optional<std::int32_t> entryNumber(std::string_view text) {
    std::int32_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end || text.empty()) {
        return std::nullopt;
    }
    return value;
}

} // namespace zelk::tango
