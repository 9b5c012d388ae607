// The entry check and the number parses on any text, against the bounds the panel uses and
// against bounds taken from the input.
#include "FuzzInput.h"
#include "controller/Numbers.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <regex>

namespace {

using zelk::fuzz::require;

// Both ends are inclusive, and low must not exceed high.
struct Bounds {
    std::int32_t low;
    std::int32_t high;
};
constexpr std::array<Bounds, 5> kPanelBounds{
    {{10, 9999}, {1, 9999}, {1, 999999}, {0, 8000000}, {-8000000, 8000000}}};

// A line feed or carriage return is no blank here, so "5\n" is not an integer to this check.
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The text between the blanks around it.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The value of an optionally signed run of digits, when the text is exactly that and fits.
std::optional<std::int64_t> plainInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // std::from_chars takes a minus sign itself, so without this test "+-5" would read as 5.
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    // The digits were read without their sign, so value is never negative and negating it cannot
    // overflow.
    return negative ? -value : value;
}

// Works out the verdict a second way, through plainInteger, and requires entryPasses to agree both
// when it accepts and when it refuses.
void checkEntry(const std::string& text, Bounds b) {
    const bool passes = zelk::controller::entryPasses(text, b.low, b.high);
    const auto integer = plainInteger(trimmed(text));
    const bool inside = integer && *integer >= b.low && *integer <= b.high;
    require(passes == inside, "an entry passes exactly when it is an integer inside the bounds");
    if (passes) {
        const double value = zelk::controller::leadingNumber(text);
        // The check above guarantees that integer holds a value here, and a double represents
        // every 32-bit integer exactly.
        require(value == static_cast<double>(*integer), "a passing entry reads as its integer");
        require(zelk::controller::nearestInt32(value) == *integer,
                "a passing entry converts to its integer");
    }
}

void checkNearest(double value) {
    const auto nearest = zelk::controller::nearestInt32(value);
    // The limits differ because ties go to even: -2147483648.5 rounds to -2147483648, which fits,
    // while 2147483647.5 would round to 2147483648, which does not.
    const bool fits = std::isfinite(value) && value >= -2147483648.5 && value < 2147483647.5;
    require(nearest.has_value() == fits, "empty exactly outside the 32-bit range");
    if (nearest) {
        const double off = std::abs(static_cast<double>(*nearest) - value);
        // For 2.5, both 2 and 3 are 0.5 away, but only 2 is accepted.
        require(off < 0.5 || (off == 0.5 && *nearest % 2 == 0), "nearest, halfway to even");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zelk::fuzz::Input in(data, size);
    const auto lowBits = in.value<std::uint32_t>();
    const auto highBits = in.value<std::uint32_t>();
    const std::string text = in.rest();

    const double value = zelk::controller::leadingNumber(text);
    require(!std::isnan(value), "the leading number is never NaN");
    require(zelk::controller::leadingNumber(text + "x") == value,
            "a character that cannot continue the number changes nothing");

    const bool numeric = zelk::controller::isNumericText(text);
    // std::regex_match may recurse once per character, so long texts skip this comparison to spare
    // the stack.
    if (text.size() <= 256) {
        static const std::regex kNumeric(R"([ \t]*[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)[ \t]*)");
        require(numeric == std::regex_match(text, kNumeric), "the numeric notation");
    }

    for (const Bounds& b : kPanelBounds) {
        checkEntry(text, b);
    }
    const auto low = std::bit_cast<std::int32_t>(lowBits);
    const auto high = std::bit_cast<std::int32_t>(highBits);
    // The two words come in any order, and checkEntry needs the smaller one first.
    checkEntry(text, {std::min(low, high), std::max(low, high)});

    checkNearest(value);
    // The first word becomes the upper half, with sign and exponent, so the input can also reach
    // NaN, infinities and huge values. Widening comes first because shifting a 32-bit value by 32
    // is undefined.
    checkNearest(std::bit_cast<double>(std::uint64_t{lowBits} << 32 | highBits));
    return 0;
}
