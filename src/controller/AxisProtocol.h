#pragma once

#include "controller/PanelPort.h"
#include "gpib/ControllerLink.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelk::controller {

// The status and position exchanges with the selected axis, and the refresh that shows them.
class AxisProtocol {
  public:
    AxisProtocol(gpib::ControllerLink& link, PanelPort& panel) : link_(link), panel_(panel) {}

    [[nodiscard]] std::string AxisPrefix() const;
    void StatusCheck();
    // The position counter; 0 when the read fails, empty when the reply's number does not fit
    // in 32 bits.
    std::optional<std::int32_t> PositionRead();
    void PositionSet(std::int32_t lPosition);
    // The refresh: status, then position; also the refresh timer's tick.
    void Refresh();
    // Sends the axis designator and refreshes, when a connection is open.
    void AxisSelect();

  private:
    // The three queries of a refresh, built once for an axis and sent as they are until another
    // axis is selected.
    struct QueryLines {
        std::int32_t axisNumber = 0;
        gpib::CommandLine axisQuery;
        gpib::CommandLine statusQuery;
        gpib::CommandLine positionQuery;
    };
    const QueryLines& queryLines();
    void StatusCheck(const QueryLines& lines);
    std::optional<std::int32_t> PositionRead(const QueryLines& lines);

    gpib::ControllerLink& link_;
    PanelPort& panel_;
    std::optional<QueryLines> lines_;
};

// What the position field shows for a reply whose number does not fit in 32 bits: no position
// the controller can hold reads like this.
inline constexpr std::string_view kPositionOutOfRangeText = "範囲外";

} // namespace zelk::controller
