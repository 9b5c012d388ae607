#pragma once

#include <cstdint>

// The bits of the controller's one-byte replies: the panel reads them, the simulated controller
// sets them.
namespace zelk::gpib {

// The first byte of the axis query's reply: the axis can be selected.
inline constexpr std::uint8_t kAxisSelectable = 0x80;

// The first byte of the status query's reply.
inline constexpr std::uint8_t kStatusMoving = 0x80;
inline constexpr std::uint8_t kStatusOnOrigin = 0x40;
inline constexpr std::uint8_t kStatusOnCwLimit = 0x10;
inline constexpr std::uint8_t kStatusOnCcwLimit = 0x08;
// Both limit switches at once: no stage is connected to the axis.
inline constexpr std::uint8_t kStatusNoStage = kStatusOnCwLimit | kStatusOnCcwLimit;

} // namespace zelk::gpib
