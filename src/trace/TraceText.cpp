#include "trace/TraceText.h"

#include "gpib/GpibDriver.h"

#include <array>
#include <cstdio>
#include <utility>

namespace zelk::trace {
namespace {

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

} // namespace

std::string escapeBytes(std::string_view bytes) {
    static constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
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
    std::snprintf(hex.data(), hex.size(), "0x%04X", static_cast<unsigned>(status));
    std::string text = hex.data();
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

} // namespace zelk::trace
