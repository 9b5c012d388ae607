#pragma once

#include "controller/AxisProtocol.h"

#include <deque>
#include <functional>
#include <utility>

namespace zelk::controller {

// What may run while a refresh lets pending events run, and what waits until it is over.
//
// The rule: whatever changes what the bus talks to (board, address, axis), starts a move or
// opens a dialog never runs inside a refresh; it is deferred and runs, in the order it came,
// right after the refresh, one after the other: one that runs an event loop of its own (a
// move's wait, a dialog) keeps the rest waiting until it is over. A stop and a release are not
// deferred: they reach the bus between two exchanges of the refresh. Ending a hold or the motion
// cancels the deferred moves and dialogs; a deferred change of target survives it (the lists show
// the operator's choice and the bus follows it), and a press that comes while such a change waits
// is deferred behind it, so that no jog line goes out on a connection about to close. Closing drops
// everything.
class RefreshGate {
  public:
    // What a deferred action does, which decides what cancels it.
    enum class Action {
        Target, // opens the connection or selects the axis
        Move,   // a press or a release that starts a move
        Dialog, // opens a dialog
        Remote, // a remote service's command: kept through a Stop as a change of target is, but
                // it changes nothing under a held jog (the command core refuses it there)
    };
    // The exchanges of one refresh, which let events run between them.
    using Exchanges = std::function<AxisState()>;
    // What follows a refresh, with what it found; runs before the deferred actions.
    using Result = std::function<void(AxisState)>;

    // Runs an action from the event loop once the event in hand has been handled.
    using Post = std::function<void(std::function<void()>)>;

    RefreshGate(Exchanges exchanges, Result result, Post post)
        : exchanges_(std::move(exchanges)), result_(std::move(result)), post_(std::move(post)) {}

    // Refreshes now, or, inside a refresh, asks for the exchanges again before that refresh
    // ends (a stop, say, wants the status read after it).
    void refresh();
    // A tick of the refresh timer: inside a refresh it is kept, not lost, and the next refresh
    // starts as soon as the present one (and what was deferred behind it) is over, so that a
    // slow link refreshes back to back instead of skipping a period. It starts from the event
    // loop, so that whatever loop runs the refresh (a wait, say) gets its turn in between.
    void tick();
    // A tick that the timer could not deliver (it does not tick while its own tick is handled)
    // is kept as if it had come inside the refresh.
    void keepTick();
    // The refresh timer was stopped: a kept tick goes with it.
    void dropTick() { tickKept_ = false; }

    // Runs `action` now, or, inside a refresh, right after it.
    void whenIdle(Action kind, std::function<void()> action);
    // Runs `action` (a press) now, or, when a change of target is deferred, right after it:
    // a jog line never goes out on a connection that is about to close.
    void afterTargetChanges(std::function<void()> action);
    // A hold or the motion ended: the deferred moves and dialogs are dropped.
    void cancelMovesAndDialogs();
    // The window has closed for good: nothing deferred runs and no refresh starts again.
    void close();

    [[nodiscard]] bool refreshing() const { return refreshing_; }
    [[nodiscard]] bool closed() const { return closed_; }
    // A change of target is deferred: a press now would be deferred behind it.
    [[nodiscard]] bool targetChangeWaiting() const;

  private:
    struct Deferred {
        Action kind;
        std::function<void()> run;
    };
    void runDeferred();

    void runKeptTick();

    Exchanges exchanges_;
    Result result_;
    Post post_;
    bool refreshing_ = false;
    bool askedAgain_ = false;
    bool tickKept_ = false;
    bool closed_ = false;
    bool runningDeferred_ = false; // a deferred action is running
    std::deque<Deferred> deferred_;
};

} // namespace zelk::controller
