#include "sim/SimAxis.h"

#include "gpib/ReplyBits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace zelk::sim {
namespace {

// What the six origin-return modes differ in. Every mode first searches for the sensor in its
// search direction: when the sensor lies behind the stage, the search runs into the limit
// switch ahead and turns back. Modes 1 and 2 stop where the search meets the sensor. Modes 3 to
// 6 then back off to the given side of the sensor and creep onto it at the start speed, so that
// the stage always comes to rest moving in the same direction, whatever side it started on.
struct OriginMode {
    int searchDirection;
    int finalDirection; // 0: stop where the search meets the sensor
};
constexpr std::array<OriginMode, SimAxis::kOriginModes> kOriginModeTable{{
    {+1, 0},  // 1: search CW
    {-1, 0},  // 2: search CCW
    {+1, +1}, // 3: search CW, last approach moving CW (from the CCW side)
    {-1, -1}, // 4: search CCW, last approach moving CCW (from the CW side)
    {+1, -1}, // 5: search CW, last approach moving CCW
    {-1, +1}, // 6: search CCW, last approach moving CW
}};

double seconds(Time t) {
    return std::chrono::duration<double>(t).count();
}

MotionProfile rampedProfile(const Speeds& s, double distance) {
    return MotionProfile::trapezoid(static_cast<double>(s.start), static_cast<double>(s.drive),
                                    static_cast<double>(s.rampMs) / 1000.0, distance);
}

MotionProfile creepProfile(const Speeds& s, double distance) {
    const auto creep = static_cast<double>(std::min(s.start, s.drive));
    return MotionProfile::trapezoid(creep, creep, 0, distance);
}

// Pulses put out so far: a pulse counts once it is complete.
std::int64_t pulsePosition(double exact, int direction) {
    constexpr double kSlack = 1e-6; // rounding noise of the profile arithmetic
    return static_cast<std::int64_t>(direction > 0 ? std::floor(exact + kSlack)
                                                   : std::ceil(exact - kSlack));
}

} // namespace

double SimAxis::Leg::positionAt(Time now) const {
    const double covered = std::min(profile.distanceAt(seconds(now - start)), length);
    return from + direction * covered;
}

SimAxis::Leg& SimAxis::addLeg(Time start, double from, int direction, const MotionProfile& profile,
                              double length) {
    const Time end =
        start + std::chrono::ceil<Time>(std::chrono::duration<double>(profile.timeAt(length)));
    return legs_.emplace_back(Leg{start, from, direction, profile, length, end});
}

void SimAxis::beginMove() {
    legs_.clear();
    running_ = 0;
}

bool SimAxis::advance(Time now) {
    if (!moving()) {
        return false;
    }
    while (moving() && legs_[running_].end <= now) {
        const Leg& leg = legs_[running_];
        mechanical_ = std::llround(leg.from + leg.direction * leg.length);
        ++running_;
    }
    if (moving()) {
        return false;
    }
    if (zeroCounterAtEnd_) {
        counterOffset_ = -mechanical_;
    }
    return true;
}

void SimAxis::startStep(Time now, int direction, std::int64_t pulses, const Speeds& speeds) {
    if (moving()) {
        return;
    }
    const std::int64_t room = direction > 0 ? kCwLimit - mechanical_ : mechanical_ - kCcwLimit;
    beginMove();
    const auto planned = static_cast<double>(pulses);
    addLeg(now, static_cast<double>(mechanical_), direction, rampedProfile(speeds, planned),
           static_cast<double>(std::min(pulses, room)));
    zeroCounterAtEnd_ = false;
    moveEnd_ = legs_.back().end;
}

void SimAxis::startOriginReturn(Time now, const Speeds& speeds) {
    if (moving()) {
        return;
    }
    const OriginMode mode = kOriginModeTable.at(static_cast<std::size_t>(originMode_ - 1));
    struct Waypoint {
        std::int64_t target;
        bool creep;
    };
    std::vector<Waypoint> route;
    if (mode.searchDirection * (kOriginSensor - mechanical_) < 0) {
        route.push_back({mode.searchDirection > 0 ? kCwLimit : kCcwLimit, false});
    }
    route.push_back({kOriginSensor, false});
    if (mode.finalDirection != 0) {
        route.push_back({kOriginSensor - mode.finalDirection * kOriginBackoff, false});
        route.push_back({kOriginSensor, true});
    }
    beginMove();
    Time start = now;
    std::int64_t from = mechanical_;
    for (const Waypoint& point : route) {
        const auto distance = static_cast<double>(std::abs(point.target - from));
        const MotionProfile profile =
            point.creep ? creepProfile(speeds, distance) : rampedProfile(speeds, distance);
        start = addLeg(start, static_cast<double>(from), point.target >= from ? 1 : -1, profile,
                       distance)
                    .end;
        from = point.target;
    }
    zeroCounterAtEnd_ = true;
    moveEnd_ = start;
}

void SimAxis::stop(Time now) {
    if (!moving()) {
        return;
    }
    Leg& running = legs_[running_];
    const double t = seconds(now - running.start);
    const double covered = std::min(running.profile.distanceAt(t), running.length);
    const MotionProfile brake = MotionProfile::deceleration(
        running.profile.speedAt(t), running.profile.exitSpeed(), running.profile.rate());
    // The braking distance never runs past the end of the running leg, so a limit switch still
    // stops a stage that brakes towards it.
    const double brakeLength = std::min(brake.distance(), running.length - covered);
    const double from = running.from + running.direction * covered;
    const int direction = running.direction;
    // The running leg ends here, as travelled; the legs planned after it are dropped.
    running.length = covered;
    running.end = now;
    legs_.resize(running_ + 1);
    ++running_;
    addLeg(now, from, direction, brake, brakeLength);
    zeroCounterAtEnd_ = false;
    moveEnd_ = legs_.back().end;
}

std::int64_t SimAxis::mechanical(Time now) const {
    if (!moving()) {
        return mechanical_;
    }
    const Leg& leg = legs_[running_];
    return pulsePosition(leg.positionAt(now), leg.direction);
}

SimAxis::Sample SimAxis::sample(Time now) const {
    for (std::size_t i = running_; i < legs_.size(); ++i) {
        const Leg& leg = legs_[i];
        if (leg.end > now) {
            const std::int64_t position = pulsePosition(leg.positionAt(now), leg.direction);
            return {position, position + counterOffset_, true};
        }
    }
    if (!moving()) {
        return {mechanical_, mechanical_ + counterOffset_, false};
    }
    // Ended by `now` but not finished yet: where finishing it will leave the stage.
    const Leg& last = legs_.back();
    const std::int64_t position = std::llround(last.from + last.direction * last.length);
    return {position, zeroCounterAtEnd_ ? 0 : position + counterOffset_, false};
}

std::vector<SimAxis::Segment> SimAxis::move() const {
    std::vector<Segment> segments;
    segments.reserve(legs_.size());
    for (const Leg& leg : legs_) {
        segments.push_back({leg.start, leg.end, leg.profile});
    }
    return segments;
}

std::uint8_t SimAxis::switches(std::int64_t position) {
    std::uint8_t bits = 0;
    if (position == kOriginSensor) {
        bits |= gpib::kStatusOnOrigin;
    }
    if (position >= kCwLimit) {
        bits |= gpib::kStatusOnCwLimit;
    }
    if (position <= kCcwLimit) {
        bits |= gpib::kStatusOnCcwLimit;
    }
    return bits;
}

std::uint8_t SimAxis::status(Time now) const {
    return static_cast<std::uint8_t>((moving() ? gpib::kStatusMoving : 0) |
                                     switches(mechanical(now)));
}

} // namespace zelk::sim
