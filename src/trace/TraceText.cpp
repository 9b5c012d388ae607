/*
 * Turns the values of a trace into text: bytes sent or received, GPIB status and error values, and
 * a wall-clock time. Values without a name are not lost: the status is given in hexadecimal before
 * its names, and an error missing from the table is given as its number.
 */
#include "trace/TraceText.h"

#include "gpib/GpibDriver.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace zelk::trace {
namespace {

// The names appear in the text in the order of this table.
constexpr std::array<std::pair<int, std::string_view>, 14> kStatusBits{{
    {gpib::kErr, "ERR"},
    {gpib::kTimo, "TIMO"},
    {gpib::kEnd, "END"},
    {gpib::kSrqi, "SRQI"},
    {gpib::kRqs, "RQS"},
    {gpib::kCmpl, "CMPL"},
    {gpib::kLok, "LOK"},
    {gpib::kRem, "REM"},
    {gpib::kCic, "CIC"},
    {gpib::kAtn, "ATN"},
    {gpib::kTacs, "TACS"},
    {gpib::kLacs, "LACS"},
    {gpib::kDtas, "DTAS"},
    {gpib::kDcas, "DCAS"},
}};

constexpr std::array<std::pair<int, std::string_view>, 17> kErrors{{
    {gpib::kEdvr, "EDVR"},
    {gpib::kEcic, "ECIC"},
    {gpib::kEnol, "ENOL"},
    {gpib::kEadr, "EADR"},
    {gpib::kEarg, "EARG"},
    {gpib::kEsac, "ESAC"},
    {gpib::kEabo, "EABO"},
    {gpib::kEneb, "ENEB"},
    {gpib::kEdma, "EDMA"},
    {gpib::kEoip, "EOIP"},
    {gpib::kEcap, "ECAP"},
    {gpib::kEfso, "EFSO"},
    {gpib::kEbus, "EBUS"},
    {gpib::kEstb, "ESTB"},
    {gpib::kEsrq, "ESRQ"},
    {gpib::kEtab, "ETAB"},
    {gpib::kErrorUnknown, "unknown"},
}};

// Minutes east of UTC of the local time `local` whose UTC is `utc`.
long offsetMinutes(const std::tm& local, const std::tm& utc) {
    // Both are at most a day apart: a different year is a different day.
    long days = local.tm_yday - utc.tm_yday;
    // tm_yday starts again at 0 each year, so its difference is useless across New Year. With
    // 01:00 on 1 January here and 16:00 on 31 December in UTC, days is 1 and the result is 1440 -
    // 900 = 540 minutes, or +09:00.
    if (local.tm_year != utc.tm_year) {
        days = local.tm_year > utc.tm_year ? 1 : -1;
    }
    constexpr long kMinutesPerDay = 24L * 60;
    return days * kMinutesPerDay + (local.tm_hour - utc.tm_hour) * 60L +
           (local.tm_min - utc.tm_min);
}

} // namespace

// The quote and the backslash are escaped too, so the text can stand between quotes and an escape
// cannot be confused with the same characters in the data. Other bytes outside printable ASCII
// become two hexadecimal digits: 27 gives \x1B.
std::string escapeBytes(std::string_view bytes) {
    static constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        // Where char is signed, bytes from 0x80 up would be negative and could not index the
        // digits.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r') {
            text += "\\r";
        } else if (c == '\n') {
            text += "\\n";
        } else if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (byte >= 0x20 && byte < 0x7F) {
            text += c;
        } else {
            text += "\\x";
            text += kHex[byte >> 4U];
            text += kHex[byte & 0xFU];
        }
    }
    return text;
}

std::string statusText(int status) {
    std::array<char, 16> hex{};
    // At least four digits; a wider value is written in full, and the 10 characters of a 32-bit
    // one fit the buffer.
    std::snprintf(hex.data(), hex.size(), "0x%04X", static_cast<unsigned>(status));
    std::string text = hex.data();
    // A space comes before the first name and a bar before each later one; with no known bit set,
    // the number stands alone.
    char separator = ' ';
    for (const auto& [bit, name] : kStatusBits) {
        if ((status & bit) != 0) {
            text += separator;
            text += name;
            separator = '|';
        }
    }
    return text;
}

std::string errorName(int error) {
    for (const auto& [code, name] : kErrors) {
        if (code == error) {
            return std::string(name);
        }
    }
    return std::to_string(error);
}

std::string wallClockText(std::chrono::system_clock::time_point at) {
    using std::chrono::duration_cast;
    using std::chrono::microseconds;
    using std::chrono::seconds;
    // floor rounds to the earlier second even before 1970, so the microseconds stay within 0 to
    // 999999: -0.25 s becomes -1 s and 750000.
    const auto whole = std::chrono::floor<seconds>(at);
    const auto micros = duration_cast<microseconds>(at - whole).count();
    const std::time_t time = std::chrono::system_clock::to_time_t(whole);
    // Called once, when a trace begins: the shared results are copied at once.
    const std::tm local = *std::localtime(&time);
    const std::tm utc = *std::gmtime(&time);
    const long offset = offsetMinutes(local, utc);
    // The sign is printed apart, so hours and minutes come from the absolute value: -210 gives
    // -03:30, where dividing the signed value would put a minus in both.
    const auto offsetHours = static_cast<int>(std::labs(offset) / 60 % 100);
    const auto offsetRest = static_cast<int>(std::labs(offset) % 60);
    std::array<char, 96> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d.%06lld%c%02d:%02d",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, static_cast<long long>(micros),
                  offset < 0 ? '-' : '+', offsetHours, offsetRest);
    return text.data();
}

} // namespace zelk::trace
