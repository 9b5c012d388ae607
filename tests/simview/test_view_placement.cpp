// Where the view goes beside the panel, for screens of every size and panels anywhere on them.
#include "simview/ViewPlacement.h"

#include <gtest/gtest.h>

#include <ostream>

namespace zelk::simview {
namespace {

// The view's client at full size, and the frame a window manager puts around a window.
const QSize kView(760, 428);
const QMargins kFrame(1, 20, 1, 1);
constexpr int kGap = 8;
// The panel's frame: 450 × 343 inside.
const QSize kPanel(452, 364);

struct PlacementCase {
    const char* name;
    QRect screen;
    QPoint panelAt;
    QPoint frameTopLeft;
    QSize client;
};

void PrintTo(const PlacementCase& tc, std::ostream* os) {
    *os << tc.name;
}

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, BesideThePanel) {
    const PlacementCase& c = GetParam();
    const Placement placed = placeBeside(QRect(c.panelAt, kPanel), c.screen, kView, kFrame, kGap);
    EXPECT_EQ(placed.frameTopLeft, c.frameTopLeft);
    EXPECT_EQ(placed.client, c.client);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PlacementTest,
    ::testing::Values(
        PlacementCase{"RightWhereItFitsWhole", {0, 0, 1280, 800}, {0, 0}, {460, 0}, kView},
        PlacementCase{"BelowWhereOnlyThatFitsWhole", {0, 0, 1024, 900}, {0, 0}, {0, 372}, kView},
        // 1024 × 768: whole on no side; below it shows larger than to the right.
        PlacementCase{"ScaledBelowOn1024x768", {0, 0, 1024, 768}, {0, 0}, {0, 372}, {665, 375}},
        PlacementCase{
            "ScaledRightWhereThatShowsLarger", {0, 0, 1100, 500}, {0, 0}, {460, 0}, {638, 359}},
        // Lined up with the panel's top, moved up only as far as the screen's bottom needs.
        PlacementCase{
            "RightOfAPanelLowOnTheScreen", {0, 0, 1280, 800}, {0, 400}, {460, 800 - 449}, kView},
        PlacementCase{"LeftOfAPanelAtTheFarRight", {0, 0, 1280, 800}, {828, 0}, {58, 0}, kView},
        PlacementCase{
            "OnTheSecondScreenOfTwo", {1280, 24, 1920, 1056}, {1280, 24}, {1740, 24}, kView}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(PlacementAnywhere, NeverOverThePanelNeverOffTheScreen) {
    for (const QRect screen : {QRect(0, 0, 1024, 768), QRect(0, 0, 1280, 800),
                               QRect(0, 0, 1920, 1080), QRect(-1024, 0, 1024, 768)}) {
        for (int x = screen.left(); x + kPanel.width() <= screen.right() + 1; x += 37) {
            for (int y = screen.top(); y + kPanel.height() <= screen.bottom() + 1; y += 29) {
                const QRect panel(QPoint(x, y), kPanel);
                const Placement placed = placeBeside(panel, screen, kView, kFrame, kGap);
                const QRect frame(placed.frameTopLeft, placed.client.grownBy(kFrame));
                ASSERT_FALSE(frame.intersects(panel)) << x << "," << y;
                ASSERT_TRUE(screen.contains(frame)) << x << "," << y;
                ASSERT_LE(placed.client.width(), kView.width());
                ASSERT_NEAR(static_cast<double>(placed.client.width()) * kView.height() /
                                kView.width(),
                            placed.client.height(), 1)
                    << "the picture keeps its proportions";
            }
        }
    }
}

} // namespace
} // namespace zelk::simview
