#include "controller/RefreshGate.h"

#include <algorithm>

namespace zelk::controller {

void RefreshGate::refresh() {
    if (refreshing_) {
        askedAgain_ = true;
        return;
    }
    if (closed_) {
        return;
    }
    refreshing_ = true;
    tickKept_ = false;
    AxisState state = AxisState::Failed;
    // Asked again, the exchanges run again at once, unless a change of target waits: its own
    // refresh follows, and a pass now would ask about an axis not yet selected.
    do {
        askedAgain_ = false;
        state = exchanges_();
    } while (askedAgain_ && !closed_ && !targetChangeWaiting());
    refreshing_ = false;
    if (closed_) {
        return;
    }
    result_(state);
    runDeferred();
    if (tickKept_) {
        post_([this] { runKeptTick(); });
    }
}

void RefreshGate::keepTick() {
    tickKept_ = true;
    if (!refreshing_ && !closed_) {
        post_([this] { runKeptTick(); });
    }
}

void RefreshGate::runKeptTick() {
    // A refresh that started meanwhile has served the tick, and a stopped timer dropped it.
    if (tickKept_ && !refreshing_ && !closed_) {
        refresh();
    }
}

void RefreshGate::tick() {
    if (refreshing_) {
        tickKept_ = true;
        return;
    }
    refresh();
}

void RefreshGate::whenIdle(Action kind, std::function<void()> action) {
    if (closed_) {
        return;
    }
    if (refreshing_) {
        deferred_.push_back({kind, std::move(action)});
        return;
    }
    action();
}

void RefreshGate::afterTargetChanges(std::function<void()> action) {
    if (closed_) {
        return;
    }
    if (targetChangeWaiting()) {
        deferred_.push_back({Action::Move, std::move(action)});
        return;
    }
    action();
}

bool RefreshGate::targetChangeWaiting() const {
    return std::any_of(deferred_.begin(), deferred_.end(),
                       [](const Deferred& d) { return d.kind == Action::Target; });
}

void RefreshGate::cancelMovesAndDialogs() {
    std::erase_if(deferred_, [](const Deferred& d) {
        return d.kind != Action::Target && d.kind != Action::Remote;
    });
}

void RefreshGate::close() {
    closed_ = true;
    deferred_.clear();
    tickKept_ = false;
}

void RefreshGate::runDeferred() {
    // One at a time: an action that runs an event loop of its own (a move's wait, a dialog)
    // lets refreshes run, and those must not start the next action under it. The loop that
    // ran it goes on once it is over.
    if (runningDeferred_) {
        return;
    }
    runningDeferred_ = true;
    while (!deferred_.empty() && !refreshing_ && !closed_) {
        auto action = std::move(deferred_.front().run);
        deferred_.pop_front();
        action();
    }
    runningDeferred_ = false;
}

} // namespace zelk::controller
