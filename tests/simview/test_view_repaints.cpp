// What the view costs: nothing while nothing moves, a frame at a time while something does.
#include "ViewFixture.h"

namespace zelk::simview::test {
namespace {

constexpr int kSpinMs = 300;

using ViewRepaints = ViewFixture;

TEST_F(ViewRepaints, NoneWhileIdleOrForInputThatChangesNothing) {
    counter.paints = 0;
    QTest::qWait(kSpinMs);
    EXPECT_EQ(counter.paints, 0);

    send("A1?S"); // a query: the view looks, finds nothing changed
    send("A1?IA");
    QTest::qWait(kSpinMs);
    EXPECT_EQ(counter.paints, 0);

    send("A1#S5"); // a position set changes the picture once
    QTest::qWait(kSpinMs);
    EXPECT_EQ(counter.paints, 1);
}

TEST_F(ViewRepaints, FramesWhileMovingStopOnceTheMoveEnded) {
    send("A1#L100R200F1000P1000UG");
    counter.paints = 0;
    QTest::qWait(kSpinMs);
    EXPECT_GT(counter.paints, 3) << "a moving axis is drawn frame after frame";

    after(2); // the move has ended; its request waits for the poll
    waitForPaint(counter.paints);
    controller.serialPoll();
    waitForPaint(counter.paints);
    counter.paints = 0;
    QTest::qWait(kSpinMs);
    EXPECT_EQ(counter.paints, 0);
}

TEST_F(ViewRepaints, ClosedViewDoesNotDraw) {
    view.hide();
    send("A1#L100R200F1000P1000UG");
    counter.paints = 0;
    QTest::qWait(kSpinMs);
    EXPECT_EQ(counter.paints, 0);
}

} // namespace
} // namespace zelk::simview::test
