#include "controller/PanelLogic.h"

#include "controller/Numbers.h"

namespace zelk::controller {

using Action = RefreshGate::Action;

void PanelLogic::cmbBoardOrAddress_Click() {
    motion_.whenIdle(Action::Target, [this] {
        link_.GpibOpen(static_cast<std::int16_t>(panel_.boardIndex()),
                       static_cast<std::int16_t>(panel_.addressIndex()));
        if (!link_.connected()) {
            panel_.showPosition({}); // no position of a connection that is gone
        }
        selectAxis();
    });
}

void PanelLogic::cmbAxis_Click() {
    motion_.whenIdle(Action::Target, [this] { selectAxis(); });
}

void PanelLogic::selectAxis() {
    if (!link_.connected()) {
        return;
    }
    protocol_.SelectAxis();
    motion_.refresh();
}

void PanelLogic::btnClose_Click() {
    btnStop_Click();
    panel_.closeWindow();
}

bool PanelLogic::Form_Unload() {
    if (motion_.moving()) {
        return true;
    }
    shutDown();
    return false;
}

void PanelLogic::Form_Terminate() {
    shutDown();
}

void PanelLogic::shutDown() {
    motion_.stopForExit(true); // a held jog stops before the connection closes
    link_.GpibClose();
    motion_.windowClosed();
}

void PanelLogic::processExiting() {
    motion_.stopForExit(false);
    link_.GpibClose();
}

void PanelLogic::btnSetPosition_Click() {
    motion_.whenIdle(Action::Dialog, [this] {
        if (!link_.connected()) {
            return;
        }
        const auto entry = panel_.askNewPosition();
        if (!entry) {
            return;
        }
        // The dialog has checked the entry against the bounds, so the value fits.
        if (const auto position = nearestInt32(leadingNumber(*entry))) {
            setPosition(*position);
        }
    });
}

void PanelLogic::setPosition(std::int32_t position) {
    protocol_.PositionSet(position);
    motion_.refresh();
}

void PanelLogic::refresh() {
    if (link_.connected()) {
        motion_.refresh();
    }
}

} // namespace zelk::controller
