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
    // One pass over the text, stepping over the dropped characters. The characters of the
    // number are kept (a short number stays in the string's own storage); a plain integer short
    // enough to be exact converts directly, anything else goes to strtod, which then converts
    // exactly the kept prefix (alone it would also take hexadecimal, "inf" and "nan").
    std::size_t pos = 0;
    const auto peek = [&] {
        while (pos < text.size() && isDropped(text[pos])) {
            ++pos;
        }
        return pos < text.size() ? text[pos] : '\0';
    };
    std::string kept;
    const auto take = [&] { kept += text[pos++]; };

    if (peek() == '+' || peek() == '-') {
        take();
    }
    std::size_t digits = 0;
    bool point = false;
    std::int64_t integer = 0;
    for (char c = peek(); isDigit(c) || (c == '.' && !point); c = peek()) {
        if (c == '.') {
            point = true;
        } else if (++digits <= kExactDigits) {
            integer = integer * 10 + (c - '0');
        }
        take();
    }
    if (digits == 0) {
        return 0.0;
    }
    bool exponent = false;
    if (peek() == 'e' || peek() == 'E') {
        const std::size_t mantissa = kept.size();
        take();
        if (peek() == '+' || peek() == '-') {
            take();
        }
        exponent = isDigit(peek());
        while (isDigit(peek())) {
            take();
        }
        if (!exponent) {
            kept.resize(mantissa); // an "e" without digits is not part of the number
        }
    }
    if (!point && !exponent && digits <= kExactDigits) {
        // Below 2^53 the integer converts without rounding, as strtod would read it.
        const auto value = static_cast<double>(integer);
        return kept.front() == '-' ? -value : value;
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
