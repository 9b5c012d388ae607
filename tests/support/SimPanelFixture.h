#pragma once

#include "Doubles.h"
#include "ShowPanel.h"
#include "panel/ZelkControl.h"
#include "sim/SimBus.h"

#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace zelk::test {

// The real main window on the simulated controller. Simulated time runs 10 ms at every pass of
// the event processing, so an awaited move ends within the wait's own loop.
class SimPanelFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        panel = showPanel(bus, pause, messages);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        QObject::connect(&ticker, &QTimer::timeout,
                         [this] { clock->advance(std::chrono::milliseconds(10)); });
        ticker.start(0);
    }

    std::shared_ptr<sim::ManualClock> clock = std::make_shared<sim::ManualClock>();
    sim::SimBus bus{clock, std::chrono::milliseconds(0)};
    CountingPause pause;
    QStringList messages;
    std::unique_ptr<panel::ZelkControl> panel;
    QTimer ticker;
};

} // namespace zelk::test
