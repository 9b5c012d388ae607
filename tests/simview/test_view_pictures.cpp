// The view drawn offscreen for a few states of the simulated controller, read back by the
// colours at the places the layout gives: lit lamps, the stage and counter on their tracks, the
// speed drawn so far. Moves use L 100, R 200 and F 1000: ramps of 0.2 s at 4500 pulses/s².
#include "ViewFixture.h"
#include "sim/SimAxis.h"
#include "simview/ViewLayout.h"

#include <QPalette>

#include <cstdint>
#include <string>
#include <vector>

namespace zelk::simview::test {
namespace {

using sim::SimAxis;

class ViewPictures : public ViewFixture {
  protected:
    [[nodiscard]] QRgb colour(QPalette::ColorRole role) const {
        return view.palette().color(role).rgb();
    }
    static QRgb at(const QImage& image, QPointF point) { return image.pixel(point.toPoint()); }

    // The lamps of axis row `row` lit as given, and the stage's carriage at `mechanical`.
    void expectAxis(const QImage& image, int row, std::int64_t mechanical, bool ccw, bool origin,
                    bool cw) {
        const QRgb lit = colour(QPalette::Highlight);
        const QRgb off = colour(QPalette::Mid);
        EXPECT_EQ(at(image, layout::ccwLamp(row).center()), ccw ? lit : off);
        EXPECT_EQ(at(image, layout::originLamp(row).center()), origin ? lit : off);
        EXPECT_EQ(at(image, layout::cwLamp(row).center()), cw ? lit : off);
        EXPECT_EQ(at(image, layout::carriage(row, mechanical).center()),
                  colour(QPalette::WindowText));
    }

    // The counter's mark is a hollow triangle: its top edge is drawn in the text colour.
    bool counterMarkAt(const QImage& image, int row, std::int64_t value) {
        const QRectF mark = layout::counterMark(row, value);
        return at(image, {mark.center().x(), mark.top()}) == colour(QPalette::WindowText);
    }
};

TEST_F(ViewPictures, ColourRolesAreDistinct) {
    const std::vector<QPalette::ColorRole> roles{QPalette::Window,    QPalette::WindowText,
                                                 QPalette::Dark,      QPalette::Mid,
                                                 QPalette::Highlight, QPalette::Base};
    for (std::size_t i = 0; i < roles.size(); ++i) {
        for (std::size_t j = i + 1; j < roles.size(); ++j) {
            EXPECT_NE(colour(roles[i]), colour(roles[j])) << roles[i] << " " << roles[j];
        }
    }
}

TEST_F(ViewPictures, AtPowerOnNothingIsLitAndTheCounterStandsAtTheOrigin) {
    const QImage image = grab();
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        expectAxis(image, row, SimAxis::kPowerOnPosition, false, false, false);
        EXPECT_TRUE(counterMarkAt(image, row, 0));
    }
    EXPECT_EQ(at(image, layout::srqLamp().center()), colour(QPalette::Mid));
}

TEST_F(ViewPictures, AJogIntoTheCwLimitLightsItsSwitchAndTheRequest) {
    send("A2#L100R200F1000P8000000UG");
    after(60);
    const QImage image = picture();
    expectAxis(image, 1, SimAxis::kCwLimit, false, false, true);
    EXPECT_NE(at(image, layout::carriage(1, SimAxis::kPowerOnPosition).center()),
              colour(QPalette::WindowText));
    expectAxis(image, 0, SimAxis::kPowerOnPosition, false, false, false);
    EXPECT_EQ(at(image, layout::srqLamp().center()), colour(QPalette::Highlight));
}

TEST_F(ViewPictures, OriginReturnEndsOnTheLitSensorAndThePollShowsItsByte) {
    send("A1*M12"); // search CCW: straight onto the sensor in 2.18 s
    send("A1#L100R200F1000OG");
    after(5);
    QImage image = picture();
    expectAxis(image, 0, SimAxis::kOriginSensor, false, true, false);
    EXPECT_TRUE(counterMarkAt(image, 0, 0));
    EXPECT_EQ(at(image, layout::srqLamp().center()), colour(QPalette::Highlight));

    EXPECT_EQ(controller.serialPoll(), 0x40);
    image = picture();
    EXPECT_EQ(at(image, layout::srqLamp().center()), colour(QPalette::Mid));
    for (int bit = 0; bit < 8; ++bit) {
        SCOPED_TRACE(bit);
        EXPECT_EQ(at(image, layout::statusBit(bit).center()),
                  colour(bit == 6 ? QPalette::Highlight : QPalette::Base));
    }
}

TEST_F(ViewPictures, PositionSetMovesTheCounterMarkAwayFromTheStage) {
    send("A1#S20000");
    const QImage image = picture();
    expectAxis(image, 0, SimAxis::kPowerOnPosition, false, false, false);
    EXPECT_TRUE(counterMarkAt(image, 0, 20000));
    EXPECT_FALSE(counterMarkAt(image, 0, 0));
    EXPECT_TRUE(counterMarkAt(image, 1, 0));
}

TEST_F(ViewPictures, MidRampTheSpeedIsFilledUpToNowOnly) {
    send("A1#L100R200F1000P1000UG");
    after(0.1); // 550 pulses/s, half way up the first ramp
    const QImage image = picture();
    const sim::AxisSnapshot axis = controller.snapshot().axes.at(0);
    const SpeedPlot plot(layout::speedPlot(0), axis, clock->now());
    ASSERT_NEAR(plot.span(), 1.18, 1e-6); // the whole move
    const QRgb lit = colour(QPalette::Highlight);
    const QRgb empty = colour(QPalette::Base);
    // Under and over the curve at 0.05 s (325 pulses/s), and at 0.5 s, which has not run yet.
    const QPointF early = plot.point(0.05, 325);
    EXPECT_EQ(at(image, early + QPointF(0, 6)), lit);
    EXPECT_EQ(at(image, early - QPointF(0, 6)), empty);
    EXPECT_EQ(at(image, plot.point(0.07, 100)), lit);
    EXPECT_EQ(at(image, plot.point(0.14, 100)), empty);
    EXPECT_EQ(at(image, plot.point(0.5, 100)), empty);
}

TEST_F(ViewPictures, AxesWithoutStageOrSelectionAreDrawnAsSuch) {
    send("A5#L100R200F1000P1000UG"); // ignored: no stage to move
    const QImage image = grab();
    for (const int row : {4, 5}) {
        SCOPED_TRACE(row);
        EXPECT_NE(at(image, layout::carriage(row, SimAxis::kPowerOnPosition).center()),
                  colour(QPalette::WindowText));
        EXPECT_NE(at(image, layout::track(row).center()), colour(QPalette::Dark));
    }
    // Axis 6's row is hatched: along a line across it some pixels take the hatch's colour.
    const QRectF row = layout::row(5);
    int hatched = 0;
    for (int dx = 60; dx < 120; ++dx) {
        hatched += at(image, {row.left() + dx, row.top() + 6}) == colour(QPalette::Mid) ? 1 : 0;
    }
    EXPECT_GT(hatched, 0);
    EXPECT_EQ(at(image, layout::row(4).topLeft() + QPointF(100, 6)), colour(QPalette::Window));
}

} // namespace
} // namespace zelk::simview::test
