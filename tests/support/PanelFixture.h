#pragma once

#include "BusLines.h"
#include "Controls.h"
#include "Doubles.h"
#include "FakeDriver.h"
#include "PanelDriving.h"
#include "QtPrinters.h"
#include "ShowPanel.h"
#include "panel/ZelkControl.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace zelk::test {

// The real main window on the recording fake, with a controller at board 0, address 7 whose
// axis 1 answers as a stopped stage at position 0. Messages are recorded instead of shown.
class PanelFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int axis = 1; axis <= 4; ++axis) {
            answer(axis, static_cast<char>(0x80), 0x00, "0");
        }
    }
    // What the fake controller answers for an axis: the two query bytes and the position.
    void answer(int axis, char axisByte, char statusByte, const std::string& position) {
        test::answer(bus, axis, axisByte, statusByte, position);
    }
    // Builds and shows the window; the start-up runs in the constructor.
    panel::ZelkControl& start() {
        panel = showPanel(bus, pause, messages);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        return *panel;
    }
    // Starts, then forgets the start-up's calls.
    panel::ZelkControl& started() {
        start();
        bus.clear();
        return *panel;
    }

    FakeDriver bus;
    CountingPause pause;
    std::unique_ptr<panel::ZelkControl> panel;
    QStringList messages;
};

} // namespace zelk::test
