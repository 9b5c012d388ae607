#include "controller/AxisProtocol.h"

#include "controller/AxisStatus.h"
#include "controller/Commands.h"
#include "controller/Numbers.h"

#include <array>

namespace zelk::controller {

std::string AxisProtocol::AxisPrefix() const {
    return commands::axisPrefix(panel_.axisNumber());
}

const AxisProtocol::QueryLines& AxisProtocol::queryLines() {
    // The selection is read afresh every time: only the lines are kept.
    const std::int32_t axisNumber = panel_.axisNumber();
    if (!lines_ || lines_->axisNumber != axisNumber) {
        const std::string prefix = commands::axisPrefix(axisNumber);
        lines_.emplace(QueryLines{axisNumber, gpib::CommandLine(commands::axisQuery(prefix)),
                                  gpib::CommandLine(commands::statusQuery(prefix)),
                                  gpib::CommandLine(commands::positionQuery(prefix))});
    }
    return *lines_;
}

void AxisProtocol::StatusCheck() {
    StatusCheck(queryLines());
}

void AxisProtocol::StatusCheck(const QueryLines& lines) {
    std::array<std::int16_t, 3> buffer{};
    if (!link_.GpibSend(lines.axisQuery)) {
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
    link_.GpibSend(lines.statusQuery);
    link_.GpibReceiveBinary(buffer.data(), 4);
    panel_.showStatus(statusText(firstByte()));
}

std::optional<std::int32_t> AxisProtocol::PositionRead() {
    return PositionRead(queryLines());
}

std::optional<std::int32_t> AxisProtocol::PositionRead(const QueryLines& lines) {
    link_.GpibSend(lines.positionQuery);
    const auto reply = link_.GpibReceiveInPlace();
    if (!reply) {
        return 0;
    }
    const auto crlf = reply->find(gpib::CommandLine::kEnd);
    return nearestInt32(leadingNumber(crlf == std::string_view::npos ? std::string_view{}
                                                                     : reply->substr(0, crlf)));
}

void AxisProtocol::PositionSet(std::int32_t lPosition) {
    link_.GpibSend(commands::positionSet(AxisPrefix(), lPosition));
}

void AxisProtocol::Refresh() {
    const QueryLines& lines = queryLines();
    StatusCheck(lines);
    const auto position = PositionRead(lines);
    if (!position) {
        panel_.showPosition(kPositionOutOfRangeText);
        return;
    }
    panel_.showPosition(plainDecimal(*position)); // short enough to need no allocation
}

void AxisProtocol::AxisSelect() {
    if (link_.iDevice == 0) {
        return;
    }
    link_.GpibSend(AxisPrefix());
    Refresh();
}

} // namespace zelk::controller
