#include "controller/MotionSequencer.h"

#include "controller/AxisStatus.h"
#include "controller/Commands.h"
#include "controller/Numbers.h"
#include "gpib/PanelText.h"

#include <array>
#include <string>

namespace zelk::controller {
namespace {

struct EntryCheck {
    Entry entry;
    std::int32_t low;
    std::int32_t high;
    std::string_view message;
};

// In this order; the speeds are checked for every move, the step amount for step moves and
// origin returns alike.
constexpr std::array<EntryCheck, 4> kChecks{{
    {Entry::InitialSpeed, 10, 9999, QT_TRANSLATE_NOOP("PanelText", "初速度が不正です")},
    {Entry::Rate, 1, 9999, QT_TRANSLATE_NOOP("PanelText", "加減速レートが不正です")},
    {Entry::DriveSpeed, 1, 999999, QT_TRANSLATE_NOOP("PanelText", "駆動速度が不正です")},
    {Entry::Step, 0, 8000000, QT_TRANSLATE_NOOP("PanelText", "移動量が不正です")},
}};
constexpr std::size_t kSpeedChecks = 3;

// An entry that passed its check, as the controller gets it: in plain decimal whatever blanks,
// sign or leading zeros were typed, so that the line holds exactly the value that was checked.
std::string checkedValue(PanelPort& panel, Entry entry) {
    return plainDecimal(static_cast<std::int64_t>(leadingNumber(panel.entryText(entry))));
}

// The speed fields of a move line.
struct SpeedEntries {
    explicit SpeedEntries(PanelPort& panel)
        : initial(checkedValue(panel, Entry::InitialSpeed)), rate(checkedValue(panel, Entry::Rate)),
          drive(checkedValue(panel, Entry::DriveSpeed)) {}
    [[nodiscard]] commands::Speeds fields() const { return {initial, rate, drive}; }

    std::string initial;
    std::string rate;
    std::string drive;
};

} // namespace

bool MotionSequencer::entriesPass(std::size_t checks) {
    for (std::size_t i = 0; i < checks; ++i) {
        const EntryCheck& check = kChecks.at(i);
        if (!panel_.NumberCheck(check.entry, check.low, check.high)) {
            panel_.showMessage(check.message);
            return false;
        }
    }
    return true;
}

void MotionSequencer::btnMove_MouseDown(int index) {
    bStopRequest = false;
    link_.SrqClear();
    if (panel_.moveStyle() != MoveStyle::Continuous) {
        return;
    }
    if (!entriesPass(kSpeedChecks)) {
        return;
    }
    const SpeedEntries speeds(panel_);
    jogging_ = true; // also when the write fails: the stop at the release costs nothing
    settling_ = false;
    link_.GpibSend(commands::jog(protocol_.AxisPrefix(), speeds.fields(), index));
    panel_.setTimerInterval(kJogRefreshMs);
    panel_.setTimerEnabled(true);
}

void MotionSequencer::btnMove_MouseUp(int index) {
    const MoveStyle style = panel_.moveStyle();
    if (style == MoveStyle::Continuous) {
        Stop();
        return;
    }
    whenIdle([this, index, style] { startMove(index, style); });
}

void MotionSequencer::startMove(int index, MoveStyle style) {
    if (!entriesPass(kChecks.size())) {
        return;
    }
    const SpeedEntries speeds(panel_);
    bool started = false;
    if (style == MoveStyle::Step) {
        const std::string pulses = checkedValue(panel_, Entry::Step);
        started =
            link_.GpibSend(commands::step(protocol_.AxisPrefix(), speeds.fields(), pulses, index));
    } else {
        link_.GpibSend(commands::originMode(protocol_.AxisPrefix(), panel_.originMode()));
        started = link_.GpibSend(commands::originReturn(protocol_.AxisPrefix(), speeds.fields()));
    }
    // A move whose line did not go out cannot end with a request: there is nothing to await.
    if (!started) {
        panel_.showStatus(kSendErrorText);
        return;
    }
    settling_ = false;
    bMoving = true;
    panel_.ControlEnable(false);
    panel_.setTimerInterval(kAwaitRefreshMs);
    panel_.setTimerEnabled(true);
    MotionWait();
    if (bClosed) {
        return; // the window closed during the wait; nothing of it may be touched now
    }
    bMoving = false;
    panel_.ControlEnable(true);
    panel_.setTimerEnabled(false);
    Refresh();
}

void MotionSequencer::btnMove_HoldLost(int index) {
    if (panel_.moveStyle() == MoveStyle::Continuous) {
        btnMove_MouseUp(index);
    }
}

bool MotionSequencer::sendStop() {
    const auto start = panel_.now();
    for (int attempt = 1;; ++attempt) {
        if (link_.GpibSend(commands::kStop)) {
            return true;
        }
        if (!link_.connected() || attempt == kStopAttempts ||
            panel_.now() - start >= kStopRetryWindow) {
            return false;
        }
    }
}

void MotionSequencer::Stop() {
    stopFailed_ = !sendStop();
    bStopRequest = true;
    bMoving = false;
    jogging_ = false;
    panel_.setTimerEnabled(false);
    settling_ = true;
    settleUntil_ = panel_.now() + kSettleLimit;
    Refresh();
}

void MotionSequencer::stopForExit(bool readBack) {
    if (!jogging_ && !bMoving) {
        return;
    }
    const bool sent = sendStop();
    bStopRequest = true;
    bMoving = false;
    jogging_ = false;
    settling_ = false;
    if (!readBack) {
        return;
    }
    panel_.setTimerEnabled(false);
    // No events between these exchanges: the program is on its way out.
    protocol_.Refresh();
    if (!sent) {
        panel_.showStatus(kSendErrorText);
    }
}

void MotionSequencer::windowClosed() {
    bClosed = true;
    waiting_.clear();
}

void MotionSequencer::Refresh() {
    if (refreshing_) {
        refreshAgain_ = true;
        return;
    }
    refreshing_ = true;
    AxisState state = AxisState::Failed;
    do {
        refreshAgain_ = false;
        state = protocol_.Refresh([this] {
            panel_.processEvents();
            return !bClosed;
        });
    } while (refreshAgain_ && !bClosed);
    refreshing_ = false;
    if (!bClosed) {
        refreshed(state);
    }
}

void MotionSequencer::refreshed(AxisState state) {
    if (stopFailed_) {
        // The axis may still run: say so rather than what the refresh read.
        stopFailed_ = false;
        settling_ = false;
        panel_.showStatus(kSendErrorText);
    } else if (settling_) {
        if (state == AxisState::Moving && panel_.now() < settleUntil_) {
            panel_.setTimerInterval(kSettleRefreshMs);
            panel_.setTimerEnabled(true);
        } else {
            settling_ = false;
            panel_.setTimerEnabled(false);
        }
    }
    while (!waiting_.empty() && !refreshing_ && !bClosed) {
        auto action = std::move(waiting_.front());
        waiting_.pop_front();
        action();
    }
}

void MotionSequencer::whenIdle(std::function<void()> action) {
    if (refreshing_) {
        waiting_.push_back(std::move(action));
        return;
    }
    action();
}

void MotionSequencer::MotionWait() {
    panel_.setCloseEnabled(false);
    const auto board = static_cast<std::int16_t>(panel_.boardNumber());
    for (;;) {
        panel_.processEvents();
        if (bClosed || bStopRequest) {
            break;
        }
        const std::int16_t requested = link_.SrqTest(board);
        if (link_.errorSet()) {
            break;
        }
        if (requested == 0) {
            continue;
        }
        if (bStopRequest) {
            break;
        }
        // The controller ends a step move or an origin return with a request for service.
        if ((link_.SerialPoll(link_.device()) & gpib::kStatusByteRqs) != 0) {
            break;
        }
    }
    if (!bClosed) {
        panel_.setCloseEnabled(true);
    }
}

} // namespace zelk::controller
