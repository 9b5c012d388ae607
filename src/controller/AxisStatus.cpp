#include "controller/AxisStatus.h"

#include "gpib/ReplyBits.h"

#include <array>

namespace zelk::controller {
namespace {

struct Rule {
    std::uint8_t mask;
    std::string_view text;
};

// Tested in order; a rule holds when all bits of its mask are set.
constexpr std::array<Rule, 5> kRules{{
    {gpib::kStatusMoving, kMovingText},
    {gpib::kStatusOnOrigin, kOriginText},
    {gpib::kStatusNoStage, kNoStageText},
    {gpib::kStatusOnCwLimit, kCwLimitText},
    {gpib::kStatusOnCcwLimit, kCcwLimitText},
}};

} // namespace

std::string_view statusText(std::uint8_t statusByte) {
    for (const Rule& rule : kRules) {
        if ((statusByte & rule.mask) == rule.mask) {
            return rule.text;
        }
    }
    return kStoppedText;
}

} // namespace zelk::controller
