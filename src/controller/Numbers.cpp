#include "controller/Numbers.h"

#include <cmath>
#include <cstdlib>
#include <limits>

// The C header: the locale-taking conversions (strtod_l, _strtod_l) are not in <clocale>.
#include <locale.h> // NOLINT(modernize-deprecated-headers)

namespace zelk::controller {
namespace {

// strtod reads the decimal point of the program's locale, which Qt sets from the user's
// environment; the controller and the entries always write a point.
double parseCLocale(const char* text) {
#if defined(_WIN32)
    static const _locale_t cLocale = _create_locale(LC_NUMERIC, "C");
    return _strtod_l(text, nullptr, cLocale);
#else
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return strtod_l(text, nullptr, cLocale);
#endif
}

// Integers of up to this many digits are below 2^53: exactly representable as doubles.
constexpr std::size_t kExactDigits = 15;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isDropped(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

double leadingNumber(std::string_view text) {
    // Reads the number in place, stepping over the dropped characters: no copy of the text.
    std::size_t pos = 0;
    const auto skipDropped = [&] {
        while (pos < text.size() && isDropped(text[pos])) {
            ++pos;
        }
    };
    const auto peek = [&] { return pos < text.size() ? text[pos] : '\0'; };
    const auto next = [&] {
        ++pos;
        skipDropped();
    };

    skipDropped();
    const std::size_t start = pos;
    const bool negative = peek() == '-';
    if (peek() == '+' || peek() == '-') {
        next();
    }
    std::size_t digits = 0;
    bool point = false;
    std::int64_t integer = 0;
    while (isDigit(peek()) || (peek() == '.' && !point)) {
        if (peek() == '.') {
            point = true;
        } else {
            ++digits;
            integer = integer * 10 + (peek() - '0');
        }
        next();
        if (digits > kExactDigits) {
            break; // the rest goes to strtod, which reads on from the start
        }
    }
    if (digits == 0) {
        return 0.0;
    }
    const bool exact = digits <= kExactDigits && !point && (peek() != 'e' && peek() != 'E');
    if (exact) {
        // Within 2^53 the integer converts without rounding, as strtod would read it.
        const auto value = static_cast<double>(integer);
        return negative ? -value : value;
    }

    // Find the longest prefix that forms a number, without the dropped characters; strtod then
    // converts exactly that prefix (it alone would also take hexadecimal, "inf" and "nan").
    pos = start;
    std::string kept;
    if (peek() == '+' || peek() == '-') {
        kept += peek();
        next();
    }
    point = false;
    while (isDigit(peek()) || (peek() == '.' && !point)) {
        point = point || peek() == '.';
        kept += peek();
        next();
    }
    if (peek() == 'e' || peek() == 'E') {
        std::string exponent(1, peek());
        next();
        if (peek() == '+' || peek() == '-') {
            exponent += peek();
            next();
        }
        if (isDigit(peek())) {
            while (isDigit(peek())) {
                exponent += peek();
                next();
            }
            kept += exponent;
        }
    }
    return parseCLocale(kept.c_str());
}

std::optional<std::int32_t> nearestInt32(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    const double rounded = std::nearbyint(value); // the default rounding mode: halfway to even
    if (rounded < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(rounded);
}

bool isNumericText(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && isBlank(text[i])) {
        ++i;
    }
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t digits = 0;
    bool point = false;
    while (i < n && (isDigit(text[i]) || (text[i] == '.' && !point))) {
        point = point || text[i] == '.';
        if (isDigit(text[i])) {
            ++digits;
        }
        ++i;
    }
    while (i < n && isBlank(text[i])) {
        ++i;
    }
    return digits > 0 && i == n;
}

bool entryPasses(std::string_view text, std::int32_t low, std::int32_t high) {
    const bool numeric = isNumericText(text);
    const bool noPoint = text.find('.') == std::string_view::npos;
    const double value = leadingNumber(text);
    return numeric && noPoint && value >= static_cast<double>(low) &&
           value <= static_cast<double>(high);
}

} // namespace zelk::controller
