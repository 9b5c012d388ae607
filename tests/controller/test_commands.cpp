/*
 * Checks the text of the controller's command lines and the label picked for a status byte, by
 * plain calls without a bus or a panel. The builders put their parts behind an axis prefix such as
 * "A1" that the caller makes first; the stop is a constant that names no axis. The expected lines
 * carry no line ending.
 */
#include "controller/AxisStatus.h"
#include "controller/Commands.h"

#include <gtest/gtest.h>

namespace cmd = zelk::controller::commands;

namespace {

// In the order L, R, F: these three give "L100R200F1000".
const cmd::Speeds kDefaults{100, 200, 1000};

// The last argument of jog and step picks the direction, 0 for U and 1 for D. A jog has the form
// of a step with the fixed distance 8000000.
TEST(Commands, LinesAreBuiltFromTheirParts) {
    const std::string a1 = cmd::axisPrefix(1);
    const std::pair<std::string, std::string> cases[] = {
        {a1, "A1"},
        {cmd::axisPrefix(6), "A6"},
        {cmd::jog(a1, kDefaults, 0), "A1#L100R200F1000P8000000UG"},
        {cmd::jog(a1, kDefaults, 1), "A1#L100R200F1000P8000000DG"},
        {cmd::step(a1, kDefaults, 100, 0), "A1#L100R200F1000P100UG"},
        {cmd::step(a1, kDefaults, 100, 1), "A1#L100R200F1000P100DG"},
        {cmd::originMode(a1, 1), "A1*M11"},
        {cmd::originMode(cmd::axisPrefix(2), 3), "A2*M13"},
        {cmd::originReturn(a1, kDefaults), "A1#L100R200F1000OG"},
        {std::string(cmd::kStop), "E"},
        {cmd::axisQuery(cmd::axisPrefix(3)), "A3?IB"},
        {cmd::statusQuery(cmd::axisPrefix(3)), "A3?IA"},
        {cmd::positionQuery(a1), "A1?S"},
        {cmd::positionSet(a1, -250), "A1#S-250"},
        {cmd::positionSet(a1, -8000000), "A1#S-8000000"},
        {cmd::positionSet(a1, 0), "A1#S0"},
    };
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(line, expected);
    }
}

TEST(Commands, NumbersGoInAsPlainDecimal) {
    EXPECT_EQ(cmd::step("A1", {10, 1, 999999}, 0, 1), "A1#L10R1F999999P0DG");
    // A step of 8000000 gives the very line of a jog.
    EXPECT_EQ(cmd::step("A1", {100, 200, 1000}, 8000000, 0), "A1#L100R200F1000P8000000UG");
}

// 0x98 holds 0x80 as well as 0x18, and 0x80 wins; in 0x58 it is 0x40 that wins. 0x10 and 0x08
// together mean no stage, so that rule must come before the two limits. 0x27 sets none of these
// bits and reads as stopped.
TEST(AxisStatus, FirstRuleThatHoldsDecides) {
    const std::pair<std::uint8_t, std::string_view> cases[] = {
        {0x18, "ステージ未接続"},
        {0x98, "動作中"},
        {0x58, "原点検出"},
        {0x30, "ＣＷリミット検出"},
        {0x28, "ＣＣＷリミット検出"},
        {0x27, "停止"},
        {0x00, "停止"},
        {0xFF, "動作中"},
        {0x40, "原点検出"},
        {0x10, "ＣＷリミット検出"},
    };
    for (const auto& [byte, text] : cases) {
        // Widened to int because a std::uint8_t would print as a character.
        EXPECT_EQ(zelk::controller::statusText(byte), text) << "byte " << int{byte};
    }
}

} // namespace
