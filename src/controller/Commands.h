#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The controller's command lines as the panel sends them. A line carries no terminator; the
// link appends CR LF. Every number goes in as plain decimal: no blanks, no plus sign, no
// leading zeros.
namespace zelk::controller::commands {

// The speed fields of a move: initial speed L, acceleration/deceleration rate R, drive speed F.
struct Speeds {
    std::int32_t initial;
    std::int32_t rate;
    std::int32_t drive;
};

// The direction field of a move button: the plus button (index 0) moves up, any other down.
inline std::string_view direction(int buttonIndex) {
    return buttonIndex == 0 ? "UG" : "DG";
}

// The jog asks for the largest step amount; the stop command at the release ends it.
inline constexpr std::int32_t kJogPulses = 8'000'000;
inline constexpr std::string_view kStop = "E";

std::string axisPrefix(std::int32_t axisNumber);
std::string jog(std::string_view prefix, const Speeds& speeds, int buttonIndex);
std::string step(std::string_view prefix, const Speeds& speeds, std::int32_t pulses,
                 int buttonIndex);
std::string originMode(std::string_view prefix, std::int32_t mode);
std::string originReturn(std::string_view prefix, const Speeds& speeds);
std::string axisQuery(std::string_view prefix);
std::string statusQuery(std::string_view prefix);
std::string positionQuery(std::string_view prefix);
std::string positionSet(std::string_view prefix, std::int32_t position);

} // namespace zelk::controller::commands
