#pragma once

#include "gpib/GpibDriver.h"
#include "panel/ZelkControl.h"
#include "sim/Clock.h"
#include "sim/SimBus.h"

#include <QLineEdit>
#include <QString>

#include <array>
#include <memory>

namespace zelk::bench {

// The refresh during a jog on the simulated bus, beside its floor: the same driver calls made
// directly, and the same two text-box writes made directly. The simulation's clock moves on by
// a millisecond before each of them, so that every refresh reads a new position, as it does
// while the axis runs. Needs the application object.
class RefreshScenario {
  public:
    RefreshScenario();

    // Starts a jog from where the stage stands, in the direction opposite to the last one, so
    // that any number of jogs of up to kMaxSteps steps stay clear of the limit switches.
    void startJog();
    static constexpr int kMaxSteps = 20'000;

    void refresh();
    void driverCalls();
    void textBoxWrites();

  private:
    void tick() { clock_->advance(std::chrono::milliseconds(1)); }

    std::shared_ptr<sim::ManualClock> clock_ = std::make_shared<sim::ManualClock>();
    sim::SimBus bus_{clock_};
    gpib::ThreadPause pause_;
    panel::ZelkControl window_{bus_, pause_};
    int direction_ = 1;
    std::array<char, 256> reply_{};
    int position_ = 0;
    QString status_;
    QLineEdit* statusBox_;
    QLineEdit* positionBox_;
};

} // namespace zelk::bench
