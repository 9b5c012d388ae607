#include "controller/AxisProtocol.h"

#include "controller/AxisStatus.h"
#include "controller/Commands.h"
#include "controller/Numbers.h"
#include "gpib/ReplyBits.h"

#include <array>

namespace zelk::controller {

std::string AxisProtocol::AxisPrefix() const {
    return commands::axisPrefix(panel_.axisNumber());
}

void AxisProtocol::SelectAxis() {
    selected_ = AxisPrefix();
    link_.GpibSend(selected_);
}

AxisState AxisProtocol::StatusCheck(const BetweenExchanges& between) {
    return statusOf(AxisPrefix(), between);
}

AxisState AxisProtocol::statusOf(const std::string& prefix, const BetweenExchanges& between) {
    std::array<std::int16_t, 3> buffer{};
    if (!link_.GpibSend(commands::axisQuery(prefix))) {
        panel_.showStatus(kSendErrorText);
        return AxisState::Failed;
    }
    if (!link_.GpibReceiveBinary(buffer.data(), 4)) {
        panel_.showStatus(kReceiveErrorText);
        return AxisState::Failed;
    }
    const auto firstByte = [&buffer] { return static_cast<std::uint8_t>(buffer[0] & 0xFF); };
    if ((firstByte() & gpib::kAxisSelectable) == 0) {
        panel_.showStatus(kAxisUnavailableText);
        return AxisState::AtRest;
    }
    if (between && !between()) {
        return AxisState::Failed;
    }
    // The status query's reply lands in the same buffer; a read that brings nothing leaves
    // the axis query's byte in place.
    link_.GpibSend(commands::statusQuery(prefix));
    link_.GpibReceiveBinary(buffer.data(), 4);
    const std::string_view text = statusText(firstByte());
    panel_.showStatus(text);
    return text == kMovingText ? AxisState::Moving : AxisState::AtRest;
}

std::optional<std::int32_t> AxisProtocol::PositionRead() {
    return positionOf(AxisPrefix());
}

std::optional<std::int32_t> AxisProtocol::positionOf(const std::string& prefix) {
    link_.GpibSend(commands::positionQuery(prefix));
    std::string reply;
    if (!link_.GpibReceive(reply)) {
        return 0;
    }
    const auto crlf = reply.find(gpib::kLineEnd);
    return nearestInt32(leadingNumber(
        crlf == std::string::npos ? std::string_view{} : std::string_view(reply).substr(0, crlf)));
}

void AxisProtocol::PositionSet(std::int32_t lPosition) {
    link_.GpibSend(commands::positionSet(AxisPrefix(), lPosition));
}

AxisState AxisProtocol::Refresh(const BetweenExchanges& between) {
    return refreshOf(AxisPrefix(), between);
}

AxisState AxisProtocol::RefreshSelected() {
    return refreshOf(selected_.empty() ? AxisPrefix() : selected_, {});
}

AxisState AxisProtocol::refreshOf(const std::string& prefix, const BetweenExchanges& between) {
    const AxisState state = statusOf(prefix, between);
    if (between && !between()) {
        return state;
    }
    const auto position = positionOf(prefix);
    panel_.showPosition(position ? plainDecimal(*position) : std::string(kPositionOutOfRangeText));
    if (between) {
        between();
    }
    return state;
}

} // namespace zelk::controller
