#pragma once

#include "sim/Clock.h"
#include "sim/SimController.h"
#include "simview/SimView.h"

#include <QEvent>
#include <QImage>
#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace zelk::simview::test {

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

// A shown view of a simulated controller on a clock that the test moves, woken by the
// controller's input as in the program.
class ViewFixture : public ::testing::Test {
  protected:
    ViewFixture() {
        followInput(controller, view);
        view.installEventFilter(&counter);
        view.show();
        waitForPaint(0);
    }

    void send(const std::string& line) { controller.receive(line + "\r\n", true); }
    void after(double seconds) {
        clock->advance(std::chrono::round<sim::Time>(std::chrono::duration<double>(seconds)));
    }

    // Waits until the view has painted more than `seen` times.
    void waitForPaint(int seen) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > seen; }, 2000))
            << "the view did not repaint";
    }

    // The view as it stands, and as it stands once it has drawn a change.
    QImage grab() { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QImage picture() {
        waitForPaint(counter.paints);
        return grab();
    }

    std::shared_ptr<sim::ManualClock> clock = std::make_shared<sim::ManualClock>();
    sim::SimController controller{clock};
    SimView view{controller};
    PaintCounter counter;
};

} // namespace zelk::simview::test
