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
    {gpib::kStatusOnOrigin, QT_TRANSLATE_NOOP("PanelText", "原点検出")},
    {gpib::kStatusNoStage, QT_TRANSLATE_NOOP("PanelText", "ステージ未接続")},
    {gpib::kStatusOnCwLimit, QT_TRANSLATE_NOOP("PanelText", "ＣＷリミット検出")},
    {gpib::kStatusOnCcwLimit, QT_TRANSLATE_NOOP("PanelText", "ＣＣＷリミット検出")},
}};

constexpr std::string_view kStoppedText = QT_TRANSLATE_NOOP("PanelText", "停止");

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
