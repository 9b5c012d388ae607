#include "controller/AxisProtocol.h"

#include "controller/AxisStatus.h"
#include "controller/Commands.h"
#include "controller/Numbers.h"

#include <array>
#include <string_view>

namespace zelk::controller {

std::string AxisProtocol::AxisPrefix() const {
    return commands::axisPrefix(panel_.axisNumber());
}

void AxisProtocol::StatusCheck() {
    StatusCheck(AxisPrefix());
}

void AxisProtocol::StatusCheck(std::string_view prefix) {
    std::array<std::int16_t, 3> buffer{};
    if (!link_.GpibSend(commands::axisQuery(prefix))) {
        panel_.showStatus(kSendErrorText);
        return;
    }
    if (!link_.GpibReceiveBinary(buffer.data(), 4)) {
        panel_.showStatus(kReceiveErrorText);
        return;
    }
    const auto firstByte = [&buffer] { return static_cast<std::uint8_t>(buffer[0] & 0xFF); };
    if ((firstByte() & kAxisSelectable) == 0) {
        panel_.showStatus(kAxisUnavailableText);
        return;
    }
    // The status query's reply lands in the same buffer; a read that brings nothing leaves
    // the axis query's byte in place.
    link_.GpibSend(commands::statusQuery(prefix));
    link_.GpibReceiveBinary(buffer.data(), 4);
    panel_.showStatus(statusText(firstByte()));
}

std::optional<std::int32_t> AxisProtocol::PositionRead() {
    return PositionRead(AxisPrefix());
}

std::optional<std::int32_t> AxisProtocol::PositionRead(std::string_view prefix) {
    link_.GpibSend(commands::positionQuery(prefix));
    if (!link_.GpibReceive(reply_)) {
        return 0;
    }
    const auto crlf = reply_.find("\r\n");
    const std::string_view number =
        crlf == std::string::npos ? std::string_view{} : std::string_view(reply_).substr(0, crlf);
    return nearestInt32(leadingNumber(number));
}

void AxisProtocol::PositionSet(std::int32_t lPosition) {
    link_.GpibSend(commands::positionSet(AxisPrefix(), lPosition));
}

void AxisProtocol::Refresh() {
    const std::string prefix = AxisPrefix();
    StatusCheck(prefix);
    const auto position = PositionRead(prefix);
    panel_.showPosition(position ? plainDecimal(*position) : std::string(kPositionOutOfRangeText));
}

void AxisProtocol::AxisSelect() {
    if (link_.iDevice == 0) {
        return;
    }
    link_.GpibSend(AxisPrefix());
    Refresh();
}

} // namespace zelk::controller
