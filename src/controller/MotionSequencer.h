#pragma once

#include "controller/AxisProtocol.h"
#include "controller/PanelPort.h"
#include "gpib/ControllerLink.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>

namespace zelk::controller {

// What the move buttons do in each move style: the entry checks, the lines sent, the panel
// lock during an awaited move, the wait for the controller's end-of-move request, Stop, and the
// refreshes that show what the axis does.
class MotionSequencer {
  public:
    static constexpr int kJogRefreshMs = 50;
    static constexpr int kAwaitRefreshMs = 200;
    // After a stop the axis brakes; the panel follows it at this interval until it rests.
    static constexpr int kSettleRefreshMs = 200;
    static constexpr std::chrono::milliseconds kSettleLimit{30'000};
    // A stop that could not be written is tried again, this often at most, within this time.
    static constexpr int kStopAttempts = 3;
    static constexpr std::chrono::milliseconds kStopRetryWindow{1'000};

    MotionSequencer(gpib::ControllerLink& link, AxisProtocol& protocol, PanelPort& panel)
        : link_(link), protocol_(protocol), panel_(panel) {}

    void btnMove_MouseDown(int index);
    void btnMove_MouseUp(int index);
    // A hold of a move button that ended without its release (the release was lost). In
    // continuous style it stops the jog as the release would; otherwise nothing starts.
    void btnMove_HoldLost(int index);
    void Stop();
    // A tick that comes while a refresh lets events run is dropped: the timer asks again, and a
    // slow bus is not kept refreshing without a break.
    void Timer1_Timer() {
        if (!refreshing_) {
            Refresh();
        }
    }

    // Every refresh goes through here. A refresh lets pending events run between its
    // exchanges, so that a release or Stop waiting behind it reaches the bus at once; a refresh
    // asked for meanwhile (after a stop, say) runs again when the present one is over.
    void Refresh();
    // Runs `action` now, or, when it arrives while a refresh lets events run, right after that
    // refresh: what opens the connection, starts a move or opens a dialog never runs in the
    // middle of a refresh.
    void whenIdle(std::function<void()> action);

    // The program is about to end: an axis this panel set moving (a held jog, an awaited move)
    // gets the stop first; `readBack` refreshes once after it.
    void stopForExit(bool readBack);
    // The window has closed for good: a wait still on the stack ends without touching it.
    void windowClosed();

    // A step move or origin return is awaited.
    [[nodiscard]] bool moving() const { return bMoving; }
    // A jog line went out and no stop since: the operator holds a move button.
    [[nodiscard]] bool jogHeld() const { return jogging_; }
    [[nodiscard]] bool refreshing() const { return refreshing_; }
    // How many stops the panel has made, and how many awaited moves it has started: a caller
    // that compares them before and after a move learns whether it went out and was stopped.
    [[nodiscard]] std::uint64_t stops() const { return stops_; }
    [[nodiscard]] std::uint64_t movesStarted() const { return movesStarted_; }

  private:
    // Runs the checks of the given entries in the fixed order; the first failure shows its
    // message and gives false.
    bool entriesPass(std::size_t checks);
    void startMove(int index, MoveStyle style);
    void MotionWait();
    // Writes the stop command, again when a write fails; false when none went out.
    bool sendStop();
    // What follows a refresh: the report of a stop that failed, the end of the watch after a
    // stop, the actions that waited.
    void refreshed(AxisState state);

    gpib::ControllerLink& link_;
    AxisProtocol& protocol_;
    PanelPort& panel_;
    bool bMoving = false;
    bool bStopRequest = false;
    bool bClosed = false;
    bool jogging_ = false;    // a jog line went out and no stop since
    bool settling_ = false;   // a stop went out; refreshing until the axis rests
    bool stopFailed_ = false; // the last stop could not be written
    bool refreshing_ = false;
    bool refreshAgain_ = false;
    std::uint64_t stops_ = 0;
    std::uint64_t movesStarted_ = 0;
    std::chrono::milliseconds settleUntil_{};
    std::deque<std::function<void()>> waiting_;
};

} // namespace zelk::controller
