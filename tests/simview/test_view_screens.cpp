// The view opens beside the panel on the panel's screen, whatever the screen's size.
#include "sim/Clock.h"
#include "sim/SimController.h"
#include "simview/SimView.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace zelk::simview {
namespace {

struct ScreenCase {
    const char* name;
    QSize screen;        // which of the three
    bool panelAtTopLeft; // else centred, as a window manager may place a dialog
    bool whole;          // the view fits whole beside the panel
};

void PrintTo(const ScreenCase& tc, std::ostream* os) {
    *os << tc.name;
}

// The mean difference in grey between `picture` and `reference` scaled to its size, 0 to 255.
double difference(const QImage& picture, const QImage& reference) {
    const QImage scaled =
        reference.scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double sum = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            sum += std::abs(qGray(picture.pixel(x, y)) - qGray(scaled.pixel(x, y)));
        }
    }
    return sum / (picture.width() * picture.height());
}

class ScreenTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenTest, TheViewOpensBesideThePanelNeverOverIt) {
    QScreen* screen = nullptr;
    for (QScreen* candidate : QGuiApplication::screens()) {
        if (candidate->size() == GetParam().screen) {
            screen = candidate;
        }
    }
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    QWidget panel; // stands in for the panel: the same fixed size
    panel.setFixedSize(450, 343);
    const QPoint at =
        GetParam().panelAtTopLeft ? available.topLeft() : available.center() - QPoint(225, 171);
    panel.move(at);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    ASSERT_EQ(panel.screen(), screen);

    sim::SimController controller(std::make_shared<sim::ManualClock>());
    const std::unique_ptr<SimView> view = showBeside(controller, panel);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    const QRect placed = view->frameGeometry();
    EXPECT_FALSE(placed.intersects(panel.frameGeometry()));
    EXPECT_TRUE(available.contains(placed));
    EXPECT_EQ(view->screen(), screen);
    EXPECT_EQ(view->size() == view->sizeHint(), GetParam().whole) << view->width();
    // A smaller view shows the whole picture scaled down, not a part of it.
    SimView whole(controller);
    EXPECT_LT(difference(view->grab().toImage(), whole.grab().toImage()), 8.0);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenTest,
    ::testing::Values(ScreenCase{"Small1024x768", {1024, 768}, true, false},
                      ScreenCase{"Medium1280x800", {1280, 800}, true, true},
                      ScreenCase{"Large1920x1080", {1920, 1080}, true, true},
                      // Centred, the panel leaves less than the view's width on either side.
                      ScreenCase{"Small1024x768PanelCentred", {1024, 768}, false, false},
                      ScreenCase{"Large1920x1080PanelCentred", {1920, 1080}, false, false}),
    [](const auto& tc) { return std::string(tc.param.name); });

} // namespace
} // namespace zelk::simview
