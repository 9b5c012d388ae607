#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelk::controller {

// Reads the number at the start of a text: blanks, tabs and line feeds are dropped wherever
// they stand, then an optional sign, digits with at most one point and an optional exponent
// are read; reading ends at the first character that cannot continue the number. A text that
// does not begin with a number gives 0.
double leadingNumber(std::string_view text);

// The nearest 32-bit integer, halfway going to the even one. Empty when the value lies outside
// the signed 32-bit range (or is not a number).
std::optional<std::int32_t> nearestInt32(double value);

// True when the whole text is an optionally signed decimal number, possibly with a fraction,
// with blanks (spaces, tabs) allowed only before and after it. Only this notation is accepted:
// what passes reads as one number, whatever the reader, so the value checked is the value sent.
bool isNumericText(std::string_view text);

// The tests of an entry check: numeric, no point anywhere, and the value within the bounds
// (both bounds accepted).
bool entryPasses(std::string_view text, std::int32_t low, std::int32_t high);

// A number as it goes into a command line or a text box.
inline std::string plainDecimal(std::int64_t value) {
    return std::to_string(value);
}

} // namespace zelk::controller
