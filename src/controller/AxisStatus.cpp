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
    {0x40, QT_TRANSLATE_NOOP("PanelText", "原点検出")},
    {0x18, QT_TRANSLATE_NOOP("PanelText", "ステージ未接続")},
    {0x10, QT_TRANSLATE_NOOP("PanelText", "ＣＷリミット検出")},
    {0x08, QT_TRANSLATE_NOOP("PanelText", "ＣＣＷリミット検出")},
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
