#include "controller/Numbers.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#if defined(_WIN32)
#include <locale.h>
#else
#include <clocale>
#include <locale.h>
#endif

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
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text) {
        if (!isDropped(c)) {
            kept += c;
        }
    }

    // Find the longest prefix that forms a number; strtod then converts exactly that prefix
    // (it alone would also take hexadecimal, "inf" and "nan").
    std::size_t i = 0;
    if (i < kept.size() && (kept[i] == '+' || kept[i] == '-')) {
        ++i;
    }
    std::size_t digits = 0;
    bool point = false;
    while (i < kept.size() && (isDigit(kept[i]) || (kept[i] == '.' && !point))) {
        point = point || kept[i] == '.';
        if (isDigit(kept[i])) {
            ++digits;
        }
        ++i;
    }
    if (digits == 0) {
        return 0.0;
    }
    std::size_t end = i;
    if (i < kept.size() && (kept[i] == 'e' || kept[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < kept.size() && (kept[j] == '+' || kept[j] == '-')) {
            ++j;
        }
        if (j < kept.size() && isDigit(kept[j])) {
            while (j < kept.size() && isDigit(kept[j])) {
                ++j;
            }
            end = j;
        }
    }
    kept.resize(end);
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
