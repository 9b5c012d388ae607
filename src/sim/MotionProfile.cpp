#include "sim/MotionProfile.h"

#include <algorithm>
#include <cmath>

namespace zelk::sim {
namespace {

// Distance after `t` seconds of constant acceleration `a` from speed `v`.
double travelled(double v, double a, double t) {
    return v * t + a * t * t / 2;
}

// Time to cover `x` under constant acceleration `a` from speed `v` (a may be negative).
double timeToCover(double v, double a, double x) {
    if (a == 0) {
        return x / v;
    }
    const double disc = std::max(0.0, v * v + 2 * a * x);
    return (std::sqrt(disc) - v) / a;
}

} // namespace

MotionProfile MotionProfile::trapezoid(double startSpeed, double driveSpeed, double rampSeconds,
                                       double distance) {
    MotionProfile p;
    const double entry = std::min(startSpeed, driveSpeed);
    if (rampSeconds <= 0 || entry >= driveSpeed) {
        p.entry_ = p.peak_ = p.exit_ = driveSpeed;
        p.cruiseTime_ = distance / driveSpeed;
        return p;
    }
    p.entry_ = p.exit_ = entry;
    p.rate_ = (driveSpeed - entry) / rampSeconds;
    const double rampDistance = (entry + driveSpeed) / 2 * rampSeconds;
    if (2 * rampDistance <= distance) {
        p.peak_ = driveSpeed;
        p.accelTime_ = p.decelTime_ = rampSeconds;
        p.cruiseTime_ = (distance - 2 * rampDistance) / driveSpeed;
    } else {
        // Each ramp covers half the distance: peak^2 = entry^2 + 2 * rate * distance / 2.
        p.peak_ = std::sqrt(entry * entry + p.rate_ * distance);
        p.accelTime_ = p.decelTime_ = (p.peak_ - entry) / p.rate_;
    }
    return p;
}

MotionProfile MotionProfile::deceleration(double speed, double endSpeed, double rate) {
    MotionProfile p;
    p.entry_ = p.peak_ = speed;
    p.exit_ = std::min(speed, endSpeed);
    p.rate_ = rate;
    if (rate > 0 && speed > endSpeed) {
        p.decelTime_ = (speed - endSpeed) / rate;
    }
    return p;
}

double MotionProfile::distance() const {
    return (entry_ + peak_) / 2 * accelTime_ + peak_ * cruiseTime_ +
           (peak_ + exit_) / 2 * decelTime_;
}

double MotionProfile::distanceAt(double t) const {
    t = std::clamp(t, 0.0, duration());
    if (t <= accelTime_) {
        return travelled(entry_, rate_, t);
    }
    double x = travelled(entry_, rate_, accelTime_);
    t -= accelTime_;
    if (t <= cruiseTime_) {
        return x + peak_ * t;
    }
    x += peak_ * cruiseTime_;
    return x + travelled(peak_, -rate_, t - cruiseTime_);
}

double MotionProfile::speedAt(double t) const {
    t = std::clamp(t, 0.0, duration());
    if (t <= accelTime_) {
        return entry_ + rate_ * t;
    }
    if (t <= accelTime_ + cruiseTime_) {
        return peak_;
    }
    return peak_ - rate_ * (t - accelTime_ - cruiseTime_);
}

double MotionProfile::timeAt(double x) const {
    const double accelDistance = travelled(entry_, rate_, accelTime_);
    if (x <= accelDistance) {
        return accelTime_ > 0 ? timeToCover(entry_, rate_, std::max(0.0, x)) : 0.0;
    }
    x -= accelDistance;
    const double cruiseDistance = peak_ * cruiseTime_;
    if (x <= cruiseDistance) {
        return accelTime_ + x / peak_;
    }
    if (decelTime_ <= 0) {
        return accelTime_ + cruiseTime_;
    }
    x -= cruiseDistance;
    const double rest = std::min(x, travelled(peak_, -rate_, decelTime_));
    return accelTime_ + cruiseTime_ + std::min(decelTime_, timeToCover(peak_, -rate_, rest));
}

} // namespace zelk::sim
