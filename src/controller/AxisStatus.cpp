#include "controller/AxisStatus.h"

#include <array>

namespace zelk::controller {
namespace {

struct Rule {
    std::uint8_t mask;
    std::string_view text;
};

// Tested in order; a rule holds when all bits of its mask are set.
constexpr std::array<Rule, 5> kRules{{
    {0x80, kMovingText},
    {0x40, kOriginText},
    {0x18, kNoStageText},
    {0x10, kCwLimitText},
    {0x08, kCcwLimitText},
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
