#pragma once

#include "sim/Clock.h"
#include "sim/MotionProfile.h"

#include <cstdint>
#include <vector>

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
// first, so that a move that has ended by then is already finished; only `sample` and `move`
// read the axis as it stands at any later time without finishing anything.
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

    // Finishes every leg that has ended by `now`; true when this ended the move.
    bool advance(Time now);

    // Moves are ignored while the axis is moving.
    void startStep(Time now, int direction, std::int64_t pulses, const Speeds& speeds);
    void startOriginReturn(Time now, const Speeds& speeds);
    // Brakes a running move to a stop; an origin return stopped this way leaves the counter.
    void stop(Time now);

    void setOriginMode(int mode) { originMode_ = mode; }
    void setCounter(Time now, std::int64_t value) { counterOffset_ = value - mechanical(now); }

    [[nodiscard]] bool moving() const { return running_ < legs_.size(); }
    // The time at which the present move will end, or the last one ended.
    [[nodiscard]] Time moveEnd() const { return moveEnd_; }
    [[nodiscard]] std::int64_t mechanical(Time now) const;
    [[nodiscard]] std::int64_t counter(Time now) const { return mechanical(now) + counterOffset_; }
    [[nodiscard]] std::uint8_t status(Time now) const;
    // The switch bits of the status byte for a stage at `position`.
    [[nodiscard]] static std::uint8_t switches(std::int64_t position);

    // The axis at `now` as `advance(now)` would leave it, whether or not it has been called.
    struct Sample {
        std::int64_t mechanical;
        std::int64_t counter;
        bool moving;
    };
    [[nodiscard]] Sample sample(Time now) const;

    // A stretch of the present move, or of the last one: the speed at `t` is
    // `profile.speedAt(t - start)` from `start` until `end`, where the stretch ends early when a
    // limit switch or a stop cuts it.
    struct Segment {
        Time start;
        Time end;
        MotionProfile profile;
        bool operator==(const Segment&) const = default;
    };
    // The present or last move from its start, one segment a leg (empty before the first move).
    [[nodiscard]] std::vector<Segment> move() const;

  private:
    // A stretch of travel in one direction. Legs follow one another without a gap. A leg may end
    // before its profile does, where a limit switch or a stop cuts it.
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
    void beginMove();

    // The legs of the present move, or of the last one; from `running_` on they have not been
    // finished yet.
    std::vector<Leg> legs_;
    std::size_t running_ = 0;
    std::int64_t mechanical_ = kPowerOnPosition;
    std::int64_t counterOffset_ = -kPowerOnPosition;
    int originMode_ = 1;
    bool zeroCounterAtEnd_ = false;
    Time moveEnd_{};
};

} // namespace zelk::sim
