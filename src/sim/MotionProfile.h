#pragma once

namespace zelk::sim {

// The speed over time of one leg of a move: a ramp at a constant rate from the entry speed up
// to the peak, a run at the peak, and a ramp at the same rate down to the exit speed, where the
// leg ends. Distances are in pulses, times in seconds, speeds in pulses per second.
class MotionProfile {
  public:
    // A leg of `distance` pulses that starts at `startSpeed`, ramps to `driveSpeed` in
    // `rampSeconds`, and ramps back down to `startSpeed` so that it ends exactly on its target.
    // A leg too short for both ramps turns back before reaching `driveSpeed`. A start speed
    // above the drive speed is lowered to it, and a ramp time of 0 means no ramps: such legs
    // run at the drive speed throughout.
    static MotionProfile trapezoid(double startSpeed, double driveSpeed, double rampSeconds,
                                   double distance);

    // A leg that brakes from `speed` to `endSpeed` at `rate` pulses per second squared. A
    // stepping motor stops outright from its start speed, so a rate of 0, or a speed already
    // at or below `endSpeed`, gives a leg of no length.
    static MotionProfile deceleration(double speed, double endSpeed, double rate);

    [[nodiscard]] double distance() const;
    [[nodiscard]] double duration() const { return accelTime_ + cruiseTime_ + decelTime_; }
    [[nodiscard]] double peakSpeed() const { return peak_; }
    [[nodiscard]] double exitSpeed() const { return exit_; }
    [[nodiscard]] double rate() const { return rate_; }

    // Distance covered and speed at `t` seconds into the leg (held at the end after it).
    [[nodiscard]] double distanceAt(double t) const;
    [[nodiscard]] double speedAt(double t) const;
    // The time at which the leg has covered `x` pulses (its duration for `x` beyond its end).
    [[nodiscard]] double timeAt(double x) const;

    bool operator==(const MotionProfile&) const = default;

  private:
    double entry_ = 0;
    double peak_ = 0;
    double exit_ = 0;
    double rate_ = 0;
    double accelTime_ = 0;
    double cruiseTime_ = 0;
    double decelTime_ = 0;
};

} // namespace zelk::sim
