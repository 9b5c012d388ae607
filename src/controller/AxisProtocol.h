#pragma once

#include "controller/PanelPort.h"
#include "gpib/ControllerLink.h"
#include "gpib/PanelText.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zelk::controller {

// What a refresh found the axis doing.
enum class AxisState {
    Moving, // the status reads "in motion"
    AtRest, // any other status of a selectable or unselectable axis
    Failed, // the axis query could not be sent or its reply not read
};

// The status and position exchanges with the selected axis, and the refresh that shows them.
class AxisProtocol {
  public:
    // Runs between two exchanges of a refresh; false ends the refresh there.
    using BetweenExchanges = std::function<bool()>;

    AxisProtocol(gpib::ControllerLink& link, PanelPort& panel) : link_(link), panel_(panel) {}

    [[nodiscard]] std::string AxisPrefix() const;
    // Sends the designator of the axis chosen in the list.
    void SelectAxis();
    // Shows the axis status and tells what it found.
    AxisState StatusCheck(const BetweenExchanges& between = {});
    // The position counter; 0 when the read fails, empty when the reply's number does not fit
    // in 32 bits.
    std::optional<std::int32_t> PositionRead();
    void PositionSet(std::int32_t lPosition);
    // The refresh: status, then position, of the axis chosen when it starts (one refresh asks
    // about one axis). `between` runs after each
    // query-reply exchange, so that a stop waiting behind the refresh goes out before the next
    // exchange.
    AxisState Refresh(const BetweenExchanges& between = {});
    // One refresh, without events, of the axis last selected on the bus: the read-back before
    // the program ends, when the list may show a choice that has not gone out yet.
    AxisState RefreshSelected();

  private:
    AxisState statusOf(const std::string& prefix, const BetweenExchanges& between);
    std::optional<std::int32_t> positionOf(const std::string& prefix);
    AxisState refreshOf(const std::string& prefix, const BetweenExchanges& between);

    gpib::ControllerLink& link_;
    PanelPort& panel_;
    std::string selected_; // the designator last sent; empty before the first
};

// What the position field shows for a reply whose number does not fit in 32 bits: no position
// the controller can hold reads like this.
inline constexpr std::string_view kPositionOutOfRangeText =
    QT_TRANSLATE_NOOP("PanelText", "範囲外");

} // namespace zelk::controller
