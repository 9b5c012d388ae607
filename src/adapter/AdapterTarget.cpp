#include "adapter/AdapterTarget.h"

#include "adapter/SerialStream.h"
#include "adapter/TcpStream.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace zelk::adapter {
namespace {

bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool isComPort(std::string_view text) {
    if (text.size() < 4) {
        return false;
    }
    const auto upper = [](char c) {
        return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    };
    const bool prefix = upper(text[0]) == 'C' && upper(text[1]) == 'O' && upper(text[2]) == 'M';
    return prefix && std::all_of(text.begin() + 3, text.end(), isDigit);
}

// Letters, digits, dots and hyphens: a host name or an IPv4 address.
bool isHostName(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-';
    });
}

TargetError unusable(std::string_view text, std::string_view why) {
    return {"'" + std::string(text) + "' " + std::string(why)};
}

} // namespace

std::variant<AdapterTarget, TargetError> parseAdapterTarget(std::string_view text) {
    if (text.empty()) {
        return TargetError{"no serial port or host given"};
    }
    if (text.front() == '/') {
        return AdapterTarget{SerialTarget{std::string(text)}};
    }
    if (isComPort(text)) {
        return AdapterTarget{SerialTarget{std::string(text)}};
    }
    const auto colon = text.find(':');
    const std::string_view host = text.substr(0, colon);
    if (!isHostName(host)) {
        return unusable(text, "is neither a serial port (/dev/..., COMn) nor host[:port]");
    }
    TcpTarget target{std::string(host)};
    if (colon != std::string_view::npos) {
        const std::string_view digits = text.substr(colon + 1);
        unsigned port = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), port);
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit) ||
            error != std::errc() || end != digits.data() + digits.size() || port == 0 ||
            port > 65535) {
            return unusable(text, "has no TCP port from 1 to 65535 after the colon");
        }
        target.port = static_cast<std::uint16_t>(port);
    }
    return AdapterTarget{target};
}

std::unique_ptr<ByteStream> streamTo(const AdapterTarget& target) {
    if (const auto* serial = std::get_if<SerialTarget>(&target)) {
        return std::make_unique<SerialStream>(serial->port);
    }
    const auto& tcp = std::get<TcpTarget>(target);
    return std::make_unique<TcpStream>(tcp.host, tcp.port);
}

} // namespace zelk::adapter
