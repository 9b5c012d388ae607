#pragma once

#include "Doubles.h"
#include "FakeDriver.h"
#include "panel/ZelkControl.h"

#include <QStringList>

#include <map>
#include <memory>
#include <string>

namespace zelk::test {

// The real main window on the recording fake, with the fake acting as a controller whose axes
// 1 to 4 stand on the origin sensor at position 1234. Only what the controller takes in counts:
// a position set that arrives changes its counter, a step move or origin return that arrives
// ends with a service request two waits later, and one that never arrives never ends, so that
// the rig presses Stop once the wait has spun long enough.
class FaultRig {
  public:
    static constexpr char kAxisByte = static_cast<char>(0x80);
    static constexpr char kStatusByte = 0x40; // on the origin sensor
    static constexpr int kWaitsBeforeStop = 50;
    static constexpr int kWaitsBeforeHang = 5000;

    FaultRig();
    FaultRig(const FaultRig&) = delete;
    FaultRig& operator=(const FaultRig&) = delete;
    ~FaultRig();

    // Builds and shows the window; its start-up runs on the fake.
    panel::ZelkControl& start();
    panel::ZelkControl& window() { return *panel_; }
    [[nodiscard]] const panel::ZelkControl& window() const { return *panel_; }

    // The counter of an axis as the controller holds it.
    [[nodiscard]] std::string position(int axis) const { return positions_.at(axis); }
    // True when the rig had to press Stop to end a wait.
    [[nodiscard]] bool pressedStop() const { return pressedStop_; }
    [[nodiscard]] bool hung() const { return hung_; }

    // Stop from inside a wait, as the operator presses it.
    void pressStop();

    FakeDriver bus;
    CountingPause pause;
    QStringList messages;

  private:
    void onCall(const FakeDriver::Call& call);
    void lineArrived(const std::string& line);
    void setPosition(int axis, const std::string& value);

    std::unique_ptr<panel::ZelkControl> panel_;
    std::map<int, std::string> positions_;
    int waits_ = 0;          // the ibwait calls the fake has counted
    int waitsSinceMove_ = 0; // ibwait calls since the last move line was written
    bool pressedStop_ = false;
    bool hung_ = false;
};

// A move line that the controller ends with a service request: a step move or origin return.
bool endsWithRequest(const std::string& line);

} // namespace zelk::test
