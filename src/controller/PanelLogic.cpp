#include "controller/PanelLogic.h"

#include "controller/Numbers.h"

namespace zelk::controller {

void PanelLogic::Form_Load() {
    motion.bMoving = false;
    motion.bStopRequest = false;
    link.iDevice = 0;
    link.iBoard = 0;
}

void PanelLogic::cmbBoardOrAddress_Click() {
    link.GpibOpen(static_cast<std::int16_t>(panel_.boardIndex()),
                  static_cast<std::int16_t>(panel_.addressIndex()));
    cmbAxis_Click();
}

void PanelLogic::btnClose_Click() {
    btnStop_Click();
    panel_.closeWindow();
}

bool PanelLogic::Form_Unload() {
    if (motion.bMoving) {
        return true;
    }
    link.GpibClose();
    motion.windowClosed();
    return false;
}

void PanelLogic::btnSetPosition_Click() {
    if (link.iDevice == 0) {
        return;
    }
    const auto entry = panel_.askNewPosition();
    if (!entry) {
        return;
    }
    // The dialog has checked the entry against the bounds, so the value fits.
    if (const auto position = nearestInt32(leadingNumber(*entry))) {
        protocol.PositionSet(*position);
        protocol.Refresh();
    }
}

} // namespace zelk::controller
