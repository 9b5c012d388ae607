#include "controller/MotionSequencer.h"

#include "controller/Commands.h"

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
    {Entry::InitialSpeed, 10, 9999, "初速度が不正です"},
    {Entry::Rate, 1, 9999, "加減速レートが不正です"},
    {Entry::DriveSpeed, 1, 999999, "駆動速度が不正です"},
    {Entry::Step, 0, 8000000, "移動量が不正です"},
}};
constexpr std::size_t kSpeedChecks = 3;

// The texts of the three speed entries, as typed, for the speed fields of a move line.
struct SpeedEntries {
    explicit SpeedEntries(PanelPort& panel)
        : initial(panel.entryText(Entry::InitialSpeed)), rate(panel.entryText(Entry::Rate)),
          drive(panel.entryText(Entry::DriveSpeed)) {}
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
    if (!entriesPass(kChecks.size())) {
        return;
    }
    const SpeedEntries speeds(panel_);
    if (style == MoveStyle::Step) {
        const std::string pulses = panel_.entryText(Entry::Step);
        link_.GpibSend(commands::step(protocol_.AxisPrefix(), speeds.fields(), pulses, index));
    } else {
        link_.GpibSend(commands::originMode(protocol_.AxisPrefix(), panel_.originMode()));
        link_.GpibSend(commands::originReturn(protocol_.AxisPrefix(), speeds.fields()));
    }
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
    protocol_.Refresh();
}

void MotionSequencer::btnMove_HoldLost(int index) {
    if (panel_.moveStyle() == MoveStyle::Continuous) {
        btnMove_MouseUp(index);
    }
}

void MotionSequencer::Stop() {
    link_.GpibSend(commands::kStop);
    bStopRequest = true;
    bMoving = false;
    panel_.setTimerEnabled(false);
    protocol_.Refresh();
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
        if ((link_.SerialPoll(link_.iDevice) & gpib::kStatusByteRqs) != 0) {
            break;
        }
    }
    if (!bClosed) {
        panel_.setCloseEnabled(true);
    }
}

} // namespace zelk::controller
