#pragma once

#include "sim/Clock.h"
#include "sim/MotionProfile.h"

#include <cstdint>
#include <deque>

namespace zelk::sim {

// The speed fields of a move line: start speed L and drive speed F in pulses per second, and R,
// which this controller takes as the time in milliseconds of the ramp from L to F.
struct Speeds {
    std::int64_t start = 0;
    std::int64_t rampMs = 0;
    std::int64_t drive = 0;
};

// One stage axis: the mechanical position of the stage, the position counter and the move in
// progress. Every call takes the present time and expects `advance` to have been called with it
// first, so that a move that has ended by then is already finished.
class SimAxis {
  public:
    static constexpr std::int64_t kCwLimit = 50'000;   // CW limit switch
    static constexpr std::int64_t kCcwLimit = -50'000; // CCW limit switch
    static constexpr std::int64_t kOriginSensor = 0;
    // Where the stage stands at power-on, counter 0: clear of the sensor and both limits.
    static constexpr std::int64_t kPowerOnPosition = 2'000;
    // How far an origin return backs off the sensor before its final slow approach.
    static constexpr std::int64_t kOriginBackoff = 500;
    static constexpr int kOriginModes = 6;

    // Status byte bits.
    static constexpr std::uint8_t kMoving = 0x80;
    static constexpr std::uint8_t kOnOrigin = 0x40;
    static constexpr std::uint8_t kOnCwLimit = 0x10;
    static constexpr std::uint8_t kOnCcwLimit = 0x08;

    // Finishes every leg that has ended by `now`; true when this ended the move.
    bool advance(Time now);

    // Moves are ignored while the axis is moving.
    void startStep(Time now, int direction, std::int64_t pulses, const Speeds& speeds);
    void startOriginReturn(Time now, const Speeds& speeds);
    // Brakes a running move to a stop; an origin return stopped this way leaves the counter.
    void stop(Time now);

    void setOriginMode(int mode) { originMode_ = mode; }
    void setCounter(Time now, std::int64_t value) { counterOffset_ = value - mechanical(now); }

    [[nodiscard]] bool moving() const { return !legs_.empty(); }
    // The time at which the present move will end, or the last one ended.
    [[nodiscard]] Time moveEnd() const { return moveEnd_; }
    [[nodiscard]] std::int64_t mechanical(Time now) const;
    [[nodiscard]] std::int64_t counter(Time now) const { return mechanical(now) + counterOffset_; }
    [[nodiscard]] std::uint8_t status(Time now) const;

  private:
    // A stretch of travel in one direction. Legs follow one another without a gap; the front
    // one is running. A leg may end before its profile does, where a limit switch cuts it.
    struct Leg {
        Time start;
        double from;
        int direction;
        MotionProfile profile;
        double length;
        Time end;
        [[nodiscard]] double positionAt(Time now) const;
    };

    Leg& addLeg(Time start, double from, int direction, const MotionProfile& profile,
                double length);

    std::deque<Leg> legs_;
    std::int64_t mechanical_ = kPowerOnPosition;
    std::int64_t counterOffset_ = -kPowerOnPosition;
    int originMode_ = 1;
    bool zeroCounterAtEnd_ = false;
    Time moveEnd_{};
};

} // namespace zelk::sim
