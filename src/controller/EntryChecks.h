#pragma once

#include "controller/PanelPort.h"
#include "gpib/PanelText.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zelk::controller {

// The bounds an entry must keep, and the message the panel shows when it does not.
struct EntryCheck {
    Entry entry;
    std::int32_t low;
    std::int32_t high;
    std::string_view message;
};

// In this order; the speeds are checked for every move, the step amount for step moves and
// origin returns alike.
inline constexpr std::array<EntryCheck, 4> kEntryChecks{{
    {Entry::InitialSpeed, 10, 9999, QT_TRANSLATE_NOOP("PanelText", "初速度が不正です")},
    {Entry::Rate, 1, 9999, QT_TRANSLATE_NOOP("PanelText", "加減速レートが不正です")},
    {Entry::DriveSpeed, 1, 999999, QT_TRANSLATE_NOOP("PanelText", "駆動速度が不正です")},
    {Entry::Step, 0, 8000000, QT_TRANSLATE_NOOP("PanelText", "移動量が不正です")},
}};
inline constexpr std::size_t kSpeedChecks = 3;

inline const EntryCheck& checkOf(Entry entry) {
    return kEntryChecks.at(static_cast<std::size_t>(entry));
}

// The set-position dialog's bounds and message.
inline constexpr std::int32_t kNewPositionLow = -8000000;
inline constexpr std::int32_t kNewPositionHigh = 8000000;
inline constexpr std::string_view kNewPositionMessage =
    QT_TRANSLATE_NOOP("PanelText", "ポジションの入力が間違っています。");

} // namespace zelk::controller
