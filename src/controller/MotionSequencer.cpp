#include "controller/MotionSequencer.h"

#include "controller/AxisStatus.h"
#include "controller/Commands.h"
#include "controller/EntryChecks.h"
#include "controller/Numbers.h"

#include <array>
#include <string>

namespace zelk::controller {
namespace {

// The value of an entry that passed its check: an integer within its bounds, whatever blanks,
// sign or leading zeros were typed, so that the line holds exactly the value that was checked.
std::int32_t checkedValue(PanelPort& panel, Entry entry) {
    return static_cast<std::int32_t>(leadingNumber(panel.entryText(entry)));
}

commands::Speeds checkedSpeeds(PanelPort& panel) {
    return {checkedValue(panel, Entry::InitialSpeed), checkedValue(panel, Entry::Rate),
            checkedValue(panel, Entry::DriveSpeed)};
}

// The refresh timer left as it is by a transition.
constexpr int kTimerAsIs = -1;

} // namespace

bool MotionSequencer::entriesPass(std::size_t checks) {
    for (std::size_t i = 0; i < checks; ++i) {
        const EntryCheck& check = kEntryChecks.at(i);
        if (!panel_.NumberCheck(check.entry, check.low, check.high)) {
            panel_.showMessage(check.message);
            return false;
        }
    }
    return true;
}

void MotionSequencer::enter(Motion next, int refreshMs) {
    motion_ = next;
    if (refreshMs > 0) {
        panel_.refreshEvery(refreshMs);
    } else if (refreshMs == 0) {
        panel_.stopRefreshing();
        gate_.dropTick();
    }
    if (refreshMs != kTimerAsIs) {
        refreshMs_ = refreshMs;
    }
}

void MotionSequencer::tick() {
    const auto started = panel_.now();
    gate_.tick();
    // The timer does not tick while its own tick is handled: after a refresh longer than the
    // period the next would wait for the period after. That tick is kept instead.
    if (refreshMs_ > 0 && panel_.now() - started >= std::chrono::milliseconds(refreshMs_)) {
        gate_.keepTick();
    }
}

void MotionSequencer::whenIdle(RefreshGate::Action kind, std::function<void()> action) {
    if (kind != RefreshGate::Action::Target) {
        gate_.whenIdle(kind, std::move(action));
        return;
    }
    gate_.whenIdle(kind, [this, action = std::move(action)] {
        // The release would send its stop over the new connection, to a device that does not
        // move; so would a close while a stop is owed. No events run between this stop and the
        // change: a press there would jog on the connection about to close. The change's own
        // refresh reports a stop that failed.
        if (motion_ == Motion::Jogging || motion_ == Motion::StopOwed) {
            enter(endMotion() ? Motion::Idle : Motion::StopFailed, 0);
        }
        action();
    });
}

void MotionSequencer::press(int index) {
    if (motion_ == Motion::Awaiting) {
        return; // the panel is locked during the wait: nothing else starts
    }
    // The style of the press, not of the moment it runs: a press held back behind a change of
    // target in step style must not jog because the continuous style was chosen after its
    // release.
    const MoveStyle style = panel_.moveStyle();
    gate_.afterTargetChanges([this, index, style] {
        bStopRequest = false;
        link_.SrqClear();
        if (style == MoveStyle::Continuous && entriesPass(kSpeedChecks)) {
            startJog(index);
        }
    });
}

void MotionSequencer::startJog(int index) {
    link_.GpibSend(commands::jog(protocol_.AxisPrefix(), checkedSpeeds(panel_), index));
    // Jogging also when the write failed: the stop at the release costs nothing.
    enter(Motion::Jogging, kJogRefreshMs);
}

void MotionSequencer::release(int index) {
    const MoveStyle style = panel_.moveStyle();
    if (style == MoveStyle::Continuous) {
        stop();
        return;
    }
    if (motion_ == Motion::Awaiting) {
        return;
    }
    gate_.whenIdle(RefreshGate::Action::Move, [this, index, style] { startMove(index, style); });
}

void MotionSequencer::holdLost(int index) {
    if (panel_.moveStyle() == MoveStyle::Continuous) {
        release(index);
        return;
    }
    gate_.cancelMovesAndDialogs();
}

void MotionSequencer::startMove(int index, MoveStyle style) {
    if (!entriesPass(kEntryChecks.size())) {
        return;
    }
    const std::string prefix = protocol_.AxisPrefix();
    const commands::Speeds speeds = checkedSpeeds(panel_);
    // The wait ends at a stop that comes after this move's line, not at one that came before
    // it: a client's Stop between the operator's press and release ends no hold.
    bStopRequest = false;
    bool started = false;
    if (style == MoveStyle::Step) {
        started = link_.GpibSend(
            commands::step(prefix, speeds, checkedValue(panel_, Entry::Step), index));
    } else {
        link_.GpibSend(commands::originMode(prefix, panel_.originMode()));
        started = link_.GpibSend(commands::originReturn(prefix, speeds));
    }
    // A move whose line did not go out cannot end with a request: there is nothing to await.
    if (!started) {
        panel_.showStatus(kSendErrorText);
        return;
    }
    enter(Motion::Awaiting, kAwaitRefreshMs);
    ++movesStarted_;
    panel_.ControlEnable(false);
    MotionWait();
    if (gate_.closed()) {
        return; // the window closed during the wait; nothing of it may be touched now
    }
    panel_.ControlEnable(true);
    // A stop during the wait has already moved on to following the axis.
    enter(motion_ == Motion::Awaiting ? Motion::Idle : motion_, 0);
    refresh();
}

bool MotionSequencer::sendStop() {
    std::chrono::milliseconds windowEnd{};
    for (std::size_t attempt = 0;; ++attempt) {
        if (link_.GpibSend(commands::kStop)) {
            return true;
        }
        const auto failedAt = panel_.now();
        if (attempt == 0) {
            windowEnd = failedAt + kStopRetryWindow;
        }
        if (!link_.connected() || attempt == kStopRetryPauses.size()) {
            return false;
        }
        const std::chrono::milliseconds pause{kStopRetryPauses.at(attempt)};
        if (failedAt + pause > windowEnd) {
            return false;
        }
        pause_.pauseMs(static_cast<int>(pause.count()));
    }
}

bool MotionSequencer::endMotion() {
    ++stops_;
    const bool sent = sendStop();
    bStopRequest = true;
    gate_.cancelMovesAndDialogs();
    return sent;
}

void MotionSequencer::stop() {
    const bool sent = endMotion();
    settleUntil_ = panel_.now() + kSettleLimit;
    // The refresh that follows decides whether the watch goes on.
    enter(sent ? Motion::Settling : Motion::StopFailed, 0);
    refresh();
}

void MotionSequencer::stopForExit(bool readBack) {
    const bool held = motion_ == Motion::Jogging || motion_ == Motion::Awaiting ||
                      motion_ == Motion::StopFailed || motion_ == Motion::StopOwed;
    const bool sent = !held || endMotion();
    if (!readBack) {
        motion_ = Motion::Idle;
        return;
    }
    if (motion_ != Motion::Idle) {
        enter(Motion::Idle, 0);
    }
    if (!held) {
        return;
    }
    // No events between these exchanges: the program is on its way out.
    protocol_.RefreshSelected();
    if (!sent) {
        panel_.showStatus(kSendErrorText);
    }
}

void MotionSequencer::windowClosed() {
    gate_.close();
}

AxisState MotionSequencer::refreshExchanges() {
    return protocol_.Refresh([this] {
        panel_.processEvents();
        return !gate_.closed();
    });
}

void MotionSequencer::refreshed(AxisState state) {
    if (motion_ == Motion::StopFailed) {
        // The axis may still run: say so rather than what the refresh read.
        panel_.showStatus(kSendErrorText);
        enter(Motion::StopOwed, kTimerAsIs);
    } else if (motion_ == Motion::Settling) {
        if (state == AxisState::Moving && panel_.now() < settleUntil_) {
            enter(Motion::Settling, kSettleRefreshMs);
        } else {
            enter(Motion::Idle, 0);
        }
    }
}

void MotionSequencer::MotionWait() {
    panel_.setCloseEnabled(false);
    const auto board = static_cast<std::int16_t>(panel_.boardNumber());
    for (;;) {
        panel_.processEvents();
        if (gate_.closed() || bStopRequest) {
            break;
        }
        const std::int16_t requested = link_.SrqTest(board);
        if (link_.errorSet()) {
            break;
        }
        if (requested == 0) {
            continue;
        }
        // Cannot fire today: nothing runs between the first test and this one. It stays for a
        // driver whose wait lets the panel's events run, where a stop could come in between.
        if (bStopRequest) {
            break;
        }
        // The controller ends a step move or an origin return with a request for service.
        if ((link_.SerialPoll(link_.device()) & gpib::kStatusByteRqs) != 0) {
            break;
        }
    }
    if (!gate_.closed()) {
        panel_.setCloseEnabled(true);
    }
}

} // namespace zelk::controller
