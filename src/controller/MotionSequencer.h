#pragma once

#include "controller/AxisProtocol.h"
#include "controller/PanelPort.h"
#include "controller/RefreshGate.h"
#include "gpib/ControllerLink.h"
#include "gpib/GpibDriver.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>

namespace zelk::controller {

// What the axis is doing as far as this panel set it going.
enum class Motion {
    Idle,       // nothing set going, or the axis seen at rest after a stop
    Jogging,    // a jog line went out and no stop since
    Awaiting,   // a step move or origin return went out; its end is awaited, the panel locked
    Settling,   // a stop went out; the panel follows the axis until it rests
    StopFailed, // no stop could be written; the refresh that follows reports it
    // After that refresh, until a stop goes out or the panel sets the axis going again: the
    // axis may still run, so a close or a termination tries the stop again. A state, not a
    // flag beside the enum: the owed stop matters only while nothing else is on (a jog or an
    // awaited move gets the exit stop anyway, a stop that goes out settles, a move that ended
    // with its request left the axis at rest), so it excludes the other states.
    StopOwed,
};

// What the move buttons do in each move style: the entry checks, the lines sent, the panel
// lock during an awaited move, the wait for the controller's end-of-move request, Stop, and the
// refreshes that show what the axis does. Every event is one transition of `Motion` that
// switches the refresh timer at most once.
class MotionSequencer {
  public:
    static constexpr int kJogRefreshMs = 50;
    static constexpr int kAwaitRefreshMs = 200;
    // After a stop the axis brakes; the panel follows it at this interval until it rests.
    static constexpr int kSettleRefreshMs = 200;
    static constexpr std::chrono::milliseconds kSettleLimit{30'000};
    // A stop that could not be written is tried again after these pauses, spaced so that a
    // short glitch of the link does not defeat every attempt, while the retry is no later than
    // this after the first attempt failed (a write that failed by its time-out still leaves one).
    static constexpr std::array<int, 3> kStopRetryPauses{100, 300, 600};
    static constexpr std::chrono::milliseconds kStopRetryWindow{2'000};

    MotionSequencer(gpib::ControllerLink& link, AxisProtocol& protocol, PanelPort& panel,
                    gpib::Pause& pause)
        : link_(link), protocol_(protocol), panel_(panel), pause_(pause),
          gate_([this] { return refreshExchanges(); }, [this](AxisState s) { refreshed(s); },
                [&panel](std::function<void()> action) { panel.post(std::move(action)); }) {}

    void press(int index);
    void release(int index);
    // A hold of a move button that ended without its release (the release was lost). In
    // continuous style it stops the jog as the release would; otherwise nothing starts.
    void holdLost(int index);
    void stop();
    void tick();
    // Every refresh goes through here; see RefreshGate.
    void refresh() { gate_.refresh(); }
    // Runs `action` now, or right after the refresh in progress; see RefreshGate. A change of
    // target under a held jog stops the jog first, on the connection and axis it runs on.
    void whenIdle(RefreshGate::Action kind, std::function<void()> action);

    // The program is about to end: an axis this panel set moving (a held jog, an awaited move)
    // or left moving (a stop that could not be written) gets the stop first; `readBack` refreshes
    // once after it, without letting events run.
    void stopForExit(bool readBack);
    // The window has closed for good: a wait still on the stack ends without touching it, and
    // nothing deferred runs.
    void windowClosed();

    [[nodiscard]] Motion motion() const { return motion_; }
    // A step move or origin return is awaited.
    [[nodiscard]] bool moving() const { return motion_ == Motion::Awaiting; }
    [[nodiscard]] bool refreshing() const { return gate_.refreshing(); }
    // A change of connection or axis waits behind the refresh: a press now would wait too.
    [[nodiscard]] bool targetChangeWaiting() const { return gate_.targetChangeWaiting(); }
    // How often the motion was ended (Stop, a jog's release, the stop before the program
    // ends), and how many awaited moves went out: a caller that compares them before and after
    // a move learns whether it went out and whether it was stopped.
    [[nodiscard]] std::uint64_t stops() const { return stops_; }
    [[nodiscard]] std::uint64_t movesStarted() const { return movesStarted_; }

  private:
    // Runs the checks of the given entries in the fixed order; the first failure shows its
    // message and gives false.
    bool entriesPass(std::size_t checks);
    void startJog(int index);
    void startMove(int index, MoveStyle style);
    // The wait for the end of a step move or origin return.
    void MotionWait();
    // The one path that ends the motion (Stop, and the stop before the program ends): the stop
    // command goes out first, and nothing deferred that would start something outlives it.
    bool endMotion();
    // Writes the stop command, again when a write fails; false when none went out.
    bool sendStop();
    AxisState refreshExchanges();
    void refreshed(AxisState state);
    // Enters `next`; the refresh timer runs at `refreshMs`, or stops for 0.
    void enter(Motion next, int refreshMs);

    gpib::ControllerLink& link_;
    AxisProtocol& protocol_;
    PanelPort& panel_;
    gpib::Pause& pause_;
    RefreshGate gate_;
    Motion motion_ = Motion::Idle;
    int refreshMs_ = 0; // the refresh timer's interval; 0 while it is stopped
    // The wait's latch: set by a stop, cleared by a press and by the start of a move.
    bool bStopRequest = false;
    std::chrono::milliseconds settleUntil_{};
    std::uint64_t stops_ = 0;
    std::uint64_t movesStarted_ = 0;
};

} // namespace zelk::controller
